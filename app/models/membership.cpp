#include "membership.h"

#include "app/models/customer.h"
#include "erp_core/util/json_readers.h"
#include "erp_core/util/number_text.h"

#include <QJsonValue>

#include <cmath>

using lenient::_dbl;
using lenient::_int;
using lenient::_str;
using lenient::custBool;

namespace {
// Lets a caller choose its own default for a value that was not sent, before a lenient reader
// turns it into something ordinary.
bool absentOrNull(const QJsonObject &map, const QString &key)
{
    const QJsonValue v = map.value(key);
    return v.isUndefined() || v.isNull();
}

std::optional<QString> optionalText(const QJsonValue &v)
{
    if (v.isUndefined() || v.isNull())
        return std::nullopt;
    return _str(v);
}

// The finite test is needed because the floor of infinity equals infinity and would pass as whole.
bool isWhole(double x)
{
    return std::isfinite(x) && std::floor(x) == x;
}
} // namespace

QString memberTrimZero(double x)
{
    // Wholeness is tested before rounding: 3 gives "3" and 2.5 gives "2.5", but 2.96 gives "3.0".
    if (isWhole(x))
        return QString::number(x, 'f', 0);
    return QString::number(x, 'f', 1);
}

MemberLevel MemberLevel::fromJson(const QJsonObject &map)
{
    MemberLevel l;
    l.id = _int(map.value(QStringLiteral("id")));
    l.name = _str(map.value(QStringLiteral("name")));
    l.level = _int(map.value(QStringLiteral("level")));
    l.minPoints = _int(map.value(QStringLiteral("min_points")));
    // A missing rate means 100, the full price; a 0 that was sent is kept.
    l.discountRate =
        absentOrNull(map, QStringLiteral("discount_rate")) ? 100 : _dbl(map.value(QStringLiteral("discount_rate")));
    l.isDefault = custBool(map.value(QStringLiteral("is_default")));
    // A missing or null status counts as true, unlike is_default above, which is left to custBool.
    l.status = absentOrNull(map, QStringLiteral("status")) || custBool(map.value(QStringLiteral("status")));
    l.membersCount = _int(map.value(QStringLiteral("members_count")));
    return l;
}

QString MemberLevel::discountLabel() const
{
    if (!std::isfinite(discountRate) || discountRate >= 99.99)
        return QStringLiteral("原价");
    // The rate is a percentage of the price and the label counts in tenths: 85 reads "8.5 折" and
    // 80 reads "8 折".
    const double q = discountRate / 10;
    return (isWhole(q) ? QString::number(q, 'f', 0) : QString::number(q, 'f', 1)) + QStringLiteral(" 折");
}

PointProduct PointProduct::fromJson(const QJsonObject &map)
{
    PointProduct p;
    p.id = _int(map.value(QStringLiteral("id")));
    p.productId = _int(map.value(QStringLiteral("product_id")));
    p.name = _str(map.value(QStringLiteral("name")));
    // An embedded product that is not an object names nothing.
    if (p.name.isEmpty())
        p.name = lenient::_relName(map.value(QStringLiteral("product")));
    p.pointsRequired = _int(map.value(QStringLiteral("points_required")));
    p.price = _dbl(map.value(QStringLiteral("price")));
    p.stock = _int(map.value(QStringLiteral("stock")));
    p.status = absentOrNull(map, QStringLiteral("status")) || custBool(map.value(QStringLiteral("status")));
    return p;
}

QString PointProduct::shownName() const
{
    // The number shown is the underlying product's id, not the id of this record.
    return name.isEmpty() ? QStringLiteral("商品 #") + QString::number(productId) : name;
}

QString PointProduct::costValueLabel() const
{
    if (!std::isfinite(price) || price <= 0)
        return QStringLiteral("未设售价");
    // The test keeps the division from meeting zero. A price of 25 for 1000 points reads 0.025,
    // and no points read 0.000.
    const double value = pointsRequired > 0 ? price / double(pointsRequired) : 0;
    return QStringLiteral("每积分 ≈ ¥") + QString::number(value, 'f', 3);
}

QString pointPriceText(double price)
{
    // An unset price gives an empty text here, where costValueLabel gives a phrase.
    if (!std::isfinite(price) || price <= 0)
        return QString();
    return numberText(price);
}

// Reads a whole number or falls back, without cutting off decimals in a text: " 42 " gives 42,
// while "12.5", an empty text and digits too large for 64 bits give the fallback. Booleans, null,
// arrays and objects give it too.
qint64 memberCenterInt(const QJsonValue &v, qint64 fallback)
{
    if (v.isDouble())
        return wholeNumber(v.toDouble()).value_or(fallback);
    if (v.isString()) {
        bool ok = false;
        const qint64 n = v.toString().trimmed().toLongLong(&ok, 10);
        return ok ? n : fallback;
    }
    return fallback;
}

QJsonObject memberCenterPayload(const QJsonObject &answer)
{
    const QJsonValue data = answer.value(QStringLiteral("data"));
    // When "data" is missing or is a list or plain value, the answer itself is taken as the
    // payload.
    return data.isObject() ? data.toObject() : answer;
}

PointLogRow PointLogRow::fromJson(const QJsonObject &map)
{
    PointLogRow r;
    r.memberId = memberCenterInt(map.value(QStringLiteral("member_id")));
    r.memberName = optionalText(map.value(QStringLiteral("member_name")));
    r.typeLabel = _str(map.value(QStringLiteral("type_label")));
    r.points = memberCenterInt(map.value(QStringLiteral("points")));
    r.balanceAfter = memberCenterInt(map.value(QStringLiteral("balance_after")));
    r.remark = optionalText(map.value(QStringLiteral("remark")));
    r.createdAt = _str(map.value(QStringLiteral("created_at")));
    return r;
}

QString PointLogRow::shownMember() const
{
    return memberName ? *memberName : QStringLiteral("会员 #") + QString::number(memberId);
}

QString PointLogRow::pointsText() const
{
    // A negative number brings its own sign, so only the others need one added; 0 reads "+0".
    return points < 0 ? QString::number(points) : QStringLiteral("+") + QString::number(points);
}

PointExchangeRow PointExchangeRow::fromJson(const QJsonObject &map)
{
    PointExchangeRow r;
    r.id = memberCenterInt(map.value(QStringLiteral("id")));
    r.exchangeNo = _str(map.value(QStringLiteral("exchange_no")));
    r.memberName = optionalText(map.value(QStringLiteral("member_name")));
    r.productName = optionalText(map.value(QStringLiteral("product_name")));
    r.quantity = memberCenterInt(map.value(QStringLiteral("quantity")));
    r.pointsSpent = memberCenterInt(map.value(QStringLiteral("points_spent")));
    r.status = _str(map.value(QStringLiteral("status")));
    r.statusLabel = _str(map.value(QStringLiteral("status_label")));
    r.createdAt = _str(map.value(QStringLiteral("created_at")));
    return r;
}

QString PointExchangeRow::shownProduct() const
{
    // No product id is read for an exchange, so the number shown is the exchange's own id.
    return productName ? *productName : QStringLiteral("兑换商品 #") + QString::number(id);
}

QString PointExchangeRow::detailLine() const
{
    QStringList parts;
    // Skipping an absent member keeps the line from opening with a separator: quantity 2, number
    // "E7" and time "09:30" give "×2 · E7 · 09:30". The other parts are joined even when empty.
    if (memberName)
        parts << *memberName;
    parts << QStringLiteral("×") + QString::number(quantity) << exchangeNo << createdAt;
    return parts.join(QStringLiteral(" · "));
}
