/*
 * Turns the server's JSON for barcode totals, barcode lists and product combinations into value
 * structs, and derives the percentages and labels shown for them. The fromJson functions look
 * fields up by key and pass them through tolerant readers, so a missing or malformed field becomes
 * 0, empty text or false instead of an error. Nested lists go through objectsOf first, which keeps
 * elements that are not objects away from the nested fromJson. No state is kept between calls.
 */
#include "barcode_combo.h"

#include "app/models/biz_extra.h"

#include <QJsonArray>

#include <algorithm>
#include <cmath>

namespace catalog_readers {

qint64 _int(const QJsonValue &v)
{
    return lenient::_int(v);
}

double _double(const QJsonValue &v)
{
    return lenient::_dbl(v);
}

std::optional<qint64> _intOrNull(const QJsonValue &v)
{
    const qint64 n = _int(v);
    // 0 doubles as the "no id" mark: 5 and "5" give 5, while 0, "abc" and an absent value give
    // none. Negative ids pass through.
    return n == 0 ? std::nullopt : std::optional<qint64>(n);
}

std::optional<QString> _strOrNull(const QJsonValue &v)
{
    if (v.isUndefined() || v.isNull())
        return std::nullopt;
    // Trimming follows the conversion to text, so a number counts as present (12 gives "12") while
    // a text of blanks gives none.
    const QString text = lenient::_str(v).trimmed();
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

QList<QJsonObject> objectsOf(const QJsonValue &v)
{
    QList<QJsonObject> out;
    if (!v.isArray())
        return out;
    const QJsonArray list = v.toArray();
    out.reserve(list.size());
    for (const QJsonValue &e : list)
        if (e.isObject())
            out.append(e.toObject());
    return out;
}

QList<QJsonObject> dataItems(const QJsonObject &body)
{
    // Without "data" the value is undefined, which is not an object, so the answer yields no rows.
    // A bare list under "data" is refused as well.
    const QJsonValue data = body.value(QStringLiteral("data"));
    if (!data.isObject())
        return {};
    return objectsOf(data.toObject().value(QStringLiteral("items")));
}

} // namespace catalog_readers

using namespace catalog_readers;
using lenient::_str;

qint64 BarcodeStats::coverage() const
{
    // Guards the division below; a negative count from the server ends here too.
    if (products <= 0)
        return 0;
    // The cast to double prevents integer division: 1 of 8 products is 12.5 and gives 13, where
    // integers would give 0.
    return qint64(std::round(double(productsWithBarcode) / double(products) * 100.0));
}

BarcodeStats BarcodeStats::fromJson(const QJsonObject &map)
{
    BarcodeStats s;
    s.products = _int(map.value(QStringLiteral("products")));
    s.productsWithBarcode = _int(map.value(QStringLiteral("products_with_barcode")));
    s.productsWithoutBarcode = _int(map.value(QStringLiteral("products_without_barcode")));
    s.barcodes = _int(map.value(QStringLiteral("barcodes")));
    return s;
}

BarcodeEntry BarcodeEntry::fromJson(const QJsonObject &map)
{
    // Members are filled in declaration order. Barcode and type are both texts, so swapping them
    // in the struct would compile and mix them up.
    return {_str(map.value(QStringLiteral("barcode"))), _str(map.value(QStringLiteral("type"))),
            _double(map.value(QStringLiteral("inner_count")))};
}

BarcodeProductRow BarcodeProductRow::fromJson(const QJsonObject &map)
{
    BarcodeProductRow r;
    r.id = _int(map.value(QStringLiteral("id")));
    r.name = _str(map.value(QStringLiteral("name")));
    r.spec = _str(map.value(QStringLiteral("spec")));
    r.productCode = _str(map.value(QStringLiteral("product_code")));
    r.categoryName = _str(map.value(QStringLiteral("category_name")));
    r.unit = _str(map.value(QStringLiteral("unit")));
    r.stock = _double(map.value(QStringLiteral("stock")));
    // The server's order is kept, because primaryBarcode() takes the first entry.
    for (const QJsonObject &o : objectsOf(map.value(QStringLiteral("barcodes"))))
        r.barcodes.append(BarcodeEntry::fromJson(o));
    return r;
}

ComboItem ComboItem::fromJson(const QJsonObject &map)
{
    ComboItem i;
    i.productName = _str(map.value(QStringLiteral("product_name")));
    i.spec = _str(map.value(QStringLiteral("spec")));
    i.unit = _str(map.value(QStringLiteral("unit")));
    // Read as an integer, so a JSON number 2.5 counts as 2.
    i.quantity = _int(map.value(QStringLiteral("quantity")));
    i.activePrice = _double(map.value(QStringLiteral("active_price")));
    return i;
}

namespace {
// On sale: true, the number 1, the text "1" or the text "active"; anything else, absent included, is off.
bool comboActive(const QJsonValue &v)
{
    if (v.isBool())
        return v.toBool();
    if (v.isDouble())
        return v.toDouble() == 1;
    // Compared as it stands, without the trimming and lower-casing of lenient::_bool: "Active", "
    // 1" and "true" are off here.
    if (v.isString())
        return v.toString() == QLatin1String("1") || v.toString() == QLatin1String("active");
    return false;
}
} // namespace

double ProductCombo::discountRate() const
{
    if (totalPrice <= 0)
        return 1;
    // 80 of 100 gives 0.8; a combination price above the total, such as 120 of 100, is held at 1,
    // and a negative one at 0.
    return std::clamp(comboPrice / totalPrice, 0.0, 1.0);
}

QString ProductCombo::discountLabel() const
{
    // Tested here as well, since discountRate() returns 1 in this case and the label would read
    // "10.0 折".
    if (totalPrice <= 0)
        return QStringLiteral("—");
    return QString::number(discountRate() * 10, 'f', 1) + QStringLiteral(" 折");
}

QString ProductCombo::limitLabel() const
{
    // Zero and negative limits both mean no limit.
    if (limitQty > 0)
        return QStringLiteral("限购 ") + QString::number(limitQty) + QStringLiteral(" 份");
    return QStringLiteral("不限购");
}

ProductCombo ProductCombo::fromJson(const QJsonObject &map)
{
    ProductCombo c;
    c.id = _int(map.value(QStringLiteral("id")));
    c.name = _str(map.value(QStringLiteral("name")));
    c.totalPrice = _double(map.value(QStringLiteral("total_price")));
    c.comboPrice = _double(map.value(QStringLiteral("combo_price")));
    // Taken from the server and not computed from the two prices, so it may differ from their
    // difference.
    c.saveAmount = _double(map.value(QStringLiteral("save_amount")));
    c.limitQty = _int(map.value(QStringLiteral("limit_qty")));
    c.active = comboActive(map.value(QStringLiteral("status")));
    for (const QJsonObject &o : objectsOf(map.value(QStringLiteral("items"))))
        c.items.append(ComboItem::fromJson(o));
    return c;
}
