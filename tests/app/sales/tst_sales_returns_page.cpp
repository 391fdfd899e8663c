/*
 * Shows the real SalesReturnsPage on a fake server with two routes, one for the summary figures
 * and one for the paged list. The page asks for the figures before it asks for the list, and
 * pathsSent() turns the request log into a list of paths so that tests can check this order.
 * Several tests replace the figures route with a late, failing or incomplete answer and then check
 * which figures stay on the cards. The others cover the full-return rule, the cell texts, the two
 * empty states and the date range.
 */
#include "app/screens/sales/sales_return_table.h"
#include "app/screens/sales/sales_returns_page.h"
#include "app/state/sales/sales_return_list_controller.h"
#include "erp_ui/components/erp_date_picker.h"
#include "erp_ui/components/erp_empty_state.h"
#include "erp_ui/components/erp_paged_list.h"
#include "erp_ui/components/erp_stat_card.h"
#include "fake_paged_resource.h"
#include "session_fixture.h"
#include "toast_probe.h"
#include "widget_finders.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include <memory>

namespace {
QJsonObject returnJson(int i)
{
    // Odd ids have a phone number and a full refund, even ids no phone and 40 of 100, and each
    // third id offsets 25 of debt. Row 3 therefore has all three: phone, full refund and offset.
    return QJsonObject{{"id", i},
                       {"order_no", QStringLiteral("XS%1").arg(i, 4, 10, QLatin1Char('0'))},
                       {"customer_name", QStringLiteral("客户%1").arg(i)},
                       {"customer_phone", i % 2 ? "13800001111" : ""},
                       {"warehouse_name", "米东总仓"},
                       {"total_amount", "100.00"},
                       {"refund_amount", i % 2 ? "100.00" : "40"},
                       {"debt_offset", i % 3 == 0 ? 25 : 0},
                       {"returned_at", "2024-03-05 10:00:00"}};
}

QJsonObject statsJson(int count, const char *total, double debt)
{
    // The total goes out as text and the debt as a number, so the cards are tested with both
    // forms.
    return QJsonObject{{"data", QJsonObject{{"count", count}, {"total_amount", total}, {"debt_offset", debt}}}};
}
} // namespace

class TestSalesReturnsPage : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void fullReturn_data();
    void fullReturn();
    void openingAsksFiguresTwiceThenTheList();
    void everyRefreshAsksFiguresFirst();
    void figuresOfASupersededRefreshAreDropped();
    void cellsAndEmptyTexts();
    void rangeIsPickedAndCleared();

private:
    void makePage(int total);
    ErpPagedView view() const { return m_page->listBody()->view(); }
    QStringList pathsSent() const;

    std::unique_ptr<SessionFixture> m_f;
    FakePagedResource m_returns;
    SalesReturnsPage *m_page = nullptr;
};

void TestSalesReturnsPage::init()
{
    m_f = std::make_unique<SessionFixture>();
    m_returns = FakePagedResource{};
    m_returns.itemsUnderData = true;
    // Only the keyword narrows the rows. A date range leaves them as they are, so its test looks
    // at the query and not at the table.
    m_returns.filter = [](const QJsonObject &r, const FakeRequest &q) {
        return q.query.value("keyword").isEmpty() || r.value("order_no").toString().contains(q.query.value("keyword"));
    };
    m_returns.install(m_f->server, "/sales-returns");
    // The figures have a route of their own, and count("/sales-returns") does not include them, as
    // paths are matched whole.
    m_f->server.onJson("GET", "/sales-returns/stats", statsJson(3, "1234.5", 25));
}

void TestSalesReturnsPage::cleanup()
{
    m_page = nullptr;
    m_f.reset();
}

void TestSalesReturnsPage::makePage(int total)
{
    // A test that needs other rows than these can't use this helper, since it rebuilds them before
    // showing the page.
    m_returns.rows.clear();
    for (int i = 1; i <= total; ++i)
        m_returns.rows.append(returnJson(i));
    QVERIFY(m_f->signIn());
    m_page = m_f->show<SalesReturnsPage>(QSize(1440, 900));
}

QStringList TestSalesReturnsPage::pathsSent() const
{
    QStringList paths;
    for (const FakeRequest &r : m_f->server.requests())
        paths << r.path;
    return paths;
}

