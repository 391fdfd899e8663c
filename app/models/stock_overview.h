#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>

// One product's stock in one warehouse, as the stock list sends it. Read leniently: a missing or mistyped
// "product", "warehouse" or category object counts as holding nothing.
struct StockRow {
    qint64 id = 0;
    qint64 productId = 0;
    qint64 warehouseId = 0;
    double quantity = 0;
    // False when "quantity" was sent but does not read as a number (quantity is then 0): such a row is neither
    // negative nor zero stock.
    bool quantityReadable = true;
    QString productName;
    QString sku; // the product's SKU, or its size and pack text
    QString warehouseName;
    double purchasePrice = 0;
    double salePrice = 0;
    double totalValue = 0; // as the server computes it
    QString categoryName;
    QString unit;

    static StockRow fromJson(const QJsonObject &json);
};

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
