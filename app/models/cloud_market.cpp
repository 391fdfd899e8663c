/*
 * Reads market products, the server-side cart and purchase orders from JSON, and interprets the
 * answers about cart count, payment code and payment status. The records are filled through the
 * readers of the cloud namespace, with placeholder texts where a name or order number is missing.
 * Amounts, totals and permissions are taken from the server and not recomputed. Prices share one
 * formatter, cloud::priceText.
 */
#include "cloud_market.h"

#include "app/models/cloud_readers.h"
#include "erp_core/util/json_readers.h"
#include "erp_core/util/number_text.h"

#include <QJsonArray>

namespace cloud {

QString quantityText(double value)
{
    // The leading :: is needed: without it the name would resolve to this very function and
    // recurse without end.
    return ::quantityText(value);
}

QString priceText(double value)
{
    return QStringLiteral("¥") + fixedText(value, 2);
}

int cartCountOf(const QJsonObject &body)
{
    const qint64 n = _i(body.value(QStringLiteral("cart_count")));
    // Bounded while still 64 bits wide, because the narrowing to int could otherwise change the
    // value: 5000000000 gives 1000000000, and -3 gives 0.
    return int(qBound(qint64(0), n, qint64(1000000000)));
}

std::optional<QString> payCodeOf(const QJsonObject &body)
{
    // The SVG wins when both forms are sent; the data URL is read when there is no SVG text.
    if (const auto svg = textOrNone(body.value(QStringLiteral("qr_svg"))))
        return svg;
    return textOrNone(body.value(QStringLiteral("qr_data_url")));
}

bool isPaidAnswer(const QJsonObject &body)
{
    if (isTrue(body.value(QStringLiteral("paid"))))
        return true;
    const QJsonValue status = body.value(QStringLiteral("status"));
    // Case is ignored but blanks are not: "success" means paid, " success" does not. A missing
    // status is not a text and so means unpaid.
    return status.isString() && status.toString().toUpper() == QLatin1String("SUCCESS");
}

} // namespace cloud

QString CloudProductItem::priceText() const
{
    // Qualified because the member of the same name hides the namespace function here.
    return cloud::priceText(wholesalePrice);
}

CloudProductItem CloudProductItem::fromJson(const QJsonObject &map)
{
    CloudProductItem p;
    p.id = cloud::_i(map.value(QStringLiteral("id")));
    p.name = cloud::textOr(map.value(QStringLiteral("name")), QStringLiteral("未命名商品"));
    p.wholesalePrice = cloud::_dbl(map.value(QStringLiteral("wholesale_price")));
    // Passes 1 as the fallback, in line with the struct's default, so a product without a stated
    // minimum can be ordered singly.
    p.minOrderQty = cloud::_dbl(map.value(QStringLiteral("min_order_qty")), 1);
    p.availableQty = cloud::_dbl(map.value(QStringLiteral("available_qty")));
    p.spec = cloud::textOrNone(map.value(QStringLiteral("spec")));
    p.unit = cloud::textOrNone(map.value(QStringLiteral("unit")));
    p.imageUrl = cloud::textOrNone(map.value(QStringLiteral("image_url")));
    p.seller = cloud::textOrNone(map.value(QStringLiteral("seller")));
    return p;
}

QString CloudCartItem::blockReason() const
{
    // The first match wins: a line that is both off sale and sold out reports "商品已下架". The tests
    // must cover the same three flags as blocked(), or a blocked line would show no reason.
    if (!onSale)
        return QStringLiteral("商品已下架");
    if (isSoldOut)
        return QStringLiteral("已售罄");
    if (belowMin)
        return QStringLiteral("低于起订量");
    return QString();
}

CloudCartItem CloudCartItem::fromJson(const QJsonObject &map)
{
    CloudCartItem c;
    c.id = cloud::_i(map.value(QStringLiteral("id")));
    c.name = cloud::textOr(map.value(QStringLiteral("name")), QStringLiteral("商品"));
    c.price = cloud::_dbl(map.value(QStringLiteral("price")));
    c.quantity = cloud::_dbl(map.value(QStringLiteral("quantity")));
    c.subtotal = cloud::_dbl(map.value(QStringLiteral("subtotal")));
    // A missing "on_sale" is not true, so the line counts as off sale and is blocked; the two
    // flags below lean the other way and block when they are true.
    c.onSale = cloud::isTrue(map.value(QStringLiteral("on_sale")));
    c.isSoldOut = cloud::isTrue(map.value(QStringLiteral("is_sold_out")));
    c.belowMin = cloud::isTrue(map.value(QStringLiteral("below_min")));
    c.spec = cloud::textOrNone(map.value(QStringLiteral("spec")));
    c.seller = cloud::textOrNone(map.value(QStringLiteral("seller")));
    return c;
}

CloudCart CloudCart::fromBody(const QJsonObject &body)
{
    CloudCart cart;
    for (const QJsonObject &o : cloud::itemsOf(body))
        cart.items.append(CloudCartItem::fromJson(o));
    // The server's total, not the sum of the subtotals, and it covers blocked lines or not as the
    // server decides.
    cart.totalAmount = jsonDouble(body.value(QStringLiteral("total_amount")));
    return cart;
}

CloudOrderItem CloudOrderItem::fromJson(const QJsonObject &map)
{
    CloudOrderItem o;
    o.id = cloud::_i(map.value(QStringLiteral("id")));
    o.orderNo = cloud::textOr(map.value(QStringLiteral("order_no")), QStringLiteral("-"));
    o.statusLabel = cloud::textOr(map.value(QStringLiteral("status_label")), QString());
    o.amount = cloud::_dbl(map.value(QStringLiteral("amount")));
    o.itemCount = cloud::_i(map.value(QStringLiteral("item_count")));
    // Payment is offered on the server's word alone; the status label plays no part in it.
    o.canPay = cloud::isTrue(map.value(QStringLiteral("can_pay")));
    o.seller = cloud::textOrNone(map.value(QStringLiteral("seller")));
    o.createdAt = cloud::textOrNone(map.value(QStringLiteral("created_at")));
    return o;
}
