#pragma once

#include "app/models/biz_extra.h"
#include "app/models/stock_log.h"
#include "app/state/list/warehouse_filtered_list.h"

#include <QCoroTask>
#include <QJsonObject>

#include <optional>

// The stock ledger's list: movements in the server's order, server-paged, filtered by warehouse, kind and
// a date range. A ledger of one product carries that product in every request; the product is fixed for the
// controller's life and no clearing removes it. The warehouse options are read once, before the first page.
class StockLogController : public WarehouseFilteredList<StockLogRow, StockWarehouseOption>
{
    Q_OBJECT
public:
    static constexpr int kPerPage = 20;

    explicit StockLogController(ErpApiClient &api, std::optional<qint64> productId = std::nullopt,
                                QObject *parent = nullptr);

    std::optional<qint64> productId() const { return m_productId; }
    // None: every kind.
    std::optional<StockLogType> type() const { return m_type; }
    std::optional<DateTimeRangeValue> range() const { return m_range; }

    // A warehouse, a kind or a range is set; the product of a one-product ledger does not count.
    bool hasFilter() const { return warehouseId() || m_type || m_range; }
    // Over every loaded movement.
    StockLogSummary summary() const { return StockLogSummary::of(items()); }
    double loadedNetChange() const { return summary().netChange; }

    // page, per_page, then only what is set: product_id, warehouse_id, type (never for unknown), date_from and
    // date_to.
    ApiQuery queryOf(int page) const;

    // Each (and setWarehouse) reloads at once when the value differs from the stored one, and does nothing otherwise.
    void setType(std::optional<StockLogType> type);
    void setRange(std::optional<DateTimeRangeValue> range);
    // No warehouse, kind or range (the product stays), and a reload.
    QCoro::Task<void> clearFilters();

protected:
    QCoro::Task<ApiResult> fetchPage(int page) override;
    RecordReader recordReader() const override;
    qint64 idOf(const StockLogRow &item) const override { return item.id; }

private:
    const std::optional<qint64> m_productId;
    std::optional<StockLogType> m_type;
    std::optional<DateTimeRangeValue> m_range;
};
