/*
 * Lists sales by keyword, status and dates, reads one sale in full, and carries out confirm,
 * cancel and return. The filter methods store their values before they reload, since queryOf()
 * builds each page request from them. The three actions differ only in path and body and share
 * act(), which sends the request, sorts the answer into success, refusal or unknown outcome, and
 * reloads the list for all but a refusal.
 */
#include "sales_list_controller.h"

#include "app/models/biz_extra.h"

#include <QJsonArray>
#include <QPointer>

SaleListController::SaleListController(ErpApiClient &api, QObject *parent)
    : PaginatedListController<Sale>(api, parent)
{
}

bool SaleListController::hasFilter() const
{
    // The profit filter is the resting state, so it alone does not count as a filter, though
    // queryOf() sends its code as the status.
    return !m_keyword.isEmpty() || m_filter != SaleFilter::profit || m_start || m_end;
}

ApiQuery SaleListController::queryOf(int page) const
{
    ApiQuery q{{QStringLiteral("page"), QString::number(page)},
               {QStringLiteral("per_page"), QString::number(kPerPage)},
               {QStringLiteral("status"), saleCode(m_filter)}};
    // Already trimmed by search() and searchNow(), so blanks never get this far.
    if (!m_keyword.isEmpty())
        q.insert(QStringLiteral("search"), m_keyword);
    // Each date stands alone: with only a start set, just "date_from" is sent and the range stays
    // open at the end.
    if (m_start)
        q.insert(QStringLiteral("date_from"), DateTimeRangeValue::fmt(*m_start));
    if (m_end)
        q.insert(QStringLiteral("date_to"), DateTimeRangeValue::fmt(*m_end));
    return q;
}

QCoro::Task<ApiResult> SaleListController::fetchPage(int page)
{
    return api().get(QStringLiteral("/sales"), queryOf(page));
}

SaleListController::RecordReader SaleListController::recordReader() const
{
    return erpRecordsOf<Sale>;
}

void SaleListController::search(const QString &text)
{
    // There is no comparison with the old keyword, so even an unchanged text schedules a reload.
    m_keyword = text.trimmed();
    scheduleRefresh();
}

QCoro::Task<void> SaleListController::searchNow(QString text)
{
    m_keyword = text.trimmed();
    return refresh();
}

void SaleListController::setFilter(SaleFilter filter)
{
    if (filter == m_filter)
        return;
    m_filter = filter;
    refresh();
}

void SaleListController::setDateRange(std::optional<QDate> start, std::optional<QDate> end)
{
    m_start = start;
    m_end = end;
    refresh();
}

void SaleListController::clearFilters()
{
    m_keyword.clear();
    m_filter = SaleFilter::profit;
    m_start.reset();
    m_end.reset();
    refresh();
}

QCoro::Task<SaleDetailResult> SaleListController::fetchDetail(qint64 id)
{
    ErpApiClient &client = api();
    const ApiResult result = co_await client.get(QStringLiteral("/sales/") + QString::number(id));
    SaleDetailResult out;
    if (!result.ok()) {
        out.error = result.error;
        co_return out;
    }
    const QJsonValue data = result.value().value(QLatin1String("data"));
    // A missing "data" reads as undefined and fails this test too, so a successful request can
    // still end as an error. Either sale or error is set in the result, not both.
    if (!data.isObject()) {
        out.error =
            ApiException{ApiErrorKind::notFound, QStringLiteral("单据数据格式异常"), std::nullopt, std::nullopt};
        co_return out;
    }
    out.sale = Sale::fromJson(data.toObject());
    co_return out;
}

QCoro::Task<SaleActionOutcome> SaleListController::confirm(qint64 id)
{
    return act(QStringLiteral("/sales/") + QString::number(id) + QStringLiteral("/confirm"), QJsonObject{});
}

QCoro::Task<SaleActionOutcome> SaleListController::cancel(qint64 id, QString reason)
{
    QJsonObject body;
    const QString trimmed = reason.trimmed();
    if (!trimmed.isEmpty())
        body.insert(QStringLiteral("cancel_reason"), trimmed);
    return act(QStringLiteral("/sales/") + QString::number(id) + QStringLiteral("/cancel"), body);
}

QCoro::Task<SaleActionOutcome> SaleListController::returnSale(qint64 id, QList<SaleReturnLine> lines)
{
    // Answered here without a request, and so without a reload; unknown stays false because
    // nothing was sent.
    if (lines.isEmpty()) {
        SaleActionOutcome none;
        none.error = QStringLiteral("请至少选择一项退货商品");
        co_return none;
    }
    QJsonArray items;
    for (const SaleReturnLine &line : lines)
        items.append(line.toJson());
    const QJsonObject body{{QStringLiteral("items"), items}, {QStringLiteral("reason"), kReturnReason}};
    co_return co_await act(QStringLiteral("/sales/") + QString::number(id) + QStringLiteral("/return"), body);
}

QString SaleListController::unknownOutcomeMessage()
{
    return QStringLiteral("未收到服务器的明确答复，操作结果未知；已重新读取单据，请核对状态后再操作");
}

// path and body are taken by value so that the coroutine owns them while it is suspended, after
// the caller's temporaries are gone.
QCoro::Task<SaleActionOutcome> SaleListController::act(QString path, QJsonObject body)
{
    QPointer<SaleListController> self(this);
    ErpApiClient &client = api();
    // Sent once: a confirm, cancel or return repeated by a retry would act twice.
    const ApiResult result = co_await client.post(path, body, false);
    SaleActionOutcome out;
    if (!result.ok()) {
        const ApiException error = *result.error;
        // A definite refusal changed nothing, so the server's text is returned and the list is not
        // read again.
        if (!error.outcomeUnknown()) {
            out.error = error.userMessage();
            co_return out;
        }
        // No return here: the action may have been carried out, so the code goes on to the reload
        // below with the error already set.
        out.error = unknownOutcomeMessage();
        out.unknown = true;
    }
    // If the controller is gone or disposed, only the reload is skipped; the caller still gets the
    // outcome.
    if (self && !isDisposed())
        co_await refresh();
    co_return out;
}
