/*
 * Builds the requests for one side's debts and takes the answers apart. fetchPage() sends what
 * queryOf() makes of the stored filters, and parseItem() returns the rows and stores the summary
 * on the way. Filter changes are therefore stored before the reload is asked for. The flag set at
 * construction picks the path for both the list and the payments, and also how a row is read.
 */
#include "debt_list_controller.h"

DebtListController::DebtListController(ErpApiClient &api, bool isReceivable, QObject *parent)
    : PaginatedListController<DebtRow>(api, parent)
    , m_receivable(isReceivable)
{
}

QString DebtListController::path() const
{
    return m_receivable ? QStringLiteral("/customer-debts") : QStringLiteral("/supplier-debts");
}

ApiQuery DebtListController::queryOf(int page) const
{
    // Page 2 with a blank keyword and no status sends just page=2 and per_page=20.
    ApiQuery q{{QStringLiteral("page"), QString::number(page)},
               {QStringLiteral("per_page"), QString::number(kPerPage)}};
    const QString keyword = m_keyword.trimmed();
    if (!keyword.isEmpty())
        q.insert(QStringLiteral("keyword"), keyword);
    if (m_status)
        q.insert(QStringLiteral("status"), debt_status::code(*m_status));
    return q;
}

QCoro::Task<ApiResult> DebtListController::fetchPage(int page)
{
    return api().get(path(), queryOf(page));
}

QList<DebtRow> DebtListController::parseItem(const QJsonObject &body) const
{
    const QJsonValue data = body.value(QStringLiteral("data"));
    // Without a "data" object the earlier summary stands. With one that lacks "summary", the
    // summary is rebuilt from an empty object.
    if (data.isObject())
        m_summary = DebtSummary::fromJson(data.toObject().value(QStringLiteral("summary")).toObject());
    QList<DebtRow> rows;
    for (const QJsonObject &o : ErpApiClient::extractList(body))
        rows.append(DebtRow::fromJson(o, m_receivable));
    return rows;
}

void DebtListController::search(const QString &keyword)
{
    if (keyword == m_keyword)
        return;
    m_keyword = keyword;
    scheduleRefresh();
}

QCoro::Task<void> DebtListController::searchNow(QString keyword)
{
    // Not compared with the stored keyword, so unlike search() the same word loads again.
    m_keyword = std::move(keyword);
    return refresh();
}

void DebtListController::setStatus(std::optional<DebtStatus> status)
{
    if (status == m_status)
        return;
    m_status = status;
    // The returned task is dropped on purpose: a QCoro task is already running and goes on without
    // being awaited.
    refresh();
}

QCoro::Task<void> DebtListController::clearFilters()
{
    // Both filters go before the one refresh, so a single request carries neither.
    m_keyword.clear();
    m_status.reset();
    return refresh();
}

QCoro::Task<ApiResult> DebtListController::settle(qint64 id, QString method, QString remark, double amount)
{
    QJsonObject body{{QStringLiteral("amount"), amount}};
    if (!method.isEmpty())
        body.insert(QStringLiteral("payment_method"), method);
    const QString trimmed = remark.trimmed();
    if (!trimmed.isEmpty())
        body.insert(QStringLiteral("remark"), trimmed);
    // For a receivable with id 7 this is "/customer-debts/7/payment".
    return api().post(path() + QLatin1Char('/') + QString::number(id) + QStringLiteral("/payment"), body);
}
