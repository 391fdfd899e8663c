/*
 * Checks how sales orders are read from JSON, laid out on cards, listed with status chips,
 * accepted and shipped. The page tests run against a fake server whose two handlers read the test
 * object's fields at request time, so a test steers the next answer by changing a field before it
 * clicks. A click leads to a request, and the test then waits for the effect on the page and
 * counts what the server received. The record and card layout tests call static functions
 * directly, and the sample test talks to a separate server through a client without a page.
 */
#include "app/models/cloud_market_extra.h"
#include "app/screens/cloud/cloud_card_paint.h"
#include "app/screens/cloud/cloud_sales_orders_page.h"
#include "app/screens/cloud/cloud_ship_dialog.h"
#include "cloud_test_support.h"
#include "erp_core/api/erp_api_client.h"
#include "erp_ui/components/erp_banner.h"
#include "erp_ui/components/erp_dialog_frame.h"
#include "erp_ui/components/erp_empty_state.h"
#include "erp_ui/components/erp_paged_list.h"
#include "erp_ui/tokens/erp_theme.h"
#include "fake_server.h"
#include "sample_business.h"
#include "session_fixture.h"
#include "toast_probe.h"
#include "widget_finders.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

namespace {
// Builds one order as the server would send it. Keys in extra are inserted last and replace a
// default of the same name, so order(2, {{"status", "accepted"}}) keeps order_no "CS2" but is no
// longer "paid". The amount is a text on purpose: the model has to read numbers sent that way.
QJsonObject order(int id, const QJsonObject &extra = {})
{
    QJsonObject o{{"id", id}, {"order_no", QStringLiteral("CS%1").arg(id)}, {"status", "paid"}, {"amount", "1373.2"}};
    for (auto it = extra.begin(); it != extra.end(); ++it)
        o.insert(it.key(), it.value());
    return o;
}
// Makes n product lines, numbered from 0 so that their names differ. With n = 0 the array is
// empty.
QJsonArray lines(int n)
{
    QJsonArray a;
    for (int i = 0; i < n; ++i)
        a.append(QJsonObject{{"name", QStringLiteral("商品%1").arg(i)}, {"quantity", 2}, {"subtotal", 10}});
    return a;
}
} // namespace

// Qt Test calls init() before and cleanup() after each test slot, so the fields below start from
// the same values each time and a test may change them freely.
class TestCloudSalesOrders : public QObject
{
    Q_OBJECT
private slots:
    // Runs once, before the first page is built, so the pages in these tests are created with the
    // light theme already applied to the application.
    void initTestCase() { ErpTheme::apply(*qApp, ErpTheme::light()); }
    void init();
    void cleanup();

    void records();
    void cardLines();
    void cardDateRoom();
    void waitingPillAndChips();
    void chipDuringALoadSupersedesIt();
    void acceptAsksAndIsSentOnce();
    void shipNeedsBothAndKeepsARefusal();
    void sampleSalesOrders();
    void numbersBeyondAnIntegerReadAsNone();

private:
    std::unique_ptr<SessionFixture> m_f;
    QList<QJsonObject> m_rows;
    // A double rather than an int, so that a test can also send a count no integer can hold.
    double m_todo = 2; // below 0: none sent
    int m_listDelay = 0;
    int m_writeStatus = 200;
    int m_writeDelay = 0;
};

