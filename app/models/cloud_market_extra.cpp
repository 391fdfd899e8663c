/*
 * Reads market favourites, freight rules, coupons, inquiries, samples, sales orders and shop
 * summaries from JSON, and builds the short texts that describe them. The fromJson functions fill
 * a fresh value struct, mostly through the lenient and cloud readers; CloudSalesOrder applies
 * stricter rules to its id and flags. The text methods run on a filled record and depend on
 * nothing but its fields, so they can be called in any order and as often as needed. What a user
 * may do with a record comes from the server's flags and is not worked out from its status.
 */
#include "cloud_market_extra.h"

#include "app/models/biz_extra.h"
#include "app/models/cloud_readers.h"
#include "erp_core/util/json_readers.h"
#include "erp_core/util/number_text.h"

#include <cmath>

CloudFavoriteItem CloudFavoriteItem::fromJson(const QJsonObject &map)
{
    CloudFavoriteItem f;
    f.id = cloud::_i(map.value(QStringLiteral("id")));
    // Two different ids: "id" names the favourite itself, this one the product it points to.
    f.cloudProductId = cloud::_i(map.value(QStringLiteral("cloud_product_id")));
    f.name = lenient::_str(map.value(QStringLiteral("name")));
    f.wholesalePrice = cloud::_dbl(map.value(QStringLiteral("wholesale_price")));
    f.available = cloud::_b(map.value(QStringLiteral("available")));
    f.spec = cloud::textOrNone(map.value(QStringLiteral("spec")));
    f.unit = cloud::textOrNone(map.value(QStringLiteral("unit")));
    f.seller = cloud::textOrNone(map.value(QStringLiteral("seller")));
    f.imageUrl = cloud::textOrNone(map.value(QStringLiteral("image_url")));
    // Same fallback of 1 as in CloudProductItem, so a favourite and its product agree when the
    // server leaves the minimum out.
    f.minOrderQty = cloud::_dbl(map.value(QStringLiteral("min_order_qty")), 1);
    // Read whether or not the product is available; nothing here ties the reason to the flag.
    f.unavailableReason = cloud::textOrNone(map.value(QStringLiteral("unavailable_reason")));
    f.availableQty = cloud::_dbl(map.value(QStringLiteral("available_qty")));
    f.createdAt = cloud::textOrNone(map.value(QStringLiteral("created_at")));
    return f;
}

namespace {
QString money2(double v)
{
    return fixedText(v, 2);
}
} // namespace

QString CloudFreightItem::ruleText() const
{
    // A fixed charge uses fixedFee alone; the first and extra steps are ignored even when they are
    // filled.
    if (chargeType == QLatin1String("fixed"))
        return QStringLiteral("固定 ¥") + money2(fixedFee);
    // Charge types other than "fixed" and "weight", unknown and empty ones included, are worded by
    // the piece.
    const QString unit = chargeType == QLatin1String("weight") ? QStringLiteral("kg") : QStringLiteral("件");
    QString text = QStringLiteral("首") + unit + QLatin1Char(' ') + QString::number(firstWeight, 'f', 1) +
                   QStringLiteral(" → ¥") + money2(firstFee);
    // The second step is left out unless it costs something; an extraWeight without a fee does not
    // show.
    if (extraFee > 0)
        text += QStringLiteral("，续") + unit + QLatin1Char(' ') + QString::number(extraWeight, 'f', 1) +
                QStringLiteral(" → ¥") + money2(extraFee);
    return text;
}

