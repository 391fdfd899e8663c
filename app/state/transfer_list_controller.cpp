/*
 * Pages through stock transfers narrowed by status and source warehouse, and sends the writes that
 * create, confirm or cancel one. Each page request builds its query from the filters held at that
 * moment, so a setter stores its value before calling refresh(). The warehouse options come from a
 * separate read, whose failure is remembered so that reload() can try it again.
 */
#include "transfer_list_controller.h"

#include "app/state/stock_warehouse_lookup.h"

#include <QPointer>

namespace {
const QString kPath = QStringLiteral("/stock-transfers");
} // namespace

TransferListController::TransferListController(ErpApiClient &api, QObject *parent)
    : PaginatedListController<StockTransfer>(api, parent)
{
}

double TransferListController::loadedQuantity() const
{
    // Covers the rows the list holds now, not every transfer the server has.
    double sum = 0;
    for (int i = 0; i < count(); ++i)
        sum += at(i).totalQuantity();
    return sum;
}

int TransferListController::pendingCount() const
{
    int n = 0;
    for (int i = 0; i < count(); ++i)
        n += at(i).status == TransferStatus::pending ? 1 : 0;
    return n;
}

ApiQuery TransferListController::queryOf(int page) const
{
    ApiQuery q{{QStringLiteral("page"), QString::number(page)},
               {QStringLiteral("per_page"), QString::number(kPerPage)}};
    // An unset status and the unknown one both leave the key out, so neither narrows the list.
    if (m_status && *m_status != TransferStatus::unknown)
        q.insert(QStringLiteral("status"), transferStatusCode(*m_status));
    if (m_fromWarehouseId)
        q.insert(QStringLiteral("from_warehouse_id"), QString::number(*m_fromWarehouseId));
    return q;
}

QCoro::Task<ApiResult> TransferListController::fetchPage(int page)
{
    return api().get(kPath, queryOf(page));
}

QList<StockTransfer> TransferListController::parseItem(const QJsonObject &body) const
{
    return erpRecordsOf<StockTransfer>(body);
}

QCoro::Task<void> TransferListController::onBeforeLoad()
{
    return loadWarehouses();
}

QCoro::Task<void> TransferListController::loadWarehouses()
{
    QPointer<TransferListController> self(this);
    const auto records = co_await fetchStockWarehouses(api());
    if (!self || isDisposed())
        co_return;
    // An empty optional is a failure and keeps the earlier options; an answer with no records is a
    // success and empties them.
    m_warehousesFailed = !records;
    if (!records) {
        notify();
        co_return;
    }
    QList<StockWarehouse> list;
    for (const QJsonObject &o : *records)
        list.append(StockWarehouse::fromJson(o));
    m_warehouses = list;
    notify();
}

void TransferListController::setStatus(std::optional<TransferStatus> status)
{
    if (status == m_status)
        return;
    m_status = status;
    refresh();
}

void TransferListController::setFromWarehouse(std::optional<qint64> id)
{
    if (id == m_fromWarehouseId)
        return;
    m_fromWarehouseId = id;
    refresh();
}

QCoro::Task<void> TransferListController::clearFilters()
{
    // Both filters are cleared before the one refresh, so the list is not read with only half of
    // them gone.
    m_status.reset();
    m_fromWarehouseId.reset();
    return refresh();
}

QCoro::Task<void> TransferListController::reload()
{
    QPointer<TransferListController> self(this);
    // Options that loaded are not read again. The wait may outlive the controller, hence the check
    // before refresh().
    if (m_warehousesFailed) {
        co_await loadWarehouses();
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
    // The lambda holds the client and the path by value, so sending does not touch this
    // controller. For id 7 and "confirm" the path is "/stock-transfers/7/confirm".
    ErpApiClient *client = &api();
    return m_steps.run(
        id, [client, path] { return client->put(path, QJsonObject{}, false); },
        QStringLiteral("这张调拨单正在处理，请等列表刷新后再操作"), QStringLiteral("已刷新调拨单列表"));
}
