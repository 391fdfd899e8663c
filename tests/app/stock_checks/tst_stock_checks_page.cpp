/*
 * Drives the stock counts page like a user, through clicks, combo boxes and keys, against a fake
 * server that filters and pages 45 generated counts. A fresh session and a fresh fake list are set
 * up before each test. The test then changes rows, delays or failures, and makePage() signs in and
 * shows the page, so whatever the first load should meet must be set before that call. Requests
 * are answered asynchronously, so checks after a load wait for a state, and the server's request
 * log proves what was sent and what was not.
 */
#include "app/screens/page_table.h"
#include "app/screens/stock/stock_check_create_dialog.h"
#include "app/screens/stock/stock_check_detail_dialog.h"
#include "app/screens/stock/stock_checks_page.h"
#include "app/state/stock/stock_check_controller.h"
#include "erp_ui/components/erp_empty_state.h"
#include "erp_ui/components/erp_paged_list.h"
#include "erp_ui/components/erp_stat_card.h"
#include "erp_ui/components/erp_tint_box.h"
#include "fake_paged_resource.h"
#include "session_fixture.h"
#include "widget_finders.h"
#include "widget_input.h"

#include <QComboBox>
#include <QJsonArray>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>
#include <QtTest>

#include <memory>

// Qt Test runs every slot on one instance, so the members carry over between tests unless init()
// and cleanup() reset them. m_page is filled by makePage(), and the helpers that read it work only
// after that call.
class TestStockChecksPage : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void inThePageTable();
    void firstLoadFiguresAndFooter();
    void laterReloadsKeepTheFigures();
    void withoutFrozenCounts();
    void loadMoreUntilTheLastPage();
    void filtersAndClearing();
    void emptyStates();
    void failedLoads();
    void aFilterDuringALoadSupersedesIt();
    void createDialogOutcomes();
    void detailDialogOutcomes();

private:
    void makePage();
    ErpPagedView view() const { return m_page->listBody()->view(); }
    ErpStatCard *card(const char *name) const { return erpChild<ErpStatCard>(m_page, name); }
    QTableView *table() const { return erpChild<QTableView>(m_page, "stockCheckTable"); }
    // Rows are zero-based, so row 0 is count 1. The rectangle from visualRect() is in viewport
    // coordinates, which is why the click goes to the viewport and not to the table. Column 2 just
    // gives a cell to hit.
    void clickRow(int row)
    {
        QTableView *t = table();
        QTest::mouseClick(t->viewport(), Qt::LeftButton, {}, t->visualRect(t->model()->index(row, 2)).center());
    }
    // The index is the position in the combo box, where entry 0 stands for no filter. In the
    // status box, 3 is therefore 待审核 and 4 is 已完成.
    void choose(const char *name, int index) { erpChoose(erpChild<QComboBox>(m_page, name), index); }

    std::unique_ptr<SessionFixture> m_f;
    FakePagedResource m_counts;
    StockChecksPage *m_page = nullptr;
};

namespace {
// 45 counts: the first, third and fourth frozen (two of them of one warehouse), the third completed with its
// differences waiting, every fifth submitted.
QList<QJsonObject> counts(int n, bool anyFrozen = true)
{
    QList<QJsonObject> out;
    for (int i = 1; i <= n; ++i) {
        // The order of the tests decides the status. Count 3 is picked out first, then multiples
        // of five, and only then parity. So 15 is submitted although it is odd, 10 is submitted
        // although it is even, 1 is pending and 2 is cancelled.
        const QString status = i == 3 ? "completed" : i % 5 == 0 ? "submitted" : i % 2 ? "pending" : "cancelled";
        // The number is padded to four digits, so count 3 becomes PD0003. Odd counts belong to
        // warehouse 1 and even ones to warehouse 2, so the frozen counts 1, 3 and 4 cover two
        // warehouses. With anyFrozen false no count is frozen.
        out << QJsonObject{{"id", i},
                           {"check_no", QStringLiteral("PD%1").arg(i, 4, 10, QLatin1Char('0'))},
                           {"warehouse_id", i % 2 ? 1 : 2},
                           {"warehouse_name", i % 2 ? "米东总仓" : "旗舰店前仓"},
                           {"operator_name", "买买提"},
                           {"item_count", i},
                           {"created_at", "2025-03-18 09:42:11"},
                           {"workflow", QJsonObject{{"status", status},
                                                    {"approval_status", i == 3 ? "pending" : "none"},
                                                    {"frozen", anyFrozen && (i == 1 || i == 3 || i == 4)}}}};
    }
    return out;
}
} // namespace

