/*
 * Reads the products with their barcodes page by page, and the barcode totals beside them. Both
 * filters live in members that queryOf reads for each page, so a setter stores its value first and
 * then reloads: the coverage filter at once, the keyword through the debounced refresh.
 */
#include "barcode_list_controller.h"

#include <QPointer>

BarcodeListController::BarcodeListController(ErpApiClient &api, QObject *parent)
    : PaginatedListController(api, parent)
{
}

ApiQuery BarcodeListController::queryOf(int page) const
{
    ApiQuery q;
    q.insert(QStringLiteral("page"), QString::number(page));
    q.insert(QStringLiteral("per_page"), QString::number(kPerPage));
    if (!m_barcodeStatus.isEmpty())
        q.insert(QStringLiteral("barcode_status"), m_barcodeStatus);
    const QString keyword = m_keyword.trimmed();
    // Spaces alone count as no keyword and send no parameter, while " 69 " sends 69.
    if (!keyword.isEmpty())
        q.insert(QStringLiteral("keyword"), keyword);
    return q;
}

QCoro::Task<ApiResult> BarcodeListController::fetchPage(int page)
{
    return api().get(QStringLiteral("/barcodes"), queryOf(page));
}

QCoro::Task<void> BarcodeListController::beforeFirstPage(quint64 seq)
{
    QPointer<BarcodeListController> self(this);
    const ApiResult result = co_await api().get(QStringLiteral("/barcodes/stats"));
    // The totals of a superseded reload are dropped with it; a failure keeps the figures shown.
    if (!self || !isCurrent(seq))
        co_return;
    const QJsonValue data = result.value().value(QStringLiteral("data"));
    if (result.ok() && data.isObject())
        m_stats = BarcodeStats::fromJson(data.toObject());
    notify();
}

QList<BarcodeProductRow> BarcodeListController::parseItem(const QJsonObject &body) const
{
    QList<BarcodeProductRow> rows;
    for (const QJsonObject &o : catalog_readers::dataItems(body))
        rows.append(BarcodeProductRow::fromJson(o));
    return rows;
}

void BarcodeListController::setBarcodeStatus(const QString &status)
{
    if (status == m_barcodeStatus)
        return;
    m_barcodeStatus = status;
    // QCoro starts a task when it is called, so the reload runs although the returned task is
    // dropped.
    refresh();
}

void BarcodeListController::setKeyword(const QString &keyword)
{
    // Compared untrimmed: a space typed after "ab" schedules a reload that asks for the same
    // keyword.
    if (keyword == m_keyword)
        return;
    m_keyword = keyword;
    scheduleRefresh();
}

QCoro::Task<void> BarcodeListController::clearFilters()
{
    if (!hasFilter())
        co_return;
    // Both are emptied before the one refresh, so no request goes out with only one filter
    // cleared.
    m_barcodeStatus.clear();
    m_keyword.clear();
    co_await refresh();
}

int BarcodeListController::missingOnPage() const
{
    int n = 0;
    for (int i = 0; i < count(); ++i)
        if (!at(i).hasBarcode())
            ++n;
    return n;
}
