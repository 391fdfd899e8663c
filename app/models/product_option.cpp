/*
 * Builds a picker entry from a product record and composes the text shown for it.
 */
#include "product_option.h"

#include "app/models/biz_extra.h"
#include "erp_core/util/json_readers.h"

#include <cmath>

ProductOption ProductOption::fromJson(const QJsonObject &map)
{
    ProductOption p;
    const QJsonValue id = map.value(QLatin1String("id"));
    // An id sent as text, such as "12", is not parsed and leaves 0.
    if (id.isDouble())
        p.id = wholeNumber(id.toDouble()).value_or(0);
    p.name = lenient::_str(map.value(QLatin1String("name")));
    const QJsonValue spec = map.value(QLatin1String("spec"));
    if (!spec.isUndefined() && !spec.isNull())
        p.spec = lenient::_str(spec);
    p.retailPrice = jsonDouble(map.value(QLatin1String("retail_price")));
    return p;
}

QString ProductOption::label() const
{
    // An empty spec counts as none, so no bare parentheses appear.
    if (spec && !spec->isEmpty())
        return name + QStringLiteral("（") + *spec + QStringLiteral("）");
    return name;
}
