/*
 * Turns the status and keyword filters into page requests for quotations, and reads each answer
 * into rows. A filter change is stored first and the reload asked for afterwards, because
 * fetchPage() builds its query from the members through queryOf() when it is called. Cancelling
 * goes through m_steps, the guard that holds the busy rows. The two figures at the end are counted
 * from the loaded rows and ask the server nothing.
 */
#include "sales_quote_list_controller.h"

#include "app/utils/money_sum.h"

#include "app/models/barcode_combo.h"
#include "app/models/order_draft.h"

namespace {
const QString kPath = QStringLiteral("/sales-quotes");
} // namespace

SalesQuoteListController::SalesQuoteListController(ErpApiClient &api, QObject *parent)
    : PaginatedListController<SalesQuote>(api, parent)
{
}

ApiQuery SalesQuoteListController::queryOf(int page) const
{
    ApiQuery q{{QStringLiteral("page"), QString::number(page)},
               {QStringLiteral("per_page"), QString::number(kPerPage)}};
    // A filter of unknown is left out just like no filter, so the server is then asked for every
    // state.
    if (m_status && *m_status != QuoteStatus::unknown)
        q.insert(QStringLiteral("status"), quoteStatusCode(*m_status));
    const QString keyword = m_keyword.trimmed();
    if (!keyword.isEmpty())
        q.insert(QStringLiteral("keyword"), keyword);
    return q;
}

QCoro::Task<ApiResult> SalesQuoteListController::fetchPage(int page)
{
    return api().get(kPath, queryOf(page));
}

QList<SalesQuote> SalesQuoteListController::parseItem(const QJsonObject &body) const
{
    QList<SalesQuote> rows;
    for (const QJsonObject &o : catalog_readers::dataItems(body))
        rows.append(SalesQuote::fromJson(o));
    return rows;
}

void SalesQuoteListController::setStatus(std::optional<QuoteStatus> status)
{
    if (status == m_status)
        return;
    m_status = status;
    refresh();
}

void SalesQuoteListController::setKeyword(const QString &text)
{
    if (text == m_keyword)
        return;
    // Kept with its spaces, so keyword() gives back what was typed; the trimming happens in
    // queryOf() and hasFilter().
    m_keyword = text;
    scheduleRefresh();
}

void SalesQuoteListController::clearFilters()
{
    if (!hasFilter())
        return;
    m_status.reset();
    m_keyword.clear();
    refresh();
}

QCoro::Task<std::optional<QString>> SalesQuoteListController::cancel(qint64 id)
{
    // For id 7 this gives "/sales-quotes/7/cancel".
    const QString path = kPath + QLatin1Char('/') + QString::number(id) + QStringLiteral("/cancel");
    // The lambda holds the client pointer and the path by value, so sending the request reads
    // nothing from this controller.
    ErpApiClient *client = &api();
    return m_steps.run(
        id, [client, path] { return client->post(path, QJsonObject{}, false); },
        QStringLiteral("这张报价单正在处理，请等列表刷新后再操作"), QStringLiteral("已刷新报价单列表"));
}

double SalesQuoteListController::loadedTotal() const
{
    MoneySum sum;
    for (int i = 0; i < count(); ++i)
        sum += at(i).totalAmount;
    return sum.value();
}

// Covers just the rows loaded so far, so the number can grow as further pages come in.
int SalesQuoteListController::openCount() const
{
    int n = 0;
    for (int i = 0; i < count(); ++i)
        n += at(i).status == QuoteStatus::open ? 1 : 0;
    return n;
}
