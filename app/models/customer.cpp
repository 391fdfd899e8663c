/*
 * Reads the customer list's JSON into records and translates customer types and status filters to
 * their server codes and labels. Customer::fromJson takes each key through the lenient readers and
 * hands the type text to parseCustomerType, which searches customerTypes() by customerTypeCode, so
 * one switch serves both directions. CustomerSummary and CustomerOption read the totals and option
 * lists that come with the customers. Unusable input falls back to a default instead of an error.
 */
#include "customer.h"

#include "erp_core/util/json_readers.h"

#include <QJsonArray>

bool lenient::custBool(const QJsonValue &v)
{
    return detail::flag(v, false);
}

QList<CustomerType> customerTypes()
{
    // parseCustomerType searches this list, so a type left out here would have a code but could
    // not be read back: its customers would turn into retail.
    return {CustomerType::retail, CustomerType::wholesale, CustomerType::huiGou, CustomerType::vipHuiGou,
            CustomerType::h5};
}

QString customerTypeCode(CustomerType type)
{
    switch (type) {
    case CustomerType::retail: return QStringLiteral("retail");
    case CustomerType::wholesale: return QStringLiteral("wholesale");
    case CustomerType::huiGou: return QStringLiteral("hui_gou");
    case CustomerType::vipHuiGou: return QStringLiteral("vip_hui_gou");
    case CustomerType::h5: return QStringLiteral("h5");
    }
    // Reached only by a value outside the enum. The switch has no default label, so a compiler
    // that checks enum switches can warn when a new type lacks a case.
    return QStringLiteral("retail");
}

QString customerTypeLabel(CustomerType type)
{
    switch (type) {
    case CustomerType::retail: return QStringLiteral("零售");
    case CustomerType::wholesale: return QStringLiteral("批发");
    case CustomerType::huiGou: return QStringLiteral("回购");
    case CustomerType::vipHuiGou: return QStringLiteral("VIP回购");
    case CustomerType::h5: return QStringLiteral("线上");
    }
    return QStringLiteral("零售");
}

CustomerType parseCustomerType(const QString &text)
{
    const QString code = text.trimmed();
    // " hui_gou " is trimmed and matches huiGou; "Retail" or "agent" matches no code and drops
    // through to retail.
    for (CustomerType t : customerTypes())
        if (customerTypeCode(t) == code)
            return t;
    return CustomerType::retail;
}

QList<CustomerStatusFilter> customerStatusFilters()
{
    return {CustomerStatusFilter::all, CustomerStatusFilter::active, CustomerStatusFilter::inactive};
}

QString customerStatusCode(CustomerStatusFilter filter)
{
    switch (filter) {
    case CustomerStatusFilter::all: return QString();
    case CustomerStatusFilter::active: return QStringLiteral("1");
    case CustomerStatusFilter::inactive: return QStringLiteral("0");
    }
    return QString();
}

QString customerStatusLabel(CustomerStatusFilter filter)
{
    switch (filter) {
    case CustomerStatusFilter::all: return QStringLiteral("全部");
    case CustomerStatusFilter::active: return QStringLiteral("启用");
    case CustomerStatusFilter::inactive: return QStringLiteral("停用");
    }
    return QString();
}

namespace {
// A rate the server may leave out: absent is no discount, a present null reads as 0.
double rateOf(const QJsonObject &map, const QString &key)
{
    return map.contains(key) ? lenient::_dbl(map.value(key)) : 100.0;
}
} // namespace

Customer Customer::fromJson(const QJsonObject &map)
{
    using namespace lenient;
    // A missing key yields an undefined value here, which the lenient readers turn into an empty
    // text or 0. The fields whose default differs from that, the two rates and the status, test
    // for the key themselves.
    auto v = [&map](const char *key) { return map.value(QLatin1String(key)); };
    Customer c;
    c.id = _int(v("id"));
    c.name = _str(v("name"));
    c.nameUg = _str(v("name_ug"));
    c.phone = _str(v("phone"));
    c.address = _str(v("address"));
    c.memberNo = _str(v("member_no"));
    // An absent or unknown type becomes retail, which also decides pricing: effectiveDiscountRate
    // applies the member level's rate to retail customers.
    c.type = parseCustomerType(_str(v("type")));
    c.typeLabel = _str(v("type_label"));
    c.debt = _dbl(v("debt"));
    c.creditLimit = _dbl(v("credit_limit"));
    c.creditLevel = _str(v("credit_level"));
    c.discountRate = rateOf(map, QStringLiteral("discount_rate"));
    c.memberLevelId = _int(v("member_level_id"));
    c.memberLevel = _str(v("member_level"));
    c.memberLevelRate = rateOf(map, QStringLiteral("member_level_rate"));
    c.saleCount = _int(v("sale_count"));
    c.saleAmount = _dbl(v("sale_amount"));
    c.remark = _str(v("remark"));
    // A record without a status counts as active. A present one goes through custBool, so 1 or "1"
    // is active while 0 or the text "active" is not.
    c.isActive = map.contains(QStringLiteral("status")) ? custBool(v("status")) : true;
    c.locked = custBool(v("locked"));
    return c;
}

double Customer::effectiveDiscountRate() const
{
    // One rate replaces the other; they are not multiplied. With discountRate 90, memberLevelRate
    // 95 and memberLevelId 3, a retail customer gets 95 and a wholesale customer 90; without a
    // level the retail customer gets 90 too.
    return type == CustomerType::retail && memberLevelId > 0 ? memberLevelRate : discountRate;
}

CustomerSummary CustomerSummary::fromJson(const QJsonValue &value)
{
    using namespace lenient;
    if (!value.isObject())
        return {};
    const QJsonObject o = value.toObject();
    CustomerSummary s;
    s.total = _int(o.value(QStringLiteral("total")));
    s.active = _int(o.value(QStringLiteral("active")));
    s.debtTotal = _dbl(o.value(QStringLiteral("debt_total")));
    s.debtCount = _int(o.value(QStringLiteral("debt_count")));
    return s;
}

CustomerOption CustomerOption::fromJson(const QJsonObject &map)
{
    return {lenient::_str(map.value(QStringLiteral("value"))), lenient::_str(map.value(QStringLiteral("label")))};
}

QList<CustomerOption> CustomerOption::listOf(const QJsonValue &value)
{
    QList<CustomerOption> out;
    if (!value.isArray())
        return out;
    // Elements that are not objects are skipped, so the result can be shorter than the array and
    // its indexes need not match.
    for (const QJsonValue &e : value.toArray())
        if (e.isObject())
            out.append(fromJson(e.toObject()));
    return out;
}

qint64 CustomerOption::intValue() const
{
    // "12" gives 12 and "gold" gives 0. That 0 equals the "no level" value of memberLevelId, so an
    // option with a text value cannot pass for a real level.
    return parseIntegerText(value.trimmed(), false).value_or(0);
}
