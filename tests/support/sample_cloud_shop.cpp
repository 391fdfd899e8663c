// The sample business's shop on the cloud market: its introduction and figures, its freight templates (by weight, by pieces and fixed,
// one free from an amount, one out of use), the coupons it has received from other shops and those shops offer
// now, and the coupons its own shop issues, switched on and off and created.
#include "fake_server.h"
#include "sample_business.h"

#include <QJsonArray>

namespace SampleBusiness {

namespace {

struct Shop {
    QList<QJsonObject> freight;
    QList<QJsonObject> mine;   // received from other shops
    QList<QJsonObject> offers; // offered now; "received" once taken
    QList<QJsonObject> shopCoupons;
    qint64 nextFreight = 10;
    qint64 nextShopCoupon = 300;
    qint64 nextMine = 500;
    QString intro = QStringLiteral("主营新疆干果、乳制品、粮油与本地特色食品，支持整箱批发。乌鲁木齐市内次日达，疆内 2–3 天，"
                                   "疆外顺丰 3–5 天。起订量以商品页为准，质量问题 7 天内包退换。");
};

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

QString day(int offset)
{
    return sampleNow().date().addDays(offset).toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 23:59:59");
}

QJsonObject coupon(qint64 id, const char *name, const char *type, double value, double min, double cap,
                   const QJsonValue &endAt)
{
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

    auto received = [](QJsonObject c, const char *status, const char *label) {
        c.insert("status", status);
        c.insert("status_label", QString::fromUtf8(label));
        c.insert("usable", QLatin1String(status) == QLatin1String("unused"));
        return c;
    };
    s.mine = {received(coupon(501, "库尔勒梨乡 新客立减", "amount", 10, 0, 0, day(20)), "unused", "未使用"),
              received(coupon(502, "阿克苏苹果 满 500 减 30", "amount", 30, 500, 0, day(7)), "unused", "未使用"),
              received(coupon(503, "伊犁天马 9 折券", "discount", 9, 200, 50, day(-3)), "expired", "已过期"),
              received(coupon(504, "吐鲁番葡萄干 满减", "amount", 15.5, 300, 0, QJsonValue()), "used", "已使用")};
    auto offered = [](QJsonObject c, qint64 couponId, bool taken) {
        c.insert("coupon_id", couponId);
        c.insert("received", taken);
        c.insert("status", "active");
        return c;
    };
    s.offers = {offered(coupon(0, "昌吉丝路粮油 满 300 减 20", "amount", 20, 300, 0, day(15)), 701, false),
                offered(coupon(0, "塔城草原牧业 8.5 折", "discount", 8.5, 0, 40, day(30)), 702, false),
                offered(coupon(0, "库尔勒梨乡 新客立减", "amount", 10, 0, 0, day(20)), 703, true)};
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
    for (const char *k : {"first_weight", "first_fee", "extra_weight", "extra_fee", "fixed_fee", "free_amount"})
        if (!b.value(k).isDouble() || b.value(k).toDouble() < 0)
            return sampleFieldError(QString::fromLatin1(k), "金额不能为负数");
    return std::nullopt;
}

QJsonObject freightOf(qint64 id, const QJsonObject &b)
{
    QJsonObject o = b;
    o.insert("id", id);
    o.insert("charge_type_label", QString::fromUtf8(chargeLabel(b.value("charge_type").toString())));
    o.insert("sort", int(id));
    o.insert("ship_provinces", QJsonArray{"新疆"});
    return o;
}

qint64 idIn(const FakeRequest &r, int fromEnd = 0)
{
    return r.path.section('/', -1 - fromEnd, -1 - fromEnd).toLongLong();
}

} // namespace

void installCloudShop(FakeServer &server, std::weak_ptr<State> weak)
{
    auto shop = std::make_shared<Shop>();
    seed(*shop);
    using Handler = std::function<FakeResponse(const FakeRequest &)>;
    auto route = [&server, weak](const char *method, const char *path, Handler h) {
        server.on(QString::fromLatin1(method), QString::fromLatin1(path), signedIn(weak, std::move(h)));
    };

    route("GET", "/cloud-market/shop", [shop](const FakeRequest &) {
        return FakeResponse::json(QJsonObject{{"shop_name", "塔尔维克商贸 · 旗舰店"},
                                              {"intro", shop->intro},
                                              {"on_sale_count", 86},
                                              {"order_count", 1342},
                                              {"avg_score", 4.7},
                                              {"review_count", 268}});
    });
    route("PUT", "/cloud-market/shop", [shop](const FakeRequest &r) {
        const QString intro = r.json().value("intro").toString();
        if (intro.size() > 2000)
            return sampleFieldError("intro", "店铺简介不能超过 2000 个字符");
        shop->intro = intro.trimmed();
        return FakeResponse::json(QJsonObject{{"message", "店铺信息已保存"}});
    });
    route("GET", "/cloud-market/freight-templates", [shop](const FakeRequest &) {
        QJsonArray items;
        for (const QJsonObject &o : std::as_const(shop->freight))
            items.append(o);
        return FakeResponse::json(QJsonObject{{"items", items}, {"last_page", 1}});
    });
    route("POST", "/cloud-market/freight-templates", [shop](const FakeRequest &r) {
        const QJsonObject b = r.json();
        if (auto refused = freightRefusal(b))
            return *refused;
        const QJsonObject made = freightOf(shop->nextFreight++, b);
        shop->freight.append(made);
        return FakeResponse::json(QJsonObject{{"message", "模板已创建"}, {"data", made}}, 201);
    });
    route("PUT", "/cloud-market/freight-templates/*", [shop](const FakeRequest &r) {
        const qint64 id = idIn(r);
        for (QJsonObject &o : shop->freight)
            if (o.value("id").toInteger() == id) {
                const QJsonObject b = r.json();
                if (auto refused = freightRefusal(b))
                    return *refused;
                const QJsonArray provinces = o.value("ship_provinces").toArray();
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
        if (shop->freight.size() == before)
            return refuse("运费模板不存在", 404);
        return FakeResponse::json(QJsonObject{{"message", "模板已删除"}});
    });

    route("GET", "/cloud-market/coupons/mine",
          [shop](const FakeRequest &r) { return FakeResponse::json(listAnswer(shop->mine, r)); });
    route("GET", "/cloud-market/coupons/available", [shop](const FakeRequest &) {
        QJsonArray items;
        for (const QJsonObject &o : std::as_const(shop->offers))
            items.append(o);
        return FakeResponse::json(QJsonObject{{"items", items}});
    });
    route("POST", "/cloud-market/coupons/receive", [shop](const FakeRequest &r) {
        const qint64 couponId = r.json().value("coupon_id").toInteger();
        for (QJsonObject &o : shop->offers)
            if (o.value("coupon_id").toInteger() == couponId) {
                if (o.value("received").toBool())
                    return refuse("您已领取过该优惠券");
                o.insert("received", true);
                QJsonObject mine = o;
                mine.remove("coupon_id");
                mine.remove("received");
                mine.insert("id", shop->nextMine++);
                mine.insert("status", "unused");
                mine.insert("status_label", "未使用");
                mine.insert("usable", true);
                shop->mine.prepend(mine);
                return FakeResponse::json(QJsonObject{{"message", "领取成功"}});
            }
        return refuse("优惠券不存在或已领完", 404);
    });

    route("GET", "/cloud-market/shop-coupons", [shop](const FakeRequest &r) {
        const QString status = r.query.value("status");
        QList<QJsonObject> rows;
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
        if ((type != QLatin1String("amount") && type != QLatin1String("discount")) || value <= 0 ||
            (type == QLatin1String("discount") && value >= 10))
            return sampleFieldError("value", "优惠券面值无效");
        QJsonObject made = coupon(shop->nextShopCoupon++, "", type.toLatin1().constData(), value,
                                  b.value("min_amount").toDouble(), 0, b.value("end_at"));
        made.insert("name", b.value("name").toString().trimmed());
        made.insert("status", "active");
        made.insert("status_label", "进行中");
        made.insert("received_qty", 0);
        made.insert("used_qty", 0);
        made.insert("total_qty", b.value("total_qty"));
        made.insert("per_user_limit", b.value("per_user_limit"));
        shop->shopCoupons.prepend(made);
        return FakeResponse::json(QJsonObject{{"message", "优惠券已创建"}, {"data", made}}, 201);
    });
}

} // namespace SampleBusiness
