// The sample business's market conversations: with the shops it buys from (pears, apples, raisins) and with the
// buyers of its own shop (a restaurant, a supermarket, a fruit trader, a hotel that has not written yet). Reading a
// conversation marks it read; the store's answers are added to it and bring it to the top of the inbox.
#include "fake_server.h"
#include "sample_business.h"

#include <QJsonArray>

namespace SampleBusiness {

namespace {

// Compared with QString::size(), which counts UTF-16 units, so an emoji outside the basic plane
// uses up two of the 1000.
constexpr int kContentLimit = 1000;

struct Message {
    qint64 id;
    bool mine;
    QString content;
    QString at;
};

struct Chat {
    qint64 id;
    QString peer;
    QString role; // "seller": the store sells in it
    QString product;
    qint64 unread = 0;
    QList<Message> messages;
    qint64 touched = 0; // the inbox shows the conversation touched last first
};

// State behind the routes. Message ids come from one counter shared by the conversations, so an id
// is never used twice across them.
struct Chats {
    QList<Chat> chats;
    qint64 nextMessage = 1;
    // A plain counter rather than a time: each answer takes the next value, which orders the inbox
    // even when two answers fall in the same minute.
    qint64 clock = 0;
};

// A time minutesAgo before now, as the market writes its times.
QString ago(int minutesAgo)
{
    return sampleNow().addSecs(-60LL * minutesAgo).toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

// Messages must be added oldest first. The list is never sorted by time, and inboxRow takes the
// last entry as the newest.
void add(Chats &c, Chat &chat, bool mine, const char *content, int minutesAgo)
{
    chat.messages.append(Message{c.nextMessage++, mine, QString::fromUtf8(content), ago(minutesAgo)});
}

void seed(Chats &c)
{
    // The final number is the unread count, set by hand: here 2, for the two closing messages from
    // the peer that the store has not answered.
    Chat pears{9001, QStringLiteral("库尔勒梨乡果业合作社"), QStringLiteral("buyer"),
               QStringLiteral("库尔勒香梨 特级果 5kg 装"), 2};
    add(c, pears, true, "您好，春节前要 200 箱香梨，询价单已经发过去了，能否给到 60 元/箱？", 190);
    add(c, pears, false, "您好！200 箱没问题，今年特级果偏紧，60 元有点难，我们和负责人商量一下。", 150);
    add(c, pears, true, "好的，需要开增值税专票，运费到乌鲁木齐米东总仓。", 148);
    add(c, pears, false, "专票可以开。62 元/箱含运费，1 月 10 日前分两批送到，您看可以吗？", 25);
    add(c, pears, false, "询价单那边我们也会正式回复。", 24);

    Chat restaurant{9002, QStringLiteral("迪丽努尔餐厅"), QStringLiteral("seller"), QStringLiteral("和田大枣 礼盒装"),
                    1};
    add(c, restaurant, false, "老板好，年会要 60 盒大枣礼盒，盒子上能印我们餐厅的 logo 吗？", 320);
    add(c, restaurant, true, "可以印，60 盒起做，需要多加 3 天。logo 请发 AI 或高清 PNG 文件。", 300);
    add(c, restaurant, false, "好的，文件晚点发您。\n另外能开发票吗？", 55);

    Chat market{9003, QStringLiteral("伊宁市天马超市"), QStringLiteral("seller"), QStringLiteral("塔城风干牛肉"), 0};
    add(c, market, false, "订单 CS20261226004 已经付款了，大概什么时候发货？", 60 * 22);
    add(c, market, true, "已接单，风干牛肉和奶疙瘩今天打包，明天上午发物流，单号发出后同步给您。", 60 * 21);
    // 60 * 21 - 5 is 1255 minutes ago, five minutes after the store's message at 1260, so the
    // times keep rising down the conversation.
    add(c, market, false, "好的，辛苦。", 60 * 21 - 5);

    Chat apples{9004, QStringLiteral("阿克苏红旗坡农场直供"), QStringLiteral("buyer"),
                QStringLiteral("阿克苏冰糖心苹果"), 0};
    add(c, apples, true, "80 箱起订价多少？需要 80mm 以上的果。", 60 * 50);
    add(c, apples, false, "80 箱可做 89 元/箱，含运费到乌鲁木齐，3 天内发货。", 60 * 49);

    Chat raisins{9005, QStringLiteral("吐鲁番火洲葡萄合作社"), QStringLiteral("buyer"),
                 QStringLiteral("吐鲁番无核白葡萄干 A 级"), 0};
    add(c, raisins, false, "样品已经顺丰寄出，单号 SF1402238856，收到后麻烦反馈一下口感。", 60 * 24 * 6);
    add(c, raisins, true, "收到了，颗粒很饱满，下周下单 30 件。", 60 * 24 * 5);

    // This conversation is about no particular product; the empty name becomes a JSON null in the
    // inbox row.
    Chat trader{9006, QStringLiteral("喀什古城果品行"), QStringLiteral("seller"), QString(), 3};
    add(c, trader, false, "巴旦木还有货吗？", 12);
    add(c, trader, false, "薄壳的要 15 公斤左右", 11);
    add(c, trader, false, "麻烦尽快回复，今天能发吗？", 10);

    // A conversation opened from the shop's page in which nobody has written yet.
    Chat hotel{9007, QStringLiteral("红山宾馆"), QStringLiteral("seller"), QStringLiteral("和田玫瑰花酱"), 0};

    // The list takes copies, so it is built after the messages are in; a later change to one of
    // the local variables would not reach it.
    c.chats = {trader, pears, restaurant, market, apples, raisins, hotel};
    // Gives the seven conversations the values 7 down to 1, so the inbox first shows them in the
    // order listed above.
    qint64 order = qint64(c.chats.size());
    for (Chat &chat : c.chats)
        chat.touched = order--;
    // The clock starts at the highest value handed out, 7, so the first answer gets 8 and outranks
    // the seeded conversations.
    c.clock = qint64(c.chats.size());
}

QJsonObject inboxRow(const Chat &c)
{
    QJsonObject o{{"id", c.id}, {"peer", c.peer}, {"role", c.role}, {"unread", c.unread}};
    o.insert("product_name", c.product.isEmpty() ? QJsonValue() : QJsonValue(c.product));
    if (c.messages.isEmpty()) {
        o.insert("last_message_preview", QJsonValue());
        o.insert("last_message_at", QJsonValue());
    } else {
        // Shows just the first line of the last message. For the restaurant, whose last message
        // has two lines, the question about the invoice is left out.
        o.insert("last_message_preview", c.messages.last().content.section(QLatin1Char('\n'), 0, 0));
        o.insert("last_message_at", c.messages.last().at);
    }
    return o;
}

QJsonObject messageRow(const Message &m)
{
    return QJsonObject{{"id", m.id},
                       {"mine", m.mine},
                       {"content", m.content},
                       {"msg_type", "text"},
                       {"image_url", QJsonValue()},
                       {"created_at", m.at}};
}

// Finds the conversation by the id in the path, counting segments from the end: fromEnd 0 reads
// 9002 from "chats/9002", fromEnd 1 reads it from "chats/9002/messages". Text that is no number
// becomes 0, which matches no conversation. The pointer leads into the list, so it must not be
// kept across a change to the list.
Chat *chatOf(Chats &c, const FakeRequest &r, int fromEnd)
{
    const qint64 id = r.path.section('/', -1 - fromEnd, -1 - fromEnd).toLongLong();
    for (Chat &chat : c.chats)
        if (chat.id == id)
            return &chat;
    return nullptr;
}

FakeResponse refuse(const QString &message, int status = 422)
{
    return FakeResponse::json(QJsonObject{{"message", message}}, status);
}

} // namespace

void installCloudChats(FakeServer &server, std::weak_ptr<State> weak)
{
    // The handlers share this object through their captured pointers, so it outlives this
    // function, and each installation starts again from the seeded data.
    auto chats = std::make_shared<Chats>();
    seed(*chats);
    using Handler = std::function<FakeResponse(const FakeRequest &)>;
    auto route = [&server, weak](const char *method, const char *path, Handler h) {
        server.on(QString::fromLatin1(method), QString::fromLatin1(path), signedIn(weak, std::move(h)));
    };

    route("GET", "/cloud-market/chats", [chats](const FakeRequest &r) {
        // Sorts a copy, so the stored order stays as seeded and the order shown comes from touched
        // alone.
        QList<Chat> rows = chats->chats;
        std::stable_sort(rows.begin(), rows.end(), [](const Chat &a, const Chat &b) { return a.touched > b.touched; });
        // A missing per_page gives 30; zero, a negative number or text that is no number ends up
        // as 1, and anything above 100 as 100.
        const int perPage = qBound(1, r.query.value("per_page", "30").toInt(), 100);
        // Rounds up: 7 rows at 3 per page give (7 + 2) / 3 = 3 pages. An empty list still has one
        // page, which keeps the bounds for page valid.
        const int last = qMax(1, int((rows.size() + perPage - 1) / perPage));
        const int page = qBound(1, r.query.value("page", "1").toInt(), last);
        QJsonArray items;
        for (const Chat &c : rows.mid((page - 1) * perPage, perPage))
            items.append(inboxRow(c));
        return FakeResponse::json(
            QJsonObject{{"items", items}, {"current_page", page}, {"last_page", last}, {"total", int(rows.size())}});
    });
    route("GET", "/cloud-market/chats/*", [chats](const FakeRequest &r) {
        Chat *chat = chatOf(*chats, r, 0);
        if (!chat)
            return refuse(QStringLiteral("会话不存在"), 404);
        // This GET changes state: the next inbox answer shows no unread messages for the
        // conversation.
        chat->unread = 0;
        QJsonArray items;
        for (const Message &m : std::as_const(chat->messages))
            items.append(messageRow(m));
        return FakeResponse::json(QJsonObject{{"items", items}, {"peer", chat->peer}});
    });
    route("POST", "/cloud-market/chats/*", [chats](const FakeRequest &r) {
        // The id is the segment before "/messages", so the ending is checked before chatOf looks
        // one segment from the end.
        if (!r.path.endsWith(QLatin1String("/messages")))
            return refuse(QStringLiteral("不支持的操作"), 404);
        Chat *chat = chatOf(*chats, r, 1);
        if (!chat)
            return refuse(QStringLiteral("会话不存在"), 404);
        const QJsonValue content = r.json().value("content");
        // Content that is missing or no string is treated like blank text. Trimming comes first,
        // so surrounding spaces do not count towards the limit.
        const QString text = content.isString() ? content.toString().trimmed() : QString();
        if (text.isEmpty())
            return sampleFieldError(QStringLiteral("content"), QStringLiteral("消息内容不能为空"));
        if (text.size() > kContentLimit)
            return sampleFieldError(QStringLiteral("content"), QStringLiteral("消息内容不能超过 1000 个字"));
        // The id is drawn after the checks, so a refused message uses none up.
        const Message m{chats->nextMessage++, true, text, sampleNow().toString(QStringLiteral("yyyy-MM-dd HH:mm"))};
        chat->messages.append(m);
        // Moves the conversation to the top of the inbox; its unread count is left as it is.
        chat->touched = ++chats->clock;
        return FakeResponse::json(QJsonObject{{"message", "发送成功"}, {"data", messageRow(m)}}, 201);
    });
}

} // namespace SampleBusiness
