/*
 * Reads sales with their customer and items from JSON, translates statuses, types and filters
 * between enum, code and label, and formats sale times. Three constant tables drive the
 * translations, so a code and its label sit in one row. The sale reader calls the customer and
 * item readers for the nested objects, and its small helpers decide what counts as a missing
 * value. Sales that have been read can then be summed into a summary, and a return line is written
 * back as JSON.
 */
#include "sale.h"

#include "app/utils/money_sum.h"

#include "app/models/biz_extra.h"
#include "app/models/product.h"
#include "app/utils/time_text.h"

#include <QJsonArray>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {
// Tells only whether something was sent. An empty text or a value of the wrong kind still counts
// as present and stops a fallback.
bool present(const QJsonValue &v)
{
    return !v.isNull() && !v.isUndefined();
}

// An optional text field: a text as it is, a number in its text form (phone numbers arrive as numbers);
// none for null, a missing key, a flag, a list or an object.
std::optional<QString> optText(const QJsonValue &v)
{
    if (v.isString() || v.isDouble())
        return lenient::_str(v);
    return std::nullopt;
}

// Times are accepted as text only; a number, such as a count of seconds, gives none.
std::optional<QDateTime> optTime(const QJsonValue &v)
{
    if (!v.isString())
        return std::nullopt;
    return parseServerTime(v.toString());
}

// The labels are UTF-8 bytes from the source, so they must go through QString::fromUtf8; reading
// them as Latin-1 would garble them. The codes are plain ASCII, which is why they can be compared
// as Latin-1.
struct StatusRow {
    SaleStatus status;
    const char *code;
    const char *label;
};
// Both directions of the translation read this table. The row for unknown is there for its label;
// its empty code is left out when parsing.
constexpr StatusRow kStatuses[] = {{SaleStatus::draft, "draft", "草稿"},
                                   {SaleStatus::completed, "completed", "已完成"},
                                   {SaleStatus::returned, "returned", "已退货"},
                                   {SaleStatus::cancelled, "cancelled", "已作废"},
                                   {SaleStatus::unknown, "", "未知"}};

struct TypeRow {
    SaleType type;
    const char *code;
    const char *label;
};
constexpr TypeRow kTypes[] = {{SaleType::retail, "retail", "零售"},
                              {SaleType::wholesale, "wholesale", "批发"},
                              {SaleType::pos, "pos", "收银"},
                              {SaleType::other, "other", "其他"}};

struct FilterRow {
    SaleFilter filter;
    const char *code;
    const char *label;
};
// The row order is the order saleFilters() hands out. "profit" and "all" have no matching sale
// status, so a filter cannot simply be turned into one.
constexpr FilterRow kFilters[] = {
    {SaleFilter::profit, "profit", "计入毛利"},     {SaleFilter::draft, "draft", "草稿"},
    {SaleFilter::completed, "completed", "已完成"}, {SaleFilter::returned, "returned", "已退货"},
    {SaleFilter::cancelled, "cancelled", "已作废"}, {SaleFilter::all, "all", "全部"}};

} // namespace

QString saleCode(SaleStatus status)
{
    for (const StatusRow &r : kStatuses)
        if (r.status == status)
            return QString::fromUtf8(r.code);
    // Reached only by a value that has no row, such as an enum member added without one.
    return QString();
}

QString saleLabel(SaleStatus status)
{
    for (const StatusRow &r : kStatuses)
        if (r.status == status)
            return QString::fromUtf8(r.label);
    return QStringLiteral("未知");
}

SaleStatus saleStatusFromCode(const QString &code)
{
    // The empty code is unknown's own: an absent status is unknown too.
    for (const StatusRow &r : kStatuses)
        if (r.status != SaleStatus::unknown && code == QLatin1String(r.code))
            return r.status;
    return SaleStatus::unknown;
}

QString saleCode(SaleType type)
{
    for (const TypeRow &r : kTypes)
        if (r.type == type)
            return QString::fromUtf8(r.code);
    return QStringLiteral("other");
}

QString saleLabel(SaleType type)
{
    for (const TypeRow &r : kTypes)
        if (r.type == type)
            return QString::fromUtf8(r.label);
    return QStringLiteral("其他");
}

// The text is compared as sent, without trimming or folding case: "pos" is found, while " pos" and
// "POS" become other.
SaleType saleTypeFromCode(const QString &code)
{
    for (const TypeRow &r : kTypes)
        if (code == QLatin1String(r.code))
            return r.type;
    return SaleType::other;
}

