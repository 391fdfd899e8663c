/*
 * Converts loosely typed JSON values into plain integers, doubles, texts, flags and objects, so
 * that record parsers can read a field without checking its type first. The scalar readers branch
 * on the JSON type and fall back to a neutral value. _payload, _payloadOrNull and _first work one
 * step earlier: they choose which value of an answer or record is to be read, and leave its
 * interpretation to the caller.
 */
#include "biz_extra.h"

#include "erp_core/util/json_readers.h"
#include "erp_core/util/number_text.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <cmath>

namespace lenient {

qint64 _int(const QJsonValue &v)
{
    if (v.isDouble()) {
        // Qt gives a LongLong for a number it holds as an integer. Taking that path keeps large
        // ids exact: 9007199254740993 would become 9007199254740992 as a double.
        const QVariant n = v.toVariant();
        if (n.typeId() == QMetaType::LongLong)
            return n.toLongLong();
        // Beyond the 64-bit range there is no integer to give.
        return wholeNumber(v.toDouble()).value_or(0);
    }
    if (v.isString())
        return parseIntegerText(v.toString().trimmed(), true).value_or(0);
    // Booleans end here too, so true reads as 0 and not as 1.
    return 0;
}

double _dbl(const QJsonValue &v)
{
    if (v.isDouble())
        return v.toDouble();
    if (v.isString())
        return parseDecimalText(v.toString().trimmed()).value_or(0.0);
    return 0.0;
}

QString _str(const QJsonValue &v)
{
    switch (v.type()) {
    case QJsonValue::Null:
    case QJsonValue::Undefined: return QString();
    case QJsonValue::Bool: return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Double: {
        // Integers are printed without a detour through double, so long ids keep their last
        // digits.
        const QVariant n = v.toVariant();
        if (n.typeId() == QMetaType::LongLong)
            return QString::number(n.toLongLong());
        return numberText(v.toDouble());
    }
    case QJsonValue::String: return v.toString();
    // An empty list gives "[]", which is not an empty text, so _strOr takes it as present.
    case QJsonValue::Array: return QString::fromUtf8(QJsonDocument(v.toArray()).toJson(QJsonDocument::Compact));
    case QJsonValue::Object: return QString::fromUtf8(QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact));
    }
    return QString();
}

bool detail::flag(const QJsonValue &v, bool activeIsTrue)
{
    if (v.isBool())
        return v.toBool();
    // Numbers and texts differ: the number 2 is true, the text "2" is false.
    if (v.isDouble())
        return v.toDouble() != 0;
    if (v.isString()) {
        const QString t = v.toString().trimmed().toLower();
        return t == QLatin1String("1") || t == QLatin1String("true") || t == QLatin1String("yes") ||
               (activeIsTrue && t == QLatin1String("active"));
    }
    return false;
}

bool _bool(const QJsonValue &v)
{
    return detail::flag(v, true);
}

QString _relName(const QJsonValue &v)
{
    if (!v.isObject())
        return QString();
    return _str(v.toObject().value(QStringLiteral("name")));
}

QJsonObject _obj(const QJsonValue &v)
{
    return v.isObject() ? v.toObject() : QJsonObject{};
}

QString _strOr(const QJsonValue &preferred, const QJsonValue &fallback)
{
    // Not trimmed, so a text of blanks still wins over the fallback, and so does the number 0, as
    // "0".
    const QString t = _str(preferred);
    return t.isEmpty() ? _str(fallback) : t;
}

QJsonValue _payload(const QJsonObject &answer)
{
    const QJsonValue data = answer.value(QLatin1String("data"));
    // With {"data": null, "id": 5} the whole answer is returned here, while _payloadOrNull returns
    // the null.
    return data.isUndefined() || data.isNull() ? QJsonValue(answer) : data;
}

QJsonValue _payloadOrNull(const QJsonObject &answer)
{
    // Tests for the key and not the value, which is what keeps a null "data" apart from an absent
    // one.
    return answer.contains(QLatin1String("data")) ? answer.value(QLatin1String("data")) : QJsonValue(answer);
}

QJsonValue _first(const QJsonObject &map, std::initializer_list<QLatin1String> keys)
{
    // The order of keys is their priority.
    for (const QLatin1String key : keys) {
        const QJsonValue v = map.value(key);
        if (!v.isUndefined() && !v.isNull())
            return v;
    }
    return QJsonValue(QJsonValue::Undefined);
}

} // namespace lenient

QString DateTimeRangeValue::fmt(QDate date)
{
    const int y = date.year();
    // The sign stays outside the padding, so year -5 gives "-0005". Years above four digits are
    // not cut, and an invalid date gives "0000-00-00".
    const QString year = y < 0 ? QLatin1Char('-') + QString::number(-y).rightJustified(4, QLatin1Char('0'))
                               : QString::number(y).rightJustified(4, QLatin1Char('0'));
    return year + QLatin1Char('-') + QString::number(date.month()).rightJustified(2, QLatin1Char('0')) +
           QLatin1Char('-') + QString::number(date.day()).rightJustified(2, QLatin1Char('0'));
}

StockWarehouseOption StockWarehouseOption::fromJson(const QJsonObject &map)
{
    const QJsonValue id = map.value(QStringLiteral("id"));
    // Number and text ids take the same path through text: 7 and " 7 " both give 7.
    const QString idText = (id.isNull() || id.isUndefined()) ? QStringLiteral("0") : lenient::_str(id);
    return {parseIntegerText(idText.trimmed(), true).value_or(0), lenient::_str(map.value(QStringLiteral("name")))};
}
