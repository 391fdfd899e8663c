#pragma once

#include "app/models/biz_extra.h"

namespace lenient {
// As _bool, but "active" is not true: only a number but 0, or "1", "true", "yes" trimmed in any case.
bool custBool(const QJsonValue &v);
} // namespace lenient
