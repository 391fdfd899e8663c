/*
 * Shows the real SalesQuotesPage in a signed-in session on a fake server and works it as a user
 * would, through clicks, typing and window size. makePage() fills the served rows, signs in and
 * shows the page, which starts the first load by itself. Tests then wait for listBody() to reach
 * the expected view before they touch the table. What they check is the text on screen together
 * with the server's request log, which several tests clear first so that only the requests of one
 * action are counted.
 */
#include "app/screens/list/list_page_parts.h"
#include "app/screens/sales/quote_table.h"
#include "app/screens/sales/sales_quotes_page.h"
#include "app/state/sales/sales_quote_list_controller.h"
#include "erp_ui/components/erp_dialog_frame.h"
#include "erp_ui/components/erp_empty_state.h"
#include "erp_ui/components/erp_paged_list.h"
#include "erp_ui/components/erp_stat_card.h"
#include "fake_paged_resource.h"
#include "session_fixture.h"
#include "table_actions.h"
#include "toast_probe.h"
#include "widget_finders.h"

#include <QAction>
#include <QComboBox>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QtTest>

#include <memory>

namespace {
QJsonObject quoteJson(int i)
{
    // Row i has i % 4 proper lines plus one entry that is a number: row 1 shows 1 line and row 3
    // shows 3, which also proves that the stray entry is not counted.
    QJsonArray items;
    for (int k = 0; k < i % 4; ++k)
        items.append(QJsonObject{{"product_name", QStringLiteral("商品%1").arg(k)}, {"quantity", 1}});
    items.append(7); // no object: skipped
    // Row 1 has a blank customer name, to be shown as a walk-in customer, and no row has an end of
    // validity, to be shown as unlimited. Row 3 has the amount text "3000.50".
    return QJsonObject{{"id", i},
                       {"quote_no", QStringLiteral("BJ%1").arg(i, 3, 10, QLatin1Char('0'))},
                       {"customer_name", i == 1 ? QStringLiteral("   ") : QStringLiteral("客户%1").arg(i)},
                       {"status", i % 2 ? "open" : "converted"},
                       {"total_amount", QString::number(i * 1000 + 0.5, 'f', 2)},
                       {"can_cancel", i % 2 == 1},
                       {"items", items},
                       {"created_at", "2024-03-05 10:00:00"}};
}
} // namespace

// Qt Test runs the private slots as tests, with init() and cleanup() around each data row as well;
// a slot ending in _data supplies the rows for the slot of the same name.
class TestSalesQuotesPage : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void firstLoadShowsQuotesAndFigures();
    void cancelAsksThenSaysIt_data();
    void cancelAsksThenSaysIt();
    void refusedCancelKeepsTheRow();
    void failuresBeforeAndAfterALoad();
    void filtersAndEmptyStates();
    void cardsAndHeightFollowTheWindow();

private:
    void makePage(int total, QSize size = QSize(1440, 900));
    ErpPagedView view() const { return m_page->listBody()->view(); }
    void clickCancel(int row);

    std::unique_ptr<SessionFixture> m_f;
    FakePagedResource m_quotes;
    // Comes from the fixture's show() and is not deleted here; it is valid from makePage() until
    // cleanup().
    SalesQuotesPage *m_page = nullptr;
};

void TestSalesQuotesPage::init()
{
    m_f = std::make_unique<SessionFixture>();
    m_quotes = FakePagedResource{};
    m_quotes.itemsUnderData = true;
    // Stands in for the server's own filtering: an empty parameter lets each row pass, status must
    // match exactly, and the keyword may be any part of the quotation number.
    m_quotes.filter = [](const QJsonObject &q, const FakeRequest &r) {
        const QString status = r.query.value("status");
        const QString keyword = r.query.value("keyword");
        return (status.isEmpty() || q.value("status") == status) &&
               (keyword.isEmpty() || q.value("quote_no").toString().contains(keyword));
    };
    m_quotes.install(m_f->server, "/sales-quotes");
}

void TestSalesQuotesPage::cleanup()
{
    // The pointer is cleared before the fixture goes, so that nothing can reach the page through
    // it afterwards.
    m_page = nullptr;
    m_f.reset();
}

void TestSalesQuotesPage::makePage(int total, QSize size)
{
    // The rows have to be in place before the page is shown, because showing it sends the first
    // request.
    m_quotes.rows.clear();
    for (int i = 1; i <= total; ++i)
        m_quotes.rows.append(quoteJson(i));
    QVERIFY(m_f->signIn());
    m_page = m_f->show<SalesQuotesPage>(size);
}

