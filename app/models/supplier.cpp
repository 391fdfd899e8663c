/*
 * Reads one supplier record from JSON, key by key, so that absent texts become empty and absent
 * numbers 0.
 */
#include "supplier.h"

#include "app/models/customer.h"

#include <QJsonArray>

Supplier Supplier::fromJson(const QJsonObject &map)
{
    using namespace lenient;
    auto v = [&map](const char *key) { return map.value(QLatin1String(key)); };
    Supplier s;
    s.id = _int(v("id"));
    s.name = _str(v("name"));
    s.nameUg = _str(v("name_ug"));
    s.contactPerson = _str(v("contact_person"));
    s.phone = _str(v("phone"));
    s.address = _str(v("address"));
    s.mainProducts = _str(v("main_products"));
    s.legalPerson = _str(v("legal_person"));
    s.debt = _dbl(v("debt"));
    s.purchaseCount = _int(v("purchase_count"));
    s.purchaseAmount = _dbl(v("purchase_amount"));
    // The key's presence decides: without "status" the supplier is enabled, while a value that was
    // sent, null included, goes through custBool and can disable it.
    s.status = map.contains(QStringLiteral("status")) ? custBool(v("status")) : true;
    s.rating = _dbl(v("rating"));
    s.ratingCount = _int(v("rating_count"));
    s.lastPurchaseAt = _str(v("last_purchase_at"));
    if (v("brand_labels").isArray()) {
        for (const QJsonValue &label : v("brand_labels").toArray()) {
            // Empty labels are dropped, so "A" and "" give one label.
            const QString text = _str(label);
            if (!text.isEmpty())
                s.brandLabels.append(text);
        }
    }
    return s;
}
