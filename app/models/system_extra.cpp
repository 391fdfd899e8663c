#include "system_extra.h"

#include "app/models/customer.h"

#include <QString>

bool system_extra::_bool(const QJsonValue &v)
{
    // custBool's rule, and "on" besides.
    return lenient::custBool(v) || (v.isString() && v.toString().trimmed().toLower() == QLatin1String("on"));
}
