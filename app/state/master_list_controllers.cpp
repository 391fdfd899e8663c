/*
 * Turns a keyword and an optional status into list queries, and sends the create, update and
 * delete calls under one base path. A filter change is stored first and the reload asked for
 * afterwards, because queryOf reads the stored filters when fetchPage asks for a page. The writes
 * hand back the client's answer and start no reload themselves.
 */
#include "master_list_controllers.h"

#include <QPointer>

MasterListBase::MasterListBase(ErpApiClient &api, QString basePath, bool pagesBeyondFirst, QObject *parent)
    : PaginatedListBase(api, parent)
    , m_basePath(std::move(basePath))
    , m_pagesBeyondFirst(pagesBeyondFirst)
{
}

ApiQuery MasterListBase::queryOf(int page) const
{
    ApiQuery q;
    q.insert(QStringLiteral("page"), QString::number(page));
    q.insert(QStringLiteral("per_page"), QString::number(kPerPage));
    // Trimmed only for the query: a keyword of blanks sends no search at all.
    const QString search = m_keyword.trimmed();
    if (!search.isEmpty())
        q.insert(QStringLiteral("search"), search);
    // Tests whether a status is set, not its value, so false still goes out, as "0".
    if (m_status)
        q.insert(QStringLiteral("status"), *m_status ? QStringLiteral("1") : QStringLiteral("0"));
    return q;
}

QCoro::Task<ApiResult> MasterListBase::fetchPage(int page)
{
    return api().get(m_basePath, queryOf(page));
}

QCoro::Task<ApiResult> MasterListBase::create(QJsonObject body)
{
    // Not idempotent: a create is never sent twice.
    return api().post(m_basePath, std::move(body), false);
}

QCoro::Task<ApiResult> MasterListBase::update(qint64 id, QJsonObject body)
{
    return api().put(m_basePath + QLatin1Char('/') + QString::number(id), std::move(body));
}

QCoro::Task<ApiResult> MasterListBase::remove(qint64 id)
{
    return api().del(m_basePath + QLatin1Char('/') + QString::number(id));
}

void MasterListBase::search(const QString &text)
{
    // Compared untrimmed: going from "ab" to "ab " counts as new text and schedules a reload.
    if (text == m_keyword)
        return;
    m_keyword = text;
    scheduleRefresh();
}

QCoro::Task<void> MasterListBase::searchNow(QString text)
{
    m_keyword = std::move(text);
    co_await refresh();
}

void MasterListBase::setStatus(std::optional<bool> value)
{
    if (value == m_status)
        return;
    m_status = value;
    refresh();
}

QCoro::Task<void> MasterListBase::clearFilters()
{
    m_keyword.clear();
    m_status.reset();
    co_await refresh();
}
