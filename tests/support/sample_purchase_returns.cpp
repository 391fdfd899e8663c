// The sample business's purchase returns: goods of completed purchases sent back to their suppliers (oil with a
// broken seal, soft melons, a box of soap), and what each completed purchase may still return: at most what was
// bought less what went back already, and never more than the receiving warehouse still holds (a return takes
// its goods out of the stock book). Purchases may be returned within 90 days of their creation (the household
// wholesaler's within 7).
#include "fake_paged_resource.h"
#include "fake_server.h"
#include "sample_business.h"

#include <QDateTime>
#include <QHash>
#include <QJsonArray>

#include <algorithm>
#include <cmath>

namespace SampleBusiness {

namespace {

// Counted in calendar days from the purchase's creation date; eligibility() uses it for suppliers
// without a shorter window of their own.
constexpr int kReturnDays = 90;

// Serves twice: as a line of a return, where quantity is what goes back, and as lineOf()'s answer,
// where it is what the purchase bought. In both cases the quantity counts the product's own unit,
// not packs.
struct ReturnLine {
    qint64 productId = 0;
    double quantity = 0;
    double price = 0;
};

// The purchase number, supplier name and lines are copied in when make() builds the record, so
// later changes to the purchase do not reach a return that is already in the book.
struct SampleReturn {
    qint64 id = 0;
    QString orderNo;
    qint64 purchaseId = 0;
    QString purchaseNo;
    qint64 supplierId = 0;
    QString supplierName;
    qint64 warehouseId = 1;
    QList<ReturnLine> lines;
    // The part of the return's total that is set against the unpaid rest of the purchase; it stays
    // 0 for drafts and cancelled returns.
    double debtOffset = 0;
    QString status;
    QDateTime createdAt; // UTC
    QString notes;
};

// The order of the rows comes from prepending alone, since nothing sorts them. Add a row at the
// front, or the list page shows it out of order.
struct Returns {
    QList<SampleReturn> rows; // newest first
    qint64 nextId = 1;
};

// The State's purchase callback is set by installPurchases(). Without it, or without a State, the
// empty object stands for "no such purchase", and callers test it with isEmpty().
QJsonObject purchaseOf(const State *s, qint64 id)
{
    return s && s->purchase ? s->purchase(id) : QJsonObject{};
}

QJsonObject productOf(const State *s, qint64 id)
{
    return s && s->product ? s->product(id) : QJsonObject{};
}

// Purchases give a partner's name either flat ("supplier_name") or inside a record ("supplier":
// {"name": ...}), depending on their id. The flat name wins and the record is the fallback, so
// both shapes end in the same text.
QString nameOf(const QJsonObject &record, const char *flat, const char *nested)
{
    const QString name = record.value(QLatin1String(flat)).toString();
    return name.isEmpty() ? record.value(QLatin1String(nested)).toObject().value("name").toString() : name;
}

// Takes the first stock entry of the warehouse. An unknown product or a warehouse without an entry
// counts as 0, which leaves nothing to return.
double onHand(const QJsonObject &product, qint64 warehouse)
{
    for (const QJsonValue &v : product.value("stock").toArray())
        if (v.toObject().value("warehouse_id").toInteger() == warehouse)
            return v.toObject().value("quantity").toDouble();
    return 0;
}

// What earlier returns of the purchase took of a product (cancelled ones gave it back).
double returned(const Returns &book, qint64 purchaseId, qint64 productId)
{
    double sum = 0;
    // Drafts count as well as completed returns, so they hold back their goods. The seeded draft
    // takes 10 of the 60 pieces of product 29 that purchase 5 bought, which leaves at most 50 for
    // later returns.
    for (const SampleReturn &r : book.rows)
        if (r.purchaseId == purchaseId && r.status != QLatin1String("cancelled"))
            for (const ReturnLine &l : r.lines)
                if (l.productId == productId)
                    sum += l.quantity;
    return sum;
}

// The date part is the local day although createdAt is kept in UTC, so the two may differ around
// midnight. The id is padded to three digits at least: id 7 ends in 007, and id 1000 keeps all
// four digits.
QString returnNo(const QDateTime &at, qint64 id)
{
    return QStringLiteral("TH%1%2").arg(at.toLocalTime().toString("yyyyMMdd")).arg(id, 3, 10, QLatin1Char('0'));
}

// Rounds the finished sum to cents once, not line by line. 20 pieces at 6.80 give 136.00.
double totalOf(const SampleReturn &r)
{
    double sum = 0;
    for (const ReturnLine &l : r.lines)
        sum += l.quantity * l.price;
    return std::round(sum * 100) / 100;
}

// Amounts go out as text with two decimals and empty notes as null. created_at is UTC without a
// zone mark, so a reader has to know that it is not local time.
QJsonObject returnJson(const SampleReturn &r)
{
    QJsonObject o{{"id", r.id},
                  {"supplier_id", r.supplierId},
                  {"warehouse_id", r.warehouseId},
                  {"original_purchase_id", r.purchaseId},
                  {"original_order_no", r.purchaseNo},
                  {"total_amount", QString::number(totalOf(r), 'f', 2)},
                  {"debt_amount", QString::number(r.debtOffset, 'f', 2)},
                  {"status", r.status},
                  {"item_count", r.lines.size()},
                  {"notes", r.notes.isEmpty() ? QJsonValue() : QJsonValue(r.notes)},
                  {"created_at", r.createdAt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))}};
    // The oldest returns were entered before numbers were given, and name their partners as records.
    if (!r.orderNo.isEmpty())
        o.insert("order_no", r.orderNo);
    // The shape goes by the parity of the id: odd ids name supplier and warehouse flat, even ones
    // as nested records. A client has to read both, and changing how ids are given out changes
    // which rows show which shape.
    if (r.id % 2) {
        o.insert("supplier_name", r.supplierName);
        o.insert("warehouse_name", r.warehouseId == 2 ? "旗舰店前仓" : "米东总仓");
    } else {
        o.insert("supplier", QJsonObject{{"id", r.supplierId}, {"name", r.supplierName}});
        o.insert("warehouse",
                 QJsonObject{{"id", r.warehouseId}, {"name", r.warehouseId == 2 ? "旗舰店前仓" : "米东总仓"}});
    }
    return o;
}

