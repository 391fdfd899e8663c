#pragma once

#include <QList>
#include <QString>

#include <functional>
#include <optional>

// One entry of the side navigation. `key` is "<group>.<item>" and unique across the registry.
struct ErpNavItem {
    QString key;
    QString label;
    QString icon; // an icon name of ErpIcons
    std::optional<QString> permission;
    std::optional<QString> plugin;
    bool operator==(const ErpNavItem &) const = default;
};

struct ErpNavGroup {
    QString key;
    QString label;
    QString icon;
    QList<ErpNavItem> items;
    std::optional<QString> permission;
    std::optional<QString> plugin;

    bool hasChildren() const { return !items.isEmpty(); }
    bool operator==(const ErpNavGroup &) const = default;
};

using ErpNavTest = std::function<bool(const QString &)>;

// The registry cut down to what the account may see: a group's own permission and plugin are tested first,
// then its items; a group left without items is dropped. Order never changes; the input is not touched.
QList<ErpNavGroup> applyPermissionFilter(const QList<ErpNavGroup> &groups, const ErpNavTest &can,
                                         const ErpNavTest &hasPlugin);
