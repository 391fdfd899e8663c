/*
 * Drives the products list page with Qt Test against a fake HTTP server, and checks both what the
 * page shows and which requests it sends. Before each test, init() builds a new session fixture,
 * refills the fake catalogue with 45 products and points the CSV export at a temporary folder.
 * Most tests then call makePage(), wait for the first rows, clear the request log, act through
 * named child widgets and wait for the outcome. The layout tests for short windows and the toolbar
 * open the page inside a whole shell with its own server instead. Catalogue values follow from the
 * product number by simple arithmetic, so expected texts, counts and CSV lines can be worked out
 * by hand. One temporary home lasts for the whole run, and the last test reads back the file that
 * the first step put there.
 */
#include "app/screens/list/csv_exporter.h"
#include "app/screens/products/product_columns.h"
#include "app/screens/products/product_detail_dialog.h"
#include "app/screens/products/product_form_dialog.h"
#include "app/screens/products/products_page.h"
#include "app/screens/shared/stock_adjust_dialog.h"
#include "app/state/products/product_list_controller.h"
#include "erp_ui/components/erp_empty_state.h"
#include "erp_ui/components/erp_paged_list.h"
#include "erp_ui/components/erp_stat_card.h"
#include "erp_ui/components/erp_toast.h"
#include "fake_paged_resource.h"
#include "session_fixture.h"
#include "shell_fixture.h"
#include "widget_finders.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTableView>
#include <QTemporaryDir>
#include <QElapsedTimer>
#include <QtTest>

#include <memory>

// Qt Test runs the private slots in the order they are declared here, not in the order of their
// definitions below. A slot whose name ends in _data fills the table of rows for the test of the
// same name, which then runs once per row, with init() and cleanup() around each run.
class TestProductsPage : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void firstLoadShowsTheCatalogue();
    void searchDebouncesAndEnterSendsAtOnce();
    void nextPageNearTheEnd();
    void filtersAndClearing();
    void emptyStates();
    void failedLoads();
    void narrowAndWide_data();
    void narrowAndWide();
    void editorNeedsAConcreteStore_data();
    void editorNeedsAConcreteStore();
    void createReloadsAndConfirms();
    void editFromTheDetailKeepsNumbers();
    void stockAdjustmentFromTheDetail();
    void csvExport();
    void csvFailureShowsNoPartialNotice();
    void importHint();
    void loadMoreOnlyWhenItActs();
    void shortWindowsKeepTheSummary_data();
    void shortWindowsKeepTheSummary();
    void toolbarNeverOverlaps_data();
    void toolbarNeverOverlaps();
    // Must stay the last test declared: it can only vouch for the export tests that ran before it.
    void realDownloadsSurviveTheExportTests();

private:
    // The default store has a real id, which the create and edit tests need;
    // editorNeedsAConcreteStore() passes a null value or id 0 to get the refusal instead.
    void makePage(const QJsonValue &currentStore = QJsonObject{{"id", 1}, {"name", "旗舰店"}});
    void setTotal(int total);
    // Reads the state through m_page, so it is valid only after makePage() in the same test. The
    // shell tests leave m_page null and ask their own page.
    ErpPagedView view() const { return m_page->listBody()->view(); }
    ErpToastHost *toasts() const { return m_f->toasts(); }

    // Rebuilt for each test, so server handlers, the request log and toasts do not carry over from
    // one test to the next.
    std::unique_ptr<SessionFixture> m_f;
    // Tests change its rows, delayMs and failNext after init() has installed it, and expect later
    // answers to follow; setTotal() in the middle of a test works that way.
    FakePagedResource m_products;
    // Not owned here: the page comes from m_f->show(), and cleanup() clears the pointer before it
    // drops the fixture.
    ProductsPage *m_page = nullptr;
    // A home of this test's own standing in for the user's, with a file in its Downloads.
    QTemporaryDir m_home;
    // Held by pointer so that init() can replace it: assigning a new directory destroys the old
    // QTemporaryDir, which deletes the last test's exports from disk.
    std::unique_ptr<QTemporaryDir> m_exports;
};

namespace {
// Builds product i with its edge cases spread by remainders: no spec when i divides by 5, off sale
// when i divides by 10, a barcode only for even i, stock i % 4 against an alert level of 2.
// Product 1 has a cost with three decimals, a zero wholesale price and a second name. For i = 4
// the category id is 4 % 3 + 1 = 2 and the stock is 0.
QJsonObject productJson(int i)
{
    // Prices come as strings in some fields and as numbers in others, and a missing spec as JSON
    // null, so the page's parsing has to take these forms. The cost of product 2 is the string
    // "2.50", its wholesale price the number 3.
    QJsonObject o{
        {"id", i},
        {"name", QStringLiteral("商品%1").arg(i)},
        {"product_code", QStringLiteral("P%1").arg(i, 3, 10, QLatin1Char('0'))},
        {"category", QJsonObject{{"id", i % 3 + 1}, {"name", QStringLiteral("分类%1").arg(i % 3 + 1)}}},
        {"spec", i % 5 == 0 ? QJsonValue() : QJsonValue("500g")},
        {"unit", "袋"},
        {"cost_price", i == 1 ? QJsonValue("0.125") : QJsonValue(QString::number(i + 0.5, 'f', 2))},
        {"retail_price", QString::number(i * 2, 'f', 2)},
        {"wholesale_price", i == 1 ? 0 : i * 1.5},
        {"alert_quantity", 2},
        {"status", i % 10 != 0},
        {"stock", QJsonArray{QJsonObject{{"warehouse", QJsonObject{{"name", "米东总仓"}}}, {"quantity", i % 4}}}}};
    // The key is left out for odd numbers rather than sent as null. Product 2 gets the eight fixed
    // digits followed by 00002, which is the 6900000000002 looked for in the table and in the CSV.
    if (i % 2 == 0)
        o.insert("barcode", QStringLiteral("69000000%1").arg(i, 5, 10, QLatin1Char('0')));
    if (i == 1)
        o.insert("name_ug", "قۇرۇق مېۋە");
    return o;
}

// setCurrentIndex() alone does not emit activated(), which Qt keeps for choices made by the user.
// Emitting it by hand makes the page see a pick from the list.
void choose(QComboBox *box, int index)
{
    box->setCurrentIndex(index);
    Q_EMIT box->activated(index);
}

// Returns a null string when the file cannot be opened, so a caller's check for the leading mark
// fails instead of passing on empty content.
QString readFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    const QByteArray bytes = f.readAll();
    // The byte order mark, which fromUtf8 would drop, as U+FEFF.
    return bytes.startsWith("\xEF\xBB\xBF") ? QChar(0xFEFF) + QString::fromUtf8(bytes.mid(3))
                                            : QString::fromUtf8(bytes);
}
} // namespace

