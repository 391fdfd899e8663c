/*
 * Reads serial-number records from JSON and words their status for two views. SerialRow takes a
 * list entry and SerialLookup the answer about one number, both keeping status codes as text. The
 * ledger and trace texts classify that text through serialStatusKind when they are asked for, so a
 * code without a kind of its own can still be shown.
 */
#include "serial.h"

#include "app/models/biz_extra.h"

using lenient::_obj;
using lenient::_str;

SerialRow SerialRow::fromJson(const QJsonObject &map)
{
    SerialRow r;
    r.serialNo = _str(map.value(QLatin1String("serial_no")));
    r.productName = lenient::_strOr(map.value(QLatin1String("product_name")),
                                    _obj(map.value(QLatin1String("product"))).value("name"));
    // Same preference as for the product: the flat key first, then the "name" inside the nested
    // object.
    r.warehouseName = lenient::_strOr(map.value(QLatin1String("warehouse_name")),
                                      _obj(map.value(QLatin1String("warehouse"))).value("name"));
    r.status = _str(map.value(QLatin1String("status")));
    r.soldAt = _str(map.value(QLatin1String("sold_at")));
    return r;
}

// Codes are compared exactly, with no trimming or case folding, so "Sold" is other. An empty code
// counts as inStock.
SerialStatusKind serialStatusKind(const QString &code)
{
    if (code == QLatin1String("sold"))
        return SerialStatusKind::sold;
    if (code == QLatin1String("returned"))
        return SerialStatusKind::returned;
    if (code == QLatin1String("in_stock") || code.isEmpty())
        return SerialStatusKind::inStock;
    return SerialStatusKind::other;
}

QString serialLedgerText(const QString &code)
{
    switch (serialStatusKind(code)) {
    case SerialStatusKind::sold: return QStringLiteral("已售");
    case SerialStatusKind::returned: return QStringLiteral("已退");
    case SerialStatusKind::inStock: return QStringLiteral("在库");
    case SerialStatusKind::other: break;
    }
    return code;
}

QString serialTraceText(const QString &code)
{
    // Must come before the switch: serialStatusKind puts an empty code under inStock, which would
    // show "在库" instead of the dash.
    if (code.isEmpty())
        return QStringLiteral("—");
    switch (serialStatusKind(code)) {
    case SerialStatusKind::sold: return QStringLiteral("已售出");
    case SerialStatusKind::returned: return QStringLiteral("已退货");
    case SerialStatusKind::inStock: return QStringLiteral("在库");
    case SerialStatusKind::other: break;
    }
    return code;
}

// Status and sale time come from the top level, while the order and customer come from "sale". The
// fields are filled whatever "found" says, so callers have to look at it themselves.
SerialLookup SerialLookup::fromJson(const QJsonObject &map)
{
    const QJsonObject product = _obj(map.value(QLatin1String("product")));
    const QJsonObject warehouse = _obj(map.value(QLatin1String("warehouse")));
    const QJsonObject sale = _obj(map.value(QLatin1String("sale")));
    const QJsonObject warranty = _obj(map.value(QLatin1String("warranty")));
    SerialLookup l;
    l.found = lenient::_bool(map.value(QLatin1String("found")));
    l.serialNo = _str(map.value(QLatin1String("serial_no")));
    l.message = _str(map.value(QLatin1String("message")));
    l.serialStatus = _str(map.value(QLatin1String("serial_status")));
    l.productName = _str(product.value(QLatin1String("name")));
    l.unit = _str(product.value(QLatin1String("unit")));
    l.warehouseName = _str(warehouse.value(QLatin1String("name")));
    l.orderNo = _str(sale.value(QLatin1String("order_no")));
    l.customerName = _str(sale.value(QLatin1String("customer_name")));
    l.customerPhone = _str(sale.value(QLatin1String("customer_phone")));
    l.soldAt = _str(map.value(QLatin1String("sold_at")));
    l.warrantyState = _str(warranty.value(QLatin1String("state")));
    l.warrantyLabel = _str(warranty.value(QLatin1String("label")));
    l.warrantyMonths = lenient::_int(warranty.value(QLatin1String("months")));
    l.warrantyEnd = _str(warranty.value(QLatin1String("expires_at")));
    l.warrantyDaysLeft = lenient::_int(warranty.value(QLatin1String("days_left")));
    return l;
}

bool SerialLookup::inWarranty() const
{
    // The state text alone decides; the end date and the days left are not consulted.
    return warrantyState == QLatin1String("active") || warrantyState == QLatin1String("in_warranty");
}
