/*
 * Reads numbers leniently from JSON values that may hold a number or a text. The patterns decide
 * which spellings count before Qt converts them, and jsonNum tries integer, then decimal. The
 * double and integer readers build on its result, so they accept the same inputs.
 */
#include "json_readers.h"

#include <QRegularExpression>

#include <cmath>

namespace {
const QRegularExpression &intPattern()
{
    static const QRegularExpression re(QStringLiteral("^[+-]?[0-9]+$"));
    return re;
}
const QRegularExpression &hexPattern()
{
    static const QRegularExpression re(QStringLiteral("^[+-]?0[xX][0-9a-fA-F]+$"));
    return re;
}
const QRegularExpression &decimalPattern()
{
    static const QRegularExpression re(QStringLiteral("^[+-]?([0-9]+\\.?[0-9]*|\\.[0-9]+)([eE][+-]?[0-9]+)?$"));
    return re;
}
} // namespace

std::optional<qint64> wholeNumber(double d)
{
    // The fraction goes before the range check: 7.9 gives 7. NaN and infinity pass through trunc
    // and are refused below.
    const double whole = std::trunc(d);
    // 2^63 is the first double a qint64 cannot hold; -2^63 itself fits.
    if (!std::isfinite(whole) || whole >= 9223372036854775808.0 || whole < -9223372036854775808.0)
        return std::nullopt;
    return qint64(whole);
}

std::optional<qint64> parseIntegerText(const QString &t, bool allowHex)
{
    bool ok = false;
    if (intPattern().match(t).hasMatch()) {
        const qint64 v = t.toLongLong(&ok, 10);
        if (ok)
            return v;
        return std::nullopt;
    }
    if (allowHex && hexPattern().match(t).hasMatch()) {
        QString digits = t;
        bool negative = false;
        if (digits.startsWith(QLatin1Char('+')) || digits.startsWith(QLatin1Char('-'))) {
            negative = digits.startsWith(QLatin1Char('-'));
            digits = digits.mid(1);
        }
        // The sign is already off, so mid(2) drops just the "0x": "-0x10" gives 16, then -16. The
        // magnitude is at most 2^63-1, so negating it cannot overflow.
        const qint64 v = digits.mid(2).toLongLong(&ok, 16);
        if (ok)
            return negative ? -v : v;
    }
    return std::nullopt;
}

std::optional<double> parseDecimalText(const QString &t)
{
    if (!decimalPattern().match(t).hasMatch())
        return std::nullopt;
    bool ok = false;
    const double d = t.toDouble(&ok);
    // A well-formed text can still be too large for a double, such as "1e999"; it reads as none.
    if (!ok || !std::isfinite(d))
        return std::nullopt;
    return d;
}

std::optional<JsonNumber> jsonNum(const QJsonValue &v)
{
    if (v.isDouble()) {
        const double d = v.toDouble();
        if (!std::isfinite(d))
            return std::nullopt;
        // Qt stores every JSON number as a double; whole values within range read back as integers.
        if (std::trunc(d) == d && std::fabs(d) <= 9007199254740992.0)
            return JsonNumber{qint64(d)};
        return JsonNumber{d};
    }
    if (v.isString()) {
        const QString t = v.toString().trimmed();
        if (t.isEmpty())
            return std::nullopt;
        if (auto i = parseIntegerText(t, true))
            return JsonNumber{*i};
        // Also takes whole numbers too large for a qint64: "9223372036854775808" fails as an
        // integer and goes on as a double.
        if (auto d = parseDecimalText(t))
            return JsonNumber{*d};
        return std::nullopt;
    }
    return std::nullopt;
}

double jsonDouble(const QJsonValue &v)
{
    const auto n = jsonNum(v);
    // An unreadable value looks like a real zero here; jsonDoubleOrNull keeps the two apart.
    return n ? n->toDouble() : 0.0;
}

std::optional<double> jsonDoubleOrNull(const QJsonValue &v)
{
    const auto n = jsonNum(v);
    if (!n)
        return std::nullopt;
    return n->toDouble();
}

std::optional<qint64> jsonIntOrNull(const QJsonValue &v)
{
    const auto n = jsonNum(v);
    if (!n)
        return std::nullopt;
    if (n->isInt())
        return std::get<qint64>(n->value);
    // Rounds where wholeNumber truncates: 2.5 gives 3, not 2. The limit below stays under 2^63, so
    // the cast is defined.
    const double r = std::round(n->toDouble()); // halves away from zero
    if (std::fabs(r) >= 9.2e18)
        return std::nullopt;
    return qint64(r);
}

std::optional<QJsonObject> jsonMap(const QJsonValue &v)
{
    if (v.isObject())
        return v.toObject();
    return std::nullopt;
}
