/*
 * Reads one product category from the server's JSON, tolerating missing and loosely typed fields.
 */
#include "category.h"

#include "app/models/customer.h"

Category Category::fromJson(const QJsonObject &map)
{
    using namespace lenient;
    Category c;
    c.id = _int(map.value(QStringLiteral("id")));
    c.name = _str(map.value(QStringLiteral("name")));
    c.nameUg = _str(map.value(QStringLiteral("name_ug")));
    // A missing or unreadable parent gives 0, which places the category at the top level.
    c.parentId = _int(map.value(QStringLiteral("parent_id")));
    c.sort = _int(map.value(QStringLiteral("sort")));
    c.productCount = _int(map.value(QStringLiteral("product_count")));
    // Present but null reads as disabled; only a missing key means enabled.
    c.status = map.contains(QStringLiteral("status")) ? custBool(map.value(QStringLiteral("status"))) : true;
    return c;
}
