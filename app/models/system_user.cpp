/*
 * Reads user records from JSON in which a department or position comes either as a related object
 * or as a flat name with a separate id key. flatName and relatedId each check the shape for
 * themselves, so SystemUser::fromJson treats both alike.
 */
#include "system_user.h"

#include "app/models/customer.h"

#include <QJsonArray>

using namespace lenient;

UserRole UserRole::fromJson(const QJsonObject &map)
{
    return {_int(map.value(QStringLiteral("id"))), _str(map.value(QStringLiteral("name")))};
}

QString SystemUser::flatName(const QJsonValue &value)
{
    if (value.isString())
        return value.toString();
    if (value.isObject())
        return _str(value.toObject().value(QStringLiteral("name")));
    return QString();
}

std::optional<qint64> SystemUser::optId(const QJsonValue &value)
{
    const qint64 id = _int(value);
    // An unreadable id is read as 0, so all ids below 1 become "none" and cannot pass for a real
    // record.
    return id < 1 ? std::nullopt : std::optional<qint64>(id);
}

namespace {
// The id of a related record sent as an object, else the flat "<key>_id".
std::optional<qint64> relatedId(const QJsonObject &map, const QString &key)
{
    const QJsonValue related = map.value(key);
    // Once an object is present its id decides, even if that yields none; the flat key is then not
    // consulted.
    if (related.isObject())
        return SystemUser::optId(related.toObject().value(QStringLiteral("id")));
    return SystemUser::optId(map.value(key + QStringLiteral("_id")));
}
} // namespace

SystemUser SystemUser::fromJson(const QJsonObject &map)
{
    SystemUser u;
    u.id = _int(map.value(QStringLiteral("id")));
    u.name = _str(map.value(QStringLiteral("name")));
    u.phone = _str(map.value(QStringLiteral("phone")));
    u.email = _str(map.value(QStringLiteral("email")));
    const QJsonValue status = map.value(QStringLiteral("status"));
    // Absent and null are tested first because custBool would read them as false and show the user
    // as disabled.
    u.enabled = status.isUndefined() || status.isNull() || custBool(status);
    u.departmentName = flatName(map.value(QStringLiteral("department")));
    u.departmentId = relatedId(map, QStringLiteral("department"));
    u.positionName = flatName(map.value(QStringLiteral("position")));
    u.positionId = relatedId(map, QStringLiteral("position"));
    const QJsonValue roles = map.value(QStringLiteral("roles"));
    if (roles.isArray())
        for (const QJsonValue &r : roles.toArray())
            if (r.isObject())
                u.roles.append(UserRole::fromJson(r.toObject()));
    return u;
}
