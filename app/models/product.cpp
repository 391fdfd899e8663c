/*
 * Builds Product values from server JSON that may carry the same fact in several shapes, and
 * derives stock levels, margins and summaries from them. Product::fromJson drives the reading: the
 * small helpers settle text, ids, status and image, while parseStock and parseTags reduce their
 * variants to plain lists. Unusable values become empty, absent or 0 instead of stopping the read.
 * The stock lines feed totalStock, which productStockLevel compares with the alert quantity, and
 * ProductSummary::of counts the outcome over a list.
 */
#include "product.h"

#include "app/utils/time_text.h"

#include "erp_core/util/json_readers.h"
#include "erp_core/util/number_text.h"

#include <QJsonArray>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace {
// A missing key arrives as Undefined and a JSON null as Null; both count as absent. An empty text,
// 0 and false count as present.
bool present(const QJsonValue &v)
{
    return !v.isNull() && !v.isUndefined();
}

// The text form of a scalar: texts as they are, whole numbers without a fraction (barcodes and codes sent as
// numbers must not turn into "6.9e+12"), other numbers in their text form, flags as "true"/"false".
QString textForm(const QJsonValue &v)
{
    if (v.isString())
        return v.toString();
    if (v.isDouble()) {
        const double d = v.toDouble();
        // The limit is 2^53, up to which a double holds whole numbers exactly. It also keeps
        // infinities and values outside the range of qint64 away from the cast; a NaN already
        // fails the first test.
        if (std::trunc(d) == d && std::fabs(d) <= 9007199254740992.0)
            return QString::number(qint64(d));
        return numberText(d);
    }
    if (v.isBool())
        return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    // Null, missing, list and object values all give the empty text, so callers that must tell
    // absence apart check for it first.
    return QString();
}

// An optional text field: absent for null or a missing key, else its text form.
std::optional<QString> optText(const QJsonValue &v)
{
    // An empty text is not absent: it is stored as an empty value, which is why displayBarcode
    // tests for both.
    if (!present(v) || v.isArray() || v.isObject())
        return std::nullopt;
    return textForm(v);
}

// An id: a number truncated toward zero (a numeric text is read the same way); absent otherwise.
std::optional<qint64> optId(const QJsonValue &v)
{
    const auto d = jsonDoubleOrNull(v);
    if (!d)
        return std::nullopt;
    return wholeNumber(*d);
}

// false is off sale; true or absent is on sale. Servers that send the flag as 0/1 or "0"/"1" read the same.
ProductStatus readStatus(const QJsonValue &v)
{
    if (v.isBool())
        return v.toBool() ? ProductStatus::active : ProductStatus::inactive;
    if (v.isDouble())
        return v.toDouble() != 0 ? ProductStatus::active : ProductStatus::inactive;
    if (v.isString()) {
        const QString t = v.toString().trimmed().toLower();
        // Only these two spellings, trimmed and in any letter case, mean off sale; other texts,
        // the empty one included, fall through to active.
        if (t == QLatin1String("0") || t == QLatin1String("false"))
            return ProductStatus::inactive;
    }
    return ProductStatus::active;
}

// Only the first entry of the list is looked at; when it has no usable address, later images are
// not tried.
std::optional<QString> firstImage(const QJsonValue &images)
{
    if (!images.isArray() || images.toArray().isEmpty())
        return std::nullopt;
    const QJsonValue first = images.toArray().at(0);
    std::optional<QString> url;
    if (first.isObject()) {
        const QJsonObject o = first.toObject();
        // The first key that is present decides, even when its text is blank: a blank "url" beside
        // a filled "path" ends as no image.
        for (const char *key : {"url", "path", "image_path"}) {
            if (present(o.value(QLatin1String(key)))) {
                url = textForm(o.value(QLatin1String(key)));
                break;
            }
        }
    } else if (first.isString()) {
        url = first.toString();
    }
    if (url && url->trimmed().isEmpty())
        return std::nullopt;
    return url;
}
} // namespace

double topLevelNum(const QJsonValue &value)
{
    if (!present(value))
        return 0;
    if (value.isDouble()) {
        const double d = value.toDouble();
        // A non-finite number becomes 0, since a single one would spoil the stock totals and the
        // price comparisons built on this reader.
        return std::isfinite(d) ? d : 0;
    }
    if (value.isString())
        return parseDecimalText(value.toString().trimmed()).value_or(0);
    return 0; // a flag, a list or an object has no numeric text form
}