void TestSalesQuotesPage::clickCancel(int row)
{
    // Action 1 is the cancel button, after re-quoting at 0. A row that can't be cancelled has only
    // action 0, so callers must pass a row with an odd id.
    erpClickTableAction(m_page->table(), row, QuoteTable::Steps, 1);
}

void TestSalesQuotesPage::firstLoadShowsQuotesAndFigures()
{
    // The delay keeps the first answer away long enough for the skeleton and the loading card to
    // be seen.
    m_quotes.delayMs = 300;
    makePage(25);
    QCOMPARE(view(), ErpPagedView::skeleton);
    QTRY_VERIFY_WITH_TIMEOUT(erpChild<ErpStatCard>(m_page, "quoteStatTotal")->isLoading(), 1000);
    QTRY_COMPARE_WITH_TIMEOUT(view(), ErpPagedView::rows, 3000);
    // Opening the page costs a single request, with the paging keys and no empty filter keys.
    QCOMPARE(m_f->server.requests().size(), 1);
    QCOMPARE(m_f->server.requests().at(0).query, (QMap<QString, QString>{{"page", "1"}, {"per_page", "20"}}));
    QCOMPARE(m_page->title(), QStringLiteral("销售报价"));
    QCOMPARE(m_page->breadcrumbs(), (QStringList{"首页", "销售管理", "销售报价"}));

    // The total is the server's count of 25, while the open count and the amount cover only the 20
    // rows loaded: 10 odd ids, and 210,000 + 20 × 0.5 = 210,010.
    QCOMPARE(erpChild<ErpStatCard>(m_page, "quoteStatTotal")->value(), QStringLiteral("25"));
    QCOMPARE(erpChild<ErpStatCard>(m_page, "quoteStatOpen")->value(), QStringLiteral("10"));
    // 1000.5 + 2000.5 + … + 20000.5
    QCOMPARE(erpChild<ErpStatCard>(m_page, "quoteStatAmount")->value(), QStringLiteral("210,010.00"));
    QCOMPARE(erpChild<ErpStatCard>(m_page, "quoteStatAmount")->suffix(), QStringLiteral("未成交，不计入销售额"));
    QCOMPARE(erpChild<QLabel>(m_page, "quoteFooterText")->text(), QStringLiteral("共 25 条 · 已加载 20"));
    QVERIFY(erpShownIn(erpChild<QPushButton>(m_page, "quoteLoadMore"), m_page));

    const QAbstractItemModel *m = m_page->table()->model();
    auto text = [m](int row, int col) { return m->data(m->index(row, col)).toString(); };
    QStringList headers;
    for (int c = 0; c < m->columnCount(); ++c)
        headers << m->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
    QCOMPARE(headers, (QStringList{"报价单号", "客户", "明细", "报价金额", "有效期至", "状态", "创建时间", "操作"}));
    QCOMPARE(text(0, QuoteTable::Customer), QStringLiteral("散客"));
    QCOMPARE(text(0, QuoteTable::Lines), QStringLiteral("1 项"));
    QCOMPARE(text(2, QuoteTable::Lines), QStringLiteral("3 项"));
    QCOMPARE(text(2, QuoteTable::Amount), QStringLiteral("3,000.50"));
    QCOMPARE(text(0, QuoteTable::ValidUntil), QStringLiteral("不限"));
    QCOMPARE(text(0, QuoteTable::Status), QStringLiteral("报价中"));
    QCOMPARE(text(1, QuoteTable::Status), QStringLiteral("已转单"));
    // Re-quoting is always offered; cancelling only where the server allows it.
    QCOMPARE(m_page->table()->cellAt(0, QuoteTable::Steps).actions.size(), 2);
    QCOMPARE(m_page->table()->cellAt(1, QuoteTable::Steps).actions.size(), 1);
    QCOMPARE(m_page->table()->cellAt(1, QuoteTable::Steps).actions.at(0).toolTip, QStringLiteral("按此报价再报一次"));
}

void TestSalesQuotesPage::cancelAsksThenSaysIt_data()
{
    QTest::addColumn<QString>("number");
    QTest::addColumn<bool>("confirm");
    QTest::addColumn<QString>("snack");
    QTest::newRow("confirmed") << "BJ001" << true << "报价单 BJ001 已作废";
    // No number: nothing between the two blanks.
    QTest::newRow("no number") << "" << true << "报价单  已作废";
    QTest::newRow("declined") << "BJ001" << false << "";
}

