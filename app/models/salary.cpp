/*
 * Reads salary records, the list's summary and store options from JSON, and supplies the fixed
 * choices, colours and texts that salary screens need. The readers fill plain structs and keep no
 * link to the JSON. The helpers hold no state beyond two tables built on first use, and the month
 * list is made with the same formatter as a single month, so their texts can be compared directly.
 */
#include "salary.h"

#include "app/models/biz_extra.h"
#include "erp_core/util/number_text.h"

#include <QDate>

namespace {
// Keeps "never sent" apart from "sent": null or a missing key gives none, while an empty text
// gives a value that holds an empty text.
std::optional<QString> textOrNone(const QJsonValue &v)
{
    if (v.isUndefined() || v.isNull())
        return std::nullopt;
    return lenient::_str(v);
}
} // namespace

SalaryRow SalaryRow::fromJson(const QJsonObject &o)
{
    using namespace lenient;
    SalaryRow r;
    r.id = _int(o.value(QStringLiteral("id")));
    r.employeeName = _str(o.value(QStringLiteral("employee_name")));
    r.amount = _dbl(o.value(QStringLiteral("amount")));
    r.status = _str(o.value(QStringLiteral("status")));
    r.statusLabel = _str(o.value(QStringLiteral("status_label")));
    r.payPeriod = _str(o.value(QStringLiteral("pay_period")));
    r.department = _str(o.value(QStringLiteral("department")));
    r.storeName = _str(o.value(QStringLiteral("store_name")));
    r.basic = _dbl(o.value(QStringLiteral("basic")));
    r.subsidy = _dbl(o.value(QStringLiteral("subsidy")));
    r.deduction = _dbl(o.value(QStringLiteral("deduction")));
    r.paidAt = textOrNone(o.value(QStringLiteral("paid_at")));
    const QJsonValue approve = o.value(QStringLiteral("can_approve"));
    const QJsonValue pay = o.value(QStringLiteral("can_pay"));
    // A 1 or the text "true" leaves the flag false, so a mistyped answer cannot offer a step. The
    // same holds for canPay.
    r.canApprove = approve.isBool() && approve.toBool();
    r.canPay = pay.isBool() && pay.toBool();
    return r;
}

SalarySummary SalarySummary::fromJson(const QJsonObject &o)
{
    using namespace lenient;
    SalarySummary s;
    s.totalAmount = _dbl(o.value(QStringLiteral("total_amount")));
    s.unpaidAmount = _dbl(o.value(QStringLiteral("unpaid_amount")));
    s.unpaidCount = _int(o.value(QStringLiteral("unpaid_count")));
    return s;
}

StoreOption StoreOption::fromJson(const QJsonObject &o)
{
    StoreOption s;
    s.id = lenient::_int(o.value(QStringLiteral("id")));
    s.name = lenient::_str(o.value(QStringLiteral("name")));
    return s;
}

namespace salary {
const QList<QPair<QString, QString>> &statusOptions()
{
    // "all" is a choice of the filter and not a status of a record; the other codes are.
    static const QList<QPair<QString, QString>> list{{QStringLiteral("all"), QStringLiteral("全部")},
                                                     {QStringLiteral("draft"), QStringLiteral("待审批")},
                                                     {QStringLiteral("approved"), QStringLiteral("已审批")},
                                                     {QStringLiteral("paid"), QStringLiteral("已发放")}};
    return list;
}

QColor statusColor(const QString &status)
{
    if (status == QLatin1String("paid"))
        return QColor::fromRgba(0xFF15803D);
    if (status == QLatin1String("approved"))
        return QColor::fromRgba(0xFF0369A1);
    // Draft has no branch of its own and lands here together with codes that are not known.
    return QColor::fromRgba(0xFFB45309);
}

const QList<QPair<QString, QString>> &paymentMethods()
{
    static const QList<QPair<QString, QString>> list{{QStringLiteral("cash"), QStringLiteral("现金")},
                                                     {QStringLiteral("wechat"), QStringLiteral("微信")},
                                                     {QStringLiteral("alipay"), QStringLiteral("支付宝")},
                                                     {QStringLiteral("bank"), QStringLiteral("银行转账")}};
    return list;
}

// 1234.5 gives "¥1234.50".
QString yuan(double amount)
{
    return QStringLiteral("¥") + fixedText(amount, 2);
}

QString periodOf(const QDate &day)
{
    // Padding to four and two digits makes the texts sort in date order: March 2026 gives
    // "2026-03", which comes before "2026-12". An invalid date has year and month 0 and gives
    // "0000-00".
    return QStringLiteral("%1-%2").arg(day.year(), 4, 10, QLatin1Char('0')).arg(day.month(), 2, 10, QLatin1Char('0'));
}

QStringList periodsBack(const QDate &day)
{
    QStringList out;
    // Counting starts from the first of the month, so the day plays no part in the result. 15
    // February 2026 gives "2026-02", "2026-01", "2025-12" and so on back to "2025-03".
    const QDate first(day.year(), day.month(), 1);
    for (int i = 0; i < 12; ++i)
        out.append(periodOf(first.addMonths(-i)));
    return out;
}
} // namespace salary
