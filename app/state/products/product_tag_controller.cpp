/*
 * Turns the rows handed to take() into typed tags and replaces the held list in one move, nothing
 * merged.
 */
#include "product_tag_controller.h"

ProductTagController::ProductTagController(ErpApiClient &api, QObject *parent)
    : CappedListController(api, QStringLiteral("/product-tags"), parent)
{
}

void ProductTagController::take(const QList<QJsonObject> &rows)
{
    QList<ProductTag> tags;
    for (const QJsonObject &o : rows)
        tags.append(ProductTag::fromJson(o));
    m_tags = std::move(tags);
}
