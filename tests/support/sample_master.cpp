// The sample business's master data and catalogue views: categories (with sub-categories), suppliers and
// warehouses with their writes, customer reviews, barcode coverage, product combinations, product tags and the
// shop's equipment. Counts and stock agree with the seeded catalogue of sample_products.cpp.
#include "fake_paged_resource.h"
#include "fake_server.h"
#include "sample_business.h"

#include <QDate>
#include <QHash>
#include <QJsonArray>
#include <QMap>

#include <cmath>
#include <functional>
#include <memory>

namespace SampleBusiness {

namespace {

// Builds the 422 answer the write handlers return when they turn a request down. The text is sent
// as "message", and naming a field repeats it under "errors" so a form can mark the input. For
// example refused("设备名称不能为空", "name") also sends {"errors": {"name": ["设备名称不能为空"]}}. Callers
// return it before they change a row, so a refused write leaves the data as it was.
FakeResponse refused(const QString &message, const QString &field = QString())
{
    QJsonObject body{{"message", message}};
    // Refusals about the whole record, such as a delete blocked by sub-categories, pass no field
    // and so carry no "errors" key at all.
    if (!field.isEmpty())
        body.insert("errors", QJsonObject{{field, QJsonArray{message}}});
    return FakeResponse::json(body, 422);
}

// The 404 for an id that matches no row. The argument is the noun alone and the suffix is added
// here, so notFound("套餐") reads "套餐不存在".
FakeResponse notFound(const QString &what)
{
    return FakeResponse::json(QJsonObject{{"message", what + "不存在"}}, 404);
}

// Case-insensitive substring search over several fields of one row; a hit in a single field is
// enough. Values go through QVariant, so numbers are searched as text too, and a missing key reads
// as an empty string that cannot match a non-empty needle.
bool containsAny(const QJsonObject &o, const QStringList &keys, const QString &needle)
{
    // An empty needle accepts every row, so the list handlers can call this without first asking
    // whether a search was sent.
    if (needle.isEmpty())
        return true;
    for (const QString &k : keys)
        if (o.value(k).toVariant().toString().contains(needle, Qt::CaseInsensitive))
            return true;
    return false;
}

// A page of rows at "data" then "items", paging beside them: the envelope of the catalogue views.
QJsonObject itemsEnvelope(const FakeRequest &r, const QList<QJsonObject> &rows, int defaultPerPage)
{
    return FakePagedResource::itemsPage(r, rows, defaultPerPage);
}

// Reads the numeric id that follows a prefix, up to the next slash: "/product-reviews/7/toggle"
// with prefix "/product-reviews/" gives 7. The prefix is cut off by length and not compared, so
// the caller must pass the one its route was registered with, closing slash included.
qint64 idAfter(const QString &path, const QString &prefix)
{
    bool ok = false;
    const qint64 id = path.mid(prefix.size()).section(QLatin1Char('/'), 0, 0).toLongLong(&ok);
    // Seeded ids start at 1 and new ones at 100, so -1 for an empty or non-numeric segment matches
    // none of them and the handlers fall through to their 404.
    return ok ? id : -1;
}

// The mutable data behind the routes. installMaster creates one instance and the handlers share it
// by shared_ptr, so a row created, edited or deleted through one route is seen by the next request
// to any route that reads the same list.
struct Master {
    // Filled first and not written afterwards. The category, warehouse, combo and tag figures are
    // worked out from it, and the barcode routes read it directly.
    QList<QJsonObject> products; // the seeded catalogue
    QList<QJsonObject> categories;
    QList<QJsonObject> suppliers;
    QList<QJsonObject> warehouses;
    // Kept newest first, because the list route sends the rows in stored order.
    QList<QJsonObject> reviews;
    QList<QJsonObject> combos;
    QList<QJsonObject> tags;
    QList<QJsonObject> equipment;
    // One counter for new categories, suppliers, warehouses and equipment. It starts above the
    // seeded numeric ids, so a created row cannot share an id with a seeded one.
    qint64 nextId = 100;
};

// Counts the products placed directly in a category. Products of a sub-category are not added to
// its parent: one filed under category 8 counts for 8 and not for 1. A product without a category
// reads as id 0, which no category has.
int productsIn(const Master &m, qint64 categoryId)
{
    int n = 0;
    for (const QJsonObject &p : m.products)
        if (p.value("category").toObject().value("id").toInteger() == categoryId)
            ++n;
    return n;
}

// Turns the table into category rows and computes each product_count from the catalogue, so
// m.products has to be loaded before this runs.
void seedCategories(Master &m)
{
    struct Row {
        int id;
        // The id of the parent category, 0 for a top-level one. The delete rule relies on this
        // link: row 8 points at 1, so category 1 cannot be deleted while 8 exists.
        int parent;
        int sort;
        const char *name;
        const char *nameUg;
        bool enabled;
    };
    const Row rows[] = {
        {1, 0, 1, "干果特产", "قۇرۇق مېۋە", true},
        {2, 0, 2, "生鲜果蔬", "يېڭى مېۋە-كۆكتات", true},
        {3, 0, 3, "粮油调味", "ئاشلىق ۋە تېتىتقۇ", true},
        {4, 0, 4, "饮料乳品", "ئىچىملىك", true},
        {5, 0, 5, "休闲零食", "قۇرۇق يېمەكلىك", true},
        {6, 0, 6, "茶叶冲饮", "چاي", true},
        {7, 0, 7, "日用百货", "كۈندىلىك بۇيۇم", true},
        {8, 1, 1, "坚果炒货", "ياڭاق", true},
        {9, 4, 1, "鲜奶冷饮", "", true},
        {10, 7, 2, "清洁用品", "تازىلىق بۇيۇملىرى", false},
        {11, 3, 2, "清真调料", "", true},
    };
    // The counts are taken once, here. The handlers send the stored number and do not recount.
    for (const Row &r : rows)
        m.categories.append(QJsonObject{{"id", r.id},
                                        {"name", r.name},
                                        {"name_ug", r.nameUg},
                                        {"parent_id", r.parent},
                                        {"sort", r.sort},
                                        {"product_count", productsIn(m, r.id)},
                                        {"status", r.enabled}});
}

// Ids are handed out in table order from 1, so inserting a row in the middle renumbers the
// suppliers after it. The two rows with no purchases, 6 and 7, are the seeded ones the delete rule
// lets go.
void seedSuppliers(Master &m)
{
    struct Row {
        const char *name, *nameUg, *contact, *phone, *address, *mainProducts, *legal;
        // Money is kept as a number here but sent as a string with two decimals: 3560.4 becomes
        // "3560.40" and the negative balance -320 becomes "-320.00".
        double debt;
        int purchases;
        double amount;
        bool enabled;
    };
    // clang-format off
    const Row rows[] = {
        {"若羌红枣合作社", "چاقىلىق قىزىل چىلان كوپىراتىپى", "买买提·吐尔逊", "13899123456", "若羌县瓦石峡镇", "灰枣 / 骏枣", "吐尔逊·买买提", 12800, 14, 186500, true},
        {"吐鲁番葡萄干批发行", "تۇرپان ئۈزۈم قېقى سودىسى", "热依汗古丽", "13999451208", "吐鲁番市高昌区葡萄沟", "葡萄干", "", 0, 9, 64320.5, true},
        {"天润乳业乌鲁木齐经销部", "تيەنرۇن سۈت مەھسۇلاتلىرى", "王建新", "0991-4638820", "乌鲁木齐市头屯河区", "酸奶 / 牛奶", "王建新", 3560.4, 22, 98740, true},
        {"伊犁粮油贸易公司", "ئىلى ئاشلىق-ماي سودا شىركىتى", "努尔兰", "13779920331", "伊宁市解放西路 12 号", "面粉 / 大米 / 清油", "努尔兰·别克", 26450, 11, 152380, true},
        {"乌苏啤酒新疆经销商", "", "刘海峰", "18699102277", "乌鲁木齐市米东区", "啤酒 / 卡瓦斯", "", 0, 6, 41800, true},
        {"喀什干果商行", "قەشقەر قۇرۇق مېۋە دۇكىنى", "阿不都热合曼", "13565987412", "喀什市吾斯塘博依路", "巴旦木 / 核桃", "", 0, 0, 0, false},
        {"昆仑雪菊种植合作社", "كۇنلۇن قار چېچىكى كوپىراتىپى", "古丽娜尔", "", "和田地区策勒县", "雪菊 / 花茶", "", 0, 0, 0, true},
        {"乌鲁木齐日化批发部", "", "张丽", "0991-2836615", "乌鲁木齐市沙依巴克区西山路", "香皂 / 洗衣粉 / 纸品", "张丽", -320, 5, 18760, true},
    };
    // clang-format on
    qint64 id = 1;
    for (const Row &r : rows)
        m.suppliers.append(QJsonObject{{"id", id++},
                                       {"name", r.name},
                                       {"name_ug", r.nameUg},
                                       {"contact_person", r.contact},
                                       {"phone", r.phone},
                                       {"address", r.address},
                                       {"main_products", r.mainProducts},
                                       {"legal_person", r.legal},
                                       {"debt", QString::number(r.debt, 'f', 2)},
                                       {"purchase_count", r.purchases},
                                       {"purchase_amount", QString::number(r.amount, 'f', 2)},
                                       {"status", r.enabled}});
}

// Adds up the stock lines of the catalogue per warehouse, then builds the two warehouse rows from
// those sums. The result is the opening position; withStock replaces the three stock figures with
// live ones when the master list is requested.
void seedWarehouses(Master &m)
{
    struct Stock {
        double qty = 0;
        double value = 0;
        int skus = 0;
    };
    // Keyed by warehouse id. Indexing creates a zeroed entry on first use, so the loop needs no
    // check for a warehouse it has not met yet.
    QHash<qint64, Stock> stock;
    for (const QJsonObject &p : m.products) {
        const double cost = p.value("cost_price").toString().toDouble();
        for (const QJsonValue &line : p.value("stock").toArray()) {
            const QJsonObject l = line.toObject();
            const double q = l.value("quantity").toDouble();
            Stock &s = stock[l.value("warehouse_id").toInteger()];
            s.qty += q;
            // Each line is rounded to cents before it is added, so the total equals the sum of the
            // rounded line values: 0.3 pieces at 3.33 is 0.999 and adds 1.00. withStock rounds in
            // the same way, which keeps seeded and live values comparable.
            s.value += std::round(q * cost * 100) / 100;
            // A product with a zero line is listed but not held, so it does not count. A negative
            // quantity does count.
            if (q != 0)
                ++s.skus;
        }
    }
    // Holds the sums by reference, so it may only be called while this function runs. Both calls
    // are just below.
    auto row = [&stock](qint64 id, const char *name, const char *nameUg, const char *address, const char *manager,
                        const char *phone, const char *contact, bool zones, bool enabled) {
        // value() returns a zeroed Stock for a warehouse without lines and, unlike indexing,
        // leaves the hash unchanged.
        const Stock s = stock.value(id);
        return QJsonObject{{"id", id},
                           {"name", name},
                           {"name_ug", nameUg},
                           {"address", address},
                           {"manager", manager},
                           {"phone", phone},
                           {"contact_person", contact},
                           {"has_zones", zones},
                           {"status", enabled},
                           {"stock_qty", s.qty},
                           {"stock_value", QString::number(s.value, 'f', 2)},
                           {"sku_count", s.skus},
                           // As the products' sample sends them, for the pages that pick a warehouse.
                           {"code", QStringLiteral("WH-%1").arg(id, 2, 10, QLatin1Char('0'))},
                           {"is_default", id == 1}};
    };
    // The positional arguments end with zones and enabled. The code is derived from the id, padded
    // to two digits ("WH-01", "WH-02"), and warehouse 1 is the default one.
    m.warehouses = {
        row(1, "米东总仓", "مىچۈەن ئامبىرى", "乌鲁木齐市米东区古牧地东路 16 号", "艾力·买买提", "13899001122", "", true,
            true),
        row(2, "旗舰店前仓", "", "乌鲁木齐市天山区解放北路 88 号", "", "0991-2310088", "阿依古丽", false, true)};
}

// A warehouse's stock figures from the stock book: pieces, value at cost, and the products it holds.
QJsonObject withStock(const QJsonObject &warehouse, const Master &m, const State *s)
{
    // With no State there is no stock book, so the figures stored in the row are sent as they are.
    // The pointer is only borrowed: the caller's locked shared_ptr keeps the State alive until
    // this call returns.
    if (!s)
        return warehouse;
    const qint64 id = warehouse.value("id").toInteger();
    double qty = 0, value = 0;
    int skus = 0;
    for (const QJsonObject &p : m.products) {
        // The quantity comes from the stock book and only the cost price from the catalogue, so
        // sales or receipts recorded in the book show up here although m.products still holds the
        // opening stock.
        const double q = s->stock.quantity(p.value("id").toInteger(), id);
        qty += q;
        value += std::round(q * p.value("cost_price").toString().toDouble() * 100) / 100;
        skus += q != 0 ? 1 : 0;
    }
    // Works on a copy, so the stored row keeps its own figures and only the answer carries the
    // live ones.
    QJsonObject o = warehouse;
    o.insert("stock_qty", qty);
    o.insert("stock_value", QString::number(value, 'f', 2));
    o.insert("sku_count", skus);
    return o;
}

// Builds the reviews from oldest to newest with ids from 1. A null product stands for one that has
// been removed and a null customer for a review without a name; both are sent as JSON null, not as
// an empty string.
void seedReviews(Master &m)
{
    struct Row {
        const char *product;
        const char *customer;
        int rating;
        const char *content;
        const char *status;
    };
    // clang-format off
    const Row rows[] = {
        {"若羌灰枣", "古丽米拉", 5, "枣子很甜，个头也大，家里老人很喜欢。", "approved"},
        {"吐鲁番无核白葡萄干", "王女士", 4, "味道不错，就是有几颗偏干。", "approved"},
        {"阿克苏冰糖心苹果", "买买提江", 5, "糖心很明显，脆甜，下次还买。", "pending"},
        {"天润浓缩酸奶", "李先生", 5, "老味道，冰一下更好喝。", "approved"},
        {"库尔勒香梨", "热孜万古丽", 3, "有两个磕碰了，其余都好。", "pending"},
        {"乌苏啤酒", nullptr, 4, "", "approved"},
        {"玫瑰花馕", "阿依努尔", 5, "现烤的很香，玫瑰酱给得足。", "approved"},
        {"手抓饭调料", "赵阿姨", 2, "偏咸了，做抓饭要少放一点。", "rejected"},
        {"红花籽油", "艾克拜尔", 5, "炒菜很香，没有油烟。", "approved"},
        {"昆仑雪菊", "孙老师", 4, "泡出来颜色很好看，味道清香。", "pending"},
        {nullptr, "匿名用户", 1, "送货太慢了。", "rejected"},
        {"阿克苏纸皮核桃", "迪丽娜尔", 5, "皮很薄，手一捏就开。", "approved"},
        {"卡瓦斯", "张先生", 3, "", "approved"},
        {"奶疙瘩", "帕提古丽", 5, "小时候的味道！", "approved"},
        {"和田骏枣", "刘女士", 4, "包装很好，送人有面子。", "pending"},
        {"沙棘汁", "阿卜杜拉", 4, "酸酸甜甜，孩子爱喝。", "approved"},
        {"西域春纯牛奶", "周女士", 5, "日期很新鲜。", "approved"},
        {"孜然粉", "吐尔洪", 5, "烤肉必备，够味。", "approved"},
        {"伊犁茯砖茶", "哈力旦", 4, "煮奶茶正合适。", "pending"},
        {"哈密瓜", "陈先生", 2, "这次的瓜不太甜。", "pending"},
        {"薰衣草香皂", "马丽", 5, "味道淡淡的，很舒服。", "approved"},
        {"察布查尔大米", "尼格拉", 5, "米香浓，做抓饭一绝。", "approved"},
        {"莎车巴旦木", "王先生", 4, "", "approved"},
        {"咸奶茶粉", "努尔古丽", 3, "奶味可以再重一点。", "rejected"},
        {"若羌灰枣", "阿里木", 5, "第三次回购了。", "approved"},
    };
    // clang-format on
    static const QMap<QString, QString> labels{{"pending", "待审核"}, {"approved", "已通过"}, {"rejected", "已拒绝"}};
    qint64 id = 1;
    // Each review is dated from this fixed start by its id: two days plus 3917 seconds per id.
    // Review 1 therefore falls on 2025-02-03 10:17, that is 09:12 plus 1 h 5 min 17 s two days
    // later. Times rise with the ids, so the order of the list and the dates agree.
    const QDateTime start(QDate(2025, 2, 1), QTime(9, 12));
    for (const Row &r : rows) {
        // The null checks are needed because a null C string would not become a JSON null by
        // itself.
        QJsonObject o{{"id", id},
                      {"product_name", r.product ? QJsonValue(r.product) : QJsonValue()},
                      {"customer_name", r.customer ? QJsonValue(r.customer) : QJsonValue()},
                      {"rating", r.rating},
                      {"content", r.content},
                      {"status", r.status},
                      {"status_label", labels.value(r.status)},
                      {"created_at", start.addSecs(id * 86400 * 2 + id * 3917).toString("yyyy-MM-dd HH:mm")},
                      // Reviews of removed products cannot be switched any more.
                      {"can_toggle", r.product != nullptr}};
        m.reviews.prepend(o); // newest first
        ++id;
    }
}

// Returns the first product with exactly this name, or an empty object. Fields of an empty object
// read as missing, so a combo line whose name is not in the catalogue would add a price of 0 to
// the total. The names in seedCombos must therefore match the catalogue to the letter.
QJsonObject findProduct(const Master &m, const QString &name)
{
    for (const QJsonObject &p : m.products)
        if (p.value("name").toString() == name)
            return p;
    return {};
}

// Prices each combo from the catalogue instead of storing totals, so m.products must be loaded
// first and a changed retail price carries through to total_price, save_amount and the item
// prices.
void seedCombos(Master &m)
{
    struct Line {
        const char *product;
        int quantity;
    };
    struct Row {
        const char *name;
        double comboPrice;
        int limit;
        bool onSale;
        QList<Line> lines;
    };
    const QList<Row> rows = {
        {"早餐套餐", 12.8, 2, true, {{"玫瑰花馕", 2}, {"天润浓缩酸奶", 1}}},
        {"新疆干果礼盒",
         139,
         0,
         true,
         {{"若羌灰枣", 1}, {"吐鲁番无核白葡萄干", 1}, {"阿克苏纸皮核桃", 1}, {"莎车巴旦木", 1}}},
        {"抓饭食材包", 56, 5, true, {{"察布查尔大米", 1}, {"黄萝卜", 2}, {"皮牙子", 2}, {"手抓饭调料", 1}}},
        {"夏日冷饮组合", 29.9, 0, true, {{"卡瓦斯", 1}, {"乌苏啤酒", 2}, {"沙棘汁", 1}}},
        {"家清三件套", 52, 0, false, {{"薰衣草香皂", 2}, {"洗衣粉", 1}, {"抽纸", 1}}},
    };
    qint64 id = 1;
    for (const Row &r : rows) {
        QJsonArray items;
        double total = 0;
        for (const Line &l : r.lines) {
            const QJsonObject p = findProduct(m, QString::fromUtf8(l.product));
            const double retail = p.value("retail_price").toString().toDouble();
            const int qty = l.quantity;
            // The total uses the full retail price, while the item's active_price is 90 % of it.
            // With a retail price of 10.00 and a quantity of 2, the total grows by 20.00 and the
            // item shows "9.00", which is per piece.
            total += retail * qty;
            items.append(QJsonObject{{"product_id", p.value("id")},
                                     {"product_name", p.value("name")},
                                     {"spec", p.value("spec")},
                                     {"unit", p.value("unit")},
                                     {"quantity", qty},
                                     {"active_price", QString::number(retail * 0.9, 'f', 2)}});
        }
        // Rounded to cents before the saving is taken, so save_amount equals the difference
        // between the two prices that are sent.
        total = std::round(total * 100) / 100;
        // The saving never goes below zero: a total of 20.00 against a combo price of 12.80 gives
        // "7.20", a total of 12.00 gives "0.00". Status is the number 1 or 0 here, not a boolean
        // as for categories and suppliers, and the combo handlers read and write it as a number.
        m.combos.append(QJsonObject{{"id", id++},
                                    {"name", r.name},
                                    {"total_price", QString::number(total, 'f', 2)},
                                    {"combo_price", QString::number(r.comboPrice, 'f', 2)},
                                    {"save_amount", QString::number(std::max(0.0, total - r.comboPrice), 'f', 2)},
                                    {"limit_qty", r.limit},
                                    {"status", r.onSale ? 1 : 0},
                                    {"image_url", QJsonValue()},
                                    {"start_at", "2025-01-01"},
                                    {"end_at", QJsonValue()},
                                    {"items", items}});
    }
}

// Counts for each tag the products whose "tags" array contains exactly that name. A tag nobody
// uses is still listed, with a count of 0.
void seedTags(Master &m)
{
    // Colours as the web console stores them: with or without "#", any case, now and then a shorthand.
    const QList<QPair<QString, QString>> rows = {
        {"热销", "#E11D48"},     {"新疆特产", "b45309"}, {"当季", " #16A34A "},
        {"冷藏", "#0ea5e9"},     {"现烤", "#C2410C"},    {"清真认证", "#0F766E"},
        {"节日礼盒", "#F59E0B"}, {"临期特价", "#abc"},   {"店长推荐", "purple"}};
    qint64 id = 1;
    for (const auto &[name, colour] : rows) {
        int count = 0;
        for (const QJsonObject &p : m.products)
            if (p.value("tags").toArray().contains(name))
                ++count;
        m.tags.append(QJsonObject{{"id", id++}, {"name", name}, {"color", colour}, {"products_count", count}});
    }
}

// The rows differ on purpose-relevant points: prices appear as strings and as numbers, one id is
// text, the last row has only a few fields, and one warranty end is not a date. Code that reads
// this list has to cope with every one of these shapes.
void seedEquipment(Master &m)
{
    const QDate today = sampleNow().date();
    // Warranty ends are set relative to the sample's own date, so 12 days left or 95 days overdue
    // stays true whatever date sampleNow() returns. Purchase dates are fixed.
    auto day = [&today](int offset) { return today.addDays(offset).toString(Qt::ISODate); };
    m.equipment = {
        QJsonObject{{"id", 1},
                    {"name", "前台收银机 1 号"},
                    {"category", "收银机"},
                    {"brand", "商米"},
                    {"model", "T2s"},
                    {"serial_no", "T2S20230512A1"},
                    {"location", "前台"},
                    {"purchase_price", "3280.00"},
                    {"status", "active"},
                    {"purchase_date", "2023-05-12"},
                    {"warranty_end", day(420)},
                    {"notes", "含客显"}},
        QJsonObject{{"id", 2},
                    {"name", "小票打印机"},
                    {"category", "打印机"},
                    {"brand", "佳博"},
                    {"model", "GP-L80160"},
                    {"serial_no", "GP8016-0931"},
                    {"location", "前台"},
                    {"purchase_price", 468},
                    {"status", "active"},
                    {"purchase_date", "2024-03-01"},
                    {"warranty_end", day(12)}},
        QJsonObject{{"id", 3},
                    {"name", "扫码枪"},
                    {"category", "扫码设备"},
                    {"brand", "霍尼韦尔"},
                    {"model", "1900GSR"},
                    {"serial_no", "HW1900-22817"},
                    {"location", "二号收银台"},
                    {"purchase_price", "899"},
                    {"status", "maintenance"},
                    {"purchase_date", "2021-11-20"},
                    {"warranty_end", day(-95)}},
        QJsonObject{{"id", "ZC-2023/007"},
                    {"name", "电子秤"},
                    {"category", "称重设备"},
                    {"brand", "大华"},
                    {"model", "TM-30A"},
                    {"location", "生鲜区"},
                    {"purchase_price", 1150},
                    {"status", "in_use"},
                    {"purchase_date", "2023-08-15"},
                    {"warranty_end", "2026-08-15T00:00:00+08:00"}},
        QJsonObject{{"id", 5},
                    {"name", "立式冷柜"},
                    {"category", "冷链"},
                    {"brand", "海尔"},
                    {"model", "SC-650"},
                    {"location", "饮料区"},
                    {"purchase_price", 0},
                    {"status", "retired"},
                    {"warranty_end", "不详"}},
        QJsonObject{{"id", 6}, {"name", "监控摄像头"}, {"brand", "海康威视"}, {"serial_no", "DS-2CD1043"}},
    };
}

// The common writes of a master resource: create, partial update and delete, with a refusal hook.
struct MasterResource {
    QString path;
    // Points at a list inside the shared Master and does not own it, so the Master has to outlive
    // the handlers that use it.
    QList<QJsonObject> *rows = nullptr;
    QString kind; // "分类", "供应商", "仓库"
    // The fields the "search" parameter looks through.
    QStringList searchKeys;
    // Returns a refusal to block a delete, or nullopt to allow it. It receives the row after
    // present has run, so it can judge by live figures. Left empty, every delete is allowed.
    std::function<std::optional<FakeResponse>(const QJsonObject &row)> refuseDelete;
    // Runs after the new id is set and before the row is stored, and overwrites what the client
    // sent for those keys. That keeps computed figures such as purchase_count out of the client's
    // hands.
    std::function<void(QJsonObject &row)> fill;                 // defaults of a new record
    // Optional; when it is empty the stored row is sent unchanged. It returns a new object and
    // must not be relied on to update the list.
    std::function<QJsonObject(const QJsonObject &row)> present; // the row as it is sent (live figures)
};

// Registers the list, create, update and delete routes for one resource. The list, update and
// delete handlers capture only the resource description, whose rows pointer leads into the Master;
// it is the create handler's shared_ptr that keeps the Master alive for them. Dropping that
// capture would tie their validity to other routes.
void installResource(FakeServer &server, std::weak_ptr<State> weak, std::shared_ptr<Master> m, MasterResource res)
{
    // The description is moved into shared storage because the four handlers outlive this call and
    // all use the same copy.
    auto r = std::make_shared<MasterResource>(std::move(res));
    server.on("GET", r->path, signedIn(weak, [r](const FakeRequest &q) {
                  const QString needle = q.query.value("search").trimmed();
                  const QString status = q.query.value("status");
                  QList<QJsonObject> rows;
                  for (const QJsonObject &row : *r->rows) {
                      // Live figures are filled in before filtering, so search and status are
                      // applied to the row exactly as it will be sent.
                      const QJsonObject o = r->present ? r->present(row) : row;
                      if (!containsAny(o, r->searchKeys, needle))
                          continue;
                      // These resources keep status as a JSON boolean. QJsonValue::toBool gives
                      // false for a number or a missing key, so a record created without a status
                      // is listed as disabled.
                      const bool enabled = o.value("status").toBool();
                      // "1" keeps enabled rows and "0" disabled ones; with any other value,
                      // including none, both kinds stay.
                      if ((status == "1" && !enabled) || (status == "0" && enabled))
                          continue;
                      rows.append(o);
                  }
                  // Paging comes last, so the page is cut from the filtered rows.
                  return FakeResponse::json(FakePagedResource::page(q, rows));
              }));
    server.on("POST", r->path, signedIn(weak, [r, m](const FakeRequest &q) {
                  QJsonObject body = q.json();
                  // A name made only of spaces counts as empty. This and the duplicate check come
                  // before the id is taken, so refused requests do not use up numbers.
                  if (body.value("name").toString().trimmed().isEmpty())
                      return refused(r->kind + "名称不能为空", "name");
                  // Duplicates are looked for within this resource only, with an exact,
                  // case-sensitive comparison. A supplier and a warehouse may share a name.
                  for (const QJsonObject &o : *r->rows)
                      if (o.value("name").toString() == body.value("name").toString().trimmed())
                          return refused(r->kind + "「" + o.value("name").toString() + "」已存在", "name");
                  // Replaces an id the client may have sent.
                  body.insert("id", m->nextId++);
                  if (r->fill)
                      r->fill(body);
                  r->rows->append(body);
                  return FakeResponse::json(QJsonObject{{"message", "创建成功"}, {"data", body}}, 201);
              }));
    // A partial update: only the keys in the body change. Sending {"status": false} for supplier 3
    // disables it and leaves its name, phone and debt alone.
    server.on("PUT", r->path + "/*", signedIn(weak, [r](const FakeRequest &q) {
                  const qint64 id = idAfter(q.path, r->path + "/");
                  // Iterates by non-const reference, because the row is edited in place inside the
                  // shared list.
                  for (QJsonObject &o : *r->rows) {
                      if (o.value("id").toInteger() != id)
                          continue;
                      const QJsonObject body = q.json();
                      // The name may be left out of a partial update, so it is only checked when
                      // it is present; sending it blank is refused.
                      if (body.contains("name") && body.value("name").toString().trimmed().isEmpty())
                          return refused(r->kind + "名称不能为空", "name");
                      for (auto it = body.begin(); it != body.end(); ++it)
                          o.insert(it.key(), it.value());
                      return FakeResponse::json(QJsonObject{{"message", "更新成功"}, {"data", o}});
                  }
                  return notFound(r->kind);
              }));
    server.on("DELETE", r->path + "/*", signedIn(weak, [r](const FakeRequest &q) {
                  const qint64 id = idAfter(q.path, r->path + "/");
                  for (qsizetype i = 0; i < r->rows->size(); ++i) {
                      if (r->rows->at(i).value("id").toInteger() != id)
                          continue;
                      // The rule sees the presented row. For a warehouse this means the current
                      // sku_count: once the stock book is empty it can be deleted, although the
                      // stored row still shows the opening count.
                      if (r->refuseDelete)
                          if (auto no = r->refuseDelete(r->present ? r->present(r->rows->at(i)) : r->rows->at(i)))
                              return *no;
                      // Removing while looping by index is fine only because the handler returns
                      // right after it.
                      r->rows->removeAt(i);
                      return FakeResponse::json(QJsonObject{{"message", "删除成功"}});
                  }
                  return notFound(r->kind);
              }));
}

} // namespace

// Seeds one Master and registers every route that reads or writes it. The generic resources come
// first, then the option lists, reviews, barcodes, combos, tags and equipment. Handlers share the
// Master strongly but hold the State weakly and lock it per request, so these routes do not keep
// the State alive.
void installMaster(FakeServer &server, std::weak_ptr<State> weak)
{
    auto m = std::make_shared<Master>();
    // Must come before the seeding calls, since categories, warehouses, combos and tags compute
    // their figures from the products. Loaded later, those counts, totals and stock values would
    // all be zero.
    m->products = sampleCatalogue();
    seedCategories(*m);
    seedSuppliers(*m);
    seedWarehouses(*m);
    seedReviews(*m);
    seedCombos(*m);
    seedTags(*m);
    seedEquipment(*m);

    // Categories have no present hook, so rows go out as stored. A new category starts with a
    // product_count of 0, whatever the client sent.
    installResource(server, weak, m,
                    {"/master/categories",
                     &m->categories,
                     "分类",
                     {"name", "name_ug"},
                     [m](const QJsonObject &row) -> std::optional<FakeResponse> {
                         // Looks for a row that names this one as its parent. Category 1 is
                         // refused while 8 is there and can go once 8 has been deleted. Products
                         // in the category do not block the delete.
                         for (const QJsonObject &o : m->categories)
                             if (o.value("parent_id").toInteger() == row.value("id").toInteger())
                                 return refused("该分类下还有子分类，请先删除子分类");
                         return std::nullopt;
                     },
                     [](QJsonObject &row) { row.insert("product_count", 0); }});
    // Suppliers are also searchable by contact person and phone, so part of a number is enough to
    // find one.
    installResource(server, weak, m,
                    {"/master/suppliers",
                     &m->suppliers,
                     "供应商",
                     {"name", "name_ug", "contact_person", "phone"},
                     [](const QJsonObject &row) -> std::optional<FakeResponse> {
                         // A supplier with purchases on record stays, whatever its debt or status.
                         if (row.value("purchase_count").toInt() > 0)
                             return refused("该供应商已有采购单，不能删除");
                         return std::nullopt;
                     },
                     [](QJsonObject &row) {
                         // The amounts are strings with two decimals, the same form seedSuppliers
                         // gives them.
                         row.insert("debt", "0.00");
                         row.insert("purchase_count", 0);
                         row.insert("purchase_amount", "0.00");
                     }});
    // The only resource with a present hook: it locks the State for each row and passes it to
    // withStock, so the list follows the stock book.
    installResource(server, weak, m,
                    {"/master/warehouses",
                     &m->warehouses,
                     "仓库",
                     {"name", "name_ug", "manager", "contact_person"},
                     [](const QJsonObject &row) -> std::optional<FakeResponse> {
                         // Tests the number of products held, not the total quantity. Plus 5 of
                         // one product and minus 5 of another add up to 0 pieces but still count
                         // as 2 and block the delete.
                         if (row.value("sku_count").toInt() > 0)
                             return refused("该仓库还有库存，不能删除");
                         return std::nullopt;
                     },
                     [](QJsonObject &row) {
                         // Figures of a warehouse that has just been created. Later list requests
                         // replace them with those of the stock book as long as the State exists.
                         row.insert("stock_qty", 0);
                         row.insert("stock_value", "0.00");
                         row.insert("sku_count", 0);
                     },
                     [m, weak](const QJsonObject &row) { return withStock(row, *m, weak.lock().get()); }});

    // The order-entry page's option lists: the enabled suppliers, and the warehouses paged at "data"."items"
    // (the till's shift page reads only that shape).
    if (auto s = weak.lock())
        s->suppliers = [held = std::weak_ptr<Master>(m)] {
            // The State's callback holds the Master weakly, so it does not prolong its life, and
            // it yields an empty list once the Master is gone. It returns all suppliers as they
            // stand at the time of the call, disabled ones included; the filter on status is
            // applied only in the route below.
            const auto master = held.lock();
            return master ? master->suppliers : QList<QJsonObject>{};
        };
    // Sends everything on one page and ignores any paging in the request. The rows are read from
    // the live list, so a supplier that was just disabled disappears from the options at once.
    server.on("GET", "/suppliers", signedIn(weak, [m](const FakeRequest &) {
                  QJsonArray rows;
                  for (const QJsonObject &o : m->suppliers)
                      if (o.value("status").toBool())
                          rows.append(o);
                  return FakeResponse::json(QJsonObject{
                      {"data", rows},
                      {"meta",
                       QJsonObject{{"current_page", 1}, {"last_page", 1}, {"per_page", 200}, {"total", rows.size()}}}});
              }));
    // The same idea for warehouses, with rows and paging together inside "data". The rows are sent
    // as stored, without the stock book's figures that the master list adds.
    server.on("GET", "/warehouses", signedIn(weak, [m](const FakeRequest &) {
                  QJsonArray rows;
                  for (const QJsonObject &o : m->warehouses)
                      if (o.value("status").toBool())
                          rows.append(o);
                  return FakeResponse::json(QJsonObject{{"data", QJsonObject{{"items", rows},
                                                                             {"current_page", 1},
                                                                             {"last_page", 1},
                                                                             {"per_page", 200},
                                                                             {"total", rows.size()}}}});
              }));

    // Lists the reviews together with their average and count. Both figures cover every review
    // that passes the filters, not just the page that is sent.
    server.on("GET", "/product-reviews", signedIn(weak, [m](const FakeRequest &r) {
                  const QString status = r.query.value("status");
                  const QString rating = r.query.value("rating");
                  QList<QJsonObject> rows;
                  double sum = 0;
                  for (const QJsonObject &o : m->reviews) {
                      if (!status.isEmpty() && o.value("status").toString() != status)
                          continue;
                      // Compared as text, so "5" selects five-star reviews and an empty parameter
                      // selects all.
                      if (!rating.isEmpty() && QString::number(o.value("rating").toInt()) != rating)
                          continue;
                      rows.append(o);
                      sum += o.value("rating").toInt();
                  }
                  QJsonObject answer = itemsEnvelope(r, rows, 20);
                  // toObject() returns a copy, so the two figures are added to that copy and it is
                  // wrapped in a new "data" object. Inserting alone would not change the answer.
                  QJsonObject data = answer.value("data").toObject();
                  // The average is rounded to two decimals: ratings 5, 4 and 4 give 13 / 3 = 4.33.
                  // With no rows it is 0, which avoids a division by zero.
                  data.insert("avg_rating", rows.isEmpty() ? 0.0 : std::round(sum / double(rows.size()) * 100) / 100);
                  data.insert("review_count", int(rows.size()));
                  return FakeResponse::json(QJsonObject{{"data", data}});
              }));
    // Switches a review between shown and hidden without reading a body. Approved becomes
    // rejected; pending and rejected both become approved. Calling it twice on a pending review
    // therefore leaves it rejected, not pending.
    server.on("POST", "/product-reviews/*", signedIn(weak, [m](const FakeRequest &r) {
                  const qint64 id = idAfter(r.path, "/product-reviews/");
                  for (QJsonObject &o : m->reviews) {
                      // The wildcard route also receives other paths below a review, so the ending
                      // is checked here; anything but "/toggle" ends in the 404.
                      if (o.value("id").toInteger() != id || !r.path.endsWith("/toggle"))
                          continue;
                      // Checked before anything is written, so the review without a product keeps
                      // its status and answers 422.
                      if (!o.value("can_toggle").toBool())
                          return refused("该评价的商品已删除，不能再调整展示");
                      const bool shown = o.value("status").toString() == "approved";
                      o.insert("status", shown ? "rejected" : "approved");
                      // Status and label are stored side by side and sent as they are, so they
                      // must change together. The wording has to match the labels in seedReviews.
                      o.insert("status_label", shown ? "已拒绝" : "已通过");
                      return FakeResponse::json(QJsonObject{{"message", shown ? "已隐藏" : "已展示"}});
                  }
                  return notFound("评价");
              }));

    // Counts coverage over the whole catalogue. Products with and without a barcode always add up
    // to "products", while "barcodes" can exceed the number with one, because some products also
    // have a pack code.
    server.on("GET", "/barcodes/stats", signedIn(weak, [m](const FakeRequest &) {
                  int with = 0, codes = 0;
                  for (const QJsonObject &p : m->products) {
                      const QString code = p.value("barcode").toString();
                      if (code.isEmpty())
                          continue;
                      ++with;
                      // The three endings belong to the unit codes that have an entry in the packs
                      // table of the "/barcodes" route; each counts 2, for the unit and the pack.
                      // A pack code added there needs its ending added here, or this total and the
                      // list disagree.
                      codes += code.endsWith("219") || code.endsWith("189") || code.endsWith("202") ? 2 : 1;
                  }
                  const int all = int(m->products.size());
                  return FakeResponse::json(QJsonObject{{"data", QJsonObject{{"products", all},
                                                                             {"products_with_barcode", with},
                                                                             {"products_without_barcode", all - with},
                                                                             {"barcodes", codes}}}});
              }));
    // Lists products with their codes and current stock. A product without a barcode is still a
    // row, with an empty "barcodes" array, so the page can show what is missing.
    server.on("GET", "/barcodes", signedIn(weak, [m, weak](const FakeRequest &r) {
                  const QString coverage = r.query.value("barcode_status");
                  const QString needle = r.query.value("keyword").trimmed();
                  // The pack codes printed on cases and trays, beside the unit codes.
                  static const QMap<QString, QPair<QString, int>> packs{{"6971234500219", {"26971234500219", 12}},
                                                                        {"6971234500189", {"26971234500189", 12}},
                                                                        {"6971234500202", {"26971234500202", 6}}};
                  QList<QJsonObject> rows;
                  for (const QJsonObject &p : m->products) {
                      const QString code = p.value("barcode").toString();
                      // "has" and "none" are the two coverage filters; any other value leaves all
                      // products in.
                      if ((coverage == "has" && code.isEmpty()) || (coverage == "none" && !code.isEmpty()))
                          continue;
                      // A pack code is not a field of the product, so it is searched separately.
                      // Looking for "26971234500219" finds the product whose unit code is
                      // 6971234500219, although none of its own fields contains that longer
                      // number.
                      if (!needle.isEmpty() && !containsAny(p, {"name", "barcode", "product_code"}, needle) &&
                          !(packs.contains(code) && packs.value(code).first.contains(needle)))
                          continue;
                      QJsonArray codes;
                      if (!code.isEmpty()) {
                          // Code ids are derived from the product id: product 7 gets 70 for the
                          // unit code and 71 for the pack code. This stays unique as long as a
                          // product has no more than ten codes.
                          codes.append(QJsonObject{{"id", p.value("id").toInt() * 10},
                                                   {"barcode", code},
                                                   {"type", "EAN-13"},
                                                   {"kind", "unit"},
                                                   {"inner_count", 1},
                                                   {"status", 1}});
                          // The lookup must be guarded, since value() on a missing key would give
                          // an empty code with a count of 0. The count is the number of units in
                          // the pack, such as 12.
                          if (packs.contains(code))
                              codes.append(QJsonObject{{"id", p.value("id").toInt() * 10 + 1},
                                                       {"barcode", packs.value(code).first},
                                                       {"type", "ITF-14"},
                                                       {"kind", "box"},
                                                       {"inner_count", packs.value(code).second},
                                                       {"status", 1}});
                      }
                      // Adds up the stock book's quantities over all warehouses. If the State is
                      // gone the stock is sent as "0", and the catalogue's opening stock is not
                      // used instead.
                      double stock = 0;
                      if (const auto s = weak.lock())
                          for (const auto &[warehouse, quantity] : s->stock.of(p.value("id").toInteger()))
                              stock += quantity;
                      rows.append(QJsonObject{{"id", p.value("id")},
                                              {"name", p.value("name")},
                                              {"spec", p.value("spec")},
                                              {"product_code", p.value("product_code")},
                                              {"category_name", p.value("category").toObject().value("name")},
                                              {"unit", p.value("unit")},
                                              {"stock", QString::number(stock)},
                                              {"barcodes", codes}});
                  }
                  return FakeResponse::json(itemsEnvelope(r, rows, 30));
              }));

    // Filters by sale status and name. The keyword looks at the combo's own name only, not at the
    // products inside it.
    server.on("GET", "/product-combos", signedIn(weak, [m](const FakeRequest &r) {
                  const QString status = r.query.value("status");
                  const QString needle = r.query.value("keyword").trimmed();
                  QList<QJsonObject> rows;
                  for (const QJsonObject &o : m->combos) {
                      // Compared as a number, because combos store 1 or 0; toBool would read both
                      // as false.
                      const bool onSale = o.value("status").toInt() == 1;
                      if ((status == "1" && !onSale) || (status == "0" && onSale))
                          continue;
                      if (!containsAny(o, {"name"}, needle))
                          continue;
                      rows.append(o);
                  }
                  return FakeResponse::json(itemsEnvelope(r, rows, 50));
              }));
    // Unlike the review toggle, the wanted state comes in the body, so repeating a request gives
    // the same result. The path must still end in "/toggle".
    server.on("POST", "/product-combos/*", signedIn(weak, [m](const FakeRequest &r) {
                  const qint64 id = idAfter(r.path, "/product-combos/");
                  for (QJsonObject &o : m->combos) {
                      if (o.value("id").toInteger() != id || !r.path.endsWith("/toggle"))
                          continue;
                      const QJsonValue status = r.json().value("status");
                      // Only a JSON true or false is accepted. A missing status, 1 or "1" is
                      // refused and the combo stays as it was.
                      if (!status.isBool())
                          return refused("状态必须是布尔值", "status");
                      // Converted back to the number the list filter expects.
                      o.insert("status", status.toBool() ? 1 : 0);
                      return FakeResponse::json(QJsonObject{{"message", status.toBool() ? "已上架" : "已下架"}});
                  }
                  return notFound("套餐");
              }));

    // No filters here. The product counts are the ones taken at seeding.
    server.on("GET", "/product-tags", signedIn(weak, [m](const FakeRequest &r) {
                  return FakeResponse::json(FakePagedResource::page(r, m->tags));
              }));

    // Searches name, brand, model and serial number. Rows that lack some of these fields can still
    // be found by the others.
    server.on("GET", "/equipment", signedIn(weak, [m](const FakeRequest &r) {
                  const QString needle = r.query.value("search").trimmed();
                  QList<QJsonObject> rows;
                  for (const QJsonObject &o : m->equipment)
                      if (containsAny(o, {"name", "brand", "model", "serial_no"}, needle))
                          rows.append(o);
                  const QJsonObject page = FakePagedResource::page(r, rows);
                  // Equipment has its own envelope: the paging keys move from "meta" to the top
                  // level and the rows sit beside them as "items", with no "data" around them.
                  QJsonObject answer = page.value("meta").toObject();
                  answer.insert("items", page.value("data"));
                  return FakeResponse::json(answer);
              }));
    // Takes everything after the prefix as text. idAfter would not do, since it wants a number and
    // stops at a slash: "/equipment/ZC-2023/007" must give "ZC-2023/007". Stored ids are turned
    // into text for the comparison, so 5 matches "5".
    auto equipmentId = [](const FakeRequest &r) { return r.path.mid(QStringLiteral("/equipment/").size()); };
    // The checks shared by create and update. The name is required in both, because an update
    // replaces the whole record. A purchase price may be absent or 0; -1 is refused.
    auto checked = [](const QJsonObject &body) -> std::optional<FakeResponse> {
        if (body.value("name").toString().trimmed().isEmpty())
            return refused("设备名称不能为空", "name");
        if (body.contains("purchase_price") && body.value("purchase_price").toDouble() < 0)
            return refused("购置金额不能为负", "purchase_price");
        return std::nullopt;
    };
    server.on("POST", "/equipment", signedIn(weak, [m, checked](const FakeRequest &r) {
                  QJsonObject body = r.json();
                  if (auto no = checked(body))
                      return *no;
                  body.insert("id", m->nextId++);
                  // New equipment goes to the front and shows up first in the list, while the
                  // generic resources append.
                  m->equipment.prepend(body);
                  return FakeResponse::json(QJsonObject{{"message", "创建成功"}, {"data", body}}, 201);
              }));
    server.on("PUT", "/equipment/*", signedIn(weak, [m, checked, equipmentId](const FakeRequest &r) {
                  for (QJsonObject &o : m->equipment) {
                      if (o.value("id").toVariant().toString() != equipmentId(r))
                          continue;
                      QJsonObject body = r.json();
                      if (auto no = checked(body))
                          return *no;
                      // The body replaces the record, so the stored id is put back first. This
                      // also keeps its type: a text id stays text and a numeric one stays a
                      // number.
                      body.insert("id", o.value("id"));
                      // A full replacement, not a merge as in installResource: fields the body
                      // leaves out, such as notes or location, are gone afterwards, so the client
                      // has to send the complete record.
                      o = body;
                      return FakeResponse::json(QJsonObject{{"message", "更新成功"}, {"data", o}});
                  }
                  return notFound("设备");
              }));
    // Equipment has no delete rule; a matching row is removed whatever its status. The handler
    // returns at once, so the shifted indexes are not used again.
    server.on("DELETE", "/equipment/*", signedIn(weak, [m, equipmentId](const FakeRequest &r) {
                  for (qsizetype i = 0; i < m->equipment.size(); ++i) {
                      if (m->equipment.at(i).value("id").toVariant().toString() != equipmentId(r))
                          continue;
                      m->equipment.removeAt(i);
                      return FakeResponse::json(QJsonObject{{"message", "删除成功"}});
                  }
                  return notFound("设备");
              }));
}

} // namespace SampleBusiness
