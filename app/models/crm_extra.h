#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <functional>
#include <optional>

// The records of the CRM dashboards (follow-up reminders, promotions, sales performance), read leniently from
// their five lists. They have a namespace of their own: the CRM centre keeps other records of the same names.
namespace crm_extra {

// The clock the dashboards judge "due" and "ended" by; tests fix it.
using Clock = std::function<QDateTime()>;
inline QDateTime systemNow()
{
    return QDateTime::currentDateTime();
}

// A moment written as an ISO 8601 date, optionally with a time of day after a space or a "T" and a zone
// offset; without an offset the time is local. Anything else reads as none.
std::optional<QDateTime> readMoment(const QString &text);
// Whether a date was written without a time of day ("2025-03-05").
bool isDateOnly(const QString &text);

// One recorded follow-up with a customer.
struct CrmFollowUp {
    QString customerName;
    QString content;
    QString followUpAt;     // as the server wrote it
    QString nextFollowUpAt; // "" when absent
    QString userName;

    // Due when the next follow-up names a moment no later than the start of today (overdue ones included):
    // a date alone is due on its own day, a time after midnight from the next day on; empty or unreadable
    // texts never are.
    bool isDue(const QDateTime &now) const;

    static CrmFollowUp fromJson(const QJsonObject &json);
};

// Where a promotion stands: running for the active codes, ended for "ended" or an end already past, else not
// started.
enum class PromotionPhase { active, ended, notStarted };

struct CrmPromotion {
    QString name;
    QString type;
    double discount = 0;
    QString startAt;
    QString endAt;
    QString status;
    qint64 usedCount = 0;

    // The status exactly "active", "1" or "enabled" (case and blanks count).
    bool isActive() const;
    // An end given as a date alone lasts through that day; an empty or unreadable end is never past.
    PromotionPhase phase(const QDateTime &now) const;
    // "进行中", "已结束", "未开始"
    QString statusLabel(const QDateTime &now) const;

    static CrmPromotion fromJson(const QJsonObject &json);
};

// One employee's sales target for one period.
struct PerformanceTarget {
    QString userName;
    QString period;
    double targetAmount = 0;
    double achievedAmount = 0;

    // Achieved over target in per cent; none without a target above 0.
    std::optional<double> rate() const;

    static PerformanceTarget fromJson(const QJsonObject &json);
};

// One employee's sales figures, in the server's ranking order.
struct SalesRankingRow {
    QString userName;
    qint64 orderCount = 0;
    double amount = 0;
    double profit = 0;

    static SalesRankingRow fromJson(const QJsonObject &json);
};

} // namespace crm_extra
