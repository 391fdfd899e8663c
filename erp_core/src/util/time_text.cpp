/*
 * Converts a text with a date, a time and a zone to local time, and gives back the untouched input
 * when the pattern or Qt's parser refuses it.
 */
#include "time_text.h"

#include <QDateTime>
#include <QRegularExpression>

QString localTimeText(const QString &text)
{
    static const QRegularExpression zoned(
        QStringLiteral("^\\d{4}-\\d{2}-\\d{2}[T ]\\d{2}:\\d{2}(:\\d{2}(\\.\\d+)?)?(Z|[+-]\\d{2}:?\\d{2})$"));
    const QString t = text.trimmed();
    if (!zoned.match(t).hasMatch())
        return text;
    QString iso = t;
    // The date takes ten characters, so index 10 is the separator, which may be a space.
    iso[10] = QLatin1Char('T');
    // Qt reads at most milliseconds: longer fractions (the server's microseconds) are cut to three digits.
    static const QRegularExpression fraction(QStringLiteral("(\\.\\d{3})\\d+"));
    iso.replace(fraction, QStringLiteral("\\1"));
    const QDateTime at = QDateTime::fromString(iso, Qt::ISODateWithMs);
    if (!at.isValid())
        return text;
    return at.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}
