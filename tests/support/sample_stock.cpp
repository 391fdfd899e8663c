// The sample business's stock ledger: six weeks of movements of the Urumqi store's goods in its two warehouses
// (purchases in, till and web-shop sales out, transfers to the shop, counts, returns and write-offs), then the
// movements of every document confirmed since (State::moveStock).
#include "fake_paged_resource.h"
#include "fake_server.h"
#include "sample_business.h"

#include <QDateTime>
#include <QJsonArray>
#include <QList>

#include <algorithm>
#include <iterator>

namespace SampleBusiness {

namespace {

// The names a movement row needs beside its product id. The spec goes out as product_sku in newer
// rows and as spec inside the product object in older ones.
struct Product {
    int id;
    const char *name;
    const char *spec;
};

// Ids and names as the sample catalogue has them.
// clang-format off
const Product products[] = {
    {1, "若羌灰枣", "500g"}, {2, "吐鲁番无核白葡萄干", "500g"}, {3, "阿克苏纸皮核桃", "1kg"}, {5, "和田骏枣", "1kg"},
    {7, "库尔勒香梨", "散装"}, {8, "阿克苏冰糖心苹果", "散装"}, {9, "哈密瓜", "约 3kg"}, {12, "红花籽油", "5L"},
    {13, "天山雪花粉", "10kg"}, {15, "孜然粉", "100g"}, {16, "手抓饭调料", "80g"}, {17, "天润浓缩酸奶", "180g"},
    {19, "卡瓦斯", "1.5L"}, {20, "乌苏啤酒", "620ml"}, {22, "玫瑰花馕", "约 200g"}, {24, "昆仑雪菊", "50g"},
    {30, "购物袋", "中号"},
};
// clang-format on

const char *warehouseNames[] = {"", "米东总仓", "旗舰店前仓"};

// One hand-written movement. The order in the table does not matter for the result, since
// seedMovements() sorts by time.
struct Move {
    int product;
    // Index into warehouseNames, so 1 or 2; the empty name at 0 only lets ids serve as indexes.
    int warehouse;
    const char *type;
    // Never negative, also for goods going out: the direction is told by the type. A count that
    // found no difference is written as 0.
    double quantity;
    const char *reference; // reference_type
    const char *notes;
    int day;    // days before the newest day
    int minute; // minutes after 08:00, local
};

// Transfers go out of the warehouse named (to the other one).
// clang-format off
const Move moves[] = {
    {20, 2, "out", 24, "pos", "", 0, 640},           {17, 2, "out", 6, "pos", "", 0, 610},
    {22, 2, "in", 40, "purchase", "早班现烤", 0, 5},   {7, 2, "out", 3.5, "pos", "", 0, 560},
    {1, 2, "out", 2, "h5", "线上自提", 0, 300},         {16, 2, "out", 2, "sale", "餐馆赊销", 1, 660},
    {16, 2, "adjust", 2, "adjustment", "账实不符，先记负数待盘点", 1, 650},
    {9, 2, "loss", 1, "adjustment", "运输磕碰，报损", 1, 420}, {30, 2, "out", 180, "pos", "", 1, 700},
    {20, 1, "transfer", 36, "transfer", "补前仓冷柜", 2, 90}, {17, 1, "transfer", 24, "transfer", "补前仓冷柜", 2, 88},
    {12, 1, "in", 12, "purchase", "塔城红花籽油厂直供", 2, 60}, {8, 2, "out", 12.5, "pos", "", 2, 530},
    {3, 2, "in", 1, "sale_return", "顾客退回，包装完好", 3, 480}, {24, 1, "out", 4, "sale", "礼盒团购", 3, 200},
    {13, 1, "in", 20, "purchase", "", 4, 30},         {15, 1, "out", 6, "h5", "", 4, 400},
    {5, 1, "check", 0, "stock_check", "月度盘点：与账面一致", 5, 600}, {1, 1, "in", 5, "stock_check", "月度盘点盘盈", 5, 610},
    {2, 1, "out", 2, "stock_check", "月度盘点盘亏", 5, 612},   {19, 2, "out", 8, "pos", "", 6, 610},
    {20, 2, "out", 30, "pos", "", 7, 640},            {7, 1, "in", 86.5, "purchase", "库尔勒基地新货", 7, 20},
    {8, 1, "in", 120, "purchase", "", 8, 25},          {9, 1, "in", 4, "purchase", "", 8, 26},
    {1, 1, "transfer", 12, "transfer", "", 9, 100},   {2, 1, "transfer", 8, "transfer", "", 9, 101},
    {30, 1, "in", 3000, "purchase", "年度采购", 10, 60}, {22, 2, "out", 22, "pos", "", 10, 700},
    {12, 2, "out", 1, "return", "漏油，退回供应商", 11, 300}, {3, 1, "in", 18, "purchase", "", 12, 45},
    {17, 1, "in", 96, "purchase", "天润冷链到货", 13, 35}, {20, 1, "in", 144, "purchase", "", 14, 40},
    {24, 1, "in", 20, "purchase", "", 15, 50},         {15, 1, "in", 50, "purchase", "", 16, 55},
    {16, 1, "out", 4, "sale", "", 17, 500},            {19, 1, "in", 60, "purchase", "", 18, 60},
    {1, 2, "out", 6, "pos", "", 19, 620},              {5, 1, "out", 3, "h5", "", 20, 410},
    {13, 1, "out", 4, "sale", "", 21, 380},            {2, 1, "in", 40, "purchase", "", 22, 40},
    {1, 1, "in", 60, "purchase", "若羌枣园首批", 23, 30}, {5, 1, "in", 10, "purchase", "", 23, 31},
    {12, 1, "in", 6, "purchase", "", 24, 70},          {30, 2, "out", 240, "pos", "", 25, 690},
    {22, 2, "in", 30, "purchase", "", 26, 5},          {7, 2, "out", 8, "pos", "", 27, 600},
};
// clang-format on

const Product *productOf(int id)
{
    // Returns null for an id not in the table. seedMovements() uses the result unchecked, so each
    // product named in moves has to be listed in products.
    for (const Product &p : products)
        if (p.id == id)
            return &p;
    return nullptr;
}

QList<QJsonObject> seedMovements()
{
    // The newest day is yesterday, so that the ledger always looks recent.
    const QDate newest = sampleNow().date().addDays(-1);
    // Pairs each movement with its computed time, so that sorting does not need to work it out
    // again. The pointer refers to the static moves table.
    struct Stamped {
        QDateTime at;
        const Move *move;
    };
    QList<Stamped> stamped;
    // Counts the movements to give them differing seconds. The remainder stays below 50, so it
    // cannot push a movement into the next minute: the first one, at minute 640, becomes 18:40:01.
    int n = 0;
    for (const Move &m : moves)
        stamped.append({QDateTime(newest.addDays(-m.day), QTime(8, 0).addSecs(m.minute * 60 + ++n % 50)), &m});
    // Newest first, as the server lists them; ids grow with time.
    std::stable_sort(stamped.begin(), stamped.end(), [](const Stamped &a, const Stamped &b) { return a.at > b.at; });
    QList<QJsonObject> rows;
    // Starts at the number of movements and falls by one per row, because the newest row comes
    // first. The newest gets 5000 plus that number and the oldest gets 5001.
    int id = int(stamped.size());
    for (const Stamped &st : stamped) {
        const Move &m = *st.move;
        const Product *p = productOf(m.product);
        // Empty notes are sent as null rather than as an empty string. The time is worked out in
        // local time and written in UTC, which passes() has to reverse before it compares days.
        QJsonObject row{{"id", 5000 + id},
                        {"type", m.type},
                        {"quantity", m.quantity},
                        {"product_id", m.product},
                        {"warehouse_id", m.warehouse},
                        {"warehouse_name", warehouseNames[m.warehouse]},
                        {"reference_type", m.reference},
                        {"reference_id", 1200 + id},
                        {"notes", *m.notes ? QJsonValue(m.notes) : QJsonValue()},
                        {"created_at", st.at.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.000000Z"))}};
        // Older records carry the product only as an object, as the server sent them before it added the names.
        if (m.day >= 20)
            row.insert("product", QJsonObject{{"id", m.product}, {"name", p->name}, {"spec", p->spec}});
        else {
            row.insert("product_name", p->name);
            row.insert("product_sku", p->spec);
        }
        rows.append(row);
        --id;
    }
    return rows;
}

bool passes(const QJsonObject &row, const FakeRequest &r)
{
    // A filter that is absent lets the row through. One that is present is compared as text, so an
    // empty value matches no row; to see every product or warehouse the key has to be left out.
    const auto same = [&](const char *key) {
        return !r.query.contains(key) || QString::number(row.value(key).toInteger()) == r.query.value(key);
    };
    if (!same("product_id") || !same("warehouse_id"))
        return false;
    if (r.query.contains("type") && row.value("type").toString() != r.query.value("type"))
        return false;
    // The day is taken in local time, as the seeds were planned. At eight hours ahead of UTC, a
    // movement at 00:30 is stored as 16:30 of the day before, and cutting the date from the stored
    // text would put it on the wrong day.
    const QString day = QDateTime::fromString(row.value("created_at").toString(), Qt::ISODateWithMs)
                            .toLocalTime()
                            .toString("yyyy-MM-dd");
    // Both ends are inclusive, and yyyy-MM-dd text compares in date order.
    if (r.query.contains("date_from") && day < r.query.value("date_from"))
        return false;
    if (r.query.contains("date_to") && day > r.query.value("date_to"))
        return false;
    return true;
}

} // namespace

void installStock(FakeServer &server, std::weak_ptr<State> weak)
{
    // The ledger lives in State rather than in this function, so movements added there later are
    // listed by the route below.
    if (auto s = weak.lock()) {
        s->stock.ledger = seedMovements();
        // One past the newest seeded id, which is 5000 plus the number of rows, so later movements
        // carry on without a gap or a repeat.
        s->stock.nextMovement = 5001 + s->stock.ledger.size();
    }

    // State is captured weakly and locked for each request. Should it have ended, the answer is a
    // page without rows.
    server.on("GET", "/stock-transactions", signedIn(weak, [weak](const FakeRequest &r) {
                  QList<QJsonObject> rows;
                  if (const auto s = weak.lock())
                      for (const QJsonObject &row : std::as_const(s->stock.ledger))
                          if (passes(row, r))
                              rows.append(row);
                  // Rows go out in ledger order; nothing is sorted here, so whoever adds a
                  // movement has to keep the newest first.
                  return FakeResponse::json(FakePagedResource::page(r, rows));
              }));
}

} // namespace SampleBusiness
