/*
 * Exercises the stock overview page against a fake server: filters, paging, the figures, cell
 * contents, and the row actions that open the adjust dialog and the product's ledger. init()
 * prepares 45 rows whose quantities repeat every five; makePage() signs in and shows the page,
 * whose controller loads them through m_stock. Warehouse and search go to the server while the
 * view only narrows loaded rows, and the tests tell the two apart by counting requests after
 * clearLog(). Answers arrive through the event loop and are waited for; view changes are checked
 * at once.
 */
#include "app/screens/stock/stock_logs_page.h"
#include "app/screens/stock/stock_overview_page.h"
#include "app/screens/stock/stock_table.h"
#include "app/state/stock/stock_list_controller.h"
#include "app/state/stock/stock_log_controller.h"
#include "erp_ui/components/erp_empty_state.h"
#include "erp_ui/components/erp_paged_list.h"
#include "erp_ui/components/erp_stat_card.h"
#include "erp_ui/components/erp_toast.h"
#include "erp_ui/layout/erp_page_route.h"
#include "erp_ui/tokens/erp_theme.h"
#include "fake_paged_resource.h"
#include "session_fixture.h"
#include "table_actions.h"
#include "widget_finders.h"
#include "widget_input.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QtTest>

// The slots share m_f, m_stock and m_page, which init() and cleanup() renew around each of them. A
// slot that needs special rows, a delay or a failure in the first load sets m_stock before it
// calls makePage(), because showing the page starts that load.
class TestStockOverviewPage : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void firstLoadFillsToolbarSummaryTableAndFooter();
    void toolbarSendsOnlyTheServerFilters();
    void viewNarrowsLoadedRowsWithoutARequest();
    void emptyStatesFollowTheFilters();
    void failedFirstLoadShowsTheErrorWithRetry();
    void failuresAfterRowsKeepThemAndSayWhy();
    void warehouseChosenDuringALoadWins();
    void actionsWaitForARefreshNotForANextPage();
    void cellsShowSignsColoursAndDashes();
    void productColumnTakesTheSpareWidth();
    void adjustLocksTheRowAndConfirmsAfterTheRefresh();
    void ledgerOfARowIsPushedForItsProduct();

private:
    void makePage(QSize size = QSize(1280, 800));
    ErpPagedView view() const { return m_page->listBody()->view(); }
    QString toast() const;
    // Row and column count from 0 among the rows shown, so an active view changes which record a
    // row number means. Column 9 holds the actions: 0 opens the ledger, 1 the adjust dialog.
    void clickAction(int row, int column, int action);

    std::unique_ptr<SessionFixture> m_f;
    FakePagedResource m_stock;
    // Borrowed, not owned: makePage() sets it, and cleanup() drops it before the fixture ends.
    StockOverviewPage *m_page = nullptr;
};

namespace {
// Row i: quantity i % 5 − 1 (0, 1, 2, 3, −1 repeating), value 10 × quantity, warehouse 1 or 2 by parity.
QJsonObject stockJson(int i)
{
    // For i = 7 this gives 7 % 5 − 1 = 1, a value of 10, product 107 and warehouse 7 % 2 + 1 = 2.
    // Odd rows belong to warehouse 2 and even ones to warehouse 1, 23 and 22 of the 45. Quantities
    // are sent as numbers, prices and values as strings, and the page has to read both.
    const int q = i % 5 - 1;
    return QJsonObject{{"id", i},
                       {"product_id", 100 + i},
                       {"warehouse_id", i % 2 + 1},
                       {"quantity", q},
                       {"product_name", QStringLiteral("商品%1").arg(i)},
                       {"product_sku", "500g"},
                       {"warehouse_name", i % 2 ? "旗舰店前仓" : "米东总仓"},
                       {"purchase_price", "10.00"},
                       {"sale_price", "15.00"},
                       {"total_value", QString::number(q * 10)}};
}

// The filters of a list request: its query but the paging.
QList<int> positions(StockTable *table)
{
    QList<int> out;
    for (const StockTableRow &r : table->rows())
        out << r.position;
    return out;
}

QList<qint64> ids(StockTable *table)
{
    QList<qint64> out;
    for (const StockTableRow &r : table->rows())
        out << r.row.id;
    return out;
}
} // namespace

