#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

// A server time in ISO-8601, date and time separated by "T" or a blank, with an optional fraction and zone;
// none when it does not read as one. No zone: local time, as written.
std::optional<QDateTime> parseServerTime(const QString &text);

// A server time for a table cell: a time that carries a zone ("Z", "+08:00") is written in local time in the
// given QDateTime format; any other text (no zone, only a date, unreadable) is shown exactly as sent.
QString localTimeText(const QString &text, const QString &format = QStringLiteral("yyyy-MM-dd HH:mm:ss"));
