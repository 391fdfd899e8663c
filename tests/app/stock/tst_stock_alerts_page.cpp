/*
 * Drives the stock alerts page by clicks, typing and scrolling against a fake server, and checks
 * both what is shown and which requests were sent. Before each test init registers default
 * answers. A test may replace them, then calls signIn to fix the permissions and plugins, and
 * makePage after that, because the page begins to load by itself. Rows, delays and failures of the
 * two paged fakes can still be changed later and take effect at the next read. cleanup takes the
 * window down before the session the page refers to.
 */
#include "app/screens/stock/alert_rule_dialog.h"
#include "app/screens/stock/alert_rules_tab.h"
#include "app/screens/stock/expiry_tab.h"
#include "app/screens/stock/low_stock_tab.h"
#include "app/screens/stock/stock_alerts_page.h"
#include "app/state/stock/alert_rule_list_controller.h"
#include "app/state/stock/expiry_controller.h"
#include "app/state/stock/low_stock_controller.h"
#include "erp_ui/components/erp_dialog_frame.h"
#include "erp_ui/components/erp_empty_state.h"
#include "erp_ui/components/erp_paged_list.h"
#include "erp_ui/components/erp_segmented_button.h"
#include "erp_ui/components/erp_stat_card.h"
#include "erp_ui/tokens/erp_theme.h"
#include "fake_paged_resource.h"
#include "session_fixture.h"
#include "table_actions.h"
#include "widget_finders.h"
#include "widget_input.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTabBar>
#include <QtTest>

// A QTRY macro waits for something that must happen while the event loop runs. A fixed qWait
// followed by a request count shows the opposite, that nothing more was asked. A plain check
// straight after a click sees the state before a delayed answer has landed.
class TestStockAlertsPage : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void initialTabIsHeldToTheThree_data();
    void initialTabIsHeldToTheThree();
    void eachTabShowsAndLoadsOnlyWithItsEntry_data();
    void eachTabShowsAndLoadsOnlyWithItsEntry();
    void tabGrantedLaterShowsAndLoadsOnce();
    void lowStockLabelCarriesItsTotalOnceLoaded();
    void refreshWaitsForEveryListAndReadsAllThree();

    void lowStockFiguresTableAndFilter();
    void lowStockCells();
    void lowStockEmptyAndFailedStates();

    void expiryFiguresAndLabelFollowTheSummary();
    void expiryCells_data();
    void expiryCells();
    void expiryFiltersSendTheirKeys();
    void expiryResetKeepsTheSearchText();
    void expiryLabelIgnoresASupersededSummary();

    void rulesFiguresAndCells();
    void ruleRemovalAsksThenDeletes();
    void failedRuleRemovalIsSaid();
    void savedRuleIsSaidOverTheReadList();
    void rulesEmptyStateOpensTheEditor();
    void rulesPageOnByScrollingOnce();
    void failedReloadKeepsTheRowsAndSaysSo();

private:
    // The defaults grant all three tabs: stock.view opens the low stock and rules tabs, and the
    // plugin adds the expiry tab. Tests about access pass their own lists.
    void signIn(const QJsonArray &permissions = QJsonArray{"stock.view"},
                const QJsonArray &plugins = QJsonArray{"pharmacy_gsp"});
    StockAlertsPage *makePage(int tab = 0);
    // The cast is unchecked, here and in the two accessors like it, so the tab index and the type
    // must be kept in step by hand.
    ExpiryTab *expiryTab() const { return static_cast<ExpiryTab *>(m_page->tabView(StockAlertsPage::expiryTab)); }
    AlertRulesTab *rulesTab() const { return static_cast<AlertRulesTab *>(m_page->tabView(StockAlertsPage::rulesTab)); }
    void clickRuleStep(int row, int action);
    // The message now showing, or an empty string when there is no toast host or it shows nothing.
    // Comparing with an empty string therefore means that nothing was said.
    QString snack() const
    {
        ErpToastHost *host = ErpToastHost::of(m_window.get());
        return host && host->isShowing() ? host->currentText() : QString();
    }
    LowStockTab *lowTab() const { return static_cast<LowStockTab *>(m_page->tabView(StockAlertsPage::lowTab)); }

    std::unique_ptr<SessionFixture> m_f;
    std::unique_ptr<QWidget> m_window;
    // Kept as members so that a test can change rows, delayMs or failNext after the page is up.
    // init replaces both, so nothing carries over between tests.
    FakePagedResource m_low;
    FakePagedResource m_rules;
    // Owned by m_window as a child widget, so it is only cleared in cleanup and never deleted
    // through this pointer.
    StockAlertsPage *m_page = nullptr;
};

namespace {
// An odd product number gets a SKU and an even one an empty string, so both forms of the product
// cell can be had by choosing the number. Warehouse 1 has its own name; any other number gets the
// shop's.
QJsonObject lowRow(int product, int warehouse, double quantity, double price)
{
    return QJsonObject{{"product_id", product},
                       {"warehouse_id", warehouse},
                       {"product_name", QStringLiteral("商品%1").arg(product)},
                       {"product_sku", product % 2 ? "500g" : ""},
                       {"warehouse_name", warehouse == 1 ? "米东总仓" : "旗舰店前仓"},
                       {"quantity", quantity},
                       {"purchase_price", price}};
}

// The id decides which fields are filled: odd ids have a batch number and a supplier, even ids
// have neither, and id 4 also lacks the expiry date. days is a JSON value rather than an int so
// that null can be sent.
QJsonObject batchJson(int id, int status, const QJsonValue &days, double quantity = 2, double cost = 3)
{
    return QJsonObject{{"batch_id", id},
                       {"product_name", QStringLiteral("酸奶%1").arg(id)},
                       {"batch_no", id % 2 ? QStringLiteral("B%1").arg(id) : QString()},
                       {"expire_date", id == 4 ? "" : "2026-12-30"},
                       {"days_left", days},
                       {"status", status},
                       {"quantity", quantity},
                       {"cost_price", cost},
                       {"supplier_name", id % 2 ? "天山乳业" : ""},
                       {"warehouse_name", "米东总仓"}};
}

// Quantities are ten times the batch counts, so a card that mixed up the two would show it:
// summaryOf(3, 4) gives 30 pieces near expiry and 40 expired.
QJsonObject summaryOf(int near, int expired)
{
    return QJsonObject{
        {"near_expiry", near}, {"expired", expired}, {"near_expiry_qty", near * 10}, {"expired_qty", expired * 10}};
}

// A rule with defaults, over which the given fields are laid. Rule 1 is for product 101, named
// "商品101", with a lower limit of 5 and no upper limit, status or reorder fields.
QJsonObject ruleJson(int id, const QJsonObject &fields)
{
    QJsonObject r{{"id", id},
                  {"product_id", 100 + id},
                  {"min_quantity", 5},
                  {"product", QJsonObject{{"name", QStringLiteral("商品%1").arg(100 + id)}}}};
    // insert replaces a key that is already there, and replaces it whole: passing "product" as
    // null drops the nested name, while passing only "product_id" leaves the name made from the
    // id.
    for (auto it = fields.begin(); it != fields.end(); ++it)
        r.insert(it.key(), it.value());
    return r;
}

// The answer is fixed: whatever filter, page or keyword is asked for, the same items come back.
// total and summary are given separately and need not match the number of items, so a test can
// tell which of them a figure is taken from.
QJsonObject expiryAnswer(const QJsonArray &items, int total, const QJsonObject &summary)
{
    return QJsonObject{
        {"data", QJsonObject{{"items", items}, {"total", total}, {"page", 1}, {"per_page", 20}, {"summary", summary}}}};
}
} // namespace

