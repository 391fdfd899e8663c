// The sample business's side of the cloud market as a buyer: other firms' products on offer (some with pictures
// that the sample serves itself, without a token), the store's cart, its market orders in several states with a
// WeChat QR payment, and its favourites. The sandbox's customer pays as soon as the code is made (a kept write, so
// the order stays paid after a restart); the status requests see the payment from the third one on.
#include "fake_server.h"
#include "sample_business.h"

#include <QBuffer>
#include <QDateTime>
#include <QImage>
#include <QJsonArray>

#include <algorithm>
#include <cmath>

namespace SampleBusiness {

namespace {

// One row of the fixed product range. The text fields are UTF-8 bytes and must go through
// QString::fromUtf8 when they are put into JSON. A row that is on sale with nothing available
// counts as sold out, which is a different state from being taken off sale.
struct Offer {
    qint64 id;
    const char *name;
    const char *spec;
    const char *unit; // null: none given
    const char *seller;
    double price;
    double minQty;
    double available;
    int picture; // 0: none; else the colour of its picture
    // Stands last with a default so that a row can leave it out; only product 124 spells it out,
    // as false.
    bool onSale = true;
};

// Ids must stay unique because offerOf returns the first match. The seeded cart and favourites
// refer to these ids, so a removed row would leave them pointing at nothing.
const Offer kOffers[] = {
    {101, "库尔勒香梨 特级果 5kg 装", "5kg/箱", "箱", "库尔勒梨乡果业合作社", 68.00, 10, 420, 1},
    {102, "阿克苏冰糖心苹果", "80mm 以上 10kg", "箱", "阿克苏红旗坡农场直供", 95.50, 5, 260, 2},
    {103, "吐鲁番无核白葡萄干 A 级", "500g×20 袋", "件", "吐鲁番火洲葡萄合作社", 186.00, 2, 88, 3},
    {104, "若羌红枣 一级", "1kg×10 袋", "件", "若羌枣乡供应链", 159.00, 1, 0, 4},
    {105, "伊犁薰衣草精油", "10ml", "瓶", "伊犁天马商贸有限公司", 22.80, 50, 1200, 0},
    {106, "昌吉非转基因菜籽油", "5L", "桶", "昌吉丝路粮油", 78.00, 8, 540, 5},
    {107, "和田玫瑰花酱", "500g", "罐", "和田玉龙喀什食品", 32.50, 2.5, 96.5, 0},
    {108, "喀什巴旦木 薄壳", "散装", nullptr, "喀什疆果源供应链", 56.00, 20, 1500, 6},
    {109, "哈密瓜干 无添加", "250g×24 袋", "件", "哈密瓜乡食品厂", 212.00, 1, 35, 0},
    {110, "塔城风干牛肉", "500g", "袋", "塔城草原牧业", 89.00, 10, 300, 7},
    {111, "奇台面粉 特一粉", "25kg", "袋", "奇台麦香面业", 118.00, 4, 800, 0},
    {112, "新疆黑加仑果汁", "1L×12 瓶", "箱", "伊犁天马商贸有限公司", 96.00, 3, 150, 8},
    {113, "博乐红提", "5kg", "箱", "博州红提专业合作社", 72.00, 10, 0, 0},
    {114, "阿勒泰冷水鱼礼盒", "2.5kg", "盒", "阿勒泰额河渔业", 268.00, 1, 40, 2},
    {115, "精河枸杞 特级", "500g", "袋", "精河杞乡农业", 45.00, 20, 660, 9},
    {116, "石河子棉被 被芯", "200×230cm", "条", "石河子棉纺贸易", 159.00, 5, 120, 0},
    {117, "焉耆辣椒面", "1kg", "袋", "焉耆盆地调味品", 18.60, 30, 2000, 3},
    {118, "天山雪菊茶", "50g", "罐", "昆仑山生态茶业", 39.90, 12, 480, 0},
    {119, "乌苏啤酒 夺命大乌苏", "620ml×12", "箱", "乌苏酒水批发部", 66.00, 10, 900, 5},
    {120, "察布查尔大米", "10kg", "袋", "察县稻香米业", 86.00, 6, 700, 1},
    {121, "奶疙瘩 原味", "250g", "袋", "塔城草原牧业", 16.80, 40, 1200, 0},
    {122, "新疆手工馕 芝麻", "6 个装", "包", "乌鲁木齐老城馕坊", 28.00, 20, 0, 4},
    {123, "沙湾大盘鸡调料", "180g", "袋", "沙湾味道食品", 9.90, 100, 5000, 0},
    {124, "新疆黑蜂蜂蜜", "500g", "瓶", "尼勒克黑蜂蜜业", 88.00, 5, 0, 6, false},
};

// Linear lookup by product id. The pointer goes into the static table, so it stays valid for the
// whole run; an unknown id gives null, which callers must handle.
const Offer *offerOf(qint64 id)
{
    for (const Offer &o : kOffers)
        if (o.id == id)
            return &o;
    return nullptr;
}

// The line has its own id, separate from the product's, and the update and remove requests address
// it by that id. No price is stored: it is looked up in kOffers each time the cart is shown or
// ordered.
struct CartLine {
    qint64 id;
    qint64 productId;
    double quantity;
};

// An order holds its amount and seller as fixed values from the moment it is made, unlike a cart
// line, which is priced on each read. The items field counts cart lines, not units: one line of 10
// boxes is 1.
struct Order {
    qint64 id;
    QString no;
    QString status;
    QString statusLabel;
    double amount;
    qint64 items;
    QString seller;
    QString createdAt;
    // The status requests still to come before the payment of its code is seen: how long the sandbox takes to
    // tell, not a state of the order (it is not kept; a paid order is paid whatever it says).
    int unseenPolls = 0;
};

// The id names the favourite itself and is what the remove request sends; productId points into
// kOffers.
struct Favorite {
    qint64 id;
    qint64 productId;
    const char *reason; // an unavailable one's reason, null: none given
};

// The mutable state shared by the route handlers. The three counters hold the next value to hand
// out and only move forward, so ids of removed lines are not used again.
struct Market {
    QList<CartLine> cart;
    QList<Order> orders;
    QList<Favorite> favorites;
    qint64 nextLine = 1;
    qint64 nextOrder = 9001;
    int nextNo = 1;
    QString imageBase; // "http://127.0.0.1:<port>/api/cloud-market/pictures/"
};

// A picture of a product: a soft colour field with a round fruit-like shape, drawn pixel by pixel (no font).
QByteArray picturePng(int colour)
{
    static const QRgb palette[] = {0xFFE8C547, 0xFFD9534F, 0xFF8E6C3A, 0xFFB22222, 0xFF9B59B6,
                                   0xFFF0B429, 0xFFC48A3A, 0xFF7B3F00, 0xFF5B2C6F, 0xFFE4572E};
    const QColor fg = QColor::fromRgb(palette[colour % 10]);
    QImage img(96, 96, QImage::Format_RGB32);
    for (int y = 0; y < 96; ++y)
        for (int x = 0; x < 96; ++x) {
            // The fruit's centre is at (48, 52), a little below the middle of the 96-pixel square,
            // which leaves room for the stem above it.
            const double dx = x - 48, dy = y - 52;
            const double d = std::sqrt(dx * dx + dy * dy);
            QColor c = QColor::fromRgb(0xFFF6F1E7);
            // The lightness factor is highest towards the top and falls downwards. At the centre
            // it is 100 + 36 - 0 = 136; near the bottom, with dy = 29 and d = 29, it is 100 + 1 -
            // 23 = 78, and a factor under 100 makes QColor::lighter darken. Testing the fruit
            // first lets it cover the stem's lower end where the two overlap.
            if (d < 30)
                c = fg.lighter(100 + int((30 - d) * 1.2) - int(dy * 0.8));
            else if (x > 44 && x < 52 && y > 12 && y < 24)
                c = QColor::fromRgb(0xFF3F7D20);
            img.setPixel(x, y, c.rgb());
        }
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    img.save(&buffer, "PNG");
    return png;
}

// A payment code of the order as the server draws it: a 25 × 25 grid with the three finder squares.
QString qrSvg(qint64 orderId)
{
    QString cells;
    // Unsigned arithmetic wraps on overflow by definition, here and in the step below, so the
    // pattern does not depend on the platform.
    quint32 seed = quint32(orderId) * 2654435761u;
    // Answers -1 when the cell lies outside the 7 × 7 square whose corner is (fx, fy), otherwise 1
    // for dark and 0 for light. For the square at (0, 0), cell (0, 3) is ring and dark, (1, 1) is
    // the light gap, and (3, 3) is core and dark.
    auto finder = [](int x, int y, int fx, int fy) {
        const int dx = x - fx, dy = y - fy;
        if (dx < 0 || dy < 0 || dx > 6 || dy > 6)
            return -1;
        const bool ring = dx == 0 || dy == 0 || dx == 6 || dy == 6;
        const bool core = dx >= 2 && dx <= 4 && dy >= 2 && dy <= 4;
        return (ring || core) ? 1 : 0;
    };
    for (int y = 0; y < 25; ++y)
        for (int x = 0; x < 25; ++x) {
            // The three squares do not overlap, so the first answer that isn't -1 settles the
            // cell. Light cells inside a square answer 0 and must not fall through to the pattern,
            // hence the test for below zero.
            int on = finder(x, y, 0, 0);
            if (on < 0)
                on = finder(x, y, 18, 0);
            if (on < 0)
                on = finder(x, y, 0, 18);
            if (on < 0) {
                // The generator advances only for cells outside the finder squares, in row order,
                // so changing the loop order would change the drawing.
                seed = seed * 1103515245u + 12345u;
                on = (seed >> 16) & 1;
            }
            // Shifting by 2 leaves a margin of two cells on each side: 2 + 25 + 2 = 29, the size
            // of the view box.
            if (on)
                cells += QStringLiteral("<rect x=\"%1\" y=\"%2\" width=\"1\" height=\"1\"/>").arg(x + 2).arg(y + 2);
        }
    return QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 29 29\" width=\"290\" "
                          "height=\"290\"><rect width=\"29\" height=\"29\" fill=\"#fff\"/><g fill=\"#111\">") +
           cells + QStringLiteral("</g></svg>");
}

// Shared by the product list and the favourites. The unit and image_url keys are left out
// altogether when the offer has none, so a client sees a missing key and not an empty value.
QJsonObject productJson(const Offer &o, const Market &m)
{
    QJsonObject j{{"id", o.id},
                  {"name", QString::fromUtf8(o.name)},
                  {"spec", QString::fromUtf8(o.spec)},
                  {"seller", QString::fromUtf8(o.seller)},
                  {"wholesale_price", sampleMoney(o.price)},
                  {"min_order_qty", sampleQuantity(o.minQty)},
                  {"available_qty", sampleQuantity(o.available)}};
    if (o.unit)
        j.insert("unit", QString::fromUtf8(o.unit));
    if (o.picture)
        j.insert("image_url", m.imageBase + QString::number(o.picture) + QStringLiteral(".png"));
    return j;
}

// The flags explain why a line can't be ordered and must agree with blocked(), which checkout
// uses. A line whose product is unknown keeps just its id and quantity, so it can still be
// removed.
QJsonObject cartLineJson(const CartLine &l)
{
    const Offer *o = offerOf(l.productId);
    if (!o)
        return QJsonObject{{"id", l.id}, {"quantity", sampleQuantity(l.quantity)}};
    // Sold out is reported only for products on sale. Product 124 has nothing available and is off
    // sale, so it shows on_sale false and is_sold_out false, giving one reason and not two.
    return QJsonObject{{"id", l.id},
                       {"name", QString::fromUtf8(o->name)},
                       {"spec", QString::fromUtf8(o->spec)},
                       {"seller", QString::fromUtf8(o->seller)},
                       {"price", sampleMoney(o->price)},
                       {"quantity", sampleQuantity(l.quantity)},
                       {"subtotal", sampleMoney(o->price * l.quantity)},
                       {"on_sale", o->onSale},
                       {"is_sold_out", o->onSale && o->available <= 0},
                       {"below_min", l.quantity < o->minQty}};
}

// True if the line would stop a checkout. A false result also guarantees that offerOf finds the
// product, which checkout relies on when it dereferences the pointer without a check.
bool blocked(const CartLine &l)
{
    const Offer *o = offerOf(l.productId);
    return !o || !o->onSale || o->available <= 0 || l.quantity < o->minQty;
}

// Counts lines, not quantities: the seeded cart gives 4.
int cartCount(const Market &m)
{
    return int(m.cart.size());
}

// The can_pay flag follows the status alone, the same test the payment request makes, so the two
// must change together.
QJsonObject orderJson(const Order &o)
{
    return QJsonObject{{"id", o.id},
                       {"order_no", o.no},
                       {"status", o.status},
                       {"status_label", o.statusLabel},
                       {"amount", sampleMoney(o.amount)},
                       {"item_count", o.items},
                       {"can_pay", o.status == QLatin1String("awaiting_pay")},
                       {"seller", o.seller},
                       {"created_at", o.createdAt}};
}

// Starts from the product's JSON and puts the favourite's data over it. If the product is unknown,
// only the favourite's own fields are sent.
QJsonObject favoriteJson(const Favorite &f, const Market &m)
{
    const Offer *o = offerOf(f.productId);
    QJsonObject j = o ? productJson(*o, m) : QJsonObject{};
    // The product's id must give way to the favourite's, because the remove request expects the
    // latter; the product id moves to cloud_product_id.
    j.remove("id");
    j.insert("id", f.id);
    j.insert("cloud_product_id", f.productId);
    // A favourite can be unavailable without a reason: 504 points to product 104, which has 0
    // left, so available is false and no unavailable_reason is sent.
    const bool available = o && o->onSale && o->available > 0 && !f.reason;
    j.insert("available", available);
    if (f.reason)
        j.insert("unavailable_reason", QString::fromUtf8(f.reason));
    // The remainder plus 1 stays within 1 to 9, so it fits the single digit left for it, and arg
    // fills both places. For 501: 501 % 9 + 1 = 7, giving 2026-12-07 10:27:00.
    j.insert("created_at", QStringLiteral("2026-12-0%1 10:2%1:00").arg(f.id % 9 + 1));
    return j;
}

// Counts whole days back from the date of sampleNow(), so the seeded orders keep their distance
// from the sample's present day.
QString stamp(int daysAgo, const char *time)
{
    return sampleNow().date().addDays(-daysAgo).toString(QStringLiteral("yyyy-MM-dd ")) + QString::fromUtf8(time);
}

// Fills the starting state so that the different cases can be seen at once: orders in five states,
// a cart line that can't be ordered and an unavailable favourite.
void seed(Market &m)
{
    m.cart = {{m.nextLine++, 101, 10}, {m.nextLine++, 106, 8}, {m.nextLine++, 107, 2.5}, {m.nextLine++, 124, 5}};
    m.orders = {
        {9001, "CM20261226001", "awaiting_pay", "待付款", 1373.20, 3, "阿克苏红旗坡农场直供", stamp(1, "16:42")},
        {9002, "CM20261224003", "paid", "已付款", 558.00, 2, "吐鲁番火洲葡萄合作社", stamp(3, "10:05")},
        {9003, "CM20261220002", "shipped", "已发货", 2380.00, 5, "昌吉丝路粮油", stamp(7, "09:31")},
        {9004, "CM20261212006", "completed", "已完成", 912.50, 4, "喀什疆果源供应链", stamp(15, "14:18")},
        {9005, "CM20261208004", "cancelled", "已取消", 268.00, 1, "阿勒泰额河渔业", stamp(19, "11:47")},
    };
    // Both counters must start past the values used above: 9005 is the highest id and 006 the
    // highest running number, whatever its date.
    m.nextOrder = 9006;
    m.nextNo = 7;
    m.favorites = {{501, 102, nullptr},      {502, 114, nullptr}, {503, 107, nullptr}, {504, 104, nullptr},
                   {505, 124, "商品已下架"}, {506, 110, nullptr}, {507, 118, nullptr}};
}

QJsonObject read(const FakeRequest &r)
{
    return r.json();
}

// Answers with a JSON message for the user. The default 422 is for a request that breaks a rule;
// callers pass 404 when the thing or action asked for doesn't exist.
FakeResponse refuse(const QString &message, int status = 422)
{
    return FakeResponse::json(QJsonObject{{"message", message}}, status);
}

} // namespace

