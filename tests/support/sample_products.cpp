// The sample business's catalogue: a small general store in Urumqi with dried fruit, groceries, drinks and
// household goods, two warehouses, categories, stock, and the writes of the products page and stock dialog.
#include "fake_paged_resource.h"
#include "fake_server.h"
#include "sample_business.h"

#include <QBuffer>
#include <QColor>
#include <QHash>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMap>

#include <algorithm>
#include <cmath>

namespace SampleBusiness {

namespace {

// One product as the handlers keep it in memory. Prices and quantities are plain doubles and turn
// into their wire form only in productJson and the stock list, so comparisons and sums here work
// on raw numbers.
struct SampleProduct {
    qint64 id = 0;
    QString name;
    QString nameUg;
    qint64 categoryId = 0; // 0: none
    QString barcode;
    QString productCode;
    QString spec;
    QString unit;
    double cost = 0;
    double retail = 0;
    double wholesale = 0;
    double labor = 0;
    double huiGou = 0;
    double vipHuiGou = 0;
    double alert = 0;
    bool active = true;
    QStringList tags;
    // The digits after "ok:" become the file name of the picture URL, so "ok:3" is served as
    // 3.png. An empty value gives the product an empty images list.
    QString image; // "ok:<n>", "missing", "unreachable" or empty
    QString desc;
    QString createdAt;
    qint64 storeId = 1;
    // Written only while seeding. Once a stock book is attached, stockOf reads the book instead,
    // so this map keeps the opening quantities and does not follow later movements.
    QMap<qint64, double> stock; // warehouse id -> quantity
};

// Everything the routes share. Each route captures the same shared pointer to one catalogue, so a
// product created or edited through one route shows up at once in the lists, the lookups and the
// stock rows.
struct Catalogue {
    QList<QJsonObject> categories;
    QList<QJsonObject> warehouses;
    // Kept in ascending id order: seeding and creation both append with the next id, and edits
    // replace a product in place. The products list relies on this when it reverses the rows to
    // put the newest first.
    QList<SampleProduct> products;
    // The id the next product will get. It moves on only after a product has been accepted, so a
    // refused creation uses up no number.
    qint64 nextId = 1;
    QString baseUrl;
    // PNG bytes by picture number, filled when a picture is first requested and reused afterwards.
    QHash<int, QByteArray> images;
    // The business's stock book, which the products' stock is read from (the seed's stock when there is none).
    std::weak_ptr<State> state;
};

// Builds a category in its wire form, which is also how it is stored, so the categories route
// returns it unchanged. The parent is null for each one, which makes the list flat.
QJsonObject category(qint64 id, const QString &name, const QString &nameUg, int sort)
{
    return QJsonObject{{"id", id},     {"name", name},  {"name_ug", nameUg}, {"parent_id", QJsonValue()},
                       {"sort", sort}, {"status", true}};
}

QJsonObject warehouse(qint64 id, const QString &name, const QString &code, const QString &address, bool isDefault)
{
    return QJsonObject{{"id", id},           {"name", name},   {"code", code},
                       {"address", address}, {"status", true}, {"is_default", isDefault}};
}

// Fills an empty catalogue. Ids start at 1 and follow the row order, so the product at index i has
// id i + 1; inserting a row in the middle shifts the ids after it and the fixed indexes used at
// the end.
void seed(Catalogue &c)
{
    c.categories = {category(1, "干果特产", "قۇرۇق مېۋە", 1),        category(2, "生鲜果蔬", "يېڭى مېۋە-كۆكتات", 2),
                    category(3, "粮油调味", "ئاشلىق ۋە تېتىتقۇ", 3), category(4, "饮料乳品", "ئىچىملىك", 4),
                    category(5, "休闲零食", "قۇرۇق يېمەكلىك", 5),    category(6, "茶叶冲饮", "چاي", 6),
                    category(7, "日用百货", "كۈندىلىك بۇيۇم", 7)};
    c.warehouses = {warehouse(1, "米东总仓", "WH-01", "乌鲁木齐市米东区古牧地东路 16 号", true),
                    warehouse(2, "旗舰店前仓", "WH-02", "乌鲁木齐市天山区解放北路 88 号", false)};

    // One line of the table below. Text is held as UTF-8 literals and converted in the loop; an
    // empty literal means the product lacks that value, and category 0 means it belongs to none.
    struct Row {
        const char *name;
        const char *nameUg;
        int category;
        const char *barcode;
        const char *spec;
        const char *unit;
        double cost, retail, wholesale, alert, stockMain, stockShop;
        const char *tags;
        const char *image;
    };
    // clang-format off
    const Row rows[] = {
        {"若羌灰枣", "چاقىلىق قىزىل چىلان", 1, "6971234500011", "500g", "袋", 18.5, 29.9, 25, 10, 46, 12, "热销,新疆特产", "ok:0"},
        {"吐鲁番无核白葡萄干", "تۇرپان ئۈزۈم قېقى", 1, "6971234500028", "500g", "袋", 15, 26.8, 22, 10, 30, 8, "新疆特产", "ok:1"},
        {"阿克苏纸皮核桃", "ئاقسۇ ياڭىقى", 1, "6971234500035", "1kg", "袋", 32, 49.9, 42, 8, 18, 4, "热销", "ok:2"},
        {"莎车巴旦木", "يەكەن بادىمى", 1, "6971234500042", "500g", "袋", 38, 59, 52, 6, 5, 0, "", "missing"},
        {"和田骏枣", "خوتەن چىلىنى", 1, "6971234500059", "1kg", "箱", 26, 45, 38, 5, 0, 0, "", ""},
        {"精河枸杞", "", 1, "6971234500066", "250g", "袋", 21, 35, 30, 5, 14, 6, "", ""},
        {"库尔勒香梨", "كورلا خۇشپۇراق نەشپۈتى", 2, "", "散装", "斤", 3.2, 6.8, 5.5, 20, 86.5, 23.5, "当季", "ok:3"},
        {"阿克苏冰糖心苹果", "ئاقسۇ ئالمىسى", 2, "", "散装", "斤", 4.5, 8.8, 7, 20, 120, 15.5, "当季,热销", ""},
        {"哈密瓜", "قوغۇن", 2, "", "约 3kg", "个", 12, 25, 20, 5, 3, 1, "", "unreachable"},
        {"皮牙子", "پىياز", 2, "", "散装", "斤", 1.1, 2.5, 1.8, 30, 140, 20, "", ""},
        {"黄萝卜", "سەۋزە", 2, "", "散装", "斤", 1.4, 3, 2.2, 30, 12, 6, "", ""},
        {"红花籽油", "زەغىر يېغى", 3, "6971234500134", "5L", "桶", 98, 138, 125, 4, 11, 3, "", ""},
        {"天山雪花粉", "ئۇن", 3, "6971234500141", "10kg", "袋", 42, 56, 50, 5, 24, 6, "", ""},
        {"察布查尔大米", "چاپچال گۈرۈچى", 3, "6971234500158", "5kg", "袋", 31, 45, 40, 5, 2, 1, "", ""},
        {"孜然粉", "زىرە", 3, "6971234500165", "100g", "袋", 6.8, 12, 10, 10, 36, 18, "", ""},
        {"手抓饭调料", "پولۇ زىرىۋىرى", 3, "6971234500172", "80g", "袋", 3.5, 6.5, 5.5, 10, 0, -2, "", ""},
        {"天润浓缩酸奶", "قېتىق", 4, "6971234500189", "180g", "杯", 3.6, 6, 5, 24, 60, 24, "冷藏", "ok:4"},
        {"西域春纯牛奶", "سۈت", 4, "6971234500196", "250ml×12", "箱", 36, 52, 46, 6, 20, 5, "", ""},
        {"卡瓦斯", "كاۋاس", 4, "6971234500202", "1.5L", "瓶", 5.2, 9.5, 8, 12, 48, 12, "", ""},
        {"乌苏啤酒", "", 4, "6971234500219", "620ml", "瓶", 4.8, 8, 6.5, 24, 96, 36, "热销", ""},
        {"沙棘汁", "چاقانچاق شەربىتى", 4, "6971234500226", "1L", "瓶", 9, 16.8, 14, 6, 6, 0, "", ""},
        {"玫瑰花馕", "گۈل نان", 5, "6971234500233", "约 200g", "个", 2.5, 5, 4, 20, 0, 18, "现烤", ""},
        {"奶疙瘩", "قۇرۇت", 5, "6971234500240", "250g", "袋", 9.5, 18, 15, 8, 9, 3, "", ""},
        {"昆仑雪菊", "قار چېچىكى", 6, "6971234500257", "50g", "罐", 22, 39, 33, 5, 15, 4, "新疆特产", ""},
        {"伊犁茯砖茶", "خىش چاي", 6, "6971234500264", "1kg", "块", 28, 45, 39, 5, 10, 2, "", ""},
        {"咸奶茶粉", "سۈتلۈك چاي", 6, "6971234500271", "400g", "袋", 14, 24, 20, 6, 0, 0, "", ""},
        {"薰衣草香皂", "لاۋاندا سوپۇنى", 7, "6971234500288", "120g", "块", 4.5, 9.9, 8, 10, 40, 10, "", ""},
        {"洗衣粉", "كىر يۇيۇش پاراشوكى", 7, "6971234500295", "2kg", "袋", 15, 22.9, 19, 6, 16, 4, "", ""},
        {"抽纸", "", 7, "6971234500301", "130 抽×6 包", "提", 11, 16.9, 14, 8, 22, 7, "", ""},
        {"购物袋", "", 7, "", "中号", "个", 0.125, 0.3, 0.2, 100, 2400, 600, "", ""},
        {"散装红糖", "", 0, "", "散装", "斤", 3.8, 6, 5, 10, 25, 0, "", ""},
        // Small appliances sold with a serial number and a warranty.
        {"美的电热水壶 1.5L", "", 7, "6971234500318", "1.5L", "台", 68, 99, 88, 2, 3, 0, "", ""},
        {"苏泊尔电饭煲 4L", "", 7, "6971234500325", "4L", "台", 210, 299, 270, 1, 1, 0, "", ""},
        {"九阳豆浆机", "", 7, "6971234500332", "1.2L", "台", 260, 369, 330, 1, 1, 0, "", ""},
    };
    // clang-format on
    for (const Row &row : rows) {
        SampleProduct p;
        p.id = c.nextId++;
        p.name = QString::fromUtf8(row.name);
        p.nameUg = QString::fromUtf8(row.nameUg);
        p.categoryId = row.category;
        p.barcode = QString::fromUtf8(row.barcode);
        // Pads the id to four digits: id 7 becomes SP0007. The by-code lookup accepts this code as
        // well as the barcode.
        p.productCode = QStringLiteral("SP%1").arg(p.id, 4, 10, QLatin1Char('0'));
        p.spec = QString::fromUtf8(row.spec);
        p.unit = QString::fromUtf8(row.unit);
        p.cost = row.cost;
        p.retail = row.retail;
        p.wholesale = row.wholesale;
        p.alert = row.alert;
        // Two thresholds decide the derived prices, each rounded to one decimal. Retail 29.9 gives
        // huiGou 28.4 (28.405 rounded) and leaves vipHuiGou at 0; retail 49.9 gives 47.4 and 44.9;
        // retail 12 leaves both at 0.
        if (p.retail >= 20) {
            p.huiGou = std::round(p.retail * 0.95 * 10) / 10;
            if (p.retail >= 40)
                p.vipHuiGou = std::round(p.retail * 0.9 * 10) / 10;
        }
        // Skipping empty parts matters for rows without tags: splitting an empty text would
        // otherwise yield one empty tag instead of an empty list.
        p.tags = QString::fromUtf8(row.tags).split(QLatin1Char(','), Qt::SkipEmptyParts);
        p.image = QString::fromUtf8(row.image);
        if (p.categoryId == 1)
            p.desc = QStringLiteral("产地直采，颗粒饱满，开袋即食；请置于阴凉干燥处保存。");
        // Derived from the id so that runs are repeatable and a higher id is a later date, nine
        // days apart. Id 1 gives 2024-01-17T01:52:17, eight days into January plus nine, and 01:30
        // plus 1337 seconds. With 34 rows the added seconds stay within the same day.
        p.createdAt =
            QDateTime(QDate(2024, 1, 8).addDays(int(p.id) * 9), QTime(1, 30).addSecs(int(p.id) * 1337), Qt::UTC)
                .toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.000000Z"));
        p.stock.insert(1, row.stockMain);
        // A zero in the shop column normally means no record there, but products whose id divides
        // by 3 keep a record of zero. So id 4 has a single stock row while id 21 has two, the
        // second with quantity 0, and both shapes can be seen in the lists.
        if (row.stockShop != 0 || p.id % 3 == 0)
            p.stock.insert(2, row.stockShop);
        c.products.append(p);
    }
    // Off sale: seasonal fruit out of season and a discontinued tea.
    c.products[8].active = false;
    // These are positions, not ids: index 8 is id 9, the melon, and index 25 is id 26, the milk
    // tea powder. They must be adjusted when rows are added or moved above them.
    c.products[25].active = false;
    // Service fee on the bulk fruit (cutting and packing).
    c.products[8].labor = 2;
}

// Returns an empty string for an unknown id. applyBody uses that as its test for whether a
// category exists, so a category with an empty name would count as missing.
QString categoryName(const Catalogue &c, qint64 id)
{
    for (const QJsonObject &o : c.categories)
        if (o.value("id").toInteger() == id)
            return o.value("name").toString();
    return {};
}

// Works like categoryName, and the stock adjustment likewise takes an empty result to mean that
// the warehouse does not exist.
QString warehouseName(const Catalogue &c, qint64 id)
{
    for (const QJsonObject &o : c.warehouses)
        if (o.value("id").toInteger() == id)
            return o.value("name").toString();
    return {};
}

// What the warehouses hold of a product: the stock book's records, or the seed's without a book.
QList<std::pair<qint64, double>> stockOf(const Catalogue &c, const SampleProduct &p)
{
    // The book is held weakly, so this also covers a state that has been destroyed: the lock fails
    // and the seeded quantities are used. With a live book its answer stands, even when it has
    // nothing for the product.
    if (const auto s = c.state.lock())
        return s->stock.of(p.id);
    QList<std::pair<qint64, double>> seeded;
    for (auto it = p.stock.cbegin(); it != p.stock.cend(); ++it)
        seeded.append({it.key(), it.value()});
    return seeded;
}

// The wire form of a product, shared by the list, create, edit and by-code routes and by the
// lookup given to the state. Stock is read at the moment of the call, so the result is a snapshot
// that later movements do not change.
QJsonObject productJson(const Catalogue &c, const SampleProduct &p)
{
    QJsonArray stock;
    for (const auto &[warehouse, quantity] : stockOf(c, p)) {
        stock.append(QJsonObject{{"warehouse_id", warehouse},
                                 {"warehouse", QJsonObject{{"id", warehouse}, {"name", warehouseName(c, warehouse)}}},
                                 {"quantity", sampleQuantity(quantity)}});
    }
    // At most one picture is listed, covering three cases a page has to handle: one that loads,
    // one on this server that answers 404 because its name does not end in .png, and one under the
    // key "path" instead of "url" that points to another port.
    QJsonArray images;
    if (p.image.startsWith(QLatin1String("ok:")))
        images.append(QJsonObject{{"url", c.baseUrl + "/sample-images/" + p.image.mid(3) + ".png"}});
    else if (p.image == QLatin1String("missing"))
        images.append(QJsonObject{{"url", c.baseUrl + "/sample-images/missing-" + QString::number(p.id) + ".jpg"}});
    else if (p.image == QLatin1String("unreachable"))
        images.append(QJsonObject{{"path", "http://127.0.0.1:9/uploads/products/" + QString::number(p.id) + ".jpg"}});

    // Missing texts and a missing category are sent as null rather than as an empty string or 0,
    // while unset prices still go out as amounts. A cost of exactly 0.125 bypasses sampleMoney and
    // is sent with its three decimals; the comparison is reliable because 0.125 has an exact
    // binary form.
    QJsonObject o{{"id", p.id},
                  {"store_id", p.storeId},
                  {"name", p.name},
                  {"name_ug", p.nameUg.isEmpty() ? QJsonValue() : QJsonValue(p.nameUg)},
                  {"category_id", p.categoryId > 0 ? QJsonValue(p.categoryId) : QJsonValue()},
                  {"category", p.categoryId > 0 ? QJsonValue(QJsonObject{{"id", p.categoryId},
                                                                         {"name", categoryName(c, p.categoryId)}})
                                                : QJsonValue()},
                  {"barcode", p.barcode.isEmpty() ? QJsonValue() : QJsonValue(p.barcode)},
                  {"product_code", p.productCode.isEmpty() ? QJsonValue() : QJsonValue(p.productCode)},
                  {"spec", p.spec.isEmpty() ? QJsonValue() : QJsonValue(p.spec)},
                  {"unit", p.unit.isEmpty() ? QJsonValue() : QJsonValue(p.unit)},
                  {"cost_price", p.cost == 0.125 ? QJsonValue("0.125") : sampleMoney(p.cost)},
                  {"retail_price", sampleMoney(p.retail)},
                  {"wholesale_price", sampleMoney(p.wholesale)},
                  {"labor_price", sampleMoney(p.labor)},
                  {"hui_gou_price", sampleMoney(p.huiGou)},
                  {"vip_hui_gou_price", sampleMoney(p.vipHuiGou)},
                  {"alert_quantity", sampleQuantity(p.alert)},
                  {"status", p.active},
                  {"stock", stock},
                  {"tags", QJsonArray::fromStringList(p.tags)},
                  {"images", images},
                  {"desc_cn", p.desc.isEmpty() ? QJsonValue() : QJsonValue(p.desc)},
                  {"created_at", p.createdAt}};
    return o;
}

// One page of a list in the server's envelope.
template <typename T, typename ToJson> QJsonObject paged(const FakeRequest &r, const QList<T> &rows, ToJson toJson)
{
    QList<QJsonObject> objects;
    objects.reserve(rows.size());
    for (const T &row : rows)
        objects.append(toJson(row));
    return FakePagedResource::page(r, objects);
}

// Case-insensitive substring search over the names, both codes and the spec. An empty needle
// matches every product, so a request without a search term is not filtered. Callers trim the
// needle first.
bool matches(const SampleProduct &p, const QString &needle)
{
    if (needle.isEmpty())
        return true;
    for (const QString &field : {p.name, p.nameUg, p.barcode, p.productCode, p.spec})
        if (field.contains(needle, Qt::CaseInsensitive))
            return true;
    return false;
}

// The refusal for bad input: status 422, with the message both at the top level and in a
// one-element array under the field's name, so a form can show it next to the right input.
FakeResponse validation(const QString &field, const QString &message)
{
    return FakeResponse::json(QJsonObject{{"message", message}, {"errors", QJsonObject{{field, QJsonArray{message}}}}},
                              422);
}

// Accepts a JSON number or a string holding one, so 12.5 and " 12.5 " both give 12.5. Null, a
// missing key, a boolean, an empty string or text such as "abc" give no value, and so do strings
// that parse to infinity or NaN.
std::optional<double> number(const QJsonValue &v)
{
    if (v.isDouble())
        return v.toDouble();
    if (v.isString()) {
        bool ok = false;
        const double d = v.toString().trimmed().toDouble(&ok);
        if (ok && std::isfinite(d))
            return d;
    }
    return std::nullopt;
}

// Applies an editor's body to a product; answers the refusal, if any.
std::optional<FakeResponse> applyBody(const Catalogue &c, const QJsonObject &body, SampleProduct &p)
{
    const QString name = body.value("name").toString().trimmed();
    if (name.isEmpty())
        return validation("name", "商品名称不能为空");
    // Retail is the one price that must be present and numeric; the others fall back to 0 when
    // missing or unreadable.
    const auto retail = number(body.value("retail_price"));
    if (!retail)
        return validation("retail_price", "零售价必须是数字");
    const QString barcode = body.value("barcode").toString().trimmed();
    // An empty barcode is exempt, since many products have none. Comparing ids lets a product keep
    // its own barcode when it is edited, which is why a new product needs its id before this runs.
    if (!barcode.isEmpty()) {
        for (const SampleProduct &other : c.products)
            if (other.id != p.id && other.barcode == barcode)
                return validation("barcode", "条码 " + barcode + " 已被「" + other.name + "」使用");
    }
    // Null or a missing key clears the category. An id that is given must exist, so 0 or a
    // non-numeric value is refused rather than read as none.
    const QJsonValue cat = body.value("category_id");
    if (!cat.isNull() && !cat.isUndefined() && categoryName(c, cat.toInteger()).isEmpty())
        return validation("category_id", "所选分类不存在");
    p.name = name;
    p.nameUg = body.value("name_ug").toString().trimmed();
    p.categoryId = cat.isNull() || cat.isUndefined() ? 0 : cat.toInteger();
    p.barcode = barcode;
    p.productCode = body.value("product_code").toString().trimmed();
    p.spec = body.value("spec").toString().trimmed();
    p.unit = body.value("unit").toString().trimmed();
    p.cost = number(body.value("cost_price")).value_or(0);
    p.retail = *retail;
    p.wholesale = number(body.value("wholesale_price")).value_or(0);
    p.labor = number(body.value("labor_price")).value_or(0);
    p.alert = number(body.value("alert_quantity")).value_or(0);
    p.desc = body.value("desc_cn").toString().trimmed();
    p.active = body.value("status").toBool(true);
    // Unlike the other fields, a missing store id keeps the current one: store 1 for a new
    // product, the existing store for an edited one.
    if (body.contains("store_id"))
        p.storeId = body.value("store_id").toInteger();
    return std::nullopt;
}

// A product picture drawn from its number: a soft background and a round fruit-like shape.
QByteArray pictureFor(int n)
{
    static const QColor palette[][2] = {{QColor(0xF5E6D3), QColor(0x9B2C2C)},
                                        {QColor(0xEEF4E0), QColor(0x7A8B2E)},
                                        {QColor(0xF2EBDD), QColor(0x8B5E34)},
                                        {QColor(0xF1F6E6), QColor(0xC9B037)},
                                        {QColor(0xE8F1F8), QColor(0xF4F1EA)}};
    // The remainder keeps the index inside the five colour pairs for any n from 0 up; a negative n
    // would index before the array, so callers must rule it out.
    const auto &[bg, fg] = palette[n % 5];
    const int size = 160;
    QImage image(size, size, QImage::Format_ARGB32);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const double dx = x - size * 0.5, dy = y - size * 0.55;
            // Distance from a centre slightly below the middle, scaled so that 1.0 is the edge of
            // the shape. At size 160 the centre is (80, 88) and the radius 51.2 pixels. The
            // background darkens by up to 19 percent towards the bottom.
            const double r = std::sqrt(dx * dx + dy * dy) / (size * 0.32);
            QColor c = bg.darker(100 + y / 8);
            if (r < 1.0) {
                // Brighter towards the upper left and dimmer towards the lower right and the rim.
                // At the centre the factor is 1.25; 20 pixels up and left it is about 1.14, and
                // the same distance down and right about 0.81.
                const double light = std::clamp(1.25 - 0.5 * r - (dx + dy) / (size * 1.5), 0.6, 1.3);
                // Factors above 1 could push a channel past 1.0, which is outside the range
                // fromRgbF takes for ordinary colours, so each channel is capped.
                c = QColor::fromRgbF(std::min(1.0, fg.redF() * light), std::min(1.0, fg.greenF() * light),
                                     std::min(1.0, fg.blueF() * light));
            }
            image.setPixel(x, y, c.rgb());
        }
    }
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

} // namespace