QString saleCode(SaleFilter filter)
{
    for (const FilterRow &r : kFilters)
        if (r.filter == filter)
            return QString::fromUtf8(r.code);
    return QStringLiteral("profit");
}

QString saleLabel(SaleFilter filter)
{
    for (const FilterRow &r : kFilters)
        if (r.filter == filter)
            return QString::fromUtf8(r.label);
    return QStringLiteral("计入毛利");
}

// Takes its members from the table, so a filter added there is offered without a change here.
QList<SaleFilter> saleFilters()
{
    QList<SaleFilter> out;
    for (const FilterRow &r : kFilters)
        out.append(r.filter);
    return out;
}

// Rounding to ten-thousandths first removes floating-point noise at the border. 0.005 becomes 50
// and is not above; 0.0051 becomes 51 and is. A negative amount is never above.
bool saleAboveHalfCent(double amount)
{
    return std::round(amount * 10000) > 50;
}

SaleCustomer SaleCustomer::fromJson(const QJsonObject &json)
{
    SaleCustomer c;
    const QJsonValue name = json.value(QLatin1String("name"));
    // A null or missing name leaves the member's default in place instead of overwriting it with
    // an empty text.
    if (present(name))
        c.name = lenient::_str(name);
    c.phone = optText(json.value(QLatin1String("phone")));
    c.memberNo = optText(json.value(QLatin1String("member_no")));
    return c;
}

SaleItem SaleItem::fromJson(const QJsonObject &json)
{
    SaleItem item;
    item.productId = lenient::_int(json.value(QLatin1String("product_id")));
    const QJsonValue productValue = json.value(QLatin1String("product"));
    // Anything but an object is replaced by an empty one, so the lookups below find nothing and
    // the fallbacks run without further checks.
    const QJsonObject product = productValue.isObject() ? productValue.toObject() : QJsonObject();
    const QJsonValue productName = product.value(QLatin1String("name"));
    const QJsonValue comboName = json.value(QLatin1String("combo_name"));
    // The product's own name goes first, then the combo's, then a fixed text for an unknown
    // product. Only null or a missing key moves on to the next, so an empty product name still
    // wins over a combo name.
    if (present(productName))
        item.name = lenient::_str(productName);
    else if (present(comboName))
        item.name = lenient::_str(comboName);
    else
        item.name = QStringLiteral("未知商品");
    item.unitName = optText(json.value(QLatin1String("unit_name")));
    item.quantity = topLevelNum(json.value(QLatin1String("quantity")));
    item.unitRate = topLevelNum(json.value(QLatin1String("unit_rate")));
    item.unitPrice = topLevelNum(json.value(QLatin1String("unit_price")));
    item.subtotal = topLevelNum(json.value(QLatin1String("subtotal")));
    item.costPrice = topLevelNum(json.value(QLatin1String("cost_price")));
    // Barcode and spec come from the nested product, unlike the unit and the amounts, which belong
    // to the item itself.
    item.barcode = optText(product.value(QLatin1String("barcode")));
    item.spec = optText(product.value(QLatin1String("spec")));
    return item;
}

bool Sale::hasDiscount() const
{
    // The threshold keeps a tiny remainder of the arithmetic from showing up as a discount.
    return saleAboveHalfCent(discountTotal());
}

QString Sale::statusText() const
{
    // Adds the code as sent, so that an unfamiliar status can still be told from others: "on_hold"
    // is shown as "未知（on_hold）". Without a code only the label remains.
    if (status == SaleStatus::unknown && !statusCode.trimmed().isEmpty())
        return saleLabel(status) + QStringLiteral("（") + statusCode.trimmed() + QStringLiteral("）");
    return saleLabel(status);
}

// A time that is already local is returned unchanged; UTC and other zones are converted, so the
// three formatters below show the clock of this machine.
QDateTime Sale::localTime(const QDateTime &at)
{
    return at.timeSpec() == Qt::LocalTime ? at : at.toLocalTime();
}

QString Sale::shortTime(const std::optional<QDateTime> &at)
{
    return at ? localTime(*at).toString(QStringLiteral("MM-dd HH:mm")) : QStringLiteral("—");
}

QString Sale::fullTime(const std::optional<QDateTime> &at)
{
    if (!at)
        return QStringLiteral("—");
    const QDateTime t = localTime(*at);
    // The year is written as a plain number and is not padded; the rest comes from the format:
    // "2026-03-05 14:07".
    return QString::number(t.date().year()) + t.toString(QStringLiteral("-MM-dd HH:mm"));
}