// The line of a purchase that carries a product, with its price.
std::optional<ReturnLine> lineOf(const QJsonObject &purchase, qint64 productId)
{
    // The first line with the product answers. An empty purchase has no items, so it ends in
    // nullopt just like a product that was not bought.
    for (const QJsonValue &v : purchase.value("items").toArray()) {
        const QJsonObject item = v.toObject();
        if (item.value("product_id").toInteger() == productId)
            return ReturnLine{productId, item.value("quantity").toDouble(), item.value("price").toString().toDouble()};
    }
    return std::nullopt;
}

// Builds the record and uses up an id, but neither stores it nor moves stock: the caller prepends
// it and has checked the quantities beforehand. Calling it before the checks would leave gaps in
// the numbers.
SampleReturn make(Returns &book, const QJsonObject &purchase, const QList<ReturnLine> &lines, const QString &status,
                  const QDateTime &at, const QString &notes)
{
    SampleReturn r;
    r.id = book.nextId++;
    // The first return stays without a number, and returnJson() then leaves out "order_no"
    // altogether instead of sending an empty text.
    r.orderNo = r.id <= 1 ? QString() : returnNo(at, r.id);
    r.purchaseId = purchase.value("id").toInteger();
    r.purchaseNo = purchase.value("order_no").toString();
    r.supplierId = purchase.value("supplier_id").toInteger();
    r.supplierName = nameOf(purchase, "supplier_name", "supplier");
    r.warehouseId = purchase.value("warehouse_id").toInteger();
    r.lines = lines;
    r.status = status;
    r.createdAt = at.toUTC();
    r.notes = notes;
    // What the store still owed on the purchase is set off first.
    const double debt = purchase.value("debt_amount").toString().toDouble();
    // totalOf() reads r.lines, so the lines must be set before this point. Purchase 9 is unpaid
    // and owes 1460.00; sending back 20 pieces at 6.80 sets off the whole 136.00. For a fully paid
    // purchase the debt is 0 and so is the offset.
    r.debtOffset = status == QLatin1String("completed") ? std::min(debt, totalOf(r)) : 0;
    return r;
}

