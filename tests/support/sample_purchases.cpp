// The sample business's purchasing: purchase orders from the grocery's suppliers over the last four months,
// with their confirm (its goods come into the warehouse) and cancel, the new purchase of the order-entry page
// and of an accepted quotation, and monthly purchase budgets whose used amounts are the month's purchases.
#include "fake_paged_resource.h"
#include "fake_server.h"
#include "sample_business.h"

#include <QDate>
#include <QDateTime>
#include <QJsonArray>
#include <QMap>

#include <algorithm>
#include <cmath>
#include <variant>

namespace SampleBusiness {

namespace {

// Quantity and price both refer to the product's own unit. An order for 2 packs of 12 at 60 each
// is kept as 24 pieces at 5, which leaves the amount at 120. The name is a copy from the time of
// ordering.
struct PurchaseLine {
    qint64 productId = 0;
    QString productName;
    double quantity = 0;
    double price = 0;
};

// The total is not stored but worked out from lines, freight and discount, so these may be changed
// without anything else to keep in step, except that paid is a fixed amount.
struct SamplePurchase {
    qint64 id = 0;
    QString orderNo;
    qint64 supplierId = 0;
    qint64 warehouseId = 1;
    QList<PurchaseLine> lines;
    double freight = 0;
    double discount = 0;
    double paid = 0;
    QString status;
    QDateTime createdAt; // UTC
    QString cancelReason;
    bool sendsCount = true; // some rows carry "item_count", others only their "items"

