#pragma once

#include "app/models/stock_alert.h"
#include "app/state/list/warehouse_filtered_list.h"

// The products short of stock, one row per product and warehouse, server-paged and narrowed by a warehouse.
class LowStockController : public WarehouseFilteredList<LowStockRow>
{
    Q_OBJECT
public:
    static constexpr int kPerPage = 20;

    explicit LowStockController(ErpApiClient &api, QObject *parent = nullptr);

    // page, per_page, then warehouse_id only when set.
    ApiQuery queryOf(int page) const;
    // A row's identity across warehouses and pages: product id × 1 000 000 + warehouse id, in 64 bits.
    static qint64 rowId(const LowStockRow &row);

    // Over every loaded row: how many are out of stock, and the purchase price of one piece of each.
    int outOfStockCount() const;
    double refillCostForEmpty() const;

protected:
    QCoro::Task<ApiResult> fetchPage(int page) override;
    RecordReader recordReader() const override;
    qint64 idOf(const LowStockRow &item) const override { return rowId(item); }
};