// Seeds the catalogue, copies its opening stock into the state's book, registers the routes and
// finally gives the state a product lookup. The routes own the catalogue through shared pointers
// but hold the state weakly, so they do not keep the state alive.
void installProducts(FakeServer &server, std::weak_ptr<State> weak)
{
    auto catalogue = std::make_shared<Catalogue>();
    catalogue->baseUrl = server.baseUrl();
    seed(*catalogue);
    catalogue->state = weak;
    // The book has to be filled here, because with a live state stockOf no longer looks at the
    // seeded quantities and the seeded products would otherwise show no stock. Zero records are
    // copied too, so they still appear as rows.
    if (auto s = weak.lock())
        for (const SampleProduct &p : catalogue->products)
            for (auto it = p.stock.cbegin(); it != p.stock.cend(); ++it)
                s->stock.onHand.insert({p.id, it.key()}, it.value());

    server.on("GET", "/categories", [weak, catalogue](const FakeRequest &r) {
        // The same guard opens each route except the pictures: a state that is gone gets the same
        // answer as a request that is not authorized, and nothing after the guard has to test s
        // again.
        auto s = weak.lock();
        if (!s || !s->authorized(r))
            return unauthorized();
        return FakeResponse::json(paged(r, catalogue->categories, [](const QJsonObject &o) { return o; }));
    });

    server.on("GET", "/products", [weak, catalogue](const FakeRequest &r) {
        auto s = weak.lock();
        if (!s || !s->authorized(r))
            return unauthorized();
        const QString needle = r.query.value("search").trimmed();
        // Filters stay strings and an empty one is ignored. Category "0" therefore selects the
        // products without a category, and a status other than "0" or "1" lists products both on
        // and off sale.
        const QString category = r.query.value("category_id");
        const QString status = r.query.value("status");
        QList<SampleProduct> rows;
        for (const SampleProduct &p : catalogue->products) {
            if (!matches(p, needle))
                continue;
            if (!category.isEmpty() && QString::number(p.categoryId) != category)
                continue;
            if ((status == QLatin1String("1") && !p.active) || (status == QLatin1String("0") && p.active))
                continue;
            rows.append(p);
        }
        // Newest first, as the server lists them.
        std::reverse(rows.begin(), rows.end());
        const Catalogue &c = *catalogue;
        return FakeResponse::json(paged(r, rows, [&c](const SampleProduct &p) { return productJson(c, p); }));
    });

    server.on("POST", "/products", [weak, catalogue](const FakeRequest &r) {
        auto s = weak.lock();
        if (!s || !s->authorized(r))
            return unauthorized();
        SampleProduct p;
        // The id is only borrowed here, because applyBody needs it for the duplicate barcode
        // check; the counter advances once the body has been accepted.
        p.id = catalogue->nextId;
        p.createdAt = sampleNow().toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.000000Z"));
        if (auto refused = applyBody(*catalogue, r.json(), p))
            return *refused;
        ++catalogue->nextId;
        catalogue->products.append(p);
        return FakeResponse::json(QJsonObject{{"message", "创建成功"}, {"data", productJson(*catalogue, p)}}, 201);
    });

    server.on("PUT", "/products/*", [weak, catalogue](const FakeRequest &r) {
        auto s = weak.lock();
        if (!s || !s->authorized(r))
            return unauthorized();
        bool ok = false;
        // The id is whatever follows the prefix. If it is not a number, ok stays false, the loop
        // skips each product and the request ends in the same 404 as an unknown id.
        const qint64 id = r.path.mid(QStringLiteral("/products/").size()).toLongLong(&ok);
        for (SampleProduct &p : catalogue->products) {
            if (!ok || p.id != id)
                continue;
            // The edit is made on a copy and stored only when accepted, so a refused body cannot
            // leave a half-changed product in the catalogue.
            SampleProduct edited = p;
            if (auto refused = applyBody(*catalogue, r.json(), edited))
                return *refused;
            p = edited;
            return FakeResponse::json(QJsonObject{{"message", "更新成功"}, {"data", productJson(*catalogue, p)}});
        }
        return FakeResponse::json(QJsonObject{{"message", "商品不存在"}}, 404);
    });

    server.on("POST", "/stock/adjust", [weak, catalogue](const FakeRequest &r) {
        auto s = weak.lock();
        if (!s || !s->authorized(r))
            return unauthorized();
        const QJsonObject body = r.json();
        const qint64 productId = body.value("product_id").toInteger();
        const qint64 warehouseId = body.value("warehouse_id").toInteger();
        // The quantity is a signed change, not a new total: 5 adds and -5 removes. The warehouse
        // is checked first, then the quantity, then the product, and the first failure decides
        // which field the refusal names.
        const auto qty = number(body.value("quantity"));
        if (warehouseName(*catalogue, warehouseId).isEmpty())
            return validation("warehouse_id", "仓库不存在");
        if (!qty || *qty == 0)
            return validation("quantity", "调整数量不能为 0");
        for (const SampleProduct &p : catalogue->products) {
            if (p.id != productId)
                continue;
            // Read before the movement, since both the check and the answer build on it. With 46
            // in stock, -46 is accepted and leaves 0, while -50 is refused with a message that
            // shows 46 and 50.
            const double now = s->stock.quantity(productId, warehouseId);
            if (now + *qty < 0)
                return validation("quantity", QStringLiteral("库存不足：%1当前库存 %2，不能减少 %3")
                                                  .arg(warehouseName(*catalogue, warehouseId))
                                                  .arg(now)
                                                  .arg(-*qty));
            // The sign picks the direction label, but the signed quantity itself is passed on. The
            // answer below reports the earlier quantity plus the change and does not read the book
            // again.
            s->moveStock({{productId, warehouseId, *qty, *qty > 0 ? "in" : "out", "adjustment", 0,
                           body.value("reason").toString().trimmed()}});
            return FakeResponse::json(QJsonObject{{"message", "库存已调整"},
                                                  {"data", QJsonObject{{"product_id", productId},
                                                                       {"warehouse_id", warehouseId},
                                                                       {"quantity", sampleQuantity(now + *qty)}}}});
        }
        return validation("product_id", "商品不存在");
    });

    // The stock list: one row per product and warehouse that holds a record.
    server.on("GET", "/stock", [weak, catalogue](const FakeRequest &r) {
        auto s = weak.lock();
        if (!s || !s->authorized(r))
            return unauthorized();
        const QString needle = r.query.value("search").trimmed();
        const QString warehouseFilter = r.query.value("warehouse_id");
        QList<QJsonObject> rows;
        const Catalogue &c = *catalogue;
        for (const SampleProduct &p : c.products) {
            if (!matches(p, needle))
                continue;
            // A product without any record yields no row, and one held in both warehouses yields
            // two. Products off sale are listed as well, since their stock still counts.
            for (const auto &[warehouse, quantity] : stockOf(c, p)) {
                if (!warehouseFilter.isEmpty() && QString::number(warehouse) != warehouseFilter)
                    continue;
                QJsonObject product{{"id", p.id},
                                    {"name", p.name},
                                    {"spec", p.spec},
                                    {"unit", p.unit},
                                    {"barcode", p.barcode},
                                    {"cost_price", sampleMoney(p.cost)},
                                    {"retail_price", sampleMoney(p.retail)}};
                if (p.categoryId > 0)
                    product.insert("category",
                                   QJsonObject{{"id", p.categoryId}, {"name", categoryName(c, p.categoryId)}});
                // The row id joins product and warehouse: product 4 in warehouse 1 becomes 401. It
                // stays unique while warehouse ids are below 100. The total value is cost times
                // quantity, so 5 at 38 gives 190, and a negative quantity gives a negative value.
                rows.append(
                    QJsonObject{{"id", p.id * 100 + warehouse},
                                {"product_id", p.id},
                                {"warehouse_id", warehouse},
                                {"quantity", sampleQuantity(quantity)},
                                {"product_name", p.name},
                                {"product_sku", p.spec},
                                {"warehouse_name", warehouseName(c, warehouse)},
                                {"purchase_price", sampleMoney(p.cost)},
                                {"sale_price", sampleMoney(p.retail)},
                                {"total_value", sampleMoney(p.cost * quantity)},
                                {"product", product},
                                {"warehouse", QJsonObject{{"id", warehouse}, {"name", warehouseName(c, warehouse)}}}});
            }
        }
        return FakeResponse::json(paged(r, rows, [](const QJsonObject &o) { return o; }));
    });

    // The barcode lookup of the till: a product's own code or product number, or the code printed on a pack.
    server.on("POST", "/products/by-code", [weak, catalogue](const FakeRequest &r) {
        auto s = weak.lock();
        if (!s || !s->authorized(r))
            return unauthorized();
        const QString code = r.json().value("barcode").toString().trimmed();
        if (code.isEmpty())
            return validation("barcode", "条码不能为空");
        // A pack's code leads to the single product it contains, found through that product's own
        // barcode. The rate is the number of units in the pack, so scanning the kvass case answers
        // with the bottle and a rate of 6.
        struct Pack {
            const char *code;
            const char *unitCode; // the product's own code
            const char *unit;
            int rate;
        };
        // Cases of beer, yoghurt trays and kvass, each with its own code.
        static const Pack packs[] = {{"26971234500219", "6971234500219", "箱", 12},
                                     {"26971234500189", "6971234500189", "提", 12},
                                     {"26971234500202", "6971234500202", "箱", 6}};
        const Catalogue &c = *catalogue;
        // Pack codes are tried before the products. If no product carries the unit barcode any
        // more, for instance after an edit, the search goes on to the loop below instead of
        // stopping here.
        for (const Pack &pack : packs) {
            if (code != QLatin1String(pack.code))
                continue;
            for (const SampleProduct &p : c.products)
                if (p.barcode == QLatin1String(pack.unitCode))
                    return FakeResponse::json(QJsonObject{{"data", QJsonObject{{"matched", true},
                                                                               {"kind", "box"},
                                                                               {"product", productJson(c, p)},
                                                                               {"unit_name", pack.unit},
                                                                               {"unit_rate", pack.rate},
                                                                               {"box_inner", pack.rate},
                                                                               {"variant_id", QJsonValue()},
                                                                               {"variant", QJsonValue()}}}});
        }
        for (const SampleProduct &p : c.products) {
            // Products off sale are skipped here. The barcode must match exactly, while the
            // product code ignores case, so "sp0007" finds SP0007. The code is known not to be
            // empty by now, so products without a barcode cannot match by accident.
            if (!p.active || (p.barcode != code && p.productCode.compare(code, Qt::CaseInsensitive) != 0))
                continue;
            return FakeResponse::json(QJsonObject{{"data", QJsonObject{{"matched", true},
                                                                       {"kind", "product"},
                                                                       {"product", productJson(c, p)},
                                                                       {"unit_name", p.unit},
                                                                       {"unit_rate", 1},
                                                                       {"box_inner", QJsonValue()},
                                                                       {"variant_id", QJsonValue()},
                                                                       {"variant", QJsonValue()}}}});
        }
        // An unknown code is a normal answer with matched set to false, not a validation error, so
        // a caller has to look at that flag before it reads a product.
        return FakeResponse::json(
            QJsonObject{{"data", QJsonObject{{"matched", false}}}, {"message", "未找到条码对应的商品"}});
    });

    // Product pictures, public like a CDN: a request that carries the console's token is refused, so a page that
    // leaked it would show the fallback picture.
    server.on("GET", "/sample-images/*", [catalogue](const FakeRequest &r) {
        if (!r.header("authorization").isEmpty() || !r.header("x-store-id").isEmpty())
            return FakeResponse::json(QJsonObject{{"message", "图片地址不接受令牌"}}, 403);
        const QString file = r.path.mid(QStringLiteral("/sample-images/").size());
        bool ok = false;
        // Strips the four characters of ".png" when they are there, so "3.png" gives 3. Other
        // names are parsed whole and then fail the suffix test below, as the "missing-" pictures
        // do.
        const int n = file.chopped(file.endsWith(QLatin1String(".png")) ? 4 : 0).toInt(&ok);
        // The limits match the five pictures the palette can draw and keep a negative number away
        // from pictureFor.
        if (!file.endsWith(QLatin1String(".png")) || !ok || n < 0 || n > 4)
            return FakeResponse::raw("not found", "text/plain", 404);
        if (!catalogue->images.contains(n))
            catalogue->images.insert(n, pictureFor(n));
        return FakeResponse::raw(catalogue->images.value(n), "image/png");
    });

    if (auto s = weak.lock()) {
        // Lets code that has only the state obtain a product's JSON by id. The catalogue is held
        // weakly here, so the lookup does not extend its life; an unknown id or a catalogue that
        // is gone gives an empty object.
        s->product = [held = std::weak_ptr<Catalogue>(catalogue)](qint64 id) {
            if (auto c = held.lock())
                for (const SampleProduct &p : c->products)
                    if (p.id == id)
                        return productJson(*c, p);
            return QJsonObject{};
        };
    }
}

// The seeded products as JSON without a server. No state is attached, so stock comes from the
// seed, and since a new catalogue is built on each call, edits made through the routes do not
// show. The order is ascending by id, the reverse of the products route.
QList<QJsonObject> sampleCatalogue()
{
    Catalogue c;
    seed(c);
    QList<QJsonObject> out;
    for (const SampleProduct &p : c.products)
        out.append(productJson(c, p));
    return out;
}

} // namespace SampleBusiness
