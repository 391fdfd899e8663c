#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <optional>

// Strict field readers of the session's records: a field read as text takes a JSON text or null, a field
// read as a number a JSON number or null; any other type is a failure, whose text names the field.
namespace session_json {

// The text form of any JSON value: a text as is, a whole number without a fraction ("5"), other
// numbers in their shortest form, true/false, "null", and arrays and objects as compact JSON.
QString textForm(const QJsonValue &v);

// A value that is absent or null reads as none.
inline bool isAbsent(const QJsonValue &v)
{
    return v.isUndefined() || v.isNull();
}

// Profile texts (names, codes, addresses) are for display: a longer one is cut, with "…" at its end. A server
// that sends megabytes as a name must neither freeze the window nor fill the settings file.
inline constexpr qsizetype kProfileTextLimit = 256;
// Links (the avatar) are not cut, which would make them wrong: a longer one reads as none.
inline constexpr qsizetype kProfileLinkLimit = 4096;
QString capText(const QString &text);

// Reads a text-or-none field, cut to kProfileTextLimit; false (with the failure's text in *error) on another
// JSON type.
bool readOptText(const QJsonValue &v, const QString &record, const QString &field, std::optional<QString> *out,
                 QString *error);
// Reads a link-or-none field: as readOptText, but a link longer than kProfileLinkLimit reads as none.
bool readOptLink(const QJsonValue &v, const QString &record, const QString &field, std::optional<QString> *out,
                 QString *error);
// Reads a number truncated to an integer, 0 when absent or null; false on another JSON type.
bool readIntOrZero(const QJsonValue &v, const QString &record, const QString &field, qint64 *out, QString *error);

QString wrongTypeText(const QString &record, const QString &field);

} // namespace session_json