// Signs in on a fresh fixture, resets the steering fields and registers the list and write
// handlers. The handlers capture this, so a later change to m_rows or m_writeStatus takes effect
// with the next request.
void TestCloudSalesOrders::init()
{
    m_f = std::make_unique<SessionFixture>();
    QVERIFY(m_f->signIn());
    // Row 0 may be accepted, but its ship flag is the number 1, which the model must not take for
    // true. Row 1 may be shipped. Each card therefore ends up with exactly one button, at index 0.
    m_rows = {order(1, {{"can_accept", true}, {"can_ship", 1}}),
              order(2, {{"status", "accepted"}, {"can_ship", true}})};
    m_todo = 2;
    m_listDelay = 0;
    m_writeStatus = 200;
    m_writeDelay = 0;
    m_f->server.on("GET", "/cloud-market/sales-orders", [this](const FakeRequest &r) {
        QJsonArray items;
        for (const QJsonObject &o : std::as_const(m_rows))
            if (!r.query.contains("status") || o.value("status").toString() == r.query.value("status"))
                items.append(o);
        QJsonObject body{{"items", items}, {"last_page", 1}};
        if (m_todo >= 0)
            body.insert("todo_count", m_todo);
        return FakeResponse::json(body).delayed(r.query.value("status") == QLatin1String("todo") ? m_listDelay : 0);
    });
    // Answers both accept and ship, and leaves m_rows unchanged: a reload after a successful step
    // shows the same orders and buttons as before.
    m_f->server.on("POST", "/cloud-market/sales-orders/*", [this](const FakeRequest &) {
        if (m_writeStatus != 200)
            return FakeResponse::json(QJsonObject{{"message", "该订单当前状态不允许此操作"}}, m_writeStatus)
                .delayed(m_writeDelay);
        return FakeResponse::json(QJsonObject{{"message", "ok"}}).delayed(m_writeDelay);
    });
}

// Destroys the fixture with its server, so request counts start from zero in the next test.
void TestCloudSalesOrders::cleanup()
{
    m_f.reset();
}

void TestCloudSalesOrders::records()
{
    // Nearly every field here has the wrong JSON type or an unusual value. The amount is the
    // exception: the text "12.5" is read as 12.5, while the text "5" is refused as an id.
    const CloudSalesOrder o = CloudSalesOrder::fromJson(QJsonObject{{"id", "5"},
                                                                    {"status", "picking"},
                                                                    {"can_accept", "true"},
                                                                    {"can_ship", 1},
                                                                    {"items", "x"},
                                                                    {"delivery_method", "pickup"},
                                                                    {"amount", "12.5"}});
    QCOMPARE(o.id, 0); // a text is no id
    // A status without a label of its own is shown as it was sent.
    QCOMPARE(o.statusLabel, QStringLiteral("picking"));
    QCOMPARE(o.buyer, QStringLiteral("-"));
    QVERIFY(!o.canAccept && !o.canShip); // only the JSON true
    QVERIFY(o.lines.isEmpty());
    QCOMPARE(o.amount, 12.5);
    QCOMPARE(o.receiverText(), QStringLiteral("自提"));
    CloudSalesOrder named = CloudSalesOrder::fromJson(
        QJsonObject{{"delivery_method", "pickup"}, {"receiver_name", "王经理"}, {"receiver_phone", "139"}});
    // The name and phone follow the pickup label after a full-width space, with a normal space
    // between them.
    QCOMPARE(named.receiverText(), QStringLiteral("自提　王经理 139"));
    QCOMPARE(CloudSalesOrder::fromJson(QJsonObject{{"receiver_phone", "139"}}).receiverText(), QString());
    // Colours match the status by exact case: "PAID" gets the same grey as an empty status, not
    // the colour of "paid".
    for (const auto &[status, rgb] : {std::pair{"paid", 0xFFB45309u},
                                      {"picking", 0xFF0369A1u},
                                      {"shipped", 0xFF0E7C6Bu},
                                      {"completed", 0xFF15803Du},
                                      {"PAID", 0xFF9AA3AFu},
                                      {"", 0xFF9AA3AFu}})
        QCOMPARE(cloudSalesOrderColor(QString::fromLatin1(status)).rgba(), QRgb(rgb));
}

