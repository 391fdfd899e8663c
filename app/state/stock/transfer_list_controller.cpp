/*
 * Lists transfer orders, totals the loaded ones, and sends the requests that create, confirm or
 * cancel them. Filters are stored first and then read by queryOf during the reload. Creating
 * returns the raw answer, while confirming and cancelling share act, which hands the request to
 * the row guard so that an order's busy state and the result message are handled in one place.
 */
#include "transfer_list_controller.h"

#include "app/state/stock/stock_warehouse_lookup.h"

#include <QPointer>

namespace {
const QString kPath = QStringLiteral("/stock-transfers");
} // namespace

TransferListController::TransferListController(ErpApiClient &api, QObject *parent)
    : WarehouseFilteredList<StockTransfer>(api, parent)
{
}

double TransferListController::loadedQuantity() const
{
    double sum = 0;
    for (int i = 0; i < count(); ++i)
        sum += at(i).totalQuantity();
    return sum;
}

int TransferListController::pendingCount() const
{
    int n = 0;
    // Counts loaded orders only, so the number can grow as further pages arrive.
    for (int i = 0; i < count(); ++i)
        n += at(i).status == TransferStatus::pending ? 1 : 0;
    return n;
}

ApiQuery TransferListController::queryOf(int page) const
{
    ApiQuery q{{QStringLiteral("page"), QString::number(page)},
               {QStringLiteral("per_page"), QString::number(kPerPage)}};
    if (m_status && *m_status != TransferStatus::unknown)
        q.insert(QStringLiteral("status"), transferStatusCode(*m_status));
    // The inherited warehouse filter is sent as the source, so an order that merely arrives at
    // that warehouse is not asked for.
    if (warehouseId())
        q.insert(QStringLiteral("from_warehouse_id"), QString::number(*warehouseId()));
    return q;
}

QCoro::Task<ApiResult> TransferListController::fetchPage(int page)
{
    return api().get(kPath, queryOf(page));
}

TransferListController::RecordReader TransferListController::recordReader() const
{
    return erpRecordsOf<StockTransfer>;
}

void TransferListController::setStatus(std::optional<TransferStatus> status)
{
    if (status == m_status)
        return;
    m_status = status;
    refresh();
}

QCoro::Task<void> TransferListController::clearFilters()
{
    m_status.reset();
    resetWarehouse();
    return refresh();
}

QCoro::Task<void> TransferListController::reload()
{
    QPointer<TransferListController> self(this);
    // The options are read again only after a failure; otherwise a reload costs just the list
    // request.
    if (warehousesFailed()) {
        co_await loadWarehouses();
        // The wait may outlast the controller or its use, so both are checked before refresh
        // touches it.
        if (!self || isDisposed())
            co_return;
    }
    co_await refresh();
}

QCoro::Task<ApiResult> TransferListController::create(TransferPayload payload)
{
    return api().post(kPath, payload.toJson(), false);
}

QCoro::Task<std::optional<QString>> TransferListController::confirm(qint64 id)
{
    return act(id, QStringLiteral("confirm"));
}

QCoro::Task<std::optional<QString>> TransferListController::cancel(qint64 id)
{
    return act(id, QStringLiteral("cancel"));
}

QCoro::Task<std::optional<QString>> TransferListController::act(qint64 id, QString action)
{
    const QString path = kPath + QLatin1Char('/') + QString::number(id) + QLatin1Char('/') + action;
    // The lambda captures the client pointer and the finished path by value rather than this, so
    // issuing the request reads nothing from the controller.
    ErpApiClient *client = &api();
    return m_steps.run(
        id, [client, path] { return client->put(path, QJsonObject{}, false); },
        QStringLiteral("这张调拨单正在处理，请等列表刷新后再操作"), QStringLiteral("已刷新调拨单列表"));
}