void TestStockChecksPage::init()
{
    m_f = std::make_unique<SessionFixture>();
    // Replacing the whole object drops the delay and pending failures that an earlier test may
    // have left behind.
    m_counts = FakePagedResource{};
    m_counts.rows = counts(45);
    // Only failedLoads() asks for this answer, through failNext, and it expects the same message
    // first in the error view and later in a toast.
    m_counts.failure = FakeResponse::json(QJsonObject{{"message", "盘点服务繁忙"}}, 422);
    // A row passes when it meets both filters, and an absent or empty parameter lets every row
    // through. The status sits inside the nested workflow object. The warehouse id is turned into
    // text because query values are strings.
    m_counts.filter = [](const QJsonObject &row, const FakeRequest &r) {
        const QString status = r.query.value("status");
        const QString warehouse = r.query.value("warehouse_id");
        if (!status.isEmpty() && row.value("workflow").toObject().value("status").toString() != status)
            return false;
        return warehouse.isEmpty() || QString::number(row.value("warehouse_id").toInt()) == warehouse;
    };
    // Tests change delayMs and failNext after this call too, and the change applies to the
    // requests that follow.
    m_counts.install(m_f->server, "/stock-counts");
    // These two warehouses, after the entry for all of them, make up the three choices of the
    // warehouse box.
    m_f->server.onJson("GET", "/master/warehouses",
                       QJsonObject{{"data", QJsonArray{QJsonObject{{"id", 1}, {"name", "米东总仓"}},
                                                       QJsonObject{{"id", 2}, {"name", "旗舰店前仓"}}}}});
}

void TestStockChecksPage::cleanup()
{
    // The pointer is cleared before the session goes, so it never outlasts the fixture that showed
    // the page.
    m_page = nullptr;
    m_f.reset();
}

void TestStockChecksPage::makePage()
{
    QVERIFY(m_f->signIn());
    m_page = m_f->show<StockChecksPage>(QSize(1440, 900));
}

void TestStockChecksPage::inThePageTable()
{
    QVERIFY(m_f->signIn());
    const auto &table = quarnPageTable();
    QVERIFY(table.contains(QStringLiteral("stock.checks")));
    QWidget host;
    // Builds the page through the table's own factory instead of show(). The page is declared
    // after its parent host and so is destroyed first, which takes it off the host's child list
    // before the host deletes its children.
    std::unique_ptr<QWidget> page(table.value(QStringLiteral("stock.checks"))({*m_f->api, *m_f->session}, &host));
    QVERIFY(qobject_cast<StockChecksPage *>(page.get()));
}

