#pragma once

#include <QJsonValue>

// Readers of the administration's further records (departments, print templates, announcements).
namespace system_extra {
// A flag: a truth value as is, a number when not 0, a text "1", "true", "yes" or "on" trimmed in any case; anything
// else (null and absent included) is false.
bool _bool(const QJsonValue &v);
} // namespace system_extra