void TestStockAlertsPage::init()
{
    m_f = std::make_unique<SessionFixture>();
    m_f->server.onJson("GET", "/master/warehouses",
                       QJsonObject{{"data", QJsonArray{QJsonObject{{"id", 1}, {"name", "米东总仓"}},
                                                       QJsonObject{{"id", 2}, {"name", "旗舰店前仓"}}}}});
    // A new object drops the rows, delay, failures and filter the last test left. It has to be
    // filled and installed again because the server is new as well.
    m_low = FakePagedResource{};
    // Two rows are out of stock (0 and -2) and two are merely short (0.5 and 3). Product 12
    // appears in both warehouses, so rows keyed by product alone would collapse to three.
    m_low.rows = {lowRow(11, 1, 0, 8.5), lowRow(12, 1, 0.5, 3), lowRow(12, 2, -2, 4), lowRow(13, 2, 3, 10)};
    // A request without warehouse_id gets every row. Both sides are turned into ints because the
    // query holds text and the row holds a JSON number.
    m_low.filter = [](const QJsonObject &row, const FakeRequest &r) {
        return !r.query.contains("warehouse_id") ||
               row.value("warehouse_id").toInt() == r.query.value("warehouse_id").toInt();
    };
    m_low.install(m_f->server, "/stock/low");
    m_f->server.onJson("GET", "/stock/expire-warning", expiryAnswer({}, 0, QJsonObject{}));
    m_rules = FakePagedResource{};
    m_rules.install(m_f->server, "/stock-alert-rules");
}

void TestStockAlertsPage::cleanup()
{
    // The page was built with references to the fixture's api and session, so the window that owns
    // it must go first.
    m_window.reset();
    m_page = nullptr;
    m_f.reset();
}

void TestStockAlertsPage::signIn(const QJsonArray &permissions, const QJsonArray &plugins)
{
    // Must be registered before signing in, since the tabs shown depend on the permissions and
    // plugins in this answer.
    m_f->server.onJson("GET", "/desktop/bootstrap",
                       QJsonObject{{"data", QJsonObject{{"permissions", QJsonObject{{"names", permissions}}},
                                                        {"industry_modules", QJsonObject{{"plugins", plugins}}}}}});
    QVERIFY(m_f->signIn());
}

