#pragma once

#include <QJsonObject>
#include <QJsonValue>

#include <optional>
#include <variant>

// A number read from JSON keeps whether it was an integer.
struct JsonNumber {
    std::variant<qint64, double> value;
    bool isInt() const { return std::holds_alternative<qint64>(value); }
    double toDouble() const { return isInt() ? double(std::get<qint64>(value)) : std::get<double>(value); }
    bool operator==(const JsonNumber &) const = default;
};

// Lenient readers for values that may come as numbers or numeric texts. They never fail:
// what cannot be read is absent (or 0 where a number is promised).
std::optional<JsonNumber> jsonNum(const QJsonValue &v);
double jsonDouble(const QJsonValue &v);
std::optional<double> jsonDoubleOrNull(const QJsonValue &v);
std::optional<qint64> jsonIntOrNull(const QJsonValue &v);
std::optional<QJsonObject> jsonMap(const QJsonValue &v);

// The whole part of a number (toward zero) when a 64-bit integer holds it; none for NaN, the infinities and what
// lies beyond that range (a server's 1e308), whose conversion to an integer would be undefined behaviour. Every
// integer read from a server's number passes here.
std::optional<qint64> wholeNumber(double d);

// Strict decimal/hex integer and decimal floating-point parsing of trimmed texts, as every reader needs:
// no "nan"/"inf", no octal.
std::optional<qint64> parseIntegerText(const QString &trimmed, bool allowHex);
std::optional<double> parseDecimalText(const QString &trimmed);
