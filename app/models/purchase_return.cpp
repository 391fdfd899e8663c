/*
 * Turns purchase-return JSON into rows, supplier options and eligibility answers, and turns a new
 * return back into JSON. Status texts pass through one list and one code function, so filtering
 * and parsing share the same members. An eligibility answer is read from the outside in: first the
 * purchase, then each item, whose caps then drive the returnable list, the unit limit and the
 * reason shown. Going out, each line works out its own subtotal and the payload adds these up when
 * it is serialized, so no stored total can go stale.
 */
#include "purchase_return.h"

#include "app/models/biz_extra.h"
#include "app/models/customer.h"
#include "erp_core/util/json_readers.h"
#include "erp_core/util/number_text.h"

#include <QJsonArray>

#include <cmath>

using lenient::_dbl;
using lenient::_int;
using lenient::_str;

namespace purchase_return_status {

const QList<PurchaseReturnStatus> &filterable()
{
    // Built on the first call and kept, so the returned reference stays good after the call and
    // callers need no copy.
    static const QList<PurchaseReturnStatus> members{PurchaseReturnStatus::draft, PurchaseReturnStatus::completed,
                                                     PurchaseReturnStatus::cancelled};
    return members;
}

QString code(PurchaseReturnStatus status)
{
    // There is no default case, so a compiler that checks enum switches can point out a member
    // added later.
    switch (status) {
    case PurchaseReturnStatus::draft: return QStringLiteral("draft");
    case PurchaseReturnStatus::completed: return QStringLiteral("completed");
    case PurchaseReturnStatus::cancelled: return QStringLiteral("cancelled");
    case PurchaseReturnStatus::unknown: break;
    }
    return QString();
}

QString label(PurchaseReturnStatus status)
{
    switch (status) {
    case PurchaseReturnStatus::draft: return QStringLiteral("草稿");
    case PurchaseReturnStatus::completed: return QStringLiteral("已完成");
    case PurchaseReturnStatus::cancelled: return QStringLiteral("已作废");
    case PurchaseReturnStatus::unknown: break;
    }
    return QStringLiteral("未知");
}

// Runs code() over filterable() instead of keeping a second table. A new status must therefore be
// in both before it can be parsed. As unknown is not in the list, its empty code is never
// compared, and an empty text reaches the last return.
PurchaseReturnStatus parse(const QString &text)
{
    const QString t = text.trimmed();
    for (PurchaseReturnStatus s : filterable())
        if (code(s) == t)
            return s;
    return PurchaseReturnStatus::unknown;
}

} // namespace purchase_return_status

namespace {
// The first key whose value is there and not null; a first key holding an unreadable text still wins.
QJsonValue firstPresent(const QJsonObject &map, const char *first, const char *second)
{
    const QJsonValue v = map.value(QLatin1String(first));
    if (!v.isUndefined() && !v.isNull())
        return v;
    return map.value(QLatin1String(second));
}
} // namespace

PurchaseReturnRow PurchaseReturnRow::fromJson(const QJsonObject &map)
{
    const auto v = [&map](const char *key) { return map.value(QLatin1String(key)); };
    PurchaseReturnRow r;
    r.id = _int(v("id"));
    r.returnNo = _str(v("order_no"));
    // The flat key is offered first and the name inside the nested supplier object second, so both
    // shapes of answer fill the field. The warehouse below works the same way.
    r.supplierName = lenient::_strOr(v("supplier_name"), lenient::_obj(v("supplier")).value(QLatin1String("name")));
    r.warehouseName = lenient::_strOr(v("warehouse_name"), lenient::_obj(v("warehouse")).value(QLatin1String("name")));
    r.totalAmount = _dbl(v("total_amount"));
    r.debtOffset = _dbl(v("debt_amount"));
    r.status = purchase_return_status::parse(_str(v("status")));
    r.originalOrderNo = _str(v("original_order_no"));
    r.itemCount = _int(v("item_count"));
    r.createdAt = _str(v("created_at"));
    return r;
}

