#pragma once

#include "app/models/biz_extra.h"

#include <QHash>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>

namespace lenient {
// As _bool, but "active" is not true: only a number but 0, or "1", "true", "yes" trimmed in any case.
bool custBool(const QJsonValue &v);
} // namespace lenient

// The kinds of customer, in the order every type list shows them.
enum class CustomerType { retail, wholesale, huiGou, vipHuiGou, h5 };

// The five types in their order.
QList<CustomerType> customerTypes();
// The server's code: "retail", "wholesale", "hui_gou", "vip_hui_gou", "h5".
QString customerTypeCode(CustomerType type);
// "零售", "批发", "回购", "VIP回购", "线上".
QString customerTypeLabel(CustomerType type);
// The type whose code equals the trimmed text exactly (case matters); retail for anything else.
CustomerType parseCustomerType(const QString &text);

// The status filter of the customer list.
enum class CustomerStatusFilter { all, active, inactive };

QList<CustomerStatusFilter> customerStatusFilters();
// The "status" query: "" (none sent), "1", "0".
QString customerStatusCode(CustomerStatusFilter filter);
// "全部", "启用", "停用".
QString customerStatusLabel(CustomerStatusFilter filter);

// A customer of the master data: its debt against its credit limit, its own discount and member level. Every key
// is read once, leniently: a missing or mistyped key never fails the reading.
struct Customer {
    qint64 id = 0;
    QString name;
    QString nameUg;
    QString phone;
    QString address;
    QString memberNo;
    CustomerType type = CustomerType::retail;
    QString typeLabel; // the server's own label of the type
    double debt = 0;
    double creditLimit = 0;    // 0: no limit
    QString creditLevel;       // a value of the credit level options; empty: none
    double discountRate = 100; // per cent of the list price; 100: no discount
    qint64 memberLevelId = 0;  // 0: none
    QString memberLevel;
    double memberLevelRate = 100;
    qint64 saleCount = 0;
    double saleAmount = 0;
    QString remark;
    bool isActive = true;
    bool locked = false; // the walk-in customer ("散客"): its name and type stay, it cannot be deleted

    static Customer fromJson(const QJsonObject &map);

    // The member level's rate for a retail customer with a level, else the customer's own rate: member levels
    // apply to retail customers only.
    double effectiveDiscountRate() const;
};

// The totals over every customer the list's filters match, as the list answer sends them.
struct CustomerSummary {
    qint64 total = 0;
    qint64 active = 0;
    double debtTotal = 0;
    qint64 debtCount = 0;

    // All zero for anything but an object.
    static CustomerSummary fromJson(const QJsonValue &value);
    bool operator==(const CustomerSummary &) const = default;
};

// One entry of an option list that comes with the customer list (member levels, credit levels).
struct CustomerOption {
    QString value;
    QString label;

    static CustomerOption fromJson(const QJsonObject &map);
    // The options of an array's object elements, in order; none for anything but an array.
    static QList<CustomerOption> listOf(const QJsonValue &value);

    // value as a decimal integer (a member level's id); 0 when it is not one.
    qint64 intValue() const;
    bool operator==(const CustomerOption &) const = default;
};

inline size_t qHash(const CustomerOption &o, size_t seed = 0)
{
    return qHashMulti(seed, o.value, o.label);
}