CloudFreightItem CloudFreightItem::fromJson(const QJsonObject &map)
{
    CloudFreightItem f;
    f.id = cloud::_i(map.value(QStringLiteral("id")));
    f.name = lenient::_str(map.value(QStringLiteral("name")));
    // The raw code drives ruleText(), which compares it exactly; the label below is kept apart for
    // display, so a translated label cannot change the rule.
    f.chargeType = lenient::_str(map.value(QStringLiteral("charge_type")));
    f.chargeTypeLabel = lenient::_str(map.value(QStringLiteral("charge_type_label")));
    f.firstWeight = cloud::_dbl(map.value(QStringLiteral("first_weight")));
    f.firstFee = cloud::_dbl(map.value(QStringLiteral("first_fee")));
    f.extraWeight = cloud::_dbl(map.value(QStringLiteral("extra_weight")));
    f.extraFee = cloud::_dbl(map.value(QStringLiteral("extra_fee")));
    f.fixedFee = cloud::_dbl(map.value(QStringLiteral("fixed_fee")));
    // Not part of ruleText(), so a view that wants to show it has to do so itself.
    f.freeAmount = cloud::_dbl(map.value(QStringLiteral("free_amount")));
    f.isActive = cloud::_b(map.value(QStringLiteral("is_active")));
    f.sort = cloud::_i(map.value(QStringLiteral("sort")));
    const QJsonValue provinces = map.value(QStringLiteral("ship_provinces"));
    if (provinces.isArray())
        for (const QJsonValue &p : provinces.toArray())
            f.shipProvinces.append(lenient::_str(p));
    return f;
}

QString CloudCouponItem::faceValue() const
{
    // For a discount, value is in tenths of the price: 8.5 gives "8.5 折". Otherwise it is an
    // amount of money.
    if (isDiscount())
        return QString::number(value, 'f', 1) + QStringLiteral(" 折");
    // The small tolerance absorbs floating-point noise, so 20 and 19.9999999999 both give "¥20",
    // while 12.5 gives "¥12.50".
    const bool whole = std::abs(value - std::round(value)) < 1e-9;
    return QStringLiteral("¥") + QString::number(value, 'f', whole ? 0 : 2);
}

CloudCouponItem CloudCouponItem::fromJson(const QJsonObject &map)
{
    CloudCouponItem c;
    c.id = cloud::_i(map.value(QStringLiteral("id")));
    c.name = lenient::_str(map.value(QStringLiteral("name")));
    c.type = lenient::_str(map.value(QStringLiteral("type")));
    c.typeLabel = lenient::_str(map.value(QStringLiteral("type_label")));
    // Its unit depends on the type read above, so use it together with isDiscount().
    c.value = cloud::_dbl(map.value(QStringLiteral("value")));
    c.minAmount = cloud::_dbl(map.value(QStringLiteral("min_amount")));
    c.status = lenient::_str(map.value(QStringLiteral("status")));
    c.statusLabel = lenient::_str(map.value(QStringLiteral("status_label")));
    // Taken from the server; it is not checked against the dates, the status or the quantities
    // read here.
    c.usable = cloud::_b(map.value(QStringLiteral("usable")));
    c.maxDiscount = cloud::_dbl(map.value(QStringLiteral("max_discount")));
    c.startAt = cloud::textOrNone(map.value(QStringLiteral("start_at")));
    c.endAt = cloud::textOrNone(map.value(QStringLiteral("end_at")));
    // Separate from "id" above; the two must not be swapped when a coupon is referred to.
    c.couponId = cloud::_i(map.value(QStringLiteral("coupon_id")));
    c.received = cloud::_b(map.value(QStringLiteral("received")));
    c.totalQty = cloud::_i(map.value(QStringLiteral("total_qty")));
    c.receivedQty = cloud::_i(map.value(QStringLiteral("received_qty")));
    c.usedQty = cloud::_i(map.value(QStringLiteral("used_qty")));
    c.perUserLimit = cloud::_i(map.value(QStringLiteral("per_user_limit")));
    c.allowSample = cloud::_b(map.value(QStringLiteral("allow_sample")));
    return c;
}

