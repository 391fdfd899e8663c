/*
 * Reads held orders and cashier shifts from JSON and derives the figures shown for them.
 * PosHold::fromJson and ShiftStatus::fromJson hand their nested objects to the readers of
 * PosHoldItem and StaffShift. The derived values are computed on demand from the stored fields, so
 * they hold no state of their own. In a shift, the optional fields decide which source a figure
 * comes from: netReceived prefers the server's net figure, and cashDifference builds on
 * netReceived and the live or total sales.
 */
#include "pos_ops.h"

#include "app/models/barcode_combo.h"
#include "app/models/biz_extra.h"

#include <limits>

using catalog_readers::_double;
using catalog_readers::_int;
using catalog_readers::_strOrNull;
using lenient::_str;

namespace pos_readers {
// Removes the binary residue of adding doubles: 0.1 + 0.2 is stored slightly above 0.3, is written
// "0.30" and reads back as 0.3. Without it a difference that should be 0 could show as a tiny
// amount.
double toCents(double v)
{
    return QString::number(v, 'f', 2).toDouble();
}
} // namespace pos_readers

using catalog_readers::_intOrNull;
using pos_readers::toCents;

namespace {
// The value under key, else under fallback when key is absent or null.
QJsonValue either(const QJsonObject &map, const char *key, const char *fallback)
{
    const QJsonValue v = map.value(QLatin1String(key));
    // Only an absent or null value falls through; a 0 or an empty text under the first key is
    // kept.
    return v.isNull() || v.isUndefined() ? map.value(QLatin1String(fallback)) : v;
}

// "name" of a related object, else the row's own key when that name is absent or null.
QJsonValue relatedName(const QJsonObject &map, const char *objectKey, const char *ownKey)
{
    const QJsonValue related = map.value(QLatin1String(objectKey));
    if (related.isObject()) {
        const QJsonValue name = related.toObject().value(QLatin1String("name"));
        // An empty name in the related object counts as present, so the row's own key is not
        // consulted then.
        if (!name.isNull() && !name.isUndefined())
            return name;
    }
    return map.value(QLatin1String(ownKey));
}

// Keeps "not sent" apart from 0. Once a value is present the result is never empty, even if the
// value is mistyped.
std::optional<double> optionalDouble(const QJsonValue &v)
{
    if (v.isNull() || v.isUndefined())
        return std::nullopt;
    return _double(v);
}

std::optional<qint64> optionalInt(const QJsonValue &v)
{
    if (v.isNull() || v.isUndefined())
        return std::nullopt;
    return _int(v);
}
} // namespace

PosHoldItem PosHoldItem::fromJson(const QJsonObject &map)
{
    PosHoldItem item;
    item.productName = _str(either(map, "product_name", "name"));
    item.productId = _intOrNull(map.value(QLatin1String("product_id")));
    item.quantity = _double(either(map, "quantity", "qty"));
    item.unitPrice = _double(either(map, "unit_price", "price"));
    return item;
}

PosHold PosHold::fromJson(const QJsonObject &map)
{
    PosHold h;
    h.holdKey = _str(map.value(QLatin1String("hold_key")));
    // The total is the one sent with the order, not the sum of the lines read below, so the two
    // may differ.
    h.totalAmount = _double(map.value(QLatin1String("total_amount")));
    h.customerName = _str(map.value(QLatin1String("customer_name")));
    h.customerId = _intOrNull(map.value(QLatin1String("customer_id")));
    h.notes = _str(map.value(QLatin1String("notes")));
    h.heldAt = _str(map.value(QLatin1String("held_at")));
    // A value that is not a list (a malformed answer) gives no lines, as an absent one does.
    for (const QJsonObject &o : catalog_readers::objectsOf(map.value(QLatin1String("cart_items"))))
        h.items.append(PosHoldItem::fromJson(o));
    return h;
}

QString PosHold::displayCustomer() const
{
    const QString name = customerName.trimmed();
    return name.isEmpty() ? QStringLiteral("散客") : name;
}