void TestProductsPage::initTestCase()
{
    // Test mode sends the standard config and data locations to test folders, away from the
    // settings of whoever runs the program.
    QStandardPaths::setTestModeEnabled(true);
    // The downloads folder of this run's "user": what the export tests must leave alone.
    qputenv("HOME", m_home.path().toUtf8());
    // An inherited XDG_CONFIG_HOME would still lead to the real user's configuration even with
    // HOME replaced, so both have to move together.
    qputenv("XDG_CONFIG_HOME", (m_home.path() + "/.config").toUtf8());
    QVERIFY(QDir().mkpath(m_home.path() + "/Downloads"));
    QFile keep(m_home.path() + "/Downloads/keep.txt");
    // The file is closed, and its text flushed, when keep goes out of scope at the end of this
    // function; realDownloadsSurviveTheExportTests() compares the same text.
    QVERIFY(keep.open(QIODevice::WriteOnly));
    keep.write("不可删除");
}

void TestProductsPage::init()
{
    m_f = std::make_unique<SessionFixture>();
    m_exports = std::make_unique<QTemporaryDir>();
    // The exports subfolder is only named here, not created. The exporter has to make it, and
    // csvExport() depends on that again each time it removes the folder between two exports.
    CsvExporter::setFolder(m_exports->filePath("exports"));
    // A fresh value drops the filter, delay, pending failures and rows of the last test. It must
    // come before the assignments below and before setTotal(), which would otherwise be wiped.
    m_products = FakePagedResource{};
    // The answer used for requests that failNext marks as failing. The 503 leads the page to show
    // its own text about the service being unavailable, not the message in this body.
    m_products.failure = FakeResponse::json(QJsonObject{{"message", "数据库忙"}}, 503);
    // Plays the server's part in filtering: an absent parameter matches everything, and those
    // present must hold together. The search looks at the name only, so "12" finds just 商品12 among
    // 45 products, while "1" finds 14. Status travels as "1" or "0" and is compared with the
    // product's boolean in that form.
    m_products.filter = [](const QJsonObject &p, const FakeRequest &r) {
        const QString search = r.query.value("search");
        const QString category = r.query.value("category_id");
        const QString status = r.query.value("status");
        if (!search.isEmpty() && !p.value("name").toString().contains(search))
            return false;
        if (!category.isEmpty() && QString::number(p.value("category").toObject().value("id").toInt()) != category)
            return false;
        return status.isEmpty() || (p.value("status").toBool() ? "1" : "0") == status;
    };
    setTotal(45);
    m_products.install(m_f->server, "/products");
    // Sent out of order on purpose of the check in firstLoadShowsTheCatalogue(), which finds 分类1
    // first in the picker although 分类2 leads here.
    m_f->server.onJson("GET", "/categories",
                       QJsonObject{{"data", QJsonArray{QJsonObject{{"id", 2}, {"name", "分类2"}},
                                                       QJsonObject{{"id", 1}, {"name", "分类1"}},
                                                       QJsonObject{{"id", 3}, {"name", "分类3"}}}}});
    // The order matters to stockAdjustmentFromTheDetail(): picking index 1 there has to send
    // warehouse_id 2.
    m_f->server.onJson("GET", "/master/warehouses",
                       QJsonObject{{"data", QJsonArray{QJsonObject{{"id", 1}, {"name", "米东总仓"}},
                                                       QJsonObject{{"id", 2}, {"name", "旗舰店前仓"}}}}});
    // Writes get fixed answers and do not change m_products, so tests of saving look at the
    // request body and the following reload, not at altered rows.
    m_f->server.onJson("POST", "/products", QJsonObject{{"data", QJsonObject{{"id", 99}}}}, 201);
    m_f->server.onJson("PUT", "/products/*", QJsonObject{{"data", QJsonObject{{"id", 1}}}});
    m_f->server.onJson("POST", "/stock/adjust", QJsonObject{{"message", "ok"}});
}

void TestProductsPage::cleanup()
{
    m_page = nullptr;
    m_f.reset();
    CsvExporter::setFolder(QString());
}

// Replaces the rows with products 1 to total. A page already on screen keeps its old rows until it
// reloads; zero leaves an empty catalogue.
void TestProductsPage::setTotal(int total)
{
    m_products.rows.clear();
    for (int i = 1; i <= total; ++i)
        m_products.rows.append(productJson(i));
}

// Signs in first because the page is built for the session's current store. It returns without
// waiting for the first load, so a test can still catch the skeleton; tests that need rows wait
// for them.
void TestProductsPage::makePage(const QJsonValue &currentStore)
{
    QVERIFY(m_f->signIn(currentStore));
    m_page = m_f->show<ProductsPage>();
}