StockAlertsPage *TestStockAlertsPage::makePage(int tab)
{
    m_window = std::make_unique<QWidget>();
    m_window->resize(1280, 800);
    auto *layout = new QVBoxLayout(m_window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    m_page = new StockAlertsPage(*m_f->api, *m_f->session, tab, m_window.get());
    layout->addWidget(m_page);
    // A child of the same window, where snack() looks for it; the page's messages are read from
    // this host.
    new ErpToastHost(m_window.get());
    // The tests click on widgets and check what is visible, which needs a window that is really
    // shown.
    m_window->show();
    return m_page;
}

// Numbers outside the range go to the nearest tab: -1 gives 0, while 5 and 7 both give 2.
void TestStockAlertsPage::initialTabIsHeldToTheThree_data()
{
    QTest::addColumn<int>("asked");
    QTest::addColumn<int>("shown");
    QTest::newRow("-1") << -1 << 0;
    QTest::newRow("0") << 0 << 0;
    QTest::newRow("1") << 1 << 1;
    QTest::newRow("2") << 2 << 2;
    QTest::newRow("5") << 5 << 2;
    QTest::newRow("7") << 7 << 2;
}

void TestStockAlertsPage::initialTabIsHeldToTheThree()
{
    QFETCH(int, asked);
    QFETCH(int, shown);
    signIn();
    makePage(asked);
    QCOMPARE(m_page->tabBar()->currentIndex(), shown);
    // The tab bar could select one tab while the page shows another, so the view itself is checked
    // too.
    QVERIFY(erpShownIn(m_page->tabView(StockAlertsPage::Tab(shown)), m_page));
    // The rules are read whichever tab is in front, so this wait ends in every row of the table.
    QTRY_VERIFY(m_page->rulesController()->loaded());
}

// The expiry tab needs both the permission and a plugin. The second row lacks the plugin; the
// third has the plugin but lacks the permission, and then no tab is left.
void TestStockAlertsPage::eachTabShowsAndLoadsOnlyWithItsEntry_data()
{
    QTest::addColumn<QJsonArray>("permissions");
    QTest::addColumn<QJsonArray>("plugins");
    QTest::addColumn<bool>("shown");
    QTest::addColumn<bool>("expiry");
    QTest::newRow("stock.view with lot_expiry")
        << QJsonArray{"stock.view"} << QJsonArray{"food_beverage_grain"} << true << true;
    QTest::newRow("stock.view without the plugin") << QJsonArray{"stock.view"} << QJsonArray{} << true << false;
    QTest::newRow("no stock.view") << QJsonArray{"sales.view"} << QJsonArray{"pharmacy_gsp"} << false << false;
}

void TestStockAlertsPage::eachTabShowsAndLoadsOnlyWithItsEntry()
{
    QFETCH(QJsonArray, permissions);
    QFETCH(QJsonArray, plugins);
    QFETCH(bool, shown);
    QFETCH(bool, expiry);
    signIn(permissions, plugins);
    // Opening on the expiry tab makes the second row a real case: the tab asked for is not
    // granted, so the page has to fall back to low stock.
    makePage(StockAlertsPage::expiryTab);
    // In the row without stock.view there is nothing to wait for, and only the fixed wait below
    // gives an unwanted request time to arrive.
    if (shown) {
        QTRY_VERIFY(m_page->lowController()->loaded() && m_page->rulesController()->loaded());
    }
    if (expiry)
        QTRY_VERIFY(m_page->expiryController()->loaded());
    QTest::qWait(100); // anything else asked for has landed
    QCOMPARE(m_page->isTabShown(StockAlertsPage::lowTab), shown);
    QCOMPARE(m_page->isTabShown(StockAlertsPage::rulesTab), shown);
    QCOMPARE(m_page->isTabShown(StockAlertsPage::expiryTab), expiry);
    QCOMPARE(m_page->tabBar()->isTabVisible(StockAlertsPage::lowTab), shown);
    QCOMPARE(m_page->tabBar()->isTabVisible(StockAlertsPage::expiryTab), expiry);
    // One request for each granted list, though only one tab is in front, and none for a list
    // whose tab is hidden.
    QCOMPARE(m_f->server.count("/stock/low"), shown ? 1 : 0);
    QCOMPARE(m_f->server.count("/stock-alert-rules"), shown ? 1 : 0);
    QCOMPARE(m_f->server.count("/stock/expire-warning"), expiry ? 1 : 0);
    // The expiry entry's page opens on a tab the session grants.
    if (shown && !expiry)
        QCOMPARE(m_page->tabBar()->currentIndex(), int(StockAlertsPage::lowTab));
}

void TestStockAlertsPage::tabGrantedLaterShowsAndLoadsOnce()
{
    // An empty plugin list hides the expiry tab while the other two load as usual.
    signIn(QJsonArray{"stock.view"}, QJsonArray{});
    makePage();
    QTRY_VERIFY(m_page->lowController()->loaded() && m_page->rulesController()->loaded());
    QVERIFY(!m_page->isTabShown(StockAlertsPage::expiryTab));
    QCOMPARE(m_f->server.count("/stock/expire-warning"), 0);

    // The business turns the plugin on: the tab appears and reads its list, once.
    m_f->server.onJson(
        "GET", "/desktop/bootstrap",
        QJsonObject{
            {"data", QJsonObject{{"permissions", QJsonObject{{"names", QJsonArray{"stock.view"}}}},
                                 {"industry_modules", QJsonObject{{"plugins", QJsonArray{"supermarket_life"}}}}}}});
    ERP_AWAIT(m_f->session->loadBootstrap());
    QTRY_VERIFY(m_page->expiryController()->loaded());
    QVERIFY(m_page->isTabShown(StockAlertsPage::expiryTab));
    QVERIFY(m_page->tabBar()->isTabVisible(StockAlertsPage::expiryTab));
    // The same grant arrives again. The counts must stay at one: neither the tab that has just
    // appeared nor the one shown from the start reads again because the bootstrap was reloaded.
    ERP_AWAIT(m_f->session->loadBootstrap());
    QTest::qWait(100);
    QCOMPARE(m_f->server.count("/stock/expire-warning"), 1);
    QCOMPARE(m_f->server.count("/stock/low"), 1);
}

void TestStockAlertsPage::lowStockLabelCarriesItsTotalOnceLoaded()
{
    signIn();
    // With no rows the total is zero, which makes the test tell "not loaded yet" (no number) from
    // "loaded and empty" (a zero in brackets).
    m_low.rows.clear();
    // Holds the answer back long enough for the label without a number to be read first.
    m_low.delayMs = 200;
    makePage();
    QCOMPARE(m_page->tabBar()->tabText(StockAlertsPage::lowTab), QStringLiteral("库存不足"));
    QCOMPARE(m_page->tabBar()->tabText(StockAlertsPage::expiryTab), QStringLiteral("临期效期"));
    QCOMPARE(m_page->tabBar()->tabText(StockAlertsPage::rulesTab), QStringLiteral("预警规则"));
    QTRY_VERIFY(m_page->lowController()->loaded());
    QCOMPARE(m_page->tabBar()->tabText(StockAlertsPage::lowTab), QStringLiteral("库存不足（0）"));
}

void TestStockAlertsPage::refreshWaitsForEveryListAndReadsAllThree()
{
    signIn();
    makePage();
    auto *refresh = erpChild<QPushButton>(m_page, "stockAlertRefresh");
    QTRY_VERIFY(m_page->lowController()->loaded() && m_page->expiryController()->loaded() &&
                m_page->rulesController()->loaded());
    // The button must be usable before the click, or the click would do nothing and the counts
    // below would stay at zero.
    QTRY_VERIFY(refresh->isEnabled());
    // Drops the first loads from the log so that the three requests counted below come from the
    // click alone.
    m_f->server.clearLog();
    // Only the rules are slowed, so the other two lists can finish while this one is outstanding.
    // A button that came back with the first finished list would be caught.
    m_rules.delayMs = 300;
    QTest::mouseClick(refresh, Qt::LeftButton);
    // Checked without waiting: the button is disabled by the click itself, before an answer can
    // arrive.
    QVERIFY(!refresh->isEnabled());
    // The log counts requests as they arrive, not as they are answered, so three are there while
    // the rules are still loading.
    QTRY_COMPARE(m_f->server.requests().size(), 3);
    QVERIFY(m_page->rulesController()->loading());
    QVERIFY(!refresh->isEnabled()); // the rules are still on their way
    QTRY_VERIFY(refresh->isEnabled());
    for (const char *path : {"/stock/low", "/stock/expire-warning", "/stock-alert-rules"})
        QCOMPARE(m_f->server.count(path), 1);
}

void TestStockAlertsPage::lowStockFiguresTableAndFilter()
{
    signIn();
    // Leaves time to see the loading card and the skeleton; with an immediate answer both could be
    // gone before the check.
    m_low.delayMs = 200;
    makePage();
    QTRY_VERIFY(erpChild<ErpStatCard>(lowTab(), "stockLowStatShort")->isLoading());
    QCOMPARE(lowTab()->listBody()->view(), ErpPagedView::skeleton);
    QTRY_COMPARE(lowTab()->listBody()->view(), ErpPagedView::rows);

    auto *shortCard = erpChild<ErpStatCard>(lowTab(), "stockLowStatShort");
    QVERIFY(!shortCard->isLoading());
    QCOMPARE(shortCard->value(), QStringLiteral("4"));
    QCOMPARE(shortCard->suffix(), QStringLiteral("按企业设置的预警值"));
    QCOMPARE(shortCard->accent().rgba(), 0xFFB45309u);
    // Quantities 0 and -2 are out: 8.50 + 4.00 to refill one piece each.
    auto *out = erpChild<ErpStatCard>(lowTab(), "stockLowStatOut");
    // The suffix says that the figure covers the loaded rows, unlike the first card, which shows
    // the total of the list.
    QCOMPARE(out->value(), QStringLiteral("2"));
    QCOMPARE(out->suffix(), QStringLiteral("本页"));
    QCOMPARE(out->accent().rgba(), 0xFFC62828u);
    QCOMPARE(erpChild<ErpStatCard>(lowTab(), "stockLowStatRefill")->value(), QStringLiteral("12.50"));
    QCOMPARE(erpChild<QLabel>(lowTab(), "stockLowCount")->text(), QStringLiteral("共 4 条"));
    QCOMPARE(m_page->tabBar()->tabText(StockAlertsPage::lowTab), QStringLiteral("库存不足（4）"));
    // Product 12 is listed once in each warehouse.
    QCOMPARE(lowTab()->table()->rowCount(), 4);

    auto *box = erpChild<QComboBox>(lowTab(), "stockLowWarehouse");
    // One entry for all warehouses comes first, followed by the two from /master/warehouses, so
    // entry 2 is the warehouse with id 2.
    QCOMPARE(box->count(), 3);
    QCOMPARE(box->itemText(0), QStringLiteral("全部仓库"));
    QCOMPARE(box->itemText(2), QStringLiteral("旗舰店前仓"));
    m_f->server.clearLog();
    erpChoose(box, 2);
    // Both halves are needed: the count turns 1 while the answer is still on its way, and
    // loading() alone could be false before the request has begun.
    QTRY_VERIFY(!m_page->lowController()->loading() && m_f->server.count("/stock/low") == 1);
    QCOMPARE(m_f->server.requestsTo("/stock/low").first().query.value("warehouse_id"), QStringLiteral("2"));
    // Products 12 and 13 are the two rows in warehouse 2.
    QTRY_COMPARE(lowTab()->table()->rowCount(), 2);
    // Without an out-of-stock row the card keeps its own accent.
    m_low.rows = {lowRow(13, 2, 3, 10)};
    // The one row left has quantity 3 and belongs to warehouse 2, so it passes the warehouse
    // filter chosen above and is short without being out of stock.
    ERP_AWAIT(m_page->lowController()->refresh());
    QCOMPARE(out->value(), QStringLiteral("0"));
    QVERIFY(out->accent().rgba() != 0xFFC62828u);
}

void TestStockAlertsPage::lowStockCells()
{
    signIn();
    // The quantities cover three ways of writing a number: 0 and 7 appear without decimals, 0.5 as
    // "0.50". The price of the first row also needs a thousands separator.
    m_low.rows = {lowRow(11, 1, 0, 1234.5), lowRow(12, 1, 0.5, 3), lowRow(14, 2, 7, 2)};
    makePage();
    QTRY_COMPARE(lowTab()->table()->rowCount(), 3);
    const ErpSemanticColors &c = ErpTheme::semantic();
    LowStockTable *t = lowTab()->table();
    const ErpCell name = t->cellAt(0, LowStockTable::Product);
    QCOMPARE(name.text, QStringLiteral("商品11"));
    QCOMPARE(name.second, QStringLiteral("500g"));
    // Product 14 is even, so lowRow gave it an empty SKU and the cell has no second line.
    QVERIFY(t->cellAt(2, LowStockTable::Product).second.isEmpty());
    QCOMPARE(t->cellAt(0, LowStockTable::Warehouse).text, QStringLiteral("米东总仓"));

    // Out of stock: 0 in the danger colour, "已断货", the row tinted.
    QCOMPARE(t->cellAt(0, LowStockTable::Quantity).text, QStringLiteral("0"));
    QCOMPARE(t->cellAt(0, LowStockTable::Quantity).color, c.dangerColor);
    QCOMPARE(t->cellAt(0, LowStockTable::Status).text, QStringLiteral("已断货"));
    QCOMPARE(t->cellAt(0, LowStockTable::Status).color, c.dangerColor);
    // rowTint takes the row's data rather than its index, so it is asked with the very row the
    // table holds.
    QVERIFY(LowStockTable::rowTint(t->rows().at(0)));
    QCOMPARE(t->cellAt(0, LowStockTable::Price).text, QStringLiteral("1,234.50"));
    // Short: 0.50 in the warning colour, "库存偏低", no tint.
    QCOMPARE(t->cellAt(1, LowStockTable::Quantity).text, QStringLiteral("0.50"));
    QCOMPARE(t->cellAt(1, LowStockTable::Quantity).color, c.warningColor);
    QCOMPARE(t->cellAt(1, LowStockTable::Status).text, QStringLiteral("库存偏低"));
    QVERIFY(!LowStockTable::rowTint(t->rows().at(1)));
    QCOMPARE(t->cellAt(2, LowStockTable::Quantity).text, QStringLiteral("7"));
}

void TestStockAlertsPage::lowStockEmptyAndFailedStates()
{
    signIn();
    // Fails one request only, which lets the retry below succeed without further setup.
    m_low.failNext = 1;
    makePage();
    QTRY_COMPARE(lowTab()->listBody()->view(), ErpPagedView::error);
    QCOMPARE(erpChild<QLabel>(lowTab(), "stockLowErrorText")->text(), QStringLiteral("服务繁忙"));
    // A failed first load is no zero.
    QCOMPARE(erpChild<ErpStatCard>(lowTab(), "stockLowStatShort")->value(), QStringLiteral("—"));
    QCOMPARE(m_page->tabBar()->tabText(StockAlertsPage::lowTab), QStringLiteral("库存不足"));

    // Emptied before the retry, so the same click leads from the error view to the empty one.
    m_low.rows.clear();
    QTest::mouseClick(erpChild<QPushButton>(lowTab(), "stockLowRetry"), Qt::LeftButton);
    QTRY_COMPARE(lowTab()->listBody()->view(), ErpPagedView::empty);
    ErpEmptyState *empty = lowTab()->listBody()->emptyState();
    QCOMPARE(empty->title(), QStringLiteral("库存都很充足"));
    QCOMPARE(empty->message(), QStringLiteral("没有低于预警值的商品"));
    QVERIFY(!empty->showsAction());
    // Now a load has succeeded, so the zero is a real total and the label carries it.
    QCOMPARE(m_page->tabBar()->tabText(StockAlertsPage::lowTab), QStringLiteral("库存不足（0）"));
}

void TestStockAlertsPage::expiryFiguresAndLabelFollowTheSummary()
{
    signIn();
    // Replaces the empty answer from init and must come before makePage, which sends the request.
    m_f->server.onJson("GET", "/stock/expire-warning",
                       expiryAnswer({batchJson(1, 2, -3, 4, 2.5), batchJson(2, 1, 3, 10, 1)}, 2, summaryOf(3, 4)));
    makePage(StockAlertsPage::expiryTab);
    QTRY_COMPARE(expiryTab()->listBody()->view(), ErpPagedView::rows);
    // The number is the sum of both kinds in the summary, 3 near expiry and 4 expired. The list
    // holds only two batches, so a label taken from the rows would read 2.
    QCOMPARE(m_page->tabBar()->tabText(StockAlertsPage::expiryTab), QStringLiteral("临期效期（7）"));
    auto *expired = erpChild<ErpStatCard>(expiryTab(), "stockExpiryStatExpired");
    QCOMPARE(expired->value(), QStringLiteral("4"));
    // The pieces come from expired_qty, not from the single expired batch in the list, whose
    // quantity is 4.
    QCOMPARE(expired->suffix(), QStringLiteral("40 件"));
    QCOMPARE(expired->accent().rgba(), 0xFFC62828u);
    auto *near = erpChild<ErpStatCard>(expiryTab(), "stockExpiryStatNear");
    QCOMPARE(near->value(), QStringLiteral("3"));
    QCOMPARE(near->suffix(), QStringLiteral("30 件"));
    QCOMPARE(near->accent().rgba(), 0xFFB45309u);
    // 4 × 2.5 + 10 × 1 over the loaded batches, one of them expired.
    auto *tied = erpChild<ErpStatCard>(expiryTab(), "stockExpiryStatTied");
    QCOMPARE(tied->value(), QStringLiteral("20.00"));
    QCOMPARE(tied->suffix(), QStringLiteral("含 1 条已过期"));

    // Nothing near or past expiry: the label stands alone, the cards keep their own accent.
    m_f->server.onJson("GET", "/stock/expire-warning", expiryAnswer({batchJson(3, 0, 40)}, 1, summaryOf(0, 0)));
    ERP_AWAIT(m_page->expiryController()->refresh());
    // Zero batches to deal with gives no number at all, although the list does hold a batch. The
    // low stock label differs: it shows its zero.
    QCOMPARE(m_page->tabBar()->tabText(StockAlertsPage::expiryTab), QStringLiteral("临期效期"));
    QVERIFY(expired->accent().rgba() != 0xFFC62828u);
    // The batch now loaded has status 0, so no expired one is left to mention in the suffix.
    QCOMPARE(tied->suffix(), QString());
}

// The text follows the days and the colour starts from the status. Expired is danger even with 10
// days ahead; near expiry is warning up to 3 days and faint from 4. The tint depends on the status
// alone: 1 and 2 are tinted, while 0 and the unknown 7 are not.
void TestStockAlertsPage::expiryCells_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QJsonValue>("days");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("colour");
    QTest::addColumn<bool>("tinted");
    QTest::newRow("3 days past") << 2 << QJsonValue(-3) << "已过期 3 天"
                                 << "danger" << true;
    QTest::newRow("today") << 1 << QJsonValue(0) << "今天到期"
                           << "warning" << true;
    QTest::newRow("3 days") << 1 << QJsonValue(3) << "剩 3 天"
                            << "warning" << true;
    QTest::newRow("4 days") << 1 << QJsonValue(4) << "剩 4 天"
                            << "faint" << true;
    // Null days is its own case: it must give a dash and not be read as 0, which would say
    // "today".
    QTest::newRow("no days") << 0 << QJsonValue(QJsonValue::Null) << "—"
                             << "faint" << false;
    QTest::newRow("expired, days ahead") << 2 << QJsonValue(10) << "剩 10 天"
                                         << "danger" << true;
    QTest::newRow("unknown state") << 7 << QJsonValue(20) << "剩 20 天"
                                   << "faint" << false;
}

