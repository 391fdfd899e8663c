// The sample business's trade on the cloud market: the price inquiries it sent to other shops and those buyers
// sent to its own shop, in every state, answered and closed through the console.
#include "fake_server.h"
#include "sample_business.h"

#include <QJsonArray>

namespace SampleBusiness {

namespace {

// Held through one shared pointer by the four routes below, so a close or a reply changes the very
// rows that the next listing returns.
struct Trade {
    QList<QJsonObject> sent;     // the store asks other shops
    QList<QJsonObject> received; // buyers ask the store's shop
};

// Returns UTF-8 bytes, so callers must decode with fromUtf8; a code outside the three gives an
// empty label rather than an error.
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

// Counts back from the sample's own clock and appends the time unchecked, so it must already read
// HH:mm:ss. With daysAgo 2 and "16:40:00" the result is the date two days before sampleNow, at
// 16:40:00.
QString stamp(int daysAgo, const char *time)
{
    return sampleNow().date().addDays(-daysAgo).toString(QStringLiteral("yyyy-MM-dd ")) + QLatin1String(time);
}

// Builds a row for either list. The seller flag says which side the store is on and so picks the
// key that names the other party: "buyer" when the store sells, "seller" when it asks. An empty
// message or reply becomes JSON null, not empty text.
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
    // Both flags are stored, not worked out on reading, so a handler that changes the status must
    // change them too. Received 451 is pending and can be replied to; sent 402 is replied and can
    // still be closed; sent 403 is closed and can not.
    o.insert("can_reply", seller && s == QLatin1String("pending"));
    o.insert("can_close", !seller && s != QLatin1String("closed"));
    return o;
}

void seed(Trade &t)
{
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

// Filters by status before it pages, so "total" and "last_page" describe the filtered rows.
// Without a status the whole list counts.
QJsonObject listAnswer(const QList<QJsonObject> &all, const FakeRequest &r)
{
    const QString status = r.query.value("status");
    QList<QJsonObject> rows;
    for (const QJsonObject &o : all)
        if (status.isEmpty() || o.value("status").toString() == status)
            rows << o;
    // Text that is no number reads as 0 and is raised to 1; sizes above 100 are cut to 100.
    const int perPage = qBound(1, r.query.value("per_page", "20").toInt(), 100);
    // Rounds up: 5 rows at 2 a page give (5 + 1) / 2 = 3 pages. An empty list still has one page,
    // which keeps the bounds for the page number below in order.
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

// The pointer leads into the list itself, so writes through it last; it holds only while the list
// gains and loses no rows. An id that is not a number arrives as 0 and matches no seeded row.
QJsonObject *find(QList<QJsonObject> &rows, qint64 id)
{
    for (QJsonObject &o : rows)
        if (o.value("id").toInteger() == id)
            return &o;
    return nullptr;
}

// Keeps the code and its label in step; the can_reply and can_close flags are left to the caller.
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
    // The server reference is used only during installation; the handlers themselves keep the
    // trade alive through their own shared pointers.
    auto route = [&server, weak](const char *method, const char *path, Handler h) {
        server.on(QString::fromLatin1(method), QString::fromLatin1(path), signedIn(weak, std::move(h)));
    };
    route("GET", "/cloud-market/inquiries",
          [trade](const FakeRequest &r) { return FakeResponse::json(listAnswer(trade->sent, r)); });
    route("GET", "/cloud-market/seller-inquiries",
          [trade](const FakeRequest &r) { return FakeResponse::json(listAnswer(trade->received, r)); });
    // The wildcard takes in whatever follows the prefix, so the handler checks the action itself
    // and answers 404 for others.
    route("POST", "/cloud-market/inquiries/*", [trade](const FakeRequest &r) {
        if (!r.path.endsWith(QLatin1String("/close")))
            return refuse("不支持的操作", 404);
        // The id is the last part but one: ".../inquiries/402/close" gives 402.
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
        // Tested before the text, so a closed inquiry gets this answer even when the reply is
        // empty.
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
