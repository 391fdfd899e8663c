// The sample business's sales: six weeks of till, counter and wholesale sales of the Urumqi store (products of
// the sample catalogue, walk-in and regular customers, restaurants buying on credit), their lines, and the
// document actions: the order-entry page's new sale, confirming a draft (refused when its warehouse is short),
// cancelling and taking goods back, each moving the stock book.
#include "fake_server.h"
#include "sample_business.h"

#include <QDateTime>
#include <QJsonArray>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <variant>

namespace SampleBusiness {

namespace {

// An in-memory sales ledger that answers a fake server's /sales routes. seed() fills one Book from
// a fixed plan dated back from sampleNow(), and installSales() shares that Book between the route
// handlers and a daily-total hook, while stock, customers and till records stay in State. A new
// sale goes through newSale(), which makes its checks before the handler stores anything; later
// actions find the stored sale with target() and saleOf() and change its status in place. Stock is
// moved with movesOf() only after the checks pass, so a refused request leaves ledger and stock as
// they were. Replies are built by saleJson().
struct SaleProduct {
    qint64 id;
    const char *name;
    const char *barcode;
    const char *spec;
    const char *unit;
    double cost;
    double price;
};

// The catalogue's ids, names and prices (sample_products.cpp).
// clang-format off
const SaleProduct kProducts[] = {
    {1, "若羌灰枣", "6971234500011", "500g", "袋", 18.5, 29.9},
    {2, "吐鲁番无核白葡萄干", "6971234500028", "500g", "袋", 15, 26.8},
    {3, "阿克苏纸皮核桃", "6971234500035", "1kg", "袋", 32, 49.9},
    {4, "莎车巴旦木", "6971234500042", "500g", "袋", 38, 59},
    {5, "和田骏枣", "6971234500059", "1kg", "箱", 26, 45},
    {6, "精河枸杞", "6971234500066", "250g", "袋", 21, 35},
    {7, "库尔勒香梨", "", "散装", "斤", 3.2, 6.8},
    {8, "阿克苏冰糖心苹果", "", "散装", "斤", 4.5, 8.8},
    {10, "皮牙子", "", "散装", "斤", 1.1, 2.5},
    {12, "红花籽油", "6971234500134", "5L", "桶", 98, 138},
    {13, "天山雪花粉", "6971234500141", "10kg", "袋", 42, 56},
    {14, "察布查尔大米", "6971234500158", "5kg", "袋", 31, 45},
    {15, "孜然粉", "6971234500165", "100g", "袋", 6.8, 12},
    {17, "天润浓缩酸奶", "6971234500189", "180g", "杯", 3.6, 6},
    {18, "西域春纯牛奶", "6971234500196", "250ml×12", "箱", 36, 52},
    {19, "卡瓦斯", "6971234500202", "1.5L", "瓶", 5.2, 9.5},
    {20, "乌苏啤酒", "6971234500219", "620ml", "瓶", 4.8, 8},
    {22, "玫瑰花馕", "6971234500233", "约 200g", "个", 2.5, 5},
    {23, "奶疙瘩", "6971234500240", "250g", "袋", 9.5, 18},
    {24, "昆仑雪菊", "6971234500257", "50g", "罐", 22, 39},
    {25, "伊犁茯砖茶", "6971234500264", "1kg", "块", 28, 45},
    {28, "洗衣粉", "6971234500295", "2kg", "袋", 15, 22.9},
    {29, "抽纸", "6971234500301", "130 抽×6 包", "提", 11, 16.9},
    {30, "购物袋", "", "中号", "个", 0.125, 0.3},
};
// clang-format on

const SaleProduct *productOf(qint64 id)
{
    // A linear search; ids 9, 11, 16, 21, 26 and 27 have no entry here, so they give null just as
    // an unknown id does.
    for (const SaleProduct &p : kProducts)
        if (p.id == id)
            return &p;
    return nullptr;
}

// One line of a sale. Quantity and unitPrice are per sold unit, which may be a pack, while cost is
// per base unit. The field order matters because line() and newSale() fill the struct by position.
struct Line {
    qint64 productId;
    double quantity;
    QString unitName; // the product's unit unless a pack
    // Base units in one sold unit: 1 for the product's own unit, 12 for a case of twelve. Stock
    // and cost multiply by it, revenue does not.
    double unitRate = 1;
    double unitPrice = 0;
    // The product as the catalogue named it when the sale was made.
    QString name;
    QString barcode;
    QString spec;
    double cost = 0;
};

// One sale with its money, state and times. A draft can become completed or cancelled, and a
// completed sale can become returned or cancelled; returned and cancelled are final. Only amounts
// that cannot be derived are stored: subtotal, total, cost and debt are worked out on each use, so
// they follow the lines and discounts.
struct SampleSale {
    qint64 id = 0;
    qint64 store = 0; // the store a sale made in the console was made in; 0 for the seeded history
    QString orderNo;
    QString status;
    QString saleType;
    qint64 customer = 0; // the customer list's id, 0: walk-in
    qint64 warehouseId = 1;
    QList<Line> lines;
    double discount = 0;
    double couponDiscount = 0;
    QString couponCode;
    double memberDiscount = 0;
    double received = 0;
    QString notes;
    QString cancelReason;
    QDateTime createdAt; // UTC
    // Stays invalid while the sale is a draft, which is reported as null.
    QDateTime shippedAt;
    QDateTime cancelledAt;