// Reads the purchases through the State, so they must be installed first; otherwise each lookup
// comes back empty and the book starts without rows. Seeded returns do not move any stock.
void seed(Returns &book, const State *s)
{
    struct Seed {
        qint64 purchase;
        qint64 product;
        double quantity;
        const char *status;
        int daysAgo;
        const char *notes;
    };
    // clang-format off
    const Seed seeds[] = {
        {17, 1, 5, "completed", 40, "霉变，供应商同意退回"},
        {11, 24, 6, "completed", 20, ""},
        {9, 15, 20, "completed", 12, "孜然粉结块"},
        {13, 17, 24, "cancelled", 10, "误建，已作废"},
        {5, 29, 10, "draft", 3, "包装受潮"},
        {7, 9, 5, "completed", 2, "瓜软，退 5 个"},
        {4, 12, 2, "completed", 1, "封口破损"},
    };
    // clang-format on
    const QDateTime now = sampleNow();
    // The table runs from the oldest to the newest, because each row is prepended and the last one
    // ends up in front.
    for (const Seed &seed : seeds) {
        const QJsonObject purchase = purchaseOf(s, seed.purchase);
        // The price comes from the purchase's own line, and a row whose product is not on that
        // purchase is skipped without using up an id.
        const std::optional<ReturnLine> line = lineOf(purchase, seed.product);
        if (!line)
            continue;
        // Spreads the times over one to five hours before the sample's present hour: 12 days ago
        // gives 12 % 5 + 1 = 3 hours earlier.
        const QDateTime at = now.addDays(-seed.daysAgo).addSecs(-3600 * (seed.daysAgo % 5 + 1));
        book.rows.prepend(make(book, purchase, {{seed.product, seed.quantity, line->price}},
                               QString::fromLatin1(seed.status), at, QString::fromUtf8(seed.notes)));
    }
}

FakeResponse refusal(const QString &message, int status = 422)
{
    return FakeResponse::json(QJsonObject{{"message", message}}, status);
}

