#include "customer.h"

bool lenient::custBool(const QJsonValue &v)
{
    return detail::flag(v, false);
}
