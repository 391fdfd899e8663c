// The sample business's trade on the cloud market: the orders other businesses placed with its shop, the price
// inquiries and sample requests it sent to other shops and those buyers sent to its own shop, in every state,
// accepted, answered, decided, shipped and closed through the console.
#include "fake_server.h"
#include "sample_business.h"

#include <QJsonArray>

#include <cmath>

namespace SampleBusiness {

namespace {

struct Trade {
    QList<QJsonObject> sent;     // the store asks other shops
    QList<QJsonObject> received; // buyers ask the store's shop
    QList<QJsonObject> samplesAsked;    // samples the store asked for
    QList<QJsonObject> samplesReceived; // samples buyers asked the store's shop for
    QList<QJsonObject> salesOrders;     // orders other businesses placed with the store's shop
};

const char *orderLabel(const QString &status)
{
    if (status == QLatin1String("paid"))
        return "待接单";
    if (status == QLatin1String("accepted"))
        return "待发货";
    if (status == QLatin1String("shipped"))
        return "已发货";
    if (status == QLatin1String("completed"))
        return "已完成";
    return "";
}

void orderFlags(QJsonObject &o)
{
    const QString s = o.value("status").toString();
    o.insert("status_label", QString::fromUtf8(orderLabel(s)));
    o.insert("can_accept", s == QLatin1String("paid"));
    o.insert("can_ship", s == QLatin1String("accepted"));
}

QJsonObject orderLine(const char *name, const char *spec, double qty, double price)
{
    return QJsonObject{{"name", QString::fromUtf8(name)},
                       {"spec", QString::fromUtf8(spec)},
                       {"quantity", qty},
                       {"subtotal", std::round(qty * price * 100) / 100}};
}

const char *sampleLabel(const QString &status)
{
    if (status == QLatin1String("pending"))
        return "待确认";
    if (status == QLatin1String("awaiting_pay"))
        return "待付款";
    if (status == QLatin1String("paid"))
        return "待发货";
    if (status == QLatin1String("shipped"))
        return "已发货";
    if (status == QLatin1String("completed"))
        return "已完成";
    if (status == QLatin1String("rejected"))
        return "已拒绝";
    if (status == QLatin1String("cancelled"))
        return "已取消";
    return "";
}

// A sample's flags follow its state, as the server sets them.
void sampleFlags(QJsonObject &o, bool seller)
{
    const QString s = o.value("status").toString();
    o.insert("status_label", QString::fromUtf8(sampleLabel(s)));
    o.insert("can_decide", seller && s == QLatin1String("pending"));
    o.insert("can_ship", seller && s == QLatin1String("paid"));
    o.insert("can_cancel", !seller && (s == QLatin1String("pending") || s == QLatin1String("awaiting_pay")));
    o.insert("can_confirm", !seller && s == QLatin1String("shipped"));
}

const char *statusLabel(const QString &status)
{
    if (status == QLatin1String("pending"))
        return "待处理";
    if (status == QLatin1String("replied"))
        return "已回复";
    if (status == QLatin1String("closed"))
        return "已关闭";
    return "";
}

QString stamp(int daysAgo, const char *time)
{
    return sampleNow().date().addDays(-daysAgo).toString(QStringLiteral("yyyy-MM-dd ")) + QLatin1String(time);
}

QJsonObject inquiry(qint64 id, const char *product, double qty, const char *status, const char *party, bool seller,
                    const char *message, const char *reply, int daysAgo, const char *time)
{
    const QString s = QString::fromLatin1(status);
    QJsonObject o{{"id", id},
                  {"product_name", QString::fromUtf8(product)},
                  {"quantity", qty},
                  {"status", s},
                  {"status_label", QString::fromUtf8(statusLabel(s))},
                  {seller ? "buyer" : "seller", QString::fromUtf8(party)},
                  {"message", *message ? QJsonValue(QString::fromUtf8(message)) : QJsonValue()},
                  {"reply_content", *reply ? QJsonValue(QString::fromUtf8(reply)) : QJsonValue()},
                  {"created_at", stamp(daysAgo, time)}};
    o.insert("can_reply", seller && s == QLatin1String("pending"));
    o.insert("can_close", !seller && s != QLatin1String("closed"));
    return o;
}

QJsonObject sample(qint64 id, const char *no, const char *product, double qty, const char *status, double price,
                   double payable, double paid, const char *express, bool seller, int daysAgo)
{
    QJsonObject o{{"id", id},
                  {"sample_no", QString::fromLatin1(no)},
                  {"product_name", QString::fromUtf8(product)},
                  {"quantity", qty},
                  {"status", status},
                  {"unit_price", price},
                  {"payable_amount", payable},
                  {"paid_amount", paid},
                  {"express_no", *express ? QJsonValue(QString::fromLatin1(express)) : QJsonValue()},
                  {"created_at", stamp(daysAgo, "11:20:00")}};
    if (seller) {
        o.insert("buyer", QStringLiteral("迪丽努尔餐厅"));
        o.insert("receiver_name", QStringLiteral("迪丽努尔"));
        o.insert("receiver_phone", QStringLiteral("0991-4812235"));
        o.insert("receiver_address", QStringLiteral("乌鲁木齐市水磨沟区南湖路 27 号"));
    } else {
        o.insert("receiver_name", QStringLiteral("阿依古丽"));
        o.insert("receiver_phone", QStringLiteral("13899120086"));
        o.insert("receiver_address", QStringLiteral("乌鲁木齐市天山区解放北路 88 号 旗舰店"));
    }
    sampleFlags(o, seller);
    return o;
}

QJsonObject salesOrder(qint64 id, const char *no, const char *status, const char *buyer, const QJsonArray &lines,
                       const char *receiver, const char *phone, const char *address, const char *method,
                       const char *express, int daysAgo)
{
    double amount = 0;
    for (const QJsonValue &l : lines)
        amount += l.toObject().value("subtotal").toDouble();
    QJsonObject o{{"id", id},
                  {"order_no", QString::fromLatin1(no)},
                  {"status", status},
                  {"amount", std::round(amount * 100) / 100},
                  {"buyer", QString::fromUtf8(buyer)},
                  {"items", lines},
                  {"receiver_name", QString::fromUtf8(receiver)},
                  {"receiver_phone", QString::fromLatin1(phone)},
                  {"receiver_address", QString::fromUtf8(address)},
                  {"delivery_method", method},
                  {"express_no", QString::fromLatin1(express)},
                  {"created_at", stamp(daysAgo, "10:30:00")}};
    orderFlags(o);
    return o;
}

void seed(Trade &t)
{
    t.salesOrders = {
        salesOrder(801, "CS20261227001", "paid", "喀什古城果品行",
                   {orderLine("和田大枣 礼盒装", "1kg×6", 20, 68), orderLine("喀什巴旦木 薄壳", "散装", 15.5, 56)},
                   "买买提·艾力", "13999880011", "喀什市人民东路 18 号", "delivery", "", 0),
        salesOrder(802, "CS20261226004", "accepted", "伊宁市天马超市",
                   {orderLine("塔城风干牛肉", "500g", 40, 89), orderLine("奶疙瘩 原味", "250g", 60, 16.8),
                    orderLine("精河枸杞 特级", "500g", 30, 45), orderLine("新疆黑蜂蜂蜜", "500g", 12, 88)},
                   "热娜古丽", "18999012233", "伊宁市解放路 301 号", "delivery", "", 1),
        salesOrder(803, "CS20261225002", "accepted", "米东区老马拌面馆", {orderLine("焉耆辣椒面", "1kg", 10, 18.6)}, "", "",
                   "", "pickup", "", 2),
        salesOrder(804, "CS20261222003", "shipped", "阿勒泰额河渔业",
                   {orderLine("乌苏啤酒 夺命大乌苏", "620ml×12", 50, 66)}, "叶尔兰", "13579902211",
                   "阿勒泰市团结路 66 号", "delivery", "SF1402266881", 5),
        salesOrder(805, "CS20261215001", "completed", "红山宾馆", {orderLine("和田玫瑰花酱", "500g", 24, 32.5)}, "王经理",
                   "0991-5553018", "乌鲁木齐市天山区红山路 2 号", "delivery", "YT7720031177", 12),
    };
    t.samplesAsked = {
        sample(601, "YP20261227001", "库尔勒香梨 特级果 5kg 装", 1, "pending", 0, 0, 0, "", false, 0),
        sample(602, "YP20261224003", "阿克苏冰糖心苹果", 2, "awaiting_pay", 45, 98, 0, "", false, 3),
        sample(603, "YP20261220002", "吐鲁番无核白葡萄干 A 级", 1, "shipped", 0, 0, 0, "SF1402238856", false, 7),
        sample(604, "YP20261210001", "伊犁薰衣草精油", 3, "completed", 12.5, 49.5, 49.5, "YT7720019384", false, 17),
    };
    t.samplesReceived = {
        sample(651, "YP20261227008", "和田大枣 礼盒装", 1, "pending", 68, 0, 0, "", true, 0),
        sample(652, "YP20261226004", "塔城风干牛肉 500g", 2, "pending", 0, 0, 0, "", true, 1),
        sample(653, "YP20261223002", "喀什巴旦木 薄壳", 1.5, "paid", 56, 68, 68, "", true, 4),
        sample(654, "YP20261218001", "乌苏啤酒 620ml×12", 1, "shipped", 0, 0, 0, "ZTO5520394817", true, 9),
    };

    t.sent = {
        inquiry(401, "库尔勒香梨 特级果 5kg 装", 200, "pending", "库尔勒梨乡果业合作社", false,
                "春节前要 200 箱，能否给到 60 元/箱？需要开专票。", "", 0, "10:12:00"),
        inquiry(402, "阿克苏冰糖心苹果", 80, "replied", "阿克苏红旗坡农场直供", false, "80 箱起订价多少？",
                "80 箱可做 89 元/箱，含运费到乌鲁木齐，3 天内发货。", 2, "16:40:00"),
        inquiry(403, "若羌红枣 一级", 30.5, "closed", "若羌枣乡供应链", false, "", "", 9, "09:05:00"),
        inquiry(404, "新疆黑加仑果汁", 50, "pending", "伊犁天马商贸有限公司", false, "", "", 1, "11:30:00"),
        inquiry(405, "奇台面粉 特一粉", 120, "replied", "奇台麦香面业", false, "长期合作每月 120 袋，价格可以优惠吗？",
                "每月 120 袋可按 112 元/袋结算，月结。", 5, "14:22:00"),
    };
    t.received = {
        inquiry(451, "和田大枣 礼盒装", 60, "pending", "迪丽努尔餐厅", true, "年会要 60 盒，能否印公司 logo？", "", 0,
                "09:48:00"),
        inquiry(452, "塔城风干牛肉 500g", 40, "pending", "乌鲁木齐市第十中学食堂", true, "", "", 1, "15:10:00"),
        inquiry(453, "伊犁薰衣草精油 10ml", 300, "replied", "天山区阳光幼儿园", true, "300 瓶的批发价？",
                "300 瓶可做 19.8 元/瓶，一周内到货。", 3, "10:00:00"),
        inquiry(454, "乌苏啤酒 620ml×12", 25, "closed", "红山宾馆", true, "", "", 12, "18:30:00"),
        inquiry(455, "喀什巴旦木 薄壳", 15.5, "pending", "艾力·买买提", true, "散装 15.5 公斤，能送货上门吗？", "",
                0, "13:05:00"),
    };
}

QJsonObject listAnswer(const QList<QJsonObject> &all, const FakeRequest &r)
{
    const QString status = r.query.value("status");
    QList<QJsonObject> rows;
    for (const QJsonObject &o : all)
        if (status.isEmpty() || o.value("status").toString() == status)
            rows << o;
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

QJsonObject *find(QList<QJsonObject> &rows, qint64 id)
{
    for (QJsonObject &o : rows)
        if (o.value("id").toInteger() == id)
            return &o;
    return nullptr;
}

void setStatus(QJsonObject &o, const char *status)
{
    o.insert("status", status);
    o.insert("status_label", QString::fromUtf8(statusLabel(QString::fromLatin1(status))));
}

} // namespace

void installCloudTrade(FakeServer &server, std::weak_ptr<State> weak)
{
    auto trade = std::make_shared<Trade>();
    seed(*trade);
    using Handler = std::function<FakeResponse(const FakeRequest &)>;
    auto route = [&server, weak](const char *method, const char *path, Handler h) {
        server.on(QString::fromLatin1(method), QString::fromLatin1(path), signedIn(weak, std::move(h)));
    };
    route("GET", "/cloud-market/inquiries",
          [trade](const FakeRequest &r) { return FakeResponse::json(listAnswer(trade->sent, r)); });
    route("GET", "/cloud-market/seller-inquiries",
          [trade](const FakeRequest &r) { return FakeResponse::json(listAnswer(trade->received, r)); });
    route("GET", "/cloud-market/sales-orders", [trade](const FakeRequest &r) {
        // "todo" gathers what waits for the seller: to accept and to ship.
        const QString group = r.query.value("status");
        QList<QJsonObject> rows;
        int todo = 0;
        for (const QJsonObject &o : std::as_const(trade->salesOrders)) {
            const QString s = o.value("status").toString();
            const bool waiting = s == QLatin1String("paid") || s == QLatin1String("accepted");
            todo += waiting ? 1 : 0;
            if (group.isEmpty() || (group == QLatin1String("todo") ? waiting : s == group))
                rows << o;
        }
        const int perPage = qBound(1, r.query.value("per_page", "20").toInt(), 100);
        const int last = qMax(1, int((rows.size() + perPage - 1) / perPage));
        const int page = qBound(1, r.query.value("page", "1").toInt(), last);
        QJsonArray items;
        for (const QJsonObject &o : rows.mid((page - 1) * perPage, perPage))
            items.append(o);
        return FakeResponse::json(QJsonObject{{"items", items}, {"last_page", last}, {"todo_count", todo}});
    });
    route("POST", "/cloud-market/sales-orders/*", [trade](const FakeRequest &r) {
        QJsonObject *o = find(trade->salesOrders, r.path.section('/', -2, -2).toLongLong());
        if (!o)
            return refuse("订单不存在", 404);
        const QString action = r.path.section('/', -1);
        if (action == QLatin1String("accept") && o->value("can_accept").toBool()) {
            o->insert("status", "accepted");
        } else if (action == QLatin1String("ship") && o->value("can_ship").toBool()) {
            const QJsonObject b = r.json();
            if (b.value("express_company").toString().trimmed().isEmpty() ||
                b.value("express_no").toString().trimmed().isEmpty())
                return sampleFieldError("express_no", "快递公司和单号都不能为空");
            o->insert("status", "shipped");
            o->insert("express_no", b.value("express_no").toString().trimmed());
        } else {
            return refuse("该订单当前状态不允许此操作");
        }
        orderFlags(*o);
        return FakeResponse::json(QJsonObject{{"message", "ok"}});
    });
    route("GET", "/cloud-market/samples",
          [trade](const FakeRequest &r) { return FakeResponse::json(listAnswer(trade->samplesAsked, r)); });
    route("GET", "/cloud-market/seller-samples",
          [trade](const FakeRequest &r) { return FakeResponse::json(listAnswer(trade->samplesReceived, r)); });
    route("POST", "/cloud-market/samples/*", [trade](const FakeRequest &r) {
        QJsonObject *o = find(trade->samplesAsked, r.path.section('/', -2, -2).toLongLong());
        if (!o)
            return refuse("样品单不存在", 404);
        const QString action = r.path.section('/', -1);
        if (action == QLatin1String("cancel") && o->value("can_cancel").toBool())
            o->insert("status", "cancelled");
        else if (action == QLatin1String("confirm") && o->value("can_confirm").toBool())
            o->insert("status", "completed");
        else
            return refuse("该样品单当前状态不允许此操作");
        sampleFlags(*o, false);
        return FakeResponse::json(QJsonObject{{"message", "ok"}});
    });
    route("POST", "/cloud-market/seller-samples/*", [trade](const FakeRequest &r) {
        QJsonObject *o = find(trade->samplesReceived, r.path.section('/', -2, -2).toLongLong());
        if (!o)
            return refuse("样品单不存在", 404);
        const QString action = r.path.section('/', -1);
        const QJsonObject b = r.json();
        if (action == QLatin1String("decide") && o->value("can_decide").toBool()) {
            if (b.value("action").toString() == QLatin1String("reject")) {
                o->insert("status", "rejected");
            } else {
                const double price = b.value("unit_price").toDouble();
                const double freight = b.value("freight_fee").toDouble();
                if (!b.value("unit_price").isDouble() || !b.value("freight_fee").isDouble() || price < 0 || freight < 0)
                    return sampleFieldError("unit_price", "单价与运费须为不小于 0 的数");
                const double payable = std::round((price * o->value("quantity").toDouble() + freight) * 100) / 100;
                o->insert("unit_price", price);
                o->insert("payable_amount", payable);
                // A free sample goes straight to shipping.
                o->insert("status", payable > 0 ? "awaiting_pay" : "paid");
            }
        } else if (action == QLatin1String("ship") && o->value("can_ship").toBool()) {
            if (b.value("express_company").toString().trimmed().isEmpty() ||
                b.value("express_no").toString().trimmed().isEmpty())
                return sampleFieldError("express_no", "快递公司和单号都不能为空");
            o->insert("status", "shipped");
            o->insert("express_no", b.value("express_no").toString().trimmed());
        } else {
            return refuse("该样品单当前状态不允许此操作");
        }
        sampleFlags(*o, true);
        return FakeResponse::json(QJsonObject{{"message", "ok"}});
    });
    route("POST", "/cloud-market/inquiries/*", [trade](const FakeRequest &r) {
        if (!r.path.endsWith(QLatin1String("/close")))
            return refuse("不支持的操作", 404);
        QJsonObject *o = find(trade->sent, r.path.section('/', -2, -2).toLongLong());
        if (!o)
            return refuse("询价单不存在", 404);
        if (o->value("status").toString() == QLatin1String("closed"))
            return refuse("询价单已关闭");
        setStatus(*o, "closed");
        o->insert("can_close", false);
        return FakeResponse::json(QJsonObject{{"message", "询价单已关闭"}});
    });
    route("POST", "/cloud-market/seller-inquiries/*", [trade](const FakeRequest &r) {
        if (!r.path.endsWith(QLatin1String("/reply")))
            return refuse("不支持的操作", 404);
        QJsonObject *o = find(trade->received, r.path.section('/', -2, -2).toLongLong());
        if (!o)
            return refuse("询价单不存在", 404);
        if (o->value("status").toString() == QLatin1String("closed"))
            return refuse("询价单已关闭，无法回复");
        const QString text = r.json().value("reply_content").toString().trimmed();
        if (text.isEmpty())
            return sampleFieldError("reply_content", "请填写回复内容");
        setStatus(*o, "replied");
        o->insert("reply_content", text);
        o->insert("can_reply", false);
        return FakeResponse::json(QJsonObject{{"message", "已回复"}});
    });
}

} // namespace SampleBusiness
