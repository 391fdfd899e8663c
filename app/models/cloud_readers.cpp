/*
 * Turns JSON values of uncertain type into plain numbers, flags, texts and object lists, so a
 * record's fromJson can read a field without checking its type first. A value that cannot be read
 * gives 0, false, none, an empty list or the caller's fallback instead of an error.
 */
#include "cloud_readers.h"

#include "app/models/biz_extra.h"
#include "erp_core/util/json_readers.h"

#include <QJsonArray>

#include <cmath>

namespace cloud {

qint64 _i(const QJsonValue &v)
{
    // Beyond what an id or a count can be: 0 rather than an undefined conversion.
    if (v.isDouble())
        return wholeNumber(v.toDouble()).value_or(0);
    return parseIntegerText(lenient::_str(v).trimmed(), false).value_or(0);
}

bool _b(const QJsonValue &v)
{
    if (v.isBool())
        return v.toBool();
    if (v.isDouble())
        return v.toDouble() == 1;
    // The text is compared untrimmed and with case, so " 1" and "True" are false.
    if (v.isString())
        return v.toString() == QLatin1String("1") || v.toString() == QLatin1String("true");
    return false;
}

double _dbl(const QJsonValue &v, double fallback)
{
    if (v.isNull() || v.isUndefined())
        return fallback;
    if (v.isDouble())
        return v.toDouble();
    return parseDecimalText(lenient::_str(v).trimmed()).value_or(fallback);
}

std::optional<QString> textOrNone(const QJsonValue &v)
{
    if (v.isString())
        return v.toString();
    return std::nullopt;
}

QString textOr(const QJsonValue &v, const QString &fallback)
{
    return v.isString() ? v.toString() : fallback;
}

QList<QJsonObject> itemsOf(const QJsonObject &body)
{
    QList<QJsonObject> out;
    const QJsonValue items = body.value(QStringLiteral("items"));
    if (!items.isArray())
        return out;
    // Elements that are not objects are dropped, so the result can be shorter than the array.
    for (const QJsonValue &v : items.toArray())
        if (v.isObject())
            out.append(v.toObject());
    return out;
}

} // namespace cloud
