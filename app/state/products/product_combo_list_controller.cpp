/*
 * Pages through the product combinations and switches single ones on or off sale. The filters feed
 * queryOf, and changing one reloads the list. A switch posts first and then reads the list again
 * through the same refresh; the rows held are not edited locally.
 */
#include "product_combo_list_controller.h"


#include <QPointer>

ProductComboListController::ProductComboListController(ErpApiClient &api, QObject *parent)
    : PaginatedListController(api, parent)
{
}

ApiQuery ProductComboListController::queryOf(int page) const
{
    ApiQuery q;
    q.insert(QStringLiteral("page"), QString::number(page));
    q.insert(QStringLiteral("per_page"), QString::number(kPerPage));
    // Tests whether a filter is set, not its value: false still sends status=0, none sends no
    // status.
    if (m_activeFilter)
        q.insert(QStringLiteral("status"), *m_activeFilter ? QStringLiteral("1") : QStringLiteral("0"));
    const QString keyword = m_keyword.trimmed();
    if (!keyword.isEmpty())
        q.insert(QStringLiteral("keyword"), keyword);
    return q;
}

QCoro::Task<ApiResult> ProductComboListController::fetchPage(int page)
{
    return api().get(QStringLiteral("/product-combos"), queryOf(page));
}

QList<ProductCombo> ProductComboListController::parseItem(const QJsonObject &body) const
{
    QList<ProductCombo> rows;
    for (const QJsonObject &o : catalog_readers::dataItems(body))
        rows.append(ProductCombo::fromJson(o));
    return rows;
}

void ProductComboListController::setKeyword(const QString &keyword)
{
    if (keyword == m_keyword)
        return;
    m_keyword = keyword;
    scheduleRefresh();
}

void ProductComboListController::setActiveFilter(std::optional<bool> value)
{
    // None and false differ here, so going from all to off sale reloads.
    if (value == m_activeFilter)
        return;
    m_activeFilter = value;
    refresh();
}

QCoro::Task<void> ProductComboListController::clearFilters()
{
    if (!hasFilter())
        co_return;
    m_activeFilter.reset();
    m_keyword.clear();
    co_await refresh();
}

int ProductComboListController::activeCount() const
{
    int n = 0;
    for (int i = 0; i < count(); ++i)
        if (at(i).active)
            ++n;
    return n;
}

QCoro::Task<ProductComboListController::SwitchOutcome> ProductComboListController::setActive(qint64 id, bool active)
{
    QPointer<ProductComboListController> self(this);
    // Built before the await: GCC 12 rejects brace-initialised temporaries inside a co_await expression.
    const QString path = QStringLiteral("/product-combos/") + QString::number(id) + QStringLiteral("/toggle");
    QJsonObject body;
    body.insert(QStringLiteral("status"), active);
    const ApiResult result = co_await api().post(path, body, false);
    // Without the controller there is no list to refresh; the result is a local of the coroutine,
    // so the caller still learns how the request ended.
    if (!self)
        co_return SwitchOutcome{result.ok() ? std::nullopt : std::optional<QString>(result.userMessage()), false};
    // A clear refusal ends here without a reload; only success or an unknown outcome goes on.
    if (!result.ok() && !result.error->outcomeUnknown())
        co_return SwitchOutcome{result.userMessage(), false};
    co_await refresh();
    // Only locals are read from here on, so no second guard is needed after the refresh.
    if (result.ok())
        co_return SwitchOutcome{};
    co_return SwitchOutcome{result.userMessage(), true};
}
