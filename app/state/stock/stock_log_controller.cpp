/*
 * Translates the ledger's filters into query parameters and reloads when one of them changes. The
 * setters compare, store and then refresh, because queryOf reads the members when a page is
 * requested. The optional product set at construction joins each query, next to the filters that
 * can be cleared.
 */
#include "stock_log_controller.h"

#include "app/state/stock/stock_warehouse_lookup.h"

#include <QPointer>

StockLogController::StockLogController(ErpApiClient &api, std::optional<qint64> productId, QObject *parent)
    : WarehouseFilteredList<StockLogRow, StockWarehouseOption>(api, parent)
    , m_productId(productId)
{
}

ApiQuery StockLogController::queryOf(int page) const
{
    ApiQuery q{{QStringLiteral("page"), QString::number(page)},
               {QStringLiteral("per_page"), QString::number(kPerPage)}};
    if (m_productId)
        q.insert(QStringLiteral("product_id"), QString::number(*m_productId));
    if (warehouseId())
        q.insert(QStringLiteral("warehouse_id"), QString::number(*warehouseId()));
    // An unknown kind is left out, so the request then covers every kind, while hasFilter still
    // reports a filter.
    if (m_type && *m_type != StockLogType::unknown)
        q.insert(QStringLiteral("type"), stockLogTypeCode(*m_type));
    if (m_range) {
        q.insert(QStringLiteral("date_from"), m_range->from);
        q.insert(QStringLiteral("date_to"), m_range->to);
    }
    return q;
}

QCoro::Task<ApiResult> StockLogController::fetchPage(int page)
{
    return api().get(QStringLiteral("/stock-transactions"), queryOf(page));
}

StockLogController::RecordReader StockLogController::recordReader() const
{
    return erpRecordsOf<StockLogRow>;
}

void StockLogController::setType(std::optional<StockLogType> type)
{
    if (type == m_type)
        return;
    m_type = type;
    refresh();
}

void StockLogController::setRange(std::optional<DateTimeRangeValue> range)
{
    // Two empty optionals compare equal, so clearing a range that is not set sends nothing.
    if (range == m_range)
        return;
    m_range = std::move(range);
    refresh();
}

QCoro::Task<void> StockLogController::clearFilters()
{
    resetWarehouse();
    m_type.reset();
    m_range.reset();
    return refresh();
}
