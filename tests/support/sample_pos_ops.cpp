// The sample business's till as the cashier application leaves it on the server, each store its own: orders
// parked at the counter (one of them for over an hour, one whose key holds a "/"), the shift running at the
// shop's till and the shifts before it, the console's own sales adding to the open shift, and opening and
// closing a shift the way the server checks them (a known warehouse, one open shift at a time, closing only
// what is open).
#include "fake_server.h"
#include "sample_business.h"

#include <QDateTime>
#include <QJsonArray>
#include <QMap>

#include <algorithm>

namespace SampleBusiness {

namespace {

// Plays the server side of the till: parked orders, the open shift and the closed ones, one Till
// for each store. installPosOps() seeds two tills and registers handlers that pick the till by the
// request's store. A shift starts in openShift(), gathers console sales through addSale() and
// moves to the closed list in closeShift(). An empty current object is the mark for no open shift,
// and opening, closing, status, history and sales all test it. Money is kept as text made by
// sampleMoney(), so code that adds to it must parse it first.
struct Till {
    QList<QJsonObject> holds;
    QJsonObject current;       // the open shift; empty when none is open
    QList<QJsonObject> closed; // newest first
    int nextShift = 40;
};

QString stamp(const QDateTime &t)
{
    return t.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QJsonObject line(const char *name, double qty, double price)
{
    return QJsonObject{{"product_name", name}, {"quantity", sampleQuantity(qty)}, {"unit_price", sampleMoney(price)}};
}

QJsonObject hold(const QString &key, const char *customer, qint64 customerId, const char *notes, int minutesAgo,
                 const QJsonArray &lines)
{
    double total = 0;
    for (const QJsonValue &l : lines)
        total += l.toObject().value("quantity").toDouble() * l.toObject().value("unit_price").toString().toDouble();
    // A customer id of 0 stands for no customer and goes out as null. The time is counted back
    // from sampleNow(), so an order's age stays the same whatever moment that returns.
    return QJsonObject{{"hold_key", key},
                       {"customer_name", customer},
                       {"customer_id", customerId ? QJsonValue(customerId) : QJsonValue()},
                       {"notes", notes},
                       {"held_at", stamp(sampleNow().addSecs(-60 * minutesAgo))},
                       {"total_amount", sampleMoney(total)},
                       {"cart_items", lines}};
}

QJsonObject warehouseRef(qint64 id)
{
    return QJsonObject{{"id", id}, {"name", sampleWarehouseName(id)}};
}

// A closed shift of a day before today, with its takings and what was counted.
QJsonObject closedShift(int id, int daysAgo, const char *user, qint64 warehouse, int count, double sales, double cash,
                        double wechat, double alipay, double debt, double counted)
{
    // The day is counted back from sampleNow(), so these shifts stay before the current one if the
    // sample clock is moved.
    const QDate day = sampleNow().date().addDays(-daysAgo);
    const QString date = day.toString(Qt::ISODate);
    // The counted amount is kept apart from the sales, so a shift can show a difference: shift 36
    // sold 2790.6 and counted 2787.6, 3 short. The keys should match what closeShift() leaves,
    // because both kinds of row end up in the same history.
    return QJsonObject{{"id", id},
                       {"user", QJsonObject{{"id", 7}, {"name", user}}},
                       {"warehouse", warehouseRef(warehouse)},
                       {"shift_date", date},
                       {"start_time", date + " 09:00:00"},
                       {"end_time", date + " 21:30:00"},
                       {"start_cash", sampleMoney(500)},
                       {"start_wechat", sampleMoney(0)},
                       {"start_alipay", sampleMoney(0)},
                       {"total_sales_count", count},
                       {"total_sales_amount", sampleMoney(sales)},
                       {"total_cash", sampleMoney(cash)},
                       {"total_wechat", sampleMoney(wechat)},
                       {"total_alipay", sampleMoney(alipay)},
                       {"total_bank", sampleMoney(0)},
                       {"total_debt_created", sampleMoney(debt)},
                       {"total_debt_collected", sampleMoney(0)},
                       // what the drawer and the wallets held beyond the float, as counted at closing
                       {"total_net_received", sampleMoney(counted)},
                       {"notes", ""},
                       {"successor", QJsonValue()}};
}

// The Urumqi store's till: orders parked at the counter, the shift running and the shifts before it.
void seed(Till &t)
{
    // The key "POS-2/07" holds a slash on purpose: the delete route has to find it whole.
    t.holds = {hold("H20241105-0012", "艾力·买买提", 1, "等他去取车", 8,
                    {line("若羌灰枣", 2, 29.9), line("阿克苏纸皮核桃", 1, 49.9)}),
               hold("H20241105-0009", "", 0, "", 72, {line("库尔勒香梨", 3.5, 6.8), line("哈密瓜", 1, 25)}),
               hold("POS-2/07", "阿不都热合曼餐厅", 3, "餐厅下午来结账", 25,
                    {line("吐鲁番无核白葡萄干", 10, 22), line("精河枸杞", 4, 30)}),
               hold("H20241105-0014", "古丽娜尔·吐尔逊", 2, "", 3, {line("阿克苏冰糖心苹果", 6, 8.8)})};

    const QDate today = sampleNow().date();
    // While a shift is open its sales stand in the live_ fields and the total_sales_ fields stay 0
    // until closeShift() copies them over. The figures agree with each other: 864.5 + 1218.3 + 305
    // + 160 on account = 2547.8. Id 39 comes just before the till's nextShift of 40.
    t.current = QJsonObject{{"id", 39},
                            {"user", QJsonObject{{"id", 7}, {"name", "阿依古丽"}}},
                            {"warehouse", warehouseRef(2)},
                            {"shift_date", today.toString(Qt::ISODate)},
                            {"start_time", today.toString(Qt::ISODate) + " 08:30:00"},
                            {"end_time", QJsonValue()},
                            {"start_cash", sampleMoney(500)},
                            {"start_wechat", sampleMoney(120)},
                            {"start_alipay", sampleMoney(0)},
                            {"total_sales_count", 0},
                            {"total_sales_amount", sampleMoney(0)},
                            {"total_cash", sampleMoney(864.5)},
                            {"total_wechat", sampleMoney(1218.3)},
                            {"total_alipay", sampleMoney(305)},
                            {"total_bank", sampleMoney(0)},
                            {"total_debt_created", sampleMoney(160)},
                            {"live_sales_count", 47},
                            {"live_sales_amount", sampleMoney(2547.8)}};
    // Ids fall as the days ago rise, which gives the newest-first order that history() passes on.
    t.closed = {closedShift(38, 1, "阿依古丽", 2, 52, 3120.4, 1210.4, 1500, 410, 0, 3120.4),
                closedShift(37, 2, "买买提江", 2, 38, 2268, 980, 1000, 288, 200, 2080.5),
                closedShift(36, 3, "阿依古丽", 2, 44, 2790.6, 1100.6, 1300, 390, 0, 2787.6),
                closedShift(35, 4, "买买提江", 1, 12, 860, 460, 300, 100, 0, 860)};
}

// The Kashgar store's till: nothing parked and no shift open; two shifts closed this week.
void seedSecondStore(Till &t)
{
    t.closed = {closedShift(32, 1, "热依拉", 2, 18, 1086, 586, 400, 100, 0, 1086),
                closedShift(31, 3, "热依拉", 2, 22, 1342.5, 642.5, 500, 200, 0, 1340.5)};
    // Follows the highest id seeded here, 32; the default of 40 would leave a gap.
    t.nextShift = 33;
}

FakeResponse refusal(const QString &message, int status = 422)
{
    return FakeResponse::json(QJsonObject{{"message", message}}, status);
}

// Checks the warehouse, then that no shift is open, then the amounts, and changes the till only
// once they have passed.
FakeResponse openShift(Till &t, const FakeRequest &r)
{
    const QJsonObject body = r.json();
    const qint64 warehouse = body.value("warehouse_id").toInteger();
    if (warehouse != 1 && warehouse != 2)
        return refusal("收银仓库不存在");
    if (!t.current.isEmpty())
        return refusal("已有进行中的班次，请先交班");
    // A missing amount, or one sent as text, fails the number test and is refused; 0 is accepted.
    for (const char *key : {"start_cash", "start_wechat", "start_alipay"})
        if (!body.value(key).isDouble() || body.value(key).toDouble() < 0)
            return refusal("备用金金额无效");
    const QDateTime now = sampleNow();
    // The id is taken only after the checks, so a refused opening uses no number. addSale() and
    // closeShift() rely on the field names set here, the live_ ones included.
    t.current = QJsonObject{{"id", t.nextShift++},
                            {"user", QJsonObject{{"id", 7}, {"name", "阿依古丽"}}},
                            {"warehouse", warehouseRef(warehouse)},
                            {"shift_date", now.date().toString(Qt::ISODate)},
                            {"start_time", stamp(now)},
                            {"end_time", QJsonValue()},
                            {"start_cash", sampleMoney(body.value("start_cash").toDouble())},
                            {"start_wechat", sampleMoney(body.value("start_wechat").toDouble())},
                            {"start_alipay", sampleMoney(body.value("start_alipay").toDouble())},
                            {"total_sales_count", 0},
                            {"total_sales_amount", sampleMoney(0)},
                            {"total_cash", sampleMoney(0)},
                            {"total_wechat", sampleMoney(0)},
                            {"total_alipay", sampleMoney(0)},
                            {"total_bank", sampleMoney(0)},
                            {"total_debt_created", sampleMoney(0)},
                            {"live_sales_count", 0},
                            {"live_sales_amount", sampleMoney(0)}};
    return FakeResponse::json(QJsonObject{{"message", "已开班"}, {"data", t.current}});
}

// Builds the closed row from a copy of the open shift, files it, and then clears the till so that
// a new shift can open.
FakeResponse closeShift(Till &t, const FakeRequest &r)
{
    if (t.current.isEmpty())
        return refusal("当前没有进行中的班次");
    const QJsonObject body = r.json();
    // Both amounts must be present as JSON numbers, even when one of them is 0.
    if (!body.value("cash_balance").isDouble() || !body.value("online_balance").isDouble())
        return refusal("交班金额无效");
    QJsonObject done = t.current;
    // The live figures become the shift's totals; what was counted is its net takings.
    done.insert("total_sales_count", done.value("live_sales_count"));
    done.insert("total_sales_amount", done.value("live_sales_amount"));
    // The live_ fields belong to an open shift. With them removed, the row has the same sales
    // fields as the seeded closed shifts.
    done.remove("live_sales_count");
    done.remove("live_sales_amount");
    // The cash counted and the online takings, as the close dialog offers them, are the takings beyond the float.
    const double counted = body.value("cash_balance").toDouble() + body.value("online_balance").toDouble();
    // With 900 in cash and 1500 online this stores 2400. The sales totals are left as they are, so
    // a difference between the two stays visible.
    done.insert("total_net_received", sampleMoney(counted));
    done.insert("end_time", stamp(sampleNow()));
    done.insert("notes", body.value("notes").toString());
    // Goes to the front, as the newest closed shift. Emptying current afterwards is what marks the
    // till as having no open shift.
    t.closed.prepend(done);
    t.current = QJsonObject{};
    return FakeResponse::json(QJsonObject{{"message", "已交班"}, {"data", done}});
}

// With no open shift the "shift" entry is still present, as null.
QJsonObject status(const Till &t)
{
    if (t.current.isEmpty())
        return QJsonObject{{"data", QJsonObject{{"has_open_shift", false}, {"shift", QJsonValue()}}}};
    return QJsonObject{{"data", QJsonObject{{"has_open_shift", true}, {"shift", t.current}}}};
}

QJsonObject history(const Till &t, int perPage)
{
    QJsonArray rows;
    // The open shift leads the list, being the newest, and takes one of the perPage places.
    if (!t.current.isEmpty())
        rows.append(t.current);
    for (const QJsonObject &s : t.closed)
        if (rows.size() < perPage)
            rows.append(s);
    // Counts the shifts that did not fit as well. The first store starts with one open and four
    // closed: with perPage at 2 the rows are 39 and 38, and the total is 5. The page number is
    // fixed at 1.
    const int total = int(t.closed.size()) + (t.current.isEmpty() ? 0 : 1);
    return QJsonObject{{"data", QJsonObject{{"items", rows}, {"total", total}, {"page", 1}, {"per_page", perPage}}}};
}

} // namespace

// A sale made in the console adds to the open shift's figures: what was received by its way of payment, the
// rest on the customer's account.
void addSale(Till &t, double amount, double received, const QString &method)
{
    // Without an open shift the sale is left out of the till's figures.
    if (t.current.isEmpty())
        return;
    // Parses the stored text, adds the amount and writes it back as money text. A field that is
    // absent reads as 0.
    const auto add = [&t](const char *key, double v) {
        t.current.insert(key, sampleMoney(t.current.value(key).toString().toDouble() + v));
    };
    t.current.insert("live_sales_count", t.current.value("live_sales_count").toInteger() + 1);
    add("live_sales_amount", amount);
    // A method other than the three named here counts as cash.
    const char *key = method == QLatin1String("wechat")   ? "total_wechat"
                      : method == QLatin1String("alipay") ? "total_alipay"
                      : method == QLatin1String("bank")   ? "total_bank"
                                                          : "total_cash";
    add(key, received);
    // For a sale of 100 with 60 received by wechat, live sales rise by 100, wechat by 60 and debt
    // by 40. Receiving more than the amount adds no debt, since the rest is held at 0.
    add("total_debt_created", std::max(0.0, amount - received));
}

void installPosOps(FakeServer &server, std::weak_ptr<State> weak)
{
    // Each store's own till.
    auto tills = std::make_shared<QMap<qint64, Till>>();
    seed((*tills)[1]);
    seedSecondStore((*tills)[2]);
    // The return type has to be a reference: a plain lambda would return a copy, and the handlers'
    // changes would be lost. If the State is gone the first store's till is used. A store with no
    // till yet gets an empty one from operator[].
    const auto tillOf = [weak, tills](const FakeRequest &r) -> Till & {
        const auto s = weak.lock();
        return (*tills)[s ? s->storeOf(r) : 1];
    };
    // The callback is stored in the State and holds the tills weakly, so it does not keep them
    // alive; the handlers own them through tillOf. Once the tills are gone a sale is ignored.
    if (auto s = weak.lock())
        s->recordTillSale = [held = std::weak_ptr<QMap<qint64, Till>>(tills)](qint64 store, double amount,
                                                                              double received, const QString &method) {
            if (auto t = held.lock())
                addSale((*t)[store], amount, received, method);
        };

    server.on("GET", "/pos/holds", signedIn(weak, [tillOf](const FakeRequest &r) {
                  QJsonArray rows;
                  for (const QJsonObject &h : tillOf(r).holds)
                      rows.append(h);
                  return FakeResponse::json(QJsonObject{{"data", rows}});
              }));
    server.on("DELETE", "/pos/holds/*", signedIn(weak, [tillOf](const FakeRequest &r) {
                  Till &till = tillOf(r);
                  // Takes everything after the prefix, not just the last segment, so
                  // "/pos/holds/POS-2/07" gives "POS-2/07" and not "07".
                  const QString key = r.path.mid(QStringLiteral("/pos/holds/").size());
                  const qsizetype before = till.holds.size();
                  till.holds.removeIf([&key](const QJsonObject &h) { return h.value("hold_key").toString() == key; });
                  // An unchanged size means that no parked order had this key.
                  if (till.holds.size() == before)
                      return refusal("挂单不存在或已结账", 404);
                  return FakeResponse::json(QJsonObject{{"message", "挂单已删除"}});
              }));
    server.on("GET", "/attendance/shift-status",
              signedIn(weak, [tillOf](const FakeRequest &r) { return FakeResponse::json(status(tillOf(r))); }));
    server.on("GET", "/attendance/shift-history", signedIn(weak, [tillOf](const FakeRequest &r) {
                  // A missing per_page means 20. Text that is not a number reads as 0 and is
                  // raised to 1, and larger requests are cut to 100.
                  const int perPage = qBound(1, r.query.value("per_page", "20").toInt(), 100);
                  return FakeResponse::json(history(tillOf(r), perPage));
              }));
    server.on("POST", "/attendance/shift/open",
              signedIn(weak, [tillOf](const FakeRequest &r) { return openShift(tillOf(r), r); }));
    server.on("POST", "/attendance/shift/close",
              signedIn(weak, [tillOf](const FakeRequest &r) { return closeShift(tillOf(r), r); }));
}

} // namespace SampleBusiness