void TestProductsPage::firstLoadShowsTheCatalogue()
{
    // Holds back the product answer long enough for the skeleton to be seen right after the page
    // is shown.
    m_products.delayMs = 300;
    makePage();
    QCOMPARE(view(), ErpPagedView::skeleton);
    QTRY_COMPARE_WITH_TIMEOUT(view(), ErpPagedView::rows, 3000);

    const auto log = m_f->server.requests();
    // Exactly two requests: a doubled first load would show up here. The product query also
    // carries no empty search, category or status parameters.
    QCOMPARE(log.size(), 2);
    QCOMPARE(log.at(0).path, QStringLiteral("/categories"));
    QCOMPARE(log.at(0).query, (QMap<QString, QString>{{"per_page", "200"}}));
    QCOMPARE(log.at(1).path, QStringLiteral("/products"));
    QCOMPARE(log.at(1).query, (QMap<QString, QString>{{"page", "1"}, {"per_page", "20"}}));

    // The category picker: "全部分类" and the categories by name.
    auto *category = erpChild<QComboBox>(m_page, "productCategory");
    QCOMPARE(category->count(), 4);
    QCOMPARE(category->itemText(0), QStringLiteral("全部分类"));
    QCOMPARE(category->itemText(1), QStringLiteral("分类1"));

    // The table: 20 rows, texts as shown.
    namespace col = product_columns;
    ErpDataTable<Product> *table = m_page->table();
    // Table and named child must be the same object, since some tests read through table() and
    // others click the widget found by name.
    QCOMPARE(table, erpChild<ErpDataTableView>(m_page, "productTable"));
    QCOMPARE(table->rowCount(), 20);
    auto cell = [&](int row, int column) { return table->cellAt(row, column); };
    QCOMPARE(cell(0, col::position).text, QStringLiteral("1"));
    QCOMPARE(cell(0, col::name).text, QStringLiteral("商品1"));
    QCOMPARE(cell(0, col::name).second, QStringLiteral("قۇرۇق مېۋە"));
    QCOMPARE(cell(0, col::barcode).text, QStringLiteral("—")); // a code but no barcode
    QCOMPARE(cell(1, col::barcode).text, QStringLiteral("6900000000002"));
    QCOMPARE(cell(4, col::spec).text, QStringLiteral("—"));
    // The stored 0.125 is rounded to two decimals for display only; the edit form and the CSV keep
    // the third decimal.
    QCOMPARE(cell(0, col::cost).text, QStringLiteral("¥0.13"));
    QCOMPARE(cell(9, col::status).text, QStringLiteral("下架"));
    QCOMPARE(cell(0, col::status).text, QStringLiteral("在售"));
    // Stock bands: 1 with alert 2 is low, 3 is normal, 0 is out.
    QCOMPARE(cell(0, col::stock).color, QColor(0xFFB45309));
    QCOMPARE(cell(3, col::stock).color, QColor(0xFFC62828));

    // Summary: the server's total; the bands of the 20 loaded rows (stock i % 4: 5 out, 10 low, 5 normal).
    QCOMPARE(erpChild<ErpStatCard>(m_page, "productStatTotal")->value(), QStringLiteral("45"));
    QCOMPARE(erpChild<ErpStatCard>(m_page, "productStatNormal")->value(), QStringLiteral("5"));
    QCOMPARE(erpChild<ErpStatCard>(m_page, "productStatLow")->value(), QStringLiteral("10"));
    QCOMPARE(erpChild<ErpStatCard>(m_page, "productStatOut")->value(), QStringLiteral("5"));
    QCOMPARE(erpChild<ErpStatCard>(m_page, "productStatTotal")->suffix(), QStringLiteral("个"));

    QCOMPARE(erpChild<QLabel>(m_page, "productFooterText")->text(), QStringLiteral("共 45 条 · 已显示 20 条"));
    QVERIFY(erpChild<QPushButton>(m_page, "productLoadMore")->isVisible());
    QVERIFY(!erpChild<QLabel>(m_page, "productAllLoaded")->isVisible());
    QVERIFY(!erpChild<QPushButton>(m_page, "productClearFilters")->isVisible());
}

// Typing waits for a pause of 300 ms before it reloads, while Enter and the clear icon skip the
// wait. Both paths are told apart by time limits on the request count.
void TestProductsPage::searchDebouncesAndEnterSendsAtOnce()
{
    makePage();
    QTRY_COMPARE_WITH_TIMEOUT(view(), ErpPagedView::rows, 3000);
    m_f->server.clearLog();
    auto *search = erpChild<QLineEdit>(m_page, "productSearch");
    QAction *clear = search->findChild<QAction *>("productSearchClear");
    QVERIFY(!clear->isVisible());

    // The window is checked only where the machine kept to the waits: a loaded machine may oversleep them.
    QElapsedTimer sinceKey;
    sinceKey.start();
    QTest::keyClicks(search, "1");
    QTest::qWait(100);
    // restart() returns the time since the first key and starts counting again for the second.
    // Waits of 100 and 150 ms total 250 ms, so each key lies inside its own window unless the
    // machine stalls; a stall skips the zero check below.
    const bool firstKeptWindow = sinceKey.restart() < 300;
    QTest::keyClicks(search, "2");
    QTest::qWait(150);
    if (firstKeptWindow && sinceKey.elapsed() < 300)
        QCOMPARE(m_f->server.count("/products"), 0); // still within 300 ms of the last keystroke
    // A single request with "12" shows that the second key restarted the wait instead of adding a
    // reload for "1".
    QTRY_COMPARE_WITH_TIMEOUT(m_f->server.count("/products"), 1, 2000);
    QCOMPARE(m_f->server.requestsTo("/products").last().query.value("search"), QStringLiteral("12"));
    QTRY_COMPARE_WITH_TIMEOUT(m_page->table()->rowCount(), 1, 2000);
    QVERIFY(clear->isVisible());
    QVERIFY(erpChild<QPushButton>(m_page, "productClearFilters")->isVisible());

    // Enter sends at once.
    m_f->server.clearLog();
    search->setText("3");
    QTest::keyClick(search, Qt::Key_Return);
    // The limit of 250 ms is shorter than the 300 ms pause, so a reload that merely waited out the
    // typing delay would come too late to pass.
    QTRY_COMPARE_WITH_TIMEOUT(m_f->server.count("/products"), 1, 250);
    QCOMPARE(m_f->server.requestsTo("/products").last().query.value("search"), QStringLiteral("3"));

    // The clear icon empties the field and reloads at once without a search.
    m_f->server.clearLog();
    clear->trigger();
    QCOMPARE(search->text(), QString());
    QTRY_COMPARE_WITH_TIMEOUT(m_f->server.count("/products"), 1, 250);
    QVERIFY(!m_f->server.requestsTo("/products").last().query.contains("search"));
    QTRY_VERIFY_WITH_TIMEOUT(!clear->isVisible(), 2000);
}

