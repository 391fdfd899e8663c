/*
 * Reads a page of product reviews from a response body, each entry of its list becoming one row
 * through ReviewRow::fromJson. The optional texts accept JSON strings alone, while the status and
 * time texts go through the lenient reader.
 */
#include "product_review.h"

#include "app/models/barcode_combo.h"
#include "app/models/biz_extra.h"
#include "erp_core/util/json_readers.h"

#include <QJsonArray>

#include <cmath>

namespace product_reviews {

namespace {
std::optional<QString> textOrNone(const QJsonValue &v)
{
    // No conversion is made: a number or boolean counts as none.
    if (v.isString())
        return v.toString();
    return std::nullopt;
}

// A number cut to an integer; the fallback when absent or not a number.
qint64 cutNumber(const QJsonValue &v, qint64 fallback)
{
    // A rating sent as the text "5" therefore gives the fallback, not 5.
    if (!v.isDouble())
        return fallback;
    return lenient::_int(v);
}
} // namespace

ReviewRow ReviewRow::fromJson(const QJsonObject &map)
{
    ReviewRow r;
    r.id = cutNumber(map.value(QStringLiteral("id")), 0);
    r.productName = textOrNone(map.value(QStringLiteral("product_name")));
    r.customerName = textOrNone(map.value(QStringLiteral("customer_name")));
    r.rating = cutNumber(map.value(QStringLiteral("rating")), 0);
    r.content = textOrNone(map.value(QStringLiteral("content")));
    r.status = lenient::_str(map.value(QStringLiteral("status")));
    r.statusLabel = lenient::_str(map.value(QStringLiteral("status_label")));
    r.createdAt = lenient::_str(map.value(QStringLiteral("created_at")));
    const QJsonValue toggle = map.value(QStringLiteral("can_toggle"));
    // Needs a real JSON true; 1 or "true" leaves the toggle off.
    r.canToggle = toggle.isBool() && toggle.toBool();
    return r;
}

ReviewPage ReviewPage::fromBody(const QJsonObject &body)
{
    // The list and the figures are all read from this one object, so they must sit side by side.
    const QJsonObject m = jsonMap(body.value(QStringLiteral("data"))).value_or(body);
    ReviewPage p;
    for (const QJsonObject &o : catalog_readers::objectsOf(m.value(QStringLiteral("items"))))
        p.items.append(ReviewRow::fromJson(o));
    p.lastPage = cutNumber(m.value(QStringLiteral("last_page")), 1);
    p.avgRating = jsonDouble(m.value(QStringLiteral("avg_rating")));
    p.reviewCount = cutNumber(m.value(QStringLiteral("review_count")), 0);
    return p;
}

} // namespace product_reviews
