// The sample business's transfer orders: goods moved from the Urumqi store's main warehouse in Midong to the
// shop's front store room and back, a few still waiting for their confirm. A confirm moves the goods between the
// two warehouses in the stock book; one that asks for more than the source warehouse holds is refused, as the
// server refuses it.
#include "fake_paged_resource.h"
#include "fake_server.h"
#include "sample_business.h"

#include <QDateTime>
#include <QJsonArray>
#include <QList>

#include <iterator>

namespace SampleBusiness {

namespace {

// Indexed by warehouse id, so the blank entry keeps 1 and 2 in their places. Check an id before
// using it here, as create() does.
const char *warehouseNames[] = {"", "米东总仓", "旗舰店前仓"};

// The catalogue's record of a product (empty when there is none).
QJsonObject productOf(const State *s, qint64 id)
{
    return s && s->product ? s->product(id) : QJsonObject{};
}

// What a warehouse holds of a product, as the catalogue's stock says.
double available(const QJsonObject &product, int warehouse)
{
    // No entry for the warehouse counts as 0, so a transfer out of it is refused when confirmed.
    for (const QJsonValue &v : product.value("stock").toArray())
        if (v.toObject().value("warehouse_id").toInteger() == warehouse)
            return v.toObject().value("quantity").toDouble();
    return 0;
}

// One order of the table below. The target is not given, since with two warehouses it is the other
// one.
struct Seed {
    int from;
    const char *status;
    int day; // days before today
    // Minutes after 08:00: 95 is 09:35 and 610 is 18:10. Keep it below 960, as QTime wraps round
    // at midnight.
    int minute;
    QList<std::pair<int, double>> lines; // product, quantity
};

// clang-format off
const Seed seeds[] = {
    {1, "pending", 0, 95, {{20, 48}, {17, 24}, {19, 12}}},
    {1, "pending", 0, 60, {{9, 20}}}, // more than Midong holds: its confirm is refused
    {2, "pending", 1, 610, {{22, 6}}},
    {1, "completed", 2, 90, {{20, 36}, {17, 24}}},
    {1, "completed", 4, 75, {{7, 12.5}, {8, 20}}},
    {2, "cancelled", 5, 300, {{3, 2}}},
    {1, "completed", 9, 100, {{1, 12}, {2, 8}}},
    {1, "completed", 12, 80, {{30, 600}, {12, 2}, {24, 4}}},
    {2, "completed", 15, 500, {{8, 5.5}}},
    {1, "cancelled", 18, 120, {{19, 24}}},
    {1, "completed", 23, 70, {{1, 20}, {3, 6}, {24, 6}}},
};
// clang-format on

struct Book {
    // Orders are kept as the finished JSON that is sent out, and act() changes the status inside
    // it.
    QList<QJsonObject> orders; // newest first
    qint64 nextId = 1;
    // Runs on across orders, so item ids are unique in the whole book and not just within one
    // order.
    int nextItem = 1;
};

// The two lists run side by side: costs[i] belongs to lines[i], and a missing cost becomes 0. The
// product name is stored with the item, so a later change in the catalogue does not alter the
// order.
QJsonArray itemsOf(Book &book, const State *s, const QList<std::pair<qint64, double>> &lines,
                   const QList<double> &costs)
{
    QJsonArray items;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        items.append(QJsonObject{{"id", book.nextItem++},
                                 {"product_id", lines[i].first},
                                 {"variant_id", 0},
                                 {"product_name", productOf(s, lines[i].first).value("name")},
                                 {"quantity", sampleQuantity(lines[i].second)},
                                 {"cost_price", sampleMoney(costs.value(i))}});
    }
    return items;
}

// Builds an order and uses up an order id and its item ids, so call it once all checks have
// passed. It does not add the order to the book; the callers do.
QJsonObject orderJson(Book &book, const State *s, int from, const QString &status, const QDateTime &at,
                      const QList<std::pair<qint64, double>> &lines, const QList<double> &costs)
{
    // The target follows from the source, which must be 1 or 2.
    const int to = from == 1 ? 2 : 1;
    const qint64 id = book.nextId++;
    // The number holds the local day and the id padded to three digits, so id 12 ends in 012.
    // created_at is in UTC, so near midnight its date can differ from the one in the number.
    QJsonObject o{
        {"id", id},
        {"transfer_no",
         QStringLiteral("DB%1%2").arg(at.toLocalTime().toString("yyyyMMdd")).arg(id, 3, 10, QLatin1Char('0'))},
        {"from_warehouse_id", from},
        {"to_warehouse_id", to},
        {"status", status},
        {"items", itemsOf(book, s, lines, costs)},
        {"created_at", at.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.000000Z"))}};
    // Older orders carry the warehouses only as objects, as the server sent them before it added the names.
    if (at.daysTo(sampleNow()) >= 10) {
        // Among the seeds this covers the orders from 12, 15, 18 and 23 days ago; the one from 9
        // days ago has the plain names. Moving a seed across the ten-day line changes which form a
        // test sees.
        o.insert("from_warehouse", QJsonObject{{"id", from}, {"name", warehouseNames[from]}});
        o.insert("to_warehouse", QJsonObject{{"id", to}, {"name", warehouseNames[to]}});
    } else {
        o.insert("from_warehouse_name", warehouseNames[from]);
        o.insert("to_warehouse_name", warehouseNames[to]);
    }
    return o;
}

// Needs the catalogue in place, as names and costs are copied from it. The eleven orders are
// records only: the completed ones move no stock, and the stock book is taken as it stands.
void seed(Book &book, const State *s)
{
    const QDate today = sampleNow().date();
    // Oldest first, so that ids grow with time; listed newest first.
    for (auto it = std::rbegin(seeds); it != std::rend(seeds); ++it) {
        QList<std::pair<qint64, double>> lines;
        QList<double> costs;
        for (const auto &[product, quantity] : it->lines) {
            lines.append({product, quantity});
            // The catalogue gives the price as text, hence the way through toString(). An unknown
            // product gives 0.
            costs.append(productOf(s, product).value("cost_price").toString().toDouble());
        }
        // Seed days and times are local; orderJson() converts them for created_at.
        const QDateTime at(today.addDays(-it->day), QTime(8, 0).addSecs(it->minute * 60));
        // The table is read from its end, so its last row gets id 1 and its first id 11.
        book.orders.prepend(orderJson(book, s, it->from, QString::fromLatin1(it->status), at, lines, costs));
    }
}

FakeResponse refusal(const QString &message, int status = 422)
{
    return FakeResponse::json(QJsonObject{{"message", message}}, status);
}

// Checks the whole body before an id is used. Stock is not checked here: an order may ask for more
// than the source holds and is then refused at its confirm.
FakeResponse create(Book &book, const State *s, const QJsonObject &body)
{
    const qint64 from = body.value("from_warehouse_id").toInteger();
    const qint64 to = body.value("to_warehouse_id").toInteger();
    // Keeps the ids within the range of warehouseNames; a missing id reads as 0 and is refused
    // too.
    if ((from != 1 && from != 2) || (to != 1 && to != 2))
        return refusal(QStringLiteral("请选择调出仓和调入仓"));
    // With both ids in 1 and 2 and not equal, the target is the one orderJson() works out by
    // itself.
    if (from == to)
        return refusal(QStringLiteral("调出仓和调入仓不能相同"));
    const QJsonArray items = body.value("items").toArray();
    if (items.isEmpty())
        return refusal(QStringLiteral("请至少添加一行调拨明细"));
    QList<std::pair<qint64, double>> lines;
    QList<double> costs;
    for (const QJsonValue &v : items) {
        const QJsonObject line = v.toObject();
        const qint64 product = line.value("product_id").toInteger();
        const double quantity = line.value("quantity").toDouble();
        if (productOf(s, product).isEmpty())
            return refusal(QStringLiteral("商品不存在：#%1").arg(product));
        // A missing quantity reads as 0 and ends here. The smallest amount accepted is 0.01.
        if (quantity < 0.01)
            return refusal(QStringLiteral("调拨数量必须大于 0"));
        lines.append({product, quantity});
        // The cost is the one in the request, 0 when missing, and not the catalogue's price.
        costs.append(line.value("cost_price").toDouble());
    }
    const QJsonObject order = orderJson(book, s, int(from), QStringLiteral("pending"), sampleNow(), lines, costs);
    book.orders.prepend(order);
    return FakeResponse::json(QJsonObject{{"message", "调拨单已创建"}, {"data", order}}, 201);
}

// Confirms or cancels a pending order in place. The caller must pass a state that is not null, as
// a confirm writes to its stock.
FakeResponse act(Book &book, State *s, const FakeRequest &r)
{
    // "/stock-transfers/<id>/confirm" or "/cancel"
    const QStringList parts = r.path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    const QString action = parts.value(2);
    // Empty parts are skipped, so "/stock-transfers/7/confirm" gives three: the route, the id and
    // the action.
    if (parts.size() != 3 || (action != QLatin1String("confirm") && action != QLatin1String("cancel")))
        return refusal(QStringLiteral("Not Found"), 404);
    const qint64 id = parts.value(1).toLongLong();
    for (QJsonObject &order : book.orders) {
        if (order.value("id").toInteger() != id)
            continue;
        // Completed and cancelled orders stop here, so goods cannot be moved twice by repeating a
        // confirm.
        if (order.value("status").toString() != QLatin1String("pending"))
            return refusal(QStringLiteral("只有待确认的调拨单可以") + (action == "confirm" ? "确认" : "取消"));
        if (action == QLatin1String("confirm")) {
            const int from = int(order.value("from_warehouse_id").toInteger());
            const int to = int(order.value("to_warehouse_id").toInteger());
            // The moves are gathered first and booked together after the loop, so a line refused
            // halfway leaves both the stock and the order unchanged.
            QList<StockMove> moves;
            for (const QJsonValue &v : order.value("items").toArray()) {
                const QJsonObject line = v.toObject();
                const qint64 product = line.value("product_id").toInteger();
                const double quantity = line.value("quantity").toDouble();
                // Stock is read now, not when the order was made, so a confirm refused earlier can
                // succeed once the source holds enough.
                const double have = available(productOf(s, product), from);
                if (quantity > have)
                    return refusal(QStringLiteral("%1库存不足：%2 可用 %3")
                                       .arg(warehouseNames[from], line.value("product_name").toString())
                                       .arg(have));
                const QString number = order.value("transfer_no").toString();
                // Each line makes two moves that cancel out over both warehouses: 48 of product 20
                // from warehouse 1 is -48 there and +48 in warehouse 2. Both carry the order's id
                // and number.
                moves.append({product, from, -quantity, "transfer", "transfer", id,
                              QStringLiteral("调出到%1 %2").arg(warehouseNames[to], number)});
                moves.append({product, to, quantity, "transfer", "transfer", id,
                              QStringLiteral("从%1调入 %2").arg(warehouseNames[from], number)});
            }
            s->moveStock(moves);
        }
        // Replaces the old status in the stored order, so the list shows it from the next request
        // on.
        order.insert("status", action == QLatin1String("confirm") ? "completed" : "cancelled");
        return FakeResponse::json(QJsonObject{
            {"message", action == QLatin1String("confirm") ? "调拨已确认" : "调拨单已取消"}, {"data", order}});
    }
    return refusal(QStringLiteral("调拨单不存在"), 404);
}

// Both parameters are optional and must both hold when given. They are compared as text, so one
// that is present but empty matches no order.
bool passes(const QJsonObject &order, const FakeRequest &r)
{
    if (r.query.contains("status") && order.value("status").toString() != r.query.value("status"))
        return false;
    if (r.query.contains("from_warehouse_id") &&
        QString::number(order.value("from_warehouse_id").toInteger()) != r.query.value("from_warehouse_id"))
        return false;
    return true;
}

} // namespace

// Seeds one book, which the three handlers share and keep alive. The state is held weakly and
// locked for the length of each request, so the raw pointer passed on stays valid; a state that is
// gone gets the same answer as a failed sign-in.
void installStockTransfers(FakeServer &server, std::weak_ptr<State> weak)
{
    auto book = std::make_shared<Book>();
    seed(*book, weak.lock().get());

    server.on("GET", "/stock-transfers", [weak, book](const FakeRequest &r) {
        auto s = weak.lock();
        if (!s || !s->authorized(r))
            return unauthorized();
        QList<QJsonObject> rows;
        for (const QJsonObject &o : std::as_const(book->orders))
            if (passes(o, r))
                rows.append(o);
        return FakeResponse::json(FakePagedResource::page(r, rows));
    });
    server.on("POST", "/stock-transfers", [weak, book](const FakeRequest &r) {
        auto s = weak.lock();
        if (!s || !s->authorized(r))
            return unauthorized();
        return create(*book, s.get(), r.json());
    });
    server.on("PUT", "/stock-transfers/*", [weak, book](const FakeRequest &r) {
        auto s = weak.lock();
        if (!s || !s->authorized(r))
            return unauthorized();
        return act(*book, s.get(), r);
    });
}

} // namespace SampleBusiness
