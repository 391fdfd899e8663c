// The sample business's stock alerts: the products under their alert line in each warehouse (a rule's lower limit
// where the product has an enabled rule, else the catalogue's alert quantity), the batches of the fresh goods with
// their expiry dates counted from today, and a few alert rules that can be added, changed and removed.
#include "fake_paged_resource.h"
#include "fake_server.h"
#include "sample_business.h"

#include <QDate>
#include <QJsonArray>
#include <QList>

namespace SampleBusiness {

namespace {

// The low-stock list asks the catalogue for ids 1 to 40 in turn and skips the gaps, so a product
// added with a higher id would be missing from that list until this is raised.
constexpr qint64 kLastProduct = 40; // beyond the catalogue's ids

QString warehouseName(qint64 id)
{
    return sampleWarehouseName(id);
}

// Gives an empty object when the state is gone or has no catalogue lookup set, so callers test
// isEmpty() or read absent fields instead of checking the pointer.
QJsonObject productOf(const State *s, qint64 id)
{
    return s && s->product ? s->product(id) : QJsonObject{};
}

// One row of the table below. seed() turns the day offsets into dates, so a batch stays fresh,
// near or expired whatever day the sample clock shows.
struct BatchSeed {
    qint64 product;
    int warehouse;
    const char *batchNo;
    // Counted back from today: 25 is a date 25 days ago.
    int producedDaysAgo;
    int daysLeft; // from today; negative once expired
    double quantity;
    const char *supplier;
};

// clang-format off
const BatchSeed batchSeeds[] = {
    {17, 1, "TR20241101", 25, -2, 18, "天润乳业乌鲁木齐经销部"},
    {17, 2, "TR20241108", 18, 3, 24, "天润乳业乌鲁木齐经销部"},
    {18, 1, "XY20241015", 40, 0, 6, "天润乳业乌鲁木齐经销部"},
    {18, 1, "XY20241030", 25, 12, 14, "天润乳业乌鲁木齐经销部"},
    {19, 2, "KW20241020", 35, -6, 9, "乌苏啤酒新疆经销商"},
    {22, 2, "NG20241118", 3, 1, 18, ""},
    {23, 1, "NGD2024-09", 70, 26, 9, ""},
    {21, 1, "SJ20240801", 110, -15, 6, ""},
    {1, 1, "HZ2024-10A", 40, 150, 46, "若羌红枣合作社"},
    {2, 1, "PTG2024-09", 60, 210, 30, "吐鲁番葡萄干批发行"},
    {6, 2, "GQ2024-08", 90, 45, 6, "喀什干果商行"},
    {24, 1, "XJ2024-06", 150, 20, 15, "昆仑雪菊种植合作社"},
};
// clang-format on

struct Rule {
    // Stays 0 until seed() or create() takes a number from the book.
    qint64 id = 0;
    // read() leaves this alone, so an update cannot move a rule to another product.
    qint64 productId = 0;
    double minQuantity = 0;
    // Empty means no upper limit. When a request sets it, it must be above minQuantity.
    std::optional<double> maxQuantity;
    bool autoReorder = false;
    std::optional<double> reorderQuantity;
    qint64 triggerDays = 0;
    // A rule switched off stays in the book and still blocks a second rule for its product, but
    // lowRows() then uses the catalogue's alert quantity.
    bool enabled = true;
};

// Shared by the handlers installed below. The batches stay as seeded, since no handler writes
// them; the rules change through create(), update() and remove().
struct Book {
    QList<QJsonObject> batches;
    QList<Rule> rules; // newest first
    // Goes up and never back, so the id of a removed rule is not given out again.
    qint64 nextRule = 1;
};

// Near expiry within 30 days: the server's line.
int statusOf(int daysLeft)
{
    // The day of expiry itself still counts as near: -2 gives 2 (expired), 0 and 30 give 1 (near),
    // 31 gives 0.
    return daysLeft < 0 ? 2 : daysLeft <= 30 ? 1 : 0;
}

// Fills a new book once. Names, barcodes and prices are copied into the batches here, so the
// catalogue lookup must be set in the state beforehand, and later changes to it do not reach them.
// A field the catalogue lacks is left out of the batch, as QJsonObject skips undefined values.
void seed(Book &book, const State *s)
{
    const QDate today = sampleNow().date();
    qint64 id = 1;
    for (const BatchSeed &b : batchSeeds) {
        const QJsonObject p = productOf(s, b.product);
        book.batches.append(QJsonObject{{"batch_id", id++},
                                        {"product_id", b.product},
                                        {"product_name", p.value("name")},
                                        {"barcode", p.value("barcode")},
                                        {"category_name", p.value("category").toObject().value("name")},
                                        {"batch_no", QString::fromLatin1(b.batchNo)},
                                        {"produce_date", today.addDays(-b.producedDaysAgo).toString(Qt::ISODate)},
                                        {"expire_date", today.addDays(b.daysLeft).toString(Qt::ISODate)},
                                        {"days_left", b.daysLeft},
                                        {"quantity", sampleQuantity(b.quantity)},
                                        {"cost_price", p.value("cost_price")},
                                        {"supplier_name", QString::fromUtf8(b.supplier)},
                                        {"warehouse_id", b.warehouse},
                                        {"warehouse_name", warehouseName(b.warehouse)},
                                        {"status", statusOf(b.daysLeft)}});
    }
    // Oldest first, so that ids grow with time; listed newest first.
    const Rule seeds[] = {
        {0, 17, 30, 120, true, 48, 3, true},                     // 天润浓缩酸奶
        {0, 22, 20, std::nullopt, true, std::nullopt, 0, true},  // 玫瑰花馕
        {0, 12, 6, 24, false, std::nullopt, 0, true},            // 红花籽油
        {0, 14, 8, 60, true, 20, 2, true},                       // 察布查尔大米
        {0, 26, 5, std::nullopt, false, std::nullopt, 0, false}, // 咸奶茶粉, switched off
    };
    // Each rule is copied because the table is constant, then numbered and put in front: product
    // 17 gets id 1, product 26 gets id 5 and heads the list.
    for (Rule r : seeds) {
        r.id = book.nextRule++;
        book.rules.prepend(r);
    }
}

// Finds the product's rule whether it is enabled or not, or null. The seeds name five different
// products and create() refuses a second rule, so there is at most one match. The pointer leads
// into book.rules and must not be kept across a change to that list.
const Rule *ruleFor(const Book &book, qint64 productId)
{
    for (const Rule &r : book.rules)
        if (r.productId == productId)
            return &r;
    return nullptr;
}

// Writes an unset limit as an explicit JSON null, so the key is still there for the client to
// read.
QJsonValue orNull(const std::optional<double> &v)
{
    return v ? sampleQuantity(*v) : QJsonValue(QJsonValue::Null);
}

// Looks the product up on each call, so a rule shows the catalogue's present name, unlike the
// batches. The nested category is added just when the catalogue has one as an object.
QJsonObject ruleJson(const Rule &r, const State *s)
{
    const QJsonObject p = productOf(s, r.productId);
    QJsonObject product{{"id", r.productId}, {"name", p.value("name")}, {"spec", p.value("spec")}};
    if (p.value("category").isObject())
        product.insert("category", p.value("category"));
    return QJsonObject{{"id", r.id},
                       {"product_id", r.productId},
                       {"min_quantity", sampleQuantity(r.minQuantity)},
                       {"max_quantity", orNull(r.maxQuantity)},
                       {"auto_reorder", r.autoReorder ? 1 : 0},
                       {"reorder_quantity", orNull(r.reorderQuantity)},
                       {"reorder_trigger_days", r.triggerDays},
                       {"status", r.enabled ? 1 : 0},
                       {"product", product}};
}

// The catalogue's stock under its line, one row per product and warehouse.
QList<QJsonObject> lowRows(const Book &book, const State *s, const FakeRequest &r)
{
    // Rows are built on each request from the catalogue's stock entries, in order of product id. A
    // product low in both warehouses gives two rows, and one without stock entries gives none.
    QList<QJsonObject> rows;
    for (qint64 id = 1; id <= kLastProduct; ++id) {
        const QJsonObject p = productOf(s, id);
        if (p.isEmpty())
            continue;
        const Rule *rule = ruleFor(book, id);
        // The limit is chosen per product and used for each of its warehouses on its own, not for
        // their sum. Product 17 has an enabled rule with a minimum of 30; product 26 has a
        // disabled one, so its alert quantity applies.
        const double line = rule && rule->enabled ? rule->minQuantity : p.value("alert_quantity").toDouble();
        for (const QJsonValue &v : p.value("stock").toArray()) {
            const QJsonObject stock = v.toObject();
            const qint64 warehouse = stock.value("warehouse_id").toInteger();
            const double quantity = stock.value("quantity").toDouble();
            // Stock exactly at the limit is not low: with a limit of 30, a quantity of 24 is
            // listed and 30 is not.
            if (quantity >= line)
                continue;
            // The ids are compared as text. Without the parameter both warehouses pass; with an
            // empty one no row does.
            if (r.query.contains("warehouse_id") && QString::number(warehouse) != r.query.value("warehouse_id"))
                continue;
            rows.append(QJsonObject{{"product_id", id},
                                    {"warehouse_id", warehouse},
                                    {"product_name", p.value("name")},
                                    {"product_sku", p.value("spec")},
                                    {"warehouse_name", warehouseName(warehouse)},
                                    {"quantity", sampleQuantity(quantity)},
                                    {"purchase_price", p.value("cost_price")},
                                    {"sale_price", p.value("retail_price")}});
        }
    }
    return rows;
}

// One hit among name, barcode and batch number is enough, in either letter case: "tr2024" finds
// TR20241101 and TR20241108. An empty keyword passes each batch.
bool matches(const QJsonObject &b, const QString &keyword)
{
    if (keyword.isEmpty())
        return true;
    for (const char *key : {"product_name", "barcode", "batch_no"})
        if (b.value(key).toString().contains(keyword, Qt::CaseInsensitive))
            return true;
    return false;
}

// Narrows the batches by warehouse and keyword, counts the near and expired ones, and only then
// applies the filter, so the summary is the same whichever filter is asked for.
FakeResponse expiryAnswer(const Book &book, const FakeRequest &r)
{
    // A missing filter means "warning", near and expired together. An unknown value lists no rows,
    // though the summary is still filled.
    const QString filter = r.query.value("filter", QStringLiteral("warning"));
    const QString keyword = r.query.value("keyword").trimmed();
    QList<QJsonObject> rows;
    qint64 near = 0, expired = 0;
    double nearQty = 0, expiredQty = 0;
    for (const QJsonObject &b : book.batches) {
        if (r.query.contains("warehouse_id") &&
            QString::number(b.value("warehouse_id").toInteger()) != r.query.value("warehouse_id"))
            continue;
        if (!matches(b, keyword))
            continue;
        const int status = b.value("status").toInt();
        // Must stay ahead of the filter below. With the seeds and no other parameters the counts
        // are 6 near and 3 expired, even when the filter is "expired" and lists 3 rows.
        if (status == 1) {
            ++near;
            nearQty += b.value("quantity").toDouble();
        } else if (status == 2) {
            ++expired;
            expiredQty += b.value("quantity").toDouble();
        }
        const bool shown = filter == QLatin1String("all") || (filter == QLatin1String("near") && status == 1) ||
                           (filter == QLatin1String("expired") && status == 2) ||
                           (filter == QLatin1String("warning") && status != 0);
        if (shown)
            rows.append(b);
    }
    // Soonest first.
    std::stable_sort(rows.begin(), rows.end(), [](const QJsonObject &a, const QJsonObject &b) {
        // Expired batches have negative days and so come first: -15, -6, -2, then 0. The sort is
        // stable, so batches with equal days keep their seed order.
        return a.value("days_left").toInt() < b.value("days_left").toInt();
    });
    // This route nests its rows under "items" beside the summary, so the page's "data" and "meta"
    // are taken apart and put together again in that shape.
    const QJsonObject paged = FakePagedResource::page(r, rows);
    const QJsonObject meta = paged.value("meta").toObject();
    return FakeResponse::json(
        QJsonObject{{"data", QJsonObject{{"items", paged.value("data")},
                                         {"total", rows.size()},
                                         {"page", meta.value("current_page")},
                                         {"per_page", meta.value("per_page")},
                                         {"summary", QJsonObject{{"near_expiry", near},
                                                                 {"expired", expired},
                                                                 {"near_expiry_qty", sampleQuantity(nearQty)},
                                                                 {"expired_qty", sampleQuantity(expiredQty)}}}}}});
}

FakeResponse refusal(const QString &message, int status = 422)
{
    return FakeResponse::json(QJsonObject{{"message", message}}, status);
}

// Takes a JSON number and nothing else: null, a missing key and the text "5" all count as not set.
std::optional<double> numberOrNull(const QJsonValue &v)
{
    return v.isDouble() ? std::optional<double>(v.toDouble()) : std::nullopt;
}

// A rule from a body; a refusal's message when it cannot be one.
std::optional<QString> read(Rule &rule, const QJsonObject &body)
{
    // Returns nothing on success and a message on failure. The rule may be half written when the
    // upper limit is refused, so pass one that can be thrown away, as create() and update() do.
    if (!body.value("min_quantity").isDouble() || body.value("min_quantity").toDouble() < 0)
        return QStringLiteral("缺货下限必须是不小于 0 的数字");
    rule.minQuantity = body.value("min_quantity").toDouble();
    rule.maxQuantity = numberOrNull(body.value("max_quantity"));
    // An equal limit is refused too: with a minimum of 10, a maximum of 10 fails and 11 passes.
    // Without a maximum the check is skipped.
    if (rule.maxQuantity && *rule.maxQuantity <= rule.minQuantity)
        return QStringLiteral("积压上限必须大于缺货下限");
    rule.autoReorder = body.value("auto_reorder").toBool();
    rule.reorderQuantity = numberOrNull(body.value("reorder_quantity"));
    rule.triggerDays = body.value("reorder_trigger_days").toInteger();
    // A body without a status gives an enabled rule, whereas one without auto_reorder gives a rule
    // that does not reorder.
    rule.enabled = body.value("status").toBool(true);
    return std::nullopt;
}

// The product must exist and have no rule yet before the limits are read.
FakeResponse create(Book &book, const State *s, const QJsonObject &body)
{
    Rule rule;
    rule.productId = body.value("product_id").toInteger();
    if (productOf(s, rule.productId).isEmpty())
        return refusal(QStringLiteral("商品不存在：#%1").arg(rule.productId));
    if (ruleFor(book, rule.productId))
        return refusal(QStringLiteral("该商品已有预警规则，请编辑已有规则"));
    if (const auto message = read(rule, body))
        return refusal(*message);
    // The number is taken after the last check, so a refused request leaves no gap in the ids.
    rule.id = book.nextRule++;
    book.rules.prepend(rule);
    return FakeResponse::json(QJsonObject{{"message", "预警规则已创建"}, {"data", ruleJson(rule, s)}}, 201);
}

// The leading slash makes field 0 empty, so in "/stock-alert-rules/5" the id is field 2. Text that
// is no number gives 0, which matches no rule since ids start at 1.
qint64 idOfPath(const FakeRequest &r)
{
    return r.path.section(QLatin1Char('/'), 2, 2).toLongLong();
}

FakeResponse update(Book &book, const State *s, const FakeRequest &r)
{
    for (Rule &rule : book.rules) {
        if (rule.id != idOfPath(r))
            continue;
        // The body is read into a copy, so a refusal leaves the stored rule untouched. Optional
        // fields missing from the body fall back to their defaults; they do not keep their old
        // values.
        Rule changed = rule;
        if (const auto message = read(changed, r.json()))
            return refusal(*message);
        rule = changed;
        return FakeResponse::json(QJsonObject{{"message", "预警规则已更新"}, {"data", ruleJson(rule, s)}});
    }
    return refusal(QStringLiteral("预警规则不存在"), 404);
}

FakeResponse remove(Book &book, const FakeRequest &r)
{
    for (qsizetype i = 0; i < book.rules.size(); ++i)
        if (book.rules.at(i).id == idOfPath(r)) {
            // The loop ends here with the return, so the index is not used again on the shortened
            // list.
            book.rules.removeAt(i);
            return FakeResponse::json(QJsonObject{{"message", "预警规则已删除"}});
        }
    return refusal(QStringLiteral("预警规则不存在"), 404);
}

} // namespace

// Seeds one book and hands it to the five routes. The handlers own it together through the shared
// pointer, while the state is held weakly and is not kept alive by them.
void installStockAlerts(FakeServer &server, std::weak_ptr<State> weak)
{
    auto book = std::make_shared<Book>();
    // The temporary shared pointer lasts until seed() returns, so the raw pointer stays valid
    // meanwhile. A state already gone gives null, which productOf() accepts.
    seed(*book, weak.lock().get());

    server.on("GET", "/stock/low", signedIn(weak, [weak, book](const FakeRequest &r) {
                  return FakeResponse::json(FakePagedResource::page(r, lowRows(*book, weak.lock().get(), r)));
              }));
    server.on("GET", "/stock/expire-warning",
              signedIn(weak, [book](const FakeRequest &r) { return expiryAnswer(*book, r); }));
    server.on("GET", "/stock-alert-rules", signedIn(weak, [weak, book](const FakeRequest &r) {
                  QList<QJsonObject> rows;
                  // as_const keeps the loop from detaching, and so copying, the shared list.
                  for (const Rule &rule : std::as_const(book->rules))
                      rows.append(ruleJson(rule, weak.lock().get()));
                  return FakeResponse::json(FakePagedResource::page(r, rows));
              }));
    server.on("POST", "/stock-alert-rules", signedIn(weak, [weak, book](const FakeRequest &r) {
                  return create(*book, weak.lock().get(), r.json());
              }));
    server.on("PUT", "/stock-alert-rules/*",
              signedIn(weak, [weak, book](const FakeRequest &r) { return update(*book, weak.lock().get(), r); }));
    server.on("DELETE", "/stock-alert-rules/*",
              signedIn(weak, [book](const FakeRequest &r) { return remove(*book, r); }));
}

} // namespace SampleBusiness
