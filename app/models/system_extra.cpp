#include "system_extra.h"

#include <QString>

bool system_extra::_bool(const QJsonValue &v)
{
    if (v.isBool())
        return v.toBool();
    if (v.isDouble())
        return v.toDouble() != 0;
    if (v.isString()) {
        const QString t = v.toString().trimmed().toLower();
        return t == QLatin1String("1") || t == QLatin1String("true") || t == QLatin1String("yes") ||
               t == QLatin1String("on");
    }
    return false;
}
