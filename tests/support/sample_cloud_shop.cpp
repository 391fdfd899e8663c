// The sample business's shop on the cloud market: its introduction and figures, its freight templates (by weight, by
// pieces and fixed, one free from an amount, one out of use), the coupons it has received from other shops and those
// shops offer now, and the coupons its own shop issues, switched on and off and created; the reviews it wrote about
// orders it bought and those buyers wrote about its shop (which give the shop its score), with its completed orders
// that await a review.
#include "fake_server.h"
#include "sample_business.h"

#include <QJsonArray>

#include <algorithm>
#include <cmath>

namespace SampleBusiness {

namespace {

// The rows are kept as the JSON objects the routes send, so a key changed on a stored row shows up
// directly in the next answer.
struct Shop {
    QList<QJsonObject> freight;
    QList<QJsonObject> mine;   // received from other shops
    QList<QJsonObject> offers; // offered now; "received" once taken
    QList<QJsonObject> shopCoupons;
    // Starts above the seeded templates, which have ids 1 to 4, so a created template cannot share
    // an id with one of them.
    qint64 nextFreight = 10;
    qint64 nextShopCoupon = 300;
    qint64 nextMine = 500;
    QList<QJsonObject> reviewsWritten;  // by the store, about orders it bought
    QList<QJsonObject> reviewsReceived; // by buyers, about orders from the store's shop
    QList<QJsonObject> awaitingReview;  // the store's completed market orders not reviewed yet
    // Lies above the seeded ids of both review lists, 701 to 703 and 711 to 717.
    qint64 nextReview = 760;
    QString pictureBase; // the market's public pictures
    QString intro = QStringLiteral("主营新疆干果、乳制品、粮油与本地特色食品，支持整箱批发。乌鲁木齐市内次日达，疆内 2–3 天，"
                                   "疆外顺丰 3–5 天。起订量以商品页为准，质量问题 7 天内包退换。");
};

// Returns UTF-8 text, which callers must convert with fromUtf8. An unknown type gives an empty
// label; freightRefusal keeps such types out of the stored templates.
const char *chargeLabel(const QString &type)
{
    if (type == QLatin1String("weight"))
        return "按重量";
    if (type == QLatin1String("qty"))
        return "按件数";
    if (type == QLatin1String("fixed"))
        return "固定金额";
    return "";
}

// Builds a template row with the full set of keys whatever the charge type, so a figure the type
// does not use is present as a number instead of missing. Template 1 below reads: first_weight 1
// for a first_fee of 8, extra_weight 1 for an extra_fee of 2, fixed_fee 0, free_amount 199.
QJsonObject freight(qint64 id, const char *name, const char *type, double fw, double ff, double ew, double ef,
                    double fixed, double free, bool active, const QStringList &provinces)
{
    return QJsonObject{{"id", id},
                       {"name", QString::fromUtf8(name)},
                       {"charge_type", type},
                       {"charge_type_label", QString::fromUtf8(chargeLabel(QString::fromLatin1(type)))},
                       {"first_weight", fw},
                       {"first_fee", ff},
                       {"extra_weight", ew},
                       {"extra_fee", ef},
                       {"fixed_fee", fixed},
                       {"free_amount", free},
                       {"is_active", active},
                       {"sort", int(id)},
                       {"ship_provinces", QJsonArray::fromStringList(provinces)}};
}

// The last second of the day that lies offset days from the sample's today, so a coupon ending
// today still has the whole day. A negative offset gives a day already past.
QString day(int offset)
{
    return sampleNow().date().addDays(offset).toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 23:59:59");
}

// The part of a coupon row shared by received, offered and issued coupons; each list adds its own
// keys. For a discount, value is in tenths of the price, so 8.5 means paying 85 percent. A null
// endAt stands for a coupon without an end date.
QJsonObject coupon(qint64 id, const char *name, const char *type, double value, double min, double cap,
                   const QJsonValue &endAt)
{
    // Wrapping both sides compares the characters; comparing the bare pointers would not. Any type
    // other than "discount" gets the label of an amount coupon.
    const bool discount = QLatin1String(type) == QLatin1String("discount");
    return QJsonObject{{"id", id},
                       {"name", QString::fromUtf8(name)},
                       {"type", type},
                       {"type_label", discount ? QStringLiteral("折扣券") : QStringLiteral("满减券")},
                       {"value", value},
                       {"min_amount", min},
                       {"max_discount", cap},
                       {"end_at", endAt}};
}

void seed(Shop &s)
{
    const QStringList northwest{"新疆", "甘肃", "青海", "宁夏", "陕西", "西藏", "内蒙古"};
    s.freight = {freight(1, "新疆区内标准运费", "weight", 1, 8, 1, 2, 0, 199, true, {"新疆"}),
                 freight(2, "西北五省按件计费", "qty", 2, 12, 1, 4, 0, 0, true, northwest),
                 freight(3, "乌鲁木齐同城配送", "fixed", 1, 0, 0, 0, 6, 99, true, {}),
                 freight(4, "冬季冷链（暂停）", "weight", 5, 35, 1, 6, 0, 0, false, {"新疆", "甘肃"})};

    // Takes the coupon by value, adds the keys of a received coupon and hands it back, which lets
    // the rows be written as one nested expression.
    auto received = [](QJsonObject c, const char *status, const char *label) {
        c.insert("status", status);
        c.insert("status_label", QString::fromUtf8(label));
        // Derived from the status, so the two cannot disagree in the seeded rows: the expired and
        // the used coupon are both unusable.
        c.insert("usable", QLatin1String(status) == QLatin1String("unused"));
        return c;
    };
    s.mine = {received(coupon(501, "库尔勒梨乡 新客立减", "amount", 10, 0, 0, day(20)), "unused", "未使用"),
              received(coupon(502, "阿克苏苹果 满 500 减 30", "amount", 30, 500, 0, day(7)), "unused", "未使用"),
              received(coupon(503, "伊犁天马 9 折券", "discount", 9, 200, 50, day(-3)), "expired", "已过期"),
              received(coupon(504, "吐鲁番葡萄干 满减", "amount", 15.5, 300, 0, QJsonValue()), "used", "已使用")};
    // An offer is identified by coupon_id, the key the receive route looks up, which is why the
    // rows below pass 0 as their ordinary id.
    auto offered = [](QJsonObject c, qint64 couponId, bool taken) {
        c.insert("coupon_id", couponId);
        c.insert("received", taken);
        c.insert("status", "active");
        return c;
    };
    s.offers = {offered(coupon(0, "昌吉丝路粮油 满 300 减 20", "amount", 20, 300, 0, day(15)), 701, false),
                offered(coupon(0, "塔城草原牧业 8.5 折", "discount", 8.5, 0, 40, day(30)), 702, false),
                offered(coupon(0, "库尔勒梨乡 新客立减", "amount", 10, 0, 0, day(20)), 703, true)};
    // One flag sets both status and its label. The toggle route changes the same pair and has to
    // keep them in step.
    auto issued = [](QJsonObject c, bool active, int received, int used, int total) {
        c.insert("status", active ? "active" : "inactive");
        c.insert("status_label", active ? QStringLiteral("进行中") : QStringLiteral("已停用"));
        c.insert("received_qty", received);
        c.insert("used_qty", used);
        c.insert("total_qty", total);
        c.insert("per_user_limit", 1);
        return c;
    };
    s.shopCoupons = {issued(coupon(201, "年货节 满 199 减 20", "amount", 20, 199, 0, day(25)), true, 86, 31, 200),
                     issued(coupon(202, "老客户 9.5 折", "discount", 9.5, 0, 30, day(60)), true, 42, 18, 0),
                     issued(coupon(203, "双十二 满 99 减 10", "amount", 10, 99, 0, day(-14)), false, 150, 97, 150),
                     issued(coupon(204, "新店开业 无门槛 5 元", "amount", 5, 0, 0, QJsonValue()), false, 300, 211, 300)};
}

// A date counted back from the sample's today with a fixed time of day, so the reviews keep their
// age whatever day sampleNow gives. The format ends in a space, which separates the date from the
// time.
QString stampAgo(int daysAgo, const char *time)
{
    return sampleNow().date().addDays(-daysAgo).toString(QStringLiteral("yyyy-MM-dd ")) + QString::fromLatin1(time);
}

// The mean of three scores to one decimal. Dividing by 3.0 avoids integer division: 5, 5 and 4
// give 4.667, times 10 and rounded 47, so 4.7.
double mean3(int a, int b, int c)
{
    return std::round((a + b + c) / 3.0 * 10) / 10;
}

// Builds a row for either review list. With written set, the store is the author and party is the
// seller; otherwise party is the buyer and the store's own shop is the seller. Reviews start out
// visible, without pictures and closed to replies, and the caller changes what differs.
QJsonObject review(qint64 id, const char *orderNo, const char *party, bool written, int product, int shipping,
                   int service, const char *content, int daysAgo, const char *time)
{
    QJsonObject o{{"id", id},
                  {"order_no", QString::fromLatin1(orderNo)},
                  {"order_id", id + 8000},
                  {"product_score", product},
                  {"shipping_score", shipping},
                  {"service_score", service},
                  {"avg_score", mean3(product, shipping, service)},
                  {"created_at", stampAgo(daysAgo, time)},
                  {"images", QJsonArray{}},
                  {"is_hidden", false},
                  {"can_reply", false}};
    // The party's key is there even when no name is known: it then holds null, as in review 714,
    // whose buyer is not named.
    if (party)
        o.insert(written ? "seller" : "buyer", QString::fromUtf8(party));
    else
        o.insert(written ? "seller" : "buyer", QJsonValue());
    // Without text the content key is left out altogether, unlike the null that the route for new
    // reviews stores for an empty comment.
    if (content)
        o.insert("content", QString::fromUtf8(content));
    if (!written)
        o.insert("seller", QStringLiteral("塔尔维克商贸 · 旗舰店"));
    return o;
}

// Adds the shop's answer to a seeded review. The reply route takes the presence of reply_content
// as the sign that a review has been answered.
void replied(QJsonObject &o, const char *reply, int daysAgo)
{
    o.insert("reply_content", QString::fromUtf8(reply));
    o.insert("replied_at", stampAgo(daysAgo, "18:20:00"));
    o.insert("can_reply", false);
}

// Needs pictureBase to be set, since the picture addresses are put together here and stored in the
// rows.
void seedReviews(Shop &s)
{
    // Turns numbers into picture addresses: 2 becomes the base address followed by "2.png".
    const auto pictures = [&s](std::initializer_list<int> colours) {
        QJsonArray a;
        for (int c : colours)
            a.append(s.pictureBase + QString::number(c) + QStringLiteral(".png"));
        return a;
    };
    QJsonObject w1 = review(701, "CM20261118002", "阿克苏红旗坡农场直供", true, 5, 5, 4,
                            "冰糖心很甜，个头均匀，整箱没有磕碰。物流比预期慢了一天。", 38, "20:14:00");
    w1.insert("images", pictures({2, 5}));
    replied(w1, "感谢支持！旺季物流紧张，下次会提前发货。", 37);
    QJsonObject w2 = review(702, "CM20261104005", "吐鲁番火洲葡萄合作社", true, 4, 4, 5,
                            "葡萄干颗粒饱满，个别袋有碎粒，客服处理很及时。", 52, "11:02:00");
    QJsonObject w3 = review(703, "CM20261021001", "昌吉丝路粮油", true, 5, 4, 5, nullptr, 66, "09:45:00");
    // The list copies the rows, so pictures and replies have to be added before this point. Both
    // review lists run from newest to oldest, which is why new reviews are put in front.
    s.reviewsWritten = {w1, w2, w3};

    QJsonObject r1 = review(711, "CS20261215001", "红山宾馆", false, 5, 5, 5,
                            "玫瑰花酱香味很正，客人反馈很好，后续会长期订。", 3, "15:36:00");
    // Opens the review for a reply, as review() leaves it closed. Reviews 711, 713 and 714 start
    // out this way, without an answer.
    r1.insert("can_reply", true);
    r1.insert("images", pictures({4, 9, 0}));
    QJsonObject r2 = review(712, "CS20261208003", "喀什古城果品行", false, 4, 5, 4,
                            "巴旦木壳薄好剥，价格合适。包装箱有一角压坏，希望改进。", 9, "10:08:00");
    replied(r2, "抱歉给您带来不便，已更换加厚纸箱。", 8);
    QJsonObject r3 = review(713, "CS20261201002", "伊宁市天马超市", false, 5, 4, 5,
                            "风干牛肉口感好，上架两天就卖完了。", 14, "17:40:00");
    r3.insert("can_reply", true);
    QJsonObject r4 =
        review(714, "CS20261126004", nullptr, false, 3, 3, 4, "发货前没有电话确认，其余都还可以。", 21, "08:55:00");
    r4.insert("can_reply", true);
    QJsonObject r5 = review(715, "CS20261119001", "米东区老马拌面馆", false, 5, 5, 5, "辣椒面够香够辣，回购第三次了。",
                            29, "12:21:00");
    replied(r5, "谢谢老马！新一批焉耆辣椒已到货。", 28);
    QJsonObject r6 = review(716, "CS20261110006", "阿勒泰额河渔业", false, 2, 3, 3,
                            "含有与商品无关的广告内容，已被平台隐藏。", 40, "22:03:00");
    // The flag removes the review from nothing here: it is still listed, and its 2.7 still counts
    // in the shop's score.
    r6.insert("is_hidden", true);
    QJsonObject r7 = review(717, "CS20261102003", "红山宾馆", false, 5, 4, 5, nullptr, 48, "14:47:00");
    replied(r7, "感谢好评！", 47);
    s.reviewsReceived = {r1, r2, r3, r4, r5, r6, r7};

    // The order's number and seller are copied into the review when it is written, and the row
    // then leaves this list.
    s.awaitingReview = {QJsonObject{{"order_id", 9004},
                                    {"order_no", "CM20261212006"},
                                    {"amount", sampleMoney(912.50)},
                                    {"seller", "喀什疆果源供应链"},
                                    {"first_product", "喀什巴旦木 薄壳"},
                                    {"item_count", 4},
                                    {"completed_at", stampAgo(10, "16:05:00")}}};
}

// The shop's score: the mean of the reviews buyers wrote (one decimal) and their number.
std::pair<double, int> shopRating(const Shop &s)
{
    // Without this an empty list would lead to a division by zero.
    if (s.reviewsReceived.isEmpty())
        return {0, 0};
    double sum = 0;
    for (const QJsonObject &o : s.reviewsReceived)
        sum += o.value("avg_score").toDouble();
    // Averages scores that are already rounded. The seeded reviews have 5, 4.3, 4.7, 3.3, 5, 2.7
    // and 4.7, together 29.7; divided by 7 that is 4.24, shown as 4.2.
    return {std::round(sum / s.reviewsReceived.size() * 10) / 10, int(s.reviewsReceived.size())};
}

// Cuts one page out of the rows and adds the paging figures; total counts the rows of the whole
// list. With 7 rows and per_page 5 there are two pages. A request for page 9 is answered with page
// 2, which holds the last two rows, and current_page tells the caller so.
QJsonObject listAnswer(const QList<QJsonObject> &rows, const FakeRequest &r)
{
    const int perPage = qBound(1, r.query.value("per_page", "20").toInt(), 100);
    const int last = qMax(1, int((rows.size() + perPage - 1) / perPage));
    const int page = qBound(1, r.query.value("page", "1").toInt(), last);
    QJsonArray items;
    for (const QJsonObject &o : rows.mid((page - 1) * perPage, perPage))
        items.append(o);
    return QJsonObject{{"items", items}, {"current_page", page}, {"last_page", last}, {"total", int(rows.size())}};
}

// A refusal with a message alone; where a particular field is at fault the handlers use
// sampleFieldError. The default status is 422, and unknown ids or actions pass 404.
FakeResponse refuse(const QString &message, int status = 422)
{
    return FakeResponse::json(QJsonObject{{"message", message}}, status);
}

// The server's checks of a freight template's body.
std::optional<FakeResponse> freightRefusal(const QJsonObject &b)
{
    if (b.value("name").toString().trimmed().isEmpty())
        return sampleFieldError("name", "模板名称不能为空");
    const QString type = b.value("charge_type").toString();
    if (type != QLatin1String("weight") && type != QLatin1String("qty") && type != QLatin1String("fixed"))
        return sampleFieldError("charge_type", "计费方式无效");
    // The six figures are required for each charge type, even those it does not use. A missing key
    // or a number sent as a string is not a JSON number and is refused like a negative one; zero
    // is accepted.
    for (const char *k : {"first_weight", "first_fee", "extra_weight", "extra_fee", "fixed_fee", "free_amount"})
        if (!b.value(k).isDouble() || b.value(k).toDouble() < 0)
            return sampleFieldError(QString::fromLatin1(k), "金额不能为负数");
    return std::nullopt;
}

// Starts from the body as sent, so its other keys, such as is_active, are stored unchecked. The
// id, label, sort and provinces are inserted afterwards and override whatever the body says about
// them.
QJsonObject freightOf(qint64 id, const QJsonObject &b)
{
    QJsonObject o = b;
    o.insert("id", id);
    o.insert("charge_type_label", QString::fromUtf8(chargeLabel(b.value("charge_type").toString())));
    o.insert("sort", int(id));
    // A new template ships to this one province. The update route puts the stored provinces back
    // after calling this method.
    o.insert("ship_provinces", QJsonArray{"新疆"});
    return o;
}

// Reads the id from the path, fromEnd segments before the last: 0 for "freight-templates/3", 1 for
// "shop-coupons/201/toggle". Text that is no number gives 0.
qint64 idIn(const FakeRequest &r, int fromEnd = 0)
{
    return r.path.section('/', -1 - fromEnd, -1 - fromEnd).toLongLong();
}

} // namespace

void installCloudShop(FakeServer &server, std::weak_ptr<State> weak)
{
    // Shared by the handlers below, which hold it by pointer: what one route changes, the others
    // see, and the data lives as long as a handler does.
    auto shop = std::make_shared<Shop>();
    // Has to come before seedReviews, which writes this address into the reviews' pictures.
    shop->pictureBase = server.baseUrl() + QStringLiteral("/cloud-market/pictures/");
    seed(*shop);
    seedReviews(*shop);
    using Handler = std::function<FakeResponse(const FakeRequest &)>;
    // Holds the server by reference, which is enough because it is called only while this function
    // runs. The handlers passed to it are stored, so they capture shop by value.
    auto route = [&server, weak](const char *method, const char *path, Handler h) {
        server.on(QString::fromLatin1(method), QString::fromLatin1(path), signedIn(weak, std::move(h)));
    };

    route("GET", "/cloud-market/shop", [shop](const FakeRequest &) {
        return FakeResponse::json(QJsonObject{{"shop_name", "塔尔维克商贸 · 旗舰店"},
                                              {"intro", shop->intro},
                                              {"on_sale_count", 86},
                                              {"order_count", 1342},
                                              {"avg_score", shopRating(*shop).first},
                                              {"review_count", shopRating(*shop).second}});
    });
    route("PUT", "/cloud-market/shop", [shop](const FakeRequest &r) {
        const QString intro = r.json().value("intro").toString();
        // The length is tested before trimming, so surrounding spaces count towards the 2000,
        // though they are not stored.
        if (intro.size() > 2000)
            return sampleFieldError("intro", "店铺简介不能超过 2000 个字符");
        shop->intro = intro.trimmed();
        return FakeResponse::json(QJsonObject{{"message", "店铺信息已保存"}});
    });
    route("GET", "/cloud-market/freight-templates", [shop](const FakeRequest &) {
        QJsonArray items;
        for (const QJsonObject &o : std::as_const(shop->freight))
            items.append(o);
        // The templates are sent in one piece, whatever paging the request asks for, hence the
        // fixed last_page.
        return FakeResponse::json(QJsonObject{{"items", items}, {"last_page", 1}});
    });
    route("POST", "/cloud-market/freight-templates", [shop](const FakeRequest &r) {
        const QJsonObject b = r.json();
        // Checked before the id is drawn, so a refused body neither uses an id nor changes the
        // list.
        if (auto refused = freightRefusal(b))
            return *refused;
        const QJsonObject made = freightOf(shop->nextFreight++, b);
        shop->freight.append(made);
        return FakeResponse::json(QJsonObject{{"message", "模板已创建"}, {"data", made}}, 201);
    });
    route("PUT", "/cloud-market/freight-templates/*", [shop](const FakeRequest &r) {
        const qint64 id = idIn(r);
        // Goes through the rows by reference, so assigning to o replaces the stored template in
        // its place. An unknown id falls through to the 404 without its body being checked.
        for (QJsonObject &o : shop->freight)
            if (o.value("id").toInteger() == id) {
                const QJsonObject b = r.json();
                if (auto refused = freightRefusal(b))
                    return *refused;
                // Saved before the row is overwritten, because freightOf sets the provinces to its
                // default. Template 2 thus keeps its seven provinces after an edit.
                const QJsonArray provinces = o.value("ship_provinces").toArray();
                // Replaces the template instead of merging: a key that the body leaves out is gone
                // afterwards, unless freightOf sets it.
                o = freightOf(id, b);
                o.insert("ship_provinces", provinces);
                return FakeResponse::json(QJsonObject{{"message", "模板已更新"}, {"data", o}});
            }
        return refuse("运费模板不存在", 404);
    });
    route("DELETE", "/cloud-market/freight-templates/*", [shop](const FakeRequest &r) {
        const qint64 id = idIn(r);
        const auto before = shop->freight.size();
        shop->freight.removeIf([id](const QJsonObject &o) { return o.value("id").toInteger() == id; });
        // An unchanged size means that no row had this id, so deleting the same template a second
        // time gives 404.
        if (shop->freight.size() == before)
            return refuse("运费模板不存在", 404);
        return FakeResponse::json(QJsonObject{{"message", "模板已删除"}});
    });

    route("GET", "/cloud-market/coupons/mine",
          [shop](const FakeRequest &r) { return FakeResponse::json(listAnswer(shop->mine, r)); });
    // Offers already taken stay in the answer and are told apart by their received key.
    route("GET", "/cloud-market/coupons/available", [shop](const FakeRequest &) {
        QJsonArray items;
        for (const QJsonObject &o : std::as_const(shop->offers))
            items.append(o);
        return FakeResponse::json(QJsonObject{{"items", items}});
    });
    route("POST", "/cloud-market/coupons/receive", [shop](const FakeRequest &r) {
        // A missing or non-integer coupon_id reads as 0, which no offer has, so it ends in the 404
        // below.
        const qint64 couponId = r.json().value("coupon_id").toInteger();
        for (QJsonObject &o : shop->offers)
            if (o.value("coupon_id").toInteger() == couponId) {
                if (o.value("received").toBool())
                    return refuse("您已领取过该优惠券");
                // Marks the stored offer, so a second request for the same coupon is refused by
                // the check above.
                o.insert("received", true);
                // A copy, so dropping the offer's own keys leaves the offer intact while name,
                // value and end date carry over to the received coupon.
                QJsonObject mine = o;
                mine.remove("coupon_id");
                mine.remove("received");
                mine.insert("id", shop->nextMine++);
                mine.insert("status", "unused");
                mine.insert("status_label", "未使用");
                mine.insert("usable", true);
                // In front, so the newest coupon is on the first page.
                shop->mine.prepend(mine);
                return FakeResponse::json(QJsonObject{{"message", "领取成功"}});
            }
        return refuse("优惠券不存在或已领完", 404);
    });

    route("GET", "/cloud-market/shop-coupons", [shop](const FakeRequest &r) {
        const QString status = r.query.value("status");
        QList<QJsonObject> rows;
        // Filters before paging, so total and last_page describe the coupons with the requested
        // status. Without a status the whole list is taken.
        for (const QJsonObject &o : std::as_const(shop->shopCoupons))
            if (status.isEmpty() || o.value("status").toString() == status)
                rows << o;
        return FakeResponse::json(listAnswer(rows, r));
    });
    route("POST", "/cloud-market/shop-coupons/*", [shop](const FakeRequest &r) {
        if (!r.path.endsWith(QLatin1String("/toggle")))
            return refuse("不支持的操作", 404);
        const qint64 id = idIn(r, 1);
        for (QJsonObject &o : shop->shopCoupons)
            if (o.value("id").toInteger() == id) {
                // Read once before the inserts. Reading the status again after the first of them
                // would give the new value and the wrong label.
                const bool active = o.value("status").toString() == QLatin1String("active");
                o.insert("status", active ? "inactive" : "active");
                o.insert("status_label", active ? QStringLiteral("已停用") : QStringLiteral("进行中"));
                return FakeResponse::json(QJsonObject{{"message", "ok"}, {"data", o}});
            }
        return refuse("优惠券不存在", 404);
    });
    route("POST", "/cloud-market/shop-coupons", [shop](const FakeRequest &r) {
        const QJsonObject b = r.json();
        if (b.value("name").toString().trimmed().isEmpty())
            return sampleFieldError("name", "请填写名称");
        const QString type = b.value("type").toString();
        const double value = b.value("value").toDouble();
        // A value that is missing or no number reads as 0 and is refused. A discount must stay
        // below 10, which would be the full price: 9.5 passes and 10 does not, while an amount of
        // 10 is fine.
        if ((type != QLatin1String("amount") && type != QLatin1String("discount")) || value <= 0 ||
            (type == QLatin1String("discount") && value >= 10))
            return sampleFieldError("value", "优惠券面值无效");
        // The name is passed empty and set on the next line as a QString, since coupon() takes
        // plain characters. The temporary Latin-1 type lives until the call ends, which suffices
        // because coupon() copies it into the row.
        QJsonObject made = coupon(shop->nextShopCoupon++, "", type.toLatin1().constData(), value,
                                  b.value("min_amount").toDouble(), 0, b.value("end_at"));
        made.insert("name", b.value("name").toString().trimmed());
        made.insert("status", "active");
        made.insert("status_label", "进行中");
        made.insert("received_qty", 0);
        made.insert("used_qty", 0);
        // A key missing from the body yields an undefined value, and inserting that into a
        // QJsonObject leaves the key out, so the created coupon then has no total_qty. The limit
        // per user behaves the same way.
        made.insert("total_qty", b.value("total_qty"));
        made.insert("per_user_limit", b.value("per_user_limit"));
        shop->shopCoupons.prepend(made);
        return FakeResponse::json(QJsonObject{{"message", "优惠券已创建"}, {"data", made}}, 201);
    });

    route("GET", "/cloud-market/reviews/mine",
          [shop](const FakeRequest &r) { return FakeResponse::json(listAnswer(shop->reviewsWritten, r)); });
    route("GET", "/cloud-market/reviews/pending", [shop](const FakeRequest &) {
        QJsonArray items;
        for (const QJsonObject &o : std::as_const(shop->awaitingReview))
            items.append(o);
        return FakeResponse::json(QJsonObject{{"items", items}});
    });
    route("POST", "/cloud-market/reviews", [shop](const FakeRequest &r) {
        const QJsonObject b = r.json();
        const qint64 orderId = b.value("order_id").toInteger();
        // The list of waiting orders decides what can be reviewed; an order already reviewed has
        // left it and is refused just like an unknown one.
        const auto order =
            std::find_if(shop->awaitingReview.begin(), shop->awaitingReview.end(),
                         [orderId](const QJsonObject &o) { return o.value("order_id").toInteger() == orderId; });
        if (order == shop->awaitingReview.end())
            return refuse("该订单已评价或不存在");
        int scores[3] = {0, 0, 0};
        const char *keys[3] = {"product_score", "shipping_score", "service_score"};
        for (int i = 0; i < 3; ++i) {
            const QJsonValue v = b.value(keys[i]);
            // toInt gives 0 for a number with a fraction, so 4.5 becomes 0, differs from the value
            // sent and is refused below. The scores are checked in the order of keys, and the
            // first bad one is reported.
            scores[i] = v.isDouble() ? v.toInt() : 0;
            if (!v.isDouble() || v.toDouble() != scores[i] || scores[i] < 1 || scores[i] > 5)
                return sampleFieldError(QString::fromLatin1(keys[i]), "评分须为 1 到 5 星");
        }
        const QString content = b.value("content").toString().trimmed();
        if (content.size() > 500)
            return sampleFieldError("content", "评价内容不能超过 500 个字");
        // Takes the order's number and seller through the iterator, so the row has to be built
        // before the order is erased.
        QJsonObject made{{"id", shop->nextReview++},
                         {"order_id", orderId},
                         {"order_no", order->value("order_no")},
                         {"seller", order->value("seller")},
                         {"product_score", scores[0]},
                         {"shipping_score", scores[1]},
                         {"service_score", scores[2]},
                         {"avg_score", mean3(scores[0], scores[1], scores[2])},
                         {"content", content.isEmpty() ? QJsonValue() : QJsonValue(content)},
                         {"images", QJsonArray{}},
                         {"is_hidden", false},
                         {"can_reply", false},
                         {"created_at", sampleNow().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))}};
        // From here the iterator is no longer valid. The order moves from the waiting list to the
        // written reviews, so it cannot be reviewed twice.
        shop->awaitingReview.erase(order);
        shop->reviewsWritten.prepend(made);
        return FakeResponse::json(QJsonObject{{"message", "评价已提交"}, {"data", made}}, 201);
    });
    route("GET", "/cloud-market/seller-reviews", [shop](const FakeRequest &r) {
        QJsonObject answer = listAnswer(shop->reviewsReceived, r);
        // The average and count cover the received reviews as a whole, not just the page in the
        // answer.
        const auto [average, count] = shopRating(*shop);
        answer.insert("avg_score", average);
        answer.insert("review_count", count);
        return FakeResponse::json(answer);
    });
    route("POST", "/cloud-market/seller-reviews/*", [shop](const FakeRequest &r) {
        if (!r.path.endsWith(QLatin1String("/reply")))
            return refuse("不支持的操作", 404);
        const qint64 id = idIn(r, 1);
        const QString text = r.json().value("reply_content").toString().trimmed();
        for (QJsonObject &o : shop->reviewsReceived)
            if (o.value("id").toInteger() == id) {
                // Comes before the checks of the text, so a review already answered is refused for
                // that reason even when the new reply is empty or too long.
                if (o.contains("reply_content"))
                    return refuse("该评价已回复");
                if (text.isEmpty())
                    return sampleFieldError("reply_content", "请填写回复内容");
                if (text.size() > 500)
                    return sampleFieldError("reply_content", "回复内容不能超过 500 个字");
                // Storing this key also closes the review to further replies, since the check
                // above looks for it.
                o.insert("reply_content", text);
                o.insert("replied_at", sampleNow().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
                o.insert("can_reply", false);
                return FakeResponse::json(QJsonObject{{"message", "已回复"}, {"data", o}});
            }
        return refuse("评价不存在", 404);
    });
}

} // namespace SampleBusiness