// Loads 45 products as pages of 20, 20 and 5: the second by scrolling near the end, the third by
// the footer button.
void TestProductsPage::nextPageNearTheEnd()
{
    makePage();
    QTRY_COMPARE_WITH_TIMEOUT(view(), ErpPagedView::rows, 3000);
    // A low window makes 20 rows overflow the table, without which the scroll bar would have no
    // range to work with.
    m_f->window->resize(1280, 560);
    ErpDataTable<Product> *table = m_page->table();
    QScrollBar *bar = table->verticalScrollBar();
    // Needed for both positions below to mean something. With a maximum of 241, value 10 is 231
    // short of the end and must not load, while maximum - 200 is 200 short and must.
    QTRY_VERIFY_WITH_TIMEOUT(bar->maximum() > 240, 2000);
    m_f->server.clearLog();
    bar->setValue(10); // far from the end: nothing
    QTest::qWait(50);
    QCOMPARE(m_f->server.count("/products"), 0);
    bar->setValue(bar->maximum() - 200);
    QTRY_COMPARE_WITH_TIMEOUT(m_f->server.count("/products"), 1, 2000);
    QCOMPARE(m_f->server.requestsTo("/products").last().query.value("page"), QStringLiteral("2"));
    QTRY_COMPARE_WITH_TIMEOUT(table->rowCount(), 40, 2000);
    QCOMPARE(erpChild<QLabel>(m_page, "productFooterText")->text(), QStringLiteral("共 45 条 · 已显示 40 条"));
    QCOMPARE(erpChild<ErpStatCard>(m_page, "productStatTotal")->value(), QStringLiteral("45"));
    // The total stays the server's 45, but the bands grow with the loaded rows: products 4, 8 and
    // so on up to 40 have stock 0, which makes 10.
    QCOMPARE(erpChild<ErpStatCard>(m_page, "productStatOut")->value(), QStringLiteral("10"));

    // The footer's button loads the last page; then "已加载全部".
    QTest::mouseClick(erpChild<QPushButton>(m_page, "productLoadMore"), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(table->rowCount(), 45, 2000);
    QVERIFY(!erpChild<QPushButton>(m_page, "productLoadMore")->isVisible());
    QVERIFY(erpChild<QLabel>(m_page, "productAllLoaded")->isVisible());
    // One request from scrolling and one from the button since the log was cleared; arriving rows
    // and the moving scroll bar caused no others.
    QCOMPARE(m_f->server.count("/products"), 2);
}

// Sets category, status and search one after another and counts one request for each. Clearing
// must then undo the three together with a single reload, the fourth request.
void TestProductsPage::filtersAndClearing()
{
    makePage();
    QTRY_COMPARE_WITH_TIMEOUT(view(), ErpPagedView::rows, 3000);
    m_f->server.clearLog();
    // Index 0 is the entry for all categories and the rest are sorted by name, so index 2 is 分类2
    // with id 2.
    choose(erpChild<QComboBox>(m_page, "productCategory"), 2); // 分类2
    QTRY_COMPARE_WITH_TIMEOUT(m_f->server.count("/products"), 1, 2000);
    QCOMPARE(m_f->server.requestsTo("/products").last().query.value("category_id"), QStringLiteral("2"));

    QTest::mouseClick(erpChild<QWidget>(m_page, "productStatusInactive"), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(m_f->server.count("/products"), 2, 2000);
    QCOMPARE(m_f->server.requestsTo("/products").last().query.value("status"), QStringLiteral("0"));
    QCOMPARE(m_page->controller()->status(), std::optional<bool>(false));
    // The same segment again sends nothing.
    QTest::mouseClick(erpChild<QWidget>(m_page, "productStatusInactive"), Qt::LeftButton);
    // Gives an unwanted request time to reach the log before the count is compared; without a wait
    // the check could pass too early.
    QTest::qWait(50);
    QCOMPARE(m_f->server.count("/products"), 2);

    erpChild<QLineEdit>(m_page, "productSearch")->setText("1");
    QTest::keyClick(erpChild<QLineEdit>(m_page, "productSearch"), Qt::Key_Return);
    QTRY_COMPARE_WITH_TIMEOUT(m_f->server.count("/products"), 3, 2000);
    // Lets the search reload finish first, so that the request counted next belongs to the clear
    // button.
    QTRY_VERIFY_WITH_TIMEOUT(!m_page->controller()->loading(), 2000);
    QVERIFY(erpChild<QPushButton>(m_page, "productClearFilters")->isVisible());

    QTest::mouseClick(erpChild<QPushButton>(m_page, "productClearFilters"), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(m_f->server.count("/products"), 4, 2000);
    const auto last = m_f->server.requestsTo("/products").last().query;
    QCOMPARE(last, (QMap<QString, QString>{{"page", "1"}, {"per_page", "20"}}));
    QCOMPARE(erpChild<QLineEdit>(m_page, "productSearch")->text(), QString());
    QTRY_VERIFY_WITH_TIMEOUT(!erpChild<QPushButton>(m_page, "productClearFilters")->isVisible(), 2000);
    QCOMPARE(erpChild<QComboBox>(m_page, "productCategory")->currentIndex(), 0);
}

// An empty list has two wordings: one for a catalogue with no products, one for filters that match
// nothing, which also offers a button to clear them. The test goes from the first to the second
// and back.
void TestProductsPage::emptyStates()
{
    setTotal(0);
    makePage();
    QTRY_COMPARE_WITH_TIMEOUT(view(), ErpPagedView::empty, 3000);
    auto *empty = erpChild<ErpEmptyState>(m_page, "productEmpty");
    QCOMPARE(empty->title(), QStringLiteral("还没有商品"));
    QCOMPARE(empty->message(), QStringLiteral("录入第一个商品后，收银台、采购、盘点都会用到它"));
    QVERIFY(!erpChild<QWidget>(m_page, "productFooter")->isVisible());

    erpChild<QLineEdit>(m_page, "productSearch")->setText("无");
    QTest::keyClick(erpChild<QLineEdit>(m_page, "productSearch"), Qt::Key_Return);
    QTRY_COMPARE_WITH_TIMEOUT(empty->title(), QStringLiteral("没有符合条件的商品"), 2000);
    QCOMPARE(empty->message(), QStringLiteral("换个关键词，或清除筛选条件重新查找"));
    QVERIFY(empty->actionButton());
    QCOMPARE(empty->actionButton()->text(), QStringLiteral("清除筛选"));
    QTRY_VERIFY_WITH_TIMEOUT(!m_page->controller()->loading(), 2000); // the search's own reload has landed
    m_f->server.clearLog();
    QTest::mouseClick(empty->actionButton(), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(m_f->server.count("/products"), 1, 2000);
    QCOMPARE(erpChild<QLineEdit>(m_page, "productSearch")->text(), QString());
    QTRY_COMPARE_WITH_TIMEOUT(empty->title(), QStringLiteral("还没有商品"), 2000);
}

// Covers a failure with nothing loaded, which replaces the list by an error and a retry button,
// and a failure with rows on screen, which leaves them and reports by toast.
void TestProductsPage::failedLoads()
{
    // Three failures use up the client's three sends, so this load fails as a whole and the retry
    // click finds a working server. With two, the third send would succeed and no error would be
    // seen.
    m_products.failNext = 3; // the client sends a GET three times in all
    makePage();
    QTRY_COMPARE_WITH_TIMEOUT(view(), ErpPagedView::error, 3000);
    QCOMPARE(erpChild<QLabel>(m_page, "productErrorText")->text(), QStringLiteral("服务暂时不可用，请稍后重试"));
    QVERIFY(!erpChild<QWidget>(m_page, "productFooter")->isVisible());
    QTest::mouseClick(erpChild<QPushButton>(m_page, "productRetry"), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(view(), ErpPagedView::rows, 3000);

    // A failed reload keeps the rows and says so.
    m_products.failNext = 3;
    QTest::mouseClick(erpChild<QWidget>(m_page, "productRefresh"), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(toasts()->isShowing(), 3000);
    QCOMPARE(toasts()->currentKind(), std::optional<ErpToastKind>(ErpToastKind::error));
    QCOMPARE(toasts()->currentText(), QStringLiteral("服务暂时不可用，请稍后重试"));
    QCOMPARE(view(), ErpPagedView::rows);
    QCOMPARE(m_page->table()->rowCount(), 20);
}

void TestProductsPage::narrowAndWide_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("narrow");
    QTest::newRow("899 stacks") << 899 << true;
    QTest::newRow("900 in one row") << 900 << false;
}

void TestProductsPage::narrowAndWide()
{
    QFETCH(int, width);
    QFETCH(bool, narrow);
    makePage();
    m_f->window->resize(width, 800);
    QTRY_COMPARE_WITH_TIMEOUT(m_page->isNarrow(), narrow, 2000);
    auto *total = erpChild<ErpStatCard>(m_page, "productStatTotal");
    auto *low = erpChild<ErpStatCard>(m_page, "productStatLow");
    QTRY_VERIFY_WITH_TIMEOUT(total->isVisible(), 2000);
    // Runs pending layout work, so that the positions compared next are those of the new width.
    QApplication::processEvents();
    // Two rows of two below 900: the third card starts a new row.
    QCOMPARE(low->y() > total->y(), narrow);
    auto *search = erpChild<QLineEdit>(m_page, "productSearch");
    auto *category = erpChild<QComboBox>(m_page, "productCategory");
    QCOMPARE(category->y() > search->y(), narrow);
    if (!narrow) {
        QCOMPARE(search->width(), 320);
        QCOMPARE(category->width(), 180);
        QCOMPARE(search->height(), 38);
    }
}

// Both forms stand for no single store: a session without a current store, and one whose store has
// id 0.
void TestProductsPage::editorNeedsAConcreteStore_data()
{
    QTest::addColumn<QJsonValue>("store");
    QTest::newRow("all stores") << QJsonValue();
    QTest::newRow("store id 0") << QJsonValue(QJsonObject{{"id", 0}, {"name", "全部门店"}});
}

// Without a concrete store, creating and editing are refused with a notice, but viewing a product
// and adjusting its stock stay open, since an adjustment names its own warehouse.
void TestProductsPage::editorNeedsAConcreteStore()
{
    QFETCH(QJsonValue, store);
    makePage(store);
    QTRY_COMPARE_WITH_TIMEOUT(view(), ErpPagedView::rows, 3000);
    QTest::mouseClick(erpChild<QPushButton>(m_page, "productCreate"), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(toasts()->isShowing(), 2000);
    QCOMPARE(toasts()->currentText(), QStringLiteral("请先切换到具体门店再维护商品"));
    QCOMPARE(toasts()->currentWidth(), std::optional<int>(300));
    QVERIFY(!erpShownDialog<ProductFormDialog>());

    // The detail still opens, its edit action shows the same notice; the stock adjustment still opens.
    auto *view = erpChild<QTableView>(m_page, "productTable");
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(view->model()->index(0, 1)).center());
    QTRY_VERIFY_WITH_TIMEOUT(erpShownDialog<ProductDetailDialog>(), 2000);
    QTest::mouseClick(erpShownDialog<ProductDetailDialog>()->findChild<QPushButton *>("productDetailEdit"),
                      Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!erpShownDialog<ProductDetailDialog>(), 2000);
    // Leaves time for a form that would open late, after the detail has closed, before checking
    // that none did.
    QTest::qWait(50);
    QVERIFY(!erpShownDialog<ProductFormDialog>());
    QCOMPARE(toasts()->currentText(), QStringLiteral("请先切换到具体门店再维护商品"));

    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(view->model()->index(0, 1)).center());
    QTRY_VERIFY_WITH_TIMEOUT(erpShownDialog<ProductDetailDialog>(), 2000);
    QTest::mouseClick(erpShownDialog<ProductDetailDialog>()->findChild<QPushButton *>("productDetailAdjust"),
                      Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(
        m_page->findChild<StockAdjustDialog *>() && m_page->findChild<StockAdjustDialog *>()->isVisible(), 2000);
    m_page->findChild<StockAdjustDialog *>()->reject();
}

void TestProductsPage::createReloadsAndConfirms()
{
    makePage();
    QTRY_COMPARE_WITH_TIMEOUT(view(), ErpPagedView::rows, 3000);
    QTest::mouseClick(erpChild<QPushButton>(m_page, "productCreate"), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(m_page->findChild<ProductFormDialog *>(), 2000);
    auto *form = m_page->findChild<ProductFormDialog *>();
    // The dialog object may be found before it is on screen; the clicks below need it shown.
    QTRY_VERIFY_WITH_TIMEOUT(form->isVisible(), 2000);
    // The editor offers the page's categories.
    QCOMPARE(form->findChild<QComboBox *>("productFormCategory")->count(), 4);
    // The spaces around the name check trimming: the request body must carry 新品 alone.
    form->findChild<QLineEdit *>("productFormName")->setText(" 新品 ");
    form->findChild<QLineEdit *>("productFormRetail")->setText("9.9");
    // Cleared after the form is filled, so the log holds the save's POST and the GET of the reload
    // that follows it.
    m_f->server.clearLog();
    QTest::mouseClick(form->findChild<QPushButton *>("productFormSave"), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(m_f->server.count("/products", "POST"), 1, 2000);
    const QJsonObject body = m_f->server.requestsTo("/products", "POST").at(0).json();
    QCOMPARE(body.value("store_id").toInteger(), 1);
    QCOMPARE(body.value("name").toString(), QStringLiteral("新品"));
    QTRY_VERIFY_WITH_TIMEOUT(toasts()->isShowing(), 2000);
    QCOMPARE(toasts()->currentText(), QStringLiteral("商品已创建"));
    QCOMPARE(toasts()->currentWidth(), std::optional<int>(260));
    QTRY_COMPARE_WITH_TIMEOUT(m_f->server.count("/products", "GET"), 1, 2000);
}

// The cost must survive a round trip through the form unchanged. Product 1 costs 0.125 and the
// table shows ¥0.13; filling the form from the shown text would write the rounded price back when
// only the name was edited.
void TestProductsPage::editFromTheDetailKeepsNumbers()
{
    makePage();
    QTRY_COMPARE_WITH_TIMEOUT(view(), ErpPagedView::rows, 3000);
    auto *view = erpChild<QTableView>(m_page, "productTable");
    // Clicks a different column from the other detail tests, since a click in any of these cells
    // opens the row's product.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(view->model()->index(0, 6)).center());
    QTRY_VERIFY_WITH_TIMEOUT(erpShownDialog<ProductDetailDialog>(), 2000);
    QCOMPARE(erpShownDialog<ProductDetailDialog>()->product().id, 1);
    QTest::mouseClick(erpShownDialog<ProductDetailDialog>()->findChild<QPushButton *>("productDetailEdit"),
                      Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(erpShownDialog<ProductFormDialog>(), 2000);
    QVERIFY(!erpShownDialog<ProductDetailDialog>());
    auto *form = erpShownDialog<ProductFormDialog>();
    QCOMPARE(form->findChild<QLineEdit *>("productFormCost")->text(), QStringLiteral("0.125"));
    form->findChild<QLineEdit *>("productFormName")->setText("商品1 新名");
    m_f->server.clearLog();
    QTest::mouseClick(form->findChild<QPushButton *>("productFormSave"), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(m_f->server.count("/products/1", "PUT"), 1, 2000);
    const QJsonObject body = m_f->server.requestsTo("/products/1", "PUT").at(0).json();
    QCOMPARE(body.value("cost_price").toDouble(), 0.125);
    QCOMPARE(body.value("name").toString(), QStringLiteral("商品1 新名"));
    QTRY_COMPARE_WITH_TIMEOUT(toasts()->currentText(), QStringLiteral("商品已更新"), 2000);
    QTRY_COMPARE_WITH_TIMEOUT(m_f->server.count("/products", "GET"), 1, 2000);
}

void TestProductsPage::stockAdjustmentFromTheDetail()
{
    makePage();
    QTRY_COMPARE_WITH_TIMEOUT(view(), ErpPagedView::rows, 3000);
    auto *view = erpChild<QTableView>(m_page, "productTable");
    // Row 2 counts from zero, so it is product 3, the id expected in the dialog and in the
    // request.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(view->model()->index(2, 2)).center());
    QTRY_VERIFY_WITH_TIMEOUT(erpShownDialog<ProductDetailDialog>(), 2000);
    QTest::mouseClick(erpShownDialog<ProductDetailDialog>()->findChild<QPushButton *>("productDetailAdjust"),
                      Qt::LeftButton);
    // The dialog fetches its warehouses when it opens; choosing index 1 before they arrive would
    // have nothing to select.
    QTRY_VERIFY_WITH_TIMEOUT(
        m_page->findChild<StockAdjustDialog *>() && !m_page->findChild<StockAdjustDialog *>()->isLoading(), 2000);
    auto *dlg = m_page->findChild<StockAdjustDialog *>();
    QVERIFY(!dlg->isLocked());
    QCOMPARE(dlg->productId(), std::optional<qint64>(3));
    // The product is filled in from the detail, but no warehouse is chosen for the user.
    QVERIFY(!dlg->warehouseId());
    dlg->findChild<QComboBox *>("stockAdjustWarehouse")->setCurrentIndex(1);
    QTest::keyClicks(dlg->findChild<QLineEdit *>("stockAdjustQuantity"), "6");
    m_f->server.clearLog();
    QTest::mouseClick(dlg->findChild<QPushButton *>("stockAdjustConfirm"), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(m_f->server.count("/stock/adjust"), 1, 2000);
    QCOMPARE(m_f->server.requestsTo("/stock/adjust").at(0).json(),
             (QJsonObject{{"product_id", 3}, {"warehouse_id", 2}, {"quantity", 6}, {"reason", ""}}));
    // The opener reloads, then confirms.
    QTRY_COMPARE_WITH_TIMEOUT(toasts()->currentText(), QStringLiteral("库存已调整"), 2000);
    QCOMPARE(toasts()->currentKind(), std::optional<ErpToastKind>(ErpToastKind::success));
    // Compared without waiting: by the time the confirmation is seen, the reload must already have
    // been sent, and only once.
    QCOMPARE(m_f->server.count("/products", "GET"), 1);
}

// Exports three times from one page: with 20 of 45 rows loaded, with all 12 of a smaller
// catalogue, and with none. The kind of toast tells them apart: info, success and warning.
void TestProductsPage::csvExport()
{
    makePage();
    QTRY_COMPARE_WITH_TIMEOUT(view(), ErpPagedView::rows, 3000);
    const QString folder = CsvExporter::folder();
    // Guards the steps below, which delete this folder with its contents: it must lie inside the
    // test's temporary directory.
    QVERIFY(folder.startsWith(m_exports->path()));
    QTest::mouseClick(erpChild<QPushButton>(m_page, "productExport"), Qt::LeftButton);
    // Where the file went and the rows not loaded, together once the file is written.
    QTRY_VERIFY_WITH_TIMEOUT(toasts()->currentText().contains(QStringLiteral("另有 25 条未加载")), 3000);
    QCOMPARE(toasts()->currentKind(), std::optional<ErpToastKind>(ErpToastKind::info));

    const QStringList files = QDir(folder).entryList({"商品列表_*.csv"}, QDir::Files);
    QCOMPARE(files.size(), 1);
    QCOMPARE(toasts()->currentText(), QStringLiteral("已导出 20 条到 ") + QDir(folder).filePath(files.at(0)) +
                                          QStringLiteral("\n另有 25 条未加载，下拉翻页后可重新导出"));
    QVERIFY(QRegularExpression("^商品列表_\\d{8}_\\d{6}\\.csv$").match(files.at(0)).hasMatch());
    const QString content = readFile(QDir(folder).filePath(files.at(0)));
    QVERIFY(content.startsWith(QChar(0xFEFF)));
    // Skips the byte order mark and the empty piece after the last line break. One header and 20
    // products give 21 lines.
    const QStringList lines = content.mid(1).split("\r\n", Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 21);
    QCOMPARE(lines.at(0), QStringLiteral("商品编码,商品名称,条码,分类,规格,单位,进价,零售价,批发价,库存,预警值,状态"));
    // Numbers are written unrounded and with at least one decimal: cost 0.125, retail "2.00" as
    // 2.0, stock 1 % 4 as 1.0. The missing barcode is an empty field, not the dash shown in the
    // table.
    QCOMPARE(lines.at(1), QStringLiteral("P001,商品1,,分类2,500g,袋,0.125,2.0,0.0,1.0,2.0,在售"));
    QCOMPARE(lines.at(10).section(',', -1), QStringLiteral("下架"));
    QCOMPARE(lines.at(2).section(',', 2, 2), QStringLiteral("6900000000002"));

    // With every row loaded the exporter's own report stays.
    QDir(folder).removeRecursively();
    setTotal(12);
    QTest::mouseClick(erpChild<QWidget>(m_page, "productRefresh"), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(m_page->table()->rowCount(), 12, 2000);
    QTest::mouseClick(erpChild<QPushButton>(m_page, "productExport"), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(toasts()->currentText().startsWith(QStringLiteral("已导出 12 条到 ")), 3000);
    QCOMPARE(toasts()->currentKind(), std::optional<ErpToastKind>(ErpToastKind::success));

    // Nothing loaded: a warning, no file.
    QDir(folder).removeRecursively();
    setTotal(0);
    QTest::mouseClick(erpChild<QWidget>(m_page, "productRefresh"), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(view(), ErpPagedView::empty, 2000);
    QTest::mouseClick(erpChild<QPushButton>(m_page, "productExport"), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(toasts()->currentText(), QStringLiteral("当前筛选下没有商品"), 2000);
    QCOMPARE(toasts()->currentKind(), std::optional<ErpToastKind>(ErpToastKind::warning));
    QVERIFY(QDir(folder).entryList({"*.csv"}, QDir::Files).isEmpty());
}

// With 20 of 45 rows loaded, a successful export would mention the 25 left out. A failed one must
// show only the error, as no file was written for the notice to refer to.
void TestProductsPage::csvFailureShowsNoPartialNotice()
{
    makePage();
    QTRY_COMPARE_WITH_TIMEOUT(view(), ErpPagedView::rows, 3000);
    // A file in place of the export folder makes the write fail (a file of the export's own name would not: the
    // export takes the next free name).
    const QString folder = CsvExporter::folder();
    QDir(folder).removeRecursively();
    // Opening it for writing creates a plain file under the folder's name, so the exporter can
    // neither create the folder nor write inside it.
    QFile blocker(folder);
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    QTest::mouseClick(erpChild<QPushButton>(m_page, "productExport"), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(toasts()->isShowing(), 3000);
    QCOMPARE(toasts()->currentKind(), std::optional<ErpToastKind>(ErpToastKind::error));
    QCOMPARE(toasts()->currentText(), QStringLiteral("导出失败：无法写入文件"));
    // Waits for a notice that might follow the error and replace it; the kind is then compared a
    // second time.
    QTest::qWait(100);
    QCOMPARE(toasts()->currentKind(), std::optional<ErpToastKind>(ErpToastKind::error));
    QVERIFY(blocker.remove());
}

// The button for more rows is offered only when a click would load the next page of the rows on
// screen. After a failed refresh or during the typing pause it is hidden.
void TestProductsPage::loadMoreOnlyWhenItActs()
{
    makePage();
    QTRY_COMPARE_WITH_TIMEOUT(view(), ErpPagedView::rows, 3000);
    auto *more = erpChild<QPushButton>(m_page, "productLoadMore");
    QVERIFY(more->isVisible());

    // A failed refresh: the rows stay, but they may be of other filters than the next page's.
    m_products.failNext = 3;
    QTest::mouseClick(erpChild<QWidget>(m_page, "productRefresh"), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(toasts()->isShowing(), 3000);
    QCOMPARE(view(), ErpPagedView::rows);
    QVERIFY(!more->isVisible());
    // Neither footer state applies after a failed refresh: more rows cannot be asked for, yet the
    // list is not complete either.
    QVERIFY(!erpChild<QLabel>(m_page, "productAllLoaded")->isVisible());
    QTest::mouseClick(erpChild<QWidget>(m_page, "productRefresh"), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(more->isVisible(), 3000);

    // While a typed search waits for its reload, the next page of the old query is not offered.
    m_f->server.clearLog();
    QTest::keyClicks(erpChild<QLineEdit>(m_page, "productSearch"), "1");
    // Checked directly after the key, without waiting, so the button has to go at the keystroke
    // and not when the delayed request is sent.
    QVERIFY(!more->isVisible());
    QTRY_COMPARE_WITH_TIMEOUT(m_f->server.count("/products"), 1, 2000);
    QCOMPARE(m_f->server.requestsTo("/products").last().query.value("page"), QStringLiteral("1"));
    // 1, 10 to 19, 21, 31 and 41: one page.
    QTRY_COMPARE_WITH_TIMEOUT(m_page->table()->rowCount(), 14, 2000);
    QVERIFY(!more->isVisible());
    QVERIFY(erpChild<QLabel>(m_page, "productAllLoaded")->isVisible());
}

namespace {
// The products page of a signed-in shell in a window of the given size.
ProductsPage *productsInShell(ShellFixture &shell, FakePagedResource &products, QSize size)
{
    products.install(shell.server, "/products");
    shell.server.onJson("GET", "/categories", QJsonObject{{"data", QJsonArray{}}});
    shell.start(size);
    if (!ERP_AWAIT(shell.host->session()->login("demo", QString(), "secret")))
        return nullptr;
    if (!QTest::qWaitFor([&] { return shell.shell() != nullptr; }, 5000))
        return nullptr;
    shell.shell()->select("basic.products");
    return qobject_cast<ProductsPage *>(shell.shell()->pageFor("basic.products"));
}
} // namespace

void TestProductsPage::shortWindowsKeepTheSummary_data()
{
    QTest::addColumn<QSize>("size");
    QTest::newRow("899 × 700") << QSize(899, 700);
    QTest::newRow("599 × 700") << QSize(599, 700);
    QTest::newRow("1440 × 640") << QSize(1440, 640);
}

// The page is judged inside the shell, where it gets less room than the window size suggests. The
// catalogue is the one of 45 products that init() put into m_products.
void TestProductsPage::shortWindowsKeepTheSummary()
{
    QFETCH(QSize, size);
    ShellFixture shell;
    ProductsPage *page = productsInShell(shell, m_products, size);
    QVERIFY(page);
    QTRY_COMPARE_WITH_TIMEOUT(page->listBody()->view(), ErpPagedView::rows, 3000);
    QApplication::processEvents();
    // The cards keep their height (their figures are drawn whole); the list keeps a few rows; the page
    // scrolls for the rest.
    for (const char *name : {"productStatTotal", "productStatNormal", "productStatLow", "productStatOut"}) {
        auto *card = erpChild<ErpStatCard>(page, name);
        QVERIFY2(card->height() >= card->sizeHint().height(), name);
    }
    ErpDataTable<Product> *table = page->table();
    // Allows two pixels less than the minimum height of the list.
    QVERIFY(table->height() >= ErpMetrics::listMinimumHeight - 2);
    QCOMPARE(erpChild<ErpStatCard>(page, "productStatTotal")->value(), QStringLiteral("45"));
}

void TestProductsPage::toolbarNeverOverlaps_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("filtered");
    QTest::newRow("1000, no rail") << QSize(1000, 760) << false;
    QTest::newRow("1150, rail open") << QSize(1150, 760) << false;
    QTest::newRow("1300, rail open, filtered") << QSize(1300, 800) << true;
    QTest::newRow("1440, rail open") << QSize(1440, 900) << false;
}

// Checks the search field, category, status and refresh controls at several widths. Each is
// measured in the toolbar's coordinates and compared with those before it, so the four controls
// give six pairs.
void TestProductsPage::toolbarNeverOverlaps()
{
    QFETCH(QSize, size);
    QFETCH(bool, filtered);
    ShellFixture shell;
    ProductsPage *page = productsInShell(shell, m_products, size);
    QVERIFY(page);
    QTRY_COMPARE_WITH_TIMEOUT(page->listBody()->view(), ErpPagedView::rows, 3000);
    if (filtered)
        QTest::mouseClick(erpChild<QWidget>(page, "productStatusActive"), Qt::LeftButton);
    // The status click starts a reload; measuring waits until the page has settled again.
    QTRY_VERIFY_WITH_TIMEOUT(!page->controller()->loading(), 3000);
    QApplication::processEvents();
    QWidget *toolbar = page->toolbar();
    QList<QRect> parts;
    for (const char *name : {"productSearch", "productCategory", "productStatus", "productRefresh"}) {
        auto *w = erpChild<QWidget>(page, name);
        const QRect r(w->mapTo(toolbar, QPoint(0, 0)), w->size());
        QVERIFY2(toolbar->rect().contains(r), name); // drawn whole, not cut by the toolbar's edge
        // Neighbours may touch: a control covering x 0 to 99 and one covering 100 to 199 do not
        // intersect, but a shared pixel column fails the test.
        for (const QRect &other : std::as_const(parts))
            QVERIFY2(!r.intersects(other), name);
        parts.append(r);
    }
}

void TestProductsPage::realDownloadsSurviveTheExportTests()
{
    // Runs after every export test of this program.
    QFile keep(m_home.path() + "/Downloads/keep.txt");
    QVERIFY(keep.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromUtf8(keep.readAll()), QStringLiteral("不可删除"));
}

// The import button only explains where importing is done; it sends nothing to the server. The
// test does not wait for rows, as the hint does not depend on them.
void TestProductsPage::importHint()
{
    makePage();
    QTest::mouseClick(erpChild<QPushButton>(m_page, "productImport"), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(m_page->findChild<QMessageBox *>("productImportHint"), 2000);
    auto *box = m_page->findChild<QMessageBox *>("productImportHint");
    QCOMPARE(box->windowTitle(), QStringLiteral("批量导入商品"));
    QVERIFY(box->informativeText().startsWith(
        QStringLiteral("商品批量导入涉及编码生成、条码唯一性与初始库存，需要在服务端校验后才能写入。\n\n请登录")));
    QTest::mouseClick(box->findChild<QPushButton *>("productImportOk"), Qt::LeftButton);
    // Looks for the object itself, not its visibility: closing the hint must also delete it, or
    // each click would leave another box under the page.
    QTRY_VERIFY_WITH_TIMEOUT(!m_page->findChild<QMessageBox *>("productImportHint"), 2000);
    QCOMPARE(m_f->server.count("/products", "POST"), 0);
}

// Supplies main() with a QApplication, which the widgets need. The moc include has to follow
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestProductsPage)
#include "tst_products_page.moc"
