// The sample business's stock reports, batches and serial numbers. The reports are worked out from the
// catalogue's cost prices and the stock book, as the server works them out from the books: the ABC classes by stock
// value, the turnover per category over a year of made-up sales, and the products that have not sold for 90
// days. Batches are dated around today, so that some are near expiry or past it; serial numbers belong to the
// catalogue's small appliances, a few of them sold to customers of the customer list with a warranty.
#include "fake_server.h"
#include "sample_business.h"

#include <QDate>
#include <QJsonArray>
#include <QMap>

#include <algorithm>

namespace SampleBusiness {

namespace {

// A product with its stock added up over the warehouses and that stock's value at cost. The three
// stock reports read these rows from stocked(), so their quantities and values agree.
struct Stocked {
    QJsonObject product;
    double quantity = 0;
    double value = 0;
};

double totalStock(const QJsonObject &product)
{
    double sum = 0;
    for (const QJsonValue &v : product.value("stock").toArray())
        sum += v.toObject().value("quantity").toDouble();
    return sum;
}

// The catalogue's products as they stand now (their stock from the stock book), the seed's without a business.
QList<QJsonObject> products(const State *s)
{
    QList<QJsonObject> out;
    for (const QJsonObject &seeded : sampleCatalogue()) {
        // Both the business and its product hook may be absent, and the hook may not know the id.
        // In each case the seeded product is used, so the list keeps the catalogue's length and
        // order.
        const QJsonObject live = s && s->product ? s->product(seeded.value("id").toInteger()) : QJsonObject{};
        out.append(live.isEmpty() ? seeded : live);
    }
    return out;
}

// Prices come as text ("12.50", as sampleMoney writes them) or as plain numbers. Text that is no
// number gives 0, and stocked() then leaves the product out.
double number(const QJsonValue &v)
{
    return v.isString() ? v.toString().toDouble() : v.toDouble();
}

// Every product with stock and a cost, highest stock value first.
QList<Stocked> stocked(const State *s)
{
    QList<Stocked> out;
    for (const QJsonObject &p : products(s)) {
        const double qty = totalStock(p);
        const double value = qty * number(p.value("cost_price"));
        // Rows without stock or without a cost are dropped here, so the reports may divide by a
        // row's value, and a grand total of 0 means there are no rows.
        if (qty > 0 && value > 0)
            out.append({p, qty, value});
    }
    // The stable sort leaves products of equal value in catalogue order. Ranks, ABC classes and
    // the choice in deadReport depend on the position, so they stay the same from one request to
    // the next.
    std::stable_sort(out.begin(), out.end(), [](const Stocked &a, const Stocked &b) { return a.value > b.value; });
    return out;
}

QString categoryOf(const QJsonObject &product)
{
    const QString name = product.value("category").toObject().value("name").toString();
    return name.isEmpty() ? QStringLiteral("未分类") : name;
}

// Goes over the rows twice: first for the grand total, then from the highest value down to give
// each product its rank and class by the running share.
QJsonObject abcReport(const State *s)
{
    const QList<Stocked> rows = stocked(s);
    double grand = 0;
    for (const Stocked &s : rows)
        grand += s.value;
    // A QMap is walked in key order, so the class totals come out as A, B, C. A class that no
    // product fell into is missing from the list.
    QMap<QString, std::pair<int, double>> groups;
    QJsonArray items;
    double running = 0;
    int rank = 0;
    for (const Stocked &s : rows) {
        // The class by where the product's value ends on the running share: A to 80 %, B to 95 %.
        const double before = grand > 0 ? running / grand : 0;
        // Added only after the share before this product was taken, so the class depends on the
        // products ahead of it. With values 700, 200, 60 and 40 the shares before are 0, 0.70,
        // 0.90 and 0.96, which gives A, A, B and C. The product that crosses 80 % is therefore
        // still an A, and the first one is an A however large it is.
        running += s.value;
        const QString cls = before < 0.80   ? QStringLiteral("A")
                            : before < 0.95 ? QStringLiteral("B")
                                            : QStringLiteral("C");
        groups[cls].first += 1;
        groups[cls].second += s.value;
        const QJsonValue category = s.product.value("category");
        items.append(QJsonObject{{"id", s.product.value("id")},
                                 {"rank", ++rank},
                                 {"name", s.product.value("name")},
                                 {"spec", s.product.value("spec")},
                                 {"barcode", s.product.value("barcode")},
                                 {"category", category},
                                 {"cost_price", s.product.value("cost_price")},
                                 {"total_qty", sampleQuantity(s.quantity)},
                                 {"total_value", sampleMoney(s.value)},
                                 {"abc", cls}});
    }
    // The share is rounded to one decimal by way of tenths of a percent: 0.3333 becomes 333 and
    // then 33.3. The shares are rounded one by one, so they need not add up to exactly 100.
    QJsonArray categories;
    for (auto it = groups.cbegin(); it != groups.cend(); ++it)
        categories.append(QJsonObject{{"slug", it.key().toLower()},
                                      {"count", it.value().first},
                                      {"value", sampleMoney(it.value().second)},
                                      {"pct", grand > 0 ? qRound(it.value().second / grand * 1000) / 10.0 : 0}});
    return QJsonObject{{"categories", categories},
                       {"items", items},
                       {"grand_total", sampleMoney(grand)},
                       {"total_count", rows.size()},
                       {"total_qty", 0}};
}

// Works backwards from the stock: the cost of sales is the category's present stock value times a
// yearly factor, so the turnover shown for a category is that factor again.
QJsonObject turnoverReport(const State *state)
{
    // A year of cost of sales per category, as a multiple of what it holds now.
    const QMap<QString, double> yearly{{"干果", 5.2}, {"饮料", 8.4}, {"粮油", 3.1}, {"日用百货", 1.4}, {"未分类", 0}};
    QMap<QString, double> inventory;
    for (const Stocked &s : stocked(state))
        inventory[categoryOf(s.product)] += s.value;
    QJsonArray items;
    double cogsTotal = 0;
    double invTotal = 0;
    int id = 0;
    for (auto it = inventory.cbegin(); it != inventory.cend(); ++it) {
        // Here id still counts the categories before this one. A category outside the table gets
        // 1.7, 2.6 or 3.5 by its place in key order, so its factor can move when another category
        // appears or goes.
        const double factor = yearly.value(it.key(), 1.7 + 0.9 * (id % 3));
        const double cogs = it.value() * factor;
        cogsTotal += cogs;
        invTotal += it.value();
        items.append(QJsonObject{{"id", ++id},
                                 {"name", it.key()},
                                 {"cogs", sampleMoney(cogs)},
                                 {"avg_inventory", sampleMoney(it.value())},
                                 {"turnover", QString::number(it.value() > 0 ? cogs / it.value() : 0, 'f', 2)}});
    }
    // The total is weighted by stock value and is not the mean of the rows. 100 of 干果 and 300 of
    // 饮料 give 520 + 2520 = 3040 of sales over 400 of stock, so 7.6. It is sent as a number, while
    // the rows send theirs as text with two decimals.
    return QJsonObject{{"items", items},
                       {"total_cogs", sampleMoney(cogsTotal)},
                       {"total_avg_inventory", sampleMoney(invTotal)},
                       {"total_turnover", invTotal > 0 ? qRound(cogsTotal / invTotal * 100) / 100.0 : 0}};
}

QJsonObject deadReport(const State *state)
{
    // Every third stocked product has not sold for 90 days.
    QJsonArray items;
    int n = 0;
    const QList<Stocked> rows = stocked(state);
    // Picks the positions 1, 4, 7 and so on of the value order, that is the second, fifth and
    // eighth most valuable product. With fewer than two stocked products the report is empty.
    for (int i = 0; i < rows.size(); ++i) {
        if (i % 3 != 1)
            continue;
        const Stocked &s = rows[i];
        ++n;
        items.append(QJsonObject{{"id", s.product.value("id")},
                                 {"name", s.product.value("name")},
                                 {"spec", s.product.value("spec")},
                                 {"category_name", categoryOf(s.product)},
                                 {"cost_price", s.product.value("cost_price")},
                                 {"total_qty", sampleQuantity(s.quantity)},
                                 {"total_value", sampleMoney(s.value)},
                                 {"alert_quantity", s.product.value("alert_quantity")}});
    }
    return QJsonObject{{"items", items}, {"total_count", n}};
}

// Gives the first products of the catalogue one batch each, whether or not they have stock. The
// dates are counted from sampleNow(), so the mix of expired, nearly expired and fresh batches
// holds on whatever day it runs.
QJsonArray batches(const State *s)
{
    const QDate today = sampleNow().date();
    // Days to expiry of each batch in turn; none for a batch received without dates.
    const int offsets[] = {-12, 3, 18, 29, 45, 90, 160, 240, 365, 7, -2, 120};
    QJsonArray out;
    const QList<QJsonObject> catalogue = products(s);
    int i = 0;
    for (const QJsonObject &p : catalogue) {
        // One more batch than there are offsets: the twelve offsets make twelve dated batches, and
        // the thirteenth is the undated one. A shorter catalogue ends the list earlier, without
        // the undated batch.
        if (i >= int(std::size(offsets)) + 1)
            break;
        const bool undated = i == int(std::size(offsets));
        const int days = undated ? 0 : offsets[i];
        // The undated batch takes today here, because its batch number still needs a date to be
        // built from. The date fields themselves are left out further down.
        const QDate expiry = today.addDays(days);
        const QJsonArray stock = p.value("stock").toArray();
        // The batch lies in the warehouse of the product's first stock row. A product without
        // stock rows gets an empty warehouse object, so the key is present either way.
        const QJsonObject warehouse =
            stock.isEmpty() ? QJsonObject{} : stock.first().toObject().value("warehouse").toObject();
        // The batch number carries the production day, a year before expiry, and the id padded to
        // two digits, so the second batch ends in "-02". The quantities run 12, 18, 24, 12.5, 36
        // and so on; each fourth one is a fraction, to show goods that are not counted in whole
        // pieces.
        QJsonObject b{
            {"id", i + 1},
            {"batch_no", QStringLiteral("PC%1-%2")
                             .arg(expiry.addYears(-1).toString("yyyyMMdd"))
                             .arg(i + 1, 2, 10, QLatin1Char('0'))},
            {"product_name", ""},
            {"product", QJsonObject{{"id", p.value("id")}, {"name", p.value("name")}, {"spec", p.value("spec")}}},
            {"warehouse", warehouse},
            {"quantity", sampleQuantity(i % 4 == 3 ? 12.5 : 6 * (i + 2))}};
        // A batch without dates lacks these three keys altogether, so a reader must test for them.
        // For an expired batch days_to_expiry is negative, such as -12.
        if (!undated) {
            b.insert("production_date", expiry.addYears(-1).toString("yyyy-MM-dd"));
            b.insert("expiry_date", expiry.toString("yyyy-MM-dd"));
            b.insert("days_to_expiry", days);
        }
        out.append(b);
        ++i;
    }
    return out;
}

// One row of the fixed serial number table. soldDaysAgo, not status, decides whether a sale is
// shown, so a returned unit can keep the sale it came from.
struct Unit {
    const char *serial;
    const char *product;
    const char *unit;
    const char *status;
    int soldDaysAgo; // -1: not sold
    const char *customer;
    const char *phone;
    // Counted from the day of sale; 0 means that lookup() answers without a warranty.
    int warrantyMonths;
};

// clang-format off
const Unit units[] = {
    {"SN-MD15-240001", "美的电热水壶 1.5L", "台", "sold", 40, "艾力·买买提", "13899001122", 12},
    {"SN-MD15-240002", "美的电热水壶 1.5L", "台", "in_stock", -1, "", "", 12},
    {"SN-MD15-240003", "美的电热水壶 1.5L", "台", "in_stock", -1, "", "", 12},
    {"SN-SP40-230117", "苏泊尔电饭煲 4L", "台", "sold", 420, "古丽娜尔·吐尔逊", "13999112233", 12},
    {"SN-SP40-240021", "苏泊尔电饭煲 4L", "台", "returned", 9, "王建国", "", 12},
    {"SN-JY12-240105", "九阳豆浆机", "台", "in_stock", -1, "", "", 24},
    {"SN-JY12-240106", "九阳豆浆机", "台", "sold", 3, "", "", 0},
};
// clang-format on

QString soldAt(const Unit &u)
{
    // Call it only for a unit that was sold: the -1 of an unsold one would give tomorrow's date.
    return sampleNow().date().addDays(-u.soldDaysAgo).toString("yyyy-MM-dd") + QStringLiteral(" 15:20");
}

QJsonObject serialRow(const Unit &u)
{
    // An unsold unit has sold_at as null and not as a missing key, unlike the answer of lookup().
    return QJsonObject{{"serial_no", u.serial},
                       {"product_name", u.product},
                       {"warehouse_name", QStringLiteral("米东总仓")},
                       {"status", u.status},
                       {"sold_at", u.soldDaysAgo >= 0 ? QJsonValue(soldAt(u)) : QJsonValue()}};
}

QJsonObject lookup(const QString &number)
{
    for (const Unit &u : units) {
        // The whole number must match, in upper or lower case. The table's serials are compared as
        // Latin-1, so keep them to plain ASCII.
        if (number.compare(QLatin1String(u.serial), Qt::CaseInsensitive) != 0)
            continue;
        QJsonObject o{{"found", true},
                      {"serial_no", u.serial},
                      {"serial_status", u.status},
                      {"product", QJsonObject{{"name", u.product}, {"unit", u.unit}}},
                      {"warehouse", QJsonObject{{"name", "米东总仓"}}}};
        if (u.soldDaysAgo >= 0) {
            const QDate soldOn = sampleNow().date().addDays(-u.soldDaysAgo);
            o.insert("sold_at", soldAt(u));
            o.insert("sale", QJsonObject{{"order_no", QStringLiteral("XS%1001").arg(soldOn.toString("yyyyMMdd"))},
                                         {"customer_name", u.customer},
                                         {"customer_phone", u.phone}});
            // With 12 months, a unit sold 40 days ago has 325 days left, or 326 if a leap day lies
            // between. One sold 420 days ago is past its end, so it is "expired" and days_left is
            // held at 0. On the last day itself left is 0 and the warranty still counts as active.
            const QDate end = soldOn.addMonths(u.warrantyMonths);
            const qint64 left = sampleNow().date().daysTo(end);
            if (u.warrantyMonths > 0)
                o.insert("warranty", QJsonObject{{"state", left >= 0 ? "active" : "expired"},
                                                 {"label", left >= 0 ? "保修中" : "已过保"},
                                                 {"months", u.warrantyMonths},
                                                 {"expires_at", end.toString("yyyy-MM-dd")},
                                                 {"days_left", std::max<qint64>(0, left)}});
        }
        return o;
    }
    // An unknown number is an ordinary answer with found set to false, not an HTTP error. It gives
    // back the number that was asked for.
    return QJsonObject{{"found", false}, {"serial_no", number}, {"message", ""}};
}

// Wraps a function that works out a JSON object into a full route: signedIn() checks the request
// first, then the object is sent under "data" with status 200.
std::function<FakeResponse(const FakeRequest &)> answer(std::weak_ptr<State> weak,
                                                        std::function<QJsonObject(const FakeRequest &)> body)
{
    return signedIn(std::move(weak), [body](const FakeRequest &r) {
        return FakeResponse::json(QJsonObject{{"data", body(r)}});
    });
}

} // namespace

// The routes keep only a weak pointer, so they do not hold the business alive. The reports are
// worked out on each request, so a stock movement shows in the next answer.
void installBatches(FakeServer &server, std::weak_ptr<State> weak)
{
    server.on("GET", "/stock/analysis/abc",
              answer(weak, [weak](const FakeRequest &) { return abcReport(weak.lock().get()); }));
    server.on("GET", "/stock/analysis/turnover",
              answer(weak, [weak](const FakeRequest &) { return turnoverReport(weak.lock().get()); }));
    server.on("GET", "/stock/analysis/dead",
              answer(weak, [weak](const FakeRequest &) { return deadReport(weak.lock().get()); }));
    // The whole list is sent at once and paging parameters are not read, so the total is the
    // number of rows sent.
    server.on("GET", "/batches", signedIn(weak, [weak](const FakeRequest &) {
                  const QJsonArray rows = batches(weak.lock().get());
                  return FakeResponse::json(QJsonObject{{"data", rows}, {"meta", QJsonObject{{"total", rows.size()}}}});
              }));
    server.on("GET", "/serials", signedIn(weak, [](const FakeRequest &) {
                  QJsonArray rows;
                  for (const Unit &u : units)
                      rows.append(serialRow(u));
                  return FakeResponse::json(QJsonObject{{"data", rows}, {"meta", QJsonObject{{"total", rows.size()}}}});
              }));
    // A missing serial_no arrives as an empty string, which matches no unit and so ends in the
    // "not found" answer.
    server.on("GET", "/serials/lookup",
              answer(weak, [](const FakeRequest &r) { return lookup(r.query.value("serial_no").trimmed()); }));
}

} // namespace SampleBusiness
