/*
 * Lists stock batches by expiry and keeps the summary that comes with each page. An answer is used
 * three times, for its rows, its paging and its summary, and each reader first finds the page
 * object through pageObjectOf(), so that they agree on where the data lies. The overrides of
 * takeFirstPage() and takeNextPage() let the base list take the rows and then store the summary.
 * Filter changes are stored before the reload, as queryOf() reads the members.
 */
#include "expiry_controller.h"

#include "app/utils/money_sum.h"

#include <algorithm>
#include <limits>

namespace {
// Narrows a 64-bit number to int without wrapping: with a least value of 1, 0 becomes 1 and
// 3000000000 becomes 2147483647.
int clampedInt(qint64 v, qint64 least)
{
    return int(std::clamp<qint64>(v, least, std::numeric_limits<int>::max()));
}
} // namespace

ExpiryController::ExpiryController(ErpApiClient &api, QObject *parent)
    : WarehouseFilteredList<ExpiryBatch>(api, parent)
{
}

bool ExpiryController::hasFilter() const
{
    // The warning filter is the resting state that clearFilters() returns to, so it does not count
    // as a filter. The keyword needs no trimming here because search() stores it trimmed.
    return m_filter != ExpiryFilter::warning || warehouseId().has_value() || !m_keyword.isEmpty();
}

ApiQuery ExpiryController::queryOf(int page) const
{
    ApiQuery q{{QStringLiteral("page"), QString::number(page)},
               {QStringLiteral("per_page"), QString::number(kPerPage)},
               {QStringLiteral("filter"), expiryFilterCode(m_filter)}};
    if (warehouseId())
        q.insert(QStringLiteral("warehouse_id"), QString::number(*warehouseId()));
    if (!m_keyword.isEmpty())
        q.insert(QStringLiteral("keyword"), m_keyword);
    return q;
}

void ExpiryController::setFilter(ExpiryFilter filter)
{
    if (filter == m_filter)
        return;
    m_filter = filter;
    refresh();
}

void ExpiryController::search(const QString &text)
{
    // Trimmed before the comparison, so a space typed after the same word causes no reload.
    const QString keyword = text.trimmed();
    if (keyword == m_keyword)
        return;
    m_keyword = keyword;
    scheduleRefresh();
}

QCoro::Task<void> ExpiryController::clearFilters()
{
    // All three conditions are cleared before the one refresh(), so a single request carries the
    // whole change. It reloads even when nothing was set.
    m_filter = ExpiryFilter::warning;
    resetWarehouse();
    m_keyword.clear();
    return refresh();
}

int ExpiryController::loadedExpired() const
{
    int n = 0;
    for (int i = 0; i < count(); ++i)
        n += at(i).status == ExpiryStatus::expired ? 1 : 0;
    return n;
}

double ExpiryController::loadedTiedCost() const
{
    MoneySum sum;
    for (int i = 0; i < count(); ++i)
        sum += at(i).tiedCost();
    return sum.value();
}

std::optional<QJsonObject> ExpiryController::pageObjectOf(const QJsonObject &body)
{
    const QJsonValue data = body.value(QLatin1String("data"));
    // Accepts both a wrapped and a bare answer: {"data": {...}} gives the inner object, a body
    // without "data" gives itself, and {"data": []} gives none.
    if (data.isUndefined() || data.isNull())
        return body;
    if (data.isObject())
        return data.toObject();
    return std::nullopt;
}

QCoro::Task<ApiResult> ExpiryController::fetchPage(int page)
{
    return api().get(QStringLiteral("/stock/expire-warning"), queryOf(page));
}

QList<ExpiryBatch> ExpiryController::parseItem(const QJsonObject &body) const
{
    const std::optional<QJsonObject> page = pageObjectOf(body);
    return page ? ExpiryPage::fromJson(*page).items : QList<ExpiryBatch>{};
}

ApiPagination ExpiryController::parsePagination(const QJsonObject &body) const
{
    const std::optional<QJsonObject> object = pageObjectOf(body);
    // An answer without a page object counts as page 1 of 1 with a total of 0, in line with the
    // empty list parseItem() gives for it.
    if (!object)
        return {1, 1, 0};
    const ExpiryPage page = ExpiryPage::fromJson(*object);
    return {clampedInt(page.page, 1), clampedInt(page.lastPage(), 1), clampedInt(page.total, 0)};
}

void ExpiryController::takeFirstPage(const QJsonObject &body)
{
    WarehouseFilteredList<ExpiryBatch>::takeFirstPage(body);
    takeSummary(body);
}

int ExpiryController::takeNextPage(const QJsonObject &body)
{
    // The count comes from the base list and is passed on as it is; the summary has no part in it.
    const int added = WarehouseFilteredList<ExpiryBatch>::takeNextPage(body);
    takeSummary(body);
    return added;
}

void ExpiryController::takeSummary(const QJsonObject &body)
{
    const std::optional<QJsonObject> page = pageObjectOf(body);
    if (!page)
        return;
    const QJsonValue summary = page->value(QLatin1String("summary"));
    // A page without a summary object keeps the earlier figures instead of clearing them.
    if (summary.isObject())
        m_summary = ExpirySummary::fromJson(summary.toObject());
}
