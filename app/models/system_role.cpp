/*
 * Reads roles and permissions from the server's JSON, explains why a role cannot be deleted and
 * arranges permissions by group. PermissionSet holds items and groups as two flat lists; byGroup
 * joins them on the group key, and itemsOf picks one entry from that result. The grouping is not
 * stored, so a change to either list shows in the next call.
 */
#include "system_role.h"

#include "app/models/customer.h"

#include <QJsonArray>

using namespace lenient;

namespace {
QString nameOr(const QJsonObject &map, const QString &preferred, const QString &fallback)
{
    // An empty text counts like an absent one, so a "display_name" of "" still falls back to the
    // second key.
    const QString first = _str(map.value(preferred));
    return first.isEmpty() ? _str(map.value(fallback)) : first;
}

template <typename T> QList<T> recordsAt(const QJsonObject &map, const QString &key)
{
    QList<T> out;
    const QJsonValue v = map.value(key);
    if (!v.isArray())
        return out;
    for (const QJsonValue &e : v.toArray())
        if (e.isObject())
            out.append(T::fromJson(e.toObject()));
    return out;
}
} // namespace

SystemRole SystemRole::fromJson(const QJsonObject &map)
{
    SystemRole r;
    r.id = _int(map.value(QStringLiteral("id")));
    r.name = _str(map.value(QStringLiteral("name")));
    r.displayName = nameOr(map, QStringLiteral("display_name"), QStringLiteral("name"));
    r.isSystem = custBool(map.value(QStringLiteral("is_system")));
    r.usersCount = _int(map.value(QStringLiteral("users_count")));
    r.department = _str(map.value(QStringLiteral("department")));
    r.canEdit = custBool(map.value(QStringLiteral("can_edit")));
    r.canDelete = custBool(map.value(QStringLiteral("can_delete")));
    return r;
}

QString SystemRole::deleteBlockedReason() const
{
    // The server's permission outranks the other fields. After it, a built-in role with 5 users is
    // reported as built-in, not as in use, and the general text is left for a role that is neither
    // built-in nor held by a user.
    if (canDelete)
        return QString();
    if (isSystem)
        return QStringLiteral("系统内置角色不能删除");
    if (usersCount <= 0)
        return QStringLiteral("此角色不可删除");
    return QStringLiteral("还有 ") + QString::number(usersCount) + QStringLiteral(" 个用户使用此角色");
}

PermissionItem PermissionItem::fromJson(const QJsonObject &map)
{
    PermissionItem p;
    p.id = _int(map.value(QStringLiteral("id")));
    p.displayName = nameOr(map, QStringLiteral("display_name"), QStringLiteral("name"));
    p.group = _str(map.value(QStringLiteral("group")));
    // byGroup uses this text as its key, so items without a group gather under "general" and not
    // under an empty key.
    if (p.group.isEmpty())
        p.group = QStringLiteral("general");
    p.checked = custBool(map.value(QStringLiteral("checked")));
    return p;
}

PermissionGroup PermissionGroup::fromJson(const QJsonObject &map)
{
    PermissionGroup g;
    g.key = _str(map.value(QStringLiteral("key")));
    g.label = nameOr(map, QStringLiteral("label"), QStringLiteral("key"));
    return g;
}

PermissionSet PermissionSet::fromJson(const QJsonObject &map)
{
    PermissionSet s;
    s.items = recordsAt<PermissionItem>(map, QStringLiteral("items"));
    s.groups = recordsAt<PermissionGroup>(map, QStringLiteral("groups"));
    return s;
}

QVector<std::pair<QString, QList<PermissionItem>>> PermissionSet::byGroup() const
{
    QVector<std::pair<QString, QList<PermissionItem>>> out;
    // Gives a position and not a pointer, because appending to out may move its entries. The
    // search is linear; the vector is what keeps the groups in insertion order.
    const auto slot = [&out](const QString &key) -> qsizetype {
        for (qsizetype i = 0; i < out.size(); ++i)
            if (out[i].first == key)
                return i;
        return -1;
    };
    // Groups go in before items, which fixes their order and lets a group without items appear
    // too.
    for (const PermissionGroup &g : groups) {
        const qsizetype at = slot(g.key);
        if (at >= 0)
            out[at].second.clear(); // a repeated key keeps its first place
        else
            out.append({g.key, {}});
    }
    // With groups a, b and items of groups b, c, a, c the result is a with one item, b with one,
    // then c with two.
    for (const PermissionItem &item : items) {
        qsizetype at = slot(item.group);
        if (at < 0) {
            out.append({item.group, {}});
            at = out.size() - 1;
        }
        out[at].second.append(item);
    }
    return out;
}

QList<PermissionItem> PermissionSet::itemsOf(const QString &groupKey) const
{
    // Each call builds the whole grouping again, so a caller that needs several groups is better
    // served by one call of byGroup.
    for (const auto &entry : byGroup())
        if (entry.first == groupKey)
            return entry.second;
    return {};
}