CloudInquiryItem CloudInquiryItem::fromJson(const QJsonObject &map)
{
    CloudInquiryItem i;
    i.id = cloud::_i(map.value(QStringLiteral("id")));
    i.productName = lenient::_str(map.value(QStringLiteral("product_name")));
    i.quantity = cloud::_dbl(map.value(QStringLiteral("quantity")));
    i.status = lenient::_str(map.value(QStringLiteral("status")));
    i.statusLabel = lenient::_str(map.value(QStringLiteral("status_label")));
    i.seller = cloud::textOrNone(map.value(QStringLiteral("seller")));
    i.buyer = cloud::textOrNone(map.value(QStringLiteral("buyer")));
    i.message = cloud::textOrNone(map.value(QStringLiteral("message")));
    // Optional, so a view can tell an inquiry without a reply text from one that has it.
    i.replyContent = cloud::textOrNone(map.value(QStringLiteral("reply_content")));
    i.createdAt = cloud::textOrNone(map.value(QStringLiteral("created_at")));
    // This flag and the next are not derived from status, so a new status code needs no change
    // here.
    i.canReply = cloud::_b(map.value(QStringLiteral("can_reply")));
    i.canClose = cloud::_b(map.value(QStringLiteral("can_close")));
    return i;
}

QString CloudSampleItem::amountText() const
{
    // Nothing to pay gives an empty text, even if a paid amount is set.
    if (payableAmount <= 0)
        return QString();
    QString t = QStringLiteral("应付 ¥") + money2(payableAmount);
    // Payable stays the full amount and is not reduced by what was paid: 50 with 20 paid gives "应付
    // ¥50.00（已付 ¥20.00）". Without a payment the bracket is dropped.
    if (paidAmount > 0)
        t += QStringLiteral("（已付 ¥") + money2(paidAmount) + QStringLiteral("）");
    return t;
}

CloudSampleItem CloudSampleItem::fromJson(const QJsonObject &map)
{
    CloudSampleItem s;
    s.id = cloud::_i(map.value(QStringLiteral("id")));
    s.sampleNo = lenient::_str(map.value(QStringLiteral("sample_no")));
    s.productName = lenient::_str(map.value(QStringLiteral("product_name")));
    s.quantity = cloud::_dbl(map.value(QStringLiteral("quantity")));
    s.payableAmount = cloud::_dbl(map.value(QStringLiteral("payable_amount")));
    s.status = lenient::_str(map.value(QStringLiteral("status")));
    s.statusLabel = lenient::_str(map.value(QStringLiteral("status_label")));
    s.buyer = cloud::textOrNone(map.value(QStringLiteral("buyer")));
    // Read on its own; nothing here relates it to quantity or the payable amount.
    s.unitPrice = cloud::_dbl(map.value(QStringLiteral("unit_price")));
    s.paidAmount = cloud::_dbl(map.value(QStringLiteral("paid_amount")));
    s.receiverName = cloud::textOrNone(map.value(QStringLiteral("receiver_name")));
    s.receiverPhone = cloud::textOrNone(map.value(QStringLiteral("receiver_phone")));
    s.receiverAddress = cloud::textOrNone(map.value(QStringLiteral("receiver_address")));
    s.expressNo = cloud::textOrNone(map.value(QStringLiteral("express_no")));
    s.createdAt = cloud::textOrNone(map.value(QStringLiteral("created_at")));
    s.canCancel = cloud::_b(map.value(QStringLiteral("can_cancel")));
    s.canConfirm = cloud::_b(map.value(QStringLiteral("can_confirm")));
    s.canDecide = cloud::_b(map.value(QStringLiteral("can_decide")));
    s.canShip = cloud::_b(map.value(QStringLiteral("can_ship")));
    return s;
}

QString CloudSalesOrder::receiverText() const
{
    // A pickup order leaves the address out even when one is present. The phone shows just along
    // with a name; without one the text is "自提" alone.
    if (pickup())
        return receiverName.isEmpty() ? QStringLiteral("自提")
                                      : QStringLiteral("自提　") + receiverName + QLatin1Char(' ') + receiverPhone;
    // Name or address must be there for a delivery text; a phone number by itself gives an empty
    // one.
    if (receiverName.isEmpty() && receiverAddress.isEmpty())
        return QString();
    // Two lines: name and phone, then the address.
    return receiverName + QLatin1Char(' ') + receiverPhone + QLatin1Char('\n') + receiverAddress;
}