int PosHold::heldMinutesAt(const QDateTime &now) const
{
    QString text = heldAt;
    text.replace(QLatin1Char(' '), QLatin1Char('T'));
    const QDateTime at = QDateTime::fromString(text, Qt::ISODateWithMs);
    // The -1 lies below kStaleMinutes, so an order whose time does not read is never reported as
    // stale.
    if (text.isEmpty() || !at.isValid())
        return -1;
    // 3599 seconds give 59 minutes, still fresh; 3600 give 60, which isStaleAt counts as stale.
    const qint64 minutes = at.secsTo(now) / 60; // integer division truncates toward zero
    // Raising negative results to 0 reserves -1 for an unreadable time: a start 90 seconds ahead
    // of now would otherwise give -1 too. The upper bound keeps a very long span from overflowing
    // int.
    return minutes < 0 ? 0 : int(qMin<qint64>(minutes, std::numeric_limits<int>::max()));
}

StaffShift StaffShift::fromJson(const QJsonObject &map)
{
    StaffShift s;
    s.id = _int(map.value(QLatin1String("id")));
    s.warehouseName = _str(relatedName(map, "warehouse", "warehouse_name"));
    s.userName = _str(relatedName(map, "user", "user_name"));
    s.successorName = _str(relatedName(map, "successor", "successor_name"));
    s.shiftDate = _str(map.value(QLatin1String("shift_date")));
    s.startTime = _strOrNull(map.value(QLatin1String("start_time")));
    // isClosed() asks only whether endTime holds a value, so this field alone decides between a
    // running and a closed shift.
    s.endTime = _strOrNull(map.value(QLatin1String("end_time")));
    s.startCash = _double(map.value(QLatin1String("start_cash")));
    s.startWechat = _double(map.value(QLatin1String("start_wechat")));
    s.startAlipay = _double(map.value(QLatin1String("start_alipay")));
    s.totalSalesCount = _int(map.value(QLatin1String("total_sales_count")));
    s.totalSalesAmount = _double(map.value(QLatin1String("total_sales_amount")));
    s.totalCash = _double(map.value(QLatin1String("total_cash")));
    s.totalWechat = _double(map.value(QLatin1String("total_wechat")));
    s.totalAlipay = _double(map.value(QLatin1String("total_alipay")));
    s.totalBank = _double(map.value(QLatin1String("total_bank")));
    s.totalDebtCreated = _double(map.value(QLatin1String("total_debt_created")));
    s.totalDebtCollected = _double(map.value(QLatin1String("total_debt_collected")));
    // These three stay optional because their absence selects a fallback in netReceived and the
    // effective figures; a 0 that was sent is used as 0.
    s.totalNetReceived = optionalDouble(map.value(QLatin1String("total_net_received")));
    s.liveSalesCount = optionalInt(map.value(QLatin1String("live_sales_count")));
    s.liveSalesAmount = optionalDouble(map.value(QLatin1String("live_sales_amount")));
    s.notes = _str(map.value(QLatin1String("notes")));
    return s;
}

double StaffShift::totalStartCash() const
{
    // The sum is rounded once at the end, so no rounding errors add up between the parts.
    return toCents(startCash + startWechat + startAlipay);
}

double StaffShift::totalReceived() const
{
    // Debt collected takes no part in this sum; only the four payment channels do.
    return toCents(totalCash + totalWechat + totalAlipay + totalBank);
}

double StaffShift::netReceived() const
{
    // The server's figure is returned as it is; rounding to cents applies to the fallback alone.
    // That fallback uses the total sales, not the live ones: sales of 1000 with 200 put on account
    // give 800.
    if (totalNetReceived)
        return *totalNetReceived;
    return toCents(totalSalesAmount - totalDebtCreated);
}

double StaffShift::cashDifference() const
{
    if (!isClosed())
        return 0;
    // Goods sold on account brought no money in, so the debt is added back before comparing with
    // sales: net 780 plus debt 200 less sales 1000 gives -20, a shortage. A positive result is a
    // surplus. With neither a server net nor live sales present, the terms cancel and the result
    // is 0.
    return toCents(netReceived() + totalDebtCreated - effectiveSalesAmount());
}

QString StaffShift::displayWarehouse() const
{
    const QString name = warehouseName.trimmed();
    return name.isEmpty() ? QStringLiteral("未指定仓库") : name;
}

ShiftStatus ShiftStatus::fromJson(const QJsonObject &map)
{
    ShiftStatus status;
    const QJsonValue open = map.value(QLatin1String("has_open_shift"));
    status.hasOpenShift = open.isBool() && open.toBool();
    const QJsonValue shift = map.value(QLatin1String("shift"));
    // The shift is read whatever the flag says, so it can be set while hasOpenShift is false, and
    // the flag can be true with no shift; callers need to check both.
    if (shift.isObject())
        status.shift = StaffShift::fromJson(shift.toObject());
    return status;
}