void TestSalesReturnsPage::fullReturn_data()
{
    QTest::addColumn<QJsonValue>("total");
    QTest::addColumn<QJsonValue>("refund");
    QTest::addColumn<bool>("full");
    // Zero against zero is equal but no full return, because nothing was sold.
    QTest::newRow("nothing sold") << QJsonValue(0) << QJsonValue(0) << false;
    QTest::newRow("equal") << QJsonValue("88.50") << QJsonValue(88.5) << true;
    // The difference of 0.009 is under a cent, so it counts as full, and the next row has the same
    // difference below the total.
    QTest::newRow("within a cent above") << QJsonValue(100) << QJsonValue(100.009) << true;
    QTest::newRow("within a cent below") << QJsonValue(100) << QJsonValue("99.991") << true;
    // 100 - 99.99 is a whole cent, which is already too much: the difference has to stay below
    // 0.01.
    QTest::newRow("a cent off") << QJsonValue(100) << QJsonValue(99.99) << false;
    QTest::newRow("unreadable") << QJsonValue("abc") << QJsonValue(0) << false;
}

void TestSalesReturnsPage::fullReturn()
{
    QFETCH(QJsonValue, total);
    QFETCH(QJsonValue, refund);
    QFETCH(bool, full);
    QCOMPARE(SalesReturnRow::fromJson({{"total_amount", total}, {"refund_amount", refund}}).isFullReturn(), full);
}

void TestSalesReturnsPage::openingAsksFiguresTwiceThenTheList()
{
    // The delay leaves each figures request open for a while, so a list request that did not wait
    // for it could get in between and change the logged order.
    m_f->server.on("GET", "/sales-returns/stats",
                   [](const FakeRequest &) { return FakeResponse::json(statsJson(3, "1234.5", 25)).delayed(150); });
    makePage(3);
    QTRY_COMPARE_WITH_TIMEOUT(view(), ErpPagedView::rows, 3000);
    // Each asked only after the one before has answered.
    QCOMPARE(pathsSent(), (QStringList{"/sales-returns/stats", "/sales-returns/stats", "/sales-returns"}));
    QCOMPARE(m_f->server.requests().last().query, (QMap<QString, QString>{{"page", "1"}, {"per_page", "20"}}));
    // The figures request has no paging keys, since it covers more than one page of the list.
    QCOMPARE(m_f->server.requests().first().query, (QMap<QString, QString>{}));
    QCOMPARE(erpChild<ErpStatCard>(m_page, "salesReturnStatCount")->value(), QStringLiteral("3"));
    QCOMPARE(erpChild<ErpStatCard>(m_page, "salesReturnStatTotal")->value(), QStringLiteral("1,234.50"));
    QCOMPARE(erpChild<ErpStatCard>(m_page, "salesReturnStatDebt")->value(), QStringLiteral("25.00"));
    QCOMPARE(erpChild<ErpStatCard>(m_page, "salesReturnStatDebt")->suffix(), QStringLiteral("退货抵掉的应收"));
}