void TestCloudSalesOrders::cardLines()
{
    // The height is 0 because these checks depend on which parts are present, not on how tall the
    // card is.
    const QRect rect(0, 0, 700, 0);
    const auto layout = [&](int n) {
        return CloudSalesOrdersPage::layoutOf(CloudSalesOrder::fromJson(order(1, {{"items", lines(n)}})), rect);
    };
    // At most three lines are laid out. Three lines fill the card without a "more" row; a fourth
    // is not drawn and makes that row appear instead.
    QCOMPARE(layout(3).lines.size(), 3);
    QVERIFY(!layout(3).more.isValid());
    QCOMPARE(layout(4).lines.size(), 3);
    QVERIFY(layout(4).more.isValid());
    // An invalid rectangle means the part is absent. The plain order has no receiver text, whereas
    // pickup alone is enough to give the receiver row a place.
    QVERIFY(!layout(1).receiver.isValid());
    const CloudSalesOrder pickup = CloudSalesOrder::fromJson(order(1, {{"delivery_method", "pickup"}}));
    QVERIFY(CloudSalesOrdersPage::layoutOf(pickup, rect).receiver.isValid());
}

void TestCloudSalesOrders::cardDateRoom()
{
    // The date runs to 8 short of the card's inner edge, or to 16 short of the first step.
    const QRect rect(0, 0, 700, 0);
    const CloudSalesOrdersPage::CardLayout bare =
        CloudSalesOrdersPage::layoutOf(CloudSalesOrder::fromJson(order(1)), rect);
    QVERIFY(!bare.accept.isValid() && !bare.ship.isValid());
    QCOMPARE(bare.created.left(), cloud_paint::kInset);
    QCOMPARE(bare.created.width(), rect.width() - 2 * cloud_paint::kInset - 8);
    const CloudSalesOrdersPage::CardLayout stepped =
        CloudSalesOrdersPage::layoutOf(CloudSalesOrder::fromJson(order(1, {{"can_accept", true}})), rect);
    QVERIFY(stepped.accept.isValid());
    // QRect::right() is the last pixel inside the rectangle, one less than left + width, so 1 is
    // added before the gap of 16 is measured.
    QCOMPARE(stepped.accept.left() - (stepped.created.right() + 1), 16);
}