    // Works with the unrounded prices and rounds once at the end. The shopping bags show why: 3000
    // at 0.125 are 375.00, which a price cut to two decimals could not give. Freight is added and
    // the discount taken off, so both are part of what can be paid or owed.
    double total() const
    {
        double sum = freight - discount;
        for (const PurchaseLine &l : lines)
            sum += l.quantity * l.price;
        return std::round(sum * 100) / 100;
    }
};

// Holds the planned amount alone; what was used is counted from the purchases by usedIn() whenever
// it is asked for. An amount of 0 means that the month's budget is switched off.
struct SampleBudget {
    qint64 id = 0;
    int year = 0;
    int month = 0;
    double amount = 0;
    QString creator;
};

// The book refers to the State weakly, and the State's callbacks refer to the book weakly, so
// neither keeps the other alive. The server's handlers are what own the book.
struct Purchasing {
    std::weak_ptr<State> state;
    // Seeded rows are appended from recent to old and new ones are prepended, so the list page can
    // show them in this order without sorting.
    QList<SamplePurchase> purchases;
    QList<SampleBudget> budgets;
    qint64 nextPurchaseId = 1;
    qint64 nextBudgetId = 1;
};

// The suppliers of the master data, by id.
const QMap<qint64, QString> &suppliers()
{
    static const QMap<qint64, QString> names{
        {1, "若羌红枣合作社"},     {2, "吐鲁番葡萄干批发行"}, {3, "天润乳业乌鲁木齐经销部"}, {4, "伊犁粮油贸易公司"},
        {5, "乌苏啤酒新疆经销商"}, {6, "喀什干果商行"},       {7, "昆仑雪菊种植合作社"},     {8, "乌鲁木齐日化批发部"}};
    return names;
}

// The supplier list's name (the seeded one before the list is installed).
QString supplierName(const Purchasing &book, qint64 id)
{
    // Asks the State's supplier list first, so a renamed supplier appears under the new name on
    // old purchases too. The fixed names come next, and an id unknown to both is shown with its
    // number.
    if (const auto s = book.state.lock())
        if (const QString name = s->supplier(id).value("name").toString(); !name.isEmpty())
            return name;
    return suppliers().value(id, QStringLiteral("供应商 #%1").arg(id));
}

QString warehouseName(qint64 id)
{
    return sampleWarehouseName(id);
}

// Money as the server's database gives it ("18.50").
QJsonValue money(double v)
{
    // The value is a JSON string, not a number, so readers have to parse it; the purchase returns
    // do so for prices and debts.
    return QString::number(v, 'f', 2);
}

// Needs the creation time and the id to be settled first. The day is the local one and the id is
// padded to at least four digits, so purchase 5 ends in 0005.
QString orderNo(const QDateTime &at, qint64 id)
{
    return QStringLiteral("CG%1%2")
        .arg(at.toLocalTime().toString(QStringLiteral("yyyyMMdd")))
        .arg(id, 4, 10, QLatin1Char('0'));
}

// Ids follow the position in the table, from 1 to 24, and the seeded returns refer to purchases by
// these ids. Inserting, removing or moving a row shifts the ids after it and makes returns point
// to other purchases. No stock is moved for the seeded rows.
void seed(Purchasing &p)
{
    struct Row {
        int daysAgo; // about: days of 30 counted back by month, so that each month keeps its orders
        int supplier;
        int warehouse;
        const char *status;
        double freight;
        // From 0 for unpaid to 1 for fully paid; freight is part of that total.
        double paidShare; // of the total
        QList<PurchaseLine> lines;
    };
    // Product ids and cost prices of the sample catalogue.
    // clang-format off
    const QList<Row> rows = {
        {1, 1, 1, "pending", 60, 0, {{1, "若羌灰枣", 120, 18.5}, {2, "吐鲁番无核白葡萄干", 80, 15}, {3, "阿克苏纸皮核桃", 40, 32}}},
        {2, 1, 2, "draft", 0, 0, {{7, "库尔勒香梨", 300, 3.2}, {8, "阿克苏冰糖心苹果", 200, 4.5}}},
        {3, 3, 1, "pending", 0, 0.5, {{17, "天润浓缩酸奶", 240, 3.6}, {18, "西域春纯牛奶", 30, 36}}},
        {5, 4, 1, "completed", 120, 1, {{12, "红花籽油", 20, 98}, {13, "天山雪花粉", 40, 42}, {14, "察布查尔大米", 50, 31}}},
        {6, 8, 2, "completed", 0, 0.6, {{27, "薰衣草香皂", 100, 4.5}, {28, "洗衣粉", 40, 15}, {29, "抽纸", 60, 11}}},
        {8, 6, 1, "cancelled", 0, 0, {{4, "莎车巴旦木", 30, 38}}},
        {10, 1, 1, "completed", 45, 1, {{9, "哈密瓜", 60, 12}, {10, "皮牙子", 400, 1.1}, {11, "黄萝卜", 200, 1.4}}},
        {13, 2, 1, "returned", 0, 1, {{6, "精河枸杞", 50, 21}}},
        {16, 4, 1, "completed", 80, 0, {{15, "孜然粉", 100, 6.8}, {16, "手抓饭调料", 200, 3.5}}},
        {21, 5, 2, "refunded", 0, 1, {{19, "卡瓦斯", 96, 5.2}}},
        {27, 7, 1, "completed", 60, 1, {{24, "昆仑雪菊", 60, 22}, {25, "伊犁茯砖茶", 40, 28}, {26, "咸奶茶粉", 60, 14}}},
        {33, 1, 1, "completed", 0, 1, {{7, "库尔勒香梨", 500, 3}, {8, "阿克苏冰糖心苹果", 400, 4.2}}},
        {38, 3, 1, "completed", 0, 0.8, {{17, "天润浓缩酸奶", 480, 3.5}, {20, "乌苏啤酒", 240, 4.8}}},
        {44, 8, 2, "completed", 30, 1, {{30, "购物袋", 3000, 0.125}, {29, "抽纸", 80, 10.5}}},
        {52, 4, 1, "completed", 150, 1, {{12, "红花籽油", 30, 96}, {13, "天山雪花粉", 60, 41}}},
        {61, 1, 1, "completed", 60, 1, {{1, "若羌灰枣", 200, 18}, {5, "和田骏枣", 80, 26}}},
        {66, 1, 1, "cancelled", 0, 0, {{9, "哈密瓜", 40, 12}}},
        {74, 3, 1, "completed", 0, 1, {{18, "西域春纯牛奶", 60, 35}, {21, "沙棘汁", 48, 9}}},
        {83, 4, 1, "completed", 90, 1, {{14, "察布查尔大米", 80, 30}, {15, "孜然粉", 120, 6.5}}},
        {95, 2, 1, "completed", 60, 1, {{2, "吐鲁番无核白葡萄干", 150, 14.5}, {3, "阿克苏纸皮核桃", 60, 31}}},
        {104, 8, 2, "completed", 0, 1, {{27, "薰衣草香皂", 120, 4.4}, {28, "洗衣粉", 60, 14.5}}},
        {112, 1, 1, "completed", 45, 1, {{10, "皮牙子", 600, 1}, {11, "黄萝卜", 300, 1.3}}},
        {125, 4, 1, "completed", 60, 1, {{12, "红花籽油", 10, 98}, {13, "天山雪花粉", 8, 42}}},
        {150, 1, 1, "completed", 0, 1, {{1, "若羌灰枣", 20, 18.5}}},
    };
    // clang-format on
    const QDate today = sampleNow().date();
    // This month's orders go back day by day (not before its first); older ones sit in the month daysAgo / 30
    // back, on a day that goes down as they get older.
    auto dayOf = [&today](int daysAgo) {
        // If today is the 10th, an order of 16 days ago would fall into last month, so it is put
        // on the 1st instead. Without this the current month's budget would have fewer purchases
        // early in a month.
        if (daysAgo < 30)
            return std::max(today.addDays(-daysAgo), QDate(today.year(), today.month(), 1));
        // 52 days ago is one month back, on day 28 - 22 = 6.
        const QDate month = today.addMonths(-(daysAgo / 30));
        // Days stop at 28 so that the date exists in February too, and a remainder of 28 or 29 is
        // raised to day 1.
        return QDate(month.year(), month.month(), std::clamp(28 - daysAgo % 30, 1, 28));
    };
    for (const Row &row : rows) {
        SamplePurchase s;
        s.id = p.nextPurchaseId++;
        s.supplierId = row.supplier;
        s.warehouseId = row.warehouse;
        s.status = QString::fromUtf8(row.status);
        s.freight = row.freight;
        s.lines = row.lines;
        // Gives each order its own time of day within valid bounds: hours run from 9 to 16 and
        // minutes from 12 to 51. Purchase 5 gets 14:17 local time, which is then stored as UTC.
        s.createdAt = QDateTime(dayOf(row.daysAgo), QTime(9 + int(s.id % 8), int(12 + s.id % 40))).toUTC();
        s.orderNo = orderNo(s.createdAt, s.id);
        // total() reads lines and freight, so they must be set above. Purchase 5 has 450 + 600 +
        // 660 = 1710, and a share of 0.6 makes 1026.00 paid.
        s.paid = std::round(s.total() * row.paidShare * 100) / 100;
        // Each third seeded purchase leaves out item_count, so a client has to count the items
        // there itself.
        s.sendsCount = s.id % 3 != 0;
        if (s.status == QLatin1String("cancelled"))
            s.cancelReason = QStringLiteral("供应商缺货");
        p.purchases.append(s);
    }
    // This month and the five before it: one month kept tight, the oldest set to 0 (a budget switched off).
    const double amounts[] = {24000, 18000, 15000, 16000, 1000, 0};
    // The index is the number of months back: 24000 belongs to the current month, 1000 to four
    // months ago and 0 to the oldest. Because of this the budgets move along with the sample's
    // date.
    for (int back = 0; back < 6; ++back) {
        const QDate month = today.addMonths(-back);
        p.budgets.append({p.nextBudgetId++, month.year(), month.month(), amounts[back],
                          back == 3 ? QStringLiteral("买买提") : QStringLiteral("阿依古丽")});
    }
}

// What the month's purchases used of its budget: every purchase of that month but the cancelled ones.
double usedIn(const Purchasing &p, int year, int month)
{
    // Drafts, pending, returned and refunded purchases all count, with their freight and
    // regardless of what was paid.
    double used = 0;
    for (const SamplePurchase &s : p.purchases) {
        // Months are told apart by the local date. Comparing the stored UTC time would put an
        // order made near midnight on the first or last day into the wrong month.
        const QDate d = s.createdAt.toLocalTime().date();
        if (d.year() == year && d.month() == month && s.status != QLatin1String("cancelled"))
            used += s.total();
    }
    return std::round(used * 100) / 100;
}

// The one place that turns a purchase into JSON, for the list, the answers to changes and the
// State's callbacks. The purchase returns read its product_id, quantity, price, debt_amount,
// status and created_at, so a renamed field or a changed type breaks them as well.
QJsonObject purchaseJson(const Purchasing &book, const SamplePurchase &s)
{
    QJsonArray items;
    for (const PurchaseLine &l : s.lines)
        items.append(QJsonObject{{"product_id", l.productId},
                                 {"product_name", l.productName},
                                 {"quantity", l.quantity},
                                 {"price", money(l.price)}});
    const double total = s.total();
    // The debt is worked out here and cannot go below 0: purchase 5 with a total of 1710.00 and
    // 1026.00 paid owes 684.00. Missing notes and reasons are sent as null, not as empty text.
    QJsonObject o{{"id", s.id},
                  {"order_no", s.orderNo},
                  {"supplier_id", s.supplierId},
                  {"warehouse_id", s.warehouseId},
                  {"total_amount", money(total)},
                  {"paid_amount", money(s.paid)},
                  {"debt_amount", money(std::max(0.0, total - s.paid))},
                  {"freight", money(s.freight)},
                  {"status", s.status},
                  {"notes", QJsonValue()},
                  {"cancel_reason", s.cancelReason.isEmpty() ? QJsonValue() : QJsonValue(s.cancelReason)},
                  {"created_at", s.createdAt.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.000000Z"))},
                  {"items", items}};
    // Half the rows name their partners flat, the others as nested records.
    if (s.id % 2)
        o.insert("supplier_name", supplierName(book, s.supplierId));
    else
        o.insert("supplier", QJsonObject{{"id", s.supplierId}, {"name", supplierName(book, s.supplierId)}});
    // The parity is the other way round than for the supplier: odd ids nest the warehouse and even
    // ones give it flat. Each row therefore mixes both shapes, and a reader must decide field by
    // field.
    if (s.id % 2)
        o.insert("warehouse", QJsonObject{{"id", s.warehouseId}, {"name", warehouseName(s.warehouseId)}});
    else
        o.insert("warehouse_name", warehouseName(s.warehouseId));
    if (s.sendsCount)
        o.insert("item_count", s.lines.size());
    return o;
}

// An empty search accepts each purchase. Otherwise one hit is enough, in the order number, the
// supplier's current name or a product name, with upper and lower case treated alike.
bool matches(const Purchasing &book, const SamplePurchase &s, const QString &needle)
{
    if (needle.isEmpty())
        return true;
    if (s.orderNo.contains(needle, Qt::CaseInsensitive) ||
        supplierName(book, s.supplierId).contains(needle, Qt::CaseInsensitive))
        return true;
    return std::any_of(s.lines.cbegin(), s.lines.cend(),
                       [&](const PurchaseLine &l) { return l.productName.contains(needle, Qt::CaseInsensitive); });
}

// A missing parameter and one that is not a number both give the fallback. The budget list passes
// 0, which it takes as "no filter".
int intParam(const FakeRequest &r, const char *key, int fallback)
{
    bool ok = false;
    const int v = r.query.value(QLatin1String(key)).toInt(&ok);
    return ok ? v : fallback;
}

FakeResponse refuse(const QString &message, int status = 422)
{
    return FakeResponse::json(QJsonObject{{"message", message}}, status);
}

// The pointer leads into the list itself, so changes through it are kept. It must not be used
// after the list has grown, as newPurchase() makes it do; null means that no purchase has the id.
SamplePurchase *findPurchase(Purchasing &p, qint64 id)
{
    for (SamplePurchase &s : p.purchases)
        if (s.id == id)
            return &s;
    return nullptr;
}

// A new purchase from the body of the order-entry page or of an accepted quotation, checked the way the server
// checks it (a known warehouse, supplier and products, lines, a total that adds up, no more paid than owed).
std::variant<SamplePurchase, FakeResponse> newPurchase(Purchasing &book, const State &s, const QJsonObject &body)
{
    // Built as a local copy and put into the book at the very end, so a refused body leaves
    // neither a purchase nor a used-up id behind.
    SamplePurchase p;
    p.warehouseId = body.value("warehouse_id").toInteger();
    if (sampleWarehouseName(p.warehouseId).isEmpty())
        return sampleFieldError("warehouse_id", "仓库不存在");
    p.supplierId = body.value("supplier_id").toInteger();
    // A missing supplier_id reads as 0 and is reported as not chosen, apart from an id that is
    // given but unknown.
    if (p.supplierId < 1)
        return sampleFieldError("supplier_id", "请选择供应商");
    // The id is looked up only if the State has a supplier list; without one, each positive id is
    // accepted.
    if (s.suppliers && s.supplier(p.supplierId).isEmpty())
        return sampleFieldError("supplier_id", "供应商不存在");
    const auto lines = sampleOrderLines(s, body);
    // The lines come back either as a list or as a finished refusal, which is passed on unchanged
    // so that its message reaches the page.
    if (const FakeResponse *refused = std::get_if<FakeResponse>(&lines))
        return *refused;
    // Packs are booked in the product's own unit.
    for (const SampleOrderLine &l : std::get<QList<SampleOrderLine>>(lines))
        p.lines.append(
            {l.productId, l.product.value("name").toString(), l.quantity * l.unitRate, l.unitPrice / l.unitRate});
    // Discount and freight must be in place before the check of the paid amount, because total()
    // counts them in.
    p.discount = body.value("discount").toDouble();
    p.freight = body.value("freight").toDouble();
    p.paid = body.value("paid_amount").toDouble();
    // The total is rounded to cents, so the allowance of a tenth of a cent absorbs floating-point
    // noise without letting a real overpayment through.
    if (p.paid < 0 || p.paid > p.total() + 0.001)
        return sampleFieldError("paid_amount", "已付金额不能超过采购金额");
    // The body has passed by now. The id comes first because the order number contains it.
    p.id = book.nextPurchaseId++;
    // A pending purchase has not touched the stock; its goods arrive when it is confirmed.
    p.status = QStringLiteral("pending");
    p.createdAt = sampleNow().toUTC();
    p.orderNo = orderNo(p.createdAt, p.id);
    // Goes to the front to keep the newest on top. This may move the list's elements, so pointers
    // from findPurchase() end here.
    book.purchases.prepend(p);
    return p;
}

// The stock a confirmed purchase brings in (sign 1) or a cancelled one takes back out (sign -1).
QList<StockMove> movesOf(const SamplePurchase &p, int sign)
{
    // Both directions use the same lines, so a cancel takes out exactly what the confirm brought
    // in: a line of 20 moves +20 as "in" and later -20 as "out". The purchase id on each move ties
    // it to its order.
    QList<StockMove> moves;
    for (const PurchaseLine &l : p.lines)
        moves.append(
            {l.productId, p.warehouseId, sign * l.quantity, sign > 0 ? "in" : "out", "purchase", p.id,
             sign > 0 ? QStringLiteral("采购入库 ") + p.orderNo : QStringLiteral("采购单取消，冲回 ") + p.orderNo});
    return moves;
}

} // namespace

// Sets up the book, two callbacks on the State and the routes. Run it before
// installPurchaseReturns(), which looks up purchases through the first callback while it seeds. If
// the State is already gone, the callbacks are left out and the routes are still registered.
void installPurchases(FakeServer &server, std::weak_ptr<State> weak)
{
    auto book = std::make_shared<Purchasing>();
    book->state = weak;
    seed(*book);
    if (auto s = weak.lock()) {
        // Builds the JSON afresh on each call, so callers see the present status. The callback
        // holds the book weakly, and an unknown id or a book that is gone gives an empty object.
        s->purchase = [held = std::weak_ptr<Purchasing>(book)](qint64 id) {
            if (auto p = held.lock())
                if (const SamplePurchase *found = findPurchase(*p, id))
                    return purchaseJson(*p, *found);
            return QJsonObject{};
        };
        // Lets other parts of the sample place a purchase under the same checks as the POST route.
        // A refusal arrives as an empty object, without its message.
        s->placePurchase = [held = std::weak_ptr<Purchasing>(book), weak](const QJsonObject &body) {
            auto p = held.lock();
            auto state = weak.lock();
            if (!p || !state)
                return QJsonObject{};
            const auto made = newPurchase(*p, *state, body);
            const SamplePurchase *purchase = std::get_if<SamplePurchase>(&made);
            return purchase ? purchaseJson(*p, *purchase) : QJsonObject{};
        };
    }

    server.on("GET", "/purchases", signedIn(weak, [book](const FakeRequest &r) {
                  // The filters add up: a row must pass all of them. An empty search or status and
                  // a date that cannot be parsed filter nothing.
                  const QString needle = r.query.value("search").trimmed();
                  const QString status = r.query.value("status");
                  const QDate from = QDate::fromString(r.query.value("date_from"), Qt::ISODate);
                  const QDate to = QDate::fromString(r.query.value("date_to"), Qt::ISODate);
                  QList<QJsonObject> rows;
                  for (const SamplePurchase &p : book->purchases) {
                      // The date bounds are local days and both inclusive, so from and to on the
                      // same day show that day's purchases.
                      const QDate day = p.createdAt.toLocalTime().date();
                      if (!matches(*book, p, needle) || (!status.isEmpty() && p.status != status) ||
                          (from.isValid() && day < from) || (to.isValid() && day > to))
                          continue;
                      rows.append(purchaseJson(*book, p));
                  }
                  return FakeResponse::json(FakePagedResource::page(r, rows));
              }));

    // The order-entry page's new purchase: it waits for its goods.
    server.on("POST", "/purchases", signedIn(weak, [weak, book](const FakeRequest &r) {
                  const auto s = weak.lock();
                  // Keep the result as a whole and look into it twice: it holds either the
                  // refusal, returned as it is, or a copy of the stored purchase for the 201
                  // answer.
                  const auto made = newPurchase(*book, *s, r.json());
                  if (const FakeResponse *refused = std::get_if<FakeResponse>(&made))
                      return *refused;
                  return FakeResponse::json(QJsonObject{{"message", "采购单已创建"},
                                                        {"data", purchaseJson(*book, std::get<SamplePurchase>(made))}},
                                            201);
              }));

    server.on("PUT", "/purchases/*", signedIn(weak, [weak, book](const FakeRequest &r) {
                  const auto s = weak.lock();
                  const QStringList parts = r.path.split(QLatin1Char('/'), Qt::SkipEmptyParts); // purchases, id, action
                  // "/purchases/5/confirm" splits into purchases, 5 and confirm. A path without an
                  // action, or with more parts, is treated like an unknown purchase and gets the
                  // 404, which also makes parts.at(2) valid below.
                  SamplePurchase *p = parts.size() == 3 ? findPurchase(*book, parts.at(1).toLongLong()) : nullptr;
                  if (!p)
                      return refuse(QStringLiteral("采购单不存在"), 404);
                  if (parts.at(2) == QLatin1String("confirm")) {
                      // A completed purchase is refused here, so confirming twice cannot bring the
                      // goods in twice.
                      if (p->status != QLatin1String("draft") && p->status != QLatin1String("pending"))
                          return refuse(QStringLiteral("只有草稿或待入库的采购单可以确认入库"));
                      p->status = QStringLiteral("completed");
                      s->moveStock(movesOf(*p, 1));
                      return FakeResponse::json(QJsonObject{{"message", "已入库"}, {"data", purchaseJson(*book, *p)}});
                  }
                  if (parts.at(2) == QLatin1String("cancel")) {
                      // Completed purchases may be cancelled as well, whereas returned, refunded
                      // and already cancelled ones are closed.
                      if (p->status != QLatin1String("draft") && p->status != QLatin1String("pending") &&
                          p->status != QLatin1String("completed"))
                          return refuse(QStringLiteral("该采购单已关闭，不能取消"));
                      // A received purchase gives its goods back, which the warehouse must still hold.
                      if (p->status == QLatin1String("completed")) {
                          // All lines are checked before the first one moves, so a shortage in the
                          // last line leaves the stock untouched. The tiny margin keeps
                          // floating-point noise from looking like a shortage.
                          for (const PurchaseLine &l : p->lines)
                              if (s->stock.quantity(l.productId, p->warehouseId) < l.quantity - 1e-9)
                                  return refuse(QStringLiteral("%1库存不足：%2 已不足 %3，不能取消已入库的采购单")
                                                    .arg(warehouseName(p->warehouseId), l.productName)
                                                    .arg(l.quantity));
                          s->moveStock(movesOf(*p, -1));
                      }
                      // Set after the stock step, which needs the old status to know whether goods
                      // had come in. Drafts and pending purchases arrive here without any move.
                      p->status = QStringLiteral("cancelled");
                      // A request without a reason stores an empty text, which purchaseJson()
                      // sends as null.
                      p->cancelReason = r.json().value("cancel_reason").toString();
                      return FakeResponse::json(QJsonObject{{"message", "已取消"}, {"data", purchaseJson(*book, *p)}});
                  }
                  return refuse(QStringLiteral("不支持的操作"), 404);
              }));

    server.on("GET", "/purchase-budgets", [weak, book](const FakeRequest &r) {
        auto s = weak.lock();
        if (!s || !s->authorized(r))
            return unauthorized();
        const int year = intParam(r, "year", 0);
        const int month = intParam(r, "month", 0);
        // Sorting works on a copy, so the order of the book itself stays as it was.
        QList<SampleBudget> shown = book->budgets;
        // Latest month first: the year decides, and the month breaks a tie.
        std::sort(shown.begin(), shown.end(), [](const SampleBudget &a, const SampleBudget &b) {
            return a.year != b.year ? a.year > b.year : a.month > b.month;
        });
        QList<QJsonObject> rows;
        for (const SampleBudget &b : shown) {
            // Year and month filter independently: a month alone finds that month in each year,
            // and 0 turns the filter off.
            if ((year && b.year != year) || (month && b.month != month))
                continue;
            // The used amount is counted again for each row, so a purchase placed or cancelled in
            // between shows up at the next request.
            rows.append(QJsonObject{{"id", b.id},
                                    {"year", b.year},
                                    {"month", b.month},
                                    {"budget_amount", money(b.amount)},
                                    {"used_amount", money(usedIn(*book, b.year, b.month))},
                                    {"created_by", 7},
                                    {"creator", QJsonObject{{"id", 7}, {"name", b.creator}}}});
        }
        return FakeResponse::json(FakePagedResource::page(r, rows));
    });

    // One budget per year and month: a second save replaces the amount.
    server.on("POST", "/purchase-budgets", [weak, book](const FakeRequest &r) {
        auto s = weak.lock();
        if (!s || !s->authorized(r))
            return unauthorized();
        const QJsonObject body = r.json();
        // Missing values and text both read as 0 here, which the range check below then refuses.
        const int year = body.value("year").toInt();
        const int month = body.value("month").toInt();
        const QJsonValue amount = body.value("budget_amount");
        if (year < 2000 || month < 1 || month > 12)
            return refuse(QStringLiteral("预算月份无效"));
        // The amount must be a JSON number: "500" as text is refused, although the list sends
        // amounts as text. 0 is accepted and switches the budget off. The message is repeated
        // under errors so that a form can show it at the field.
        if (!amount.isDouble() || amount.toDouble() < 0)
            return FakeResponse::json(
                QJsonObject{{"message", "预算金额必须是不小于 0 的数字"},
                            {"errors", QJsonObject{{"budget_amount", QJsonArray{"预算金额必须是不小于 0 的数字"}}}}},
                422);
        for (SampleBudget &b : book->budgets)
            if (b.year == year && b.month == month) {
                // The existing budget keeps its id and creator, and the answer is a plain 200,
                // whereas a new one gives 201. This keeps one entry per month, which
                // current-status relies on when it takes the first match.
                b.amount = amount.toDouble();
                return FakeResponse::json(QJsonObject{{"message", "预算已更新"}});
            }
        book->budgets.append({book->nextBudgetId++, year, month, amount.toDouble(), QStringLiteral("阿依古丽")});
        return FakeResponse::json(QJsonObject{{"message", "预算已设置"}}, 201);
    });

    server.on("DELETE", "/purchase-budgets/*", [weak, book](const FakeRequest &r) {
        auto s = weak.lock();
        if (!s || !s->authorized(r))
            return unauthorized();
        // A last segment that is not a number becomes 0. Budget ids start at 1, so it ends in the
        // 404.
        const qint64 id = r.path.section(QLatin1Char('/'), -1).toLongLong();
        const auto it = std::find_if(book->budgets.begin(), book->budgets.end(),
                                     [id](const SampleBudget &b) { return b.id == id; });
        if (it == book->budgets.end())
            return refuse(QStringLiteral("预算不存在"), 404);
        // The id is not given out again, since the counter only goes up; the month can get a new
        // budget under a new id.
        book->budgets.erase(it);
        return FakeResponse::json(QJsonObject{{"message", "预算已删除"}});
    });

    server.on("GET", "/purchase-budgets/current-status", [weak, book](const FakeRequest &r) {
        auto s = weak.lock();
        if (!s || !s->authorized(r))
            return unauthorized();
        const QDate today = sampleNow().date();
        const double used = usedIn(*book, today.year(), today.month());
        // A budget of 0 is passed over and reported as not set, which also keeps the division for
        // the usage rate away from 0.
        for (const SampleBudget &b : book->budgets)
            if (b.year == today.year() && b.month == today.month() && b.amount > 0) {
                // Rounded to cents and negative once the month is overspent; the sign picks the
                // message.
                const double remaining = std::round((b.amount - used) * 100) / 100;
                // With 24000 planned and 18000 used, 6000 remain and the rate is 75. The rate is a
                // percentage with one decimal: 1000 used gives 4.2. Unlike in the budget list, the
                // amounts here are JSON numbers.
                return FakeResponse::json(
                    QJsonObject{{"data", QJsonObject{{"has_budget", true},
                                                     {"budget_amount", b.amount},
                                                     {"used_amount", used},
                                                     {"remaining", remaining},
                                                     {"usage_rate", std::round(used / b.amount * 1000) / 10},
                                                     {"message", remaining < 0 ? "本月采购已超出预算" : "预算正常"}}}});
            }
        // The used amount is sent even without a budget, whereas the fields that depend on one are
        // left out, so a reader should look at has_budget first.
        return FakeResponse::json(QJsonObject{
            {"data", QJsonObject{{"has_budget", false}, {"used_amount", used}, {"message", "本月未设置采购预算"}}}});
    });
}

} // namespace SampleBusiness
