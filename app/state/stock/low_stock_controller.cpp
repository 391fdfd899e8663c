/*
 * Lists products short of stock, optionally for one warehouse, and counts over the loaded rows.
 * queryOf() builds the request for fetchPage(), and recordReader() names the reader that turns the
 * answer into rows.
 */
#include "low_stock_controller.h"

#include "app/utils/money_sum.h"

LowStockController::LowStockController(ErpApiClient &api, QObject *parent)
    : WarehouseFilteredList<LowStockRow>(api, parent)
{
}

ApiQuery LowStockController::queryOf(int page) const
{
    ApiQuery q{{QStringLiteral("page"), QString::number(page)},
               {QStringLiteral("per_page"), QString::number(kPerPage)}};
    if (warehouseId())
        q.insert(QStringLiteral("warehouse_id"), QString::number(*warehouseId()));
    return q;
}

qint64 LowStockController::rowId(const LowStockRow &row)
{
    // Product 12 in warehouse 3 becomes 12000003. Two rows stay distinct as long as warehouse ids
    // lie between 0 and 999999.
    return row.productId * qint64(1000000) + row.warehouseId;
}

int LowStockController::outOfStockCount() const
{
    int n = 0;
    for (int i = 0; i < count(); ++i)
        n += at(i).isOut() ? 1 : 0;
    return n;
}

// Adds the price once per empty row, however many pieces are short; a product that is out in two
// warehouses counts twice.
double LowStockController::refillCostForEmpty() const
{
    MoneySum sum;
    for (int i = 0; i < count(); ++i)
        if (at(i).isOut())
            sum += at(i).purchasePrice;
    return sum.value();
}

QCoro::Task<ApiResult> LowStockController::fetchPage(int page)
{
    return api().get(QStringLiteral("/stock/low"), queryOf(page));
}

LowStockController::RecordReader LowStockController::recordReader() const
{
    return erpRecordsOf<LowStockRow>;
}
