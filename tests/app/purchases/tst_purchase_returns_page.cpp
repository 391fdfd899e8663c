/*
 * Drives the purchase returns page against a fake server and checks both what it shows and which
 * requests it sends. init() fills 25 returns and a filter, each test calls makePage() to sign in
 * and show the page, and cleanup() drops the fixture again. Whatever the first load has to meet,
 * such as no rows, a failure or slow suppliers, must be set before makePage(). Loads finish
 * asynchronously, so the tests poll for their end, and several clear the request log after the
 * first load so that later counts cover only the action under test.
 */
#include "app/screens/list/list_page_parts.h"
#include "app/screens/purchases/purchase_return_create_page.h"
#include "app/screens/purchases/purchase_returns_page.h"
#include "app/state/purchases/purchase_list_controller.h"
#include "app/state/purchases/purchase_return_controller.h"
#include "erp_ui/components/erp_date_picker.h"
#include "erp_ui/components/erp_empty_state.h"
#include "erp_ui/components/erp_paged_list.h"
#include "erp_ui/components/erp_stat_card.h"
#include "erp_ui/components/erp_toast.h"
#include "erp_ui/layout/erp_page_route.h"
#include "fake_paged_resource.h"
#include "session_fixture.h"
#include "widget_finders.h"
#include "widget_input.h"

#include <QLabel>
#include <QPushButton>
#include <QtTest>

class TestPurchaseReturnsPage : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void suppliersComeFirstThenFiguresAndTable();
    void cellsOfTheTable();
    void toolbarSendsOnlyChangedFilters();
    void emptyStatesFollowTheFilters();
    void dateButtonSendsOnlyAnotherRange();
    void failedFirstLoadShowsRetryAndLaterFailureKeepsRows();
    void createPageClosingReloadsWhateverItAnswers_data();
    void createPageClosingReloadsWhateverItAnswers();

private:
    // Kept out of the slots, since Qt Test would run a private slot as a test of its own.
    void makePage();

    std::unique_ptr<SessionFixture> m_f;
    FakePagedResource m_returns;
    // Milliseconds the suppliers' answer is held back. The handler reads it on each request, so it
    // must be set before the page asks.
    int m_supplierDelay = 0;
    // Taken from the fixture's show() and cleared in cleanup() before the fixture goes, so no test
    // starts with a pointer from the one before.
    PurchaseReturnsPage *m_page = nullptr;
};

namespace {
// Return i: i × 10 yuan, a fifth of it set off; completed, draft, cancelled and an unknown code in turn.
QJsonObject returnJson(int i)
{
    // Picked by (i - 1) % 4, so return 1 is completed and return 4 has the unknown code. Ids must
    // start at 1: an id of 0 would index at -1.
    static const char *states[] = {"completed", "draft", "cancelled", "voided"};
    // The first rows carry the special cases for the cell checks: return 1 has a warehouse and no
    // offset, return 2 no order number, return 3 no original order. Amounts come as text and
    // offsets as numbers, so both forms get read.
    QJsonObject o{{"id", i},
                  {"order_no", i == 2 ? QString() : QStringLiteral("TH2026%1").arg(i, 3, 10, QLatin1Char('0'))},
                  {"supplier_id", i % 2 ? 1 : 4},
                  {"supplier_name", i % 2 ? "若羌红枣合作社" : "伊犁粮油贸易公司"},
                  {"warehouse_name", i == 1 ? "米东总仓" : ""},
                  {"total_amount", QString::number(i * 10)},
                  {"debt_amount", i == 1 ? 0.0 : i * 2.0},
                  {"status", states[(i - 1) % 4]},
                  {"original_order_no", i == 3 ? "" : "CG0009"},
                  {"item_count", i},
                  {"created_at", "2026-11-05 09:30:00"}};
    return o;
}
} // namespace