void TestSalesQuotesPage::cancelAsksThenSaysIt()
{
    QFETCH(QString, number);
    QFETCH(bool, confirm);
    QFETCH(QString, snack);
    makePage(3);
    // Changed before the wait for rows, so that the first load already brings this number to the
    // page.
    m_quotes.rows[0].insert("quote_no", number);
    QTRY_COMPARE_WITH_TIMEOUT(view(), ErpPagedView::rows, 3000);
    m_f->server.onJson("POST", "/sales-quotes/1/cancel", QJsonObject{{"data", QJsonObject{}}});
    // Drops the first load from the log; the counts below then belong to the cancel alone.
    m_f->server.clearLog();
    clickCancel(0);
    ErpConfirmDialog *dialog = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((dialog = erpShownDialog<ErpConfirmDialog>()) != nullptr, 2000);
    QCOMPARE(dialog->findChildren<QLabel *>().first()->text(), QStringLiteral("作废报价单"));
    // The customer reads as a walk-in because row 1 has only blanks for a name. With an empty
    // number the sentence stays the same, with nothing in its place.
    QCOMPARE(dialog->messageLabel()->text(),
             QStringLiteral("确定作废 %1（散客）吗？\n作废后不能再转销售单，但记录会保留以便追溯。").arg(number));
    QCOMPARE(dialog->confirmButton()->text(), QStringLiteral("确认作废"));
    if (confirm)
        QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
    else
        dialog->reject();
    // Nothing can be waited for when no request is expected, so a fixed time passes before the log
    // is checked.
    if (!confirm) {
        QTest::qWait(100);
        QCOMPARE(m_f->server.requests().size(), 0);
        return;
    }
    QTRY_COMPARE_WITH_TIMEOUT(ToastProbe::lastText(m_page), snack, 3000);
    // Sent once, then the list was read again.
    QCOMPARE(m_f->server.count("/sales-quotes/1/cancel"), 1);
    // Checked without waiting: by the time the toast shows, the new read must already be in the
    // log.
    QCOMPARE(m_f->server.count("/sales-quotes", "GET"), 1);
}

void TestSalesQuotesPage::refusedCancelKeepsTheRow()
{
    makePage(3);
    QTRY_COMPARE_WITH_TIMEOUT(view(), ErpPagedView::rows, 3000);
    // A 422 is a clear refusal: the server's own words become the toast, and the list is not read
    // again because nothing has changed.
    m_f->server.onJson("POST", "/sales-quotes/1/cancel", QJsonObject{{"message", "报价已转单"}}, 422);
    m_f->server.clearLog();
    clickCancel(0);
    ErpConfirmDialog *dialog = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((dialog = erpShownDialog<ErpConfirmDialog>()) != nullptr, 2000);
    QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(ToastProbe::lastText(m_page), QStringLiteral("报价已转单"), 3000);
    QCOMPARE(m_f->server.count("/sales-quotes", "GET"), 0);
    // The busy mark has to be lifted after a refusal too, or the row could not be tried again.
    QVERIFY(!m_page->controller()->isBusy(1));
    QCOMPARE(m_page->table()->rowCount(), 3);
}