void TestStockChecksPage::firstLoadFiguresAndFooter()
{
    // The delay holds back the first answer long enough for the skeleton and the placeholders to
    // be seen. It has to be set before the page is made, as the page loads on its own.
    m_counts.delayMs = 300;
    makePage();
    QCOMPARE(view(), ErpPagedView::skeleton);
    // Before the first answer every figure shows its placeholder and "刷新" waits.
    QTRY_VERIFY_WITH_TIMEOUT(card("stockCheckStatTotal")->isLoading(), 2000);
    for (const char *name : {"stockCheckStatSubmitted", "stockCheckStatApproval", "stockCheckStatFrozen"})
        QVERIFY(card(name)->isLoading());
    QVERIFY(!erpChild<QPushButton>(m_page, "stockCheckRefresh")->isEnabled());
    QTRY_COMPARE_WITH_TIMEOUT(view(), ErpPagedView::rows, 3000);
    QVERIFY(erpChild<QPushButton>(m_page, "stockCheckRefresh")->isEnabled());

    const auto log = m_f->server.requests();
    // Opening the page costs exactly two requests, the warehouses for the filter box and then the
    // first page of counts.
    QCOMPARE(log.size(), 2);
    QCOMPARE(log.at(0).path, QStringLiteral("/master/warehouses"));
    // Comparing the whole map also proves that unset filters are left out of the query, not sent
    // as empty values.
    QCOMPARE(log.at(1).query, (QMap<QString, QString>{{"page", "1"}, {"per_page", "20"}}));

    // The total is the server's; the rest count the loaded rows.
    QCOMPARE(card("stockCheckStatTotal")->value(), QStringLiteral("45"));
    QCOMPARE(card("stockCheckStatTotal")->accent(), ErpTheme::brand());
    QCOMPARE(card("stockCheckStatSubmitted")->value(), QStringLiteral("4")); // 5, 10, 15, 20
    QCOMPARE(card("stockCheckStatSubmitted")->accent(), ErpTheme::pending());
    // Only count 3 is waiting for approval.
    QCOMPARE(card("stockCheckStatApproval")->value(), QStringLiteral("1"));
    QCOMPARE(card("stockCheckStatApproval")->accent(), ErpTheme::bad());
    // Three frozen counts, two of them of one warehouse: 2 warehouses.
    QCOMPARE(card("stockCheckStatFrozen")->value(), QStringLiteral("2"));
    QCOMPARE(card("stockCheckStatFrozen")->accent(), ErpTheme::bad());
    QVERIFY(erpShownIn(erpChild<QWidget>(m_page, "stockCheckFrozenNotice"), m_page));
    QCOMPARE(erpChild<QLabel>(m_page, "stockCheckFrozenText")->text(),
             QStringLiteral("有 2 个仓库正在进行盘点并被冻结，期间该仓库无法出入库。盘点提交或取消后自动解冻。"));

    // The table: number, warehouse with its lock, status badge and approval.
    QTableView *t = table();
    QCOMPARE(t->model()->rowCount(), 20);
    QCOMPARE(t->model()->index(0, 0).data().toString(), QStringLiteral("PD0001"));
    // Row 2 is count 3. Its status is completed while its approval is pending, so the status
    // column joins both and the next column gives the approval alone.
    QCOMPARE(t->model()->index(2, 4).data().toString(), QStringLiteral("已完成·待审批"));
    QCOMPARE(t->model()->index(2, 5).data().toString(), QStringLiteral("待审批"));
    // Row 4 is count 5, the first submitted one.
    QCOMPARE(t->model()->index(4, 4).data().toString(), QStringLiteral("待审核"));
    QCOMPARE(t->model()->index(0, 1).data(Qt::ToolTipRole).toString(), QStringLiteral("仓库冻结中"));
    // Count 2 is not frozen, so its warehouse cell gives no tooltip value at all, not an empty
    // text.
    QVERIFY(!t->model()->index(1, 1).data(Qt::ToolTipRole).isValid());

    QCOMPARE(erpChild<QLabel>(m_page, "stockCheckFooterText")->text(), QStringLiteral("共 45 条 · 已加载 20"));
    QCOMPARE(erpChild<QLabel>(m_page, "stockCheckFooterHint")->text(), QStringLiteral("点击任意行查看盘点明细"));
    QVERIFY(erpShownIn(erpChild<QPushButton>(m_page, "stockCheckLoadMore"), m_page));
}