void TestPurchaseReturnsPage::init()
{
    // Starts from a fresh resource, as tests empty the rows or set failNext, and either would
    // otherwise leak into the next test.
    m_returns = FakePagedResource{};
    for (int i = 1; i <= 25; ++i)
        m_returns.rows.append(returnJson(i));
    // An empty parameter lets every row through, and both filters must match when both are set.
    // Dates are not looked at, so picking a range changes the request but not the rows.
    m_returns.filter = [](const QJsonObject &row, const FakeRequest &r) {
        const QString status = r.query.value("status");
        const QString supplier = r.query.value("supplier_id");
        return (status.isEmpty() || row.value("status").toString() == status) &&
               (supplier.isEmpty() || QString::number(row.value("supplier_id").toInt()) == supplier);
    };
    m_supplierDelay = 0;
}

void TestPurchaseReturnsPage::cleanup()
{
    m_page = nullptr;
    m_f.reset();
}

void TestPurchaseReturnsPage::makePage()
{
    m_f = std::make_unique<SessionFixture>(600);
    // The installed routes keep following m_returns: a test can set failNext while the page is up
    // and the next load fails.
    m_returns.install(m_f->server, "/purchase-returns");
    m_f->server.on("GET", "/master/suppliers", [this](const FakeRequest &) {
        return FakeResponse::json(
                   QJsonObject{{"data", QJsonArray{QJsonObject{{"id", 1}, {"name", "若羌红枣合作社"}},
                                                   QJsonObject{{"id", 4}, {"name", "伊犁粮油贸易公司"}}}}})
            .delayed(m_supplierDelay);
    });
    // The create page loads purchases when it opens, and an empty list is enough for that load to
    // finish.
    m_f->server.onJson("GET", "/purchases", QJsonObject{{"data", QJsonArray{}}});
    QVERIFY(m_f->signIn());
    // The page starts loading without being told to, so the routes and the sign-in have to be in
    // place by now.
    m_page = m_f->show<PurchaseReturnsPage>();
}

void TestPurchaseReturnsPage::suppliersComeFirstThenFiguresAndTable()
{
    // The delay leaves time to look at the page while the suppliers are still on their way.
    m_supplierDelay = 300;
    makePage();
    QTRY_COMPARE(m_f->server.count("/master/suppliers"), 1);
    // While the suppliers load nothing of the list has been asked for, and no figure claims to load.
    QCOMPARE(m_f->server.count("/purchase-returns"), 0);
    QVERIFY(!erpChild<ErpStatCard>(m_page, "purchaseReturnStatTotal")->isLoading());
    QTRY_VERIFY_WITH_TIMEOUT(m_page->controller()->loaded(), 3000);
    const auto log = m_f->server.requests();
    QCOMPARE(log.first().path, QStringLiteral("/master/suppliers"));
    QCOMPARE(log.first().query.value("per_page"), QStringLiteral("200"));

    auto *supplier = erpChild<ListIdFilterBox>(m_page, "purchaseReturnSupplier");
    // The entry for all suppliers comes first, then the two from the server, so index 2 is
    // supplier 4.
    QCOMPARE(supplier->count(), 3);
    QCOMPARE(supplier->itemText(0), QStringLiteral("全部供应商"));
    QCOMPARE(supplier->itemText(2), QStringLiteral("伊犁粮油贸易公司"));
    auto *status = erpChild<ListIdFilterBox>(m_page, "purchaseReturnStatus");
    // The entry for all and the three known statuses. Unknown isn't offered as a filter.
    QCOMPARE(status->count(), 4);
    QCOMPARE(status->itemText(3), QStringLiteral("已作废"));

    // Returns 1..20: 2,100 yuan, 5 completed, offsets 2·(2+…+20) = 418.
    QCOMPARE(erpChild<ErpStatCard>(m_page, "purchaseReturnStatTotal")->value(), QStringLiteral("25"));
    // The total of 25 covers the whole result, while this figure and the two amounts only cover
    // the loaded rows. Completed among the first 20 are returns 1, 5, 9, 13 and 17.
    QCOMPARE(erpChild<ErpStatCard>(m_page, "purchaseReturnStatCompleted")->value(), QStringLiteral("5"));
    QCOMPARE(erpChild<ErpStatCard>(m_page, "purchaseReturnStatAmount")->value(), QStringLiteral("2,100.00"));
    QCOMPARE(erpChild<ErpStatCard>(m_page, "purchaseReturnStatOffset")->value(), QStringLiteral("418.00"));
    QCOMPARE(m_page->listBody()->footerLabel()->text(), QStringLiteral("共 25 条 · 已加载 20"));

    ERP_AWAIT(m_page->controller()->loadMore());
    // The second page brings returns 21 to 25: two more completed ones, 21 and 25, and 1,150 yuan
    // on top of 2,100.
    QCOMPARE(erpChild<ErpStatCard>(m_page, "purchaseReturnStatCompleted")->value(), QStringLiteral("7"));
    QCOMPARE(erpChild<ErpStatCard>(m_page, "purchaseReturnStatAmount")->value(), QStringLiteral("3,250.00"));
    // The suppliers were asked once only.
    ERP_AWAIT(m_page->controller()->refresh());
    QCOMPARE(m_f->server.count("/master/suppliers"), 1);
}

