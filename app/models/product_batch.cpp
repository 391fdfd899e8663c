/*
 * Reads one batch record into a row and grades it by expiry. The band comes from the stored day
 * count alone, so the two date texts have no say in it, and the display text is in turn chosen
 * from the band.
 */
#include "product_batch.h"

#include "app/models/biz_extra.h"

namespace {
bool given(const QJsonValue &v)
{
    return !v.isUndefined() && !v.isNull();
}
} // namespace

ProductBatchRow ProductBatchRow::fromJson(const QJsonObject &map)
{
    using lenient::_str;
    const QJsonValue product = map.value(QLatin1String("product"));
    ProductBatchRow r;
    r.batchNo = _str(map.value(QLatin1String("batch_no")));
    r.productName = lenient::_strOr(map.value(QLatin1String("product_name")), lenient::_obj(product).value("name"));
    r.spec = lenient::_strOr(map.value(QLatin1String("spec")), lenient::_obj(product).value("spec"));
    r.warehouseName = lenient::_strOr(map.value(QLatin1String("warehouse_name")),
                                      lenient::_obj(map.value(QLatin1String("warehouse"))).value("name"));
    const QJsonValue quantity = map.value(QLatin1String("quantity"));
    // Presence decides, not readability: a "quantity" that is there but unreadable still wins over
    // a good "qty".
    r.quantity = lenient::_dbl(given(quantity) ? quantity : map.value(QLatin1String("qty")));
    r.productionDate = _str(map.value(QLatin1String("production_date")));
    r.expiryDate = _str(map.value(QLatin1String("expiry_date")));
    const QJsonValue days = map.value(QLatin1String("days_to_expiry"));
    const QJsonValue left = map.value(QLatin1String("days_left"));
    // With both keys absent or null the field stays empty, which band() reports as undated; a 0
    // stored here would count as near expiry instead.
    if (given(days))
        r.daysToExpiry = lenient::_int(days);
    else if (given(left))
        r.daysToExpiry = lenient::_int(left);
    return r;
}

BatchExpiryBand ProductBatchRow::band() const
{
    if (!daysToExpiry)
        return BatchExpiryBand::undated;
    if (*daysToExpiry < 0)
        return BatchExpiryBand::expired;
    return *daysToExpiry <= 30 ? BatchExpiryBand::near : BatchExpiryBand::normal;
}

QString batchBandText(const ProductBatchRow &row)
{
    switch (row.band()) {
    case BatchExpiryBand::undated: break;
    case BatchExpiryBand::expired: return QStringLiteral("已过期");
    case BatchExpiryBand::near:
        // The dereference relies on band() giving near only when a day count is present.
        return QStringLiteral("还剩 ") + QString::number(*row.daysToExpiry) + QStringLiteral(" 天");
    case BatchExpiryBand::normal: return QStringLiteral("正常");
    }
    return QStringLiteral("—");
}