    // Each line is rounded to the cent before it is added, the same rounding saleJson() gives each
    // item, so the printed item subtotals add up to this sum.
    double subtotal() const
    {
        double t = 0;
        for (const Line &l : lines)
            t += std::round(l.quantity * l.unitPrice * 100) / 100;
        return t;
    }
    // What the customer owes in all. The three discounts are separate amounts that add up, and
    // each is taken from the full subtotal. Anything that depends on the total must be computed
    // after they are set.
    double total() const { return std::round((subtotal() - discount - couponDiscount - memberDiscount) * 100) / 100; }
    // Cost of the goods in base units. Two cases of 12 beers at 4.8 a bottle cost 4.8 * 2 * 12 =
    // 115.2. It is not rounded here; saleJson() subtracts it from the total to get the profit.
    double cost() const
    {
        double t = 0;
        for (const Line &l : lines)
            t += l.cost * l.quantity * l.unitRate;
        return t;
    }
};

struct Book {
    QList<SampleSale> sales; // oldest first
    // The id the next sale will take. It is raised only when a sale is really stored, so refused
    // orders leave no gaps.
    qint64 nextId = 1001;
};

// An unset time becomes JSON null rather than an empty string. The fraction is a fixed run of
// zeros, so milliseconds are dropped from the output.
QJsonValue utc(const QDateTime &at)
{
    if (!at.isValid())
        return QJsonValue();
    return at.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.000000Z"));
}

// The server keeps China's time: a sale's day is its UTC time plus eight hours.
QDate businessDay(const QDateTime &utcAt)
{
    // A fixed offset is enough because China has no daylight saving. 20:30 UTC on the 1st is 04:30
    // on the 2nd there, so the sale belongs to the 2nd.
    return utcAt.toUTC().addSecs(8 * 3600).date();
}

QString warehouseName(qint64 id)
{
    return sampleWarehouseName(id);
}

// A line in the product's own unit at its list price. The id must be in kProducts, because the
// result of productOf() is used without a null check.
Line line(qint64 productId, double quantity)
{
    const SaleProduct *p = productOf(productId);
    return Line{productId, quantity, QString::fromUtf8(p->unit), 1, p->price, p->name, p->barcode, p->spec, p->cost};
}

// A pack sold whole: the beer and kvass cases and the yoghurt trays.
Line pack(qint64 productId, double quantity, const char *unit, int rate, double price)
{
    // Start from the plain line so that name, barcode and base-unit cost carry over, then replace
    // the unit, rate and price. The price is for the whole pack: pack(20, 2, "箱", 12, 90) earns
    // 180 and stands for 24 bottles.
    Line l = line(productId, quantity);
    l.unitName = QString::fromUtf8(unit);
    l.unitRate = rate;
    l.unitPrice = price;
    return l;
}

// Expands the plan into full sales, deriving ids, order numbers, discounts, payments and times.
// The results are the same on every run apart from the dates, which follow sampleNow(). It does
// not move stock: these sales only fill the ledger.
void seed(Book &book)
{
    const QDateTime now = sampleNow().toUTC();
    // Day d before today at a Urumqi shop hour (China time), as UTC.
    auto at = [&now](int daysAgo, int hour, int minute) {
        // Count back from the China day, not the UTC day, or sales would land a day early whenever
        // the two dates differ.
        const QDate day = businessDay(now).addDays(-daysAgo);
        // The shop hour is first written as if it were UTC and then shifted back eight hours:
        // 09:36 in China is stored as 01:36 UTC.
        return QDateTime(day, QTime(hour, minute), Qt::UTC).addSecs(-8 * 3600);
    };
    // The hand-written part of a seeded sale. Rows must stay oldest first, since ids, daily order
    // numbers and the newest-first listing all follow this order. Inserting a row shifts the later
    // ids, and with them which sales get a coupon or are paid in part.
    struct Plan {
        int daysAgo, hour, minute;
        const char *status;
        const char *type;
        // One less than the customer's id: -1 becomes 0, a walk-in, and 0 becomes customer 1.
        int customer;
        qint64 warehouse;
        QList<Line> lines;
    };
    // clang-format off
    const QList<Plan> plans = {
        {41, 10, 12, "completed", "pos", -1, 2, {line(22, 6), line(17, 4), line(30, 1)}},
        {40, 11, 3, "completed", "retail", 0, 2, {line(1, 2), line(2, 1), line(24, 1)}},
        {39, 15, 40, "completed", "wholesale", 2, 1, {line(12, 4), line(13, 6), line(10, 40), line(15, 10)}},
        {38, 19, 25, "completed", "pos", -1, 2, {pack(20, 2, "箱", 12, 90), line(22, 4)}},
        {37, 12, 8, "returned", "retail", 3, 2, {line(3, 2), line(6, 1)}},
        {36, 20, 51, "completed", "pos", -1, 2, {line(8, 6.5), line(7, 3.2), line(30, 2)}},
        {35, 9, 47, "completed", "wholesale", 4, 1, {line(14, 10), line(13, 8), line(12, 2), pack(17, 5, "提", 12, 66)}},
        {34, 13, 30, "completed", "pos", -1, 2, {line(23, 2), line(19, 3)}},
        {33, 18, 2, "completed", "retail", 1, 2, {line(1, 3), line(24, 2), line(25, 1)}},
        {32, 16, 22, "cancelled", "pos", -1, 2, {line(20, 6)}},
        {31, 11, 55, "completed", "pos", -1, 2, {line(28, 1), line(29, 2), line(30, 1)}},
        {30, 10, 40, "completed", "wholesale", 2, 1, {pack(20, 5, "箱", 12, 86), pack(19, 4, "箱", 6, 50), line(10, 30)}},
        {29, 14, 18, "completed", "pos", -1, 2, {line(22, 10), line(17, 6)}},
        {28, 19, 9, "completed", "retail", 5, 2, {line(4, 1), line(3, 1), line(2, 2)}},
        {27, 12, 44, "completed", "pos", -1, 2, {line(8, 4.2), line(30, 1)}},
        {26, 17, 31, "completed", "retail", 6, 2, {line(18, 1), line(15, 2)}},
        {25, 10, 5, "completed", "wholesale", 4, 1, {line(13, 10), line(14, 10), line(10, 50)}},
        {24, 20, 13, "completed", "pos", -1, 2, {pack(20, 1, "箱", 12, 90), line(23, 1)}},
        {23, 13, 0, "returned", "pos", -1, 2, {line(20, 12)}},
        {22, 11, 36, "completed", "retail", 0, 2, {line(6, 2), line(24, 1)}},
        {21, 18, 48, "completed", "pos", -1, 2, {line(22, 8), line(19, 2), line(30, 1)}},
        {20, 15, 15, "completed", "wholesale", 2, 1, {line(12, 3), line(15, 12), line(25, 4)}},
        {19, 9, 58, "completed", "pos", -1, 2, {line(17, 12), line(22, 5)}},
        {18, 16, 27, "completed", "retail", 3, 2, {line(1, 1), line(2, 1), line(3, 1), line(23, 1)}},
        {17, 12, 12, "completed", "pos", -1, 2, {line(7, 5.6), line(8, 3.4)}},
        {16, 19, 40, "completed", "pos", -1, 2, {pack(20, 2, "箱", 12, 90), line(10, 3)}},
        {15, 10, 33, "completed", "wholesale", 4, 1, {line(14, 6), pack(17, 6, "提", 12, 66), line(18, 4)}},
        {14, 14, 4, "completed", "retail", 1, 2, {line(24, 3), line(6, 2)}},
        {13, 17, 52, "completed", "pos", -1, 2, {line(28, 2), line(29, 1)}},
        {12, 11, 20, "cancelled", "wholesale", 2, 1, {line(12, 10)}},
        {11, 13, 45, "completed", "pos", -1, 2, {line(22, 12), line(17, 8), line(30, 2)}},
        {10, 18, 6, "completed", "retail", 5, 2, {line(3, 2), line(4, 1)}},
        {9, 10, 18, "completed", "wholesale", 2, 1, {pack(20, 4, "箱", 12, 86), line(13, 5), line(10, 25)}},
        {8, 12, 37, "completed", "pos", -1, 2, {line(8, 5.8), line(7, 4.1), line(30, 1)}},
        {7, 16, 9, "returned", "retail", 6, 2, {line(18, 2), line(25, 1)}},
        {6, 19, 29, "completed", "pos", -1, 2, {line(22, 6), line(19, 4)}},
        {5, 11, 2, "completed", "retail", 0, 2, {line(1, 2), line(24, 1), line(23, 2)}},
        {4, 14, 50, "completed", "wholesale", 4, 1, {line(14, 8), line(13, 6), line(12, 1)}},
        {3, 10, 26, "completed", "pos", -1, 2, {pack(17, 1, "提", 12, 66), line(22, 4)}},
        {2, 17, 14, "completed", "pos", -1, 2, {line(20, 6), line(23, 1), line(30, 1)}},
        {2, 18, 40, "draft", "wholesale", 2, 1, {pack(20, 6, "箱", 12, 86), line(15, 10)}},
        {1, 11, 48, "completed", "retail", 3, 2, {line(2, 2), line(6, 1), line(1, 1)}},
        {1, 15, 5, "draft", "retail", 1, 1, {line(5, 3), line(24, 2)}},
        {0, 9, 36, "completed", "pos", -1, 2, {line(22, 10), line(17, 6), line(30, 1)}},
        {0, 10, 52, "draft", "wholesale", 4, 1, {line(13, 10), line(10, 60)}},
        {0, 11, 20, "completed", "pos", -1, 2, {line(8, 3.6), line(7, 2.4)}},
    };
    // clang-format on
    QMap<QDate, int> perDay;
    for (const Plan &p : plans) {
        SampleSale s;
        // The 46 rows take ids 1001 to 1046, leaving 1047 for the first sale made through the
        // page.
        s.id = book.nextId++;
        s.createdAt = at(p.daysAgo, p.hour, p.minute);
        const QDate day = businessDay(s.createdAt);
        // A counter per China day, padded to four digits. A missing day starts at 0 and is raised
        // before use, so the first sale of a day ends in 0001 and the second in 0002.
        s.orderNo = QStringLiteral("XS%1-%2")
                        .arg(day.toString(QStringLiteral("yyyyMMdd")))
                        .arg(++perDay[day], 4, 10, QLatin1Char('0'));
        s.status = QString::fromUtf8(p.status);
        s.saleType = QString::fromUtf8(p.type);
        s.customer = p.customer + 1; // the customer list's ids in the plan's order
        s.warehouseId = p.warehouse;
        // The lines must be in place before the discounts below, which are computed from
        // subtotal().
        s.lines = p.lines;
        // Members get 5 %; a few walk-ins used a coupon; a wholesale order above 1,000 is rounded down.
        if (s.customer > 0 && *sampleCustomer(s.customer)->memberNo)
            s.memberDiscount = std::round(s.subtotal() * 0.05 * 100) / 100;
        // Walk-ins whose id is a multiple of 5 get 5 off, and a multiple of 10 also carries a
        // code. Sale 1010 has the code; sale 1015 has the amount with an empty code, which is
        // reported as null.
        if (s.customer == 0 && s.id % 5 == 0) {
            s.couponDiscount = 5;
            s.couponCode = s.id % 10 == 0 ? QStringLiteral("XINCHUN5") : QString();
        }
        // Takes off the part above a multiple of ten plus ten more. A subtotal of 1108 gives 8 +
        // 10 = 18 and leaves 1090; with an odd id such as 1003, the payment below is then
        // floor(1090 * 0.6 / 100) * 100 = 600.
        if (s.saleType == QLatin1String("wholesale") && s.subtotal() > 1000)
            s.discount = std::fmod(s.subtotal(), 10.0) + 10;
        // Restaurants and the school canteen pay part now; everyone else pays in full.
        s.received = s.saleType == QLatin1String("wholesale") && s.id % 2 == 1 ? std::floor(s.total() * 0.6 / 100) * 100
                                                                               : s.total();
        // Overrides the payment just computed: a draft has not been paid at all.
        if (s.status == QLatin1String("draft"))
            s.received = 0;
        // Wholesale goods leave three hours after the order, while counter goods leave at the
        // moment of sale.
        if (s.status != QLatin1String("draft"))
            s.shippedAt = s.createdAt.addSecs(s.saleType == QLatin1String("wholesale") ? 3 * 3600 : 0);
        if (s.saleType == QLatin1String("wholesale"))
            s.notes = QStringLiteral("送货上门，卸到后厨");
        if (s.status == QLatin1String("cancelled")) {
            s.cancelReason = s.saleType == QLatin1String("wholesale") ? QStringLiteral("客户改订，重新开单")
                                                                      : QStringLiteral("顾客未付款离开");
            s.cancelledAt = s.createdAt.addSecs(25 * 60);
            s.received = 0;
        }
        book.sales.append(s);
    }
}

// The sale's customer as the customer list has it now.
QJsonObject customerJson(const State &state, const SampleSale &s)
{
    // Looked up on each reply, so a renamed customer shows the new name even on old sales, unlike
    // product names, which are kept in the lines.
    const QJsonObject c = state.customer(s.customer);
    const auto text = [&c](const char *key) {
        const QString v = c.value(QLatin1String(key)).toString();
        return v.isEmpty() ? QJsonValue() : QJsonValue(v);
    };
    return QJsonObject{
        {"id", s.customer}, {"name", c.value("name")}, {"phone", text("phone")}, {"member_no", text("member_no")}};
}

// Builds the JSON for both the list and the single sale. Derived amounts are computed here, and
// empty texts are sent as null. A sale without a customer has a null customer object.
QJsonObject saleJson(const State &state, const SampleSale &s, bool withLines)
{
    const double total = s.total();
    // Capped at the total so that the debt below cannot go negative through an overpayment.
    const double received = std::min(s.received, total);
    QJsonObject o{{"id", s.id},
                  {"order_no", s.orderNo},
                  {"status", s.status},
                  {"sale_type", s.saleType},
                  {"total_amount", sampleMoney(total)},
                  {"received_amount", sampleMoney(received)},
                  {"debt_amount", sampleMoney(s.status == QLatin1String("cancelled") ? 0 : total - received)},
                  {"customer", s.customer > 0 ? QJsonValue(customerJson(state, s)) : QJsonValue()},
                  {"warehouse", QJsonObject{{"id", s.warehouseId}, {"name", warehouseName(s.warehouseId)}}},
                  {"discount", sampleMoney(s.discount)},
                  {"coupon_discount", sampleMoney(s.couponDiscount)},
                  {"coupon_code", s.couponCode.isEmpty() ? QJsonValue() : QJsonValue(s.couponCode)},
                  {"member_discount", sampleMoney(s.memberDiscount)},
                  {"profit", sampleMoney(total - s.cost())},
                  {"notes", s.notes.isEmpty() ? QJsonValue() : QJsonValue(s.notes)},
                  {"cancel_reason", s.cancelReason.isEmpty() ? QJsonValue() : QJsonValue(s.cancelReason)},
                  {"shipped_at", utc(s.shippedAt)},
                  {"cancelled_at", utc(s.cancelledAt)},
                  {"created_at", utc(s.createdAt)},
                  {"items_count", int(s.lines.size())}};
    // The list leaves the items out and gives only their count.
    if (withLines) {
        QJsonArray items;
        // Numbers the lines from 1 to derive item ids from the sale's id: the first line of sale
        // 1001 gets 1001 * 10 + 1 = 10011. The ids are not stored, so they depend on the line
        // order staying unchanged.
        int n = 0;
        for (const Line &l : s.lines) {
            items.append(QJsonObject{
                {"id", s.id * 10 + ++n},
                {"product_id", l.productId},
                {"product", QJsonObject{{"id", l.productId},
                                        {"name", l.name},
                                        {"barcode", l.barcode.isEmpty() ? QJsonValue() : QJsonValue(l.barcode)},
                                        {"spec", l.spec}}},
                {"unit_name", l.unitName},
                {"unit_rate", l.unitRate},
                {"quantity", l.quantity},
                {"unit_price", sampleMoney(l.unitPrice)},
                {"subtotal", sampleMoney(std::round(l.quantity * l.unitPrice * 100) / 100)},
                {"cost_price", sampleMoney(l.cost)}});
        }
        o.insert("items", items);
    }
    return o;
}

// Text search over one sale: a case-insensitive substring of any one field is enough, and an empty
// search matches every sale.
bool matches(const State &state, const SampleSale &s, const QString &needle)
{
    if (needle.isEmpty())
        return true;
    QStringList fields{s.orderNo};
    // Walk-ins have no entry to look up, so they are found only by order number or by their lines.
    if (s.customer > 0) {
        const QJsonObject c = state.customer(s.customer);
        fields << c.value("name").toString() << c.value("phone").toString() << c.value("member_no").toString();
    }
    for (const Line &l : s.lines)
        fields << l.name << l.barcode;
    for (const QString &f : fields)
        if (!f.isEmpty() && f.contains(needle, Qt::CaseInsensitive))
            return true;
    return false;
}

// Decides whether a sale belongs in the list for the given status filter. A value that is not a
// known status simply matches nothing.
bool statusMatches(const SampleSale &s, const QString &filter)
{
    if (filter == QLatin1String("all"))
        return true;
    // With no filter, or with the profit view, only sales that went through are listed. Drafts and
    // cancelled sales must be asked for by their own status or with "all".
    if (filter.isEmpty() || filter == QLatin1String("profit"))
        return s.status == QLatin1String("completed") || s.status == QLatin1String("returned");
    return s.status == filter;
}

FakeResponse refusal(const QString &message, int status = 422)
{
    return FakeResponse::json(QJsonObject{{"message", message}}, status);
}

// "/sales/<id>" or "/sales/<id>/<action>": the id and the action ("" for none); id 0 when unreadable.
std::pair<qint64, QString> target(const FakeRequest &r)
{
    // At most ten digits and no leading zero, so the number fits a qint64. A failed match gives id
    // 0, which no sale has because ids start at 1001, so callers answer with their ordinary 404.
    static const QRegularExpression re(QStringLiteral("^/sales/([1-9][0-9]{0,9})(?:/([a-z]+))?$"));
    const auto m = re.match(r.path);
    if (!m.hasMatch())
        return {0, QString()};
    return {m.captured(1).toLongLong(), m.captured(2)};
}

// Gives a pointer into the book's own list so that callers can change the sale in place. Appending
// to the list may move its elements, so the pointer must not be kept across an append.
SampleSale *saleOf(Book &book, qint64 id)
{
    for (SampleSale &s : book.sales)
        if (s.id == id)
            return &s;
    return nullptr;
}

// The lines a return takes back, in the sale's own lines' units; the refusal when it cannot be made.
std::variant<QList<Line>, FakeResponse> returnedLines(const SampleSale &s, const QJsonObject &body)
{
    const QJsonArray items = body.value("items").toArray();
    if (items.isEmpty())
        return refusal("请选择退货商品");
    QList<Line> back;
    for (const QJsonValue &v : items) {
        const QJsonObject item = v.toObject();
        const qint64 productId = item.value("product_id").toInteger();
        const double qty = item.value("quantity").toDouble();
        const Line *bought = nullptr;
        double quantity = 0;
        // The unit must match as well as the product: beer sold by the case cannot be returned by
        // the bottle. If the same product and unit stand on several lines, their quantities are
        // added and the last such line supplies the price and cost.
        for (const Line &l : s.lines)
            if (l.productId == productId && l.unitName == item.value("unit_name").toString()) {
                bought = &l;
                quantity += l.quantity;
            }
        if (!bought)
            return refusal("退货商品不在原单中");
        // A missing or non-numeric quantity reads as 0 and is refused here. The small tolerance
        // lets a full return of weighed goods through when the sum of fractions is off by a
        // rounding error.
        if (qty <= 0 || qty > quantity + 1e-9)
            return refusal(QStringLiteral("%1 退货数量超过已购数量 %2").arg(bought->name).arg(quantity));
        // Copying the sold line keeps its price and pack rate, so the value and the stock of the
        // return follow the original sale and not today's catalogue.
        Line l = *bought;
        l.quantity = qty;
        back.append(l);
    }
    return back;
}

// The stock a sale takes out of its warehouse (sign -1) or brings back (sign 1).
QList<StockMove> movesOf(const SampleSale &s, const QList<Line> &lines, int sign, const QString &reference,
                         const QString &notes)
{
    QList<StockMove> moves;
    // Quantities become signed base units: two cases of 12 going out give -24. The lines are
    // passed separately from the sale because a return may bring back only some of them.
    for (const Line &l : lines)
        moves.append({l.productId, s.warehouseId, sign * l.quantity * l.unitRate, sign > 0 ? "in" : "out", reference,
                      s.id, notes + s.orderNo});
    return moves;
}

// The refusal when the warehouse holds less than the lines take out, as the server refuses it (whole).
std::optional<FakeResponse> shortage(const State &state, const SampleSale &s)
{
    // Add up each product's need first, since it may stand on several lines. One case of 12 plus 6
    // loose bottles needs 18, and a stock of 15 would cover either line alone but not both.
    QMap<qint64, double> needed;
    for (const Line &l : s.lines)
        needed[l.productId] += l.quantity * l.unitRate;
    // Runs in line order, so the refusal names the first short product of the sale. Nothing is
    // changed here; callers must ask before they move stock.
    for (const Line &l : s.lines) {
        const double have = state.stock.quantity(l.productId, s.warehouseId);
        // The tolerance keeps fractional kilos or jin from being refused when the stock is equal
        // to the need apart from floating-point error.
        if (have + 1e-9 < needed.value(l.productId))
            return refusal(QStringLiteral("库存不足：%1 在%2当前库存 %3，需要 %4，整单已回滚")
                               .arg(l.name, warehouseName(s.warehouseId))
                               .arg(std::max(0.0, have))
                               .arg(needed.value(l.productId)));
    }
    return std::nullopt;
}

// A sale of the order-entry page, checked the way the server checks it (a known warehouse, customer and
// products, lines, a total that adds up, a WeChat payment number for a sale paid by WeChat, the stock).
std::variant<SampleSale, FakeResponse> newSale(const Book &book, const State &state, const QJsonObject &body)
{
    SampleSale s;
    // Only borrowed at this point: the book is const here, and the handler raises nextId once the
    // sale is accepted.
    s.id = book.nextId;
    s.warehouseId = body.value("warehouse_id").toInteger();
    if (warehouseName(s.warehouseId).isEmpty())
        return sampleFieldError("warehouse_id", "仓库不存在");
    const qint64 customer = body.value("customer_id").toInteger();
    // A customer of the list, and not a disabled one.
    if (const QJsonObject c = state.customer(customer); c.isEmpty() || c.value("status").toInt() == 0)
        return sampleFieldError("customer_id", "客户不存在");
    // The ledger marks walk-ins with 0, while the customer list has a real entry for them. Without
    // this mapping, such sales would be reported with a customer object.
    s.customer = customer == kWalkInCustomer ? 0 : customer;
    const auto lines = sampleOrderLines(state, body);
    // The helper returns either the parsed lines or a ready refusal, which is passed on unchanged.
    if (const FakeResponse *refused = std::get_if<FakeResponse>(&lines))
        return *refused;
    // Copies name, barcode, spec and cost out of the product, so later catalogue edits do not
    // alter this sale. The cost arrives as text in the JSON and has to be parsed.
    for (const SampleOrderLine &l : std::get<QList<SampleOrderLine>>(lines))
        s.lines.append(Line{l.productId, l.quantity, l.unitName, l.unitRate, l.unitPrice,
                            l.product.value("name").toString(), l.product.value("barcode").toString(),
                            l.product.value("spec").toString(), l.product.value("cost_price").toString().toDouble()});
    // Must be set before the received amount is limited below, because total() subtracts it.
    s.discount = body.value("discount").toDouble();
    // The number is asked for only when money was received; a WeChat sale left wholly on credit
    // passes without one.
    if (body.value("payment_method").toString() == QLatin1String("wechat") &&
        body.value("received_amount").toDouble() > 0 && body.value("out_trade_no").toString().isEmpty())
        return sampleFieldError("out_trade_no", "微信收款单号缺失");
    if (auto refused = shortage(state, s))
        return *refused;
    s.saleType = body.value("sale_type").toString(QStringLiteral("retail"));
    s.status = QStringLiteral("completed");
    // Money handed over beyond the total is not recorded: 100 paid on a total of 79.5 is stored as
    // 79.5, leaving no debt. Negative amounts count as 0.
    s.received = std::clamp(body.value("received_amount").toDouble(), 0.0, s.total());
    s.notes = body.value("notes").toString();
    s.createdAt = sampleNow().toUTC();
    s.shippedAt = s.createdAt;
    const QDate day = businessDay(s.createdAt);
    // Counts the day's sales already in the book, whatever their status, and takes the next
    // number. Cancelled sales stay in the book, so their numbers are not given out again. This
    // continues the numbering of seed().
    int sameDay = 0;
    for (const SampleSale &other : book.sales)
        sameDay += businessDay(other.createdAt) == day ? 1 : 0;
    s.orderNo = QStringLiteral("XS%1-%2")
                    .arg(day.toString(QStringLiteral("yyyyMMdd")))
                    .arg(sameDay + 1, 4, 10, QLatin1Char('0'));
    return s;
}

} // namespace

// Creates the ledger and registers its routes. The handlers share ownership of the book but hold
// the state only weakly, so they do not keep it alive. Each call builds its own freshly seeded
// book.
void installSales(FakeServer &server, std::weak_ptr<State> weak)
{
    auto book = std::make_shared<Book>();
    seed(*book);
    // The hook lives inside the state, so it holds the book weakly and does not prolong its life.
    // Once the book is gone it reports zero sales. If the state has already expired, no hook is
    // set.
    if (auto s = weak.lock())
        s->consoleSales = [held = std::weak_ptr<Book>(book)](qint64 store, QDate day) {
            std::pair<int, double> made{0, 0};
            if (auto b = held.lock())
                for (const SampleSale &sale : std::as_const(b->sales))
                    if (sale.store == store && sale.status != QLatin1String("cancelled") &&
                        sale.createdAt.toLocalTime().date() == day) {
                        ++made.first;
                        made.second += sale.total();
                    }
            return made;
        };

    server.on("GET", "/sales", [weak, book](const FakeRequest &r) {
        auto s = weak.lock();
        if (!s || !s->authorized(r))
            return unauthorized();
        const QString needle = r.query.value("search").trimmed();
        const QString status = r.query.value("status");
        // Both dates are China business days and both ends are included. A missing or malformed
        // date is invalid and sets no limit on its side.
        const QDate from = QDate::fromString(r.query.value("date_from"), Qt::ISODate);
        const QDate to = QDate::fromString(r.query.value("date_to"), Qt::ISODate);
        QList<SampleSale> rows;
        // The book is kept oldest first, so walking it backwards lists the newest sale on top.
        for (auto it = book->sales.crbegin(); it != book->sales.crend(); ++it) {
            const QDate day = businessDay(it->createdAt);
            if (!statusMatches(*it, status) || !matches(*s, *it, needle) || (from.isValid() && day < from) ||
                (to.isValid() && day > to))
                continue;
            rows.append(*it);
        }
        bool ok = false;
        // An absent or unreadable value reads as 0 and is raised to 1; large requests are cut to
        // 200 rows.
        const int perPage = std::clamp(r.query.value("per_page").toInt(&ok), 1, 200);
        const int page = std::max(1, r.query.value("page").toInt());
        const int total = int(rows.size());
        // Division rounded up: 45 rows at 20 per page give (45 + 19) / 20 = 3 pages. An empty
        // result still reports one page.
        const int lastPage = std::max(1, (total + perPage - 1) / perPage);
        QJsonArray data;
        // A page past the end starts beyond the last row, so the loop does not run and the data is
        // an empty array with the requested page number.
        for (int i = (page - 1) * perPage; i < std::min(total, page * perPage); ++i)
            data.append(saleJson(*s, rows.at(i), false));
        return FakeResponse::json(QJsonObject{
            {"data", data},
            {"meta",
             QJsonObject{{"current_page", page}, {"last_page", lastPage}, {"per_page", perPage}, {"total", total}}}});
    });

    server.on("GET", "/sales/*", [weak, book](const FakeRequest &r) {
        auto s = weak.lock();
        if (!s || !s->authorized(r))
            return unauthorized();
        const auto [id, action] = target(r);
        // A path with an action after the id is not a readable resource, so it gets the same 404
        // as an unknown sale.
        const SampleSale *sale = action.isEmpty() ? saleOf(*book, id) : nullptr;
        if (!sale)
            return refusal("销售单不存在", 404);
        return FakeResponse::json(QJsonObject{{"data", saleJson(*s, *sale, true)}});
    });

    server.on(
        "POST", "/sales", signedIn(weak, [weak, book](const FakeRequest &r) {
            // Used without a null check, so this relies on signedIn calling the handler only while
            // the state is alive.
            const auto s = weak.lock();
            const QJsonObject body = r.json();
            auto made = newSale(*book, *s, body);
            if (const FakeResponse *refused = std::get_if<FakeResponse>(&made))
                return *refused;
            SampleSale sale = std::get<SampleSale>(made);
            // The store comes from the request and not from the body, and must be set before the
            // append, which stores a copy. It is what lets the daily-total hook find this sale.
            sale.store = s->storeOf(r);
            ++book->nextId;
            book->sales.append(sale);
            // newSale() has already checked the stock for these same lines, so the whole sale
            // leaves the warehouse at once.
            s->moveStock(movesOf(sale, sale.lines, -1, "sale", QStringLiteral("销售出库 ")));
            // The till record is an optional hook. It gets both the total and the amount received,
            // so a sale partly on credit can be told from one paid in full.
            if (s->recordTillSale)
                s->recordTillSale(s->storeOf(r), sale.total(), sale.received, body.value("payment_method").toString());
            return FakeResponse::json(QJsonObject{{"message", "销售单已创建"}, {"data", saleJson(*s, sale, true)}},
                                      201);
        }));

    server.on(
        "POST", "/sales/*", signedIn(weak, [weak, book](const FakeRequest &r) {
            const auto s = weak.lock();
            const auto [id, action] = target(r);
            SampleSale *sale = saleOf(*book, id);
            if (!sale)
                return refusal("销售单不存在", 404);
            const QDateTime now = sampleNow().toUTC();
            if (action == QLatin1String("confirm")) {
                if (sale->status != QLatin1String("draft"))
                    return refusal("只有草稿单可以确认发货");
                // Checked before anything is written, so a refused confirmation leaves the sale a
                // draft that can be tried again. A confirmed draft keeps its received amount of 0,
                // so its whole total shows as debt.
                if (auto refused = shortage(*s, *sale))
                    return *refused;
                sale->status = QStringLiteral("completed");
                sale->shippedAt = now;
                s->moveStock(movesOf(*sale, sale->lines, -1, "sale", QStringLiteral("销售出库 ")));
                return FakeResponse::json(QJsonObject{{"message", "已确认发货"}, {"data", saleJson(*s, *sale, true)}});
            }
            if (action == QLatin1String("cancel")) {
                // A returned sale is refused because its goods have already been taken back, and
                // cancelling it would add them to the stock a second time.
                if (sale->status != QLatin1String("draft") && sale->status != QLatin1String("completed"))
                    return refusal("该单据状态不允许作废");
                // A shipped sale's goods go back on the shelf.
                if (sale->status == QLatin1String("completed"))
                    s->moveStock(movesOf(*sale, sale->lines, 1, "sale", QStringLiteral("销售单作废，退回 ")));
                // Set only after the test above, which needs the old status to tell whether goods
                // had left: a draft never took any stock.
                sale->status = QStringLiteral("cancelled");
                sale->cancelReason = r.json().value("cancel_reason").toString();
                sale->cancelledAt = now;
                return FakeResponse::json(QJsonObject{{"message", "已作废"}, {"data", saleJson(*s, *sale, true)}});
            }
            if (action == QLatin1String("return")) {
                if (sale->status != QLatin1String("completed"))
                    return refusal("只有已完成的单据可以退货");
                // Checked in full before the sale is touched. The result holds copies of the
                // lines, so changing the sale afterwards does not affect it.
                const auto back = returnedLines(*sale, r.json());
                if (const FakeResponse *refused = std::get_if<FakeResponse>(&back))
                    return *refused;
                const QList<Line> lines = std::get<QList<Line>>(back);
                // Even a partial return closes the sale: the status is no longer completed, so a
                // second return or a cancellation is refused. It is set before the hook below so
                // that the JSON passed there already shows it.
                sale->status = QStringLiteral("returned");
                s->moveStock(movesOf(*sale, lines, 1, "sale_return", QStringLiteral("销售退货 ")));
                // The value at the sold unit price, rounded line by line as in subtotal(), without
                // any share of the sale's discounts. One case of beer sold at 90 counts as 90 and
                // puts 12 bottles back.
                double value = 0;
                for (const Line &l : lines)
                    value += std::round(l.quantity * l.unitPrice * 100) / 100;
                if (s->recordSaleReturn)
                    s->recordSaleReturn(saleJson(*s, *sale, true), value, s->storeOf(r));
                return FakeResponse::json(QJsonObject{{"message", "退货成功"}, {"data", saleJson(*s, *sale, true)}});
            }
            // Reached when the sale exists but the action is missing or unknown; nothing has been
            // changed by then.
            return refusal("不支持的操作", 404);
        }));
}

} // namespace SampleBusiness
