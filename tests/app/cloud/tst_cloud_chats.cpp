/*
 * Drives the cloud chat inbox and conversation page, with their controller, against a fake server
 * that answers from the test object's own members. init() fills those members and registers the
 * handlers; a test then changes messages, statuses or gates and acts on the page, so the next
 * request sees the change. The helpers build on each other: makeInbox() shows the list, openChat()
 * clicks a card, open() also waits for the messages. Request counts and the controller's revision
 * tell a test that a step has finished. The last test uses a separate server filled with the
 * sample business.
 */
#include "app/models/cloud_chat.h"
#include "app/screens/cloud/cloud_chat_detail_page.h"
#include "app/screens/cloud/cloud_chats_page.h"
#include "app/state/cloud/cloud_chat_controller.h"
#include "cloud_test_support.h"
#include "erp_core/api/erp_api_client.h"
#include "erp_ui/components/erp_error_card.h"
#include "erp_ui/layout/erp_page_route.h"
#include "erp_ui/tokens/erp_theme.h"
#include "fake_server.h"
#include "sample_business.h"
#include "session_fixture.h"
#include "toast_probe.h"
#include "widget_finders.h"

#include <QAbstractButton>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

namespace {
// The time is the same for all messages, so in these tests they differ by id, side and text alone.
QJsonObject message(qint64 id, bool mine, const QString &content)
{
    return QJsonObject{{"id", id}, {"mine", mine}, {"content", content}, {"created_at", "2026-12-27 10:00"}};
}

// The quiet reload as the timer runs it, without waiting 20 seconds.
void tick(QTimer *timer)
{
    // The event carries the timer's own id because QTimer emits timeout only for an event with
    // that id. sendEvent delivers it before returning, so what is connected directly has run by
    // then; the answer of a read it starts still has to be waited for.
    QTimerEvent e(timer->timerId());
    QCoreApplication::sendEvent(timer, &e);
}
} // namespace

// QtTest runs init() and cleanup() around every test function and around every row of cardTexts,
// so no test inherits messages, statuses or gates from the one before.
class TestCloudChats : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { ErpTheme::apply(*qApp, ErpTheme::light()); }
    void init();
    void cleanup();

    void records();
    void cardTexts_data();
    void cardTexts();
    void inboxOpensAConversationAndReadsAgainWhenItIsLeft();
    void faces();
    void quietReloadMovesOnlyWhenTheConversationChanged();
    void failedQuietReloadShowsTheErrorUntilOneSucceeds();
    void blankInputSendsNothingAndEnterStartsALine();
    void sendIsOneRequestAndShowsTheMessage();
    void failedSendKeepsTheInput();
    void sendWithoutAClearAnswerReadsTheConversationFirst();
    void newestReadWins();
    void nothingAfterThePageIsLeft();
    void sampleChats();

private:
    CloudChatsPage *makeInbox();
    CloudChatDetailPage *openChat(CloudChatsPage *inbox, int row);
    CloudChatDetailPage *open();
    // Both counters look at conversation 5 alone, which is row 0 of the inbox. A request counts
    // once it has arrived, even while its answer is held by a gate.
    int reads() const { return m_f->server.count("/cloud-market/chats/5", "GET"); }
    int sends() const { return m_f->server.count("/cloud-market/chats/5/messages", "POST"); }

    std::unique_ptr<SessionFixture> m_f;
    QList<QJsonObject> m_chats;
    QList<QJsonObject> m_messages;
    // A status stays in force until the test sets another, unlike a gate, which is used up by one
    // request.
    int m_readStatus = 200;
    int m_sendStatus = 200;
    FakeGate *m_readGate = nullptr; // holds the next read
    FakeGate *m_sendGate = nullptr; // holds the next send
    // Ids of sent messages start at 100, clear of the ids 1 to 42 that the tests give out
    // themselves.
    qint64 m_nextId = 100;
};