void TestStockOverviewPage::init()
{
    m_f = std::make_unique<SessionFixture>();
    m_stock = FakePagedResource{};
    m_stock.failure = FakeResponse::json(QJsonObject{{"message", "库存服务维护中"}}, 422);
    // Both filters have to match, and a key missing from the query reads as an empty string that
    // lets the row through. The search is a plain substring match on the name: "商品 1" with its
    // blank finds nothing among names like 商品1, so the toolbar test looks at the request and not
    // at the rows.
    m_stock.filter = [](const QJsonObject &row, const FakeRequest &r) {
        const QString warehouse = r.query.value("warehouse_id");
        const QString search = r.query.value("search");
        return (warehouse.isEmpty() || QString::number(row.value("warehouse_id").toInt()) == warehouse) &&
               (search.isEmpty() || row.value("product_name").toString().contains(search));
    };
    for (int i = 1; i <= 45; ++i)
        m_stock.rows.append(stockJson(i));
    // Tests go on changing rows, delayMs and failNext after this and expect the next answers to
    // follow, so m_stock itself has to stay the source of the answers.
    m_stock.install(m_f->server, "/stock");
    m_f->server.onJson("GET", "/master/warehouses",
                       QJsonObject{{"data", QJsonArray{QJsonObject{{"id", 1}, {"name", "米东总仓"}},
                                                       QJsonObject{{"id", 2}, {"name", "旗舰店前仓"}}}}});
    // Saving succeeds but changes no row in m_stock: the reload after it brings the same
    // quantities, and the tests can check the order of events but not a new figure.
    m_f->server.onJson("POST", "/stock/adjust", QJsonObject{{"message", "库存已调整"}});
    // The ledger opened from a row sends its own list request. An empty page is enough, as only
    // the query is checked there.
    m_f->server.onJson("GET", "/stock-transactions", FakePagedResource::envelope({}, 1, 1, 0));
}

void TestStockOverviewPage::cleanup()
{
    m_page = nullptr;
    m_f.reset();
}

void TestStockOverviewPage::makePage(QSize size)
{
    // Signing in comes first because the page is built for a session and sends its requests once
    // it is shown.
    QVERIFY(m_f->signIn());
    m_page = m_f->show<StockOverviewPage>(size);
}

QString TestStockOverviewPage::toast() const
{
    ErpToastHost *host = m_f->toasts();
    return host && host->isShowing() ? host->currentText() : QString();
}

void TestStockOverviewPage::clickAction(int row, int column, int action)
{
    StockTable *table = m_page->table();
    // The click is aimed at a place inside the table, so the cell has to be scrolled into view
    // first; a lower row may lie outside it.
    table->scrollTo(table->model()->index(row, column));
    erpClickTableAction(table, row, column, action);
}

