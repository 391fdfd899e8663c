/*
 * Drives the cloud market page through its products, cart and orders tabs against a fake server,
 * and checks both what the widgets show and which requests were sent. A test sets the fields of
 * m_market, calls make() to build the page on one tab, waits for the first load and then acts by
 * clicks, keys or direct calls. The handlers installed in init() read the Market object at the
 * moment a request arrives, so a field changed in the middle of a test shapes the next answer. The
 * server's request counts are the evidence that a load, a change or a poll did or did not happen.
 */
#include "app/screens/cloud/cloud_cart_tab.h"
#include "app/screens/cloud/cloud_market_page.h"
#include "app/screens/cloud/cloud_orders_tab.h"
#include "app/screens/cloud/cloud_pay_qr_dialog.h"
#include "app/screens/cloud/cloud_products_tab.h"
#include "app/screens/cloud/cloud_quantity_dialog.h"
#include "app/screens/cloud/cloud_receiver_dialog.h"
#include "app/screens/list/qr_code_view.h"
#include "app/state/cloud/cloud_product_list_controller.h"
#include "cloud_test_support.h"
#include "erp_ui/components/erp_empty_state.h"
#include "erp_ui/components/erp_field.h"
#include "erp_ui/components/erp_paged_list.h"
#include "erp_ui/components/erp_segmented_button.h"
#include "erp_ui/components/erp_tab_view.h"
#include "erp_ui/tokens/erp_theme.h"
#include "session_fixture.h"
#include "toast_probe.h"
#include "widget_finders.h"

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QPushButton>
#include <QScopeGuard>
#include <QTabBar>
#include <QtTest>

namespace {

// Has to be a real drawing and not just any text, because the payment tests ask the code view
// whether it can draw what it was given.
const QString kSvg = QStringLiteral(
    "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 4 4\"><rect width=\"2\" height=\"2\"/></svg>");

// Without a minQty the "min_order_qty" key is left out altogether, so the page meets a missing
// field, which is not the same as a null one.
QJsonObject product(int id, double available = 50, const QJsonValue &minQty = QJsonValue::Undefined)
{
    QJsonObject o{{"id", id},
                  {"name", QStringLiteral("商品%1").arg(id)},
                  {"wholesale_price", 12.5},
                  {"available_qty", available},
                  {"seller", "喀什疆果源供应链"}};
    if (!minQty.isUndefined())
        o.insert("min_order_qty", minQty);
    return o;
}

// The market's server for one test: products paged 20 at a time, the cart, the orders and their payment.
struct Market {
    // 45 gives three pages of 20, 20 and 5 rows.
    int products = 45;
    // The delay for a keyword that has no entry in productDelayFor, and for requests without a
    // keyword.
    int productDelay = 0;
    QMap<QString, int> productDelayFor; // by keyword
    QList<QJsonObject> cart;
    // Set to Undefined, it leaves "total_amount" out of the cart's answer.
    QJsonValue total = 0;
    int cartDelay = 0;
    // How many of the coming cart reads are refused. Each refusal counts it down, so the server
    // recovers without the test having to reset it.
    int cartFails = 0;
    // Not owned. The pointer is taken over when a request is handled, so pointing it at another
    // gate leaves an answer already held by the earlier one where it is.
    FakeGate *cartGate = nullptr; // holds the cart's answers until opened
    int changeDelay = 0;
    // Anything but 200 refuses updates and removals and leaves the cart as it was.
    int changeStatus = 200;
    int checkoutStatus = 200;
    QList<QJsonObject> orders;
    // Counts down like cartFails, for the list of orders.
    int ordersFail = 0;
    // The whole body of the answer to a request for a payment code. Tests replace it to try other
    // forms of the code.
    QJsonObject native{{"qr_svg", kSvg}};
    int nativeDelay = 0;
    int paidOnPoll = 1; // the status request that says paid (0: never)
    // What the server says from poll number paidOnPoll on. It need not mean paid: the payment
    // tests also put answers here that the page must not take as payment.
    QJsonObject paidAnswer{{"paid", true}};
    // Status requests since the last payment code was asked for.
    int polls = 0;