void TestPurchaseReturnsPage::cellsOfTheTable()
{
    makePage();
    QTRY_VERIFY(m_page->controller()->loaded());
    auto *table = m_page->table();
    const ErpSemanticColors &c = ErpTheme::semantic();
    QCOMPARE(table->cellAt(0, 1).text, QStringLiteral("若羌红枣合作社"));
    QCOMPARE(table->cellAt(0, 1).second, QStringLiteral("米东总仓"));
    // Rows count from 0, so this is return 2. Its order number is empty and the id stands in for
    // it.
    QCOMPARE(table->cellAt(1, 0).text, QStringLiteral("#2"));
    // Return 3 names no original order, and the cell shows a dash instead of staying blank.
    QCOMPARE(table->cellAt(2, 2).text, QStringLiteral("—"));
    QCOMPARE(table->cellAt(0, 5).text, QStringLiteral("—")); // no offset
    QCOMPARE(table->cellAt(1, 5).text, QStringLiteral("4.00"));
    QCOMPARE(table->cellAt(1, 4).text, QStringLiteral("20.00"));
    QCOMPARE(table->cellAt(0, 6).text, QStringLiteral("已完成"));
    QCOMPARE(table->cellAt(0, 6).color, c.successColor);
    QCOMPARE(table->cellAt(1, 6).color, c.textMuted);
    // An unknown code: "未知", faint.
    QCOMPARE(table->cellAt(3, 6).text, QStringLiteral("未知"));
    QCOMPARE(table->cellAt(3, 6).color, c.textFaint);
    QCOMPARE(table->cellAt(0, 7).text, QStringLiteral("2026-11-05 09:30:00"));
}

