#pragma once

#include "app/screens/list/erp_data_table.h"
#include "app/screens/shared/stock_adjust_dialog.h"

#include <functional>

// A stock row as the overview's table shows it: with its place among the rows shown ("#" counts the shown
// rows, so a narrowed view numbers its own rows from 1).
struct StockTableRow {
    int position = 0;
    StockRow row;
};

// The overview's table: "#", product (with its category), 规格, warehouse, quantity, cost and sale price,
// stock value, unit margin and the two row actions. 1120 px of fixed columns; the product column takes what
// is wider, and a narrower table scrolls sideways. Rows below zero are tinted.
class StockTable : public ErpDataTable<StockTableRow>
{
public:
    static constexpr int kBaseWidth = 1120;
    static constexpr int kProductBaseWidth = 220;

    StockTable(std::function<void(const StockRow &)> onLogs, std::function<void(const StockRow &)> onAdjust,
               QWidget *parent = nullptr);

    // The rows to show, numbered from 1; append continues the numbering.
    void showRows(const QList<StockRow> &rows);
    void appendShownRows(const QList<StockRow> &rows);

    // The cells of one row, for the table and its tests.
    static QList<ErpColumn<StockTableRow>> columns(std::function<void(const StockRow &)> onLogs,
                                                   std::function<void(const StockRow &)> onAdjust);
    // The danger background at 55 % for a row below zero; none otherwise.
    static std::optional<QColor> rowTint(const StockRow &row);
};
