/*
 * Keeps the table of online-shop order states and turns an order's raw fields into the texts and
 * colour a list shows. The label search walks the same table that is offered to the filter, while
 * the colours are chosen by a separate chain of comparisons, so a new state needs a change in
 * both. H5OrderRow stores the values as they are read; its fallbacks are worked out when a text is
 * asked for.
 */
#include "h5_order.h"

#include "app/models/barcode_combo.h"
#include "app/models/biz_extra.h"
#include "erp_ui/tokens/erp_theme.h"

using lenient::_str;

const QList<H5OrderStatus> &h5OrderStatuses()
{
    // Built on the first call and kept until the program ends, so callers may hold on to the
    // returned reference.
    static const QList<H5OrderStatus> statuses{
        {QStringLiteral("pending"), QStringLiteral("待配货")},   {QStringLiteral("picking"), QStringLiteral("配货中")},
        {QStringLiteral("picked"), QStringLiteral("配货完成")},  {QStringLiteral("packed"), QStringLiteral("打包完成")},
        {QStringLiteral("shipped"), QStringLiteral("已发货")},   {QStringLiteral("received"), QStringLiteral("已收货")},
        {QStringLiteral("cancelled"), QStringLiteral("已取消")},
    };
    return statuses;
}

QString h5OrderStatusLabel(const QString &code)
{
    for (const H5OrderStatus &s : h5OrderStatuses())
        if (s.code == code)
            return s.label;
    return QString();
}

QColor h5OrderStatusColor(const QString &code)
{
    const ErpSemanticColors &c = ErpTheme::semantic();
    if (code == QLatin1String("pending"))
        return c.warningColor;
    // These three stages share one colour; only the label tells them apart.
    if (code == QLatin1String("picking") || code == QLatin1String("picked") || code == QLatin1String("packed"))
        return c.infoColor;
    if (code == QLatin1String("shipped") || code == QLatin1String("received"))
        return c.successColor;
    return c.textFaint;
}

H5OrderRow H5OrderRow::fromJson(const QJsonObject &map)
{
    H5OrderRow r;
    r.id = catalog_readers::_int(map.value(QLatin1String("id")));
    r.orderNo = _str(map.value(QLatin1String("order_no")));
    r.customerName = _str(map.value(QLatin1String("customer_name")));
    r.customerPhone = _str(map.value(QLatin1String("customer_phone")));
    r.shippingAddress = _str(map.value(QLatin1String("shipping_address")));
    r.totalAmount = catalog_readers::_double(map.value(QLatin1String("total_amount")));
    r.status = _str(map.value(QLatin1String("status")));
    r.statusLabel = _str(map.value(QLatin1String("status_label")));
    r.createdAt = _str(map.value(QLatin1String("created_at")));
    return r;
}

QString H5OrderRow::label() const
{
    if (!statusLabel.isEmpty())
        return statusLabel;
    // An empty result means the code is not in the table. A row with status "refunding" and no
    // server label therefore reads "refunding".
    const QString known = h5OrderStatusLabel(status);
    if (!known.isEmpty())
        return known;
    return status.isEmpty() ? QStringLiteral("未知") : status;
}

QString H5OrderRow::displayCustomer() const
{
    // The test is on the trimmed text, so a name of blanks counts as missing.
    const QString name = customerName.trimmed();
    return name.isEmpty() ? QStringLiteral("未填收件人") : name;
}

QString H5OrderRow::shownNumber() const
{
    // An order with id 42 and no number reads "#42".
    return orderNo.isEmpty() ? QStringLiteral("#") + QString::number(id) : orderNo;
}
