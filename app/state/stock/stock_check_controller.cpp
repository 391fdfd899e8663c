/*
 * Lists stock counts by warehouse and status, counts over the loaded rows, and sends the steps
 * that move a count along. run() maps an action to its method, and submit, approve, reject and
 * cancel all end in step(), which builds the path. The writes and fetchDetail() return the raw
 * answer without touching the list, so a caller that wants fresh rows has to reload them. A filter
 * change, by contrast, reloads by itself.
 */
#include "stock_check_controller.h"

#include <QSet>

#include "app/state/stock/stock_warehouse_lookup.h"

#include <QPointer>

StockCheckController::StockCheckController(ErpApiClient &api, QObject *parent)
    : WarehouseFilteredList<StockCheckRow, StockWarehouseOption>(api, parent)
{
}

ApiQuery StockCheckController::queryOf(int page) const
{
    ApiQuery q{{QStringLiteral("page"), QString::number(page)},
               {QStringLiteral("per_page"), QString::number(kPerPage)}};
    if (warehouseId())
        q.insert(QStringLiteral("warehouse_id"), QString::number(*warehouseId()));
    // The unknown status is never sent; it asks for every state, just as no status does.
    if (m_status && *m_status != StockCheckStatus::unknown)
        q.insert(QStringLiteral("status"), stockCheckStatusCode(*m_status));
    return q;
}

QCoro::Task<ApiResult> StockCheckController::fetchPage(int page)
{
    return api().get(QStringLiteral("/stock-counts"), queryOf(page));
}

StockCheckController::RecordReader StockCheckController::recordReader() const
{
    return erpRecordsOf<StockCheckRow>;
}

void StockCheckController::setStatus(std::optional<StockCheckStatus> status)
{
    if (status == m_status)
        return;
    m_status = status;
    refresh();
}

QCoro::Task<void> StockCheckController::clearFilters()
{
    // Both filters are cleared before the one refresh(), so its request already goes out without
    // them.
    resetWarehouse();
    m_status.reset();
    return refresh();
}

int StockCheckController::frozenCount() const
{
    int n = 0;
    for (int i = 0; i < count(); ++i)
        n += at(i).frozen ? 1 : 0;
    return n;
}

// Counts distinct warehouses, not rows. Frozen rows with warehouse ids 3 and 3, one with just the
// name "A" and two with neither give 1 + 1 + 2 = 4.
int StockCheckController::frozenWarehouseCount() const
{
    QSet<QString> warehouses;
    int unnamed = 0;
    for (int i = 0; i < count(); ++i) {
        const StockCheckRow &row = at(i);
        if (!row.frozen)
            continue;
        // The "#" keeps ids and names apart in the one set: id 3 is stored as "#3" and does not
        // merge with a warehouse named "3". A row with an id is known by it alone, so differing
        // names do not split it.
        if (row.warehouseId > 0)
            warehouses.insert(QStringLiteral("#") + QString::number(row.warehouseId));
        else if (!row.warehouseName.isEmpty())
            warehouses.insert(row.warehouseName);
        else
            ++unnamed;
    }
    // Rows with neither id nor name cannot be told apart, so each counts as a warehouse of its
    // own.
    return int(warehouses.size()) + unnamed;
}

int StockCheckController::pendingApprovalCount() const
{
    int n = 0;
    for (int i = 0; i < count(); ++i)
        n += at(i).approval == StockCheckApproval::pending ? 1 : 0;
    return n;
}

int StockCheckController::submittedCount() const
{
    int n = 0;
    for (int i = 0; i < count(); ++i)
        n += at(i).status == StockCheckStatus::submitted ? 1 : 0;
    return n;
}

// Posts without a body; id 12 with "submit" goes to "/stock-counts/12/submit". The name becomes
// part of the path as it stands, so it must be a step the server knows.
QCoro::Task<ApiResult> StockCheckController::step(qint64 id, const char *name)
{
    return api().post(QStringLiteral("/stock-counts/%1/%2").arg(id).arg(QLatin1String(name)), std::nullopt, false);
}

QCoro::Task<ApiResult> StockCheckController::submit(qint64 id)
{
    return step(id, "submit");
}

QCoro::Task<ApiResult> StockCheckController::approve(qint64 id)
{
    return step(id, "approve");
}

QCoro::Task<ApiResult> StockCheckController::reject(qint64 id)
{
    return step(id, "reject");
}

QCoro::Task<ApiResult> StockCheckController::cancel(qint64 id)
{
    return step(id, "cancel");
}

QCoro::Task<ApiResult> StockCheckController::run(StockCheckAction action, qint64 id)
{
    // Both approving actions leave the switch and share the approve request. A new action needs
    // its own case, since whatever leaves the switch is sent as an approval.
    switch (action) {
    case StockCheckAction::cancel: return cancel(id);
    case StockCheckAction::submit: return submit(id);
    case StockCheckAction::reject: return reject(id);
    case StockCheckAction::approveDiff:
    case StockCheckAction::approve: break;
    }
    return approve(id);
}

// Reads one count for the caller alone; the loaded row with the same id is not updated.
QCoro::Task<ApiResult> StockCheckController::fetchDetail(qint64 id)
{
    return api().get(QStringLiteral("/stock-counts/") + QString::number(id));
}

QCoro::Task<ApiResult> StockCheckController::create(QString checkMode, QJsonArray items, QString notes, QString status,
                                                    qint64 warehouseId)
{
    QJsonObject body{{QStringLiteral("warehouse_id"), QJsonValue(warehouseId)},
                     {QStringLiteral("status"), status},
                     {QStringLiteral("check_mode"), checkMode},
                     {QStringLiteral("items"), items}};
    // Empty notes are left out of the body instead of being sent as an empty text. The other
    // fields are sent in every case, even with an empty items array.
    if (!notes.isEmpty())
        body.insert(QStringLiteral("notes"), notes);
    return api().post(QStringLiteral("/stock-counts"), body, false);
}