QString productStatusLabel(ProductStatus status)
{
    return status == ProductStatus::active ? QStringLiteral("在售") : QStringLiteral("下架");
}

ProductStockLine ProductStockLine::fromJson(const QJsonObject &json)
{
    ProductStockLine line;
    const QJsonValue warehouse = json.value(QLatin1String("warehouse"));
    // The nested warehouse's name goes before the flat "warehouse_name", and the default name is
    // used only when both are absent or null. An empty name that was sent is kept.
    if (warehouse.isObject() && present(warehouse.toObject().value(QLatin1String("name"))))
        line.warehouseName = textForm(warehouse.toObject().value(QLatin1String("name")));
    else if (present(json.value(QLatin1String("warehouse_name"))))
        line.warehouseName = textForm(json.value(QLatin1String("warehouse_name")));
    else
        line.warehouseName = QStringLiteral("默认仓");
    for (const char *key : {"quantity", "stock", "qty"}) {
        const QJsonValue q = json.value(QLatin1String(key));
        // Presence decides, not the amount: "quantity" 0 beside "stock" 5 gives 0. A present value
        // that does not read gives 0 as well.
        if (present(q)) {
            line.quantity = topLevelNum(q);
            break;
        }
    }
    return line;
}

ProductCategory ProductCategory::fromJson(const QJsonObject &json)
{
    return ProductCategory{optId(json.value(QLatin1String("id"))).value_or(0),
                           textForm(json.value(QLatin1String("name")))};
}

ProductStockLevel productStockLevel(double totalStock, double alertQuantity)
{
    // This test has to come first, because a total of 0 would also pass the low test below. With
    // an alert quantity of 10, a total of 0 is out, 10 is low and 10.5 is normal. With an alert
    // quantity of 0 nothing is ever low.
    if (totalStock <= 0)
        return ProductStockLevel::out;
    if (totalStock <= alertQuantity)
        return ProductStockLevel::low;
    return ProductStockLevel::normal;
}

ProductSummary ProductSummary::of(const QList<Product> &products)
{
    ProductSummary s;
    for (const Product &p : products) {
        // Each product falls into exactly one level and so raises exactly one count. The level
        // comes from the total over all its stock lines, so one empty warehouse does not make a
        // product count as out.
        switch (productStockLevel(p.totalStock(), p.alertQuantity)) {
        case ProductStockLevel::out: ++s.out; break;
        case ProductStockLevel::low: ++s.low; break;
        case ProductStockLevel::normal: ++s.normal; break;
        }
    }
    return s;
}

double Product::totalStock() const
{
    // Negative lines reduce the total: 5 in one warehouse and -2 in another give 3. A product
    // without stock lines totals 0 and is therefore out of stock.
    double t = 0;
    for (const ProductStockLine &line : stock)
        t += line.quantity;
    return t;
}

std::optional<double> Product::grossMarginRate() const
{
    // A retail price of 0 would divide by zero, and a cost that was never sent reads as 0 and
    // would show a false margin of 100 percent; both give no rate.
    if (retailPrice <= 0 || costPrice <= 0)
        return std::nullopt;
    // The margin is a share of the selling price, not a markup on cost: retail 100 and cost 60
    // give 40. Selling below cost gives a negative rate, such as -20 for a cost of 120.
    return (retailPrice - costPrice) / retailPrice * 100;
}

QString Product::displayBarcode() const
{
    return barcode && !barcode->isEmpty() ? *barcode : QStringLiteral("—");
}

QList<ProductStockLine> Product::parseStock(const QJsonObject &json)
{
    QList<ProductStockLine> lines;
    const QJsonValue s = json.value(QLatin1String("stock"));
    // A list settles the matter even when it is empty; "multi_warehouse_data" is read only when
    // "stock" is neither a list nor an object. Entries that are not objects are skipped.
    if (s.isArray()) {
        for (const QJsonValue &e : s.toArray()) {
            if (e.isObject())
                lines.append(ProductStockLine::fromJson(e.toObject()));
        }
        return lines;
    }
    if (s.isObject()) {
        lines.append(ProductStockLine::fromJson(s.toObject()));
        return lines;
    }
    const QJsonValue m = json.value(QLatin1String("multi_warehouse_data"));
    if (!m.isObject())
        return lines;
    const QJsonObject map = m.toObject();
    // A JSON object reaches us with its keys sorted as texts, so the server's order is lost; warehouse ids
    // are put back in numeric order ("10" after "9"), other keys stay in text order.
    QStringList keys = map.keys();
    // Every key must read as an integer before the numeric sort may run, because the comparison
    // dereferences the parsed values unchecked. One key that does not read leaves the whole map in
    // text order.
    const bool numeric = std::all_of(keys.cbegin(), keys.cend(),
                                     [](const QString &k) { return parseIntegerText(k, false).has_value(); });
    if (numeric) {
        std::stable_sort(keys.begin(), keys.end(), [](const QString &a, const QString &b) {
            return *parseIntegerText(a, false) < *parseIntegerText(b, false);
        });
    }
    // The map offers only its keys, so the line's name is built from the key: "3" becomes "仓 3".
    // The value has to be the quantity itself; a nested object would read as 0.
    for (const QString &key : keys)
        lines.append(ProductStockLine{QStringLiteral("仓 ") + key, topLevelNum(map.value(key))});
    return lines;
}

