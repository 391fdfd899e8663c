#pragma once

#include "app/screens/stock/stock_adjust_dialog.h"

#include <QList>
#include <QString>

// Which of the loaded stock rows the overview shows. Never sent: it narrows what is already loaded.
enum class StockViewFilter { all, negative, zero };

// "全部", "负库存", "零库存".
QString stockViewFilterLabel(StockViewFilter view);
// In member order, for the view switch.
const QList<StockViewFilter> &stockViewFilters();
// negative: quantity below 0; zero: exactly 0; a quantity that did not read as a number is neither.
bool stockViewAccepts(StockViewFilter view, const StockRow &row);

// Figures over stock rows: their number, the sum of the server's stock values, and the negative and zero rows.
struct StockPageSummary {
    int rows = 0;
    double stockValue = 0;
    int negativeCount = 0;
    int zeroCount = 0;

    static StockPageSummary of(const QList<StockRow> &rows);
    bool operator==(const StockPageSummary &) const = default;
};