    // The handlers capture this object's address, so it must stay in place and outlive the
    // server's use of them. Tests may go on changing the fields after this call.
    void install(FakeServer &server)
    {
        server.on("GET", "/cloud-market/products", [this](const FakeRequest &r) {
            const int page = r.query.value("page").toInt();
            QJsonArray items;
            // Page 3 of 45 products runs from 41 to min(45, 60), so it holds 5 items. On page 1 a
            // card's row is the product's id less one: row 1 is sold out (0 available) and row 2
            // has a minimum of 2.5.
            for (int i = (page - 1) * 20 + 1; i <= qMin(products, page * 20); ++i)
                items.append(product(i, i == 2 ? 0 : 50, i == 3 ? QJsonValue(2.5) : QJsonValue::Undefined));
            // A request without a keyword looks up the empty string, finds no entry and falls back
            // to productDelay.
            const int delay = productDelayFor.value(r.query.value("keyword"), productDelay);
            // The last page is rounded up: (45 + 19) / 20 is 3. With no products it is still 1.
            return FakeResponse::json(QJsonObject{{"items", items},
                                                  {"current_page", page},
                                                  {"last_page", qMax(1, (products + 19) / 20)},
                                                  {"cart_count", int(cart.size())}})
                .delayed(delay);
        });
        // The product id picks the answer, so one page can try all three cases: 5 is refused, 6
        // succeeds without a "cart_count", and others report 3. The cart list itself is not
        // changed, so 3 is a fixed figure and not a sum.
        server.on("POST", "/cloud-market/cart", [](const FakeRequest &r) {
            if (r.json().value("cloud_product_id").toInt() == 5)
                return FakeResponse::json(QJsonObject{{"message", "该商品已售罄"}}, 422);
            if (r.json().value("cloud_product_id").toInt() == 6)
                return FakeResponse::json(QJsonObject{{"message", "ok"}});
            return FakeResponse::json(QJsonObject{{"cart_count", 3}});
        });
        server.on("GET", "/cloud-market/cart", [this](const FakeRequest &) {
            // Counted down before answering, so cartFails = 1 fails exactly one read and the retry
            // after it succeeds.
            if (cartFails > 0) {
                --cartFails;
                return FakeResponse::json(QJsonObject{{"message", "购物车服务繁忙"}}, 422).delayed(cartDelay);
            }
            QJsonArray items;
            for (const QJsonObject &o : cart)
                items.append(o);
            QJsonObject body{{"items", items}};
            if (!total.isUndefined())
                body.insert("total_amount", total);
            FakeResponse answer = FakeResponse::json(body).delayed(cartDelay);
            // The gate is chosen now, while the request is handled. A test that swaps gates must
            // first see that the earlier request has arrived.
            if (cartGate)
                answer.heldBy(cartGate);
            return answer;
        });
        // One handler for both paths; the end of the path tells an update from a removal. An id
        // that is not in the cart changes nothing and is still answered with success.
        auto change = [this](const FakeRequest &r) {
            // Refuses before the cart is touched, so a later read still gives the old quantity.
            if (changeStatus != 200)
                return FakeResponse::json(QJsonObject{{"message", "库存不足"}}, changeStatus).delayed(changeDelay);
            const int id = r.json().value("cloud_cart_id").toInt();
            // Iterates by reference, since the new quantity has to be stored in the cart that the
            // next read sends out.
            for (QJsonObject &o : cart)
                if (o.value("id").toInt() == id && r.path.endsWith("update"))
                    o.insert("quantity", r.json().value("quantity"));
            if (r.path.endsWith("remove"))
                cart.removeIf([id](const QJsonObject &o) { return o.value("id").toInt() == id; });
            return FakeResponse::json(QJsonObject{{"message", "ok"}}).delayed(changeDelay);
        };
        server.on("POST", "/cloud-market/cart/update", change);
        server.on("POST", "/cloud-market/cart/remove", change);
        // Success empties the cart and puts a payable order at the head of the list, so both the
        // cart read and the orders read after it show the result. A refusal changes neither.
        server.on("POST", "/cloud-market/checkout", [this](const FakeRequest &) {
            if (checkoutStatus != 200)
                return FakeResponse::json(QJsonObject{{"message", "收货信息不完整"}}, checkoutStatus);
            cart.clear();
            orders.prepend(
                QJsonObject{{"id", 77}, {"order_no", "CM-NEW"}, {"status_label", "待付款"}, {"can_pay", true}});
            return FakeResponse::json(QJsonObject{{"message", "ok"}});
        });
        server.on("GET", "/cloud-market/orders", [this](const FakeRequest &) {
            if (ordersFail > 0) {
                --ordersFail;
                return FakeResponse::json(QJsonObject{{"message", "订单服务繁忙"}}, 422);
            }
            QJsonArray items;
            for (const QJsonObject &o : orders)
                items.append(o);
            return FakeResponse::json(QJsonObject{{"items", items}});
        });
        // Starts the count of polls anew, so paidOnPoll is measured from the latest payment code
        // and not from the start of the test.
        server.on("POST", "/cloud-market/orders/*", [this](const FakeRequest &) {
            polls = 0;
            return FakeResponse::json(native).delayed(nativeDelay);
        });
        server.on("GET", "/cloud-market/orders/*", [this](const FakeRequest &) {
            ++polls;
            // With paidOnPoll = 1 the first status request already gets paidAnswer; with 2 the
            // first gets NOTPAY and the second paidAnswer. The >= keeps the answer the same for
            // later polls.
            if (paidOnPoll > 0 && polls >= paidOnPoll)
                return FakeResponse::json(paidAnswer);
            return FakeResponse::json(QJsonObject{{"paid", false}, {"status", "NOTPAY"}});
        });
    }
};

// The debug lines of the loads' category, caught while a test watches them.
QStringList g_loadLog;
// A global because a Qt message handler is a plain function pointer and cannot carry an object
// with it.
QtMessageHandler g_previousHandler = nullptr;
// Keeps the messages of "erp.loads" and hands the others to the handler that was there before, so
// the test run's own output still comes through. The category may be null and is checked before it
// is compared.
void catchLoadLog(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    if (context.category && QLatin1String(context.category) == QLatin1String("erp.loads"))
        g_loadLog.append(text);
    else if (g_previousHandler)
        g_previousHandler(type, context, text);
}

// A cart line on sale at 10.00 each, so line(1, 2) has a subtotal of 20. The price is sent as text
// while the subtotal is a number.
QJsonObject line(int id, double quantity, const QJsonObject &extra = {})
{
    QJsonObject o{{"id", id},
                  {"name", QStringLiteral("购物车商品%1").arg(id)},
                  {"price", "10.00"},
                  {"quantity", quantity},
                  {"subtotal", 10 * quantity},
                  {"on_sale", true}};
    // Inserted last, so a key in extra replaces the default: {{"on_sale", 1}} turns the boolean
    // true into the number 1.
    for (auto it = extra.begin(); it != extra.end(); ++it)
        o.insert(it.key(), it.value());
    return o;
}

// canPay sets the label and the flag together, so that the two agree unless extra overrides one of
// them.
QJsonObject order(int id, bool canPay, const QJsonObject &extra = {})
{
    QJsonObject o{{"id", id},
                  {"order_no", QStringLiteral("CM%1").arg(id)},
                  {"status_label", canPay ? "待付款" : "已完成"},
                  {"amount", 1234.5},
                  {"item_count", 3},
                  {"can_pay", canPay}};
    // A null value in extra stays in the object as null; it does not remove the key.
    for (auto it = extra.begin(); it != extra.end(); ++it)
        o.insert(it.key(), it.value());
    return o;
}

// The fixture's show() is given a type and a size but no tab, so the wanted tab reaches the page's
// constructor through a static member.
class MarketOnTab : public CloudMarketPage
{
public:
    // Read once, while the page is constructed, so it must be set before show().
    static inline int tab = 0;
    MarketOnTab(ErpApiClient &api, ErpSession &session, QWidget *parent)
        : CloudMarketPage(api, session, tab, parent)
    {
    }
};

} // namespace

// QtTest runs each private slot as a test, with init() and cleanup() around it. A slot ending in
// _data fills the rows for the test of the same name, which then runs once per row with a new
// fixture each time.
class TestCloudMarketPage : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void initialTab_data();
    void initialTab();
    void tabsAreBuiltAfreshWhenShown();

    void productsPageToTheLast();
    void blankSearchSendsNoKeywordAndASearchSupersedes();
    void soldOutProductsCannotBeAdded();
    void quantityDialogRefusals_data();
    void quantityDialogRefusals();
    void additionSetsTheCartPill();
    void cartTabKeepsNoGapWithoutACount();

    void blockedLinesAndTheCheckoutRefusal();
    void minusRemovesAtOneOrBelow_data();
    void minusRemovesAtOneOrBelow();
    void aLineChangesOnceUntilTheCartIsReadAgain();
    void aSupersededCartReadFreesNoLine();
    void failedCartLoadWithoutLinesShowsTheError();
    void checkoutAsksForTheReceiverAndMovesToTheOrders();
    void cancelledReceiverSendsNothing();
    void doubleClickOnCheckoutKeepsTheReceiverOpen();

    void ordersCardsAndFailures();
    void paymentIsWatchedUntilPaid_data();
    void paymentIsWatchedUntilPaid();
    void closingTheDialogStopsPolling();
    void pollingEndsAfterTheLastAttempt();
    void onePaymentDialogPerOrder();
    void paymentCodes_data();
    void paymentCodes();

private:
    CloudMarketPage *make(int tab);
    // This and the two getters below return null unless their own tab is the one shown. Tabs are
    // rebuilt when they are shown, so ask again after a switch instead of keeping the pointer.
    CloudProductsTab *products() const { return qobject_cast<CloudProductsTab *>(m_page->currentView()); }
    CloudCartTab *cart() const { return qobject_cast<CloudCartTab *>(m_page->currentView()); }
    CloudOrdersTab *ordersTab() const { return qobject_cast<CloudOrdersTab *>(m_page->currentView()); }
    // Looked up on every call, so it turns null as soon as the dialog is gone. The waits for
    // closing depend on that.
    CloudPayQrDialog *payDialog() const { return erpShownDialog<CloudPayQrDialog>(); }

    std::unique_ptr<SessionFixture> m_f;
    // Reset by assignment in init(), not replaced, because the handlers hold its address.
    Market m_market;
    // Borrowed from the fixture's show() and cleared before the fixture goes.
    CloudMarketPage *m_page = nullptr;
};

