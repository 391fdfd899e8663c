/*
 * Fetches salary pages, takes the rows and the summary figures out of the same answer, and sends
 * the writes. The status chosen goes into the query of fetchPage(), so a change of status needs a
 * new read. approve() and pay() share step(), which goes through the row guard, while create() has
 * no row yet and handles its answer and the new read itself.
 */
#include "salary_list_controller.h"

#include "app/models/biz_extra.h"
#include "app/state/list/action_outcome.h"

#include <QJsonArray>
#include <QPointer>

SalaryListController::SalaryListController(ErpApiClient &api, QObject *parent)
    : PaginatedListController<SalaryRow>(api, parent)
    , m_guard(new RowActionGuard(*this))
{
}

void SalaryListController::setStatus(const QString &code)
{
    if (code == m_status)
        return;
    // Stored before refresh(), since fetchPage() puts m_status into the query.
    m_status = code;
    refresh();
}

QCoro::Task<ApiResult> SalaryListController::fetchPage(int page)
{
    ApiQuery query;
    query.insert(QStringLiteral("page"), QString::number(page));
    query.insert(QStringLiteral("per_page"), QString::number(kPerPage));
    // "all" means no narrowing, so the parameter is left out instead of being sent.
    if (m_status != QLatin1String("all"))
        query.insert(QStringLiteral("status"), m_status);
    return api().get(QStringLiteral("/salaries"), query);
}

QList<SalaryRow> SalaryListController::parseItem(const QJsonObject &body) const
{
    // The records stand at the answer's top level, not in "data".
    return lenient::_records<SalaryRow>(body.value(QStringLiteral("items")));
}

ApiPagination SalaryListController::parsePagination(const QJsonObject &body) const
{
    ApiPagination p;
    const QJsonValue last = body.value(QStringLiteral("last_page"));
    // A missing or null "last_page" means a single page. Other values are held between 1 and
    // 1000000, so 0 becomes 1 and the cast to int cannot overflow.
    p.lastPage = last.isUndefined() || last.isNull() ? 1 : int(qBound(qint64(1), lenient::_int(last), qint64(1000000)));
    return p;
}

void SalaryListController::takeFirstPage(const QJsonObject &body)
{
    // The figures are set before the base class takes the rows, so whatever it sets off already
    // finds the summary of this answer.
    m_summary = SalarySummary::fromJson(body);
    PaginatedListController<SalaryRow>::takeFirstPage(body);
}

int SalaryListController::takeNextPage(const QJsonObject &body)
{
    m_summary = SalarySummary::fromJson(body);
    return PaginatedListController<SalaryRow>::takeNextPage(body);
}

QCoro::Task<FinanceWriteAnswer> SalaryListController::approve(SalaryRow row)
{
    co_return co_await step(row.id, QStringLiteral("approve"));
}

QCoro::Task<FinanceWriteAnswer> SalaryListController::pay(SalaryRow row)
{
    co_return co_await step(row.id, QStringLiteral("pay"));
}

QCoro::Task<FinanceWriteAnswer> SalaryListController::step(qint64 id, QString action)
{
    ErpApiClient *client = &api();
    const QString path = QStringLiteral("/salaries/%1/%2").arg(id).arg(action);
    // The client is captured instead of this, so the request can be sent without touching the
    // controller.
    const std::function<QCoro::Task<ApiResult>()> send = [client, path] { return client->post(path); };
    co_return co_await financeRowWrite(m_guard, id, send, QStringLiteral("这张工资条正在处理"),
                                       QStringLiteral("已重新读取工资条"));
}

QCoro::Task<FinanceWriteAnswer> SalaryListController::create(QJsonObject body)
{
    QPointer<SalaryListController> self(this);
    const ApiResult result = co_await api().post(QStringLiteral("/salaries"), body);
    // With the page gone there is nothing to refresh, and the caller still learns how the post
    // ended.
    if (!self || isDisposed())
        co_return result.ok() ? FinanceWriteAnswer::done() : FinanceWriteAnswer::refused(result.userMessage());
    // A definite refusal changed nothing worth reading again. Only a success or an unknown outcome
    // goes on to the refresh.
    if (!result.ok() && !result.error->outcomeUnknown())
        co_return FinanceWriteAnswer::refused(result.userMessage());
    co_await refresh();
    // From here on only the local result is used, as the controller may have gone during the
    // refresh.
    if (result.ok())
        co_return FinanceWriteAnswer::done();
    co_return FinanceWriteAnswer{outcomeUnknownMessage(*result.error, QStringLiteral("已重新读取工资条")), true};
}