void TestStockAlertsPage::expiryCells()
{
    QFETCH(int, status);
    QFETCH(QJsonValue, days);
    QFETCH(QString, label);
    QFETCH(QString, colour);
    QFETCH(bool, tinted);
    signIn();
    // Batch 1 carries the case under test. Batch 4 is the same in every run and stands for missing
    // data, since its id leaves date, batch number and supplier empty.
    m_f->server.onJson("GET", "/stock/expire-warning",
                       expiryAnswer({batchJson(1, status, days, 1234.5, 2), batchJson(4, 0, 9)}, 2, summaryOf(0, 0)));
    makePage(StockAlertsPage::expiryTab);
    QTRY_COMPARE(expiryTab()->table()->rowCount(), 2);
    const ErpSemanticColors &c = ErpTheme::semantic();
    // Maps the names used in the data table to theme colours, so the table does not depend on
    // colour values.
    const QHash<QString, QColor> colours{
        {"danger", c.dangerColor}, {"warning", c.warningColor}, {"faint", c.textFaint}};
    ExpiryTable *t = expiryTab()->table();
    const ErpCell expiry = t->cellAt(0, ExpiryTable::Expiry);
    QCOMPARE(expiry.text, QStringLiteral("2026-12-30"));
    QCOMPARE(expiry.second, label);
    QCOMPARE(expiry.secondColor, colours.value(colour));
    // Only an expired batch colours the date itself. For the others the cell's colour stays an
    // invalid QColor, meaning none was set.
    QCOMPARE(expiry.color, status == 2 ? c.dangerColor : QColor());
    QCOMPARE(bool(ExpiryTable::rowTint(t->rows().at(0))), tinted);
    QCOMPARE(t->cellAt(0, ExpiryTable::Product).second, QStringLiteral("批次 B1"));
    QCOMPARE(t->cellAt(0, ExpiryTable::Quantity).text, QStringLiteral("1,234.50"));
    // 1,234.5 pieces at a cost of 2 each.
    QCOMPARE(t->cellAt(0, ExpiryTable::TiedCost).text, QStringLiteral("2,469.00"));
    QCOMPARE(t->cellAt(0, ExpiryTable::TiedCost).color, status == 2 ? c.dangerColor : c.textMuted);
    QCOMPARE(t->cellAt(0, ExpiryTable::Supplier).text, QStringLiteral("天山乳业"));
    const ErpCell badge = t->cellAt(0, ExpiryTable::Status);
    QCOMPARE(badge.kind, ErpCell::Kind::Badge);
    // The expected text and colour come from the same functions as the table's, so this checks
    // that the cell uses them for the right status, not what they return.
    QCOMPARE(badge.text, expiryStatusLabel(expiryStatusParse(status)));
    QCOMPARE(badge.color, ExpiryTable::statusColor(expiryStatusParse(status)));
    // A batch without a date, a batch number or a supplier.
    QCOMPARE(t->cellAt(1, ExpiryTable::Expiry).text, QStringLiteral("—"));
    QVERIFY(t->cellAt(1, ExpiryTable::Product).second.isEmpty());
    QCOMPARE(t->cellAt(1, ExpiryTable::Supplier).text, QStringLiteral("—"));
    // Status 0, in date, has the success colour.
    QCOMPARE(t->cellAt(1, ExpiryTable::Status).color, c.successColor);
}