void TestCloudChats::init()
{
    m_f = std::make_unique<SessionFixture>();
    QVERIFY(m_f->signIn());
    // The second chat leaves out the unread count, product and preview, so the inbox is also shown
    // with a record that has gaps. Tests rely on the order: row 0 is id 5.
    m_chats = {QJsonObject{{"id", 5},
                           {"peer", "库尔勒梨乡果业合作社"},
                           {"unread", 2},
                           {"role", "buyer"},
                           {"product_name", "库尔勒香梨"},
                           {"last_message_preview", "62 元/箱含运费"},
                           {"last_message_at", "2026-12-27 10:00"}},
               QJsonObject{{"id", 6}, {"peer", "迪丽努尔餐厅"}, {"role", "seller"}}};
    m_messages = {message(1, true, "能否给到 60 元/箱？"), message(2, false, "62 元/箱含运费")};
    m_readStatus = 200;
    m_sendStatus = 200;
    m_readGate = nullptr;
    m_sendGate = nullptr;
    m_nextId = 100;
    // The list is built when the request arrives, so a test must change m_chats before the action
    // that makes the inbox read again.
    m_f->server.on("GET", "/cloud-market/chats", [this](const FakeRequest &) {
        QJsonArray items;
        for (const QJsonObject &o : std::as_const(m_chats))
            items.append(o);
        return FakeResponse::json(QJsonObject{{"items", items}, {"last_page", 1}});
    });
    // Status and messages are fixed when the request arrives, not when a gate opens. A held answer
    // therefore shows the conversation as it was then, which newestReadWins() needs to produce an
    // outdated answer.
    m_f->server.on("GET", "/cloud-market/chats/*", [this](const FakeRequest &) {
        FakeResponse answer = m_readStatus != 200
                                  ? FakeResponse::json(QJsonObject{{"message", "会话暂时无法读取"}}, m_readStatus)
                                  : [this] {
                                        QJsonArray items;
                                        for (const QJsonObject &o : std::as_const(m_messages))
                                            items.append(o);
                                        return FakeResponse::json(QJsonObject{{"items", items}});
                                    }();
        // Taking the gate out of the member makes it hold one answer only: a read that comes later
        // passes at once and can overtake the held one.
        if (m_readGate)
            answer.heldBy(std::exchange(m_readGate, nullptr));
        return answer;
    });
    // The pattern also covers the path ending in /messages, where the page posts its text.
    m_f->server.on("POST", "/cloud-market/chats/*", [this](const FakeRequest &r) {
        FakeResponse answer = FakeResponse::json(QJsonObject{{"message", "对方已关闭会话"}}, m_sendStatus);
        // Only a 200 stores the message, and it does so before a gate may hold the answer: a read
        // made meanwhile would already contain it. With 422 or 500 the conversation stays as it
        // was.
        if (m_sendStatus == 200) {
            m_messages.append(message(m_nextId++, true, r.json().value("content").toString()));
            answer = FakeResponse::json(QJsonObject{{"message", "发送成功"}});
        }
        if (m_sendGate)
            answer.heldBy(std::exchange(m_sendGate, nullptr));
        return answer;
    });
}

void TestCloudChats::cleanup()
{
    // Destroys the fixture with its window and server while the members used by the handlers still
    // exist.
    m_f.reset();
}

CloudChatsPage *TestCloudChats::makeInbox()
{
    auto *page = m_f->show<CloudChatsPage>(QSize(1280, 800));
    // The QTRY macros leave with a plain return when they fail, which a function returning a
    // pointer cannot do. The lambda takes that return: the failure is recorded and the page is
    // still handed back.
    [&] { QTRY_COMPARE_WITH_TIMEOUT(int(page->items().size()), int(m_chats.size()), 5000); }();
    return page;
}

// Gives null when no route opens in 3 seconds or when the opened page is of another type; the test
// has failed by then.
CloudChatDetailPage *TestCloudChats::openChat(CloudChatsPage *inbox, int row)
{
    clickCard(inbox->cards(), row, 0);
    CloudChatDetailPage *page = nullptr;
    [&] {
        // Must come before last(), which needs a list that is not empty. On a timeout the lambda
        // ends here and page stays null.
        QTRY_VERIFY_WITH_TIMEOUT(!ErpPageRoute::routesOver(m_f->window.get()).isEmpty(), 3000);
        page = qobject_cast<CloudChatDetailPage *>(ErpPageRoute::routesOver(m_f->window.get()).last()->page());
        QVERIFY(page);
    }();
    return page;
}

