/*
 * Reads the dashboards' CRM objects into records and works out follow-up due state, promotion
 * phase and target rate from them. Several fields accept a second key when the first is missing.
 * Dates stay as the text received; readMoment turns them into moments when a question is asked,
 * and the caller passes in the current time. An unreadable date counts as no date, so it makes
 * nothing due or ended.
 */
#include "crm_extra.h"

#include "app/models/biz_extra.h"

#include <QRegularExpression>
#include <QTimeZone>

namespace crm_extra {

namespace {
using namespace lenient;

// The first key's value unless it is absent or null; an empty text there is used as it is.
QJsonValue orElse(const QJsonObject &o, const char *first, const char *second)
{
    // Differs from textOrRelName below: with "content" sent as "", the result is "" and "remark"
    // is not consulted.
    const QJsonValue v = o.value(QLatin1String(first));
    return v.isUndefined() || v.isNull() ? o.value(QLatin1String(second)) : v;
}

// The first key's text when not empty, else the related record's name.
QString textOrRelName(const QJsonObject &o, const char *text, const char *related)
{
    const QString t = _str(o.value(QLatin1String(text)));
    return t.isEmpty() ? _relName(o.value(QLatin1String(related))) : t;
}

QDateTime startOfToday(const QDateTime &now)
{
    // Converted to local time before the date is taken, because the same moment can fall on
    // another day there: 20:00 UTC is already the next day at UTC+8.
    return now.toLocalTime().date().startOfDay();
}
} // namespace

bool isDateOnly(const QString &text)
{
    static const QRegularExpression date(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$"));
    return date.match(text.trimmed()).hasMatch();
}

std::optional<QDateTime> readMoment(const QString &text)
{
    // The time is optional, and a zone is accepted only after a time. Fractions of a second are
    // matched but not captured, so they are dropped.
    static const QRegularExpression form(QStringLiteral(
        "^(\\d{4})-(\\d{2})-(\\d{2})(?:[ T](\\d{2}):(\\d{2})(?::(\\d{2})(?:\\.\\d+)?)?(Z|[+-]\\d{2}:?\\d{2})?)?$"));
    const QRegularExpressionMatch m = form.match(text.trimmed());
    if (!m.hasMatch())
        return std::nullopt;
    // The pattern checks only digit counts; "2024-02-30" matches it and is rejected here as no
    // real day.
    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    if (!date.isValid())
        return std::nullopt;
    if (m.captured(4).isEmpty())
        return date.startOfDay();
    // Missing seconds count as 0; an hour such as 25 fits the pattern but fails the validity
    // check.
    const QTime time(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).isEmpty() ? 0 : m.captured(6).toInt());
    if (!time.isValid())
        return std::nullopt;
    const QString zone = m.captured(7);
    // Without a zone the text is taken as local time.
    if (zone.isEmpty())
        return QDateTime(date, time);
    if (zone == QLatin1String("Z"))
        return QDateTime(date, time, QTimeZone::utc());
    QString digits = zone.mid(1);
    digits.remove(QLatin1Char(':'));
    // The offset is in seconds: "+08:00" becomes "0800" and gives 28800, and "-05:30" gives
    // -19800.
    const int offset =
        (digits.left(2).toInt() * 3600 + digits.mid(2, 2).toInt() * 60) * (zone.startsWith('-') ? -1 : 1);
    return QDateTime(date, time, QTimeZone(offset));
}

bool CrmFollowUp::isDue(const QDateTime &now) const
{
    if (nextFollowUpAt.isEmpty())
        return false;
    const std::optional<QDateTime> at = readMoment(nextFollowUpAt);
    // The limit is today's local midnight, so a plain date is due from that day on, and a time
    // later in the day from the next.
    return at && *at <= startOfToday(now);
}

CrmFollowUp CrmFollowUp::fromJson(const QJsonObject &o)
{
    CrmFollowUp f;
    f.customerName = textOrRelName(o, "customer_name", "customer");
    f.content = _str(orElse(o, "content", "remark"));
    f.followUpAt = _str(orElse(o, "follow_up_at", "created_at"));
    f.nextFollowUpAt = _str(o.value("next_follow_up_at"));
    f.userName = textOrRelName(o, "user_name", "user");
    return f;
}

bool CrmPromotion::isActive() const
{
    return status == QLatin1String("active") || status == QLatin1String("1") || status == QLatin1String("enabled");
}

PromotionPhase CrmPromotion::phase(const QDateTime &now) const
{
    // The status is asked first, so an active promotion stays active even when its end date has
    // passed.
    if (isActive())
        return PromotionPhase::active;
    if (status == QLatin1String("ended"))
        return PromotionPhase::ended;
    // For "2024-05-31" the end becomes 2024-06-01 00:00 local time, while an end with a time is
    // used as it is. The end moment itself already counts as ended.
    if (const std::optional<QDateTime> end = readMoment(endAt)) {
        // A date alone lasts through that day.
        const QDateTime last = isDateOnly(endAt) ? end->date().addDays(1).startOfDay() : *end;
        if (last <= now)
            return PromotionPhase::ended;
    }
    // What remains is neither active nor marked ended, and its end is absent, unreadable or still
    // ahead.
    return PromotionPhase::notStarted;
}

QString CrmPromotion::statusLabel(const QDateTime &now) const
{
    switch (phase(now)) {
    case PromotionPhase::active: return QStringLiteral("进行中");
    case PromotionPhase::ended: return QStringLiteral("已结束");
    case PromotionPhase::notStarted: return QStringLiteral("未开始");
    }
    return QStringLiteral("未开始");
}

CrmPromotion CrmPromotion::fromJson(const QJsonObject &o)
{
    CrmPromotion p;
    p.name = _str(o.value("name"));
    p.type = _str(o.value("type"));
    p.discount = _dbl(orElse(o, "discount", "discount_value"));
    p.startAt = _str(o.value("start_at"));
    p.endAt = _str(o.value("end_at"));
    p.status = _str(o.value("status"));
    p.usedCount = _int(o.value("used_count"));
    return p;
}

std::optional<double> PerformanceTarget::rate() const
{
    // Written as a negation so that NaN is caught along with zero and negative targets, before the
    // division.
    if (!(targetAmount > 0))
        return std::nullopt;
    // A percentage without an upper limit: 50 of 200 gives 25, and 300 of 200 gives 150.
    return achievedAmount / targetAmount * 100;
}

PerformanceTarget PerformanceTarget::fromJson(const QJsonObject &o)
{
    PerformanceTarget t;
    t.userName = textOrRelName(o, "user_name", "user");
    t.period = _str(orElse(o, "period", "month"));
    t.targetAmount = _dbl(o.value("target_amount"));
    t.achievedAmount = _dbl(o.value("achieved_amount"));
    return t;
}

SalesRankingRow SalesRankingRow::fromJson(const QJsonObject &o)
{
    SalesRankingRow r;
    r.userName = _str(orElse(o, "user_name", "name"));
    r.orderCount = _int(o.value("order_count"));
    r.amount = _dbl(orElse(o, "amount", "sales_amount"));
    r.profit = _dbl(o.value("profit"));
    return r;
}

} // namespace crm_extra