void TestStockAlertsPage::expiryFiltersSendTheirKeys()
{
    signIn();
    makePage(StockAlertsPage::expiryTab);
    QTRY_VERIFY(m_page->expiryController()->loaded());
    ErpSegmentedButton *segments = expiryTab()->filterSegments();
    QCOMPARE(segments->count(), 4);
    QCOMPARE(segments->segment(0)->text(), QStringLiteral("需处理"));
    QCOMPARE(segments->segment(3)->text(), QStringLiteral("全部批次"));
    QCOMPARE(segments->selectedIndex(), 0);
    // Counting starts from zero here, so the numbers below are the requests caused by each step in
    // turn: segment, warehouse, typing.
    m_f->server.clearLog();

    QTest::mouseClick(segments->segment(2), Qt::LeftButton);
    QTRY_COMPARE(m_f->server.count("/stock/expire-warning"), 1);
    QCOMPARE(m_f->server.requestsTo("/stock/expire-warning").last().query.value("filter"), QStringLiteral("expired"));
    // Entry 0 stands for all warehouses, so entry 1 is the warehouse with id 1.
    erpChoose(erpChild<QComboBox>(expiryTab(), "stockExpiryWarehouse"), 1);
    QTRY_COMPARE(m_f->server.count("/stock/expire-warning"), 2);
    QCOMPARE(m_f->server.requestsTo("/stock/expire-warning").last().query.value("warehouse_id"), QStringLiteral("1"));

    // Typing waits for the last change, then asks once with the trimmed text.
    erpTypeText(expiryTab()->searchField(), QStringLiteral(" 酸奶"));
    // Shorter than the pause after typing, so the count must still be 2 at this point.
    QTest::qWait(100);
    QCOMPARE(m_f->server.count("/stock/expire-warning"), 2);
    QTRY_COMPARE(m_f->server.count("/stock/expire-warning"), 3);
    QTRY_VERIFY(!m_page->expiryController()->loading());
    const FakeRequest r = m_f->server.requestsTo("/stock/expire-warning").last();
    // The choices add up: the typed search also sends the segment and the warehouse picked before.
    // Comparing the whole list of keys catches an extra key, a missing one and a changed order.
    QCOMPARE(r.wireKeys(), (QStringList{"page", "per_page", "filter", "warehouse_id", "keyword"}));
    QCOMPARE(r.query.value("keyword"), QStringLiteral("酸奶"));
    // Time enough for a second, late request from the same typing to show up if there were one.
    QTest::qWait(400);
    QCOMPARE(m_f->server.count("/stock/expire-warning"), 3);
    // Enter in the field asks nothing the typing has not asked already.
    QTest::keyClick(expiryTab()->searchField(), Qt::Key_Return);
    QTest::qWait(400);
    QCOMPARE(m_f->server.count("/stock/expire-warning"), 3);
}

