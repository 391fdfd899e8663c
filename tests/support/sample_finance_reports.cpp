// The sample business's partner statements and report centre. A statement is worked out from the debt book: the
// customers (of the customer list) and the suppliers (of the supplier list) that have debts, each with what it
// still owes or is owed, and for one of them the last 90 days: what it owed before, every sale or purchase left
// on credit and every payment on it, and what it owes now. The reports are made up over the catalogue, the stock
// book and the supplier list, as the README says of the reports' sales.
#include "fake_server.h"
#include "sample_business.h"

#include <QDate>
#include <QJsonArray>
#include <QMap>

#include <algorithm>
#include <cmath>

namespace SampleBusiness {

namespace {

// Counts both ends, so the period starts 89 days before today.
constexpr int kPeriodDays = 90;

// Reads a figure that may be stored as a JSON number or as text such as "12.50". Anything that is
// neither, a missing key included, gives 0.
double number(const QJsonValue &v)
{
    return v.isString() ? v.toString().toDouble() : v.toDouble();
}

// A debt book's movement: the document itself, or a payment made on it, each on its own day.
struct Movement {
    QDate date;
    QString no;
    QString summary;
    // Raises what is owed, for customers and suppliers alike.
    double debit = 0;
    // Lowers what is owed; one movement fills either the debit or the credit and leaves the other
    // at 0.
    double credit = 0;
};

// Flattens the debts into one dated list: each entry gives a debit for its full amount and a
// credit for each payment. The flag only chooses the wording; the signs are the same for both
// sides.
QList<Movement> movementsOf(const QList<SampleDebtEntry> &debts, bool receivable)
{
    QList<Movement> out;
    for (const SampleDebtEntry &d : debts) {
        const QDate day = QDate::fromString(d.docTime.left(10), QStringLiteral("yyyy-MM-dd"));
        out.append({day, d.docNo, receivable ? QStringLiteral("销售出库，挂账") : QStringLiteral("采购入库，挂账"),
                    d.amount, 0});
        // The payments are added up in their stored order to find the one that settles the debt.
        // For a debt of 1000 paid by 400 and then 600, the first is worded as a partial payment
        // and the second as the settling one.
        double paid = 0;
        for (const SampleDebtPayment &p : d.payments) {
            paid = sampleCents(paid + p.amount);
            const bool settled = paid >= sampleCents(d.amount);
            out.append({p.at.date(), p.no,
                        settled ? (receivable ? QStringLiteral("收款结清") : QStringLiteral("付款结清"))
                                : (receivable ? QStringLiteral("部分收款") : QStringLiteral("部分付款")),
                        0, p.amount});
        }
    }
    // The sort has to be stable: a document is appended before its payments, so on a shared day
    // the debit still comes first and the running balance does not dip below what it was.
    std::stable_sort(out.begin(), out.end(), [](const Movement &a, const Movement &b) { return a.date < b.date; });
    return out;
}

// A customer or supplier together with its own entries from the debt book, which is what the
// balance and the statement are worked out from.
struct Partner {
    qint64 id = 0;
    QString name;
    QString phone;
    QList<SampleDebtEntry> debts;
};

// The partners of a kind that have debts in the book, in the order of their lists.
QList<Partner> partnersOf(const State &s, bool customers)
{
    QList<Partner> out;
    // A source that is not set counts as an empty list, so a State without a debt book gives no
    // partners instead of a failing call.
    const QList<SampleDebtEntry> book = s.debts ? s.debts(customers) : QList<SampleDebtEntry>{};
    const QList<QJsonObject> list = customers ? (s.customers ? s.customers() : QList<QJsonObject>{})
                                              : (s.suppliers ? s.suppliers() : QList<QJsonObject>{});
    for (const QJsonObject &o : list) {
        Partner p{o.value("id").toInteger(), o.value("name").toString(), o.value("phone").toString(), {}};
        // Customers are matched by id, but suppliers by name, so a supplier's name in the list has
        // to equal the party in the debt book exactly.
        for (const SampleDebtEntry &d : book)
            if (customers ? d.customer == p.id : d.party == p.name)
                p.debts.append(d);
        // A partner without entries is dropped here, so the statement route answers 404 for it
        // even though it is in the list. One whose entries are paid in full stays, with a balance
        // of 0.
        if (!p.debts.isEmpty())
            out.append(p);
    }
    return out;
}

// Each entry is held at 0 or more, so paying too much on one debt does not reduce another: 100
// paid with 120 beside an unpaid 50 leaves 50 open, not 30.
double openOf(const Partner &p)
{
    double open = 0;
    for (const SampleDebtEntry &d : p.debts)
        open += std::max(0.0, d.amount - d.paid);
    return sampleCents(open);
}

// The amount and the paid sum are plain totals over the entries, while the balance comes from
// openOf. They differ by what is overpaid: in the case of 100 and 50 above, 150 and 120 stand
// beside a balance of 50.
QJsonObject partnerJson(const Partner &p)
{
    double amount = 0, paid = 0;
    for (const SampleDebtEntry &d : p.debts) {
        amount += d.amount;
        paid += d.paid;
    }
    return QJsonObject{{"id", p.id},
                       {"name", p.name},
                       {"phone", p.phone},
                       {"balance", sampleMoney(openOf(p))},
                       {"amount", sampleMoney(amount)},
                       {"paid_amount", sampleMoney(paid)}};
}

// Movements before the period are folded into the opening balance and the rest become lines. A
// sale of 1000 made 100 days ago with 400 paid 95 days ago and 200 paid 10 days ago gives an
// opening of 600, one line of credit 200 and a closing of 400.
QJsonObject statementOf(const Partner &p, bool customers)
{
    const QDate to = sampleNow().date();
    const QDate from = to.addDays(-(kPeriodDays - 1));
    double opening = 0, debit = 0, credit = 0;
    QJsonArray lines;
    QList<Movement> inPeriod;
    // The list arrives sorted by date, so the lines keep that order without another sort.
    for (const Movement &m : movementsOf(p.debts, customers)) {
        if (m.date < from)
            opening += m.debit - m.credit;
        else
            inPeriod.append(m);
    }
    // Starts from the opening, so the balance on a line is what was owed after that movement, and
    // with no lines the closing equals the opening.
    double running = sampleCents(opening);
    for (const Movement &m : inPeriod) {
        debit += m.debit;
        credit += m.credit;
        running = sampleCents(running + m.debit - m.credit);
        lines.append(QJsonObject{{"date", m.date.toString(QStringLiteral("yyyy-MM-dd"))},
                                 {"no", m.no},
                                 {"summary", m.summary},
                                 {"debit", sampleMoney(m.debit)},
                                 {"credit", sampleMoney(m.credit)},
                                 {"balance", sampleMoney(running)},
                                 {"items", QJsonArray{}}});
    }
    // The partner's balance comes from the paid figure of the entries, the closing from their
    // payments. The two agree as long as each paid figure is the sum of its payments and no debt
    // is overpaid.
    return QJsonObject{
        {"from", from.toString(QStringLiteral("yyyy-MM-dd"))},
        {"to", to.toString(QStringLiteral("yyyy-MM-dd"))},
        {"partner",
         QJsonObject{{"id", p.id}, {"name", p.name}, {"phone", p.phone}, {"balance", sampleMoney(openOf(p))}}},
        {"opening", sampleMoney(sampleCents(opening))},
        {"debit_total", sampleMoney(sampleCents(debit))},
        {"credit_total", sampleMoney(sampleCents(credit))},
        {"closing", sampleMoney(running)},
        {"lines", lines}};
}

FakeResponse refuse(const QString &message, int status)
{
    return FakeResponse::json(QJsonObject{{"message", message}}, status);
}

// ---- reports ----

struct Product {
    QString name;
    QString category;
    // Cost and retail are prices per unit; the reports multiply them by the stock or by the units
    // sold.
    double cost = 0;
    double retail = 0;
    double stock = 0;
    int sold = 0; // units of the last 30 days
};

// The seeded catalogue decides which products are reported, and the live record, where there is
// one, supplies their values. A changed price or stock thus shows in the reports, but a product
// that is not in the catalogue does not.
QList<Product> productsOf(const State *s)
{
    QList<Product> out;
    for (const QJsonObject &seeded : sampleCatalogue()) {
        const qint64 id = seeded.value("id").toInteger();
        // With no State, no product lookup or no record for the id, the seeded entry is used, so
        // the reports work without a live State.
        const QJsonObject live = s && s->product ? s->product(id) : QJsonObject{};
        const QJsonObject p = live.isEmpty() ? seeded : live;
        // Stock is kept as a list of lines, and the reports need only their sum.
        double stock = 0;
        for (const QJsonValue &line : p.value("stock").toArray())
            stock += line.toObject().value("quantity").toDouble();
        const QString category = p.value("category").toObject().value("name").toString();
        // A product without a boolean status counts as on sale; one without a retail price does
        // not, as it could bring in no sales amount.
        const bool selling = p.value("status").toBool(true) && number(p.value("retail_price")) > 0;
        // Units sold are derived from the id, so they are the same on every run. For the positive
        // ids they lie between 3 and 25: id 10 gives 70 % 23 + 3 = 4. A product not on sale gets
        // 0.
        out.append({p.value("name").toString(), category.isEmpty() ? QStringLiteral("未分类") : category,
                    number(p.value("cost_price")), number(p.value("retail_price")), stock,
                    selling ? int((id * 7) % 23) + 3 : 0});
    }
    return out;
}

// A percentage with one decimal: 50 of 400 gives 0.125, then 125, then 12.5. An empty whole gives
// 0, which keeps a report without figures from dividing by zero.
double share(double part, double whole)
{
    return whole > 0 ? std::round(part / whole * 1000) / 10 : 0;
}

// The row shape shared by several reports. The ratio is expected as a percentage already, and the
// profit key is left out, not sent as null, where a report has no profit.
QJsonObject row(const QString &name, double qty, double amount, std::optional<double> profit, double ratio)
{
    QJsonObject o{
        {"name", name}, {"qty", sampleQuantity(qty)}, {"amount", sampleMoney(sampleCents(amount))}, {"ratio", ratio}};
    if (profit)
        o.insert("profit", sampleMoney(sampleCents(*profit)));
    return o;
}

QJsonObject salesReport(const State *s)
{
    // The map hands the categories back sorted by name, so the rows are in name order and not by
    // amount.
    QMap<QString, std::tuple<double, double, double>> byCategory; // units, amount, profit
    double total = 0, units = 0, profit = 0;
    for (const Product &p : productsOf(s)) {
        if (p.sold == 0)
            continue;
        // The first use of a category creates its tuple with zeros, and the names are references
        // into it, so the additions below change the map itself.
        auto &[u, a, g] = byCategory[p.category];
        u += p.sold;
        a += p.sold * p.retail;
        g += p.sold * (p.retail - p.cost);
        // The totals are added up unrounded beside the categories and rounded only on output. They
        // have to be complete before the rows are built, as each share is taken of the total.
        units += p.sold;
        total += p.sold * p.retail;
        profit += p.sold * (p.retail - p.cost);
    }
    QJsonArray rows;
    for (auto it = byCategory.cbegin(); it != byCategory.cend(); ++it) {
        const auto &[u, a, g] = it.value();
        rows.append(QJsonObject{{"category", it.key()},
                                {"sales_qty", sampleQuantity(u)},
                                {"sales_amount", sampleMoney(sampleCents(a))},
                                {"gross_profit", sampleMoney(sampleCents(g))},
                                {"share", share(a, total)}});
    }
    return QJsonObject{{"summary", QJsonObject{{"sales_amount", sampleMoney(sampleCents(total))},
                                               {"quantity", sampleQuantity(units)},
                                               {"gross_profit", sampleMoney(sampleCents(profit))}}},
                       {"rows", rows}};
}

// Spreads the sales of the products over four fixed channels. Their shares add up to 1, so the
// channel amounts add up to the product total; the order counts are fixed and do not follow the
// catalogue.
QJsonObject overviewReport(const State *s)
{
    double total = 0, profit = 0;
    for (const Product &p : productsOf(s)) {
        total += p.sold * p.retail;
        profit += p.sold * (p.retail - p.cost);
    }
    struct Channel {
        const char *name;
        double share;
        int orders;
        // Scales the channel's part of the profit: 1.08 lifts it above its share of the sales,
        // 0.82 puts it below.
        double margin; // of the average
    };
    const Channel channels[] = {{"门店零售", 0.52, 612, 1.08},
                                {"批发客户", 0.31, 48, 0.82},
                                {"回购点", 0.11, 37, 0.9},
                                {"线上小程序", 0.06, 95, 1.1}};
    QJsonArray rows;
    int orders = 0;
    for (const Channel &c : channels) {
        // The quantity column carries the number of orders here, not units, and adds up to 792.
        rows.append(
            row(QString::fromUtf8(c.name), c.orders, total * c.share, profit * c.share * c.margin, c.share * 100));
        orders += c.orders;
    }
    // The total is summed from the channels because the margins do not average to 1: weighted by
    // share they come to 0.9808, so the plain product profit would not match the rows. Each part
    // is rounded first, as it is in its row.
    double channelProfit = 0;
    for (const Channel &c : channels)
        channelProfit += sampleCents(profit * c.share * c.margin);
    return QJsonObject{{"totals", QJsonObject{{"amount", sampleMoney(sampleCents(total))},
                                              {"qty", orders},
                                              {"profit", sampleMoney(sampleCents(channelProfit))}}},
                       {"rows", rows}};
}

QJsonObject stockReport(const State *s)
{
    QMap<QString, std::pair<double, double>> byCategory; // units, value at cost
    double units = 0, value = 0;
    for (const Product &p : productsOf(s)) {
        // Products with no stock or a negative one are left out, so a negative stock does not
        // lower the value of its category.
        if (p.stock <= 0)
            continue;
        byCategory[p.category].first += p.stock;
        byCategory[p.category].second += p.stock * p.cost;
        units += p.stock;
        value += p.stock * p.cost;
    }
    QJsonArray rows;
    // The ratio is the share of the value at cost, not of the units.
    for (auto it = byCategory.cbegin(); it != byCategory.cend(); ++it)
        rows.append(row(it.key(), it.value().first, it.value().second, std::nullopt, share(it.value().second, value)));
    return QJsonObject{
        {"totals", QJsonObject{{"amount", sampleMoney(sampleCents(value))}, {"qty", sampleQuantity(units)}}},
        {"rows", rows}};
}

// Built from the purchase figures on the supplier records and not from the debt book, so purchases
// paid at once can count too. Without a State or a supplier list it is empty.
QJsonObject purchasesReport(const State *s)
{
    QList<std::pair<QJsonObject, double>> suppliers;
    double total = 0;
    int orders = 0;
    for (const QJsonObject &o : s && s->suppliers ? s->suppliers() : QList<QJsonObject>{}) {
        const double amount = number(o.value("purchase_amount"));
        if (amount <= 0)
            continue;
        // The parsed amount is kept beside the record, so the sort and the rows need not read it
        // again.
        suppliers.append({o, amount});
        total += amount;
        orders += o.value("purchase_count").toInt();
    }
    // Largest first; suppliers with equal amounts keep the order of their list.
    std::stable_sort(suppliers.begin(), suppliers.end(),
                     [](const auto &a, const auto &b) { return a.second > b.second; });
    QJsonArray rows;
    for (const auto &[o, amount] : suppliers)
        rows.append(row(o.value("name").toString(), o.value("purchase_count").toInt(), amount, std::nullopt,
                        share(amount, total)));
    return QJsonObject{{"totals", QJsonObject{{"amount", sampleMoney(sampleCents(total))}, {"qty", orders}}},
                       {"rows", rows}};
}

// The stocked products by their value at cost, highest first.
QList<Product> byStockValue(const State *s)
{
    // Needs a cost as well as stock, unlike the stock report, since a product without a cost has
    // no value to rank.
    QList<Product> out;
    for (const Product &p : productsOf(s))
        if (p.stock > 0 && p.cost > 0)
            out.append(p);
    std::stable_sort(out.begin(), out.end(),
                     [](const Product &a, const Product &b) { return a.stock * a.cost > b.stock * b.cost; });
    return out;
}

// Ranks the products by value and classes them by how much of the total the ones before them hold.
// This relies on byStockValue giving the highest first.
QJsonObject abcReport(const State *s)
{
    const QList<Product> rows = byStockValue(s);
    double value = 0, units = 0;
    for (const Product &p : rows) {
        value += p.stock * p.cost;
        units += p.stock;
    }
    QJsonArray items;
    double running = 0;
    for (const Product &p : rows) {
        // The share is taken before the product itself is added, so the one that crosses a limit
        // stays in the higher class and the first is an A. Values of 70, 20, 6 and 4 have 0, 0.70,
        // 0.90 and 0.96 before them and become A, A, B and C.
        const double before = value > 0 ? running / value : 0;
        running += p.stock * p.cost;
        const QString cls = before < 0.80   ? QStringLiteral("A")
                            : before < 0.95 ? QStringLiteral("B")
                                            : QStringLiteral("C");
        QJsonObject o = row(QStringLiteral("%1 类 · %2").arg(cls, p.name), p.stock, p.stock * p.cost, std::nullopt,
                            share(p.stock * p.cost, value));
        // The name shown starts with the class, so the plain product name is passed on separately.
        o.insert("key", p.name);
        items.append(o);
    }
    return QJsonObject{
        {"totals", QJsonObject{{"amount", sampleMoney(sampleCents(value))}, {"qty", sampleQuantity(units)}}},
        {"items", items}};
}

QJsonObject deadStockReport(const State *s)
{
    // Every third stocked product has not sold for 90 days.
    const QList<Product> rows = byStockValue(s);
    double value = 0, units = 0;
    QList<Product> dead;
    // Starts at the second product, then takes the fifth, the eighth and so on. The most valuable
    // one is never picked, and with fewer than two stocked products the report is empty.
    for (int i = 1; i < rows.size(); i += 3) {
        dead.append(rows[i]);
        value += rows[i].stock * rows[i].cost;
        units += rows[i].stock;
    }
    QJsonArray products;
    // A second pass, because the shares are of the dead stock alone and its value has to be known
    // first.
    for (const Product &p : dead)
        products.append(QJsonObject{{"product_name", p.name},
                                    {"quantity", sampleQuantity(p.stock)},
                                    {"total", sampleMoney(sampleCents(p.stock * p.cost))},
                                    {"share", share(p.stock * p.cost, value)}});
    return QJsonObject{
        {"totals", QJsonObject{{"amount", sampleMoney(sampleCents(value))}, {"qty", sampleQuantity(units)}}},
        {"products", products}};
}

// Estimates the yearly cost of sales from the present stock: 1000 of 干果 at 5.2 gives 5200 and 500
// of 饮料 at 8.4 gives 4200, together 9400, with shares of 55.3 and 44.7.
QJsonObject turnoverReport(const State *s)
{
    // A year of cost of sales per category, as a multiple of what it holds now.
    const QMap<QString, double> yearly{{"干果", 5.2}, {"饮料", 8.4}, {"粮油", 3.1}, {"日用百货", 1.4}};
    QMap<QString, double> inventory;
    for (const Product &p : byStockValue(s))
        inventory[p.category] += p.stock * p.cost;
    QJsonArray rows;
    double cogs = 0;
    // Summed before the rows, which need it for their percentages. A category missing from the
    // table turns over 2.0 times; the loop below has to use the same default or the shares would
    // not fit the total.
    for (auto it = inventory.cbegin(); it != inventory.cend(); ++it)
        cogs += it.value() * yearly.value(it.key(), 2.0);
    for (auto it = inventory.cbegin(); it != inventory.cend(); ++it) {
        const double c = it.value() * yearly.value(it.key(), 2.0);
        rows.append(QJsonObject{
            {"label", QStringLiteral("%1（周转 %2 次）").arg(it.key()).arg(yearly.value(it.key(), 2.0), 0, 'f', 1)},
            {"amount", sampleMoney(sampleCents(c))},
            {"percent", share(c, cogs)}});
    }
    return QJsonObject{{"totals", QJsonObject{{"amount", sampleMoney(sampleCents(cogs))}}}, {"rows", rows}};
}

// Registers one report. The body runs anew for each request, so it sees the State as it is then.
// If the State is gone it gets a null pointer, which the bodies have to cope with; the local
// pointer keeps a living one alive meanwhile.
void report(FakeServer &server, std::weak_ptr<State> weak, const QString &path,
            std::function<QJsonObject(const State *)> body)
{
    server.on("GET", path, signedIn(weak, [weak, body](const FakeRequest &) {
                  const auto state = weak.lock();
                  return FakeResponse::json(QJsonObject{{"data", body(state.get())}});
              }));
}

} // namespace

void installFinanceReports(FakeServer &server, std::weak_ptr<State> weak)
{
    server.on("GET", "/statement/*", signedIn(weak, [weak](const FakeRequest &r) {
                  // Takes everything after "/statement/", so a longer path such as "customer/5" is
                  // refused as an unknown kind.
                  const QString kind = r.path.section(QLatin1Char('/'), 2);
                  if (kind != QLatin1String("customer") && kind != QLatin1String("supplier"))
                      return refuse(QStringLiteral("不支持的往来单位类型"), 404);
                  const auto state = weak.lock();
                  if (!state)
                      return refuse(QStringLiteral("服务暂时不可用"), 503);
                  // The key follows the kind: customer_id or supplier_id. A missing or unreadable
                  // id reads as 0 and normally ends in the 404 below.
                  const qint64 id = r.query.value(kind + QStringLiteral("_id")).toLongLong();
                  const bool customers = kind == QLatin1String("customer");
                  for (const Partner &p : partnersOf(*state, customers))
                      if (p.id == id)
                          return FakeResponse::json(QJsonObject{{"data", statementOf(p, customers)}});
                  return refuse(QStringLiteral("往来单位不存在"), 404);
              }));
    // The path also fits the pattern above, whose handler would refuse "partners" as a kind, so
    // this route has to be the one that answers.
    server.on("GET", "/statement/partners", signedIn(weak, [weak](const FakeRequest &r) {
                  const QString kind = r.query.value("kind");
                  if (kind != QLatin1String("customer") && kind != QLatin1String("supplier"))
                      return refuse(QStringLiteral("不支持的往来单位类型"), 422);
                  const auto state = weak.lock();
                  QJsonArray rows;
                  // Without a State the list is empty and the reply still succeeds, while the
                  // statement of one partner answers 503.
                  if (state)
                      for (const Partner &p : partnersOf(*state, kind == QLatin1String("customer")))
                          rows.append(partnerJson(p));
                  return FakeResponse::json(QJsonObject{{"data", rows}});
              }));

    // The report routes differ only in path and body; a new one needs a function that takes a
    // State pointer that may be null and returns the data object.
    report(server, weak, QStringLiteral("/reports/overview"), overviewReport);
    report(server, weak, QStringLiteral("/reports/sales"), salesReport);
    report(server, weak, QStringLiteral("/reports/stock"), stockReport);
    report(server, weak, QStringLiteral("/reports/purchases"), purchasesReport);
    report(server, weak, QStringLiteral("/reports/abc"), abcReport);
    report(server, weak, QStringLiteral("/reports/dead-stock"), deadStockReport);
    report(server, weak, QStringLiteral("/reports/turnover"), turnoverReport);
}

} // namespace SampleBusiness
