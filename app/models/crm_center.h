#pragma once

#include <QColor>
#include <QDate>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

// The records of the CRM centre (follow-ups, opportunities, segments, the customers its dialogs pick from).
// The dashboards keep records of the same names in crm_extra; these read other keys and hold other fields.
namespace crm_center {

// One way of following up: its server code and label.
struct FollowUpType {
    QString code;
    QString label;

    static const QList<FollowUpType> &all();
    // The label of a listed code (case counts); else a way typed by hand as it is; "其他" for none.
    static QString labelOf(const QString &code);
};

// One contact with a customer, as the centre's follow-up list gives it.
struct CrmFollowUp {
    qint64 id = 0;
    QString customerName;
    QString userName;
    QString type;
    QString content;
    std::optional<QString> nextFollowUpAt; // none for an absent, null or empty text
    QString createdAt;

    QString typeLabel() const { return FollowUpType::labelOf(type); }
    // The first ten characters (the date of "2024-05-01 09:30:00").
    std::optional<QString> nextDateOnly() const;
    QString dateOnly() const;
    // The next date read as a local calendar day (no zone conversion); an unreadable one is neither.
    bool isDueToday(QDate today) const;
    bool isOverdue(QDate today) const;

    static CrmFollowUp fromJson(const QJsonObject &json);

private:
    std::optional<QDate> nextDay() const;
};

// One stage of an opportunity.
struct OpportunityStatus {
    QString code;
    QString label;

    // "new", "following", "quoted", "won", "lost", in this order.
    static const QList<OpportunityStatus> &all();
    // The label of a listed code; else the code itself; "未分类" for none.
    static QString labelOf(const QString &code);
    // "won" and "lost"; unknown and empty codes count as open.
    static bool isClosed(const QString &code);
};

// One sales opportunity of the centre.
struct CrmOpportunity {
    qint64 id = 0;
    QString customerName;
    QString title;
    double expectedAmount = 0;
    qint64 probability = 0; // per cent, as sent (not clamped)
    QString status;

    bool isWon() const { return status == QLatin1String("won"); }
    bool isClosed() const { return OpportunityStatus::isClosed(status); }
    QString statusLabel() const { return OpportunityStatus::labelOf(status); }
    // The probability held to 0..100, as 0..1 (the bar).
    double probabilityRatio() const;
    // The amount weighted by the unclamped probability.
    double weightedAmount() const { return expectedAmount * double(probability) / 100.0; }

    static CrmOpportunity fromJson(const QJsonObject &json);
};

// Six hex digits with or without a leading "#", blanks around; anything else (short forms, alpha, names) none.
std::optional<QColor> parseColor(const QString &text);

// One customer segment: the server decides who belongs to it.
struct CrmSegment {
    QString name;
    QString color;
    qint64 customersCount = 0;

    // The segment's colour, 0xFF0369A1 when it cannot be read.
    QColor dotColor() const;

    static CrmSegment fromJson(const QJsonObject &json);
};

// One customer as the dialogs' picker offers it.
struct CrmCustomerOption {
    qint64 id = 0;
    QString name;
    QString phone;

    // "name（phone）", or the name alone without a phone.
    QString label() const;

    // None when "id" is present but not a number: such an answer cannot be read.
    static std::optional<CrmCustomerOption> fromJson(const QJsonObject &json);
};

} // namespace crm_center