void TestPurchaseReturnsPage::toolbarSendsOnlyChangedFilters()
{
    makePage();
    QTRY_VERIFY(m_page->controller()->loaded());
    m_f->server.clearLog();
    auto *supplier = erpChild<ListIdFilterBox>(m_page, "purchaseReturnSupplier");
    auto *status = erpChild<ListIdFilterBox>(m_page, "purchaseReturnStatus");
    auto *clear = erpChild<QPushButton>(m_page, "purchaseReturnClearFilters");
    QVERIFY(!erpShownIn(clear, m_page));
    erpChoose(supplier, 2);
    QTRY_VERIFY(!m_page->controller()->loading());
    QCOMPARE(m_f->server.requestsTo("/purchase-returns").last().query.value("supplier_id"), QStringLiteral("4"));
    erpChoose(status, 2); // 已完成
    QTRY_VERIFY(!m_page->controller()->loading());
    // Paging is left out of the comparison, and the list must match in full, so a filter that was
    // never set can't slip into the request. The supplier chosen earlier stays in force next to
    // the status.
    QCOMPARE(m_f->server.requestsTo("/purchase-returns").last().queryPairs({"page", "per_page"}),
             (QStringList{"status=completed", "supplier_id=4"}));
    QVERIFY(erpShownIn(clear, m_page));
    const int sent = m_f->server.count("/purchase-returns");
    // Choosing the entry that is already current must not load again.
    erpChoose(supplier, 2);
    erpChoose(status, 2);
    // A request that should not come can't be polled for, so the test gives it a fixed time to
    // appear before counting.
    QTest::qWait(50);
    QCOMPARE(m_f->server.count("/purchase-returns"), sent);
    clear->click();
    // Clearing resets both filters with one request, not one for each.
    QTRY_COMPARE(m_f->server.count("/purchase-returns"), sent + 1);
    QTRY_VERIFY(!m_page->controller()->loading());
    QCOMPARE(supplier->currentIndex(), 0);
    QCOMPARE(status->currentIndex(), 0);
    QVERIFY(!erpShownIn(clear, m_page));
}

void TestPurchaseReturnsPage::emptyStatesFollowTheFilters()
{
    // Emptied before the page exists, so that its very first load finds nothing.
    m_returns.rows.clear();
    makePage();
    QTRY_COMPARE(m_page->listBody()->view(), ErpPagedView::empty);
    ErpEmptyState *empty = m_page->listBody()->emptyState();
    QCOMPARE(empty->title(), QStringLiteral("还没有采购退货"));
    // The rows are still empty, so only the filter accounts for the other title. The same widget
    // is read again, as its text is changed in place.
    m_page->controller()->setStatus(PurchaseReturnStatus::draft);
    QTRY_VERIFY(!m_page->controller()->loading());
    QCOMPARE(empty->title(), QStringLiteral("没有符合条件的退货单"));
}

void TestPurchaseReturnsPage::dateButtonSendsOnlyAnotherRange()
{
    makePage();
    QTRY_VERIFY(m_page->controller()->loaded());
    m_f->server.clearLog();
    auto *button = erpChild<QPushButton>(m_page, "purchaseReturnRange");
    QCOMPARE(button->text(), QStringLiteral("全部日期"));
    const QDate first = QDate::currentDate().addDays(-9);
    const QDate last = QDate::currentDate().addDays(-2);
    // Both rounds pick the same range. The first sends one request and the second none, so the
    // count after the loop is 1.
    for (int round = 0; round < 2; ++round) {
        button->click();
        ErpDateRangePickerDialog *picker = nullptr;
        // The macro evaluates its condition again on each try, so the assignment inside it catches
        // the dialog as soon as it is shown.
        QTRY_VERIFY((picker = erpShownDialog<ErpDateRangePickerDialog>()) != nullptr);
        // It opens with nothing marked, whatever the filter.
        QVERIFY(!picker->pendingStart().isValid());
        QVERIFY(picker->chooseDay(first));
        QVERIFY(picker->chooseDay(last));
        picker->accept();
        QTRY_VERIFY(!erpShownDialog<ErpDateRangePickerDialog>());
        QTRY_VERIFY(m_page->controller()->range().has_value());
        QTRY_VERIFY(!m_page->controller()->loading());
    }
    // The same range picked again sends nothing.
    QCOMPARE(m_f->server.count("/purchase-returns"), 1);
    const FakeRequest sent = m_f->server.requestsTo("/purchase-returns").first();
    QCOMPARE(sent.query.value("date_from"), DateTimeRangeValue::fmt(first));
    QCOMPARE(sent.query.value("date_to"), DateTimeRangeValue::fmt(last));
    QCOMPARE(button->text(), DateTimeRangeValue::fmt(first) + QStringLiteral(" ~ ") + DateTimeRangeValue::fmt(last));

    // Dismissed: nothing changes.
    button->click();
    QTRY_VERIFY(erpShownDialog<ErpDateRangePickerDialog>());
    erpShownDialog<ErpDateRangePickerDialog>()->reject();
    QTRY_VERIFY(!erpShownDialog<ErpDateRangePickerDialog>());
    // Time for an unwanted request to show up. The count must stay at 1 and the range chosen
    // before must survive the dismissal.
    QTest::qWait(50);
    QCOMPARE(m_f->server.count("/purchase-returns"), 1);
    QVERIFY(m_page->controller()->range().has_value());
}