// The first conversation opened and read.
CloudChatDetailPage *TestCloudChats::open()
{
    // Needs at least one message, since an empty conversation shows another face and the wait
    // would time out. On return one read is done, so the tests count on from there: the next one
    // is reads() 2 and revision 2.
    CloudChatDetailPage *page = openChat(makeInbox(), 0);
    if (page)
        [&] { QTRY_COMPARE_WITH_TIMEOUT(page->face(), CloudChatDetailPage::messagesFace, 5000); }();
    return page;
}

void TestCloudChats::records()
{
    // Required fields are converted: "12" becomes 12, 88 becomes "88", 3.9 is cut to 3 and null
    // becomes an empty text. Optional ones are not: the number 7 as product name counts as absent.
    const CloudChatItem c = CloudChatItem::fromJson(QJsonObject{{"id", "12"},
                                                                {"peer", 88},
                                                                {"unread", 3.9},
                                                                {"role", QJsonValue()},
                                                                {"product_name", 7},
                                                                {"last_message_preview", ""}});
    QCOMPARE(c.id, 12);
    QCOMPARE(c.peer, QStringLiteral("88"));
    QCOMPARE(c.unread, 3);
    QCOMPARE(c.role, QString());
    QVERIFY(!c.productName);                                           // not a text
    QCOMPARE(c.lastMessagePreview, std::optional<QString>(QString())); // an empty text stays one
    QVERIFY(!c.lastMessageAt);

    // "1" counts as true for mine, while "yes" further down does not. A number as content becomes
    // its text, and a null becomes an empty one.
    const CloudChatMessageItem m = CloudChatMessageItem::fromJson(
        QJsonObject{{"id", 4}, {"mine", "1"}, {"content", 42}, {"msg_type", "image"}, {"image_url", "a.png"}});
    QVERIFY(m.mine);
    QCOMPARE(m.content, QStringLiteral("42"));
    QVERIFY(!m.createdAt);
    QCOMPARE(m.msgType, QStringLiteral("image"));
    QVERIFY(!CloudChatMessageItem::fromJson(QJsonObject{{"mine", "yes"}}).mine);
    QCOMPARE(CloudChatMessageItem::fromJson(QJsonObject{{"content", QJsonValue()}}).content, QString());
}

void TestCloudChats::cardTexts_data()
{
    QTest::addColumn<QJsonObject>("json");
    QTest::addColumn<QString>("initial");
    QTest::addColumn<QString>("role");
    QTest::addColumn<QString>("preview");
    QTest::addColumn<QString>("badge");
    const QString buyer = QStringLiteral("我是买家");
    // The badge shows the count up to 99. From 100 it reads "99+", and for 0 or a missing count it
    // is empty.
    QTest::newRow("seller, 99 unread")
        << QJsonObject{{"peer", "迪丽努尔餐厅"}, {"role", "seller"}, {"unread", 99}, {"last_message_preview", "好的"}}
        << QStringLiteral("迪") << QStringLiteral("我是卖家") << QStringLiteral("好的") << QStringLiteral("99");
    QTest::newRow("100 unread") << QJsonObject{{"peer", "Aksu"}, {"role", "buyer"}, {"unread", "100"}}
                                << QStringLiteral("A") << buyer << QStringLiteral("（暂无消息）")
                                << QStringLiteral("99+");
    // An empty preview is shown as it is; the placeholder text stands only for a missing one. A
    // missing role reads as buyer.
    QTest::newRow("none unread, empty preview")
        << QJsonObject{{"peer", "伊宁"}, {"unread", 0}, {"last_message_preview", ""}} << QStringLiteral("伊") << buyer
        << QStringLiteral("") << QStringLiteral("");
    // The role is compared with case, so "Seller" is not "seller" and falls back to buyer.
    QTest::newRow("empty peer, odd role") << QJsonObject{{"peer", ""}, {"role", "Seller"}} << QStringLiteral("?")
                                          << buyer << QStringLiteral("（暂无消息）") << QStringLiteral("");
    // One character a reader sees, made of several code points: a letter with its mark, a family emoji.
    QTest::newRow("combining mark") << QJsonObject{{"peer", QStringLiteral("e\u0301tal")}} << QStringLiteral("e\u0301")
                                    << buyer << QStringLiteral("（暂无消息）") << QStringLiteral("");
    // Three emoji joined by U+200D make five code points and eight QChars. An initial cut after
    // the first QChar would be half a surrogate pair.
    const QString family = QStringLiteral("\U0001F469\u200D\U0001F469\u200D\U0001F467");
    QTest::newRow("emoji sequence") << QJsonObject{{"peer", family + QStringLiteral("家庭农场")}} << family << buyer
                                    << QStringLiteral("（暂无消息）") << QStringLiteral("");
}