void TestStockChecksPage::laterReloadsKeepTheFigures()
{
    makePage();
    QTRY_COMPARE_WITH_TIMEOUT(view(), ErpPagedView::rows, 3000);
    // Slowed down only after the first load, so that the reload is still running when the checks
    // below look at it.
    m_counts.delayMs = 300;
    QTest::mouseClick(erpChild<QPushButton>(m_page, "stockCheckRefresh"), Qt::LeftButton);
    QTRY_VERIFY(m_page->controller()->loading());
    QVERIFY(!card("stockCheckStatTotal")->isLoading());
    QCOMPARE(card("stockCheckStatFrozen")->value(), QStringLiteral("2"));
    QCOMPARE(view(), ErpPagedView::rows);
    QVERIFY(!erpChild<QPushButton>(m_page, "stockCheckRefresh")->isEnabled());
    // Lets the delayed answer arrive before the test ends and the session is torn down.
    QTRY_VERIFY_WITH_TIMEOUT(!m_page->controller()->loading(), 3000);
}

void TestStockChecksPage::withoutFrozenCounts()
{
    // Four rows stop short of count 5, so none is submitted and none is frozen, and both figures
    // take the plain accent in place of the warning ones. Everything fits on one page, so there is
    // nothing more to load.
    m_counts.rows = counts(4, false);
    makePage();
    QTRY_COMPARE_WITH_TIMEOUT(view(), ErpPagedView::rows, 3000);
    QVERIFY(!erpShownIn(erpChild<QWidget>(m_page, "stockCheckFrozenNotice"), m_page));
    QCOMPARE(card("stockCheckStatFrozen")->value(), QStringLiteral("0"));
    QCOMPARE(card("stockCheckStatFrozen")->accent(), ErpTheme::brand());
    QCOMPARE(card("stockCheckStatSubmitted")->accent(), ErpTheme::brand());
    QVERIFY(!erpShownIn(erpChild<QPushButton>(m_page, "stockCheckLoadMore"), m_page));
}

