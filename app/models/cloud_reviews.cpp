/*
 * Builds review records and pending-review records from the market's JSON objects, and composes
 * the two display lines of a pending review. Both fromJson methods read through lenient readers,
 * so a missing field does not stop the record from being returned. Fields read with textOrNone
 * keep "absent" apart from "empty", and the line methods depend on that difference.
 */
#include "cloud_reviews.h"

#include "app/models/biz_extra.h"
#include "app/models/cloud_market.h"
#include "app/models/cloud_readers.h"

#include <QJsonArray>
CloudReviewItem CloudReviewItem::fromJson(const QJsonObject &map)
{
    CloudReviewItem r;
    r.id = cloud::_i(map.value(QStringLiteral("id")));
    r.avgScore = cloud::_dbl(map.value(QStringLiteral("avg_score")));
    r.seller = cloud::textOrNone(map.value(QStringLiteral("seller")));
    r.buyer = cloud::textOrNone(map.value(QStringLiteral("buyer")));
    r.content = cloud::textOrNone(map.value(QStringLiteral("content")));
    r.replyContent = cloud::textOrNone(map.value(QStringLiteral("reply_content")));
    r.createdAt = cloud::textOrNone(map.value(QStringLiteral("created_at")));
    // Each element adds one entry, even one that is not a text, so positions match the array.
    const QJsonValue images = map.value(QStringLiteral("images"));
    if (images.isArray())
        for (const QJsonValue &v : images.toArray())
            r.images.append(lenient::_str(v));
    // Read with _b rather than isTrue, so 1, "1" and "true" also set these flags.
    r.canReply = cloud::_b(map.value(QStringLiteral("can_reply")));
    r.isHidden = cloud::_b(map.value(QStringLiteral("is_hidden")));
    r.orderNo = lenient::_str(map.value(QStringLiteral("order_no")));
    r.orderId = cloud::_i(map.value(QStringLiteral("order_id")));
    r.productScore = cloud::_i(map.value(QStringLiteral("product_score")));
    r.shippingScore = cloud::_i(map.value(QStringLiteral("shipping_score")));
    r.serviceScore = cloud::_i(map.value(QStringLiteral("service_score")));
    r.repliedAt = cloud::textOrNone(map.value(QStringLiteral("replied_at")));
    return r;
}

QString CloudPendingReview::productLine() const
{
    // Only presence is tested: an empty "first_product" is shown as it is and the order number
    // does not replace it.
    return firstProduct ? *firstProduct : orderNo;
}

QString CloudPendingReview::sellerLine() const
{
    // Without a seller the line starts with the ideographic space.
    return seller.value_or(QString()) + QStringLiteral("\u3000") + cloud::priceText(amount);
}

CloudPendingReview CloudPendingReview::fromJson(const QJsonObject &map)
{
    CloudPendingReview p;
    p.orderId = cloud::_i(map.value(QStringLiteral("order_id")));
    p.orderNo = lenient::_str(map.value(QStringLiteral("order_no")));
    p.amount = cloud::_dbl(map.value(QStringLiteral("amount")));
    p.seller = cloud::textOrNone(map.value(QStringLiteral("seller")));
    p.firstProduct = cloud::textOrNone(map.value(QStringLiteral("first_product")));
    p.itemCount = cloud::_i(map.value(QStringLiteral("item_count")));
    p.completedAt = cloud::textOrNone(map.value(QStringLiteral("completed_at")));
    return p;
}
