#pragma once

#include <QString>

// A time as a list shows it: a text that carries a zone ("2025-03-18T01:42:11Z", "…+06:00") in local time as
// "yyyy-MM-dd HH:mm:ss"; any other text (no zone, not a time) as it comes.
QString localTimeText(const QString &text);