void TestStockAlertsPage::expiryResetKeepsTheSearchText()
{
    signIn();
    makePage(StockAlertsPage::expiryTab);
    QTRY_VERIFY(m_page->expiryController()->loaded());
    // The same empty state object stays in use and only its texts change, so the pointer is good
    // for the checks after each filter change.
    ErpEmptyState *empty = expiryTab()->listBody()->emptyState();
    QTRY_COMPARE(expiryTab()->listBody()->view(), ErpPagedView::empty);
    QCOMPARE(empty->title(), QStringLiteral("没有临期或过期的货"));
    QCOMPARE(empty->message(), QStringLiteral("效期管理做得不错，没有需要处理的批次"));
    QVERIFY(!empty->showsAction());
    // The reset is offered in the empty state only.
    QVERIFY(erpChild<QWidget>(expiryTab(), "stockExpiryToolbar")->findChildren<QPushButton *>().isEmpty());

    m_f->server.clearLog();
    // Typing comes first and the segment follows within its pause, so two reads are due. A reset
    // clicked between them could be followed by the search coming back.
    erpTypeText(expiryTab()->searchField(), QStringLiteral("馕"));
    QTest::mouseClick(expiryTab()->filterSegments()->segment(3), Qt::LeftButton);
    // The segment reads at once and the typing's own read follows its pause (a segment does not cancel it): both
    // are in before the reset, however slow the machine.
    QTRY_COMPARE(m_f->server.count("/stock/expire-warning"), 2);
    // The count says only that two requests arrived. The keyword shows that the typed text has
    // been applied, and loading() that its answer is in.
    QTRY_VERIFY(m_page->expiryController()->keyword() == QStringLiteral("馕") &&
                !m_page->expiryController()->loading() && m_page->expiryController()->loaded());
    QTRY_COMPARE(empty->title(), QStringLiteral("没有符合条件的批次"));
    QCOMPARE(empty->message(), QStringLiteral("换个筛选条件试试"));
    m_f->server.clearLog();
    QTest::mouseClick(empty->actionButton(), Qt::LeftButton);
    QTRY_COMPARE(m_f->server.count("/stock/expire-warning"), 1);
    QTRY_VERIFY(!m_page->expiryController()->loading());
    // The whole query is compared, which proves that the keyword is gone and no warehouse is sent,
    // and that the filter is back at its first value.
    QCOMPARE(m_f->server.requestsTo("/stock/expire-warning").last().query,
             (QMap<QString, QString>{{"page", "1"}, {"per_page", "20"}, {"filter", "warning"}}));
    QCOMPARE(expiryTab()->filterSegments()->selectedIndex(), 0);
    // The text stays in the field although it no longer filters; only the request drops it.
    QCOMPARE(expiryTab()->searchField()->text(), QStringLiteral("馕"));
    QCOMPARE(empty->title(), QStringLiteral("没有临期或过期的货"));
}

void TestStockAlertsPage::expiryLabelIgnoresASupersededSummary()
{
    // The first answer ("需处理") is slow; the user picks "仅已过期" meanwhile, whose answer lands first.
    constexpr int slowMs = 500;
    signIn();
    // The answer depends on the filter asked for. The slow one has a summary of 9 and 9, so a
    // label that took it would read 18 instead of 1.
    m_f->server.on("GET", "/stock/expire-warning", [](const FakeRequest &r) {
        if (r.query.value("filter") == QStringLiteral("warning"))
            return FakeResponse::json(expiryAnswer({batchJson(1, 1, 5)}, 1, summaryOf(9, 9))).delayed(slowMs);
        return FakeResponse::json(expiryAnswer({batchJson(2, 2, -1)}, 1, summaryOf(0, 1)));
    });
    makePage(StockAlertsPage::expiryTab);
    // The slow request must have reached the server before the click, or there would be no earlier
    // answer to overtake.
    QTRY_COMPARE(m_f->server.count("/stock/expire-warning"), 1);
    QTest::mouseClick(expiryTab()->filterSegments()->segment(2), Qt::LeftButton);
    // loaded() can become true here only through the second answer, as the first is still held
    // back.
    QTRY_VERIFY(m_page->expiryController()->loaded() && !m_page->expiryController()->loading());
    QCOMPARE(m_page->tabBar()->tabText(StockAlertsPage::expiryTab), QStringLiteral("临期效期（1）"));
    // Counted from here, the wait is longer than the whole delay of the first answer, so that
    // answer has arrived when the label is read again.
    QTest::qWait(slowMs + 300); // the slow answer lands
    QCOMPARE(m_page->tabBar()->tabText(StockAlertsPage::expiryTab), QStringLiteral("临期效期（1）"));
    QCOMPARE(erpChild<ErpStatCard>(expiryTab(), "stockExpiryStatExpired")->value(), QStringLiteral("1"));
    QCOMPARE(erpChild<ErpStatCard>(expiryTab(), "stockExpiryStatNear")->value(), QStringLiteral("0"));
}

// Clicks one of the buttons at the end of a rule's row: action 0 edits, action 1 deletes.
void TestStockAlertsPage::clickRuleStep(int row, int action)
{
    AlertRuleTable *table = rulesTab()->table();
    // The click goes to a place on the screen, so the cell has to be scrolled into view first.
    table->scrollTo(table->model()->index(row, AlertRuleTable::Steps));
    erpClickTableAction(table, row, AlertRuleTable::Steps, action);
}

