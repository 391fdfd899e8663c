#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QVector>

#include <utility>

// A role of the business: a named set of permissions that the server grants to the staff holding it. The server
// alone decides whether a role may be edited or deleted; the client only explains a refusal.
struct SystemRole {
    qint64 id = 0;
    QString name;        // the internal code
    QString displayName; // "display_name", else the code
    bool isSystem = false;
    qint64 usersCount = 0;
    QString department;
    bool canEdit = false;
    bool canDelete = false;

    static SystemRole fromJson(const QJsonObject &map);
    // Why the role cannot be deleted; empty when it can.
    QString deleteBlockedReason() const;
};

// One permission a role may hold; its id is what a save sends.
struct PermissionItem {
    qint64 id = 0;
    QString displayName;
    QString group; // "general" when the server names none
    bool checked = false;

    static PermissionItem fromJson(const QJsonObject &map);
};

struct PermissionGroup {
    QString key;
    QString label; // the key when the server gives no label

    static PermissionGroup fromJson(const QJsonObject &map);
};

// The permission tree of one role.
struct PermissionSet {
    QList<PermissionItem> items;
    QList<PermissionGroup> groups;

    static PermissionSet fromJson(const QJsonObject &map);
    // The items by group key in insertion order: the groups in the server's order (each with its items, maybe
    // none), then the keys of items that no group names, in the order they first occur.
    QVector<std::pair<QString, QList<PermissionItem>>> byGroup() const;
    // The items of one group key (none when the key is unknown).
    QList<PermissionItem> itemsOf(const QString &groupKey) const;
};
