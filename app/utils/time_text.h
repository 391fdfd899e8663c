#pragma once

#include <QString>

// A server time for a table cell: a time that carries a zone ("Z", "+08:00") is written in local time in the
// given QDateTime format; any other text (no zone, only a date, unreadable) is shown exactly as sent.
QString localTimeText(const QString &text, const QString &format = QStringLiteral("yyyy-MM-dd HH:mm:ss"));