// Registers the routes of the market. The handlers share one Market through copies of the shared
// pointer, so the data outlives this call and a change made by one request is seen by the next.
void installCloud(FakeServer &server, std::weak_ptr<State> weak)
{
    auto market = std::make_shared<Market>();
    // Read once and then used in each image_url, so the server's base URL must already be settled
    // when this is called.
    market->imageBase = server.baseUrl() + QStringLiteral("/cloud-market/pictures/");
    seed(*market);
    using Handler = std::function<FakeResponse(const FakeRequest &)>;
    // Wraps the handler in signedIn before registering it, so routes added through this helper go
    // through that check while those added with server.on directly do not.
    auto route = [&server, weak](const char *method, const char *path, Handler h) {
        server.on(QString::fromLatin1(method), QString::fromLatin1(path), signedIn(weak, std::move(h)));
    };

    // Pictures are public: a console fetches them without its token or store.
    server.on("GET", "/cloud-market/pictures/*", [](const FakeRequest &r) {
        // Takes the last path segment up to its first dot: "3.png" gives 3. Text that isn't a
        // number gives 0 and ends in the 404 below.
        const int colour = r.path.section('/', -1).section('.', 0, 0).toInt();
        if (colour <= 0)
            return FakeResponse::empty(404);
        return FakeResponse::raw(picturePng(colour), "image/png");
    });

    // Lists the products on sale, filtered first and paged afterwards, so total and last_page
    // describe the filtered result.
    route("GET", "/cloud-market/products", [market](const FakeRequest &r) {
        const QString keyword = r.query.value("keyword").trimmed();
        QList<QJsonObject> rows;
        for (const Offer &o : kOffers) {
            if (!o.onSale)
                continue;
            // The id is part of the searched text, so a keyword of 110 finds that product by
            // number, and a seller's name finds all its products.
            const QString hay = QString::fromUtf8(o.name) + QString::fromUtf8(o.seller) + QString::number(o.id);
            if (keyword.isEmpty() || hay.contains(keyword, Qt::CaseInsensitive))
                rows << productJson(o, *market);
        }
        // The lower bound of 1 also covers text that isn't a number, which reads as 0, and keeps
        // the division below from dividing by zero.
        const int perPage = qBound(1, r.query.value("per_page", "20").toInt(), 100);
        // Rounds up: 23 products at 20 a page give (23 + 19) / 20 = 2. An empty result still has
        // one page, which keeps the bounds for page valid; a page past the end is answered with
        // the last one.
        const int last = qMax(1, int((rows.size() + perPage - 1) / perPage));
        const int page = qBound(1, r.query.value("page", "1").toInt(), last);
        QJsonArray items;
        for (const QJsonObject &o : rows.mid((page - 1) * perPage, perPage))
            items.append(o);
        return FakeResponse::json(QJsonObject{{"items", items},
                                              {"current_page", page},
                                              {"last_page", last},
                                              {"total", int(rows.size())},
                                              {"cart_count", cartCount(*market)}});
    });

    route("GET", "/cloud-market/cart", [market](const FakeRequest &) {
        QJsonArray items;
        double total = 0;
        for (const CartLine &l : market->cart) {
            items.append(cartLineJson(l));
            // Lines that can't be ordered count as well. The seeded cart comes to 680 + 624 +
            // 81.25 + 440 = 1825.25, the 440 being for the product off sale.
            if (const Offer *o = offerOf(l.productId))
                total += o->price * l.quantity;
        }
        return FakeResponse::json(QJsonObject{{"items", items}, {"total_amount", sampleMoney(total)}});
    });

    // Adds a product or raises the quantity of its existing line. The minimum quantity is not
    // enforced here; a line under it is accepted, shown with below_min, and held back at checkout.
    route("POST", "/cloud-market/cart", [market](const FakeRequest &r) {
        const QJsonObject b = read(r);
        const qint64 id = b.value("cloud_product_id").toInteger();
        const double qty = b.value("quantity").toDouble();
        const Offer *o = offerOf(id);
        if (!o || !o->onSale)
            return refuse(QStringLiteral("该商品已下架"));
        // A missing quantity, or one that isn't a JSON number, reads as 0 and is refused here too.
        if (!(qty > 0))
            return refuse(QStringLiteral("采购数量必须大于 0"));
        if (o->available <= 0)
            return refuse(QStringLiteral("该商品已售罄"));
        // Keeps one line per product: adding 5 of product 101 to the seeded 10 makes 15 on the
        // same line, and cart_count stays the same.
        auto it = std::find_if(market->cart.begin(), market->cart.end(),
                               [id](const CartLine &l) { return l.productId == id; });
        if (it != market->cart.end())
            it->quantity += qty;
        else
            market->cart.append({market->nextLine++, id, qty});
        return FakeResponse::json(QJsonObject{{"message", "已加入购物车"}, {"cart_count", cartCount(*market)}});
    });

    route("POST", "/cloud-market/cart/update", [market](const FakeRequest &r) {
        const QJsonObject b = read(r);
        const qint64 id = b.value("cloud_cart_id").toInteger();
        for (CartLine &l : market->cart)
            if (l.id == id) {
                // Replaces the quantity, where adding to the cart sums it. A value under the
                // product's minimum is stored and then blocks the checkout.
                l.quantity = b.value("quantity").toDouble();
                return FakeResponse::json(QJsonObject{{"message", "已更新"}});
            }
        return refuse(QStringLiteral("购物车中没有这件商品"), 404);
    });

    // Removing a line that is no longer there also succeeds, so a repeated request does no harm.
    route("POST", "/cloud-market/cart/remove", [market](const FakeRequest &r) {
        const qint64 id = read(r).value("cloud_cart_id").toInteger();
        market->cart.erase(
            std::remove_if(market->cart.begin(), market->cart.end(), [id](const CartLine &l) { return l.id == id; }),
            market->cart.end());
        return FakeResponse::json(QJsonObject{{"message", "已移除"}});
    });

    route("POST", "/cloud-market/checkout", [market](const FakeRequest &) {
        if (market->cart.isEmpty())
            return refuse(QStringLiteral("购物车是空的"));
        // The whole cart is checked before anything is written, so a refusal leaves both the cart
        // and the orders as they were.
        for (const CartLine &l : market->cart)
            if (blocked(l))
                return refuse(QStringLiteral("购物车中有不能下单的商品，请先处理"));
        // One order per selling firm.
        QMap<QString, QList<CartLine>> bySeller;
        for (const CartLine &l : market->cart)
            bySeller[QString::fromUtf8(offerOf(l.productId)->seller)].append(l);
        for (auto it = bySeller.cbegin(); it != bySeller.cend(); ++it) {
            double amount = 0;
            for (const CartLine &l : it.value())
                amount += offerOf(l.productId)->price * l.quantity;
            const QDateTime now = sampleNow();
            // The running number is padded to three digits, so the first new order ends in 007. It
            // does not start again on a new day, and from 1000 on it simply grows longer.
            Order o{market->nextOrder++,
                    now.date().toString(QStringLiteral("'CM'yyyyMMdd")) +
                        QString::number(market->nextNo++).rightJustified(3, QLatin1Char('0')),
                    QStringLiteral("awaiting_pay"),
                    QStringLiteral("待付款"),
                    amount,
                    qint64(it.value().size()),
                    it.key(),
                    now.toString(QStringLiteral("yyyy-MM-dd HH:mm"))};
            // New orders go to the front, matching the seeded list, which runs from newest to
            // oldest.
            market->orders.prepend(o);
        }
        market->cart.clear();
        return FakeResponse::json(QJsonObject{{"message", "采购单已生成"}, {"order_count", int(bySeller.size())}});
    });

    route("GET", "/cloud-market/orders", [market](const FakeRequest &) {
        QJsonArray items;
        for (const Order &o : market->orders)
            items.append(orderJson(o));
        return FakeResponse::json(QJsonObject{{"items", items}});
    });

    route("POST", "/cloud-market/orders/*", [market, weak](const FakeRequest &r) {
        // The id is the segment before the last: ".../orders/9001/native" gives 9001. Text that
        // isn't a number gives 0, which matches no order.
        const qint64 id = r.path.section('/', -2, -2).toLongLong();
        if (!r.path.endsWith(QLatin1String("/native")))
            return refuse(QStringLiteral("不支持的操作"), 404);
        for (Order &o : market->orders)
            if (o.id == id) {
                // A second request for the same order is refused, because the first one has
                // already moved it out of awaiting_pay.
                if (o.status != QLatin1String("awaiting_pay"))
                    return refuse(QStringLiteral("该订单无需支付"));
                // The sandbox's customer scans the code at once: the order is paid by this write, which is kept.
                o.status = QStringLiteral("paid");
                o.statusLabel = QStringLiteral("已付款");
                auto state = weak.lock();
                // While writes are being replayed the wait is dropped, so the first status request
                // afterwards already reports the payment.
                o.unseenPolls = state && state->replaying ? 0 : 3;
                return FakeResponse::json(
                    QJsonObject{{"qr_svg", qrSvg(o.id)}, {"code_url", "weixin://wxpay/bizpayurl?pr=sample"}});
            }
        return refuse(QStringLiteral("订单不存在"), 404);
    });

    // The payment is seen on the third status request after the code was made; a read changes no order.
    route("GET", "/cloud-market/orders/*", [market](const FakeRequest &r) {
        const qint64 id = r.path.section('/', -2, -2).toLongLong();
        for (Order &o : market->orders)
            if (o.id == id) {
                // Counting down comes before the test. From 3 the requests leave 2, 1 and 0, so
                // the third is the first to answer SUCCESS; the floor at 0 keeps later ones there.
                o.unseenPolls = std::max(0, o.unseenPolls - 1);
                const bool paid = o.status != QLatin1String("awaiting_pay") && o.unseenPolls == 0;
                return FakeResponse::json(
                    QJsonObject{{"paid", paid}, {"status", paid ? "SUCCESS" : "NOTPAY"}, {"order_no", o.no}});
            }
        return refuse(QStringLiteral("订单不存在"), 404);
    });

    route("GET", "/cloud-market/favorites", [market](const FakeRequest &r) {
        const int perPage = qBound(1, r.query.value("per_page", "20").toInt(), 100);
        const int total = int(market->favorites.size());
        const int last = qMax(1, (total + perPage - 1) / perPage);
        // Only the lower end is bounded here, unlike in the product list: a page past the last
        // returns no items and repeats the page number asked for.
        const int page = qMax(1, r.query.value("page", "1").toInt());
        QJsonArray items;
        for (const Favorite &f : market->favorites.mid((page - 1) * perPage, perPage))
            items.append(favoriteJson(f, *market));
        return FakeResponse::json(
            QJsonObject{{"items", items}, {"current_page", page}, {"last_page", last}, {"total", total}});
    });

    route("POST", "/cloud-market/favorites/remove", [market](const FakeRequest &r) {
        const qint64 id = read(r).value("id").toInteger();
        const auto before = market->favorites.size();
        market->favorites.erase(std::remove_if(market->favorites.begin(), market->favorites.end(),
                                               [id](const Favorite &f) { return f.id == id; }),
                                market->favorites.end());
        // An unchanged size means that no favourite had this id. Unlike removing a cart line, a
        // repeated request is answered with 404.
        if (market->favorites.size() == before)
            return refuse(QStringLiteral("收藏不存在或已取消"), 404);
        return FakeResponse::json(QJsonObject{{"message", "已取消收藏"}});
    });
}

} // namespace SampleBusiness
