/*
 * Reads and writes CRM records through the API client and holds what was read. The list
 * controllers supply the requests and the reading of answers, and their bases do the paging or the
 * whole reads. The creates share one path: post, turn the result into a message with refusalOf(),
 * then read the list again unless the failure's outcome is known. The counts and sums are worked
 * out from the loaded rows at each call, so they change as pages are loaded.
 */
#include "crm_center_controllers.h"

#include "app/utils/money_sum.h"

#include "app/state/list/action_outcome.h"
#include "app/state/list/row_action_guard.h"

#include <QJsonArray>
#include <QPointer>

namespace crm_center {

namespace {
// A create that failed with its outcome open may have been kept: the caller reads the list again first.
std::optional<QString> refusalOf(const ApiResult &result, const QString &readAgain)
{
    if (result.ok())
        return std::nullopt;
    // A result that is not ok must carry an error, since it is dereferenced here. The open outcome
    // is tested before the plain message, which would not say that the list was read again.
    if (result.error->outcomeUnknown())
        return outcomeUnknownMessage(*result.error, readAgain);
    return result.userMessage();
}

ApiQuery pageQuery(int page, int perPage)
{
    return ApiQuery{{QStringLiteral("page"), QString::number(page)},
                    {QStringLiteral("per_page"), QString::number(perPage)}};
}
} // namespace

// ---- follow-ups --------------------------------------------------------------------------------------------------

FollowUpListController::FollowUpListController(ErpApiClient &api, QObject *parent)
    : PaginatedListController(api, parent)
    , m_today([] { return QDate::currentDate(); })
{
}

int FollowUpListController::dueTodayCount() const
{
    // One day is taken for the whole loop, so rows are not judged by two dates when midnight
    // passes during the count.
    const QDate day = today();
    int n = 0;
    for (int i = 0; i < count(); ++i)
        n += at(i).isDueToday(day) ? 1 : 0;
    return n;
}

int FollowUpListController::overdueCount() const
{
    const QDate day = today();
    int n = 0;
    for (int i = 0; i < count(); ++i)
        n += at(i).isOverdue(day) ? 1 : 0;
    return n;
}

QCoro::Task<ApiResult> FollowUpListController::fetchPage(int page)
{
    return api().get(QStringLiteral("/crm/follow-ups"), pageQuery(page, kPerPage));
}

QJsonObject FollowUpListController::createBody(const QString &content, qint64 customerId,
                                               const std::optional<QString> &nextFollowUpAt, const QString &type)
{
    QJsonObject body{{"customer_id", customerId}, {"type", type}, {"content", content}};
    // An unset date and an empty one both leave the key out, so an empty date is not sent.
    if (nextFollowUpAt && !nextFollowUpAt->isEmpty())
        body.insert("next_follow_up_at", *nextFollowUpAt);
    return body;
}

QCoro::Task<std::optional<QString>> FollowUpListController::create(QString content, qint64 customerId,
                                                                   std::optional<QString> nextFollowUpAt, QString type)
{
    QPointer<FollowUpListController> self(this);
    const QJsonObject body = createBody(content, customerId, nextFollowUpAt, type);
    const ApiResult result = co_await api().post(QStringLiteral("/crm/follow-ups"), body);
    std::optional<QString> refusal = refusalOf(result, QStringLiteral("已刷新跟进记录"));
    // Nothing is read again when the controller is gone or the failure's outcome is known. Success
    // and an open outcome both go on to refresh().
    if (!self || isDisposed() || (refusal && result.error && !result.error->outcomeUnknown()))
        co_return refusal;
    co_await refresh();
    // The message was worked out before the refresh, so an open outcome is still told when the
    // refresh succeeds. It is a local, so self needs no second check.
    co_return refusal;
}

// ---- opportunities -----------------------------------------------------------------------------------------------

OpportunityListController::OpportunityListController(ErpApiClient &api, QObject *parent)
    : PaginatedListController(api, parent)
    , m_rows(new RowActionGuard(*this))
{
}

void OpportunityListController::setStatus(std::optional<QString> status)
{
    // Two unset stages compare equal as well, so choosing all while all are shown sends nothing.
    if (status == m_status)
        return;
    m_status = std::move(status);
    refresh();
}

void OpportunityListController::clearFilters()
{
    m_status.reset();
    refresh();
}

ApiQuery OpportunityListController::queryOf(int page) const
{
    ApiQuery q = pageQuery(page, kPerPage);
    if (m_status)
        q.insert(QStringLiteral("status"), *m_status);
    return q;
}

QCoro::Task<ApiResult> OpportunityListController::fetchPage(int page)
{
    return api().get(QStringLiteral("/crm/opportunities"), queryOf(page));
}

double OpportunityListController::pipelineAmount() const
{
    // Open amounts count in full: open rows of 1000 and 500 and a closed one of 300 give 1500.
    MoneySum sum;
    for (int i = 0; i < count(); ++i)
        if (!at(i).isClosed())
            sum += at(i).expectedAmount;
    return sum.value();
}

double OpportunityListController::weightedPipeline() const
{
    // Picks the same rows as pipelineAmount(), so the two figures can be set side by side.
    MoneySum sum;
    for (int i = 0; i < count(); ++i)
        if (!at(i).isClosed())
            sum += at(i).weightedAmount();
    return sum.value();
}

double OpportunityListController::wonAmount() const
{
    MoneySum sum;
    for (int i = 0; i < count(); ++i)
        if (at(i).isWon())
            sum += at(i).expectedAmount;
    return sum.value();
}

int OpportunityListController::wonCount() const
{
    int n = 0;
    for (int i = 0; i < count(); ++i)
        n += at(i).isWon() ? 1 : 0;
    return n;
}

QJsonObject OpportunityListController::createBody(const NewOpportunity &in)
{
    QJsonObject body{{"customer_id", in.customerId},  {"title", in.title},   {"expected_amount", in.expectedAmount},
                     {"probability", in.probability}, {"status", in.status}, {"description", in.description}};
    if (in.expectedClosedAt && !in.expectedClosedAt->isEmpty())
        body.insert("expected_closed_at", *in.expectedClosedAt);
    return body;
}

QCoro::Task<std::optional<QString>> OpportunityListController::create(NewOpportunity input)
{
    QPointer<OpportunityListController> self(this);
    const QJsonObject body = createBody(input);
    const ApiResult result = co_await api().post(QStringLiteral("/crm/opportunities"), body);
    std::optional<QString> refusal = refusalOf(result, QStringLiteral("已刷新商机列表"));
    // The same rule as for a follow-up: only a failure with a known outcome skips the refresh.
    if (!self || isDisposed() || (refusal && result.error && !result.error->outcomeUnknown()))
        co_return refusal;
    co_await refresh();
    co_return refusal;
}

bool OpportunityListController::isRowBusy(qint64 id) const
{
    return m_rows->isBusy(id);
}

QCoro::Task<std::optional<QString>> OpportunityListController::updateStatus(qint64 id, QString code)
{
    QPointer<OpportunityListController> self(this);
    const QString path = QStringLiteral("/crm/opportunities/") + QString::number(id);
    const QJsonObject body{{"status", code}};
    // A QCoro task starts running as soon as it is made, so the guard is given a function and not
    // a task; otherwise the request would be on its way before the guard could look at the row.
    // Path and body are captured by copy, so the function does not lean on this frame's locals.
    const std::function<QCoro::Task<ApiResult>()> send = [this, path, body] { return api().put(path, body, false); };
    std::optional<QString> message =
        co_await m_rows->run(id, send, QStringLiteral("这条商机正在更新，请稍候"), QStringLiteral("已刷新商机列表"));
    co_return message;
}

// ---- segments ----------------------------------------------------------------------------------------------------

SegmentController::SegmentController(ErpApiClient &api, QObject *parent)
    : WholeListController(api, parent)
{
}

qint64 SegmentController::totalCustomers() const
{
    qint64 sum = 0;
    for (const CrmSegment &s : m_segments)
        sum += s.customersCount;
    return sum;
}

QCoro::Task<ApiResult> SegmentController::fetch()
{
    return api().get(QStringLiteral("/crm/segments"));
}

void SegmentController::take(const QJsonObject &body)
{
    m_segments = erpRecordsOf<CrmSegment>(body);
}

QCoro::Task<std::optional<QString>> SegmentController::create(QString name)
{
    QPointer<SegmentController> self(this);
    const QJsonObject body{{"name", name}};
    const ApiResult result = co_await api().post(QStringLiteral("/crm/segments"), body);
    std::optional<QString> refusal = refusalOf(result, QStringLiteral("已刷新分群列表"));
    // An answer that never came reads the list again too: the segment may have been made.
    if (!self || isDisposed() || (refusal && !result.error->outcomeUnknown()))
        co_return refusal;
    // A plain load() would do nothing while a read runs, and that read may have begun before the
    // segment was made.
    co_await reloadAfterWrite();
    co_return refusal;
}

// ---- customers ---------------------------------------------------------------------------------------------------

CrmCustomerLoader::CrmCustomerLoader(ErpApiClient &api, QObject *parent)
    : QObject(parent)
    , m_api(api)
{
}

std::optional<int> CrmCustomerLoader::cappedTotal() const
{
    // With 300 options held, a total of 450 gives 450; with 120 held, a total of 120 gives none.
    if (m_total > m_options.size())
        return m_total;
    return std::nullopt;
}

QCoro::Task<void> CrmCustomerLoader::load()
{
    QPointer<CrmCustomerLoader> self(this);
    // The number tells this call from later ones. If call 1 still waits when call 2 starts, m_seq
    // becomes 2, and the answer to call 1 is dropped without clearing m_loading, because call 2 is
    // still running.
    const quint64 seq = ++m_seq;
    m_loading = true;
    m_error.reset();
    Q_EMIT changed();
    const ApiQuery query{{QStringLiteral("per_page"), QString::number(kPerPage)}};
    const ApiResult result = co_await m_api.get(QStringLiteral("/customers"), query);
    if (!self || seq != m_seq)
        co_return;
    m_loading = false;
    if (result.ok()) {
        QList<CrmCustomerOption> options;
        // One record that cannot be read rejects the whole answer. The rows gather in a local
        // list, so the options and total of an earlier load stay as they were.
        bool readable = true;
        for (const QJsonObject &o : ErpApiClient::extractList(result.value())) {
            const std::optional<CrmCustomerOption> option = CrmCustomerOption::fromJson(o);
            if (!option) {
                readable = false;
                break;
            }
            options.append(*option);
        }
        if (readable) {
            // Options and total are replaced together from one answer, since cappedTotal()
            // compares them.
            m_options = options;
            m_total = ErpApiClient::extractPagination(result.value()).total;
        } else {
            m_error = QStringLiteral("客户数据格式有误");
        }
    } else {
        m_error = result.userMessage();
    }
    Q_EMIT changed();
}

} // namespace crm_center
