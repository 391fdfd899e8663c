// The sample business's quotations, sales returns and online-shop orders: offers to the restaurants and the school
// canteen that buy in bulk (some still open, one past its date, some turned into sales, one cancelled), the goods
// customers brought back to the Urumqi store, and the orders of the mini-program shop from picking to delivery.
#include "fake_paged_resource.h"
#include "fake_server.h"
#include "sample_business.h"

#include <QDateTime>
#include <QJsonArray>

#include <algorithm>
#include <cmath>
#include <variant>

namespace SampleBusiness {

namespace {

// The customers the quotations and returns name, by the customer list's ids.
struct QuoteCustomer {
    // Together with name and phone, this is what a quotation or the options list shows of a
    // customer. The two pointers are copied from the SampleCustomer record, so the text they point
    // at stays owned there.
    qint64 id;
    const char *name;
    const char *phone;
};

// The record found is read without a null check, so the id has to be one that sampleCustomer()
// knows.
QuoteCustomer quoteCustomer(qint64 id)
{
    const SampleCustomer *c = sampleCustomer(id);
    return QuoteCustomer{id, c->name, c->phone};
}

// The seeds refer to customers by position here, not by id: index 0 is customer 3, index 2 is
// customer 1. Reordering or removing an entry changes whom the quotation and return seeds name,
// and the customers offered by the options route come from this array too.
const QuoteCustomer kQuoteCustomers[] = {quoteCustomer(3), quoteCustomer(5), quoteCustomer(1), quoteCustomer(8),
                                         quoteCustomer(9)};

struct QuoteLine {
    // The 0 is turned into a JSON null by seedQuotes(), so no row goes out with a product id of 0.
    qint64 productId; // 0: a product outside the catalogue
    const char *name;
    const char *spec;
    const char *unit;
    double quantity;
    double price;
};

struct QuoteSeed {
    // Index -1 gives a null customer_id and an empty customer_name in the JSON.
    int customer; // index into kQuoteCustomers, -1: none named
    const char *status;
    // A negative value gives a day already past: -3 is three days ago. The status is not derived
    // from it, so a seed can be "open" with its date behind it, and each seed has to state both.
    int validDays; // from today; 0: no limit
    // Decides the order of the ids as well as the date in the quotation number and in created_at.
    int createdDaysAgo;
    // Stored and sent as given, not worked out from the status. In the seeds it is true exactly
    // for the open ones, which are also the ones the cancel route accepts.
    bool canCancel;
    QList<QuoteLine> lines;
};

// clang-format off
const QuoteSeed kQuoteSeeds[] = {
    {0, "open", 14, 1, true, {{13, "天山雪花粉", "10kg", "袋", 20, 54}, {12, "红花籽油", "5L", "桶", 10, 132},
                              {14, "察布查尔大米", "5kg", "袋", 30, 43}}},
    {1, "open", 30, 2, true, {{18, "西域春纯牛奶", "250ml×12", "箱", 40, 49}, {22, "玫瑰花馕", "约 200g", "个", 300, 4.5}}},
    {3, "open", -3, 12, true, {{0, "宴会定制干果礼盒", "八格", "盒", 120, 168}, {24, "昆仑雪菊", "50g", "罐", 60, 35}}},
    {2, "converted", 7, 5, false, {{1, "若羌灰枣", "500g", "袋", 50, 27}, {3, "阿克苏纸皮核桃", "1kg", "袋", 30, 46}}},
    {4, "converted", 0, 9, false, {{29, "抽纸", "130 抽×6 包", "提", 100, 15.5}, {28, "洗衣粉", "2kg", "袋", 48, 21}}},
    {0, "cancelled", 10, 16, false, {{25, "伊犁茯砖茶", "1kg", "块", 20, 42}}},
    {-1, "expired", -20, 40, false, {{20, "乌苏啤酒", "620ml", "瓶", 240, 7.2}, {19, "卡瓦斯", "1.5L", "瓶", 120, 8.8}}},
    {1, "open", 0, 0, true, {{17, "天润浓缩酸奶", "180g", "杯", 600, 5.4}}},
};
// clang-format on

QString isoDay(int daysFromToday)
{
    // Negative offsets give past days. The result is yyyy-MM-dd, the form in which valid_until is
    // sent.
    return sampleNow().date().addDays(daysFromToday).toString(Qt::ISODate);
}

QString stamp(int daysAgo, int minute)
{
    // The time is 09:00 plus the given minutes, so minute 17 gives 09:17:00. QTime wraps at
    // midnight without moving the date, so the minute has to stay below 900 for the stamp to be in
    // order within its day.
    const QDateTime at(sampleNow().date().addDays(-daysAgo), QTime(9, 0).addSecs(minute * 60));
    return at.toString("yyyy-MM-dd HH:mm:ss");
}

// One Desk is shared by the route handlers, so a quotation created or cancelled by one request is
// seen by the next. The lists hold finished JSON rows, which the handlers filter and send without
// rebuilding them.
struct Desk {
    QList<QJsonObject> quotes; // newest first
    // The next free id. It is raised as each quotation is made and not lowered again, so ids stay
    // unique while the Desk lives.
    qint64 nextQuote = 1;
    QList<QJsonObject> returns; // newest first
    // Set by seedReturns() to one past the last seeded id, then raised by returnRow().
    qint64 nextReturn = 1;
    QList<QJsonObject> orders;
};

QString quoteLabel(const QString &status)
{
    // The label is chosen by exact status text, and whatever matches none of the three tests is
    // shown as expired. A new status needs its own branch here.
    if (status == QLatin1String("open"))
        return QStringLiteral("报价中");
    if (status == QLatin1String("converted"))
        return QStringLiteral("已转单");
    if (status == QLatin1String("cancelled"))
        return QStringLiteral("已作废");
    return QStringLiteral("已过期");
}

QJsonObject quoteJson(qint64 id, const QString &number, const QJsonValue &customerId, const QString &customer,
                      const QJsonValue &validUntil, const QString &status, bool canCancel, const QJsonArray &items,
                      const QString &note, const QString &createdAt)
{
    // The total is summed from the rounded subtotals in the items, not from quantity and price
    // again, so it agrees with the lines shown. The first seed gives 20 × 54 + 10 × 132 + 30 × 43
    // = 1080 + 1320 + 1290 = 3690.
    double total = 0;
    for (const QJsonValue &v : items)
        total += v.toObject().value("subtotal").toString().toDouble();
    return QJsonObject{{"id", id},
                       {"quote_no", number},
                       {"customer_id", customerId},
                       {"customer_name", customer},
                       {"valid_until", validUntil},
                       {"total_amount", sampleMoney(total)},
                       {"status", status},
                       {"status_label", quoteLabel(status)},
                       {"can_cancel", canCancel},
                       {"note", note},
                       {"items", items},
                       {"created_at", createdAt}};
}

QJsonObject itemJson(const QJsonValue &productId, const QString &name, const QString &spec, const QString &unit,
                     double quantity, double price)
{
    // The subtotal is rounded to two decimals before it is formatted: 1.3 × 2.33 = 3.029 becomes
    // 302.9, rounds to 303 and ends as 3.03. quoteJson() reads this text back for its total, so it
    // must stay a string that parses as a number.
    return QJsonObject{{"product_id", productId},
                       {"product_name", name},
                       {"spec", spec},
                       {"unit_name", unit},
                       {"unit_rate", 1},
                       {"quantity", sampleQuantity(quantity)},
                       {"unit_price", sampleMoney(price)},
                       {"subtotal", sampleMoney(std::round(quantity * price * 100) / 100)}};
}

QString quoteNumber(int daysAgo, qint64 id)
{
    // The number is BJ, the day of creation and the id padded to three digits, so id 7 ends in
    // 007. Padding is only a minimum width: id 1000 is written in full. The counter does not
    // restart each day, so the id part alone already tells quotations apart.
    return QStringLiteral("BJ%1%2")
        .arg(sampleNow().date().addDays(-daysAgo).toString("yyyyMMdd"))
        .arg(id, 3, 10, QLatin1Char('0'));
}

void seedQuotes(Desk &desk)
{
    QList<QJsonObject> oldestFirst;
    // Pointers are sorted in place of the seeds, because the seed array is const. They stay valid
    // since the array outlives this call.
    QList<const QuoteSeed *> seeds;
    for (const QuoteSeed &s : kQuoteSeeds)
        seeds.append(&s);
    // Sorting the oldest first makes ids grow with time whatever order the seeds are written in.
    // The seed of 40 days ago gets id 1 and the one made today gets id 8.
    std::sort(seeds.begin(), seeds.end(),
              [](const QuoteSeed *a, const QuoteSeed *b) { return a->createdDaysAgo > b->createdDaysAgo; });
    for (const QuoteSeed *s : seeds) {
        const qint64 id = desk.nextQuote++;
        QJsonArray items;
        for (const QuoteLine &l : s->lines)
            items.append(itemJson(l.productId ? QJsonValue(l.productId) : QJsonValue(), l.name, l.spec, l.unit,
                                  l.quantity, l.price));
        // The -1 has to be caught before indexing; the null pointer then stands for "no customer"
        // in the JSON below.
        const QuoteCustomer *c = s->customer >= 0 ? &kQuoteCustomers[s->customer] : nullptr;
        // Using the id for the minutes gives each quotation its own time: id 1 is stamped 09:17
        // and id 8, at 136 minutes, 11:16.
        const QString created = stamp(s->createdDaysAgo, int(id) * 17);
        oldestFirst.append(quoteJson(id, quoteNumber(s->createdDaysAgo, id), c ? QJsonValue(c->id) : QJsonValue(),
                                     c ? c->name : "", s->validDays ? QJsonValue(isoDay(s->validDays)) : QJsonValue(),
                                     s->status, s->canCancel, items, QString(), created));
    }
    // Walking backwards turns the oldest-first list into the newest-first order that Desk keeps
    // and the list route sends.
    for (auto it = oldestFirst.crbegin(); it != oldestFirst.crend(); ++it)
        desk.quotes.append(*it);
}

struct ReturnSeed {
    int customer; // index into kQuoteCustomers, -1: walk-in
    // Sent as written here, even where the customer is named by index; the phone in
    // kQuoteCustomers is not used for returns.
    const char *customerPhone;
    const char *warehouse;
    double total;
    double refund;
    double debtOffset;
    // Day of the return. The sale it belongs to is dated two days earlier in its order number.
    int daysAgo;
};

// clang-format off
const ReturnSeed kReturnSeeds[] = {
    {2, "13899001122", "旗舰店前仓", 268.5, 268.5, 0, 0},
    {0, "0991-2856633", "米东总仓", 1380, 276, 276, 1},
    {-1, "", "旗舰店前仓", 59.8, 29.9, 0, 2},
    {1, "0991-4821907", "米东总仓", 2080, 2080, 1200, 4},
    {4, "18999120033", "旗舰店前仓", 412, 96, 0, 6},
    {-1, "", "", 18, 18, 0, 9},
    {3, "0991-5817722", "米东总仓", 5632, 840, 840, 13},
};
// clang-format on

void seedReturns(Desk &desk)
{
    qint64 id = 1;
    // Nothing sorts these rows, so the seeds have to be written with the newest return first. Ids
    // follow the same order, which gives the newest seeded return id 1.
    for (const ReturnSeed &s : kReturnSeeds) {
        const QuoteCustomer *c = s.customer >= 0 ? &kQuoteCustomers[s.customer] : nullptr;
        // For id 1 the sale number ends in 40 + 1 × 7 = 47, padded to 0047, and the return is
        // stamped 41 minutes after 09:00. Multiplying by the id keeps the numbers and times of the
        // rows apart.
        desk.returns.append(
            QJsonObject{{"id", id},
                        {"order_no", QStringLiteral("XS%1-%2")
                                         .arg(sampleNow().date().addDays(-s.daysAgo - 2).toString("yyyyMMdd"))
                                         .arg(40 + id * 7, 4, 10, QLatin1Char('0'))},
                        {"customer_name", c ? c->name : ""},
                        {"customer_phone", s.customerPhone},
                        {"warehouse_name", s.warehouse},
                        {"total_amount", sampleMoney(s.total)},
                        {"refund_amount", sampleMoney(s.refund)},
                        {"debt_offset", sampleMoney(s.debtOffset)},
                        {"returned_at", stamp(s.daysAgo, int(id) * 41)}});
        ++id;
    }
    // After the loop the id is one past the last row used, so the first return recorded later
    // cannot repeat a seeded id.
    desk.nextReturn = id;
}

// A sale taken back through the sales page, as the returns list shows it.
// What the customer still owed on the sale is set off first; the rest is paid back.
QJsonObject returnRow(Desk &desk, const QJsonObject &sale, double value)
{
    // A sale without a customer object yields an empty one here, and the name and phone below
    // become empty strings.
    const QJsonObject customer = sale.value("customer").toObject();
    // Taking the smaller of the two keeps the refund from going below zero. With 300 returned and
    // 120 owed, 120 is set off and 180 paid back; with 100 returned and 120 owed, 100 is set off
    // and nothing is paid. A sale with no debt_amount counts as owing 0.
    const double offset = std::min(value, sale.value("debt_amount").toString().toDouble());
    const double refund = value - offset;
    return QJsonObject{{"id", desk.nextReturn++},
                       {"order_no", sale.value("order_no")},
                       {"customer_name", customer.value("name").toString()},
                       {"customer_phone", customer.value("phone").toString()},
                       {"warehouse_name", sale.value("warehouse").toObject().value("name")},
                       {"total_amount", sampleMoney(value)},
                       {"refund_amount", sampleMoney(refund)},
                       {"debt_offset", sampleMoney(offset)},
                       {"returned_at", sampleNow().toString("yyyy-MM-dd HH:mm:ss")}};
}

struct OrderSeed {
    // Passed on untrimmed. One seed has a name of spaces only, so the rows include a recipient
    // that looks blank without being empty.
    const char *recipient;
    const char *phone;
    const char *address;
    double total;
    const char *status;
    // Age counted back from sampleNow(). The seeds are written with the smallest age first, and
    // seedOrders() keeps that order.
    int minutesAgo;
};

// clang-format off
const OrderSeed kOrderSeeds[] = {
    {"迪丽拜尔·艾山", "18009915566", "乌鲁木齐市天山区解放南路 88 号 3 单元 502", 156.7, "pending", 12},
    {"张敏", "13565432109", "乌鲁木齐市沙依巴克区友好北路 21 号", 89.8, "pending", 35},
    {"买合木提·艾买提", "13579886655", "乌鲁木齐市新市区北京南路 366 号", 1268, "picking", 70},
    {"李娜", "15199887766", "乌鲁木齐市水磨沟区南湖东路 7 号院", 45.5, "picked", 150},
    {"热依拉·阿不都", "18690112233", "乌鲁木齐市米东区米东中路 12 号", 312.4, "packed", 300},
    {"陈刚", "13399123456", "乌鲁木齐市高新区长春中路 199 号", 78, "shipped", 1500},
    {"阿依努尔", "", "乌鲁木齐市天山区人民路 2 号 门卫代收", 203.6, "received", 2900},
    {"王丽", "13899776655", "乌鲁木齐市头屯河区", 36, "cancelled", 4300},
    {"  ", "17799001122", "", 99, "refunding", 5000},
};
// clang-format on

void seedOrders(Desk &desk)
{
    qint64 id = 1;
    // The time is read once, so the ages of all the orders are measured from the same moment.
    const QDateTime now = sampleNow();
    for (const OrderSeed &s : kOrderSeeds) {
        const QDateTime at = now.addSecs(-qint64(s.minutesAgo) * 60);
        // The number falls as the id rises: id 1, the newest order, ends in 0199 and id 2 in 0198,
        // so later orders carry higher numbers. The date part comes from the order's own time and
        // can differ between rows.
        desk.orders.append(QJsonObject{
            {"id", id},
            {"order_no", QStringLiteral("H5%1%2").arg(at.toString("yyyyMMdd")).arg(200 - id, 4, 10, QLatin1Char('0'))},
            {"customer_name", s.recipient},
            {"customer_phone", s.phone},
            {"shipping_address", s.address},
            {"total_amount", sampleMoney(s.total)},
            {"status", s.status},
            {"remark", ""},
            {"created_at", at.toString("yyyy-MM-dd HH:mm:ss")}});
        ++id;
    }
}

bool contains(const QJsonObject &o, const QStringList &keys, const QString &needle)
{
    // An empty keyword means no filter, so every row passes. The callers trim first, which makes a
    // keyword of spaces count as empty too.
    if (needle.isEmpty())
        return true;
    // One matching key is enough. A key that is missing or not a string reads as empty text and
    // cannot match a non-empty keyword.
    for (const QString &k : keys)
        if (o.value(k).toString().contains(needle, Qt::CaseInsensitive))
            return true;
    return false;
}

// A page of rows at "data" then "items", the way these lists answer.
FakeResponse pageOf(const FakeRequest &r, const QList<QJsonObject> &rows)
{
    return FakeResponse::json(FakePagedResource::itemsPage(r, rows));
}

FakeResponse refusal(const QString &message, int status = 422)
{
    // The default 422 is for input or a state that is not accepted; callers pass 404 when the
    // route or the record does not exist.
    return FakeResponse::json(QJsonObject{{"message", message}}, status);
}

// A new quotation from the entry page's body; the reason it is refused otherwise.
std::variant<QJsonObject, QString> newQuote(Desk &desk, const QJsonObject &body)
{
    // A missing rows key, or one that is not an array, gives an empty array and is refused like a
    // quotation without lines.
    const QJsonArray rows = body.value("rows").toArray();
    if (rows.isEmpty())
        return QStringLiteral("请至少填写一行商品明细");
    QJsonArray items;
    for (const QJsonValue &v : rows) {
        const QJsonObject l = v.toObject();
        // A JSON value that is not a number reads as 0, so a missing quantity, or one sent as
        // text, fails the check below. A price of 0 is accepted, a negative one is not.
        const double quantity = l.value("quantity").toDouble();
        const double price = l.value("unit_price").toDouble();
        if (l.value("product_name").toString().trimmed().isEmpty() || quantity <= 0 || price < 0)
            return QStringLiteral("商品明细不完整");
        items.append(itemJson(l.value("product_id"), l.value("product_name").toString(), l.value("spec").toString(),
                              l.value("unit_name").toString(), quantity, price));
    }
    // The id is taken only after every line has passed, so a refused quotation uses up no number
    // and leaves the Desk unchanged.
    const qint64 id = desk.nextQuote++;
    const QString now = sampleNow().toString("yyyy-MM-dd HH:mm:ss");
    const QJsonObject quote =
        quoteJson(id, quoteNumber(0, id), body.value("customer_id"), body.value("customer_name").toString(),
                  body.value("valid_until"), "open", true, items, body.value("note").toString(), now);
    // Put at the front because the list is kept newest first and the list route does not sort.
    desk.quotes.prepend(quote);
    return quote;
}

} // namespace

void installSalesDesk(FakeServer &server, std::weak_ptr<State> weak)
{
    // The handlers that capture this pointer keep the Desk alive; nothing else owns it once this
    // function returns.
    auto desk = std::make_shared<Desk>();
    seedQuotes(*desk);
    seedReturns(*desk);
    seedOrders(*desk);
    // The hook lets a sale taken back elsewhere appear in the returns list. It holds the Desk
    // weakly, so State does not keep it alive, and a call after the handlers are gone does
    // nothing. If State has already ended, no hook is set but the routes are still registered.
    if (auto s = weak.lock())
        s->recordSaleReturn = [held = std::weak_ptr<Desk>(desk)](const QJsonObject &sale, double value, qint64) {
            if (auto d = held.lock())
                d->returns.prepend(returnRow(*d, sale, value));
        };

    // The status must match exactly and the keyword may be part of the number or the customer's
    // name; both have to hold. An empty status lets all of them through.
    server.on("GET", "/sales-quotes", signedIn(weak, [desk](const FakeRequest &r) {
                  const QString status = r.query.value("status");
                  const QString keyword = r.query.value("keyword").trimmed();
                  QList<QJsonObject> rows;
                  for (const QJsonObject &q : std::as_const(desk->quotes))
                      if ((status.isEmpty() || q.value("status").toString() == status) &&
                          contains(q, {"quote_no", "customer_name"}, keyword))
                          rows.append(q);
                  return pageOf(r, rows);
              }));
    // Needs no Desk: the choices are the fixed kQuoteCustomers, in array order.
    server.on("GET", "/sales-quotes/options", signedIn(weak, [](const FakeRequest &) {
                  QJsonArray customers;
                  for (const QuoteCustomer &c : kQuoteCustomers)
                      customers.append(QJsonObject{{"id", c.id}, {"name", c.name}, {"phone", c.phone}});
                  return FakeResponse::json(QJsonObject{{"data", QJsonObject{{"customers", customers}}}});
              }));
    server.on("POST", "/sales-quotes", signedIn(weak, [desk](const FakeRequest &r) {
                  const auto made = newQuote(*desk, r.json());
                  // newQuote() returns either the reason or the finished quotation. Testing for
                  // the reason first makes the std::get below certain to find the object.
                  if (const QString *refused = std::get_if<QString>(&made))
                      return refusal(*refused);
                  return FakeResponse::json(QJsonObject{{"data", std::get<QJsonObject>(made)}}, 201);
              }));
    server.on("POST", "/sales-quotes/*", signedIn(weak, [desk](const FakeRequest &r) {
                  // The wildcard route also takes paths that are not cancellations, so the shape
                  // is checked here. "/sales-quotes/7/cancel" splits into three parts, with the id
                  // at index 1; other shapes get a 404.
                  const QStringList parts = r.path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
                  if (parts.size() != 3 || parts.at(2) != QLatin1String("cancel"))
                      return refusal("接口不存在", 404);
                  // The loop needs a non-const reference, because the changes below are made in
                  // the Desk's own row and must show in later lists.
                  for (QJsonObject &q : desk->quotes) {
                      // Ids are compared as text, so a path with 007 does not find quotation 7.
                      if (QString::number(q.value("id").toInteger()) != parts.at(1))
                          continue;
                      // Cancelling works once: a second request finds the status "cancelled" and
                      // is refused, as are converted and expired quotations.
                      if (q.value("status").toString() != QLatin1String("open"))
                          return refusal("只有报价中的报价单可以作废");
                      // The label and the can_cancel flag are stored beside the status, not worked
                      // out when read, so all three have to change together.
                      q.insert("status", "cancelled");
                      q.insert("status_label", quoteLabel("cancelled"));
                      q.insert("can_cancel", false);
                      return FakeResponse::json(QJsonObject{{"data", q}});
                  }
                  return refusal("报价单不存在", 404);
              }));

    // The list and the statistics share this filter, so their figures cover the same returns for
    // the same query. Each handler gets its own copy of the lambda, and both copies point at the
    // one Desk.
    auto returnsOf = [desk](const FakeRequest &r) {
        const QString keyword = r.query.value("keyword").trimmed();
        const QString from = r.query.value("date_from");
        const QString to = r.query.value("date_to");
        QList<QJsonObject> rows;
        for (const QJsonObject &o : std::as_const(desk->returns)) {
            // The first ten characters are the yyyy-MM-dd day. In that form text order is date
            // order, so plain string comparison works, and both end days are included.
            const QString day = o.value("returned_at").toString().left(10);
            if (contains(o, {"order_no", "customer_name", "customer_phone"}, keyword) &&
                (from.isEmpty() || day >= from) && (to.isEmpty() || day <= to))
                rows.append(o);
        }
        return rows;
    };
    server.on("GET", "/sales-returns",
              signedIn(weak, [returnsOf](const FakeRequest &r) { return pageOf(r, returnsOf(r)); }));
    server.on("GET", "/sales-returns/stats", signedIn(weak, [returnsOf](const FakeRequest &r) {
                  double total = 0;
                  double offset = 0;
                  // Sums run over every matching return, not over one page. Without filters the
                  // seeds alone give a count of 7, a total of 9850.30 and a debt offset of
                  // 2316.00; with no match all three are zero.
                  const QList<QJsonObject> rows = returnsOf(r);
                  for (const QJsonObject &o : rows) {
                      total += o.value("total_amount").toString().toDouble();
                      offset += o.value("debt_offset").toString().toDouble();
                  }
                  return FakeResponse::json(QJsonObject{{"data", QJsonObject{{"count", rows.size()},
                                                                             {"total_amount", sampleMoney(total)},
                                                                             {"debt_offset", sampleMoney(offset)}}}});
              }));

    // Only reads the orders. The keyword is looked for in the number, name and phone, so text from
    // the shipping address finds nothing.
    server.on("GET", "/h5-orders", signedIn(weak, [desk](const FakeRequest &r) {
                  const QString status = r.query.value("status");
                  const QString keyword = r.query.value("keyword").trimmed();
                  QList<QJsonObject> rows;
                  for (const QJsonObject &o : std::as_const(desk->orders))
                      if ((status.isEmpty() || o.value("status").toString() == status) &&
                          contains(o, {"order_no", "customer_name", "customer_phone"}, keyword))
                          rows.append(o);
                  return pageOf(r, rows);
              }));
}

} // namespace SampleBusiness
