/*
 * Fetches one page of products for a picker and keeps the list, the server's total and the last
 * failure. load() writes them, the text methods only read them, and no signal is emitted, so the
 * caller awaits the task to know when to redraw.
 */
#include "product_option_lookup.h"

#include "erp_core/api/erp_api_client.h"

#include <QPointer>

ProductOptionSource::ProductOptionSource(ErpApiClient &api, int limit, QObject *parent)
    : QObject(parent)
    , m_api(api)
    , m_limit(limit)
{
}

QString ProductOptionSource::capText() const
{
    return QStringLiteral("只显示前 %1 个商品").arg(m_items.size());
}

QString ProductOptionSource::failureText() const
{
    return QStringLiteral("商品没有加载成功：") + m_error.value_or(QString());
}

QCoro::Task<void> ProductOptionSource::load()
{
    QPointer<ProductOptionSource> self(this);
    m_loading = true;
    m_error.reset();
    ApiQuery query;
    query.insert(QStringLiteral("per_page"), QString::number(m_limit));
    const ApiResult result = co_await m_api.get(QStringLiteral("/products"), query);
    // This object may be destroyed while the request runs; without the check the lines below would
    // write to freed memory.
    if (!self)
        co_return;
    m_loading = false;
    if (!result.ok()) {
        m_error = result.userMessage();
        co_return;
    }
    const QJsonObject body = result.value();
    QList<ProductOption> items;
    for (const QJsonObject &o : ErpApiClient::extractList(body))
        items.append(ProductOption::fromJson(o));
    m_items = items;
    m_total = ErpApiClient::extractPagination(body).total;
}