void TestCloudMarketPage::initTestCase()
{
    ErpTheme::apply(*qApp, ErpTheme::light());
    // Short times let polling and the closing after payment fit in the tests' 3 second waits. The
    // last number is the limit of polling attempts, which is high enough here not to end a test's
    // polling early.
    CloudPayQrDialog::setTiming({std::chrono::milliseconds(150), std::chrono::milliseconds(150), 150});
}

void TestCloudMarketPage::init()
{
    m_f = std::make_unique<SessionFixture>();
    QVERIFY(m_f->signIn());
    // Drops what the previous test or row set, before the handlers are installed on the new
    // server.
    m_market = Market{};
    m_market.install(m_f->server);
}

// Runs after failed tests too, so it cannot count on the test having closed its dialog or put its
// timings back.
void TestCloudMarketPage::cleanup()
{
    // An open payment dialog goes on polling, so it is closed while the server and the page still
    // exist.
    if (CloudPayQrDialog *d = payDialog())
        d->reject();
    m_page = nullptr;
    m_f.reset();
    // The timings are static and would carry over from the tests that set their own.
    CloudPayQrDialog::setTiming({std::chrono::milliseconds(150), std::chrono::milliseconds(150), 150});
}

// Builds and shows the page on the given tab. It returns before the first answers have landed, so
// callers wait for the rows they need.
CloudMarketPage *TestCloudMarketPage::make(int tab)
{
    MarketOnTab::tab = tab;
    m_page = m_f->show<MarketOnTab>(QSize(1280, 800));
    return m_page;
}

// Numbers outside the range go to the nearest tab: 5 opens the orders (2) and -1 the products (0).
void TestCloudMarketPage::initialTab_data()
{
    QTest::addColumn<int>("asked");
    QTest::addColumn<int>("shown");
    QTest::newRow("0") << 0 << 0;
    QTest::newRow("2") << 2 << 2;
    QTest::newRow("5") << 5 << 2;
    QTest::newRow("-1") << -1 << 0;
}

void TestCloudMarketPage::initialTab()
{
    QFETCH(int, asked);
    QFETCH(int, shown);
    make(asked);
    QCOMPARE(m_page->currentTab(), shown);
    const QString path = shown == 2 ? "/cloud-market/orders" : "/cloud-market/products";
    QTRY_COMPARE_WITH_TIMEOUT(m_f->server.count(path), 1, 3000);
    QCOMPARE(m_f->server.count("/cloud-market/cart"), 0); // only the shown tab reads
}

void TestCloudMarketPage::tabsAreBuiltAfreshWhenShown()
{
    make(0);
    QTRY_COMPARE_WITH_TIMEOUT(products()->controller().count(), 20, 3000);
    // Typed but not searched for: the text lives only in this tab's field, so it shows later
    // whether the tab was built anew.
    products()->findChild<QLineEdit *>("cloudProductSearch")->setText("枣");
    m_page->setCurrentTab(1);
    QVERIFY(cart());
    QTRY_COMPARE_WITH_TIMEOUT(m_f->server.count("/cloud-market/cart"), 1, 3000);
    // Selecting the tab already shown should read nothing. The cart's count of 2 further down is
    // made up of the first showing and the return from the products alone.
    m_page->setCurrentTab(1);
    m_page->setCurrentTab(0);
    QTRY_COMPARE_WITH_TIMEOUT(m_f->server.count("/cloud-market/products"), 2, 3000);
    QCOMPARE(products()->findChild<QLineEdit *>("cloudProductSearch")->text(), QString()); // back empty, page 1
    m_page->setCurrentTab(1);
    QTRY_COMPARE_WITH_TIMEOUT(m_f->server.count("/cloud-market/cart"), 2, 3000);
    QTest::mouseClick(erpChild<QPushButton>(m_page, "cloudMarketRefresh"), Qt::LeftButton); // reads the shown tab
    QTRY_COMPARE_WITH_TIMEOUT(m_f->server.count("/cloud-market/cart"), 3, 3000);
}

void TestCloudMarketPage::productsPageToTheLast()
{
    make(0);
    QTRY_COMPARE_WITH_TIMEOUT(products()->controller().count(), 20, 3000);
    QCOMPARE(m_f->server.requestsTo("/cloud-market/products").first().query,
             (QMap<QString, QString>{{"page", "1"}, {"per_page", "20"}}));
    // Totals after the second and the third page: 20 + 20 and 40 + 5.
    for (int expected : {40, 45}) {
        scrollToEnd(products()->cards());
        QTRY_COMPARE_WITH_TIMEOUT(products()->controller().count(), expected, 3000);
        // The next scroll waits until this load is over, so that each scroll accounts for one
        // page.
        QTRY_VERIFY_WITH_TIMEOUT(!products()->controller().loadingMore(), 3000);
    }
    // The third page was the last, so another scroll must send nothing. An absence cannot be
    // polled for, hence the fixed wait before the count is compared.
    scrollToEnd(products()->cards());
    QTest::qWait(150);
    QCOMPARE(m_f->server.count("/cloud-market/products"), 3);
    QCOMPARE(m_f->server.requestsTo("/cloud-market/products").at(2).query.value("page"), QStringLiteral("3"));
}

