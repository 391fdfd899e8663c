/*
 * Reads a capped list and tells its listeners. Public loads go through WholeListLoad, which
 * decides when read runs; read then hands the rows to the subclass.
 */
#include "capped_list_controller.h"

#include "app/state/whole_list_load.h"

#include <QPointer>

CappedListController::CappedListController(ErpApiClient &api, QString path, QObject *parent)
    : QObject(parent)
    , m_api(api)
    , m_path(std::move(path))
    , m_reads(new WholeListLoad([this] { return read(); }, this))
{
}

QCoro::Task<void> CappedListController::load()
{
    co_await m_reads->load();
}

QCoro::Task<void> CappedListController::reloadAfterWrite()
{
    co_await m_reads->reloadAfterWrite();
}

QCoro::Task<void> CappedListController::read()
{
    QPointer<CappedListController> self(this);
    m_loading = true;
    m_error.reset();
    Q_EMIT changed();
    ApiQuery query;
    query.insert(QStringLiteral("per_page"), QString::number(kPerPage));
    const QString companion = companionPath();
    // A QCoro task starts when called, so this request is already under way while the companion is
    // awaited.
    auto listTask = m_api.get(m_path, query);
    std::optional<ApiResult> beside;
    if (!companion.isEmpty()) {
        auto besideTask = m_api.get(companion);
        beside = co_await std::move(besideTask);
    }
    const ApiResult result = co_await std::move(listTask);
    // The controller may be destroyed during the waits; up to here only locals are used.
    if (!self)
        co_return;
    m_loading = false;
    m_answered = true;
    if (result.ok()) {
        const QList<QJsonObject> all = ErpApiClient::extractList(result.value());
        const int total = ErpApiClient::extractPagination(result.value()).total;
        // 200 rows of a total of 350 are capped; 12 of 12 are not.
        m_capped = all.size() > kPerPage || total > qMin<qsizetype>(all.size(), kPerPage);
        take(all.mid(0, kPerPage));
        m_succeeded = true;
        if (beside)
            takeCompanion(*beside);
        Q_EMIT rowsTaken();
        if (self)
            Q_EMIT changed();
        co_return;
    }
    m_error = result.userMessage();
    if (beside)
        takeCompanion(*beside);
    // Message and row state are copied first, because a listener of changed may delete the
    // controller.
    const QString message = *m_error;
    const bool held = heldCount() > 0;
    Q_EMIT changed();
    if (self && held)
        Q_EMIT reloadFailed(message);
}
