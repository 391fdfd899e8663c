/*
 * Builds a new navigation list from the groups and items whose set permission and plugin both pass
 * the caller's tests.
 */
#include "erp_nav.h"

QList<ErpNavGroup> applyPermissionFilter(const QList<ErpNavGroup> &groups, const ErpNavTest &can,
                                         const ErpNavTest &hasPlugin)
{
    QList<ErpNavGroup> out;
    for (const ErpNavGroup &g : groups) {
        if (g.permission && !can(*g.permission))
            continue;
        if (g.plugin && !hasPlugin(*g.plugin))
            continue;
        // Copying the group keeps its key, label and icon; its items are then refilled, so a group
        // that arrives empty is dropped too.
        ErpNavGroup kept = g;
        kept.items.clear();
        for (const ErpNavItem &item : g.items) {
            if (item.permission && !can(*item.permission))
                continue;
            if (item.plugin && !hasPlugin(*item.plugin))
                continue;
            kept.items << item;
        }
        if (kept.items.isEmpty())
            continue;
        out << kept;
    }
    return out;
}