void TestSalesReturnsPage::everyRefreshAsksFiguresFirst()
{
    makePage(3);
    QTRY_COMPARE_WITH_TIMEOUT(view(), ErpPagedView::rows, 3000);
    m_f->server.clearLog();
    // A figures answer without "data" keeps the figures shown.
    m_f->server.onJson("GET", "/sales-returns/stats", QJsonObject{{"count", 99}});
    QTest::keyClicks(erpChild<QLineEdit>(m_page, "salesReturnSearch"), "XS0001");
    // Enter searches at once but does not stop the delayed search that the typing started, so the
    // same keyword is sent twice.
    QTest::keyClick(erpChild<QLineEdit>(m_page, "salesReturnSearch"), Qt::Key_Return);
    QTRY_COMPARE_WITH_TIMEOUT(m_page->table()->rowCount(), 1, 2000);
    QTRY_COMPARE_WITH_TIMEOUT(m_f->server.count("/sales-returns"), 2, 2000); // Enter, then the debounce
    QCOMPARE(pathsSent(),
             (QStringList{"/sales-returns/stats", "/sales-returns", "/sales-returns/stats", "/sales-returns"}));
    // Both routes get the same full keyword. Nothing is sent for a half-typed one such as "XS0".
    for (const FakeRequest &r : m_f->server.requests())
        QCOMPARE(r.query.value("keyword"), QStringLiteral("XS0001"));
    // Still the 3 from the opening, not the 99 that stood outside "data".
    QCOMPARE(erpChild<ErpStatCard>(m_page, "salesReturnStatCount")->value(), QStringLiteral("3"));

    // A failed figures answer changes nothing either, and the list still loads.
    m_f->server.clearLog();
    m_f->server.onJson("GET", "/sales-returns/stats", QJsonObject{{"message", "忙"}}, 422);
    // "刷新" is off until the load before has landed.
    QTRY_VERIFY_WITH_TIMEOUT(erpChild<QPushButton>(m_page, "salesReturnRefresh")->isEnabled(), 2000);
    // A click on a disabled button does nothing, and a logged request may still be waiting for its
    // answer; hence the wait above.
    QTest::mouseClick(erpChild<QPushButton>(m_page, "salesReturnRefresh"), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(m_f->server.count("/sales-returns"), 1, 2000);
    QCOMPARE(pathsSent(), (QStringList{"/sales-returns/stats", "/sales-returns"}));
    QCOMPARE(erpChild<ErpStatCard>(m_page, "salesReturnStatCount")->value(), QStringLiteral("3"));
}

void TestSalesReturnsPage::figuresOfASupersededRefreshAreDropped()
{
    makePage(3);
    QTRY_COMPARE_WITH_TIMEOUT(view(), ErpPagedView::rows, 3000);
    // The figures of the first refresh come late; a second refresh has started meanwhile.
    m_f->server.on("GET", "/sales-returns/stats", [](const FakeRequest &r) {
        // The refresh without a keyword is the old one: its count of 70 comes after 400 ms, while
        // the newer one brings 1 after 50 ms.
        const bool old = r.query.value("keyword").isEmpty();
        return FakeResponse::json(old ? statsJson(70, "7000", 0) : statsJson(1, "100", 0)).delayed(old ? 400 : 50);
    });
    m_page->controller()->refresh();
    // Gives the first refresh time to send its figures request before the keyword is set;
    // otherwise that request could carry the keyword as well.
    QTest::qWait(50);
    m_page->controller()->setKeyword("XS0001");
    QTRY_COMPARE_WITH_TIMEOUT(m_page->table()->rowCount(), 1, 3000);
    // Longer than the 400 ms delay, so the old answer has come in by now. Without this wait the
    // check could pass before the 70 had a chance to overwrite the 1.
    QTest::qWait(500);
    QCOMPARE(erpChild<ErpStatCard>(m_page, "salesReturnStatCount")->value(), QStringLiteral("1"));
}

void TestSalesReturnsPage::cellsAndEmptyTexts()
{
    // The first row has neither number, warehouse nor phone and a negative offset, to reach the
    // fallback texts; row 3 shows the filled-in forms.
    m_returns.rows = {
        QJsonObject{{"id", 9}, {"customer_name", "  "}, {"total_amount", 0}, {"refund_amount", 0}, {"debt_offset", -1}},
        returnJson(3)};
    QVERIFY(m_f->signIn());
    m_page = m_f->show<SalesReturnsPage>(QSize(1440, 900));
    QTRY_COMPARE_WITH_TIMEOUT(view(), ErpPagedView::rows, 3000);
    const QAbstractItemModel *m = m_page->table()->model();
    auto text = [m](int row, int col) { return m->data(m->index(row, col)).toString(); };
    // Without an order number the id is shown after a #.
    QCOMPARE(text(0, SalesReturnTable::Number), QStringLiteral("#9"));
    QCOMPARE(text(0, SalesReturnTable::Customer), QStringLiteral("散客"));
    QCOMPARE(text(0, SalesReturnTable::Warehouse), QStringLiteral("—"));
    // A refund of 0 on a total of 0 reads as partial, in line with the zero case of fullReturn().
    QCOMPARE(text(0, SalesReturnTable::Refund), QStringLiteral("0.00\n部分退"));
    // An offset of -1 is shown as a dash, not as a negative amount.
    QCOMPARE(text(0, SalesReturnTable::DebtOffset), QStringLiteral("—"));
    QCOMPARE(text(1, SalesReturnTable::Customer), QStringLiteral("客户3\n13800001111"));
    QCOMPARE(text(1, SalesReturnTable::Refund), QStringLiteral("100.00\n整单退"));
    QCOMPARE(text(1, SalesReturnTable::DebtOffset), QStringLiteral("25.00"));

    m_returns.rows.clear();
    // The served rows are gone, but the page learns of it only through a new load.
    QTest::mouseClick(erpChild<QPushButton>(m_page, "salesReturnRefresh"), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(view(), ErpPagedView::empty, 3000);
    auto *empty = erpChild<ErpEmptyState>(m_page, "salesReturnEmpty");
    QCOMPARE(empty->title(), QStringLiteral("还没有销售退货"));
    QCOMPARE(empty->message(), QStringLiteral("客户退货时，从销售单发起退货，记录会显示在这里"));

    // A typed keyword: the filter's empty state, while the date button still reads "全部日期".
    auto *search = erpChild<QLineEdit>(m_page, "salesReturnSearch");
    m_f->server.clearLog();
    QTest::keyClicks(search, "XS");
    QTRY_COMPARE_WITH_TIMEOUT(m_f->server.count("/sales-returns"), 1, 3000);
    // The request is counted when it arrives, before its answer is handled, so the text can be
    // checked only once loading has ended.
    QTRY_VERIFY_WITH_TIMEOUT(!m_page->controller()->loading(), 2000);
    QCOMPARE(empty->title(), QStringLiteral("没有符合条件的退货单"));
    QCOMPARE(erpChild<QPushButton>(m_page, "salesReturnDates")->text(), QStringLiteral("全部日期"));
    QVERIFY(erpShownIn(erpChild<QPushButton>(m_page, "salesReturnClearFilters"), m_page));
    m_f->server.clearLog();
    QTest::mouseClick(empty->actionButton(), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(m_f->server.count("/sales-returns"), 1, 2000);
    // Clearing also empties the search box, and that must not start a delayed search of its own.
    // After the wait there is still one list request, not two.
    QTest::qWait(400);
    QCOMPARE(m_f->server.count("/sales-returns"), 1);
    QVERIFY(search->text().isEmpty());
    QCOMPARE(empty->title(), QStringLiteral("还没有销售退货"));
}

void TestSalesReturnsPage::rangeIsPickedAndCleared()
{
    makePage(3);
    QTRY_COMPARE_WITH_TIMEOUT(view(), ErpPagedView::rows, 3000);
    m_f->server.clearLog();
    QTest::mouseClick(erpChild<QPushButton>(m_page, "salesReturnDates"), Qt::LeftButton);
    ErpDateRangePickerDialog *picker = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((picker = erpShownDialog<ErpDateRangePickerDialog>()) != nullptr, 2000);
    QCOMPARE(picker->firstDate(), QDate(2020, 1, 1));
    // The first day chosen opens the range and the second closes it; nothing is sent until the
    // dialog is accepted.
    QVERIFY(picker->chooseDay(QDate(2024, 3, 1)));
    QVERIFY(picker->chooseDay(QDate(2024, 3, 5)));
    picker->accept();
    QTRY_COMPARE_WITH_TIMEOUT(m_f->server.count("/sales-returns"), 1, 2000);
    // The log holds the figures request as well as the list request, and both must carry the
    // range, or cards and table would cover different periods.
    for (const FakeRequest &r : m_f->server.requests()) {
        QCOMPARE(r.query.value("date_from"), QStringLiteral("2024-03-01"));
        QCOMPARE(r.query.value("date_to"), QStringLiteral("2024-03-05"));
    }
    QCOMPARE(erpChild<QPushButton>(m_page, "salesReturnDates")->text(), QStringLiteral("已选日期"));
    QTest::mouseClick(erpChild<QPushButton>(m_page, "salesReturnClearFilters"), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(m_f->server.count("/sales-returns"), 2, 2000);
    // Clearing drops the date key from the query instead of sending it empty, and the button goes
    // back to its first text.
    QVERIFY(!m_f->server.requests().last().query.contains("date_from"));
    QCOMPARE(erpChild<QPushButton>(m_page, "salesReturnDates")->text(), QStringLiteral("全部日期"));
}

QTEST_MAIN(TestSalesReturnsPage)
#include "tst_sales_returns_page.moc"