QString PurchaseReturnRow::shownNumber() const
{
    // With id 12 and no number this gives "#12".
    return returnNo.isEmpty() ? QStringLiteral("#") + QString::number(id) : returnNo;
}

SupplierOption SupplierOption::fromJson(const QJsonObject &map)
{
    // A decimal integer text only: a number sent with a fraction is no id.
    const QString idText = _str(map.value(QLatin1String("id"))).trimmed();
    return {parseIntegerText(idText, false).value_or(0), _str(map.value(QLatin1String("name")))};
}

ReturnablePurchase ReturnablePurchase::fromJson(const QJsonObject &map)
{
    const auto v = [&map](const char *key) { return map.value(QLatin1String(key)); };
    ReturnablePurchase p;
    p.id = _int(v("id"));
    p.orderNo = _str(v("order_no"));
    p.warehouseId = _int(v("warehouse_id"));
    p.warehouseName = _str(v("warehouse_name"));
    p.supplierId = _int(v("supplier_id"));
    p.supplierName = _str(v("supplier_name"));
    p.totalAmount = _dbl(v("total_amount"));
    return p;
}

ReturnableItem ReturnableItem::fromJson(const QJsonObject &map)
{
    const auto v = [&map](const char *key) { return map.value(QLatin1String(key)); };
    ReturnableItem i;
    i.purchaseItemId = _int(v("purchase_item_id"));
    i.productId = _int(v("product_id"));
    i.variantId = _int(v("variant_id"));
    i.productName = _str(v("product_name"));
    i.spec = _str(v("spec"));
    i.unit = _str(v("unit"));
    i.unitName = _str(v("unit_name"));
    // The rate is a divisor in maxUnits() and a factor just below, so a missing, zero or negative
    // one becomes 1: a purchase unit is then a single piece.
    const double rate = _dbl(v("unit_rate"));
    i.unitRate = rate > 0 ? rate : 1;
    i.unitPrice = _dbl(v("unit_price"));
    i.purchasedQuantity = _dbl(v("purchased_quantity"));
    // Needs purchasedQuantity and unitRate to be set already. Without a piece count above 0 it is
    // worked out: 3 units at a rate of 12 give 36 pieces.
    const double pieces = _dbl(v("purchased_pieces"));
    i.purchasedPieces = pieces > 0 ? pieces : i.purchasedQuantity * i.unitRate;
    i.returnedPieces = _dbl(v("returned_pieces"));
    // Either key may carry the stock, and likewise the cap below. A 0 under the first key is a
    // real value and wins; only a missing or null one lets the second key be read.
    i.onHandPieces = _dbl(firstPresent(map, "on_hand_pieces", "on_hand"));
    i.capPieces = _dbl(firstPresent(map, "cap_pieces", "returnable_pieces"));
    return i;
}

int ReturnableItem::maxUnits() const
{
    // Written as a negated comparison so that a NaN rate is turned away too. fromJson() keeps the
    // rate above 0, but the field can be set directly.
    if (!(unitRate > 0))
        return 0;
    // The small addition makes up for division noise before rounding down. At a rate of 12, a cap
    // of 35.9999 gives 2.99999 and so 3 units, while a cap of 35 gives about 2.917 and stays at 2.
    const double units = std::floor(capPieces / unitRate + 0.001);
    // A cap below nothing allows nothing; an absurd one stays within an int.
    if (!(units > 0))
        return 0;
    // The comparison is made on the double, before the cast, because converting a double that does
    // not fit an int is undefined behaviour.
    return units >= 2147483647.0 ? 2147483647 : int(units);
}

