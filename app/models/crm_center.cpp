/*
 * Reads the CRM centre's JSON objects into records and derives what its views need from them:
 * labels, due days, a probability ratio and colours. Codes become labels through two fixed lists,
 * and a code not listed is shown as it stands. A follow-up keeps its dates as text; the day checks
 * cut that text to ten characters and parse it on each call, with the caller supplying today. Only
 * the customer option's fromJson can refuse an object.
 */
#include "crm_center.h"

#include "app/models/biz_extra.h"
#include "erp_core/util/json_readers.h"

#include <algorithm>
#include <cmath>

namespace crm_center {

namespace {
using namespace lenient;

// Cuts by length alone and does not check that the result is a date; a shorter text comes back
// whole.
QString firstTen(const QString &text)
{
    return text.size() >= 10 ? text.left(10) : text;
}
} // namespace

const QList<FollowUpType> &FollowUpType::all()
{
    // Built once, on the first call, so the returned reference stays valid for the rest of the
    // run.
    static const QList<FollowUpType> types{{QStringLiteral("phone"), QStringLiteral("电话")},
                                           {QStringLiteral("wechat"), QStringLiteral("微信")},
                                           {QStringLiteral("visit"), QStringLiteral("上门拜访")},
                                           {QStringLiteral("message"), QStringLiteral("短信")},
                                           {QStringLiteral("email"), QStringLiteral("邮件")}};
    return types;
}

QString FollowUpType::labelOf(const QString &code)
{
    for (const FollowUpType &t : all())
        if (t.code == code)
            return t.label;
    return code.isEmpty() ? QStringLiteral("其他") : code;
}

std::optional<QString> CrmFollowUp::nextDateOnly() const
{
    if (!nextFollowUpAt)
        return std::nullopt;
    return firstTen(*nextFollowUpAt);
}

QString CrmFollowUp::dateOnly() const
{
    return firstTen(createdAt);
}

std::optional<QDate> CrmFollowUp::nextDay() const
{
    const std::optional<QString> text = nextDateOnly();
    if (!text)
        return std::nullopt;
    // The time and any zone were cut off before this, so "2024-05-01 23:30:00" is 1 May whatever
    // the local zone. A text such as "2024-5-1" does not fit the pattern and gives none.
    const QDate day = QDate::fromString(*text, QStringLiteral("yyyy-MM-dd"));
    if (!day.isValid())
        return std::nullopt;
    return day;
}

bool CrmFollowUp::isDueToday(QDate today) const
{
    const std::optional<QDate> day = nextDay();
    // Without a readable day this is false, and so is isOverdue.
    return day && *day == today;
}

bool CrmFollowUp::isOverdue(QDate today) const
{
    const std::optional<QDate> day = nextDay();
    // Strictly before today, so a follow-up is never both due today and overdue.
    return day && *day < today;
}

CrmFollowUp CrmFollowUp::fromJson(const QJsonObject &o)
{
    CrmFollowUp f;
    f.id = _int(o.value("id"));
    f.customerName = _relName(o.value("customer"));
    f.userName = _relName(o.value("user"));
    f.type = _str(o.value("type"));
    f.content = _str(o.value("content"));
    // An empty text is left as none, because nextDateOnly tests only whether a value is there.
    const QString next = _str(o.value("next_follow_up_at"));
    if (!next.isEmpty())
        f.nextFollowUpAt = next;
    f.createdAt = _str(o.value("created_at"));
    return f;
}

const QList<OpportunityStatus> &OpportunityStatus::all()
{
    static const QList<OpportunityStatus> stages{{QStringLiteral("new"), QStringLiteral("新商机")},
                                                 {QStringLiteral("following"), QStringLiteral("跟进中")},
                                                 {QStringLiteral("quoted"), QStringLiteral("已报价")},
                                                 {QStringLiteral("won"), QStringLiteral("已成交")},
                                                 {QStringLiteral("lost"), QStringLiteral("已丢单")}};
    return stages;
}

QString OpportunityStatus::labelOf(const QString &code)
{
    for (const OpportunityStatus &s : all())
        if (s.code == code)
            return s.label;
    return code.isEmpty() ? QStringLiteral("未分类") : code;
}

bool OpportunityStatus::isClosed(const QString &code)
{
    return code == QLatin1String("won") || code == QLatin1String("lost");
}

double CrmOpportunity::probabilityRatio() const
{
    // Clamped before dividing: 130 gives 1.0, -5 gives 0.0 and 35 gives 0.35.
    return double(std::clamp<qint64>(probability, 0, 100)) / 100.0;
}

CrmOpportunity CrmOpportunity::fromJson(const QJsonObject &o)
{
    CrmOpportunity r;
    r.id = _int(o.value("id"));
    r.customerName = _relName(o.value("customer"));
    r.title = _str(o.value("title"));
    r.expectedAmount = _dbl(o.value("expected_amount"));
    r.probability = _int(o.value("probability"));
    r.status = _str(o.value("status"));
    return r;
}

std::optional<QColor> parseColor(const QString &text)
{
    QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    // Only one "#" is removed; a second one stays in the text and fails the digit check below.
    if (t.startsWith(QLatin1Char('#')))
        t = t.mid(1);
    // The length is checked after the "#" is gone, so "#0369A1" passes, while "#fff" and the eight
    // digits of a colour with alpha do not.
    if (t.size() != 6)
        return std::nullopt;
    bool ok = false;
    const uint rgb = t.toUInt(&ok, 16);
    // toUInt takes a sign or "0x"; six hex digits only.
    for (QChar c : t)
        if (!(c.isDigit() || (c.toLower() >= QLatin1Char('a') && c.toLower() <= QLatin1Char('f'))))
            ok = false;
    if (!ok)
        return std::nullopt;
    // The parsed digits fill the low 24 bits and the top byte makes the colour opaque: "0369A1"
    // becomes 0xFF0369A1.
    return QColor::fromRgb(QRgb(0xFF000000u | rgb));
}

QColor CrmSegment::dotColor() const
{
    return parseColor(color).value_or(QColor::fromRgba(0xFF0369A1));
}

CrmSegment CrmSegment::fromJson(const QJsonObject &o)
{
    CrmSegment s;
    s.name = _str(o.value("name"));
    s.color = _str(o.value("color"));
    s.customersCount = _int(o.value("customers_count"));
    return s;
}

QString CrmCustomerOption::label() const
{
    return phone.isEmpty() ? name : name + QStringLiteral("（") + phone + QStringLiteral("）");
}

std::optional<CrmCustomerOption> CrmCustomerOption::fromJson(const QJsonObject &o)
{
    CrmCustomerOption c;
    const QJsonValue id = o.value("id");
    // A missing or null id is accepted and leaves 0, so callers can receive an option without a
    // real id. An id sent as text, even "12", refuses the whole object.
    if (id.isDouble()) {
        // An id no integer holds names no customer.
        const std::optional<qint64> whole = wholeNumber(id.toDouble());
        if (!whole)
            return std::nullopt;
        c.id = *whole;
    } else if (!id.isUndefined() && !id.isNull())
        return std::nullopt;
    c.name = _str(o.value("name"));
    c.phone = _str(o.value("phone"));
    return c;
}

} // namespace crm_center
