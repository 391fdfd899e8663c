#include "cloud_market_extra.h"

#include "app/models/biz_extra.h"
#include "app/models/cloud_readers.h"

CloudFavoriteItem CloudFavoriteItem::fromJson(const QJsonObject &map)
{
    CloudFavoriteItem f;
    f.id = cloud::_i(map.value(QStringLiteral("id")));
    f.cloudProductId = cloud::_i(map.value(QStringLiteral("cloud_product_id")));
    f.name = lenient::_str(map.value(QStringLiteral("name")));
    f.wholesalePrice = cloud::_dbl(map.value(QStringLiteral("wholesale_price")));
    f.available = cloud::_b(map.value(QStringLiteral("available")));
    f.spec = cloud::textOrNone(map.value(QStringLiteral("spec")));
    f.unit = cloud::textOrNone(map.value(QStringLiteral("unit")));
    f.seller = cloud::textOrNone(map.value(QStringLiteral("seller")));
    f.imageUrl = cloud::textOrNone(map.value(QStringLiteral("image_url")));
    f.minOrderQty = cloud::_dbl(map.value(QStringLiteral("min_order_qty")), 1);
    f.unavailableReason = cloud::textOrNone(map.value(QStringLiteral("unavailable_reason")));
    f.availableQty = cloud::_dbl(map.value(QStringLiteral("available_qty")));
    f.createdAt = cloud::textOrNone(map.value(QStringLiteral("created_at")));
    return f;
}
