#pragma once

#include <QColor>
#include <QDate>
#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <optional>

// The shop's own devices (tills, printers, scanners). The records stay the JSON objects the server sent;
// these helpers read them for the cards and the editor and build the editor's body.
namespace equipment {

// A coloured tag of a card.
struct Tag {
    QString label;
    QColor color;
    bool operator==(const Tag &) const = default;
};

// A key of a record as text ("" when absent or null).
QString text(const QJsonObject &record, const char *key);

// "active" 使用中, "maintenance" 维修中, "retired" 已报废, any other code as it is in blue; none for "".
std::optional<Tag> statusTag(const QString &status);
// The editor's choice for a record's status: the three known codes, "in_use"/"idle" as "active",
// "repairing" as "maintenance", "scrapped" as "retired", anything else "active".
QString editorStatus(const QString &status);

// An ISO 8601 date, or date and time (zone optional), as local time.
std::optional<QDateTime> parseDateTime(const QString &text);
// The local calendar day of parseDateTime.
std::optional<QDate> parseDate(const QString &text);
// yyyy-MM-dd.
QString fmt(QDate date);

// The warranty tag of a warranty end text, seen at now: "已过保" after it, "N 天后过保" within 30 days,
// "保至 yyyy-MM-dd" beyond; none when the text is not a date. Days are whole days, cut toward zero.
std::optional<Tag> warrantyTag(const QString &warrantyEnd, const QDateTime &now);

// The dates the date picker offers: from 1 January 2000 to now plus 3650 days.
QDate firstPickableDate();
QDate lastPickableDate(const QDateTime &now);

// What the editor holds.
struct Form {
    QString name;
    QString category;
    QString brand;
    QString model;
    QString serial;
    QString location;
    QString price;
    QString notes;
    QString status = QStringLiteral("active");
    std::optional<QDate> purchaseDate;
    std::optional<QDate> warrantyEnd;

    // The editor's start values for a record (none: a new device).
    static Form of(const std::optional<QJsonObject> &record);

    // "请填写设备名称" for a blank name; "" when valid.
    QString nameError() const;
    // A blank price is valid (sent as 0); otherwise "请输入数字" or "金额不能为负"; "" when valid.
    QString priceError() const;

    // The body of a save. A new device leaves empty optional texts and unset dates out; an edit sends
    // every field, an emptied text as "" and an unset date as null, so that what was cleared is cleared.
    QJsonObject body(bool edit) const;
};

} // namespace equipment