CloudSalesOrder CloudSalesOrder::fromJson(const QJsonObject &map)
{
    CloudSalesOrder o;
    // Holds map by reference, which is fine as the lambda does not outlive this call.
    const auto text = [&map](const char *key) { return lenient::_str(map.value(QLatin1String(key))); };
    const QJsonValue id = map.value(QStringLiteral("id"));
    // Stricter than lenient::_int: a text id such as "12" gives 0, as does a number that has no
    // 64-bit integer.
    o.id = id.isDouble() ? wholeNumber(id.toDouble()).value_or(0) : 0;
    o.orderNo = text("order_no");
    o.status = text("status");
    o.statusLabel = text("status_label");
    // Falls back to the raw code, so an order with a status but no label still shows something.
    if (o.statusLabel.isEmpty())
        o.statusLabel = o.status;
    o.amount = lenient::_dbl(map.value(QStringLiteral("amount")));
    o.buyer = text("buyer");
    // A dash stands in for a missing buyer, as it does for a missing order number in
    // CloudOrderItem.
    if (o.buyer.isEmpty())
        o.buyer = QStringLiteral("-");
    o.createdAt = text("created_at");
    // Uses the exact-true test where the samples above use cloud::_b. An absent flag gives false,
    // so the action is not offered.
    o.canAccept = cloud::isTrue(map.value(QStringLiteral("can_accept")));
    o.canShip = cloud::isTrue(map.value(QStringLiteral("can_ship")));
    // toArray() gives an empty list for anything that is not one, so no type check is needed
    // before the loop.
    for (const QJsonValue &v : map.value(QStringLiteral("items")).toArray()) {
        if (!v.isObject())
            continue; // shows as nothing
        const QJsonObject l = v.toObject();
        // Filled by position: name, spec, quantity, subtotal. The last two are both numbers, so a
        // swap would compile unnoticed.
        o.lines.append(Line{lenient::_str(l.value(QStringLiteral("name"))), lenient::_str(l.value(QStringLiteral("spec"))),
                            lenient::_dbl(l.value(QStringLiteral("quantity"))),
                            lenient::_dbl(l.value(QStringLiteral("subtotal")))});
    }
    o.receiverName = text("receiver_name");
    o.receiverPhone = text("receiver_phone");
    o.receiverAddress = text("receiver_address");
    o.expressNo = text("express_no");
    o.deliveryMethod = text("delivery_method");
    return o;
}

QString CloudShopInfo::ratingText() const
{
    // Without reviews an average means nothing, so "0.0（0）" is avoided; a negative count is
    // treated alike.
    if (reviewCount < 1)
        return QStringLiteral("暂无");
    // An average of 4.6 from 12 reviews gives "4.6（12）".
    return QString::number(avgScore, 'f', 1) + QStringLiteral("（") + QString::number(reviewCount) + QStringLiteral("）");
}

CloudShopInfo CloudShopInfo::fromJson(const QJsonObject &map)
{
    CloudShopInfo s;
    s.shopName = lenient::_str(map.value(QStringLiteral("shop_name")));
    s.intro = lenient::_str(map.value(QStringLiteral("intro")));
    s.onSaleCount = cloud::_i(map.value(QStringLiteral("on_sale_count")));
    s.orderCount = cloud::_i(map.value(QStringLiteral("order_count")));
    // The average comes ready from the server, and ratingText() ignores it while reviewCount is
    // below 1.
    s.avgScore = cloud::_dbl(map.value(QStringLiteral("avg_score")));
    s.reviewCount = cloud::_i(map.value(QStringLiteral("review_count")));
    return s;
}
