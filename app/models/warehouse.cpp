/*
 * Builds a Warehouse from one JSON object, each value looked up by key and converted to its
 * field's type.
 */
#include "warehouse.h"

#include "app/models/customer.h"

Warehouse Warehouse::fromJson(const QJsonObject &map)
{
    using namespace lenient;
    auto v = [&map](const char *key) { return map.value(QLatin1String(key)); };
    Warehouse w;
    w.id = _int(v("id"));
    w.name = _str(v("name"));
    w.nameUg = _str(v("name_ug"));
    w.address = _str(v("address"));
    w.manager = _str(v("manager"));
    w.phone = _str(v("phone"));
    w.contactPerson = _str(v("contact_person"));
    w.hasZones = custBool(v("has_zones"));
    // The key is tested first so that only its absence means enabled; a null that is present still
    // goes through custBool.
    w.status = map.contains(QStringLiteral("status")) ? custBool(v("status")) : true;
    w.stockQty = _dbl(v("stock_qty"));
    w.stockValue = _dbl(v("stock_value"));
    w.skuCount = _int(v("sku_count"));
    return w;
}