void TestCloudChats::cardTexts()
{
    QFETCH(QJsonObject, json);
    const CloudChatItem item = CloudChatItem::fromJson(json);
    const CloudChatsPage::CardTexts t = CloudChatsPage::textsOf(item);
    QTEST(t.initial, "initial");
    QTEST(t.role, "role");
    // The role text was compared with the row just above, so it can pick the expected colour here:
    // one for the seller and one for everything else.
    QCOMPARE(t.roleColor, QColor::fromRgba(t.role == QStringLiteral("我是卖家") ? 0xFF15803D : 0xFF0369A1));
    QTEST(t.preview, "preview");
    QTEST(t.badge, "badge");
    // The layout must give the badge a valid rectangle exactly when there is text for it; an
    // invalid one means that no badge is placed.
    QCOMPARE(CloudChatsPage::layoutOf(item, QRect(0, 0, 600, 0)).badge.isValid(), !t.badge.isEmpty());
}

void TestCloudChats::inboxOpensAConversationAndReadsAgainWhenItIsLeft()
{
    CloudChatsPage *inbox = makeInbox();
    const FakeRequest first = m_f->server.requestsTo("/cloud-market/chats").first();
    QCOMPARE(first.queryPairs(), (QStringList{"page=1", "per_page=30"}));
    QVERIFY(!inbox->grab().isNull());
    QCOMPARE(inbox->cards()->buttonsOf(1).size(), qsizetype(1)); // the whole card

    CloudChatDetailPage *page = openChat(inbox, 0);
    QCOMPARE(page->chatId(), 5);
    QCOMPARE(page->title(), QStringLiteral("库尔勒梨乡果业合作社"));
    // Opened to answer: the keys go to the message box at once.
    QTRY_COMPARE(page->focusWidget(), erpChild<QWidget>(page, "cloudChatInput"));
    QTRY_COMPARE_WITH_TIMEOUT(page->face(), CloudChatDetailPage::messagesFace, 5000);
    // The conversation is asked for without any query, while the inbox asks for a page and its
    // size.
    QCOMPARE(m_f->server.requestsTo("/cloud-market/chats/5").first().rawQuery, QByteArray());
    QCOMPARE(page->controller()->messages().size(), qsizetype(2));
    QTimer *timer = erpChild<QTimer>(page, "cloudChatTimer");
    QVERIFY(timer && timer->isActive());
    QCOMPARE(timer->interval(), 20000);
    QVERIFY(erpChild<QToolButton>(page, "cloudChatRefresh")->toolTip() == QStringLiteral("刷新"));
    // Opening and reading the conversation must not make the inbox read again; that happens on
    // leaving, below.
    QCOMPARE(m_f->server.count("/cloud-market/chats", "GET"), 1);

    // Changed before the click, because leaving the page triggers the read that has to bring the
    // new count.
    m_chats[0].insert("unread", 0);
    QTest::mouseClick(ErpPageRoute::routeOf(page)->backButton(), Qt::LeftButton);
    // The inbox shows what the server counts now.
    QTRY_COMPARE_WITH_TIMEOUT(m_f->server.count("/cloud-market/chats", "GET"), 2, 5000);
    QTRY_COMPARE_WITH_TIMEOUT(int(inbox->items().size()), 2, 5000);
    QCOMPARE(inbox->items().first().unread, 0);
}