// Differs from fullTime() in two ways: it includes seconds, and a missing time gives an empty text
// instead of a dash.
QString Sale::exportTime(const std::optional<QDateTime> &at)
{
    if (!at)
        return QString();
    const QDateTime t = localTime(*at);
    return QString::number(t.date().year()) + t.toString(QStringLiteral("-MM-dd HH:mm:ss"));
}

Sale Sale::fromJson(const QJsonObject &json)
{
    Sale s;
    s.id = lenient::_int(json.value(QLatin1String("id")));
    s.orderNo = lenient::_str(json.value(QLatin1String("order_no")));
    const QJsonValue status = json.value(QLatin1String("status"));
    // Keeps what was sent, also for a number, while the line below parses only a text. A status of
    // 3 therefore gives the code "3" with the state unknown, and statusText() shows "未知（3）".
    s.statusCode = status.isString() || status.isDouble() ? lenient::_str(status) : QString();
    s.status = status.isString() ? saleStatusFromCode(status.toString()) : SaleStatus::unknown;
    s.totalAmount = topLevelNum(json.value(QLatin1String("total_amount")));
    s.receivedAmount = topLevelNum(json.value(QLatin1String("received_amount")));
    s.debtAmount = topLevelNum(json.value(QLatin1String("debt_amount")));
    const QJsonValue customer = json.value(QLatin1String("customer"));
    if (customer.isObject())
        s.customer = SaleCustomer::fromJson(customer.toObject());
    const QJsonValue warehouse = json.value(QLatin1String("warehouse"));
    // Only an object is read for its name; a bare id or text leaves warehouseName at its default.
    if (warehouse.isObject())
        s.warehouseName = lenient::_relName(warehouse);
    const QJsonValue type = json.value(QLatin1String("sale_type"));
    s.saleType = type.isString() ? saleTypeFromCode(type.toString()) : SaleType::other;
    s.discount = topLevelNum(json.value(QLatin1String("discount")));
    s.couponDiscount = topLevelNum(json.value(QLatin1String("coupon_discount")));
    s.couponCode = optText(json.value(QLatin1String("coupon_code")));
    s.memberDiscount = topLevelNum(json.value(QLatin1String("member_discount")));
    s.profit = topLevelNum(json.value(QLatin1String("profit")));
    s.notes = optText(json.value(QLatin1String("notes")));
    const QJsonValue items = json.value(QLatin1String("items"));
    // Entries that are not objects are dropped, so s.items can hold fewer elements than the array.
    if (items.isArray()) {
        for (const QJsonValue &e : items.toArray())
            if (e.isObject())
                s.items.append(SaleItem::fromJson(e.toObject()));
    }
    s.cancelReason = optText(json.value(QLatin1String("cancel_reason")));
    s.shippedAt = optTime(json.value(QLatin1String("shipped_at")));
    s.cancelledAt = optTime(json.value(QLatin1String("cancelled_at")));
    s.createdAt = optTime(json.value(QLatin1String("created_at")));
    const qint64 count = lenient::_int(json.value(QLatin1String("items_count")));
    // Clamped while still 64 bits wide, because narrowing first could turn a large count into a
    // wrong or negative one: -1 becomes 0 and 3000000000 becomes 2147483647. The count has its own
    // key and is not tied to the length of s.items.
    s.itemsCount = int(std::clamp<qint64>(count, 0, std::numeric_limits<int>::max()));
    return s;
}

// Adds every sale it is given, whatever its status, so the caller decides which ones count by what
// it passes in.
SaleSummary SaleSummary::of(const QList<Sale> &sales)
{
    MoneySum amount, debt, profit;
    for (const Sale &s : sales) {
        amount += s.totalAmount;
        debt += s.debtAmount;
        profit += s.profit;
    }
    SaleSummary sum;
    sum.salesAmount = amount.value();
    sum.debt = debt.value();
    sum.profit = profit.value();
    return sum;
}

QJsonObject SaleReturnLine::toJson() const
{
    // Without a unit name the key is still sent, with the value null, so the object has the same
    // four keys in either case.
    return QJsonObject{{QStringLiteral("product_id"), productId},
                       {QStringLiteral("quantity"), quantity},
                       {QStringLiteral("unit_name"), unitName ? QJsonValue(*unitName) : QJsonValue()},
                       {QStringLiteral("unit_rate"), unitRate}};
}
