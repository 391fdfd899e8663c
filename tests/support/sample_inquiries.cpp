// The sample business's inquiries to suppliers: a few drafts, sent and answered inquiries of the Urumqi
// store to suppliers of the supplier list, and the writes of the inquiry pages (send, close, quotations, and the
// accept that places its purchase order in the purchase list).
#include "fake_server.h"
#include "sample_business.h"

#include <QDate>
#include <QDateTime>
#include <QJsonArray>

#include <algorithm>
#include <cmath>

namespace SampleBusiness {

namespace {

// One supplier's answer to an inquiry. It exists from the moment the supplier is invited, with no
// prices and an empty submittedAt, and receiveQuotation later fills the same record in.
struct SampleQuotation {
    qint64 id = 0;
    qint64 supplierId = 0;
    QMap<qint64, double> prices; // product id -> unit price
    qint64 deliveryDays = 0;
    QString validUntil;
    QString notes;
    QString submittedAt; // empty: invited, not quoted yet
    // Goes from pending to accepted or rejected. acceptQuotation sets it on all quotations of the
    // inquiry at once, so at most one is accepted.
    QString status = QStringLiteral("pending");
};

struct SampleLine {
    qint64 productId = 0;
    // May be fractional, as in the seeded lines of 50.5 and 12.5.
    double quantity = 0;
};

// An inquiry with the lines asked for and the quotations received. Products and suppliers are held
// by id only and looked up when the JSON is built.
struct SampleInquiry {
    qint64 id = 0;
    QString no;
    QString title;
    QString expectedDate;
    // draft, sent, received, ordered or closed. Sending moves draft to sent, a quotation moves
    // sent to received, and accepting or closing ends the inquiry; see quotationOpen.
    QString status;
    QString notes;
    QString createdAt;
    QList<SampleLine> lines;
    QList<SampleQuotation> quotations;
};

// A warehouse row. The texts are UTF-8 literals, so they go through QString::fromUtf8 before they
// enter JSON.
struct Party {
    qint64 id;
    const char *name;
    const char *nameUg;
    const char *contact; // null: none on file
    const char *phone;
};

// The catalogue's warehouses, and the products bought from suppliers (ids, names and 规格 as the catalogue).
const Party kWarehouses[] = {
    {1, "米东总仓", "", "艾尔肯", "0991-3321001"},
    {2, "旗舰店前仓", "", nullptr, "0991-2810088"},
};

struct Item {
    qint64 id;
    const char *name;
    const char *spec;
    const char *unit;
};
const Item kProducts[] = {
    {1, "若羌灰枣", "500g", "袋"},
    {2, "吐鲁番无核白葡萄干", "500g", "袋"},
    {3, "阿克苏纸皮核桃", "1kg", "袋"},
    {4, "莎车巴旦木", "500g", "袋"},
    {5, "和田骏枣", "1kg", "箱"},
    {6, "精河枸杞", "250g", "袋"},
    {12, "红花籽油", "5L", "桶"},
    {13, "天山雪花粉", "10kg", "袋"},
    {14, "察布查尔大米", "5kg", "袋"},
    {15, "孜然粉", "100g", "袋"},
    {16, "手抓饭调料", "80g", "袋"},
    {17, "天润浓缩酸奶", "180g", "杯"},
    {18, "西域春纯牛奶", "250ml×12", "箱"},
    {19, "卡瓦斯", "1.5L", "瓶"},
    {20, "乌苏啤酒", "620ml", "瓶"},
    {21, "沙棘汁", "1L", "瓶"},
    {23, "奶疙瘩", "250g", "袋"},
    {24, "昆仑雪菊", "50g", "罐"},
    {25, "伊犁茯砖茶", "1kg", "块"},
    {27, "薰衣草香皂", "120g", "块"},
    {28, "洗衣粉", "2kg", "袋"},
    {29, "抽纸", "130 抽×6 包", "提"},
};

// Searches by id because the ids have gaps (6 is followed by 12) and cannot serve as an index. The
// result points into the static table and stays valid; an unknown id gives null, which callers
// must check.
const Item *productOf(qint64 id)
{
    for (const Item &p : kProducts)
        if (p.id == id)
            return &p;
    return nullptr;
}

// The data shared by the inquiry routes. Both counters only grow, and nextQuotation runs across
// all inquiries, so a quotation id is unique in the whole book and not just within its inquiry.
struct Book {
    // Held weakly, so the book does not keep the state alive; each use has to lock it and cope
    // with an expired one.
    std::weak_ptr<State> state; // the supplier list, the purchases an accepted quotation places
    QList<SampleInquiry> inquiries;
    qint64 nextId = 1;
    qint64 nextQuotation = 1;
};

// The Z in the format is plain text and the fraction is fixed at zero, so the result is correct
// UTC only because toUTC runs first.
QString stamp(const QDateTime &t)
{
    return t.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.000000Z"));
}

// Adds quantity times unit price over the inquiry's lines, rounded to two decimals. A line the
// supplier did not price counts as 0, and a price for a product outside the inquiry is ignored.
// The first seeded quotation gives 100 × 17.8 + 80 × 14.5 + 40 × 31 = 4180.
double totalOf(const SampleInquiry &inq, const SampleQuotation &q)
{
    double sum = 0;
    for (const SampleLine &l : inq.lines)
        sum += l.quantity * q.prices.value(l.productId, 0);
    return std::round(sum * 100) / 100;
}

// Optional texts are kept as empty strings here but go out as JSON null.
QJsonValue textOrNull(const QString &s)
{
    return s.isEmpty() ? QJsonValue() : QJsonValue(s);
}

// The supplier list's record (an empty one when the supplier is not on it).
QJsonObject supplierOf(const Book &b, qint64 id)
{
    // An expired state also gives the empty record, so callers that test isEmpty treat both cases
    // as an unknown supplier.
    const auto s = b.state.lock();
    return s ? s->supplier(id) : QJsonObject{};
}

// Keeps the requested id even when the supplier is not found; the names are then empty strings.
QJsonObject supplierJson(const Book &b, qint64 id)
{
    const QJsonObject p = supplierOf(b, id);
    return QJsonObject{{"id", id}, {"name", p.value("name").toString()}, {"name_ug", p.value("name_ug").toString()}};
}

// Returns null until a quotation has been accepted. The pointer refers into the inquiry's own
// list, so use it before that list changes.
const SampleQuotation *accepted(const SampleInquiry &inq)
{
    for (const SampleQuotation &q : inq.quotations)
        if (q.status == QLatin1String("accepted"))
            return &q;
    return nullptr;
}

// The list page's form of an inquiry, which detailJson extends with lines and quotations. The
// supplier stays null until a quotation is accepted.
QJsonObject rowJson(const Book &b, const SampleInquiry &inq)
{
    double qty = 0;
    for (const SampleLine &l : inq.lines)
        qty += l.quantity;
    // Sums the totals of all quotations, whatever their status; invited suppliers without prices
    // add 0. The first seeded inquiry gives 4180 + 4076 = 8256.
    double amount = 0;
    for (const SampleQuotation &q : inq.quotations)
        amount += totalOf(inq, q);
    const SampleQuotation *chosen = accepted(inq);
    return QJsonObject{{"id", inq.id},
                       {"inquiry_no", inq.no},
                       {"title", inq.title},
                       {"expected_date", textOrNull(inq.expectedDate)},
                       {"status", inq.status},
                       {"quantity", sampleQuantity(qty)},
                       {"amount", sampleMoney(amount)},
                       {"supplier", chosen ? QJsonValue(supplierJson(b, chosen->supplierId)) : QJsonValue()},
                       {"notes", textOrNull(inq.notes)},
                       {"created_at", inq.createdAt}};
}

QJsonObject detailJson(const Book &b, const SampleInquiry &inq)
{
    QJsonObject o = rowJson(b, inq);
    QJsonArray items;
    for (const SampleLine &l : inq.lines) {
        const Item *p = productOf(l.productId);
        // Lines show a price only once a quotation is accepted. Before that it is 0, and the
        // offered sums are found in the quotations' total_amount.
        double price = 0;
        if (const SampleQuotation *chosen = accepted(inq))
            price = chosen->prices.value(l.productId, 0);
        items.append(QJsonObject{{"product_id", l.productId},
                                 {"quantity", sampleQuantity(l.quantity)},
                                 {"unit_price", sampleMoney(price)},
                                 {"product", p ? QJsonValue(QJsonObject{{"id", p->id},
                                                                        {"name", QString::fromUtf8(p->name)},
                                                                        {"spec", QString::fromUtf8(p->spec)},
                                                                        {"unit", QString::fromUtf8(p->unit)}})
                                               : QJsonValue()}});
    }
    QJsonArray quotations;
    for (const SampleQuotation &q : inq.quotations) {
        quotations.append(QJsonObject{{"id", q.id},
                                      {"supplier_id", q.supplierId},
                                      {"supplier", supplierJson(b, q.supplierId)},
                                      {"total_amount", sampleMoney(totalOf(inq, q))},
                                      {"delivery_days", q.deliveryDays},
                                      {"valid_until", textOrNull(q.validUntil)},
                                      {"status", q.status},
                                      {"submitted_at", textOrNull(q.submittedAt)},
                                      {"notes", textOrNull(q.notes)}});
    }
    o.insert("items", items);
    o.insert("quotations", quotations);
    return o;
}

// Creates a quotation and takes the next id from the book. An invalid time leaves submittedAt
// empty, which marks a supplier who is invited but has not quoted; callers pass empty prices and
// QDateTime() for that.
SampleQuotation quote(Book &b, qint64 supplier, QMap<qint64, double> prices, qint64 days, const QString &notes,
                      const QDateTime &at)
{
    SampleQuotation q;
    q.id = b.nextQuotation++;
    q.supplierId = supplier;
    q.prices = std::move(prices);
    q.deliveryDays = days;
    q.notes = notes;
    if (at.isValid())
        q.submittedAt = stamp(at);
    return q;
}

// Fills the book with one inquiry in each status, plus a second draft. Dates count back from
// sampleNow, so the ages stay the same whatever the day is.
void seed(Book &b)
{
    const QDate today = sampleNow().date();
    const auto at = [&](int daysAgo, int hour, int minute) {
        return QDateTime(today.addDays(-daysAgo), QTime(hour, minute));
    };
    // Appends an inquiry and returns a reference into the list. The next call may reallocate the
    // list, so each reference below is finished with before add is called again.
    const auto add = [&](const QString &title, const QString &status, int daysAgo, int expectIn,
                         QList<SampleLine> lines, const QString &notes) -> SampleInquiry & {
        SampleInquiry inq;
        inq.id = b.nextId++;
        const QDate created = today.addDays(-daysAgo);
        // The prefix, the creation day and the id padded to three digits: id 1 ends in 001.
        inq.no = QStringLiteral("XJ%1%2")
                     .arg(created.toString(QStringLiteral("yyyyMMdd")))
                     .arg(inq.id, 3, 10, QLatin1Char('0'));
        inq.title = title;
        inq.status = status;
        // -999 means no expected date. Other values count from the creation day, not from today:
        // 24 days ago plus 10 lies 14 days in the past.
        inq.expectedDate = expectIn > -999 ? created.addDays(expectIn).toString(Qt::ISODate) : QString();
        inq.notes = notes;
        // The id shifts the minute, so id 1 is created at 09:41. An id of 20 would give minute 60,
        // which is not a valid time.
        inq.createdAt = stamp(at(daysAgo, 9, 40 + int(inq.id)));
        inq.lines = std::move(lines);
        b.inquiries.append(inq);
        return b.inquiries.last();
    };

    SampleInquiry &nuts =
        add("11 月干果补货询价", "ordered", 24, 10, {{1, 100}, {2, 80}, {3, 40}}, "需提供产地证明，整箱发货");
    // Elements of a braced list are evaluated left to right, so the quotation ids follow the
    // written order: 1 and 2 here.
    nuts.quotations = {quote(b, 1, {{1, 17.8}, {2, 14.5}, {3, 31}}, 7, "含运费", at(22, 15, 10)),
                       quote(b, 2, {{1, 17.2}, {2, 14.2}, {3, 30.5}}, 4, "到米东总仓卸货", at(21, 11, 5))};
    // Set directly, without acceptQuotation, so seeding places no purchase order. The accepted
    // quotation totals 4076 against 4180 for the rejected one.
    nuts.quotations[1].status = QStringLiteral("accepted");
    nuts.quotations[0].status = QStringLiteral("rejected");

    add("茶叶试销询价", "closed", 18, -999, {{24, 20}, {25, 30}}, "试销一个月，销量不好就不再进货");

    SampleInquiry &dairy =
        add("冬季乳品备货", "received", 6, 5, {{17, 240}, {18, 60}}, "冷链配送，酸奶保质期不少于 15 天");
    // Two answers close in total, 2886 and 2892, and a third supplier who was invited but has not
    // quoted.
    dairy.quotations = {quote(b, 3, {{17, 3.4}, {18, 34.5}}, 2, "冷链车周二、周五到货", at(4, 10, 20)),
                        quote(b, 5, {{17, 3.3}, {18, 35}}, 3, "需预付 30%", at(3, 16, 45)),
                        quote(b, 1, {}, 0, QString(), QDateTime())};

    SampleInquiry &drinks = add("年货饮料询价", "sent", 3, 12, {{19, 120}, {20, 240}, {21, 60}, {4, 50.5}}, QString());
    drinks.quotations = {quote(b, 5, {}, 0, QString(), QDateTime()), quote(b, 6, {}, 0, QString(), QDateTime())};

    add("调味料补货", "draft", 1, 7, {{15, 50}, {16, 100}}, QString());
    // An inquiry without a title can come only from here, since the create route refuses one.
    add("", "draft", 0, -999, {{3, 12.5}}, QString());
}

// Returns a pointer into the book's list, or null for an unknown id. Appending an inquiry may
// invalidate it, so handlers use it within one request and do not store it.
SampleInquiry *find(Book &b, qint64 id)
{
    for (SampleInquiry &inq : b.inquiries)
        if (inq.id == id)
            return &inq;
    return nullptr;
}

FakeResponse refused(const QString &message)
{
    return FakeResponse::json(QJsonObject{{"message", message}}, 422);
}

FakeResponse missing()
{
    return FakeResponse::json(QJsonObject{{"message", "询价单不存在"}}, 404);
}

// Gate for registering a quotation, accepting one and closing the inquiry. Drafts pass as well;
// only ordered and closed are final.
bool quotationOpen(const SampleInquiry &inq)
{
    return inq.status != QLatin1String("ordered") && inq.status != QLatin1String("closed");
}

// Registers a supplier's prices. With quotation_id it fills a quotation of this inquiry; otherwise
// supplier_id picks that supplier's quotation, or adds one if the supplier was not invited.
// Quoting again replaces the earlier prices as a whole.
FakeResponse receiveQuotation(SampleInquiry &inq, Book &b, const QJsonObject &body)
{
    if (!quotationOpen(inq))
        return refused("询价单已结束，不能再登记报价");
    SampleQuotation *target = nullptr;
    if (body.contains("quotation_id")) {
        for (SampleQuotation &q : inq.quotations)
            if (q.id == body.value("quotation_id").toInteger())
                target = &q;
        if (!target)
            return refused("报价不存在");
    } else {
        const qint64 supplier = body.value("supplier_id").toInteger();
        if (supplierOf(b, supplier).isEmpty())
            return refused("供应商不存在");
        for (SampleQuotation &q : inq.quotations)
            if (q.supplierId == supplier)
                target = &q;
        if (!target) {
            inq.quotations.append(quote(b, supplier, {}, 0, QString(), QDateTime()));
            // Taken after the append, because growing the list may move its elements.
            target = &inq.quotations.last();
        }
    }
    // Collected apart from the quotation, so a bad line refuses the request before the stored
    // prices are touched. If a product is repeated, its last price wins.
    QMap<qint64, double> prices;
    for (const QJsonValue &v : body.value("items").toArray()) {
        const QJsonObject line = v.toObject();
        // A missing or non-numeric price becomes -1 and is refused below, while an explicit 0 is
        // accepted.
        const double price = line.value("unit_price").toDouble(-1);
        if (price < 0)
            return refused("单价必须是不小于 0 的数字");
        prices.insert(line.value("product_id").toInteger(), price);
    }
    target->prices = prices;
    // A missing delivery time becomes 0, and a negative one is raised to 0.
    target->deliveryDays = std::max<qint64>(0, body.value("delivery_days").toInteger());
    target->notes = body.value("notes").toString();
    // The stored date is kept when the request does not mention it, unlike the notes, which are
    // always overwritten.
    if (body.contains("valid_until"))
        target->validUntil = body.value("valid_until").toString();
    target->submittedAt = stamp(sampleNow());
    // Only a sent inquiry moves on. One already received stays so, and a draft stays a draft.
    if (inq.status == QLatin1String("sent"))
        inq.status = QStringLiteral("received");
    return FakeResponse::json(QJsonObject{{"message", "报价已登记"}, {"data", detailJson(b, inq)}});
}

// Turns one quotation into a purchase order and ends the inquiry. The statuses change only after
// the order has been placed, so a refusal at any step leaves the inquiry open for another try.
FakeResponse acceptQuotation(SampleInquiry &inq, Book &b, const QJsonObject &body)
{
    if (!quotationOpen(inq))
        return refused("询价单已结束，不能再接受报价");
    const qint64 warehouse = body.value("warehouse_id").toInteger();
    if (std::none_of(std::begin(kWarehouses), std::end(kWarehouses),
                     [warehouse](const Party &w) { return w.id == warehouse; }))
        return refused("入库仓库不存在");
    SampleQuotation *chosen = nullptr;
    for (SampleQuotation &q : inq.quotations)
        if (q.id == body.value("quotation_id").toInteger())
            chosen = &q;
    // A quotation counts as given if it has a submission time or a positive total. A submitted one
    // may therefore total 0, but an invitation without prices is refused.
    if (!chosen || (chosen->submittedAt.isEmpty() && totalOf(inq, *chosen) <= 0))
        return refused("该供应商还没有报价");
    // The purchase order of the accepted quotation, in the purchase list.
    QJsonArray items;
    // Built from the inquiry's lines, not the quoted prices, so the order covers just what was
    // asked for; an unpriced line goes in at 0.
    for (const SampleLine &l : inq.lines)
        items.append(QJsonObject{{"product_id", l.productId},
                                 {"quantity", l.quantity},
                                 {"unit_price", chosen->prices.value(l.productId, 0)}});
    // An expired state, an unset placePurchase and a failed order all end as an empty object,
    // which the check below refuses.
    const auto s = b.state.lock();
    const QJsonObject purchase = s && s->placePurchase
                                     ? s->placePurchase(QJsonObject{{"supplier_id", chosen->supplierId},
                                                                    {"warehouse_id", warehouse},
                                                                    {"items", items},
                                                                    {"notes", inq.no}})
                                     : QJsonObject{};
    if (purchase.isEmpty())
        return refused("采购单生成失败，请检查报价明细");
    // Compares addresses, which works because chosen points into this same list and nothing has
    // been added to it since.
    for (SampleQuotation &q : inq.quotations)
        q.status = &q == chosen ? QStringLiteral("accepted") : QStringLiteral("rejected");
    inq.status = QStringLiteral("ordered");
    return FakeResponse::json(QJsonObject{
        {"message", "已生成采购单"},
        {"data", QJsonObject{{"purchase_id", purchase.value("id")}, {"order_no", purchase.value("order_no")}}}});
}

} // namespace

// Registers the inquiry routes on the server. The handlers share one book through their captured
// shared_ptr, so writes by one are seen by the others and last as long as the handlers do. Each
// handler locks the state first and answers an expired one like a failed authorization.
void installInquiries(FakeServer &server, std::weak_ptr<State> weak)
{
    auto book = std::make_shared<Book>();
    book->state = weak;
    seed(*book);

    server.on("GET", "/inquiries", [weak, book](const FakeRequest &r) {
        auto s = weak.lock();
        if (!s || !s->authorized(r))
            return unauthorized();
        // The keyword matches the inquiry number or the title, ignoring case. An empty status or
        // "all" applies no status filter.
        const QString keyword = r.query.value("keyword").trimmed();
        const QString status = r.query.value("status");
        QList<const SampleInquiry *> rows;
        for (const SampleInquiry &inq : book->inquiries) {
            if (!keyword.isEmpty() && !inq.no.contains(keyword, Qt::CaseInsensitive) &&
                !inq.title.contains(keyword, Qt::CaseInsensitive))
                continue;
            if (!status.isEmpty() && status != QLatin1String("all") && inq.status != status)
                continue;
            rows.append(&inq);
        }
        // Reversing is enough because both seed and the create route append in order of creation.
        std::reverse(rows.begin(), rows.end()); // newest first
        bool ok = false;
        const int perPage = std::clamp(r.query.value("per_page").toInt(&ok), 1, 100);
        // A missing or non-numeric per_page gives 20, not the clamped 1; this is read in a
        // separate statement because toInt sets ok on the line above. A value of 500 gives 100,
        // and 0 gives 1.
        const int per = ok ? perPage : 20;
        const int page = std::max(1, r.query.value("page").toInt());
        const int total = int(rows.size());
        QJsonArray data;
        // With six rows, four per page and page 2, i runs over 4 and 5, and last_page is (6 + 3) /
        // 4 = 2. A page past the end gives an empty list.
        for (int i = (page - 1) * per; i < std::min(total, page * per); ++i)
            data.append(rowJson(*book, *rows.at(i)));
        return FakeResponse::json(QJsonObject{{"data", data},
                                              {"meta", QJsonObject{{"current_page", page},
                                                                   {"last_page", std::max(1, (total + per - 1) / per)},
                                                                   {"per_page", per},
                                                                   {"total", total}}}});
    });

    server.on("POST", "/inquiries", [weak, book](const FakeRequest &r) {
        auto s = weak.lock();
        if (!s || !s->authorized(r))
            return unauthorized();
        const QJsonObject body = r.json();
        // Built as a local value and appended at the end, so a refused request leaves neither an
        // inquiry nor a gap in the numbers.
        SampleInquiry inq;
        inq.title = body.value("title").toString().trimmed();
        if (inq.title.isEmpty())
            return refused("请填写询价标题");
        for (const QJsonValue &v : body.value("items").toArray()) {
            const QJsonObject line = v.toObject();
            const qint64 product = line.value("product_id").toInteger();
            // One unknown product refuses the whole request; this also means detailJson finds a
            // product for every stored line.
            if (!productOf(product))
                return refused("所选商品不在询价范围内");
            inq.lines.append({product, line.value("quantity").toDouble()});
        }
        if (inq.lines.isEmpty())
            return refused("至少需要一个询价商品");
        inq.id = book->nextId++;
        inq.no = QStringLiteral("XJ%1%2")
                     .arg(sampleNow().date().toString(QStringLiteral("yyyyMMdd")))
                     .arg(inq.id, 3, 10, QLatin1Char('0'));
        inq.status = QStringLiteral("draft");
        inq.expectedDate = body.value("expected_date").toString();
        inq.notes = body.value("notes").toString();
        inq.createdAt = stamp(sampleNow());
        // Each known supplier gets an empty pending quotation, which is how an invitation is
        // stored. Unknown ids are skipped without an error.
        for (const QJsonValue &v : body.value("supplier_ids").toArray())
            if (!supplierOf(*book, v.toInteger()).isEmpty())
                inq.quotations.append(quote(*book, v.toInteger(), {}, 0, QString(), QDateTime()));
        book->inquiries.append(inq);
        return FakeResponse::json(QJsonObject{{"message", "询价单已创建"}, {"data", detailJson(*book, inq)}}, 201);
    });

    server.on("GET", "/inquiries/*", [weak, book](const FakeRequest &r) {
        auto s = weak.lock();
        if (!s || !s->authorized(r))
            return unauthorized();
        bool ok = false;
        // A tail that is not a number leaves ok false and is answered with 404, like an unknown
        // id.
        const qint64 id = r.path.mid(QStringLiteral("/inquiries/").size()).toLongLong(&ok);
        SampleInquiry *inq = ok ? find(*book, id) : nullptr;
        if (!inq)
            return missing();
        return FakeResponse::json(QJsonObject{{"data", detailJson(*book, *inq)}});
    });

    // Choices for the inquiry forms. It does not need the book: suppliers come from the live
    // supplier list, products and warehouses from the fixed tables.
    server.on("GET", "/inquiries/options", [weak](const FakeRequest &r) {
        auto s = weak.lock();
        if (!s || !s->authorized(r))
            return unauthorized();
        QJsonArray suppliers;
        if (s->suppliers)
            for (const QJsonObject &p : s->suppliers())
                if (p.value("status").toBool()) {
                    const QString contact = p.value("contact_person").toString();
                    suppliers.append(
                        QJsonObject{{"id", p.value("id")},
                                    {"name", p.value("name")},
                                    {"contact_person", contact.isEmpty() ? QJsonValue() : QJsonValue(contact)},
                                    {"phone", p.value("phone")}});
                }
        QJsonArray warehouses;
        for (const Party &p : kWarehouses)
            warehouses.append(
                QJsonObject{{"id", p.id},
                            {"name", QString::fromUtf8(p.name)},
                            {"contact_person", p.contact ? QJsonValue(QString::fromUtf8(p.contact)) : QJsonValue()},
                            {"phone", QString::fromUtf8(p.phone)}});
        QJsonArray products;
        for (const Item &p : kProducts)
            products.append(QJsonObject{{"id", p.id},
                                        {"name", QString::fromUtf8(p.name)},
                                        {"spec", QString::fromUtf8(p.spec)},
                                        {"unit", QString::fromUtf8(p.unit)}});
        return FakeResponse::json(QJsonObject{
            {"data", QJsonObject{{"suppliers", suppliers}, {"products", products}, {"warehouses", warehouses}}}});
    });

    // Actions on one inquiry, with paths of the form id/action. The pointer from find stays valid
    // throughout, because no action adds to the book's list of inquiries.
    server.on("POST", "/inquiries/*", [weak, book](const FakeRequest &r) {
        auto s = weak.lock();
        if (!s || !s->authorized(r))
            return unauthorized();
        const QStringList parts = r.path.mid(QStringLiteral("/inquiries/").size()).split(QLatin1Char('/'));
        bool ok = false;
        const qint64 id = parts.value(0).toLongLong(&ok);
        // "/inquiries/3/send" splits into "3" and "send". Any other number of parts, or an id that
        // is not a number, is answered as a missing inquiry.
        SampleInquiry *inq = ok && parts.size() == 2 ? find(*book, id) : nullptr;
        if (!inq)
            return missing();
        const QString action = parts.value(1);
        if (action == QLatin1String("send")) {
            if (inq->status != QLatin1String("draft"))
                return refused("只有草稿可以发送");
            inq->status = QStringLiteral("sent");
            return FakeResponse::json(QJsonObject{{"message", "询价已发送"}});
        }
        if (action == QLatin1String("close")) {
            if (!quotationOpen(*inq))
                return refused("询价单已结束");
            inq->status = QStringLiteral("closed");
            return FakeResponse::json(QJsonObject{{"message", "询价单已关闭"}});
        }
        if (action == QLatin1String("quotation"))
            return receiveQuotation(*inq, *book, r.json());
        if (action == QLatin1String("accept"))
            return acceptQuotation(*inq, *book, r.json());
        return FakeResponse::json(QJsonObject{{"message", "Not Found"}}, 404);
    });
}

} // namespace SampleBusiness
