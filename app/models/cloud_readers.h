#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <optional>

// The market records' own lenient readers. They differ from the app's (lenient::_int, _dbl): a numeric text of
// a fraction is no integer, and only 1, "1" and "true" are true.
namespace cloud {

// A number's integer part (toward zero); any other value by its text form as a decimal integer, blanks around
// it ignored; else 0. So "12" gives 12, "3.5" and true give 0.
qint64 _i(const QJsonValue &v);
// True for the JSON true, a number equal to 1, the text "1" and the text "true" (as they stand); else false.
bool _b(const QJsonValue &v);
// None gives fallback; a number its value; any other value by its text form as a decimal number, blanks around
// it ignored, else fallback.
double _dbl(const QJsonValue &v, double fallback = 0);

// A JSON text as it stands; none for null, a missing key or a value of another type.
std::optional<QString> textOrNone(const QJsonValue &v);
// A JSON text, else fallback (a missing key, null or another type).
QString textOr(const QJsonValue &v, const QString &fallback);
// Some text: a value that is there and not empty.
inline bool hasText(const std::optional<QString> &t)
{
    return t && !t->isEmpty();
}
// Exactly the JSON true (the records' "can_" and state flags).
inline bool isTrue(const QJsonValue &v)
{
    return v.isBool() && v.toBool();
}

// The object elements of an answer's "items" array, in order; none when it is no array.
QList<QJsonObject> itemsOf(const QJsonObject &body);

} // namespace cloud