void TestStockOverviewPage::firstLoadFillsToolbarSummaryTableAndFooter()
{
    // Keeps the first page on its way for 300 ms, long enough to check the placeholders and the
    // disabled buttons.
    m_stock.delayMs = 300;
    makePage();
    // While the first page is on its way: skeleton, placeholder figures, both actions disabled.
    QCOMPARE(view(), ErpPagedView::skeleton);
    QTRY_VERIFY_WITH_TIMEOUT(m_page->controller()->loading(), 2000);
    QVERIFY(erpChild<ErpStatCard>(m_page, "stockOverviewStatRows")->isLoading());
    QVERIFY(!erpChild<QPushButton>(m_page, "stockOverviewAdjust")->isEnabled());
    QVERIFY(!erpChild<QPushButton>(m_page, "stockOverviewRefresh")->isEnabled());
    QTRY_COMPARE_WITH_TIMEOUT(view(), ErpPagedView::rows, 3000);

    // One request for the warehouses, then one for the first page. The whole query is compared, so
    // a filter sent by mistake fails here.
    const auto log = m_f->server.requests();
    QCOMPARE(log.size(), 2);
    QCOMPARE(log.at(0).path, QStringLiteral("/master/warehouses"));
    QCOMPARE(log.at(1).path, QStringLiteral("/stock"));
    QCOMPARE(log.at(1).query, (QMap<QString, QString>{{"page", "1"}, {"per_page", "20"}}));

    auto *warehouse = erpChild<QComboBox>(m_page, "stockOverviewWarehouse");
    QCOMPARE(warehouse->count(), 3);
    QCOMPARE(warehouse->itemText(0), QStringLiteral("全部仓库"));
    QCOMPARE(warehouse->itemText(2), QStringLiteral("旗舰店前仓"));
    QVERIFY(erpChild<QPushButton>(m_page, "stockOverviewAdjust")->isEnabled());
    QVERIFY(!erpShownIn(erpChild<QPushButton>(m_page, "stockOverviewClearFilters"), m_page));

    // Rows 1..20: four of each quantity −1, 0, 1, 2, 3, values 10 × quantity.
    auto *rows = erpChild<ErpStatCard>(m_page, "stockOverviewStatRows");
    QVERIFY(!rows->isLoading());
    QCOMPARE(rows->value(), QStringLiteral("20"));
    QCOMPARE(rows->suffix(), QStringLiteral("共 45 条"));
    // Five rows in a run are worth 10 × (−1 + 0 + 1 + 2 + 3) = 50, and the 20 loaded rows hold
    // four such runs, so 200.00. Negative stock counts with its sign.
    QCOMPARE(erpChild<ErpStatCard>(m_page, "stockOverviewStatValue")->value(), QStringLiteral("200.00"));
    auto *negative = erpChild<ErpStatCard>(m_page, "stockOverviewStatNegative");
    QCOMPARE(negative->value(), QStringLiteral("4"));
    QCOMPARE(negative->suffix(), QStringLiteral("需立即盘点"));
    QCOMPARE(negative->accent().rgba(), 0xFFC62828u);
    auto *zero = erpChild<ErpStatCard>(m_page, "stockOverviewStatZero");
    QCOMPARE(zero->suffix(), QStringLiteral("可能需补货"));
    QCOMPARE(zero->accent().rgba(), 0xFFB45309u);

    QCOMPARE(m_page->table()->rowCount(), 20);
    QCOMPARE(erpChild<QLabel>(m_page, "stockOverviewFooterText")->text(), QStringLiteral("共 45 条记录 · 已加载 20"));
    QVERIFY(erpShownIn(erpChild<QPushButton>(m_page, "stockOverviewLoadMore"), m_page));

    // The figures count every loaded page; the last page hides "加载更多".
    QTest::mouseClick(erpChild<QPushButton>(m_page, "stockOverviewLoadMore"), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(m_page->table()->rowCount(), 40, 3000);
    QCOMPARE(rows->value(), QStringLiteral("40"));
    // The numbering runs on across pages and does not start again at 1 on the second.
    QCOMPARE(positions(m_page->table()).last(), 40);
    // The third page brings only rows 41..45. With all 45 loaded there is nothing more to ask for,
    // and the button goes.
    m_page->controller()->loadMore();
    QTRY_COMPARE_WITH_TIMEOUT(m_page->table()->rowCount(), 45, 3000);
    QVERIFY(!erpShownIn(erpChild<QPushButton>(m_page, "stockOverviewLoadMore"), m_page));
}

void TestStockOverviewPage::toolbarSendsOnlyTheServerFilters()
{
    makePage();
    QTRY_COMPARE_WITH_TIMEOUT(view(), ErpPagedView::rows, 3000);
    m_f->server.clearLog();

    // Blanks only: a filter on the page ("清空筛选" shows), nothing sent to the server.
    auto *search = erpChild<QLineEdit>(m_page, "stockOverviewSearch");
    // Both keystrokes fall into one debounce, so a single reload is expected for them.
    QTest::keyClicks(search, "  ");
    QTRY_COMPARE_WITH_TIMEOUT(m_f->server.count("/stock"), 1, 2000);
    QCOMPARE(m_f->server.requestsTo("/stock").last().filterPairs(), QStringList{});
    QVERIFY(erpShownIn(erpChild<QPushButton>(m_page, "stockOverviewClearFilters"), m_page));

    // Typed, then Enter: the keyword trimmed, its inner blank kept.
    erpTypeText(search, "商品 1 ");
    QTest::keyClick(search, Qt::Key_Return);
    QTRY_COMPARE_WITH_TIMEOUT(m_f->server.count("/stock"), 2, 2000);
    QCOMPARE(m_f->server.requestsTo("/stock").last().query.value("search"), QStringLiteral("商品 1"));
    // The typing's own reload follows after the debounce, with the same keyword.
    QTRY_COMPARE_WITH_TIMEOUT(m_f->server.count("/stock"), 3, 2000);
    QCOMPARE(m_f->server.requestsTo("/stock").last().query.value("search"), QStringLiteral("商品 1"));

    // A warehouse at once; the same one again sends nothing.
    QTRY_VERIFY_WITH_TIMEOUT(!m_page->controller()->loading(), 2000);
    // Taken only when nothing is loading any more, so the debounced reload is behind us and cannot
    // be mistaken for the one the warehouse causes.
    const int before = m_f->server.count("/stock");
    auto *warehouse = erpChild<QComboBox>(m_page, "stockOverviewWarehouse");
    erpChoose(warehouse, 2);
    QTRY_COMPARE_WITH_TIMEOUT(m_f->server.count("/stock"), before + 1, 2000);
    QCOMPARE(m_f->server.requestsTo("/stock").last().query.value("warehouse_id"), QStringLiteral("2"));
    QTRY_VERIFY_WITH_TIMEOUT(!m_page->controller()->loading(), 2000);
    erpChoose(warehouse, 2);
    // Nothing can be waited for when no request is expected; 400 ms leaves time for a late one to
    // be counted.
    QTest::qWait(400);
    QCOMPARE(m_f->server.count("/stock"), before + 1);

    // "清空筛选" empties the field and reloads without any filter.
    QTest::mouseClick(erpChild<QPushButton>(m_page, "stockOverviewClearFilters"), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(m_f->server.count("/stock"), before + 2, 2000);
    QCOMPARE(m_f->server.requestsTo("/stock").last().filterPairs(), QStringList{});
    QCOMPARE(search->text(), QString());
    QCOMPARE(warehouse->currentIndex(), 0);
}

void TestStockOverviewPage::viewNarrowsLoadedRowsWithoutARequest()
{
    makePage();
    QTRY_COMPARE_WITH_TIMEOUT(view(), ErpPagedView::rows, 3000);
    m_page->controller()->loadMore();
    QTRY_COMPARE_WITH_TIMEOUT(m_page->table()->rowCount(), 40, 3000);
    m_f->server.clearLog();

    // The checks below follow without a wait, since a view works on rows already loaded and is
    // applied within the click. −1 needs i % 5 = 0, which holds for 8 of the 40 loaded rows.
    QTest::mouseClick(erpChild<QWidget>(m_page, "stockOverviewViewNegative"), Qt::LeftButton);
    // Rows 5, 10, …, 40 hold −1; numbered from 1 among the shown rows.
    QCOMPARE(ids(m_page->table()), (QList<qint64>{5, 10, 15, 20, 25, 30, 35, 40}));
    QCOMPARE(positions(m_page->table()), (QList<int>{1, 2, 3, 4, 5, 6, 7, 8}));
    QCOMPARE(erpChild<QLabel>(m_page, "stockOverviewFooterText")->text(),
             QStringLiteral("当前视图 8 条 · 已加载 40/45"));
    // The figures stay over every loaded row.
    QCOMPARE(erpChild<ErpStatCard>(m_page, "stockOverviewStatRows")->value(), QStringLiteral("40"));
    QVERIFY(erpShownIn(erpChild<QPushButton>(m_page, "stockOverviewClearFilters"), m_page));

    // A tap on a figure card picks its view; a next page joins the view as it comes.
    QTest::mouseClick(erpChild<ErpStatCard>(m_page, "stockOverviewStatZero"), Qt::LeftButton);
    QCOMPARE(m_page->controller()->view(), StockViewFilter::zero);
    QCOMPARE(ids(m_page->table()), (QList<qint64>{1, 6, 11, 16, 21, 26, 31, 36}));
    // The server knows nothing of the view, so the last page comes whole with rows 41..45. Of
    // these only 41 has the quantity 41 % 5 − 1 = 0, so the view grows from 8 rows to 9 while all
    // five are loaded.
    m_page->controller()->loadMore();
    QTRY_COMPARE_WITH_TIMEOUT(m_page->table()->rowCount(), 9, 3000);
    QCOMPARE(m_page->table()->rows().last().row.id, 41);
    QCOMPARE(m_page->table()->rows().last().position, 9);
    QCOMPARE(m_f->server.count("/stock"), 1); // only the next page

    QTest::mouseClick(erpChild<QWidget>(m_page, "stockOverviewViewAll"), Qt::LeftButton);
    QCOMPARE(m_page->table()->rowCount(), 45);
    QCOMPARE(erpChild<QLabel>(m_page, "stockOverviewFooterText")->text(), QStringLiteral("共 45 条记录 · 已加载 45"));
}

void TestStockOverviewPage::emptyStatesFollowTheFilters()
{
    // No negative row at all: the view counts as a filter.
    m_stock.rows = {stockJson(1), stockJson(2)};
    // The two rows hold 0 and 1, so the negative view is empty although 2 of 2 rows are loaded.
    // That case has a message of its own, different from the one for a search below.
    makePage();
    QTRY_COMPARE_WITH_TIMEOUT(view(), ErpPagedView::rows, 3000);
    QTest::mouseClick(erpChild<QWidget>(m_page, "stockOverviewViewNegative"), Qt::LeftButton);
    QCOMPARE(view(), ErpPagedView::empty);
    // The one empty state widget serves the later cases too: its texts and its action are read
    // again below through the same pointers.
    ErpEmptyState *empty = m_page->listBody()->emptyState();
    QCOMPARE(empty->title(), QStringLiteral("没有符合条件的库存记录"));
    QCOMPARE(empty->message(), QStringLiteral("当前没有负库存，账实看起来是对得上的"));
    QCOMPARE(erpChild<QLabel>(m_page, "stockOverviewFooterText")->text(), QStringLiteral("当前视图 0 条 · 已加载 2/2"));
    QTest::mouseClick(erpChild<QWidget>(m_page, "stockOverviewViewZero"), Qt::LeftButton);
    QCOMPARE(view(), ErpPagedView::rows); // row 1 holds 0

    // A search that finds nothing; the empty state's action clears the field too.
    auto *search = erpChild<QLineEdit>(m_page, "stockOverviewSearch");
    // Back to all rows first: with a view still chosen, an empty list could be put down to the
    // view and not to the search.
    QTest::mouseClick(erpChild<QWidget>(m_page, "stockOverviewViewAll"), Qt::LeftButton);
    erpTypeText(search, "核桃");
    QTest::keyClick(search, Qt::Key_Return);
    QTRY_COMPARE_WITH_TIMEOUT(view(), ErpPagedView::empty, 3000);
    QCOMPARE(empty->message(), QStringLiteral("试试放宽筛选条件，或清空搜索关键词"));
    auto *action = erpChild<QPushButton>(empty, "erpEmptyAction");
    QVERIFY(erpShownIn(action, m_page));
    QTest::mouseClick(action, Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(view(), ErpPagedView::rows, 3000);
    QCOMPARE(search->text(), QString());

    // Nothing in stock and no filter: no action.
    m_stock.rows.clear();
    // The empty state's action has removed the search, so this refresh goes out without a filter,
    // and an empty answer means that there is no stock at all.
    m_page->controller()->refresh();
    QTRY_COMPARE_WITH_TIMEOUT(view(), ErpPagedView::empty, 3000);
    QCOMPARE(empty->title(), QStringLiteral("还没有库存记录"));
    QCOMPARE(empty->message(), QStringLiteral("采购入库后库存会出现在这里"));
    QVERIFY(!erpShownIn(action, m_page));
}

void TestStockOverviewPage::failedFirstLoadShowsTheErrorWithRetry()
{
    // Only the first list request fails. The warehouses are served from another path and still
    // load, and the retry is the second list request, which succeeds.
    m_stock.failNext = 1;
    makePage();
    QTRY_COMPARE_WITH_TIMEOUT(view(), ErpPagedView::error, 3000);
    QCOMPARE(erpChild<QLabel>(m_page, "stockOverviewErrorText")->text(), QStringLiteral("库存服务维护中"));
    QCOMPARE(toast(), QString()); // said in place, once
    QTest::mouseClick(erpChild<QPushButton>(m_page, "stockOverviewRetry"), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(view(), ErpPagedView::rows, 3000);
    QCOMPARE(m_page->table()->rowCount(), 20);
}

void TestStockOverviewPage::failuresAfterRowsKeepThemAndSayWhy()
{
    makePage();
    QTRY_COMPARE_WITH_TIMEOUT(view(), ErpPagedView::rows, 3000);

    // A failed next page: the rows stay, the failure is said, the next try asks for the same page.
    m_stock.failNext = 1;
    m_page->controller()->loadMore();
    // The toast appears once the failure has been handled, so the checks after this wait see the
    // state that remains.
    QTRY_COMPARE_WITH_TIMEOUT(toast(), QStringLiteral("库存服务维护中"), 3000);
    QCOMPARE(view(), ErpPagedView::rows);
    QCOMPARE(m_page->table()->rowCount(), 20);

    // A failed refresh: the same.
    ErpToast::info(m_page, QStringLiteral("占位")); // replaced by the next failure
    // The placeholder toast above is needed because the failed next page left a toast with the
    // same words; the wait below could otherwise end on that old one.
    m_stock.failNext = 1;
    QTest::mouseClick(erpChild<QPushButton>(m_page, "stockOverviewRefresh"), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(toast(), QStringLiteral("库存服务维护中"), 3000);
    QCOMPARE(view(), ErpPagedView::rows);
    QCOMPARE(m_page->table()->rowCount(), 20);
    QCOMPARE(erpChild<ErpStatCard>(m_page, "stockOverviewStatRows")->value(), QStringLiteral("20"));
}

void TestStockOverviewPage::warehouseChosenDuringALoadWins()
{
    makePage();
    QTRY_COMPARE_WITH_TIMEOUT(view(), ErpPagedView::rows, 3000);
    // The reload of all warehouses is slow; the warehouse picked meanwhile answers first and stays.
    m_stock.delayMs = 400;
    m_page->controller()->refresh();
    // The first load was request 1, so 2 means that the refresh has reached the server and keeps
    // its 400 ms. Only then may the delay be dropped for the request that follows.
    QTRY_COMPARE_WITH_TIMEOUT(m_f->server.count("/stock"), 2, 2000);
    m_stock.delayMs = 0;
    erpChoose(erpChild<QComboBox>(m_page, "stockOverviewWarehouse"), 1);
    QTRY_VERIFY_WITH_TIMEOUT(!m_page->controller()->loading(), 2000);
    // Waits past those 400 ms, so the late answer has had its chance. Warehouse 1 has the even
    // rows, 22 of 45; the late answer, if let through, would bring rows of warehouse 2 and a total
    // of 45.
    QTest::qWait(600);
    for (const StockTableRow &r : m_page->table()->rows())
        QCOMPARE(r.row.warehouseId, 1);
    QCOMPARE(erpChild<ErpStatCard>(m_page, "stockOverviewStatRows")->suffix(), QStringLiteral("共 22 条"));
}

void TestStockOverviewPage::actionsWaitForARefreshNotForANextPage()
{
    makePage();
    QTRY_COMPARE_WITH_TIMEOUT(view(), ErpPagedView::rows, 3000);
    auto *adjust = erpChild<QPushButton>(m_page, "stockOverviewAdjust");
    auto *refresh = erpChild<QPushButton>(m_page, "stockOverviewRefresh");
    // Both loads take 300 ms, so the buttons can be read while each is under way. There is no wait
    // before those checks: flag and buttons have to change within the call or the click, or a
    // second click could slip in.
    m_stock.delayMs = 300;
    m_page->controller()->loadMore();
    QVERIFY(m_page->controller()->loadingMore());
    QVERIFY(adjust->isEnabled() && refresh->isEnabled());
    QTRY_VERIFY_WITH_TIMEOUT(!m_page->controller()->loadingMore(), 3000);
    QTest::mouseClick(refresh, Qt::LeftButton);
    QVERIFY(!adjust->isEnabled() && !refresh->isEnabled());
    QTRY_VERIFY_WITH_TIMEOUT(refresh->isEnabled(), 3000);
}

void TestStockOverviewPage::cellsShowSignsColoursAndDashes()
{
    // The first row is negative and sells below cost, the second has quantity 0, an empty name and
    // a cost of 0, the third sends its numbers as strings, and the fourth has a word for its
    // quantity. Fields left out, such as sku and warehouse, bring out the dashes.
    m_stock.rows = {
        QJsonObject{{"id", 1},
                    {"quantity", -2},
                    {"product_name", "手抓饭调料"},
                    {"purchase_price", 3.5},
                    {"sale_price", 3},
                    {"total_value", -7},
                    {"product", QJsonObject{{"category", QJsonObject{{"name", "粮油调味"}}}}}},
        QJsonObject{{"id", 2}, {"quantity", 0}, {"product_name", ""}, {"purchase_price", 0}, {"sale_price", 9.5}},
        QJsonObject{{"id", 3},
                    {"quantity", "2.5"},
                    {"product_name", "库尔勒香梨"},
                    {"product_sku", "散装"},
                    {"warehouse_name", "米东总仓"},
                    {"purchase_price", "3.20"},
                    {"sale_price", "6.80"}},
        QJsonObject{{"id", 4}, {"quantity", "缺货"}, {"product_name", "哈密瓜"}},
    };
    makePage();
    QTRY_COMPARE_WITH_TIMEOUT(view(), ErpPagedView::rows, 3000);
    StockTable *t = m_page->table();
    const ErpSemanticColors &c = ErpTheme::semantic();
    enum { kPos, kProduct, kSku, kWarehouse, kQty, kCost, kSale, kValue, kMargin };

    // −2: bold red with the downward arrow, the row tinted; a sale below cost: a red margin.
    const ErpCell q1 = t->cellAt(0, kQty);
    QCOMPARE(q1.text, QStringLiteral("-2"));
    QCOMPARE(q1.color, c.dangerColor);
    QCOMPARE(q1.weight, 700);
    QCOMPARE(q1.icon, QStringLiteral("arrow_downward"));
    QVERIFY(t->tableModel()->rowColorAt(0).has_value());
    QCOMPARE(t->cellAt(0, kProduct).second, QStringLiteral("粮油调味"));
    QCOMPARE(t->cellAt(0, kValue).color, c.dangerColor);
    const ErpCell m1 = t->cellAt(0, kMargin);
    QCOMPARE(m1.kind, ErpCell::Kind::Money);
    // The margin is sale price minus purchase price, 3 − 3.5. The cell carries it as an amount and
    // not as finished text, unlike the quantity.
    QCOMPARE(m1.amount, -0.5);
    QVERIFY(m1.colorize);

    // 0: faint, untinted; no name and no sku or warehouse; a cost of 0 gives no margin though the price is set.
    QCOMPARE(t->cellAt(1, kQty).text, QStringLiteral("0"));
    QCOMPARE(t->cellAt(1, kQty).color, c.textFaint);
    QVERIFY(!t->tableModel()->rowColorAt(1).has_value());
    QCOMPARE(t->cellAt(1, kProduct).text, QStringLiteral("（未命名商品）"));
    QCOMPARE(t->cellAt(1, kSku).text, QStringLiteral("—"));
    QCOMPARE(t->cellAt(1, kWarehouse).text, QStringLiteral("—"));
    QCOMPARE(t->cellAt(1, kMargin).text, QStringLiteral("—"));

    // 2.5 with two decimals, in the text colour; a margin above 0.
    QCOMPARE(t->cellAt(2, kQty).text, QStringLiteral("2.50"));
    QVERIFY(!t->cellAt(2, kQty).color.isValid());
    // Both prices came as strings, "6.80" and "3.20", and still give a numeric margin.
    QCOMPARE(t->cellAt(2, kMargin).amount, 6.8 - 3.2);
    QCOMPARE(t->cellAt(2, kSku).text, QStringLiteral("散装"));

    // A quantity that is no number is neither zero nor negative, and is not shown as 0.
    QCOMPARE(t->cellAt(3, kQty).text, QStringLiteral("—"));
    // One row each: quantity 0 in the second row, −2 in the first. Had the word in the fourth row
    // been read as 0, the zero figure would be 2. The row itself stays in the list and is numbered
    // 4.
    QCOMPARE(erpChild<ErpStatCard>(m_page, "stockOverviewStatZero")->value(), QStringLiteral("1"));
    QCOMPARE(erpChild<ErpStatCard>(m_page, "stockOverviewStatNegative")->value(), QStringLiteral("1"));
    QCOMPARE(positions(t), (QList<int>{1, 2, 3, 4}));
}

void TestStockOverviewPage::productColumnTakesTheSpareWidth()
{
    // The table stands alone here, with two empty callbacks for its row actions and no page or
    // server behind it.
    StockTable wide([](const StockRow &) {}, [](const StockRow &) {});
    // resize() sets the outer size, so both frame edges are added to leave exactly 1500 for the
    // columns. They need 1120, of which 220 is the product column; the spare 380 goes to that
    // column alone, 220 + 380 = 600.
    wide.resize(1500 + 2 * wide.frameWidth(), 400);
    wide.show();
    QVERIFY(QTest::qWaitForWindowExposed(&wide));
    QTRY_COMPARE_WITH_TIMEOUT(wide.columnWidth(1), 600, 2000);
    QCOMPARE(wide.columnWidth(0), 44);
    QCOMPARE(wide.columnWidth(9), 76);
    QCOMPARE(wide.tableWidth(), 1500);

    // Narrower than the columns (1120): the product gives up width first and the table fits its place.
    wide.resize(900 + 2 * wide.frameWidth(), 400);
    // 900 is 220 short of the 1120. The product column falls below its 220, the numbering and the
    // actions keep their 44 and 76, and as the table is exactly as wide as its place there is
    // nothing to scroll sideways.
    QTRY_VERIFY_WITH_TIMEOUT(wide.columnWidth(1) < 220, 2000);
    QCOMPARE(wide.tableWidth(), 900);
    QCOMPARE(wide.horizontalScrollBar()->maximum(), 0);
    QCOMPARE(wide.columnWidth(0), 44);
    QCOMPARE(wide.columnWidth(9), 76);
}

void TestStockOverviewPage::adjustLocksTheRowAndConfirmsAfterTheRefresh()
{
    makePage();
    QTRY_COMPARE_WITH_TIMEOUT(view(), ErpPagedView::rows, 3000);
    m_f->server.clearLog();

    // Closed without saving: nothing reloads, nothing is said.
    clickAction(2, 9, 1);
    // Index 2 is the record i = 3: product 100 + 3 = 103, warehouse 3 % 2 + 1 = 2. Opened from a
    // row, the dialog is locked to both.
    QTRY_VERIFY_WITH_TIMEOUT(erpShownDialog<StockAdjustDialog>(), 2000);
    StockAdjustDialog *dlg = erpShownDialog<StockAdjustDialog>();
    QVERIFY(dlg->isLocked());
    QCOMPARE(dlg->productId(), std::optional<qint64>(103));
    QCOMPARE(dlg->warehouseId(), std::optional<qint64>(2));
    QTest::mouseClick(erpChild<QPushButton>(dlg, "stockAdjustCancel"), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!erpShownDialog<StockAdjustDialog>(), 2000);
    QTest::qWait(100);
    QCOMPARE(m_f->server.count("/stock"), 0);
    QCOMPARE(toast(), QString());

    // Saved: the list reloads from page 1 with its filters, then "库存已调整".
    m_page->controller()->setView(StockViewFilter::zero);
    // In the zero view index 0 is the record i = 1, so the posted product is 101. The view was set
    // to check that it outlives the reload.
    clickAction(0, 9, 1);
    QTRY_VERIFY_WITH_TIMEOUT(erpShownDialog<StockAdjustDialog>(), 2000);
    dlg = erpShownDialog<StockAdjustDialog>();
    QTRY_VERIFY_WITH_TIMEOUT(!dlg->isLoading(), 2000);
    QTest::keyClicks(erpChild<QLineEdit>(dlg, "stockAdjustQuantity"), "3");
    // Opens a gap between the reload request and its answer. count() does not take in longer paths
    // such as /stock/adjust, so a count of 1 means that the reload itself is under way, and no
    // toast may show yet.
    m_stock.delayMs = 200;
    QTest::mouseClick(erpChild<QPushButton>(dlg, "stockAdjustConfirm"), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(m_f->server.count("/stock"), 1, 3000);
    QCOMPARE(toast(), QString()); // not before the list shows the new stock
    QTRY_COMPARE_WITH_TIMEOUT(toast(), QStringLiteral("库存已调整"), 3000);
    QCOMPARE(m_f->server.requestsTo("/stock/adjust").at(0).json().value("product_id").toInteger(), 101);
    QCOMPARE(m_f->server.requestsTo("/stock").last().query.value("page"), QStringLiteral("1"));
    QCOMPARE(m_page->controller()->view(), StockViewFilter::zero);

    // The page's own action opens the dialog with product and warehouse to be chosen.
    QTest::mouseClick(erpChild<QPushButton>(m_page, "stockOverviewAdjust"), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(erpShownDialog<StockAdjustDialog>(), 2000);
    QVERIFY(!erpShownDialog<StockAdjustDialog>()->isLocked());
    // Closed again so that no dialog is left open when cleanup() ends the fixture.
    erpShownDialog<StockAdjustDialog>()->reject();
}

void TestStockOverviewPage::ledgerOfARowIsPushedForItsProduct()
{
    makePage();
    QTRY_COMPARE_WITH_TIMEOUT(view(), ErpPagedView::rows, 3000);
    m_f->server.clearLog();
    // Index 6 is the record i = 7, so the ledger has to ask for product 107 and carry the name
    // 商品7. It is pushed as a route over the window, and this page stays alive beneath it.
    clickAction(6, 9, 0);
    QTRY_COMPARE_WITH_TIMEOUT(ErpPageRoute::routesOver(m_f->window.get()).size(), 1, 2000);
    auto *ledger = qobject_cast<StockLogsPage *>(ErpPageRoute::routesOver(m_f->window.get()).at(0)->page());
    QVERIFY(ledger);
    QCOMPARE(ledger->title(), QStringLiteral("商品流水"));
    QCOMPARE(ledger->subtitle(), QStringLiteral("库存管理 · 商品7"));
    QCOMPARE(ledger->breadcrumbs(), (QStringList{"首页", "库存管理", "商品7", "库存流水"}));
    QTRY_COMPARE_WITH_TIMEOUT(m_f->server.count("/stock-transactions"), 1, 3000);
    QCOMPARE(m_f->server.requestsTo("/stock-transactions").at(0).query.value("product_id"), QStringLiteral("107"));

    // Leaving it reloads nothing here.
    QVERIFY(ErpPageRoute::routesOver(m_f->window.get()).at(0)->goBack());
    // The wait ends when the route is gone; the 100 ms after it give an unwanted reload time to
    // reach the server. The ledger's own request goes to another path and does not count here.
    QTRY_COMPARE_WITH_TIMEOUT(ErpPageRoute::routesOver(m_f->window.get()).size(), 0, 2000);
    QTest::qWait(100);
    QCOMPARE(m_f->server.count("/stock"), 0);
}

QTEST_MAIN(TestStockOverviewPage)
#include "tst_stock_overview_page.moc"