void TestPurchaseReturnsPage::failedFirstLoadShowsRetryAndLaterFailureKeepsRows()
{
    // Set before the page exists, so the first load of the returns fails. The suppliers have a
    // route of their own and still answer.
    m_returns.failNext = 1;
    makePage();
    QTRY_COMPARE(m_page->listBody()->view(), ErpPagedView::error);
    QCOMPARE(erpChild<QLabel>(m_page, "purchaseReturnErrorText")->text(), QStringLiteral("服务繁忙"));
    // With nothing loaded the figures are not known, so the cards show a dash and not a zero that
    // could be taken for a result.
    for (const char *card : {"purchaseReturnStatTotal", "purchaseReturnStatCompleted", "purchaseReturnStatAmount",
                             "purchaseReturnStatOffset"})
        QCOMPARE(erpChild<ErpStatCard>(m_page, card)->value(), QStringLiteral("—"));
    erpChild<QPushButton>(m_page, "purchaseReturnRetry")->click();
    QTRY_COMPARE(m_page->listBody()->view(), ErpPagedView::rows);

    // A failed reload keeps the rows and says so.
    m_returns.failNext = 1;
    erpChild<QPushButton>(m_page, "purchaseReturnRefresh")->click();
    QTRY_VERIFY(m_page->controller()->error().has_value());
    QCOMPARE(m_page->listBody()->view(), ErpPagedView::rows);
    // The 20 rows are those of the first page, loaded by the retry. With the list still in view,
    // the toast is what tells the user about the failure.
    QCOMPARE(m_page->table()->rowCount(), 20);
    QTRY_COMPARE(m_f->toasts()->currentText(), QStringLiteral("服务繁忙"));
}

void TestPurchaseReturnsPage::createPageClosingReloadsWhateverItAnswers_data()
{
    QTest::addColumn<bool>("saved");
    QTest::newRow("left without saving") << false;
    QTest::newRow("saved") << true;
}

void TestPurchaseReturnsPage::createPageClosingReloadsWhateverItAnswers()
{
    QFETCH(bool, saved);
    makePage();
    QTRY_VERIFY(m_page->controller()->loaded());
    m_f->server.clearLog();
    erpChild<QPushButton>(m_page, "purchaseReturnNew")->click();
    PurchaseReturnCreatePage *create = nullptr;
    QTRY_VERIFY((create = m_f->window->findChild<PurchaseReturnCreatePage *>()) != nullptr);
    // Waits until the create page has loaded its own data, so the check below covers the whole
    // opening: it must not reload the returns.
    QTRY_VERIFY(create->purchases()->loaded());
    QCOMPARE(m_f->server.count("/purchase-returns"), 0);
    // Two ways to close: popping the route with true, as after a save, or going back without an
    // answer. The page below can't rely on the answer and reloads in both cases.
    if (saved)
        ErpPageRoute::pop(create, true);
    else
        QVERIFY(ErpPageRoute::routeOf(create)->goBack());
    QTRY_COMPARE(m_f->server.count("/purchase-returns"), 1);
    // The reload fetches the returns only and keeps the suppliers it already has.
    QCOMPARE(m_f->server.count("/master/suppliers"), 0);
}

// The tests show real widgets, which need the full QApplication that this macro creates here.
QTEST_MAIN(TestPurchaseReturnsPage)
#include "tst_purchase_returns_page.moc"
