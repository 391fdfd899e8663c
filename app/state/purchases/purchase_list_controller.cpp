/*
 * Lists purchase orders by keyword, status and date range, and sends the confirm and cancel
 * requests. Each filter change is stored first and then reloads, because queryOf() reads the
 * stored fields when it builds a page request. Typing goes through scheduleRefresh(), the other
 * filters through refresh(). The two actions only pass on the client's answer and leave the list
 * to the caller.
 */
#include "purchase_list_controller.h"

#include "app/models/biz_extra.h"

namespace {
// Id 7 with "cancel" gives "/purchases/7/cancel".
QString actionPath(qint64 id, const char *action)
{
    return QStringLiteral("/purchases/") + QString::number(id) + QLatin1Char('/') + QLatin1String(action);
}
} // namespace

PurchaseListController::PurchaseListController(ErpApiClient &api, QObject *parent)
    : PaginatedListController<Purchase>(api, parent)
{
}

ApiQuery PurchaseListController::queryOf(int page) const
{
    ApiQuery q{{QStringLiteral("page"), QString::number(page)},
               {QStringLiteral("per_page"), QString::number(kPerPage)}};
    const QString keyword = m_keyword.trimmed();
    if (!keyword.isEmpty())
        q.insert(QStringLiteral("search"), keyword);
    if (m_status != PurchaseFilter::all)
        q.insert(QStringLiteral("status"), purchase_filter::code(m_status));
    if (m_range) {
        q.insert(QStringLiteral("date_from"), DateTimeRangeValue::fmt(m_range->first));
        q.insert(QStringLiteral("date_to"), DateTimeRangeValue::fmt(m_range->second));
    }
    return q;
}

QCoro::Task<ApiResult> PurchaseListController::fetchPage(int page)
{
    return api().get(QStringLiteral("/purchases"), queryOf(page));
}

PurchaseListController::RecordReader PurchaseListController::recordReader() const
{
    return erpRecordsOf<Purchase>;
}

void PurchaseListController::search(const QString &keyword)
{
    // Compared as typed: "ab" followed by "ab " schedules a reload, although both send the same
    // search text.
    if (keyword == m_keyword)
        return;
    m_keyword = keyword;
    scheduleRefresh();
}

QCoro::Task<void> PurchaseListController::searchNow(QString keyword)
{
    m_keyword = std::move(keyword);
    return refresh();
}

void PurchaseListController::setStatus(PurchaseFilter filter)
{
    if (filter == m_status)
        return;
    m_status = filter;
    refresh();
}

void PurchaseListController::setRange(std::optional<Range> range)
{
    m_range = range;
    refresh();
}

QCoro::Task<void> PurchaseListController::clearFilters()
{
    // All three fields are reset before the one refresh(), so no request goes out with half of the
    // old filters.
    m_keyword.clear();
    m_status = PurchaseFilter::all;
    m_range.reset();
    return refresh();
}

QCoro::Task<ApiResult> PurchaseListController::confirm(qint64 id)
{
    return api().put(actionPath(id, "confirm"), QJsonObject{}, false);
}

QCoro::Task<ApiResult> PurchaseListController::cancel(qint64 id, QString reason)
{
    // A blank reason leaves this an empty object, and the cancel is still sent.
    QJsonObject body;
    const QString trimmed = reason.trimmed();
    if (!trimmed.isEmpty())
        body.insert(QStringLiteral("cancel_reason"), trimmed);
    return api().put(actionPath(id, "cancel"), body, false);
}