void TestStockAlertsPage::rulesFiguresAndCells()
{
    signIn();
    // Each rule covers a gap in the data: rule 1 reorders automatically without quantity or days,
    // rule 2 has an upper limit of 0 and is stopped, rule 3 has no product object, and rule 4 has
    // a category.
    m_rules.rows = {
        ruleJson(1, {{"min_quantity", 12.6}, {"max_quantity", 120}, {"auto_reorder", true}}),
        ruleJson(2, {{"max_quantity", 0},
                     {"auto_reorder", true},
                     {"reorder_quantity", 50},
                     {"reorder_trigger_days", 3},
                     {"status", 0}}),
        ruleJson(3, {{"product", QJsonValue::Null}, {"product_id", 12}, {"reorder_quantity", 20}}),
        ruleJson(4, {{"product", QJsonObject{{"name", "馕"}, {"category", QJsonObject{{"name", "主食"}}}}}}),
    };
    makePage(StockAlertsPage::rulesTab);
    QTRY_COMPARE(rulesTab()->table()->rowCount(), 4);
    QCOMPARE(erpChild<ErpStatCard>(rulesTab(), "stockAlertRuleStatTotal")->value(), QStringLiteral("4"));
    auto *enabled = erpChild<ErpStatCard>(rulesTab(), "stockAlertRuleStatEnabled");
    // Only rule 2 has status 0. The other three send no status, and a rule without one counts as
    // enabled.
    QCOMPARE(enabled->value(), QStringLiteral("3"));
    QCOMPARE(enabled->suffix(), QStringLiteral("本页"));
    QCOMPARE(enabled->accent().rgba(), 0xFF15803Du);
    auto *autoCard = erpChild<ErpStatCard>(rulesTab(), "stockAlertRuleStatAuto");
    // Rules 1 and 2 reorder automatically. Rule 2 counts although it is stopped, and rule 3 does
    // not although it has a reorder quantity.
    QCOMPARE(autoCard->value(), QStringLiteral("2"));
    QCOMPARE(autoCard->accent().rgba(), 0xFF0369A1u);
    QCOMPARE(erpChild<QLabel>(rulesTab(), "stockAlertRuleNote")->text(),
             QStringLiteral("规则按「商品」维度生效，不区分仓库 —— 一个商品只能有一条规则。"));

    const ErpSemanticColors &c = ErpTheme::semantic();
    AlertRuleTable *t = rulesTab()->table();
    // Limits are shown as whole numbers, rounded: 12.6 becomes 13.
    QCOMPARE(t->cellAt(0, AlertRuleTable::Min).text, QStringLiteral("< 13"));
    QCOMPARE(t->cellAt(0, AlertRuleTable::Max).text, QStringLiteral("> 120"));
    // An upper limit of 0 and one that is absent, as in rule 3, both mean no limit.
    QCOMPARE(t->cellAt(1, AlertRuleTable::Max).text, QStringLiteral("不限"));
    QCOMPARE(t->cellAt(1, AlertRuleTable::Max).color, c.textFaint);
    QCOMPARE(t->cellAt(2, AlertRuleTable::Max).text, QStringLiteral("不限"));
    // On without a quantity and without days; on with both; off.
    QCOMPARE(t->cellAt(0, AlertRuleTable::Reorder).text, QStringLiteral("补 0"));
    QCOMPARE(t->cellAt(0, AlertRuleTable::Reorder).color, c.infoColor);
    QCOMPARE(t->cellAt(1, AlertRuleTable::Reorder).text, QStringLiteral("补 50 · 提前 3 天"));
    // Rule 3 has a quantity of 20 but automatic reordering is not on, so the quantity is not
    // shown.
    QCOMPARE(t->cellAt(2, AlertRuleTable::Reorder).text, QStringLiteral("—"));
    QCOMPARE(t->cellAt(0, AlertRuleTable::Status).text, QStringLiteral("已启用"));
    QCOMPARE(t->cellAt(0, AlertRuleTable::Status).color, c.successColor);
    QCOMPARE(t->cellAt(1, AlertRuleTable::Status).text, QStringLiteral("已停用"));
    QCOMPARE(t->cellAt(1, AlertRuleTable::Status).color, c.textFaint);
    // Without a product object the cell falls back to the product's number.
    QCOMPARE(t->cellAt(2, AlertRuleTable::Product).text, QStringLiteral("商品 #12"));
    QCOMPARE(t->cellAt(3, AlertRuleTable::Product).text, QStringLiteral("馕"));
    QCOMPARE(t->cellAt(3, AlertRuleTable::Product).second, QStringLiteral("主食"));
    const ErpCell steps = t->cellAt(0, AlertRuleTable::Steps);
    QCOMPARE(steps.actions.size(), 2);
    QCOMPARE(steps.actions.at(0).toolTip, QStringLiteral("编辑"));
    QCOMPARE(steps.actions.at(1).toolTip, QStringLiteral("删除"));
    QCOMPARE(steps.actions.at(1).color, c.dangerColor);
}

void TestStockAlertsPage::ruleRemovalAsksThenDeletes()
{
    signIn();
    m_rules.rows = {ruleJson(1, {}), ruleJson(3, {{"product", QJsonValue::Null}, {"product_id", 12}})};
    // The row is taken out before the delayed answer goes back, so the reload that follows finds
    // one rule. The position is fixed: row 1 is rule 3, and the handler is meant to run once.
    m_f->server.on("DELETE", "/stock-alert-rules/3", [this](const FakeRequest &) {
        m_rules.rows.removeAt(1);
        return FakeResponse::json(QJsonObject{{"message", "ok"}}).delayed(200);
    });
    makePage(StockAlertsPage::rulesTab);
    QTRY_COMPARE(rulesTab()->table()->rowCount(), 2);
    m_f->server.clearLog();

    // Cancelled: nothing is sent.
    clickRuleStep(1, 1);
    ErpConfirmDialog *question = nullptr;
    // The assignment sits inside the wait so that each try looks for the dialog again and the last
    // one found is kept.
    QTRY_VERIFY((question = erpShownDialog<ErpConfirmDialog>()));
    QStringList texts;
    // The title's label is not reached by a name of its own, so the texts of all labels are
    // gathered and searched.
    for (const QLabel *label : question->findChildren<QLabel *>())
        texts << label->text();
    QVERIFY(texts.contains(QStringLiteral("删除这条预警规则？")));
    QCOMPARE(question->messageLabel()->text(), QStringLiteral("删除后「商品 #12」不再触发库存预警。"));
    QCOMPARE(question->confirmButton()->text(), QStringLiteral("删除"));
    question->reject();
    QTRY_VERIFY(!erpShownDialog<ErpConfirmDialog>());
    // Gives a request wrongly sent after the cancel time to reach the log.
    QTest::qWait(50);
    QCOMPARE(m_f->server.count("/stock-alert-rules/3") + m_f->server.count("/stock-alert-rules"), 0);

    clickRuleStep(1, 1);
    QTRY_VERIFY((question = erpShownDialog<ErpConfirmDialog>()));
    QTest::mouseClick(question->confirmButton(), Qt::LeftButton);
    QTRY_COMPARE(m_f->server.count("/stock-alert-rules/3", "DELETE"), 1);
    // The rule's buttons wait while its removal runs.
    QVERIFY(m_page->rulesController()->isBusy(3));
    QVERIFY(!rulesTab()->table()->cellAt(1, AlertRuleTable::Steps).actions.at(1).enabled);
    QVERIFY(rulesTab()->table()->cellAt(0, AlertRuleTable::Steps).actions.at(1).enabled);
    QTRY_COMPARE(rulesTab()->table()->rowCount(), 1);
    QCOMPARE(m_f->server.count("/stock-alert-rules/3", "DELETE"), 1);
    // The log was cleared after the first load, so this one GET is the reload after the removal.
    QCOMPARE(m_f->server.count("/stock-alert-rules", "GET"), 1);
    QCOMPARE(snack(), QString()); // a removal says nothing more
}