void TestCloudMarketPage::blankSearchSendsNoKeywordAndASearchSupersedes()
{
    make(0);
    QTRY_COMPARE_WITH_TIMEOUT(products()->controller().count(), 20, 3000);
    auto *search = erpChild<QLineEdit>(products(), "cloudProductSearch");
    // Spaces alone are trimmed to nothing, and the parameter is then left out instead of being
    // sent empty.
    search->setText("   ");
    QTest::mouseClick(erpChild<QPushButton>(products(), "cloudProductSearchButton"), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(m_f->server.count("/cloud-market/products"), 2, 3000);
    QVERIFY(!m_f->server.requestsTo("/cloud-market/products").at(1).query.contains("keyword"));

    // A slow search, then another typed while it runs: the second one's answer is what stays.
    m_market.productDelayFor["香梨"] = 600;
    search->setText(" 香梨 ");
    QTest::keyClick(search, Qt::Key_Return);
    QTRY_COMPARE_WITH_TIMEOUT(m_f->server.count("/cloud-market/products"), 3, 3000);
    QCOMPARE(m_f->server.requestsTo("/cloud-market/products").at(2).query.value("keyword"), QStringLiteral("香梨"));
    // Changed once the slow search has reached the server. That one answers with 20 rows and the
    // next with 4, so the row count tells which answer is on the screen.
    m_market.products = 4;
    search->setText("枣");
    QTest::keyClick(search, Qt::Key_Return);
    QTRY_COMPARE_WITH_TIMEOUT(products()->controller().count(), 4, 3000);
    // Longer than the slow answer's 600 ms, so a late result would have shown up by now if it were
    // not dropped.
    QTest::qWait(800);
    QCOMPARE(products()->controller().count(), 4);
    QCOMPARE(products()->controller().keyword(), QStringLiteral("枣"));
}

// Checks the disabled button and also clicks it, because the button's state alone does not prove
// that a click opens nothing.
void TestCloudMarketPage::soldOutProductsCannotBeAdded()
{
    make(0);
    QTRY_COMPARE_WITH_TIMEOUT(products()->controller().count(), 20, 3000);
    QVERIFY(!products()->cards()->buttonsOf(1).at(0).enabled); // "已售罄"
    QVERIFY(products()->cards()->buttonsOf(0).at(0).enabled);
    QVERIFY(clickCard(products()->cards(), 1, 0));
    // Gives a dialog that opens on a later turn of the event loop the time to appear.
    QTest::qWait(100);
    QVERIFY(!erpShownDialog<CloudQuantityDialog>());
}

// The row picks the product: row 0 has no minimum and row 2 has 2.5. An empty "typed" means the
// proposed text is left as it is, so the refused blank has to be a space.
void TestCloudMarketPage::quantityDialogRefusals_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("no minimum starts at 1") << 0 << "1"
                                            << "" << true;
    QTest::newRow("2.5 starts at 2.50") << 2 << "2.50"
                                        << "" << true;
    QTest::newRow("0 is refused") << 0 << "1"
                                  << "0" << false;
    QTest::newRow("a blank is refused") << 0 << "1"
                                        << " " << false;
    QTest::newRow("a dot alone is refused") << 0 << "1"
                                            << "." << false;
    QTest::newRow("3.5 is taken") << 0 << "1"
                                  << "3.5" << true;
}

void TestCloudMarketPage::quantityDialogRefusals()
{
    QFETCH(int, row);
    QFETCH(QString, start);
    QFETCH(QString, typed);
    QFETCH(bool, accepted);
    make(0);
    QTRY_COMPARE_WITH_TIMEOUT(products()->controller().count(), 20, 3000);
    QVERIFY(clickCard(products()->cards(), row, 0));
    CloudQuantityDialog *dialog = nullptr;
    // The macro evaluates the expression again on every try, so the assignment inside it leaves
    // the pointer set once the dialog is there.
    QTRY_VERIFY_WITH_TIMEOUT((dialog = erpShownDialog<CloudQuantityDialog>()) != nullptr, 3000);
    QCOMPARE(dialog->input()->text(), start);
    if (!typed.isEmpty())
        dialog->input()->setText(typed);
    QTest::mouseClick(erpChild<QPushButton>(dialog, "cloudQuantityConfirm"), Qt::LeftButton);
    if (!accepted) {
        // A refusal keeps the dialog open and puts the message at the field, so the user can
        // correct the number. Closing it afterwards must not send the refused text either.
        QVERIFY(dialog->isVisible());
        QCOMPARE(dialog->field()->error(), QStringLiteral("请输入大于 0 的数量"));
        dialog->reject();
        QTRY_VERIFY_WITH_TIMEOUT(!erpShownDialog<CloudQuantityDialog>(), 3000);
        QTest::qWait(100);
        QCOMPARE(m_f->server.count("/cloud-market/cart", "POST"), 0);
        return;
    }
    QTRY_COMPARE_WITH_TIMEOUT(m_f->server.count("/cloud-market/cart", "POST"), 1, 3000);
    const double sent =
        m_f->server.requestsTo("/cloud-market/cart", "POST").first().json().value("quantity").toDouble();
    // Compared as numbers, because the text "2.50" is sent as 2.5.
    QCOMPARE(sent, (typed.isEmpty() ? start : typed).toDouble());
}

void TestCloudMarketPage::additionSetsTheCartPill()
{
    make(0);
    QTRY_COMPARE_WITH_TIMEOUT(products()->controller().count(), 20, 3000);
    auto *pill = erpChild<QLabel>(m_page, "cloudMarketCartCount");
    QVERIFY(!erpShownIn(pill, m_page)); // the cart count 0
    // A failed check in here returns only from the lambda, and the test goes on with its next
    // line. Rows 0, 4 and 5 stand for products 1, 5 and 6, which get the server's three different
    // answers.
    auto add = [this](int row) {
        QVERIFY(clickCard(products()->cards(), row, 0));
        CloudQuantityDialog *dialog = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((dialog = erpShownDialog<CloudQuantityDialog>()) != nullptr, 3000);
        QTest::mouseClick(erpChild<QPushButton>(dialog, "cloudQuantityConfirm"), Qt::LeftButton);
    };
    add(0);
    // One addition makes the count 3, so the page shows the server's figure and does not add one
    // to its own.
    QTRY_COMPARE_WITH_TIMEOUT(m_page->cartCount(), 3, 3000);
    QVERIFY(erpShownIn(pill, m_page));
    QCOMPARE(pill->text(), QStringLiteral("3"));
    QCOMPARE(ToastProbe::lastText(m_page), QStringLiteral("已加入购物车"));
    add(4); // refused: the count stays
    QTRY_COMPARE_WITH_TIMEOUT(ToastProbe::lastText(m_page), QStringLiteral("该商品已售罄"), 3000);
    QCOMPARE(m_page->cartCount(), 3);
    add(5); // an answer without "cart_count": the pill goes
    QTRY_COMPARE_WITH_TIMEOUT(m_page->cartCount(), 0, 3000);
    QVERIFY(!erpShownIn(pill, m_page));
}

void TestCloudMarketPage::cartTabKeepsNoGapWithoutACount()
{
    // The instance opened on the orders has not read the cart: "购物车" is as wide as its text needs, no room kept
    // for a count it does not show.
    m_market.cart = {line(1, 2), line(2, 1)};
    make(2);
    QTabBar *bar = m_page->tabs()->tabBar();
    QTRY_VERIFY(bar->isVisible());
    // With no count to show, the tab has no button at all; one that was merely hidden would be
    // found here.
    QVERIFY(!bar->tabButton(CloudMarketPage::cartTab, QTabBar::RightSide));
    const int bare = bar->tabRect(CloudMarketPage::cartTab).width();
    QCOMPARE(bare, bar->tabRect(CloudMarketPage::productsTab).width()); // 选商品: three characters too
    auto *pill = erpChild<QLabel>(m_page, "cloudMarketCartCount");
    m_page->setCurrentTab(CloudMarketPage::cartTab); // the cart read tells the count
    QTRY_COMPARE_WITH_TIMEOUT(m_page->cartCount(), int(m_market.cart.size()), 3000);
    QVERIFY(m_page->cartCount() > 0);
    QVERIFY(erpShownIn(pill, m_page));
    // It is the same label as before, now set as the tab's right button, which is why the tab
    // grows.
    QCOMPARE(bar->tabButton(CloudMarketPage::cartTab, QTabBar::RightSide), pill);
    QVERIFY(bar->tabRect(CloudMarketPage::cartTab).width() > bare);
    // The pill sits inside its tab.
    QVERIFY(bar->tabRect(CloudMarketPage::cartTab).contains(pill->geometry()));
}