void TestSalesQuotesPage::failuresBeforeAndAfterALoad()
{
    // Fails one request only, so the retry below succeeds without any reset.
    m_quotes.failNext = 1;
    makePage(3);
    QTRY_COMPARE_WITH_TIMEOUT(view(), ErpPagedView::error, 3000);
    QCOMPARE(erpChild<QLabel>(m_page, "quoteErrorText")->text(), QStringLiteral("服务繁忙"));
    // A failure is no zero.
    QCOMPARE(erpChild<ErpStatCard>(m_page, "quoteStatTotal")->value(), QStringLiteral("—"));
    QTest::mouseClick(erpChild<QPushButton>(m_page, "quoteRetry"), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(view(), ErpPagedView::rows, 3000);

    // Once loaded, a failed reload keeps the rows and says so.
    m_quotes.failNext = 1;
    QTest::mouseClick(erpChild<QPushButton>(m_page, "quoteRefresh"), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(ToastProbe::lastText(m_page), QStringLiteral("服务繁忙"), 3000);
    QCOMPARE(view(), ErpPagedView::rows);
    QCOMPARE(m_page->table()->rowCount(), 3);
}

void TestSalesQuotesPage::filtersAndEmptyStates()
{
    makePage(0);
    QTRY_COMPARE_WITH_TIMEOUT(view(), ErpPagedView::empty, 3000);
    auto *empty = erpChild<ErpEmptyState>(m_page, "quoteEmpty");
    QCOMPARE(empty->title(), QStringLiteral("还没有销售报价"));
    QVERIFY(!erpShownIn(erpChild<QPushButton>(m_page, "quoteClearFilters"), m_page));

    // Blanks are no keyword: nothing is offered to clear.
    auto *search = erpChild<QLineEdit>(m_page, "quoteSearch");
    // The raw text is not empty, so the clear icon inside the search box shows, although the
    // trimmed keyword is empty and the page has no filter to clear. The wait lets the search delay
    // pass first.
    QTest::keyClicks(search, "  ");
    QTest::qWait(400);
    QVERIFY(!erpShownIn(erpChild<QPushButton>(m_page, "quoteClearFilters"), m_page));
    QVERIFY(erpChild<QAction>(m_page, "quoteSearchClear")->isVisible());
    // Emptied again so that the status is the only filter in the next step.
    search->clear();

    auto *status = erpChild<QComboBox>(m_page, "quoteStatus");
    QStringList labels;
    for (int i = 0; i < status->count(); ++i)
        labels << status->itemText(i);
    QCOMPARE(labels, (QStringList{"全部状态", "报价中", "已转单", "已作废", "已过期"}));
    m_f->server.clearLog();
    status->setCurrentIndex(4);
    // QComboBox emits activated() only for a choice made by the user, not for setCurrentIndex(),
    // so the test has to emit it itself.
    Q_EMIT status->activated(4);
    QTRY_COMPARE_WITH_TIMEOUT(m_f->server.count("/sales-quotes"), 1, 2000);
    QCOMPARE(m_f->server.requests().last().query.value("status"), QStringLiteral("expired"));
    // The same widget changes its text: with a filter set, an empty result no longer means that
    // there are no quotations at all.
    QTRY_COMPARE_WITH_TIMEOUT(empty->title(), QStringLiteral("没有符合条件的报价单"), 2000);
    QCOMPARE(empty->message(), QStringLiteral("放宽状态或清空关键词再试"));
    QVERIFY(erpShownIn(erpChild<QPushButton>(m_page, "quoteClearFilters"), m_page));

    QTest::mouseClick(erpChild<QPushButton>(m_page, "quoteClearFilters"), Qt::LeftButton);
    // The second request comes from the clearing. It has no status key at all, rather than an
    // empty one, and the box goes back to its first entry.
    QTRY_COMPARE_WITH_TIMEOUT(m_f->server.count("/sales-quotes"), 2, 2000);
    QCOMPARE(status->currentIndex(), 0);
    QVERIFY(!m_f->server.requests().last().query.contains("status"));
}

void TestSalesQuotesPage::cardsAndHeightFollowTheWindow()
{
    makePage(3, QSize(1440, 900));
    QTRY_COMPARE_WITH_TIMEOUT(view(), ErpPagedView::rows, 3000);
    ListFigureRow *bar = m_page->summary();
    QCOMPARE(bar->cardsPerRow(), 3);
    // The bar is resized directly, so only its own width counts, and the result is read at once
    // without an event loop. 899 against 900 pins the step from two cards to three; 619 leaves
    // room for one.
    bar->resize(899, bar->height());
    QCOMPARE(bar->cardsPerRow(), 2);
    bar->resize(900, bar->height());
    QCOMPARE(bar->cardsPerRow(), 3);
    bar->resize(619, bar->height());
    QCOMPARE(bar->cardsPerRow(), 1);

    auto *list = erpChild<QStackedWidget>(m_page, "quoteBody");
    QVERIFY(list->maximumHeight() > SalesQuotesPage::kShortListHeight);
    // In a low window the list is held at exactly kShortListHeight instead of shrinking further,
    // and it has to grow again once there is room.
    m_f->window->resize(1440, 560);
    QTRY_COMPARE_WITH_TIMEOUT(list->height(), SalesQuotesPage::kShortListHeight, 2000);
    m_f->window->resize(1440, 1000);
    QTRY_VERIFY_WITH_TIMEOUT(list->height() > SalesQuotesPage::kShortListHeight, 2000);
}

// With Qt Widgets in use, QTEST_MAIN creates a QApplication, which the page's widgets need.
QTEST_MAIN(TestSalesQuotesPage)
#include "tst_sales_quotes_page.moc"
