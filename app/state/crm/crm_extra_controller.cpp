/*
 * Sends a batch of requests together, waits for them, then fills the lists in one stretch with no
 * wait in between. take() does the filling: a good answer replaces a list, a failed one sets only
 * its error. m_loading is raised before the first wait, which is what turns away a second load()
 * during a batch.
 */
#include "crm_extra_controller.h"

#include "erp_core/api/erp_api_client.h"

#include <QPointer>

namespace {
template <typename T> void take(CrmExtraController::List<T> &list, const ApiResult &result)
{
    if (!result.ok()) {
        list.error = result.userMessage();
        return;
    }
    QList<T> rows;
    for (const QJsonObject &o : ErpApiClient::extractList(result.value()))
        rows.append(T::fromJson(o));
    // The total set below is at least the number of rows: 20 rows with a server total of 57 give
    // 57 and capped() is true, while 20 rows with a total of 0 give 20 and it is false.
    list.rows = rows;
    list.error.reset();
    list.loaded = true;
    // A list without paging says nothing beyond what it holds.
    list.total = std::max<int>(int(rows.size()), ErpApiClient::extractPagination(result.value()).total);
}
} // namespace

CrmExtraController::CrmExtraController(ErpApiClient &api, QObject *parent)
    : QObject(parent)
    , m_api(api)
{
}

QCoro::Task<void> CrmExtraController::load()
{
    if (m_loading)
        co_return;
    QPointer<CrmExtraController> self(this);
    m_loading = true;
    m_error.reset();
    Q_EMIT changed();
    // All five in flight at once: a task runs from the moment it is made.
    auto followUpsTask = m_api.get(QStringLiteral("/crm/follow-ups"));
    auto opportunitiesTask = m_api.get(QStringLiteral("/crm/opportunities"));
    auto promotionsTask = m_api.get(QStringLiteral("/promotions"));
    auto targetsTask = m_api.get(QStringLiteral("/performance/targets"));
    auto rankingTask = m_api.get(QStringLiteral("/performance/sales-ranking"));
    // The requests are already running, so the order of these waits does not lengthen the batch.
    // No member is used between them, so one check of self after the last is enough.
    const ApiResult followUps = co_await std::move(followUpsTask);
    const ApiResult opportunities = co_await std::move(opportunitiesTask);
    const ApiResult promotions = co_await std::move(promotionsTask);
    const ApiResult targets = co_await std::move(targetsTask);
    const ApiResult ranking = co_await std::move(rankingTask);
    if (!self)
        co_return;
    m_loading = false;
    take(m_followUps, followUps);
    take(m_promotions, promotions);
    take(m_targets, targets);
    take(m_ranking, ranking);
    if (!followUps.ok() && !opportunities.ok() && !promotions.ok() && !targets.ok() && !ranking.ok())
        m_error = followUps.userMessage();
    Q_EMIT changed();
}
