/*
 * Turns doubles into text for records, fixed-decimal fields and quantities. numberText takes the
 * shortest digits that read back to the same double and places the decimal point itself. fixedText
 * rounds to a set number of decimals, and quantityText writes whole values as integers and hands
 * the rest to fixedText.
 */
#include "number_text.h"

#include <QLocale>

#include <algorithm>
#include <cmath>

QString numberText(double value)
{
    if (std::isnan(value))
        return QStringLiteral("NaN");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
    // Zero must leave here: further down its magnitude would count as below 1e-6 and come out as
    // "0e+0". signbit is needed because -0.0 < 0 is false.
    if (value == 0)
        return std::signbit(value) ? QStringLiteral("-0.0") : QStringLiteral("0.0");

    // Shortest round-trip digits and their decimal exponent.
    const QString e = QString::number(value, 'e', QLocale::FloatingPointShortest);
    const bool negative = e.startsWith(QLatin1Char('-'));
    const QString body = negative ? e.mid(1) : e;
    const qsizetype ePos = body.indexOf(QLatin1Char('e'));
    QString mantissa = body.left(ePos);
    const int exponent = body.mid(ePos + 1).toInt();
    QString digits = mantissa.remove(QLatin1Char('.'));
    while (digits.size() > 1 && digits.endsWith(QLatin1Char('0')))
        digits.chop(1);

    const double mag = std::fabs(value);
    QString out;
    if (mag >= 1e21 || mag < 1e-6) {
        out = digits.left(1);
        if (digits.size() > 1)
            out += QLatin1Char('.') + digits.mid(1);
        out += QLatin1Char('e') + QString(exponent >= 0 ? QStringLiteral("+") : QString()) + QString::number(exponent);
    } else if (exponent >= 0) {
        // 1234.5 has exponent 3 and digits "12345", so the point goes after 4 digits; 1200 has
        // digits "12" and takes two zeros before ".0".
        const int intDigits = exponent + 1;
        if (digits.size() <= intDigits) {
            out = digits + QString(intDigits - digits.size(), QLatin1Char('0')) + QStringLiteral(".0");
        } else {
            out = digits.left(intDigits) + QLatin1Char('.') + digits.mid(intDigits);
        }
    } else {
        // For 0.00123 the exponent is -3 and the digits are "123", so two zeros go between the
        // point and the digits.
        out = QStringLiteral("0.") + QString(-exponent - 1, QLatin1Char('0')) + digits;
    }
    return negative ? QLatin1Char('-') + out : out;
}

QString fixedText(double value, int decimals)
{
    if (!std::isfinite(value))
        return QStringLiteral("—");
    // Only the magnitude is rounded here, so that the sign can be decided from the rounded digits.
    const QString digits = QString::number(std::fabs(value), 'f', qBound(0, decimals, 20));
    // The sign is the shown value's: -0.001 is "0.00", never a negative zero.
    const bool zero = std::all_of(digits.cbegin(), digits.cend(),
                                  [](QChar c) { return c == QLatin1Char('0') || c == QLatin1Char('.'); });
    return value < 0 && !zero ? QLatin1Char('-') + digits : digits;
}

QString quantityText(double value)
{
    // Beyond 2^53 every double is whole, but qint64 stops at 9.2e18: keep to the exact range.
    if (std::isfinite(value) && std::trunc(value) == value && std::fabs(value) < 9e15)
        return QString::number(qint64(value));
    return fixedText(value, 2);
}