// An existing purchase gets a normal answer even when it cannot be returned: can_return is false,
// reason says why and each cap is 0, so the page can still show the lines. An unknown purchase is
// the one case answered with an error.
FakeResponse eligibility(const Returns &book, const State *s, qint64 purchaseId)
{
    const QJsonObject purchase = purchaseOf(s, purchaseId);
    if (purchase.isEmpty())
        return refusal(QStringLiteral("采购单不存在"), 404);
    const qint64 warehouse = purchase.value("warehouse_id").toInteger();
    // The first ten characters of the purchase's timestamp are its date, which is all the day
    // count needs.
    const QDate created = QDate::fromString(purchase.value("created_at").toString().left(10), Qt::ISODate);
    // The soap and paper wholesaler takes goods back within a week only.
    const int window = purchase.value("supplier_id").toInteger() == 8 ? 7 : kReturnDays;
    // The deadline day itself still counts. With the 7-day window, a purchase created 7 days ago
    // has 0 days left and may be returned; after 8 days it is -1 and refused.
    const QDate deadline = created.addDays(window);
    const qint64 daysLeft = sampleNow().date().daysTo(deadline);
    QString reason;
    // The status is tested first, so a purchase that is both unfinished and too old reports its
    // status as the reason.
    if (purchase.value("status").toString() != QLatin1String("completed"))
        reason = QStringLiteral("只有已完成入库的采购单可以退货");
    else if (daysLeft < 0)
        reason = QStringLiteral("已超过退货期限（入库后 %1 天内可退）").arg(window);

    QJsonArray items;
    int index = 0;
    for (const QJsonValue &v : purchase.value("items").toArray()) {
        const QJsonObject item = v.toObject();
        const qint64 productId = item.value("product_id").toInteger();
        const QJsonObject product = productOf(s, productId);
        const double bought = item.value("quantity").toDouble();
        const double back = returned(book, purchaseId, productId);
        const double stock = std::max(0.0, onHand(product, warehouse));
        // Bought 60, returned 10 and 30 on hand gives a cap of 30; with 80 on hand it is 50. The
        // outer max keeps it from going below 0.
        const double cap = reason.isEmpty() ? std::max(0.0, std::min(bought - back, stock)) : 0;
        const QString unit =
            product.value("unit").toString().isEmpty() ? QStringLiteral("件") : product.value("unit").toString();
        // Purchase lines have no ids of their own, so one is made from the purchase and the
        // position: the third line of purchase 5 becomes 503. They stay distinct as long as a
        // purchase has fewer than 100 lines.
        items.append(QJsonObject{{"purchase_item_id", purchaseId * 100 + ++index},
                                 {"product_id", productId},
                                 {"variant_id", QJsonValue()},
                                 {"product_name", item.value("product_name")},
                                 {"spec", product.value("spec")},
                                 {"unit", unit},
                                 {"unit_name", unit},
                                 {"unit_rate", 1},
                                 {"unit_price", item.value("price")},
                                 {"purchased_quantity", sampleQuantity(bought)},
                                 {"purchased_pieces", sampleQuantity(bought)},
                                 {"returned_pieces", sampleQuantity(back)},
                                 {"on_hand_pieces", sampleQuantity(stock)},
                                 {"cap_pieces", sampleQuantity(cap)}});
    }
    return FakeResponse::json(QJsonObject{
        {"data",
         QJsonObject{{"purchase", QJsonObject{{"id", purchaseId},
                                              {"order_no", purchase.value("order_no")},
                                              {"warehouse_id", warehouse},
                                              {"warehouse_name", nameOf(purchase, "warehouse_name", "warehouse")},
                                              {"supplier_id", purchase.value("supplier_id")},
                                              {"supplier_name", nameOf(purchase, "supplier_name", "supplier")},
                                              {"total_amount", purchase.value("total_amount")}}},
                     {"can_return", reason.isEmpty()},
                     {"deadline", deadline.toString(Qt::ISODate)},
                     {"days_left", daysLeft},
                     {"reason", reason.isEmpty() ? QJsonValue() : QJsonValue(reason)},
                     {"items", items}}}});
}

