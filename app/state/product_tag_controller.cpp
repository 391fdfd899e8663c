/*
 * Keeps the tags of one request and emits changed() as it starts and as it ends; a second load
 * meanwhile returns at once, so two answers never compete.
 */
#include "product_tag_controller.h"

#include <QPointer>

ProductTagController::ProductTagController(ErpApiClient &api, QObject *parent)
    : QObject(parent)
    , m_api(api)
{
}

QCoro::Task<void> ProductTagController::load()
{
    // The controller can be destroyed during the await; the guard stops the resumed code from
    // touching its members.
    QPointer<ProductTagController> self(this);
    if (m_loading)
        co_return;
    m_loading = true;
    m_error.reset();
    Q_EMIT changed();
    ApiQuery query;
    query.insert(QStringLiteral("per_page"), QString::number(kPerPage));
    const ApiResult result = co_await m_api.get(QStringLiteral("/product-tags"), query);
    if (!self)
        co_return;
    m_loading = false;
    m_answered = true;
    if (result.ok()) {
        QList<ProductTag> tags;
        for (const QJsonObject &o : ErpApiClient::extractList(result.value()))
            tags.append(ProductTag::fromJson(o));
        m_tags = std::move(tags);
        m_total = ErpApiClient::extractPagination(result.value()).total;
    } else {
        m_error = result.userMessage();
        // With no tags held, error() alone carries the failure.
        if (!m_tags.isEmpty())
            Q_EMIT reloadFailed(*m_error);
    }
    Q_EMIT changed();
}