void TestStockChecksPage::loadMoreUntilTheLastPage()
{
    makePage();
    QTRY_COMPARE_WITH_TIMEOUT(view(), ErpPagedView::rows, 3000);
    auto *more = erpChild<QPushButton>(m_page, "stockCheckLoadMore");
    QTest::mouseClick(more, Qt::LeftButton);
    // Further pages are appended: 20 and 20 give 40, and the last page adds the remaining 5. The
    // button then disappears.
    QTRY_COMPARE_WITH_TIMEOUT(table()->model()->rowCount(), 40, 3000);
    QCOMPARE(m_f->server.requestsTo("/stock-counts").last().query.value("page"), QStringLiteral("2"));
    QTest::mouseClick(more, Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(table()->model()->rowCount(), 45, 3000);
    QCOMPARE(erpChild<QLabel>(m_page, "stockCheckFooterText")->text(), QStringLiteral("共 45 条 · 已加载 45"));
    QVERIFY(!erpShownIn(more, m_page));
}

void TestStockChecksPage::filtersAndClearing()
{
    makePage();
    QTRY_COMPARE_WITH_TIMEOUT(view(), ErpPagedView::rows, 3000);
    auto *warehouses = erpChild<QComboBox>(m_page, "stockCheckWarehouse");
    auto *statuses = erpChild<QComboBox>(m_page, "stockCheckStatus");
    QCOMPARE(warehouses->count(), 3);
    QCOMPARE(warehouses->itemText(0), QStringLiteral("全部仓库"));
    QCOMPARE(warehouses->itemText(2), QStringLiteral("旗舰店前仓"));
    QStringList offered;
    for (int i = 0; i < statuses->count(); ++i)
        offered << statuses->itemText(i);
    QCOMPARE(offered, (QStringList{"全部状态", "草稿", "进行中", "待审核", "已完成", "已取消"}));
    auto *clear = erpChild<QPushButton>(m_page, "stockCheckClearFilters");
    QVERIFY(!erpShownIn(clear, m_page));

    // Emptying the log makes the request counts below start at zero: 1 after the status, 2 after
    // the warehouse, 3 after clearing.
    m_f->server.clearLog();
    choose("stockCheckStatus", 3); // 待审核
    QTRY_COMPARE(m_f->server.count("/stock-counts"), 1);
    QCOMPARE(m_f->server.requestsTo("/stock-counts").last().query.value("status"), QStringLiteral("submitted"));
    QVERIFY(erpShownIn(clear, m_page));
    // The status already chosen sends nothing.
    choose("stockCheckStatus", 3);
    // A request that must not happen can only be shown by giving it time to arrive.
    QTest::qWait(50);
    QCOMPARE(m_f->server.count("/stock-counts"), 1);

    choose("stockCheckWarehouse", 2);
    QTRY_COMPARE(m_f->server.count("/stock-counts"), 2);
    const QMap<QString, QString> both = m_f->server.requestsTo("/stock-counts").last().query;
    QCOMPARE(both.value("warehouse_id"), QStringLiteral("2"));
    // The second filter joins the first one and does not replace it.
    QCOMPARE(both.value("status"), QStringLiteral("submitted"));
    // The log grows when the request arrives, which is before the page has its answer, so the rows
    // are compared only once loading is over.
    QTRY_VERIFY(!m_page->controller()->loading());
    // Warehouse 2 holds the even counts, so of the nine submitted ones 5, 15, 25, 35 and 45 drop
    // out.
    QCOMPARE(table()->model()->rowCount(), 4); // 10, 20, 30, 40

    // One reload clears both.
    QTest::mouseClick(clear, Qt::LeftButton);
    // Resetting two boxes could easily send two requests, so the exact count matters here.
    QTRY_COMPARE(m_f->server.count("/stock-counts"), 3);
    QCOMPARE(m_f->server.requestsTo("/stock-counts").last().query,
             (QMap<QString, QString>{{"page", "1"}, {"per_page", "20"}}));
    QTRY_VERIFY(!erpShownIn(clear, m_page));
    QCOMPARE(warehouses->currentIndex(), 0);
    QCOMPARE(statuses->currentIndex(), 0);
}

void TestStockChecksPage::emptyStates()
{
    m_counts.rows.clear();
    makePage();
    QTRY_COMPARE_WITH_TIMEOUT(view(), ErpPagedView::empty, 3000);
    ErpEmptyState *empty = m_page->listBody()->emptyState();
    QCOMPARE(empty->title(), QStringLiteral("还没有盘点记录"));
    QCOMPARE(empty->message(), QStringLiteral("在 Web 端或盘点机发起盘点后，记录会同步到这里"));
    QVERIFY(!empty->showsAction());

    // Entry 1 is 草稿. With a filter on, the same empty state widget changes its text and offers an
    // action, which clears the filter.
    choose("stockCheckStatus", 1);
    QTRY_COMPARE(empty->title(), QStringLiteral("没有符合条件的盘点单"));
    QCOMPARE(empty->message(), QStringLiteral("换个仓库或状态再试"));
    QTRY_VERIFY(!m_page->controller()->loading());
    QVERIFY(empty->showsAction());
    m_f->server.clearLog();
    QTest::mouseClick(empty->actionButton(), Qt::LeftButton);
    QTRY_COMPARE(m_f->server.count("/stock-counts"), 1);
    // The action sends a query without any filter, so the first wording comes back.
    QCOMPARE(m_f->server.requestsTo("/stock-counts").last().query,
             (QMap<QString, QString>{{"page", "1"}, {"per_page", "20"}}));
    QTRY_COMPARE(empty->title(), QStringLiteral("还没有盘点记录"));
}

void TestStockChecksPage::failedLoads()
{
    // Set before the page is made, so the very first list request fails. With no rows to fall back
    // on, the page shows the error view. The retry succeeds because only one failure was ordered.
    m_counts.failNext = 1;
    makePage();
    QTRY_COMPARE_WITH_TIMEOUT(view(), ErpPagedView::error, 3000);
    QCOMPARE(erpChild<QLabel>(m_page, "stockCheckErrorText")->text(), QStringLiteral("盘点服务繁忙"));
    QTest::mouseClick(erpChild<QPushButton>(m_page, "stockCheckRetry"), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(view(), ErpPagedView::rows, 3000);

    // Once loaded, a failed reload keeps the rows and says why.
    m_counts.failNext = 1;
    QTest::mouseClick(erpChild<QPushButton>(m_page, "stockCheckRefresh"), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(m_f->toasts()->currentText(), QStringLiteral("盘点服务繁忙"), 3000);
    QCOMPARE(view(), ErpPagedView::rows);
    QCOMPARE(table()->model()->rowCount(), 20);
    QCOMPARE(card("stockCheckStatTotal")->value(), QStringLiteral("45"));
}

void TestStockChecksPage::aFilterDuringALoadSupersedesIt()
{
    m_counts.delayMs = 400;
    makePage();
    // The first request must already be at the server. A filter chosen earlier could shape that
    // request itself, and nothing would be superseded.
    QTRY_VERIFY_WITH_TIMEOUT(m_f->server.count("/stock-counts") == 1, 3000);
    choose("stockCheckStatus", 4); // 已完成: only count 3
    QTRY_COMPARE_WITH_TIMEOUT(view(), ErpPagedView::rows, 3000);
    QTRY_VERIFY_WITH_TIMEOUT(!m_page->controller()->loading(), 3000);
    // Longer than the 400 ms delay, so a late unfiltered answer has had its chance. If the page
    // accepted it, the table would show 20 rows and the total 45 instead of 1 and 1.
    QTest::qWait(500); // the first answer has come and gone
    QCOMPARE(table()->model()->rowCount(), 1);
    QCOMPARE(table()->model()->index(0, 0).data().toString(), QStringLiteral("PD0003"));
    QCOMPARE(card("stockCheckStatTotal")->value(), QStringLiteral("1"));
}

void TestStockChecksPage::createDialogOutcomes()
{
    // The create dialog needs stock to count, so the server offers one product, and the POST below
    // accepts the new count.
    m_f->server.onJson(
        "GET", "/stock",
        FakePagedResource::envelope(
            QJsonArray{
                QJsonObject{{"id", 101}, {"quantity", 46}, {"product", QJsonObject{{"id", 1}, {"name", "若羌灰枣"}}}}},
            1, 1, 1));
    m_f->server.onJson("POST", "/stock-counts", QJsonObject{{"data", QJsonObject{{"id", 46}}}}, 201);
    makePage();
    QTRY_COMPARE_WITH_TIMEOUT(view(), ErpPagedView::rows, 3000);

    // Closed without creating: nothing reloads, nothing is said.
    m_f->server.clearLog();
    QTest::mouseClick(erpChild<QPushButton>(m_page, "stockCheckCreate"), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(erpShownDialog<StockCheckCreateDialog>(), 2000);
    auto *dialog = erpShownDialog<StockCheckCreateDialog>();
    // The dialog opens on the first warehouse although the page itself is filtered by none.
    QCOMPARE(dialog->warehouseId(), std::optional<qint64>(1));
    QTRY_VERIFY_WITH_TIMEOUT(!dialog->isLoading(), 3000);
    QTest::mouseClick(erpChild<QToolButton>(dialog, "stockCheckCreateClose"), Qt::LeftButton);
    QTRY_VERIFY(!erpShownDialog<StockCheckCreateDialog>());
    QTest::qWait(50);
    // Only GET requests are counted, because creating a count posts to the same path that the list
    // is read from.
    QCOMPARE(m_f->server.count("/stock-counts", "GET"), 0);
    QVERIFY(!m_f->toasts()->isShowing());

    // Created: the list reloads, then the snack bar says so.
    QTest::mouseClick(erpChild<QPushButton>(m_page, "stockCheckCreate"), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(erpShownDialog<StockCheckCreateDialog>(), 2000);
    // The first dialog is closed, so the pointer has to be fetched again.
    dialog = erpShownDialog<StockCheckCreateDialog>();
    QTRY_VERIFY_WITH_TIMEOUT(!dialog->isLoading(), 3000);
    QTest::mouseClick(erpChild<QPushButton>(dialog, "stockCheckCreateStart"), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(m_f->server.count("/stock-counts", "GET"), 1, 3000);
    QTRY_COMPARE_WITH_TIMEOUT(m_f->toasts()->currentText(), QStringLiteral("盘点单已生成，可在列表中继续录入实盘数"),
                              3000);
    QVERIFY(!m_f->toasts()->currentKind()); // a snack bar
    QCOMPARE(m_f->toasts()->remainingMs() <= 4000, true);
}

void TestStockChecksPage::detailDialogOutcomes()
{
    // The wildcard answers the detail of any count, with lines but without a workflow. The submit
    // step further down depends on that gap.
    m_f->server.onJson(
        "GET", "/stock-counts/*",
        QJsonObject{{"data", QJsonObject{{"items", QJsonArray{QJsonObject{{"product_name", "若羌灰枣"}}}}}}});
    m_f->server.onJson("POST", "/stock-counts/*", QJsonObject{{"message", "ok"}});
    makePage();
    QTRY_COMPARE_WITH_TIMEOUT(view(), ErpPagedView::rows, 3000);

    // Looked at and closed: the list stays.
    m_f->server.clearLog();
    // Row 1 is count 2, which is cancelled.
    clickRow(1);
    QTRY_VERIFY_WITH_TIMEOUT(erpShownDialog<StockCheckDetailDialog>(), 2000);
    auto *dialog = erpShownDialog<StockCheckDetailDialog>();
    QCOMPARE(dialog->row().id, 2);
    QTRY_VERIFY_WITH_TIMEOUT(!dialog->isLoading(), 3000);
    // The log was just emptied, so its first entry is the request made by the dialog.
    QCOMPARE(m_f->server.requests().at(0).path, QStringLiteral("/stock-counts/2"));
    QTest::keyClick(dialog, Qt::Key_Escape);
    QTRY_VERIFY(!erpShownDialog<StockCheckDetailDialog>());
    QTest::qWait(50);
    // The detail request has its own path and does not count as a reload of the list.
    QCOMPARE(m_f->server.count("/stock-counts", "GET"), 0);

    // A step taken: the list reloads once the dialog is closed.
    clickRow(0); // pending: cancel, submit
    QTRY_VERIFY_WITH_TIMEOUT(erpShownDialog<StockCheckDetailDialog>(), 2000);
    dialog = erpShownDialog<StockCheckDetailDialog>();
    QTRY_VERIFY_WITH_TIMEOUT(!dialog->isLoading(), 3000);
    QTest::mouseClick(erpChild<QPushButton>(dialog, "stockCheckDetailSubmit"), Qt::LeftButton);
    // Submitting asks for confirmation first, so two dialogs are open here and the POST goes out
    // only after the second click.
    QTRY_VERIFY_WITH_TIMEOUT(erpShownDialog<ErpConfirmDialog>(), 2000);
    QTest::mouseClick(erpShownDialog<ErpConfirmDialog>()->confirmButton(), Qt::LeftButton);
    // The detail answer names no state: the dialog closes itself and the list shows the count's new state.
    QTRY_VERIFY_WITH_TIMEOUT(!erpShownDialog<StockCheckDetailDialog>(), 3000);
    QCOMPARE(m_f->server.count("/stock-counts/1/submit", "POST"), 1);
    QTRY_COMPARE_WITH_TIMEOUT(m_f->server.count("/stock-counts", "GET"), 1, 3000);
}

QTEST_MAIN(TestStockChecksPage)
#include "tst_stock_checks_page.moc"