void TestCloudChats::faces()
{
    // Held: the page shows its progress until the conversation is in.
    auto *gate = new FakeGate(this);
    // Set before the page opens, as opening it starts the read that is to be held. open() cannot
    // be used here: it waits for messages, and this conversation has none.
    m_readGate = gate;
    m_messages.clear();
    CloudChatDetailPage *page = openChat(makeInbox(), 0);
    // Once the request has arrived its answer is surely held, so the loading face checked next
    // cannot pass by chance of timing.
    QTRY_COMPARE_WITH_TIMEOUT(reads(), 1, 3000);
    QCOMPARE(page->face(), CloudChatDetailPage::loadingFace);
    gate->open();
    QTRY_COMPARE_WITH_TIMEOUT(page->face(), CloudChatDetailPage::emptyFace, 5000);
    QVERIFY(erpShownIn(erpChild<QLabel>(page, "cloudChatEmpty"), page));
    QCOMPARE(erpChild<QLabel>(page, "cloudChatEmpty")->text(), QStringLiteral("还没有消息，发送第一条打个招呼吧"));

    // A failed shown read: its message with "重试", which reads again.
    m_readStatus = 422;
    QTest::mouseClick(erpChild<QToolButton>(page, "cloudChatRefresh"), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(page->face(), CloudChatDetailPage::errorFace, 5000);
    auto *error = erpChild<ErpErrorCard>(page, "cloudChatError");
    QCOMPARE(error->message(), QStringLiteral("会话暂时无法读取"));
    // A failed read does not stop the user from writing: input and button stay usable beside the
    // error.
    QVERIFY(page->input()->isEnabled() && page->sendButton()->isEnabled());
    m_readStatus = 200;
    m_messages = {message(1, false, "在吗？")};
    QTest::mouseClick(error->retryButton(), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(page->face(), CloudChatDetailPage::messagesFace, 5000);
    QVERIFY(!page->controller()->error());
    QVERIFY(!page->grab().isNull());
}

void TestCloudChats::quietReloadMovesOnlyWhenTheConversationChanged()
{
    // Adds 38 messages to the two from init(). Forty are more than the window can show, so the
    // scroll bar has a range to move in.
    for (int i = 3; i <= 40; ++i)
        m_messages.append(message(i, i % 3 == 0, QStringLiteral("第 %1 条消息，关于香梨的规格和到货时间").arg(i)));
    CloudChatDetailPage *page = open();
    QScrollBar *bar = page->messageList()->verticalScrollBar();
    // A shown read moves to the newest message.
    QCOMPARE(page->scrollsToNewest(), 1);
    // The maximum must be above 0, or a list too short to scroll would pass with 0 equal to 0.
    QTRY_VERIFY_WITH_TIMEOUT(bar->maximum() > 0 && bar->value() == bar->maximum(), 5000);
    QTimer *timer = page->controller()->timer();

    // Reading older messages: the same conversation read again leaves the view where it is.
    bar->setValue(0);
    tick(timer);
    // The revision also rises when the same messages come back, which makes it the one sign that
    // this read has been taken in: neither the view nor the scroll count moves.
    QTRY_COMPARE_WITH_TIMEOUT(page->controller()->revision(), quint64(2), 5000);
    QCOMPARE(reads(), 2);
    QCOMPARE(page->scrollsToNewest(), 1);
    QCOMPARE(bar->value(), 0);

    // As many messages as before, but another one last: the conversation changed.
    m_messages.removeFirst();
    // One message goes and one comes, so the count stays 40 while the last id turns from 40 to 41.
    // Comparing counts alone would miss this change.
    m_messages.append(message(41, false, "好的，明天发货"));
    tick(timer);
    QTRY_COMPARE_WITH_TIMEOUT(page->controller()->revision(), quint64(3), 5000);
    QCOMPARE(page->scrollsToNewest(), 2);
    QTRY_VERIFY_WITH_TIMEOUT(bar->value() == bar->maximum(), 5000);

    // A message more: the same.
    bar->setValue(0);
    m_messages.append(message(42, false, "单号稍后发您"));
    tick(timer);
    QTRY_COMPARE_WITH_TIMEOUT(page->controller()->revision(), quint64(4), 5000);
    QCOMPARE(page->scrollsToNewest(), 3);
    QTRY_VERIFY_WITH_TIMEOUT(bar->value() > 0 && bar->value() == bar->maximum(), 5000);
}

void TestCloudChats::failedQuietReloadShowsTheErrorUntilOneSucceeds()
{
    CloudChatDetailPage *page = open();
    QTimer *timer = page->controller()->timer();
    // A quiet reload is quiet only while it works: on failure the error takes the place of the
    // messages, and the next tick that succeeds brings them back without a click.
    m_readStatus = 500;
    tick(timer);
    QTRY_COMPARE_WITH_TIMEOUT(page->face(), CloudChatDetailPage::errorFace, 5000);
    QVERIFY(!erpChild<ErpErrorCard>(page, "cloudChatError")->message().isEmpty());
    QVERIFY(page->input()->isEnabled());
    m_readStatus = 200;
    tick(timer);
    QTRY_COMPARE_WITH_TIMEOUT(page->face(), CloudChatDetailPage::messagesFace, 5000);
    QCOMPARE(page->controller()->messages().size(), qsizetype(2));
}

void TestCloudChats::blankInputSendsNothingAndEnterStartsALine()
{
    CloudChatDetailPage *page = open();
    const int oneLine = page->input()->height();
    page->input()->setFocus();
    QTest::keyClicks(page->input(), "  ");
    QTest::keyClick(page->input(), Qt::Key_Return);
    QTest::keyClick(page->input(), Qt::Key_Enter);
    // Both Return and Enter add a line, so sending is left to the button. The text now has three
    // lines, which the height check below uses.
    QCOMPARE(page->input()->toPlainText(), QStringLiteral("  \n\n"));
    QTest::mouseClick(page->sendButton(), Qt::LeftButton);
    // Nothing started: no send is running, and none arrives before a read asked for after the click.
    QVERIFY(!page->controller()->sending());
    QTest::mouseClick(erpChild<QToolButton>(page, "cloudChatRefresh"), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(page->controller()->revision(), quint64(2), 5000);
    QCOMPARE(sends(), 0);
    // The blank text is left as typed, not trimmed or cleared.
    QCOMPARE(page->input()->toPlainText(), QStringLiteral("  \n\n"));

    // One line high, growing to four lines, then scrolling.
    const int threeLines = page->input()->height();
    QVERIFY(threeLines > oneLine);
    page->input()->setPlainText(QStringLiteral("1\n2\n3\n4"));
    const int fourLines = page->input()->height();
    QVERIFY(fourLines > threeLines);
    page->input()->setPlainText(QStringLiteral("1\n2\n3\n4\n5\n6\n7"));
    // Seven lines take the height of four: the growth has stopped.
    QCOMPARE(page->input()->height(), fourLines);
}

void TestCloudChats::sendIsOneRequestAndShowsTheMessage()
{
    CloudChatDetailPage *page = open();
    const int shownMoves = page->scrollsToNewest();
    auto *gate = new FakeGate(this);
    // Holding the answer keeps the send running long enough to check the locked button and the
    // second try.
    m_sendGate = gate;
    page->input()->setPlainText(QStringLiteral("  好的\n1 月 10 日前送到  "));
    QTest::mouseClick(page->sendButton(), Qt::LeftButton);
    // True right after the click, without waiting: the flag is set before the request is answered,
    // which is what turns a second send away.
    QVERIFY(page->controller()->sending());
    QVERIFY(!page->sendButton()->isEnabled());
    // Called directly, because the disabled button would swallow a click; the guard against
    // sending twice must not rest on the button alone.
    page->send(); // a second try while it runs
    QTRY_COMPARE_WITH_TIMEOUT(sends(), 1, 3000);
    // Blanks at both ends are cut, while the line break inside the text stays.
    QCOMPARE(m_f->server.requestsTo("/cloud-market/chats/5/messages").first().json(),
             (QJsonObject{{"content", "好的\n1 月 10 日前送到"}}));
    gate->open();
    QTRY_COMPARE_WITH_TIMEOUT(page->controller()->messages().size(), qsizetype(3), 5000);
    QCOMPARE(page->controller()->messages().last().content, QStringLiteral("好的\n1 月 10 日前送到"));
    QCOMPARE(page->input()->toPlainText(), QString());
    QVERIFY(page->sendButton()->isEnabled());
    QCOMPARE(page->scrollsToNewest(), shownMoves + 1);
    QCOMPARE(sends(), 1);
    // One read from opening and one after the send: the new message is shown as the server returns
    // it.
    QCOMPARE(reads(), 2);
}

void TestCloudChats::failedSendKeepsTheInput()
{
    CloudChatDetailPage *page = open();
    // Refused: said, and the text stays for another try.
    m_sendStatus = 422;
    page->input()->setPlainText(QStringLiteral("可以"));
    QTest::mouseClick(page->sendButton(), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(ToastProbe::lastText(page), QStringLiteral("对方已关闭会话"), 5000);
    QCOMPARE(page->input()->toPlainText(), QStringLiteral("可以"));
    QVERIFY(page->sendButton()->isEnabled());
    // A 422 is a clear no, so nothing can have been stored and the conversation is not read again.
    // A 500 is treated differently in the next test.
    QCOMPARE(reads(), 1);
}

void TestCloudChats::sendWithoutAClearAnswerReadsTheConversationFirst()
{
    // No clear answer: the message may be in, so the conversation is read before it can be sent again.
    CloudChatDetailPage *page = open();
    page->input()->setPlainText(QStringLiteral("可以"));
    m_sendStatus = 500;
    auto *gate = new FakeGate(this);
    // Holds the read that follows the unclear answer, to show that the send counts as running
    // until that read is in.
    m_readGate = gate;
    QTest::mouseClick(page->sendButton(), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(sends(), 1, 3000);
    QTRY_COMPARE_WITH_TIMEOUT(reads(), 2, 5000);
    QVERIFY(page->controller()->sending());
    QVERIFY(!page->sendButton()->isEnabled());
    gate->open();
    QTRY_VERIFY_WITH_TIMEOUT(page->sendButton()->isEnabled(), 5000);
    QVERIFY(ToastProbe::lastText(page).contains(QStringLiteral("不确定操作是否成功，已重新读取会话")));
    // The text stays, as the send may have failed. The user sees the conversation read again and
    // decides; nothing is sent a second time by itself, as the count below shows.
    QCOMPARE(page->input()->toPlainText(), QStringLiteral("可以"));
    QCOMPARE(sends(), 1);
}

void TestCloudChats::newestReadWins()
{
    CloudChatDetailPage *page = open();
    CloudChatController *c = page->controller();

    // A quiet read is held with the conversation as it was; a message is sent meanwhile and read back.
    auto *gate = new FakeGate(this);
    m_readGate = gate;
    QCoro::Task<void> stale = c->load(true);
    // Wait for the arrival before sending: by then this read has taken the gate, with two messages
    // in its answer. Otherwise the read after the send could take the gate instead.
    QTRY_COMPARE_WITH_TIMEOUT(reads(), 2, 3000);
    page->input()->setPlainText(QStringLiteral("那就 62 元，下单了"));
    QTest::mouseClick(page->sendButton(), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(c->messages().size(), qsizetype(3), 5000);
    // The older answer arrives last and is dropped: the message just sent stays.
    gate->open();
    // Awaited so that the late answer has been handled before the messages are compared; without
    // this the check could pass too early.
    ERP_AWAIT(std::move(stale));
    QCOMPARE(c->messages().size(), qsizetype(3));
    QCOMPARE(c->messages().last().content, QStringLiteral("那就 62 元，下单了"));

    // "刷新" during a quiet read that then fails: the failure of the older read is not shown either.
    auto *failing = new FakeGate(this);
    m_readGate = failing;
    m_readStatus = 422;
    QCoro::Task<void> older = c->load(true);
    // The fourth read, after opening, the held one and the one following the send. It must have
    // arrived with status 422 before the status goes back to 200 for the newer read.
    QTRY_COMPARE_WITH_TIMEOUT(reads(), 4, 3000);
    m_readStatus = 200;
    ERP_AWAIT(c->load(false));
    QCOMPARE(page->face(), CloudChatDetailPage::messagesFace);
    // The newer read has already succeeded, so the failure released here belongs to an outdated
    // read and must change neither the face nor the error.
    failing->open();
    ERP_AWAIT(std::move(older));
    QCOMPARE(page->face(), CloudChatDetailPage::messagesFace);
    QVERIFY(!c->error());
}

void TestCloudChats::nothingAfterThePageIsLeft()
{
    CloudChatDetailPage *page = open();
    // The guarded pointers turn null when the page and timer are deleted. The plain controller
    // pointer below is used only while the page still exists.
    QPointer<CloudChatDetailPage> alive(page);
    QPointer<QTimer> timer(page->controller()->timer());
    CloudChatController *c = page->controller();

    // A send on its way when the page is left.
    auto *gate = new FakeGate(this);
    m_sendGate = gate;
    QCoro::Task<void> sending = c->send(QStringLiteral("稍等"));
    QTRY_COMPARE_WITH_TIMEOUT(sends(), 1, 3000);
    QTest::mouseClick(ErpPageRoute::routeOf(page)->backButton(), Qt::LeftButton);
    // Stopped at once, before the page is deleted.
    QVERIFY(timer && !timer->isActive());
    QVERIFY(c->isDisposed());
    // Neither a late timer event nor a direct load may reach the server once the controller is
    // disposed: reads stay at the one from opening.
    tick(timer);
    ERP_AWAIT(c->load(false));
    QCOMPARE(reads(), 1);
    QTRY_VERIFY_WITH_TIMEOUT(!alive, 3000);
    // Opened only after the page is gone, so the answer to the send comes back with no page left
    // to show it.
    gate->open();
    ERP_AWAIT(std::move(sending));
    // Its answer asks for nothing more.
    QTRY_COMPARE_WITH_TIMEOUT(m_f->server.count("/cloud-market/chats", "GET"), 2, 5000);
    // A successful send normally reads the conversation again. Here it must not, while the second
    // inbox read comes from leaving the page.
    QCOMPARE(reads(), 1);
    QCOMPARE(sends(), 1);
}

void TestCloudChats::sampleChats()
{
    // Has its own server and client, apart from the handlers of init(), to check that the sample
    // data behaves as the pages expect.
    FakeServer server;
    auto business = SampleBusiness::install(server);
    auto client = SampleBusiness::signedInClient(server);
    // Waits for the answer in place, so that the steps below read in order.
    const auto get = [&client](const QString &path) { return QCoro::waitFor(client->get(path, {})).value(); };
    const QJsonArray inbox = get("/cloud-market/chats").value("items").toArray();
    QVERIFY(inbox.size() >= 5);
    bool seller = false, buyer = false, unread = false, silent = false;
    for (const QJsonValue &v : inbox) {
        const CloudChatItem c = CloudChatItem::fromJson(v.toObject());
        // The flags gather over the whole inbox: the sample must contain both roles, a chat with
        // unread messages and one without a preview, so that each kind of card can be seen.
        seller |= c.storeSells();
        buyer |= !c.storeSells();
        unread |= c.unread > 0;
        silent |= !c.lastMessagePreview.has_value();
    }
    QVERIFY(seller && buyer && unread && silent);

    // The last chat starts without messages. The single message counted below thus also shows that
    // the blank one, refused first, was not stored.
    const CloudChatItem last = CloudChatItem::fromJson(inbox.last().toObject());
    const QString path = QStringLiteral("/cloud-market/chats/%1").arg(last.id);
    QVERIFY(!QCoro::waitFor(client->post(path + "/messages", QJsonObject{{"content", "  "}})).ok());
    QVERIFY(
        QCoro::waitFor(client->post(path + "/messages", QJsonObject{{"content", "您好，玫瑰花酱 24 罐已备好"}})).ok());
    const QJsonArray messages = get(path).value("items").toArray();
    QCOMPARE(messages.size(), 1);
    QVERIFY(CloudChatMessageItem::fromJson(messages.first().toObject()).mine);
    // Answered: first in the inbox, with its preview; read: no unread messages.
    const CloudChatItem top =
        CloudChatItem::fromJson(get("/cloud-market/chats").value("items").toArray().first().toObject());
    QCOMPARE(top.id, last.id);
    QCOMPARE(top.lastMessagePreview, std::optional<QString>(QStringLiteral("您好，玫瑰花酱 24 罐已备好")));
    // Taken from the list read before the reply. Asking for its conversation is what marks it as
    // read.
    const CloudChatItem unreadOne = CloudChatItem::fromJson(inbox.first().toObject());
    get(QStringLiteral("/cloud-market/chats/%1").arg(unreadOne.id));
    // Looked up by id, because the reply has moved another chat to the top and positions no longer
    // match the earlier list.
    for (const QJsonValue &v : get("/cloud-market/chats").value("items").toArray())
        if (v.toObject().value("id").toInteger() == unreadOne.id)
            QCOMPARE(v.toObject().value("unread").toInt(), 0);
    QCOMPARE(QCoro::waitFor(client->get("/cloud-market/chats/1")).error->statusCode, std::optional<int>(404));
}

// Creates the QApplication that initTestCase() reaches through qApp. The moc file is included
// after it because the Q_OBJECT class is declared in this source and not in a header.
QTEST_MAIN(TestCloudChats)
#include "tst_cloud_chats.moc"