void TestCloudMarketPage::blockedLinesAndTheCheckoutRefusal()
{
    m_market.cart = {line(1, 2), line(2, 1, {{"on_sale", 1}}), line(3, 1, {{"is_sold_out", true}})};
    m_market.total = QJsonValue::Undefined; // shows ¥0.00
    make(1);
    QTRY_COMPARE_WITH_TIMEOUT(cart()->lines().size(), qsizetype(3), 3000);
    QCOMPARE(m_page->cartCount(), 3);
    // The subtotals add up to 40, yet the total is 0: it comes from the server's field and is not
    // worked out from the lines.
    QCOMPARE(cart()->total(), 0.0);
    QVERIFY(cart()->lines().at(1).blocked());
    QTest::mouseClick(cart()->checkoutButton(), Qt::LeftButton);
    QCOMPARE(ToastProbe::lastText(m_page), QStringLiteral("购物车商品2：商品已下架")); // the first blocked only
    // Blocked lines stop the checkout before the receiver is asked for, so neither the dialog nor
    // a request may follow.
    QTest::qWait(100);
    QVERIFY(!erpShownDialog<CloudReceiverDialog>());
    QCOMPARE(m_f->server.count("/cloud-market/checkout"), 0);
}

// Minus removes the line when one less would be zero or below: 1 and 0.5 go, while 3 becomes 2.
// Steps are whole even from a fraction, so plus at 2.5 sends 3.5.
void TestCloudMarketPage::minusRemovesAtOneOrBelow_data()
{
    QTest::addColumn<double>("quantity");
    QTest::addColumn<int>("button"); // 1 minus, 2 plus
    QTest::addColumn<QString>("path");
    QTest::addColumn<QJsonObject>("body");
    QTest::newRow("minus at 1 removes") << 1.0 << 1 << "/cloud-market/cart/remove" << QJsonObject{{"cloud_cart_id", 4}};
    QTest::newRow("minus at 0.5 removes")
        << 0.5 << 1 << "/cloud-market/cart/remove" << QJsonObject{{"cloud_cart_id", 4}};
    QTest::newRow("minus at 3 updates") << 3.0 << 1 << "/cloud-market/cart/update"
                                        << QJsonObject{{"cloud_cart_id", 4}, {"quantity", 2}};
    QTest::newRow("plus at 2.5 sends 3.5")
        << 2.5 << 2 << "/cloud-market/cart/update" << QJsonObject{{"cloud_cart_id", 4}, {"quantity", 3.5}};
}

void TestCloudMarketPage::minusRemovesAtOneOrBelow()
{
    QFETCH(double, quantity);
    QFETCH(int, button);
    QFETCH(QString, path);
    QFETCH(QJsonObject, body);
    m_market.cart = {line(4, quantity)};
    make(1);
    QTRY_COMPARE_WITH_TIMEOUT(cart()->lines().size(), qsizetype(1), 3000);
    QVERIFY(clickCard(cart()->cards(), 0, button));
    QTRY_COMPARE_WITH_TIMEOUT(m_f->server.count(path), 1, 3000);
    // Compares the whole body, so a removal that also sent a quantity would fail.
    QCOMPARE(m_f->server.requestsTo(path).first().json(), body);
    QTRY_COMPARE_WITH_TIMEOUT(m_f->server.count("/cloud-market/cart"), 2, 3000); // read again after the change
}

void TestCloudMarketPage::aLineChangesOnceUntilTheCartIsReadAgain()
{
    m_market.cart = {line(4, 2), line(5, 1)};
    make(1);
    QTRY_COMPARE_WITH_TIMEOUT(cart()->lines().size(), qsizetype(2), 3000);
    // The two delays hold open the stretches in which the line must be busy: 200 ms for the change
    // and 200 ms for the read after it.
    m_market.changeDelay = 200;
    m_market.cartDelay = 200;
    QVERIFY(clickCard(cart()->cards(), 0, 2)); // "+": 3
    // Checked without waiting: the line is locked in the click itself, before any answer arrives.
    QVERIFY(cart()->isLineBusy(4));
    QVERIFY(!cart()->cards()->buttonsOf(0).at(2).enabled);
    QVERIFY(cart()->cards()->buttonsOf(1).at(2).enabled); // other lines stay free
    QVERIFY(clickCard(cart()->cards(), 0, 2));            // a quick second "+" is not taken from the old quantity
    QTRY_COMPARE_WITH_TIMEOUT(m_f->server.count("/cloud-market/cart"), 2, 3000);
    QVERIFY(cart()->isLineBusy(4)); // until the cart read after the change has landed
    QTRY_VERIFY_WITH_TIMEOUT(!cart()->isLineBusy(4), 3000);
    // Two clicks but one update: the second was ignored, not queued. The quantity below is
    // therefore 3, one step up from 2.
    QCOMPARE(m_f->server.count("/cloud-market/cart/update"), 1);
    QCOMPARE(cart()->lines().at(0).quantity, 3.0);
    QVERIFY(clickCard(cart()->cards(), 0, 2)); // now from 3
    QTRY_COMPARE_WITH_TIMEOUT(m_f->server.count("/cloud-market/cart/update"), 2, 3000);
    QCOMPARE(m_f->server.requestsTo("/cloud-market/cart/update").at(1).json().value("quantity").toDouble(), 4.0);

    // A refused change frees the line at once and keeps its quantity.
    QTRY_VERIFY_WITH_TIMEOUT(!cart()->isLineBusy(4), 3000);
    m_market.changeStatus = 422;
    QVERIFY(clickCard(cart()->cards(), 0, 2));
    QTRY_COMPARE_WITH_TIMEOUT(ToastProbe::lastText(m_page), QStringLiteral("库存不足"), 3000);
    // Checked as soon as the message shows. A refusal has no new cart to wait for, unlike a change
    // that succeeded.
    QVERIFY(!cart()->isLineBusy(4));
    QCOMPARE(cart()->lines().at(0).quantity, 4.0);
}

void TestCloudMarketPage::aSupersededCartReadFreesNoLine()
{
    m_market.cart = {line(4, 2)};
    make(1);
    QTRY_COMPARE_WITH_TIMEOUT(cart()->lines().size(), qsizetype(1), 3000);
    // A dropped answer changes nothing in the widgets, so the only sign of it is a debug line,
    // which this rule switches on.
    QLoggingCategory::setFilterRules(QStringLiteral("erp.loads.debug=true"));
    g_loadLog.clear();
    g_previousHandler = qInstallMessageHandler(catchLoadLog);
    // A failed check returns from the test at once. The guard still puts back the handler and the
    // filter, which are global and would affect the tests after this one.
    auto restore = qScopeGuard([this] {
        m_market.cartGate = nullptr;
        qInstallMessageHandler(g_previousHandler);
        QLoggingCategory::setFilterRules(QStringLiteral("erp.loads.debug=false"));
    });

    // A read runs (its answer, quantity 2, held back) when "+" is pressed: the read after the change supersedes it.
    FakeGate before;
    m_market.cartGate = &before;
    cart()->load();
    // The request must have reached the server before the gate is swapped, or its answer would be
    // held by the second gate.
    QTRY_COMPARE_WITH_TIMEOUT(m_f->server.count("/cloud-market/cart"), 2, 3000);
    FakeGate after;
    m_market.cartGate = &after;
    QVERIFY(clickCard(cart()->cards(), 0, 2));
    // The first load, the held read and the one that follows the change.
    QTRY_COMPARE_WITH_TIMEOUT(m_f->server.count("/cloud-market/cart"), 3, 3000);
    QVERIFY(cart()->isLineBusy(4));

    // The read from before the change lands: dropped, it neither frees the line nor shows its quantity.
    before.open();
    // Waits for the proof that the old answer has come in. Without it the checks below could pass
    // merely because nothing had landed yet.
    QTRY_VERIFY_WITH_TIMEOUT(g_loadLog.join(QLatin1Char('\n')).contains("CloudCartController dropped"), 3000);
    QVERIFY(cart()->isLineBusy(4));
    QVERIFY(cart()->isLoading());
    // The server's cart already says 3 here, but the read that carries it is still behind the
    // second gate.
    QCOMPARE(cart()->lines().at(0).quantity, 2.0); // still the lines of the first read

    after.open();
    QTRY_VERIFY_WITH_TIMEOUT(!cart()->isLineBusy(4), 3000);
    QCOMPARE(cart()->lines().at(0).quantity, 3.0);
    QCOMPARE(m_f->server.count("/cloud-market/cart/update"), 1);
}

