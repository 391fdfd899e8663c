/*
 * Converts the user between JSON and ErpUser. Reading stops at the first field that cannot be read
 * and answers none. Writing uses flat keys that the reader also accepts, so what toJson writes
 * fromJson can read back.
 */
#include "erp_user.h"

#include "session_json.h"

using namespace session_json;

std::optional<ErpUser> ErpUser::fromJson(const QJsonObject &json, QString *error)
{
    static const QString record = QStringLiteral("用户资料");
    ErpUser u;
    if (!readIntOrZero(json.value(QLatin1String("id")), record, QStringLiteral("id"), &u.id, error))
        return std::nullopt;
    QJsonValue name = json.value(QLatin1String("name"));
    // "username" stands in only for an absent or null name; an empty name is kept as it is.
    if (isAbsent(name))
        name = json.value(QLatin1String("username"));
    u.name = isAbsent(name) ? QString() : capText(textForm(name));
    // Pairs each key with its member, so the loop reads these texts by one rule.
    const struct {
        const char *key;
        std::optional<QString> ErpUser::*field;
    } texts[] = {{"email", &ErpUser::email}, {"phone", &ErpUser::phone}, {"position", &ErpUser::position}};
    for (const auto &t : texts) {
        const QString key = QString::fromLatin1(t.key);
        if (!readOptText(json.value(key), record, key, &(u.*t.field), error))
            return std::nullopt;
    }
    if (!readOptLink(json.value(QLatin1String("avatar")), record, QStringLiteral("avatar"), &u.avatar, error))
        return std::nullopt;
    // An object here wins: the flat "department_name" is then not consulted, even when the object
    // has no name.
    const QJsonValue dept = json.value(QLatin1String("department"));
    if (dept.isObject()) {
        if (!readOptText(dept.toObject().value(QLatin1String("name")), record, QStringLiteral("department.name"),
                         &u.departmentName, error))
            return std::nullopt;
    } else if (!readOptText(json.value(QLatin1String("department_name")), record, QStringLiteral("department_name"),
                            &u.departmentName, error)) {
        return std::nullopt;
    }
    return u;
}

QJsonObject ErpUser::toJson() const
{
    // None is written as null, which the readers turn back into none.
    const auto orNull = [](const std::optional<QString> &v) { return v ? QJsonValue(*v) : QJsonValue(); };
    return QJsonObject{{"id", id},
                       {"name", name},
                       {"email", orNull(email)},
                       {"phone", orNull(phone)},
                       {"avatar", orNull(avatar)},
                       {"position", orNull(position)},
                       {"department_name", orNull(departmentName)}};
}
