#include "transfer_list_controller.h"

#include "app/state/action_outcome.h"
#include "app/state/stock_warehouse_lookup.h"

#include <QPointer>

namespace {
const QString kPath = QStringLiteral("/stock-transfers");
} // namespace

TransferListController::TransferListController(ErpApiClient &api, QObject *parent)
    : PaginatedListController<StockTransfer>(api, parent)
{
    // A first page read after an answer shows what the server made of it: its order may be acted on again.
    connect(this, &PaginatedListBase::rowsReset, this, [this] {
        for (qint64 id : std::as_const(m_settling))
            m_busy.remove(id);
        m_settling.clear();
    });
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
    m_status.reset();
    m_fromWarehouseId.reset();
    return refresh();
}

QCoro::Task<void> TransferListController::reload()
{
    QPointer<TransferListController> self(this);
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
    QPointer<TransferListController> self(this);
    if (m_busy.contains(id))
        co_return QStringLiteral("这张调拨单正在处理，请等列表刷新后再操作");
    m_busy.insert(id);
    notify();
    ErpApiClient &client = api();
    const ApiResult result = co_await client.put(
        kPath + QLatin1Char('/') + QString::number(id) + QLatin1Char('/') + action, QJsonObject{}, false);
    if (!self || isDisposed())
        co_return result.ok() ? std::nullopt : std::optional<QString>(result.userMessage());
    if (!result.ok() && !result.error->outcomeUnknown()) {
        // Refused: nothing changed on the server, so the list stays and the order may be tried again.
        m_busy.remove(id);
        notify();
        co_return result.userMessage();
    }
    m_settling.insert(id);
    co_await refresh();
    if (result.ok())
        co_return std::nullopt;
    co_return outcomeUnknownMessage(*result.error, QStringLiteral("已刷新调拨单列表"));
}
