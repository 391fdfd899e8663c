/*
 * Loads sales returns page by page and, beside them, the server's figures for the same filter.
 * filterQuery() feeds both requests, so rows and figures are narrowed by the same conditions as
 * long as new filters are added there. The setters store their values before asking for a reload,
 * and the two hooks run loadStats() ahead of the rows.
 */
#include "sales_return_list_controller.h"

#include "app/models/barcode_combo.h"
#include "erp_core/util/json_readers.h"

#include <QPointer>

namespace {
const QString kPath = QStringLiteral("/sales-returns");
} // namespace

SalesReturnListController::SalesReturnListController(ErpApiClient &api, QObject *parent)
    : PaginatedListController<SalesReturnRow>(api, parent)
{
}

ApiQuery SalesReturnListController::filterQuery() const
{
    ApiQuery q;
    const QString keyword = m_keyword.trimmed();
    if (!keyword.isEmpty())
        q.insert(QStringLiteral("keyword"), keyword);
    // Each end of the range stands alone: with just a start day, date_from is sent without
    // date_to.
    if (!m_dateFrom.isEmpty())
        q.insert(QStringLiteral("date_from"), m_dateFrom);
    if (!m_dateTo.isEmpty())
        q.insert(QStringLiteral("date_to"), m_dateTo);
    return q;
}

QCoro::Task<ApiResult> SalesReturnListController::fetchPage(int page)
{
    ApiQuery q{{QStringLiteral("page"), QString::number(page)},
               {QStringLiteral("per_page"), QString::number(kPerPage)}};
    const ApiQuery filters = filterQuery();
    for (auto it = filters.begin(); it != filters.end(); ++it)
        q.insert(it.key(), it.value());
    return api().get(kPath, q);
}

QList<SalesReturnRow> SalesReturnListController::parseItem(const QJsonObject &body) const
{
    QList<SalesReturnRow> rows;
    for (const QJsonObject &o : catalog_readers::dataItems(body))
        rows.append(SalesReturnRow::fromJson(o));
    return rows;
}

QCoro::Task<void> SalesReturnListController::onBeforeLoad()
{
    // An empty function means no extra test: the figures are taken as long as the controller is
    // still there.
    return loadStats({});
}

QCoro::Task<void> SalesReturnListController::beforeFirstPage(quint64 seq)
{
    // The test runs after the wait for the answer, so it checks the guarded pointer before it asks
    // isCurrent() about the refresh numbered seq.
    QPointer<SalesReturnListController> self(this);
    return loadStats([self, seq] { return self && self->isCurrent(seq); });
}

QCoro::Task<void> SalesReturnListController::loadStats(std::function<bool()> keep)
{
    QPointer<SalesReturnListController> self(this);
    const ApiResult result = co_await api().get(kPath + QStringLiteral("/stats"), filterQuery());
    // The order matters: self must be tested first, since isDisposed() and the members may not be
    // touched once the object is gone.
    if (!self || isDisposed() || (keep && !keep()))
        co_return;
    if (result.ok())
        if (const std::optional<QJsonObject> data = jsonMap(result.value().value(QLatin1String("data")))) {
            // Figures and flag change together, so statsLoaded() never turns true on a failed
            // answer or one whose "data" is no object.
            m_stats = SalesReturnStats::fromJson(*data);
            m_statsLoaded = true;
        }
    notify();
}

void SalesReturnListController::setKeyword(const QString &text)
{
    if (text == m_keyword)
        return;
    m_keyword = text;
    scheduleRefresh();
}

void SalesReturnListController::setRange(const QString &from, const QString &to)
{
    // There is no comparison with the old range, so setting the same days again reloads too, and
    // without the debounce.
    m_dateFrom = from;
    m_dateTo = to;
    refresh();
}

void SalesReturnListController::clearFilters()
{
    if (!hasFilter())
        return;
    m_keyword.clear();
    m_dateFrom.clear();
    m_dateTo.clear();
    refresh();
}