QString ReturnableItem::capReason() const
{
    // A line that can go back needs a reason only when stock is lower than what was bought: 10
    // pieces bought and 5 on hand name the 5, while 10 on hand give an empty text.
    if (returnable()) {
        if (onHandPieces < purchasedPieces - kTolerance)
            return QStringLiteral("受现存 ") + fmt(onHandPieces) + QLatin1Char(' ') + unit + QStringLiteral(" 限制");
        return QString();
    }
    // Asked before the stock, since a line returned in full often has none left either. With 36
    // bought, 36 returned and 0 on hand the answer is that all went back, not that the warehouse
    // is empty.
    if (returnedPieces >= purchasedPieces - kTolerance)
        return QStringLiteral("已全部退货");
    // There is stock and something left to return, yet the cap is nothing, so neither of the
    // specific reasons fits.
    if (onHandPieces > kTolerance)
        return QStringLiteral("不可退");
    return QStringLiteral("仓库已无库存");
}

QString ReturnableItem::fmt(double x)
{
    return quantityText(x);
}

ReturnEligibility ReturnEligibility::fromJson(const QJsonObject &map)
{
    const auto v = [&map](const char *key) { return map.value(QLatin1String(key)); };
    ReturnEligibility e;
    // Absent, null or not an object: a purchase of defaults.
    e.purchase = ReturnablePurchase::fromJson(lenient::_obj(v("purchase")));
    e.canReturn = lenient::custBool(v("can_return"));
    const QString deadline = _str(v("deadline"));
    if (!deadline.isEmpty())
        e.deadline = deadline;
    // The optional keeps "no limit sent" apart from 0 days left, which is stored as a real 0.
    const QJsonValue days = v("days_left");
    if (!days.isUndefined() && !days.isNull())
        e.daysLeft = _int(days);
    e.reason = _str(v("reason"));
    // Entries that are not objects are skipped, so the list can be shorter than the array. Items
    // are read even when can_return is false.
    const QJsonValue items = v("items");
    if (items.isArray())
        for (const QJsonValue &item : items.toArray())
            if (item.isObject())
                e.items.append(ReturnableItem::fromJson(item.toObject()));
    return e;
}

// Looks at each item's cap only. canReturn is not consulted, so a caller has to check it
// separately.
QList<ReturnableItem> ReturnEligibility::returnableItems() const
{
    QList<ReturnableItem> out;
    for (const ReturnableItem &i : items)
        if (i.returnable())
            out.append(i);
    return out;
}

// The price is per purchase unit, like the quantity, so the rate plays no part in the subtotal: 2
// units at 12.5 send 25 whatever unit_rate is.
QJsonObject PurchaseReturnLine::toJson() const
{
    return QJsonObject{{QStringLiteral("product_id"), productId}, {QStringLiteral("variant_id"), variantId},
                       {QStringLiteral("quantity"), quantity},    {QStringLiteral("unit_price"), unitPrice},
                       {QStringLiteral("subtotal"), subtotal()},  {QStringLiteral("unit_name"), unitName},
                       {QStringLiteral("unit_rate"), unitRate}};
}

double PurchaseReturnPayload::itemsTotal() const
{
    double sum = 0;
    for (const PurchaseReturnLine &line : items)
        sum += line.subtotal();
    return sum;
}

// The total is summed from the lines at the moment of the call. Lines of 25 and 10 with a freight
// of 8 send total_amount 35 and freight 8.
QJsonObject PurchaseReturnPayload::toJson() const
{
    QJsonArray lines;
    for (const PurchaseReturnLine &line : items)
        lines.append(line.toJson());
    return QJsonObject{{QStringLiteral("warehouse_id"), warehouseId},
                       {QStringLiteral("supplier_id"), supplierId},
                       {QStringLiteral("original_purchase_id"), originalPurchaseId},
                       {QStringLiteral("total_amount"), itemsTotal()},
                       {QStringLiteral("freight"), freight},
                       {QStringLiteral("notes"), notes.trimmed()},
                       {QStringLiteral("items"), lines}};
}