QStringList Product::parseTags(const QJsonValue &value)
{
    QStringList tags;
    if (!present(value))
        return tags;
    if (value.isArray()) {
        // Entries of a real list keep their surrounding spaces and their commas; only empty ones
        // are dropped, along with nulls, lists and objects, whose text form is empty.
        for (const QJsonValue &e : value.toArray()) {
            const QString t = textForm(e);
            if (!t.isEmpty())
                tags.append(t);
        }
        return tags;
    }
    QString text = textForm(value).trimmed();
    if (text.isEmpty())
        return tags;
    // A text may itself be a written-out list. ["new", "hot"] loses its brackets, is split at the
    // comma and has its quotes and spaces removed, giving new and hot. A plain text such as new,
    // hot takes the same path, but quotes in it are kept as part of the tag.
    const bool bracketed = text.startsWith(QLatin1Char('[')) && text.endsWith(QLatin1Char(']'));
    if (bracketed)
        text = text.mid(1, text.size() - 2);
    for (QString piece : text.split(QLatin1Char(','))) {
        if (bracketed)
            piece.remove(QLatin1Char('"'));
        piece = piece.trimmed();
        // Empty pieces from doubled or trailing commas are dropped; repeated tags are kept.
        if (!piece.isEmpty())
            tags.append(piece);
    }
    return tags;
}

Product Product::fromJson(const QJsonObject &json)
{
    Product p;
    // A product without a readable id gets 0, so 0 cannot be told apart from a missing id
    // afterwards.
    p.id = optId(json.value(QLatin1String("id"))).value_or(0);
    p.name = textForm(json.value(QLatin1String("name")));
    p.nameUg = optText(json.value(QLatin1String("name_ug")));

    const QJsonValue category = json.value(QLatin1String("category"));
    p.categoryId = optId(json.value(QLatin1String("category_id")));
    // The product's own "category_id" wins; the nested object's id only fills in when that one is
    // absent or does not read. The category's name comes from the nested object alone.
    if (!p.categoryId && category.isObject())
        p.categoryId = optId(category.toObject().value(QLatin1String("id")));
    if (category.isObject())
        p.categoryName = textForm(category.toObject().value(QLatin1String("name")));

    p.barcode = optText(json.value(QLatin1String("barcode")));
    p.productCode = optText(json.value(QLatin1String("product_code")));
    p.spec = optText(json.value(QLatin1String("spec")));
    p.unit = optText(json.value(QLatin1String("unit")));
    p.descCn = optText(json.value(QLatin1String("desc_cn")));

    p.costPrice = topLevelNum(json.value(QLatin1String("cost_price")));
    p.retailPrice = topLevelNum(json.value(QLatin1String("retail_price")));
    p.wholesalePrice = topLevelNum(json.value(QLatin1String("wholesale_price")));
    p.laborPrice = topLevelNum(json.value(QLatin1String("labor_price")));
    p.huiGouPrice = topLevelNum(json.value(QLatin1String("hui_gou_price")));
    p.vipHuiGouPrice = topLevelNum(json.value(QLatin1String("vip_hui_gou_price")));
    p.alertQuantity = topLevelNum(json.value(QLatin1String("alert_quantity")));

    p.status = readStatus(json.value(QLatin1String("status")));
    // The whole object is passed, not one value, because the stock may sit under either of two
    // keys.
    p.stock = parseStock(json);
    p.tags = parseTags(json.value(QLatin1String("tags")));
    p.imageUrl = firstImage(json.value(QLatin1String("images")));
    // A missing or null time reaches parseServerTime as the empty text.
    p.createdAt = parseServerTime(textForm(json.value(QLatin1String("created_at"))));
    return p;
}