void TestCloudMarketPage::failedCartLoadWithoutLinesShowsTheError()
{
    // The first read fails with no lines to fall back on, so the error takes the whole list's
    // place. Later in this test a failure over existing lines leaves the rows in view.
    m_market.cartFails = 1;
    make(1);
    QTRY_COMPARE_WITH_TIMEOUT(cart()->listBody()->view(), ErpPagedView::error, 3000);
    QCOMPARE(erpChild<QLabel>(cart(), "cloudCartErrorText")->text(), QStringLiteral("购物车服务繁忙"));
    // Added before the retry, so the successful read has a row to show and the view can change
    // from error to rows.
    m_market.cart = {line(1, 1)};
    QTest::mouseClick(erpChild<QPushButton>(cart(), "cloudCartRetry"), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(cart()->lines().size(), qsizetype(1), 3000);
    QCOMPARE(cart()->listBody()->view(), ErpPagedView::rows);

    // A failed reload under lines keeps them and says why in the bar.
    m_market.cartFails = 1;
    cart()->load();
    QTRY_VERIFY_WITH_TIMEOUT(cart()->error().has_value(), 3000);
    QCOMPARE(cart()->lines().size(), qsizetype(1));
    QCOMPARE(cart()->listBody()->view(), ErpPagedView::rows);
    QCOMPARE(erpChild<QLabel>(cart(), "cloudCartError")->toolTip(), QStringLiteral("购物车服务繁忙"));

    // An empty cart that loaded says so.
    m_market.cart.clear();
    cart()->load();
    QTRY_COMPARE_WITH_TIMEOUT(cart()->listBody()->view(), ErpPagedView::empty, 3000);
}

void TestCloudMarketPage::checkoutAsksForTheReceiverAndMovesToTheOrders()
{
    m_market.cart = {line(1, 2)};
    // Sent as text, to check that it is read as the number 20.
    m_market.total = "20.00";
    make(1);
    QTRY_COMPARE_WITH_TIMEOUT(cart()->lines().size(), qsizetype(1), 3000);
    QCOMPARE(cart()->total(), 20.0);
    QTest::mouseClick(cart()->checkoutButton(), Qt::LeftButton);
    CloudReceiverDialog *dialog = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((dialog = erpShownDialog<CloudReceiverDialog>()) != nullptr, 3000);
    // The submission begins when the receiver is asked for and not when the request goes out, so
    // the button is already locked behind the dialog.
    QVERIFY(cart()->isSubmitting());
    QVERIFY(!cart()->checkoutButton()->isEnabled());
    QCOMPARE(cart()->checkoutButton()->text(), QStringLiteral("提交中…"));
    erpChild<QLineEdit>(dialog, "cloudReceiverAddress")->setText("  乌鲁木齐市天山区 1 号 ");
    dialog->setMethod("pickup");
    QCOMPARE(dialog->addressField()->label(), QStringLiteral("自提点地址"));
    QTest::mouseClick(erpChild<QPushButton>(dialog, "cloudReceiverSubmit"), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(m_f->server.count("/cloud-market/checkout"), 1, 3000);
    // The address is trimmed, while the name and phone left blank are still sent, as empty
    // strings.
    QCOMPARE(m_f->server.requestsTo("/cloud-market/checkout").first().json(),
             (QJsonObject{{"delivery_method", "pickup"},
                          {"receiver_name", ""},
                          {"receiver_phone", ""},
                          {"receiver_address", "乌鲁木齐市天山区 1 号"}}));
    QTRY_COMPARE_WITH_TIMEOUT(m_page->currentTab(), 2, 3000);
    // Checked without waiting, so the emptied cart must have been read before the page moves to
    // the orders.
    QCOMPARE(m_page->cartCount(), 0); // the cart read after the checkout is empty
    QVERIFY(ordersTab());
    QTRY_COMPARE_WITH_TIMEOUT(ordersTab()->orders().size(), qsizetype(1), 3000);
    QCOMPARE(ordersTab()->orders().first().orderNo, QStringLiteral("CM-NEW"));
}

void TestCloudMarketPage::doubleClickOnCheckoutKeepsTheReceiverOpen()
{
    m_market.cart = {line(1, 2)};
    make(1);
    QTRY_COMPARE_WITH_TIMEOUT(cart()->lines().size(), qsizetype(1), 3000);
    QWidget *window = m_page->window();
    window->activateWindow();
    // A widget has the application's focus only in an active window, and the last check of this
    // test depends on it.
    QVERIFY(QTest::qWaitForWindowActive(window));
    QPushButton *checkout = cart()->checkoutButton();
    // One point in window coordinates serves all the clicks. The events go to the window and not
    // to the button, so Qt decides who receives them, as it does with real input.
    const QPoint at = checkout->mapTo(window, checkout->rect().center());
    // The first click opens the receiver dialog; the second press of the double-click, which the dialog sees first,
    // was meant for the button and leaves it open.
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, at);
    CloudReceiverDialog *dialog = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((dialog = erpShownDialog<CloudReceiverDialog>()) != nullptr, 3000);
    // Makes sure the point lies outside the dialog, since a press inside it would prove nothing
    // about closing.
    QVERIFY(!dialog->geometry().contains(checkout->mapToGlobal(checkout->rect().center())));
    QTest::mousePress(window->windowHandle(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(window->windowHandle(), Qt::LeftButton, {}, at);
    QTest::mouseRelease(window->windowHandle(), Qt::LeftButton, {}, at);
    // The same pointer as before, so the dialog was not closed and opened again in between.
    QCOMPARE(erpShownDialog<CloudReceiverDialog>(), dialog);
    QCOMPARE(m_f->server.count("/cloud-market/checkout"), 0);
    // A click elsewhere outside still closes it, sends nothing, and the focus is back on the button.
    QTest::mousePress(window->windowHandle(), Qt::LeftButton, {}, QPoint(5, window->height() - 5));
    QTRY_VERIFY_WITH_TIMEOUT(!erpShownDialog<CloudReceiverDialog>(), 3000);
    QTRY_VERIFY_WITH_TIMEOUT(checkout->isEnabled(), 3000);
    QCOMPARE(m_f->server.count("/cloud-market/checkout"), 0);
    QTRY_COMPARE(QApplication::focusWidget(), checkout);
}

void TestCloudMarketPage::cancelledReceiverSendsNothing()
{
    m_market.cart = {line(1, 2)};
    // Set from the start but without effect in the first half, because a cancelled dialog sends no
    // request.
    m_market.checkoutStatus = 422;
    make(1);
    QTRY_COMPARE_WITH_TIMEOUT(cart()->lines().size(), qsizetype(1), 3000);
    QTest::mouseClick(cart()->checkoutButton(), Qt::LeftButton);
    CloudReceiverDialog *dialog = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((dialog = erpShownDialog<CloudReceiverDialog>()) != nullptr, 3000);
    dialog->reject();
    // Cancelling has to free the button again, or the second attempt below could not begin.
    QTRY_VERIFY_WITH_TIMEOUT(cart()->checkoutButton()->isEnabled(), 3000);
    QCOMPARE(m_f->server.count("/cloud-market/checkout"), 0);
    // A refused checkout leaves the cart as it was.
    QTest::mouseClick(cart()->checkoutButton(), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT((dialog = erpShownDialog<CloudReceiverDialog>()) != nullptr, 3000);
    QTest::mouseClick(erpChild<QPushButton>(dialog, "cloudReceiverSubmit"), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(ToastProbe::lastText(m_page), QStringLiteral("收货信息不完整"), 3000);
    QCOMPARE(cart()->lines().size(), qsizetype(1));
    // A refusal leaves the user on the cart, with the button ready for another try.
    QCOMPARE(m_page->currentTab(), 1);
    QVERIFY(cart()->checkoutButton()->isEnabled());
}

void TestCloudMarketPage::ordersCardsAndFailures()
{
    // The second order's label is null, which must read as an empty text.
    m_market.orders = {order(1, true), order(2, false, {{"status_label", QJsonValue()}})};
    make(2);
    QTRY_COMPARE_WITH_TIMEOUT(ordersTab()->orders().size(), qsizetype(2), 3000);
    QCOMPARE(ordersTab()->cards()->buttonsOf(0).size(), 1); // "去支付"
    QCOMPARE(ordersTab()->cards()->buttonsOf(1).size(), 0);
    QCOMPARE(ordersTab()->orders().at(1).statusLabel, QString());
    // Paints the page once, so that drawing the card with the empty label is exercised too.
    QVERIFY(!m_page->grab().isNull());
    // A failed read takes the list's place, even over orders read before.
    m_market.ordersFail = 1;
    // Orders differ from the cart here: the cart keeps its rows when a reload fails, while the
    // orders are replaced by the error.
    ordersTab()->load();
    QTRY_COMPARE_WITH_TIMEOUT(ordersTab()->listBody()->view(), ErpPagedView::error, 3000);
    QTest::mouseClick(erpChild<QPushButton>(ordersTab(), "cloudOrderRetry"), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(ordersTab()->listBody()->view(), ErpPagedView::rows, 3000);
    m_market.orders.clear();
    ordersTab()->load();
    QTRY_COMPARE_WITH_TIMEOUT(ordersTab()->listBody()->view(), ErpPagedView::empty, 3000);
    QCOMPARE(ordersTab()->listBody()->emptyState()->title(), QStringLiteral("还没有云采购单"));
}

// Only a boolean true in "paid" or the status "success" counts as payment. The number 1 and the
// text "true" must leave the order unpaid.
void TestCloudMarketPage::paymentIsWatchedUntilPaid_data()
{
    QTest::addColumn<QJsonObject>("paidAnswer");
    QTest::addColumn<bool>("paid");
    QTest::newRow("paid true") << QJsonObject{{"paid", true}} << true;
    QTest::newRow("status success") << QJsonObject{{"status", "success"}} << true;
    QTest::newRow("paid 1 is not") << QJsonObject{{"paid", 1}} << false;
    QTest::newRow("paid text true is not") << QJsonObject{{"paid", "true"}} << false;
}

void TestCloudMarketPage::paymentIsWatchedUntilPaid()
{
    QFETCH(QJsonObject, paidAnswer);
    QFETCH(bool, paid);
    // 300 ms is long enough to measure the wait before the first poll. The unpaid rows stop after
    // 3 attempts, so they end soon.
    CloudPayQrDialog::setTiming({std::chrono::milliseconds(300), std::chrono::milliseconds(300), paid ? 150 : 3});
    m_market.orders = {order(9, true)};
    m_market.paidAnswer = paidAnswer;
    make(2);
    QTRY_COMPARE_WITH_TIMEOUT(ordersTab()->orders().size(), qsizetype(1), 3000);
    // Taken before the click: the dialog opens after it, so the bound holds however late this test sees the dialog.
    const qint64 opened = m_f->server.nowMs();
    QVERIFY(clickCard(ordersTab()->cards(), 0, 0));
    QTRY_VERIFY_WITH_TIMEOUT(payDialog(), 3000);
    QVERIFY(payDialog()->qrView()->isDrawable());
    // The request for a code carries an empty object; the order's id is only in the path.
    QCOMPARE(m_f->server.requestsTo("/cloud-market/orders/9/native").first().json(), QJsonObject{});
    QTRY_COMPARE_WITH_TIMEOUT(m_f->server.count("/cloud-market/orders/9/pay-status"), 1, 3000);
    // The first status request waits one interval after the dialog opened.
    QVERIFY(m_f->server.requestsTo("/cloud-market/orders/9/pay-status").first().atMs - opened >= 250);
    if (!paid) {
        // 3 is the limit set above. The dialog then stops asking but stays open, with "pay later"
        // on its button.
        QTRY_COMPARE_WITH_TIMEOUT(m_f->server.count("/cloud-market/orders/9/pay-status"), 3, 5000);
        QTRY_VERIFY_WITH_TIMEOUT(!payDialog()->isPolling(), 3000);
        QVERIFY(!payDialog()->isPaid());
        QCOMPARE(erpChild<QPushButton>(payDialog(), "cloudPayClose")->text(), QStringLiteral("稍后支付"));
        return;
    }
    QTRY_VERIFY_WITH_TIMEOUT(payDialog() && payDialog()->isPaid(), 3000);
    QCOMPARE(payDialog()->titleLabel()->text(), QStringLiteral("支付成功"));
    QCOMPARE(erpChild<QPushButton>(payDialog(), "cloudPayClose")->text(), QStringLiteral("关闭"));
    // Taken while the success is still on show, so the rise by one can be put down to the dialog
    // closing.
    const int ordersBefore = m_f->server.count("/cloud-market/orders");
    // It closes by itself after the delay, and the orders are read again.
    QTRY_VERIFY_WITH_TIMEOUT(!payDialog(), 3000);
    QTRY_COMPARE_WITH_TIMEOUT(m_f->server.count("/cloud-market/orders"), ordersBefore + 1, 3000);
    // The first poll already reported the payment, so no second one may follow it.
    QCOMPARE(m_f->server.count("/cloud-market/orders/9/pay-status"), 1);
    QVERIFY(!ordersTab()->isPaying(9));
}

void TestCloudMarketPage::closingTheDialogStopsPolling()
{
    m_market.orders = {order(9, true)};
    m_market.paidOnPoll = 0;
    make(2);
    QTRY_COMPARE_WITH_TIMEOUT(ordersTab()->orders().size(), qsizetype(1), 3000);
    QVERIFY(clickCard(ordersTab()->cards(), 0, 0));
    QTRY_VERIFY_WITH_TIMEOUT(payDialog(), 3000);
    // Two polls show that polling really repeats before the test stops it.
    QTRY_COMPARE_WITH_TIMEOUT(m_f->server.count("/cloud-market/orders/9/pay-status"), 2, 3000);
    QTest::mouseClick(erpChild<QPushButton>(payDialog(), "cloudPayClose"), Qt::LeftButton); // "稍后支付"
    QTRY_VERIFY_WITH_TIMEOUT(!payDialog(), 3000);
    // The orders are read again after closing without payment too.
    QTRY_COMPARE_WITH_TIMEOUT(m_f->server.count("/cloud-market/orders"), 2, 3000);
    const int polls = m_f->server.count("/cloud-market/orders/9/pay-status");
    // Four intervals of 150 ms, enough for further polls to show if the timer were still running.
    QTest::qWait(600);
    QCOMPARE(m_f->server.count("/cloud-market/orders/9/pay-status"), polls);
    QVERIFY(ordersTab()->cards()->buttonsOf(0).at(0).enabled); // "去支付" asks for a new code
}

void TestCloudMarketPage::pollingEndsAfterTheLastAttempt()
{
    // Four attempts 100 ms apart reach the limit in well under a second.
    CloudPayQrDialog::setTiming({std::chrono::milliseconds(100), std::chrono::milliseconds(100), 4});
    m_market.orders = {order(9, true)};
    m_market.paidOnPoll = 0;
    make(2);
    QTRY_COMPARE_WITH_TIMEOUT(ordersTab()->orders().size(), qsizetype(1), 3000);
    QVERIFY(clickCard(ordersTab()->cards(), 0, 0));
    QTRY_VERIFY_WITH_TIMEOUT(payDialog(), 3000);
    // Polling starts on the dialog's first turn: until then it is not polling either.
    QTRY_VERIFY_WITH_TIMEOUT(payDialog()->attempts() == 4 && !payDialog()->isPolling(), 5000);
    // No poll after the last attempt. On a loaded machine an attempt may time out before the server reads it, so
    // the server may have seen fewer, never more.
    QTest::qWait(400);
    QVERIFY(m_f->server.count("/cloud-market/orders/9/pay-status") <= 4);
    QCOMPARE(payDialog()->attempts(), 4);
    QVERIFY(payDialog()->isVisible()); // the code stays until the user closes it
    payDialog()->reject();
    QTRY_COMPARE_WITH_TIMEOUT(m_f->server.count("/cloud-market/orders"), 2, 3000);
}

void TestCloudMarketPage::onePaymentDialogPerOrder()
{
    m_market.orders = {order(9, true), order(10, true)};
    // Keeps the request for the code unanswered for 300 ms, so that the second click falls within
    // it.
    m_market.nativeDelay = 300;
    m_market.paidOnPoll = 0;
    make(2);
    QTRY_COMPARE_WITH_TIMEOUT(ordersTab()->orders().size(), qsizetype(2), 3000);
    QVERIFY(clickCard(ordersTab()->cards(), 0, 0));
    QVERIFY(ordersTab()->isPaying(9));
    QVERIFY(!ordersTab()->cards()->buttonsOf(0).at(0).enabled);
    QVERIFY(clickCard(ordersTab()->cards(), 0, 0)); // pressed again while the code is asked for
    QTRY_VERIFY_WITH_TIMEOUT(payDialog(), 3000);
    // Longer than the server's delay, so a second request would have been answered and its dialog
    // opened by now.
    QTest::qWait(400);
    QCOMPARE(m_f->server.count("/cloud-market/orders/9/native"), 1);
    int dialogs = 0;
    // payDialog() returns a single dialog, so a second one is looked for by hand. Each visible
    // match adds 1; hidden windows are in this list too and must not count.
    for (QWidget *w : QApplication::topLevelWidgets())
        dialogs += qobject_cast<CloudPayQrDialog *>(w) && w->isVisible();
    QCOMPARE(dialogs, 1);
    QVERIFY(ordersTab()->isPaying(9)); // while its dialog is open
}

void TestCloudMarketPage::paymentCodes_data()
{
    QTest::addColumn<QJsonObject>("answer");
    QTest::addColumn<bool>("opens");
    // The data address here is the same one that fails alone in a later row, so the dialog opens
    // only if "qr_svg" is preferred.
    QTest::newRow("qr_svg before qr_data_url")
        << QJsonObject{{"qr_svg", kSvg}, {"qr_data_url", "data:image/png;base64,AAAA"}} << true;
    QTest::newRow("a png data address is drawn") << QJsonObject{{"qr_data_url", pngDataUrl()}} << true;
    QTest::newRow("an svg data address is drawn")
        << QJsonObject{{"qr_data_url", "data:image/svg+xml;base64," + QString::fromLatin1(kSvg.toUtf8().toBase64())}}
        << true;
    QTest::newRow("a data address that does not decode")
        << QJsonObject{{"qr_data_url", "data:image/png;base64,AAAA"}} << false;
    // A payment link without a picture is not turned into a code; it is treated as no code at all.
    QTest::newRow("neither") << QJsonObject{{"code_url", "weixin://x"}} << false;
}

void TestCloudMarketPage::paymentCodes()
{
    QFETCH(QJsonObject, answer);
    QFETCH(bool, opens);
    m_market.orders = {order(9, true)};
    m_market.native = answer;
    m_market.paidOnPoll = 0;
    make(2);
    QTRY_COMPARE_WITH_TIMEOUT(ordersTab()->orders().size(), qsizetype(1), 3000);
    QVERIFY(clickCard(ordersTab()->cards(), 0, 0));
    if (opens) {
        QTRY_VERIFY_WITH_TIMEOUT(payDialog(), 3000);
        QVERIFY(payDialog()->qrView()->isDrawable());
        return;
    }
    // Without a usable code there is a message and no dialog. The order is released as well, so
    // the user can ask again.
    QTRY_COMPARE_WITH_TIMEOUT(ToastProbe::lastText(m_page), QStringLiteral("未获取到收款码，请重试"), 3000);
    QTest::qWait(100);
    QVERIFY(!payDialog());
    QCOMPARE(m_f->server.count("/cloud-market/orders"), 1); // not read again
    QVERIFY(!ordersTab()->isPaying(9));
}

// QTEST_MAIN supplies main() and the application object the widgets need. The class with Q_OBJECT
// is defined in this .cpp, so its moc output has to be included here, after the definition.
QTEST_MAIN(TestCloudMarketPage)
#include "tst_cloud_market_page.moc"