// Each check comes before the first change: a refusal on a later line leaves the book, the id
// counter and the stock as they were. After that the return is completed at once, without a draft
// step.
FakeResponse create(Returns &book, State *s, const QJsonObject &body)
{
    const qint64 purchaseId = body.value("original_purchase_id").toInteger();
    const QJsonObject purchase = purchaseOf(s, purchaseId);
    if (purchase.isEmpty())
        return refusal(QStringLiteral("原采购单不存在"));
    if (purchase.value("status").toString() != QLatin1String("completed"))
        return refusal(QStringLiteral("只有已完成入库的采购单可以退货"));
    const QJsonArray items = body.value("items").toArray();
    if (items.isEmpty())
        return refusal(QStringLiteral("请至少退回一件商品"));
    const qint64 warehouse = purchase.value("warehouse_id").toInteger();
    QList<ReturnLine> lines;
    for (const QJsonValue &v : items) {
        const QJsonObject item = v.toObject();
        const qint64 productId = item.value("product_id").toInteger();
        const std::optional<ReturnLine> bought = lineOf(purchase, productId);
        if (!bought)
            return refusal(QStringLiteral("商品不在原采购单中：#%1").arg(productId));
        // Packs are turned into pieces before the comparison with the cap: 2 packs with a
        // unit_rate of 12 are 24 pieces. A missing rate reads as 0 and is raised to 1.
        const double quantity = item.value("quantity").toDouble() * std::max(1.0, item.value("unit_rate").toDouble());
        const double cap = std::min(bought->quantity - returned(book, purchaseId, productId),
                                    onHand(productOf(s, productId), warehouse));
        // A missing or non-numeric quantity reads as 0 and ends here too.
        if (!(quantity > 0))
            return refusal(QStringLiteral("退货数量必须大于 0"));
        // The small allowance lets through a quantity that differs from the cap by floating-point
        // noise. The cap can be negative, so the message shows it as 0 at least.
        if (quantity > cap + 1e-4)
            return refusal(QStringLiteral("「%1」超出可退数量，最多可退 %2")
                               .arg(productOf(s, productId).value("name").toString())
                               .arg(std::max(0.0, cap)));
        lines.append({productId, quantity, item.value("unit_price").toDouble()});
    }
    SampleReturn r =
        make(book, purchase, lines, QStringLiteral("completed"), sampleNow(), body.value("notes").toString());
    book.rows.prepend(r);
    // Goods leave the warehouse, so the quantities are negative. The moves use r.id and r.orderNo,
    // which exist once make() has run.
    QList<StockMove> moves;
    for (const ReturnLine &l : r.lines)
        moves.append({l.productId, r.warehouseId, -l.quantity, "out", "return", r.id,
                      QStringLiteral("退货给%1 %2").arg(r.supplierName, r.orderNo)});
    s->moveStock(moves);
    return FakeResponse::json(QJsonObject{{"message", "退货单已创建"}, {"data", returnJson(r)}}, 201);
}

// A missing filter lets the row through, and so does a date that cannot be parsed. Both date
// bounds are inclusive and compared with the local day, not the UTC one.
bool passes(const SampleReturn &r, const FakeRequest &q)
{
    const QDate day = r.createdAt.toLocalTime().date();
    const QDate from = QDate::fromString(q.query.value("date_from"), Qt::ISODate);
    const QDate to = QDate::fromString(q.query.value("date_to"), Qt::ISODate);
    return (!q.query.contains("status") || r.status == q.query.value("status")) &&
           (!q.query.contains("supplier_id") || QString::number(r.supplierId) == q.query.value("supplier_id")) &&
           (!from.isValid() || day >= from) && (!to.isValid() || day <= to);
}

} // namespace

// Call this after installPurchases(), whose callback the seeding reads. The handlers share
// ownership of the book, so it lives as long as they do; the State is held weakly and locked anew
// for each request.
void installPurchaseReturns(FakeServer &server, std::weak_ptr<State> weak)
{
    auto book = std::make_shared<Returns>();
    // The temporary shared_ptr from lock() lives until the call ends, which keeps the raw pointer
    // valid throughout seed(). A State that is gone gives null, which purchaseOf() accepts.
    seed(*book, weak.lock().get());

    server.on("GET", "/purchase-returns", [weak, book](const FakeRequest &r) {
        auto s = weak.lock();
        if (!s || !s->authorized(r))
            return unauthorized();
        QList<QJsonObject> rows;
        // as_const keeps the loop from detaching the list, which would copy it if it were shared.
        for (const SampleReturn &ret : std::as_const(book->rows))
            if (passes(ret, r))
                rows.append(returnJson(ret));
        return FakeResponse::json(FakePagedResource::page(r, rows));
    });
    server.on("GET", "/purchase-returns/eligible/*", [weak, book](const FakeRequest &r) {
        auto s = weak.lock();
        if (!s || !s->authorized(r))
            return unauthorized();
        // The last path segment is the purchase id. Text that is not a number becomes 0, an id no
        // purchase has, and so ends in the 404.
        return eligibility(*book, s.get(), r.path.section(QLatin1Char('/'), -1).toLongLong());
    });
    server.on("POST", "/purchase-returns", [weak, book](const FakeRequest &r) {
        auto s = weak.lock();
        if (!s || !s->authorized(r))
            return unauthorized();
        return create(*book, s.get(), r.json());
    });
}

} // namespace SampleBusiness