void TestCloudSalesOrders::waitingPillAndChips()
{
    auto *page = showWithItems<CloudSalesOrdersPage>(*m_f, 2);
    QCOMPARE(page->cards()->buttonsOf(0).size(), qsizetype(1)); // "接单"; a ship flag of 1 is no true
    QCOMPARE(page->cards()->buttonsOf(1).size(), qsizetype(1));
    QVERIFY(!m_f->server.requestsTo("/cloud-market/sales-orders").first().query.contains("status"));
    QCOMPARE(page->waitingPill()->text(), QStringLiteral("2"));
    QVERIFY(!page->waitingPill()->isHidden());
    // The pill follows the title on its line; the only action is "刷新".
    QTRY_VERIFY(page->waitingPill()->isVisible());
    // Title and pill may have different parents, so both are mapped to page coordinates before
    // they are compared.
    const QWidget *title = erpChild<QWidget>(page, "erpPageTitle");
    const QRect pill(page->waitingPill()->mapTo(page, QPoint(0, 0)), page->waitingPill()->size());
    const QRect titleRect(title->mapTo(page, QPoint(0, 0)), title->size());
    // With the title's last pixel at 100, the pill may start anywhere from 101 to 116: beside the
    // title, neither overlapping it nor drifting away.
    QVERIFY2(pill.left() > titleRect.right() && pill.left() - titleRect.right() <= 16,
             qPrintable(QStringLiteral("pill %1, title right %2").arg(pill.left()).arg(titleRect.right())));
    QVERIFY(pill.center().y() >= titleRect.top() && pill.center().y() <= titleRect.bottom());
    QCOMPARE(page->actions(), (QList<QWidget *>{page->refreshButton()}));
    m_todo = -1; // none: no pill
    m_rows.clear();
    QTest::mouseClick(erpChild<QWidget>(page, "cloudSalesOrderChip_completed"), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(m_f->server.requestsTo("/cloud-market/sales-orders").last().query.value("status"),
                              QStringLiteral("completed"), 3000);
    QTRY_VERIFY_WITH_TIMEOUT(page->waitingPill()->isHidden(), 3000);
    QTRY_VERIFY_WITH_TIMEOUT(page->listBody()->emptyState()->isVisible(), 3000);
}

// Clicks two chips in a row, the first with a slow answer, and checks that the later choice stays
// in force.
void TestCloudSalesOrders::chipDuringALoadSupersedesIt()
{
    auto *page = showWithItems<CloudSalesOrdersPage>(*m_f, 2);
    m_listDelay = 400;
    QTest::mouseClick(erpChild<QWidget>(page, "cloudSalesOrderChip_todo"), Qt::LeftButton);
    QTest::mouseClick(erpChild<QWidget>(page, "cloudSalesOrderChip_shipped"), Qt::LeftButton);
    // The slow answer of "todo" is not the one shown.
    QTRY_COMPARE_WITH_TIMEOUT(m_f->server.count("/cloud-market/sales-orders"), 3, 3000);
    QTest::qWait(600);
    QCOMPARE(page->controller().status(), QStringLiteral("shipped"));
    QCOMPARE(page->items().size(), qsizetype(0));
}

// Goes through the question twice: cancelling must send nothing, confirming must send one request
// and reload the list once.
void TestCloudSalesOrders::acceptAsksAndIsSentOnce()
{
    auto *page = showWithItems<CloudSalesOrdersPage>(*m_f, 2);
    QVERIFY(clickCard(page->cards(), 0, 0));
    ErpConfirmDialog *ask = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((ask = erpShownDialog<ErpConfirmDialog>()) != nullptr, 3000);
    QCOMPARE(ask->messageLabel()->text(), QStringLiteral("确认接下订单 CS1？接单后请尽快安排发货。"));
    QTest::mouseClick(ask->cancelButton(), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!erpShownDialog<ErpConfirmDialog>(), 3000);
    QCOMPARE(m_f->server.count("/cloud-market/sales-orders/1/accept"), 0);
    // Keeps the request open for 300 ms; without the delay the busy state could be over before the
    // test looks at it.
    m_writeDelay = 300;
    QVERIFY(clickCard(page->cards(), 0, 0));
    QTRY_VERIFY_WITH_TIMEOUT((ask = erpShownDialog<ErpConfirmDialog>()) != nullptr, 3000);
    QTest::mouseClick(ask->confirmButton(), Qt::LeftButton);
    // isBusy() takes the order's id, here 1, while buttonsOf() takes the card's position, here 0.
    QTRY_VERIFY_WITH_TIMEOUT(page->isBusy(1), 3000);
    QVERIFY(!page->cards()->buttonsOf(0).at(0).enabled);
    QTRY_COMPARE_WITH_TIMEOUT(ToastProbe::lastText(page), QStringLiteral("已接单"), 5000);
    QTRY_VERIFY_WITH_TIMEOUT(!page->isBusy(1), 3000);
    QCOMPARE(m_f->server.count("/cloud-market/sales-orders/1/accept"), 1);
    // One GET for the first load and one for the reload after accepting. The cancelled question
    // adds none.
    QCOMPARE(m_f->server.count("/cloud-market/sales-orders", "GET"), 2);
}

// Submits three times in the same dialog: without a number, with a number the server refuses, and
// again after the server gives way.
void TestCloudSalesOrders::shipNeedsBothAndKeepsARefusal()
{
    auto *page = showWithItems<CloudSalesOrdersPage>(*m_f, 2);
    QVERIFY(clickCard(page->cards(), 1, 0));
    CloudShipDialog *d = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((d = erpShownDialog<CloudShipDialog>()) != nullptr, 3000);
    QCOMPARE(d->titleLabel()->text(), QStringLiteral("发货 · CS2"));
    // The number is still empty, so the dialog answers by itself and no request leaves.
    QTest::mouseClick(d->submitButton(), Qt::LeftButton);
    QCOMPARE(d->banner()->text(), QStringLiteral("快递公司和单号都不能为空"));
    QCOMPARE(m_f->server.count("/cloud-market/sales-orders/2/ship"), 0);
    m_writeStatus = 422;
    d->numberEdit()->setText("SF99");
    QTest::mouseClick(d->submitButton(), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(d->banner()->text(), QStringLiteral("该订单当前状态不允许此操作"), 3000);
    // After the refusal the same dialog must still be open with the typed number, so the user can
    // retry without entering it again.
    QVERIFY(erpShownDialog<CloudShipDialog>() == d);
    QCOMPARE(d->numberEdit()->text(), QStringLiteral("SF99"));
    m_writeStatus = 200;
    QTest::mouseClick(d->submitButton(), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!erpShownDialog<CloudShipDialog>(), 5000);
    // The refused attempt went to the same path, so last() picks the retry. The test never sets
    // the company: the dialog supplies it.
    QCOMPARE(m_f->server.requestsTo("/cloud-market/sales-orders/2/ship").last().json(),
             (QJsonObject{{"express_company", "顺丰速运"}, {"express_no", "SF99"}}));
    QTRY_COMPARE_WITH_TIMEOUT(ToastProbe::lastText(page), QStringLiteral("已发货"), 3000);
}

// Uses its own server with the sample business to check that its counts, flags and state changes
// agree with each other.
void TestCloudSalesOrders::sampleSalesOrders()
{
    FakeServer server;
    auto business = SampleBusiness::install(server);
    auto client = SampleBusiness::signedInClient(server);
    const auto get = [&client](ApiQuery q = {}) {
        return QCoro::waitFor(client->get("/cloud-market/sales-orders", q)).value();
    };
    const int todo = get().value("todo_count").toInt();
    QCOMPARE(get({{"status", "todo"}}).value("items").toArray().size(), todo);
    // Stays 0 when no order can be accepted, which the check after the loop catches before a path
    // is built from it. With several candidates the last one is taken.
    qint64 toAccept = 0;
    for (const QJsonValue &v : get().value("items").toArray())
        if (v.toObject().value("can_accept").toBool())
            toAccept = v.toObject().value("id").toInteger();
    QVERIFY(toAccept);
    const QString accept = QStringLiteral("/cloud-market/sales-orders/%1/accept").arg(toAccept);
    QVERIFY(QCoro::waitFor(client->post(accept, QJsonObject{})).ok());
    // The first accept changed the order's state, so the same request is now refused.
    QVERIFY(!QCoro::waitFor(client->post(accept, QJsonObject{})).ok());
    const QString ship = QStringLiteral("/cloud-market/sales-orders/%1/ship").arg(toAccept);
    QVERIFY(
        QCoro::waitFor(client->post(ship, QJsonObject{{"express_company", "顺丰速运"}, {"express_no", "SF7"}})).ok());
    // Accepting and shipping one order lowers the count by one in total, not once per step.
    QCOMPARE(get().value("todo_count").toInt(), todo - 1);
}

void TestCloudSalesOrders::numbersBeyondAnIntegerReadAsNone()
{
    // No integer holds 1e308: the count shows no pill and the id names no order, without an undefined conversion.
    m_todo = 1e308;
    // The extra id replaces 1, while order_no stays "CS1" because it was built from the argument.
    // The second row shows that a bad id does not spoil its neighbour.
    m_rows = {order(1, {{"id", 1e308}, {"can_accept", true}}), order(2)};
    auto *page = showWithItems<CloudSalesOrdersPage>(*m_f, 2);
    QCOMPARE(page->items().at(0).id, 0);
    QCOMPARE(page->items().at(1).id, 2);
    QVERIFY(page->waitingPill()->isHidden());
}

// QTEST_MAIN supplies the application object and runs the slots. The moc include after it is
// needed because the Q_OBJECT class is declared in this .cpp.
QTEST_MAIN(TestCloudSalesOrders)
#include "tst_cloud_sales_orders.moc"
