/*
 * Lists online-shop orders by status code and keyword, and counts the pending ones among the
 * loaded rows. The setters store a filter and start a reload, at once for the status and debounced
 * for the keyword; queryOf() then reads the stored values, and parseItem() turns each answer into
 * rows.
 */
#include "h5_order_list_controller.h"

#include "app/models/barcode_combo.h"

H5OrderListController::H5OrderListController(ErpApiClient &api, QObject *parent)
    : PaginatedListController<H5OrderRow>(api, parent)
{
}

ApiQuery H5OrderListController::queryOf(int page) const
{
    ApiQuery q{{QStringLiteral("page"), QString::number(page)},
               {QStringLiteral("per_page"), QString::number(kPerPage)}};
    if (!m_status.isEmpty())
        q.insert(QStringLiteral("status"), m_status);
    // Trimmed only for sending; the stored text stays as typed.
    const QString keyword = m_keyword.trimmed();
    if (!keyword.isEmpty())
        q.insert(QStringLiteral("keyword"), keyword);
    return q;
}

QCoro::Task<ApiResult> H5OrderListController::fetchPage(int page)
{
    return api().get(QStringLiteral("/h5-orders"), queryOf(page));
}

QList<H5OrderRow> H5OrderListController::parseItem(const QJsonObject &body) const
{
    QList<H5OrderRow> rows;
    for (const QJsonObject &o : catalog_readers::dataItems(body))
        rows.append(H5OrderRow::fromJson(o));
    return rows;
}

void H5OrderListController::setStatus(const QString &code)
{
    if (code == m_status)
        return;
    m_status = code;
    refresh();
}

void H5OrderListController::setKeyword(const QString &text)
{
    if (text == m_keyword)
        return;
    m_keyword = text;
    scheduleRefresh();
}

void H5OrderListController::clearFilters()
{
    // A keyword of blanks alone does not count as a filter, so it causes no reload here.
    if (!hasFilter())
        return;
    m_status.clear();
    m_keyword.clear();
    refresh();
}

int H5OrderListController::pendingOnPage() const
{
    int n = 0;
    for (int i = 0; i < count(); ++i)
        n += at(i).isPending() ? 1 : 0;
    return n;
}