void TestStockAlertsPage::failedRuleRemovalIsSaid()
{
    signIn();
    m_rules.rows = {ruleJson(1, {})};
    // A refusal with a message of its own; that text is what the user has to see.
    m_f->server.onJson("DELETE", "/stock-alert-rules/1", QJsonObject{{"message", "规则正在使用中"}}, 422);
    makePage(StockAlertsPage::rulesTab);
    QTRY_COMPARE(rulesTab()->table()->rowCount(), 1);
    m_f->server.clearLog();
    clickRuleStep(0, 1);
    ErpConfirmDialog *question = nullptr;
    QTRY_VERIFY((question = erpShownDialog<ErpConfirmDialog>()));
    QTest::mouseClick(question->confirmButton(), Qt::LeftButton);
    QTRY_COMPARE(snack(), QStringLiteral("规则正在使用中"));
    // A failed removal does not reload the list. The row stays as it was and its button becomes
    // usable again, so the user can retry.
    QCOMPARE(m_f->server.count("/stock-alert-rules", "GET"), 0);
    QCOMPARE(rulesTab()->table()->rowCount(), 1);
    QVERIFY(rulesTab()->table()->cellAt(0, AlertRuleTable::Steps).actions.at(1).enabled);
}

void TestStockAlertsPage::savedRuleIsSaidOverTheReadList()
{
    signIn();
    m_rules.rows = {ruleJson(1, {})};
    m_f->server.onJson("GET", "/products",
                       QJsonObject{{"data", QJsonArray{QJsonObject{{"id", 101}, {"name", "商品101"}},
                                                       QJsonObject{{"id", 150}, {"name", "奶茶"}}}}});
    // The new rule is added to the fake's rows under the product id that was posted, so it reaches
    // the table only if the page reads the list again after saving.
    m_f->server.on("POST", "/stock-alert-rules", [this](const FakeRequest &r) {
        m_rules.rows.append(ruleJson(2, {{"product_id", r.json().value("product_id")}}));
        return FakeResponse::json(QJsonObject{{"data", QJsonObject{{"id", 2}}}}, 201);
    });
    makePage(StockAlertsPage::rulesTab);
    QTRY_COMPARE(rulesTab()->table()->rowCount(), 1);
    QTest::mouseClick(erpChild<QPushButton>(rulesTab(), "stockAlertRuleNew"), Qt::LeftButton);
    AlertRuleDialog *dialog = nullptr;
    QTRY_VERIFY((dialog = erpShownDialog<AlertRuleDialog>()));
    // The product box is filled from /products, so it cannot be checked or used until that answer
    // is in.
    QTRY_VERIFY(!dialog->loadingProducts());
    auto *product = erpChild<QComboBox>(dialog, "alertRuleProduct");
    QCOMPARE(product->count(), 1); // 101 already has its rule
    product->setCurrentIndex(0);
    erpChild<QLineEdit>(dialog, "alertRuleMin")->setText("3");
    QTest::mouseClick(dialog->submitButton(), Qt::LeftButton);
    QTRY_COMPARE(snack(), QStringLiteral("预警规则已保存"));
    // Compared without waiting: by the time the message shows, the list has been read again and
    // holds both rules.
    QCOMPARE(rulesTab()->table()->rowCount(), 2);
    QCOMPARE(erpChild<ErpStatCard>(rulesTab(), "stockAlertRuleStatTotal")->value(), QStringLiteral("2"));

    // Editing opens on the row's rule.
    clickRuleStep(0, 0);
    QTRY_VERIFY((dialog = erpShownDialog<AlertRuleDialog>()));
    // Row 0 has a rule, so the same dialog class opens in its editing form, while the button for a
    // new rule opened it blank.
    QVERIFY(dialog->isEditing());
    QCOMPARE(dialog->titleLabel()->text(), QStringLiteral("编辑预警规则"));
    dialog->reject();
}

void TestStockAlertsPage::rulesEmptyStateOpensTheEditor()
{
    signIn();
    // init left the rules without rows, so the first load ends in the empty state.
    makePage(StockAlertsPage::rulesTab);
    QTRY_COMPARE(rulesTab()->listBody()->view(), ErpPagedView::empty);
    ErpEmptyState *empty = rulesTab()->listBody()->emptyState();
    QCOMPARE(empty->title(), QStringLiteral("还没有预警规则"));
    QCOMPARE(empty->message(), QStringLiteral("给关键商品设个下限，库存掉到这个数以下就会提醒你补货"));
    QTest::mouseClick(empty->actionButton(), Qt::LeftButton);
    AlertRuleDialog *dialog = nullptr;
    QTRY_VERIFY((dialog = erpShownDialog<AlertRuleDialog>()));
    QVERIFY(!dialog->isEditing());
    // Closes the dialog before the window that it was opened over is taken down.
    dialog->reject();
}

void TestStockAlertsPage::rulesPageOnByScrollingOnce()
{
    signIn();
    // Pages hold 20 rules, so 45 make two full pages and a rest of 5. After one more page the
    // table must hold 40, which also shows that the third page was not fetched.
    for (int i = 1; i <= 45; ++i)
        m_rules.rows.append(ruleJson(i, {}));
    makePage(StockAlertsPage::rulesTab);
    QTRY_COMPARE(rulesTab()->listBody()->view(), ErpPagedView::rows);
    QScrollBar *bar = rulesTab()->table()->verticalScrollBar();
    QTRY_VERIFY(bar->maximum() > 0);
    m_f->server.clearLog();
    // Slowed only after the first page is in, so that the scrolling below happens while the second
    // is loading.
    m_rules.delayMs = 300;
    bar->setValue(bar->maximum());
    QTRY_VERIFY(m_page->rulesController()->loadingMore());
    bar->setValue(bar->maximum() - 1); // further scrolling while the page loads asks nothing more
    bar->setValue(bar->maximum());
    QTRY_COMPARE(rulesTab()->table()->rowCount(), 40);
    // One request in spite of reaching the end twice, and it asked for page 2.
    QCOMPARE(m_f->server.count("/stock-alert-rules"), 1);
    QCOMPARE(m_f->server.requestsTo("/stock-alert-rules").first().query.value("page"), QStringLiteral("2"));
}

void TestStockAlertsPage::failedReloadKeepsTheRowsAndSaysSo()
{
    signIn();
    makePage();
    QTRY_COMPARE(lowTab()->table()->rowCount(), 4);
    // Set after the first load succeeded. A first load that fails shows the error view, but here
    // there are rows to keep, so the failure is told in a toast instead.
    m_low.failNext = 1;
    ERP_AWAIT(m_page->lowController()->refresh());
    QCOMPARE(lowTab()->listBody()->view(), ErpPagedView::rows);
    QCOMPARE(lowTab()->table()->rowCount(), 4);
    QCOMPARE(snack(), QStringLiteral("服务繁忙"));
    // The card keeps the last known total; the dash is for a list that has never loaded.
    QCOMPARE(erpChild<ErpStatCard>(lowTab(), "stockLowStatShort")->value(), QStringLiteral("4"));
}

// Widgets need a full application object, unlike the controller tests, which run without a GUI.
QTEST_MAIN(TestStockAlertsPage)
#include "tst_stock_alerts_page.moc"
