/*
 * Drives the stock transfers page through its own widgets against a fake server, and checks both
 * what is shown and what was sent. Each test starts from 30 generated orders and two warehouses;
 * makePage() registers the answers, signs in and shows the page, which then loads by itself. Most
 * tests wait for the first rows, clear the request log and then act, so that their counts cover
 * just the action under test. Answers are changed between steps, by editing the shared rows or
 * registering a path again, to bring about refusals, delays and silence. Data that the first load
 * must see has to be set before makePage().
 */
#include "app/screens/stock/stock_transfers_page.h"
#include "app/screens/stock/transfer_create_dialog.h"
#include "app/screens/stock/transfer_table.h"
#include "app/state/stock/transfer_list_controller.h"
#include "erp_ui/components/erp_dialog_frame.h"
#include "erp_ui/components/erp_empty_state.h"
#include "erp_ui/components/erp_paged_list.h"
#include "erp_ui/components/erp_stat_card.h"
#include "erp_ui/components/erp_toast.h"
#include "erp_ui/tokens/erp_theme.h"
#include "fake_paged_resource.h"
#include "session_fixture.h"
#include "table_actions.h"
#include "widget_finders.h"
#include "widget_input.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QToolButton>
#include <QtTest>

class TestStockTransfersPage : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void firstLoadFillsFiguresAndTable();
    void hintStandsInForTheFiguresWithoutTwoWarehouses();
    void toolbarSendsTheFiltersAndEmptyStatesFollowThem();
    void cellsOfEachState();
    void confirmAsksThenSendsOnceAndSays();
    void cancelIsSentAtOnce();
    void rowStepsAreOfferedAgainOnlyAfterTheReload();
    void stepWithoutAnAnswerSaysSoAndReads();
    void createdOrderIsAnnouncedWithoutAReload();
    void scrollingNearTheEndAsksTheNextPage();

private:
    // The limit is how long a request may wait for its answer; the test of a silent server passes
    // a short one to reach the timeout quickly.
    void makePage(int sendLimitMs = 2000);
    void clickStep(int row, int action);
    QString snack() const;
    // Asks the table afresh on each call, so polling it follows the enabled flags as they change.
    QList<ErpCellAction> steps(int row) const { return m_page->table()->cellAt(row, TransferTable::Steps).actions; }

    std::unique_ptr<SessionFixture> m_f;
    // Read by the server at request time: a delay or row change made after makePage() applies from
    // the next request on.
    FakePagedResource m_orders;
    // The warehouse handler reads this member on each request, so a warehouse appended here shows
    // up at the next load.
    QJsonArray m_warehouses;
    StockTransfersPage *m_page = nullptr;
};

namespace {
// Order i (1-based): i = 1 pending with 2.5 and 1 pieces, then pending, completed and cancelled in turn.
QJsonObject orderJson(int i)
{
    // The index is (i - 1) % 3, so order 4 gets index 0 and is pending again. In the table it is
    // row 3, which the tests use as the second pending row.
    static const char *states[] = {"pending", "completed", "cancelled"};
    QJsonArray items{QJsonObject{{"quantity", i == 1 ? 2.5 : i}}};
    if (i == 1)
        items.append(QJsonObject{{"quantity", 1}});
    // Odd orders leave warehouse 1 and even ones warehouse 2. The number is padded to three
    // digits: order 7 becomes DB2024007.
    return QJsonObject{{"id", i},
                       {"transfer_no", QStringLiteral("DB2024%1").arg(i, 3, 10, QLatin1Char('0'))},
                       {"from_warehouse_id", i % 2 ? 1 : 2},
                       {"from_warehouse_name", i % 2 ? "米东总仓" : "旗舰店前仓"},
                       {"to_warehouse_name", i % 2 ? "旗舰店前仓" : "米东总仓"},
                       {"status", states[(i - 1) % 3]},
                       {"items", items},
                       {"created_at", "2024-11-05 09:30:00"}};
}

} // namespace

void TestStockTransfersPage::init()
{
    // Replaced as a whole, so that no delay or row of the previous test is carried over.
    m_orders = FakePagedResource{};
    // An absent parameter reads as an empty string and lets each row through; given ones must both
    // match. With status=completed and from_warehouse_id=2, order 2 passes and order 5, completed
    // but from warehouse 1, does not. The row's id is a number and the query's is text, hence the
    // conversion.
    m_orders.filter = [](const QJsonObject &row, const FakeRequest &r) {
        const QString status = r.query.value("status");
        const QString from = r.query.value("from_warehouse_id");
        return (status.isEmpty() || row.value("status").toString() == status) &&
               (from.isEmpty() || QString::number(row.value("from_warehouse_id").toInt()) == from);
    };
    // Thirty orders at twenty a page leave ten for the second page, which the scrolling test
    // depends on.
    for (int i = 1; i <= 30; ++i)
        m_orders.rows.append(orderJson(i));
    m_warehouses =
        QJsonArray{QJsonObject{{"id", 1}, {"name", "米东总仓"}}, QJsonObject{{"id", 2}, {"name", "旗舰店前仓"}}};
}

void TestStockTransfersPage::cleanup()
{
    // The pointer is dropped before the fixture that showed the page goes, so it is not left
    // dangling between tests.
    m_page = nullptr;
    m_f.reset();
}

void TestStockTransfersPage::makePage(int sendLimitMs)
{
    m_f = std::make_unique<SessionFixture>(sendLimitMs);
    // The answers have to be in place before the page is shown, because showing it starts the
    // first load.
    m_orders.install(m_f->server, "/stock-transfers");
    m_f->server.on("GET", "/master/warehouses", [this](const FakeRequest &) {
        return FakeResponse::json(QJsonObject{{"data", m_warehouses}});
    });
    // The wildcard answers both confirm and cancel for each order. It changes no row, so an order
    // that was "confirmed" is still pending when the list is read again. Tests register the same
    // pattern anew to get another answer.
    m_f->server.onJson("PUT", "/stock-transfers/*", QJsonObject{{"message", "ok"}});
    QVERIFY(m_f->signIn());
    m_page = m_f->show<StockTransfersPage>();
}

void TestStockTransfersPage::clickStep(int row, int action)
{
    // Rows and actions count from 0: row 0 is order 1, action 0 confirms and action 1 cancels. The
    // cell is scrolled to first, as the click is meant for a cell in view.
    TransferTable *table = m_page->table();
    table->scrollTo(table->model()->index(row, TransferTable::Steps));
    erpClickTableAction(table, row, TransferTable::Steps, action);
}

QString TestStockTransfersPage::snack() const
{
    // With no host or nothing on show this gives an empty string, so callers can poll it from
    // before the message appears.
    ErpToastHost *host = m_f->toasts();
    return host && host->isShowing() ? host->currentText() : QString();
}

void TestStockTransfersPage::firstLoadFillsFiguresAndTable()
{
    // Holds the list's answer back long enough to see the skeleton and the disabled refresh
    // button. It is set before makePage() because the load starts there.
    m_orders.delayMs = 300;
    makePage();
    QCOMPARE(m_page->listBody()->view(), ErpPagedView::skeleton);
    // Polled, as the load need not have started by the time the page is returned.
    QTRY_VERIFY(m_page->controller()->loading());
    QVERIFY(erpChild<ErpStatCard>(m_page, "stockTransferStatPending")->isLoading());
    QVERIFY(!erpChild<QPushButton>(m_page, "stockTransferRefresh")->isEnabled());
    QTRY_COMPARE_WITH_TIMEOUT(m_page->listBody()->view(), ErpPagedView::rows, 3000);

    // The warehouses are asked for ahead of the list.
    QCOMPARE(m_f->server.requests().at(0).path, QStringLiteral("/master/warehouses"));
    // The whole map is compared, so a filter key sent without a choice would fail here too.
    QCOMPARE(m_f->server.requestsTo("/stock-transfers").first().query,
             (QMap<QString, QString>{{"page", "1"}, {"per_page", "20"}}));
    QVERIFY(erpChild<QPushButton>(m_page, "stockTransferRefresh")->isEnabled());
    QVERIFY(erpChild<QPushButton>(m_page, "stockTransferNew")->isEnabled());

    // Orders 1..20: seven pending; 3.5 + (2 + … + 20) = 212.5 pieces, shown whole.
    auto *pending = erpChild<ErpStatCard>(m_page, "stockTransferStatPending");
    QVERIFY(!pending->isLoading());
    // Counted over the 20 loaded rows: orders 1, 4, 7, 10, 13, 16 and 19. Over all 30 orders it
    // would be 10.
    QCOMPARE(pending->value(), QStringLiteral("7"));
    QCOMPARE(pending->suffix(), QStringLiteral("库存尚未移动"));
    QCOMPARE(pending->accent().rgba(), 0xFFB45309u);
    // This figure is the server's total, not the number of loaded rows.
    QCOMPARE(erpChild<ErpStatCard>(m_page, "stockTransferStatTotal")->value(), QStringLiteral("30"));
    // The sum of 212.5 is rounded up to 213.
    QCOMPARE(erpChild<ErpStatCard>(m_page, "stockTransferStatPieces")->value(), QStringLiteral("213"));
    QCOMPARE(m_page->table()->rowCount(), 20);
    // The page pages by scrolling and has no footer line.
    QVERIFY(!erpShownIn(erpChild<QWidget>(m_page, "stockTransferFooter"), m_page));

    // Without pending orders the card has neither note nor accent.
    m_f->server.clearLog();
    // Entry 2 is "已完成", so no reloaded row is pending. The card is the same widget as before and
    // is updated in place.
    erpChoose(erpChild<QComboBox>(m_page, "stockTransferStatus"), 2);
    QTRY_VERIFY(!m_page->controller()->loading());
    QCOMPARE(pending->value(), QStringLiteral("0"));
    QCOMPARE(pending->suffix(), QString());
    QVERIFY(pending->accent().rgba() != 0xFFB45309u);
}

void TestStockTransfersPage::hintStandsInForTheFiguresWithoutTwoWarehouses()
{
    // Before the warehouses answer, with one, after a failure, and with two.
    m_warehouses = QJsonArray{QJsonObject{{"id", 1}, {"name", "米东总仓"}}};
    // Nothing has been answered at the first checks below, so they cover the state with no known
    // warehouse; after loaded() the same checks cover a single one.
    makePage();
    auto *hint = erpChild<QWidget>(m_page, "stockTransferHint");
    auto *hintText = erpChild<QLabel>(m_page, "stockTransferHintText");
    auto *summary = erpChild<QWidget>(m_page, "stockTransferSummary");
    auto *create = erpChild<QPushButton>(m_page, "stockTransferNew");
    QVERIFY(erpShownIn(hint, m_page));
    QVERIFY(!create->isEnabled());
    QTRY_VERIFY(m_page->controller()->loaded());
    QVERIFY(erpShownIn(hint, m_page));
    QVERIFY(!erpShownIn(summary, m_page));
    QVERIFY(!create->isEnabled());
    QCOMPARE(hintText->text(), QStringLiteral("调拨需要至少两个仓库。请先在「仓库管理」里再建一个仓库。"));

    // A failure is said as such, and "刷新" asks for the warehouses again.
    m_f->server.onJson("GET", "/master/warehouses", QJsonObject{{"message", "仓库服务维护中"}}, 422);
    // load() asks for the warehouses again, unlike a wait on the page. The hint then shows a text
    // of its own and not the server's message.
    ERP_AWAIT(m_page->controller()->load());
    QCOMPARE(hintText->text(), QStringLiteral("仓库列表没有加载成功，点「刷新」再试一次。"));
    // The failing answer took the place of the original handler, so a second warehouse is not
    // enough: the handler has to be registered again as well.
    m_warehouses.append(QJsonObject{{"id", 2}, {"name", "旗舰店前仓"}});
    m_f->server.on("GET", "/master/warehouses", [this](const FakeRequest &) {
        return FakeResponse::json(QJsonObject{{"data", m_warehouses}});
    });
    QTest::mouseClick(erpChild<QPushButton>(m_page, "stockTransferRefresh"), Qt::LeftButton);
    QTRY_VERIFY(create->isEnabled());
    QVERIFY(!erpShownIn(hint, m_page));
    QVERIFY(erpShownIn(summary, m_page));
    // The two warehouses plus the entry for all of them.
    QCOMPARE(erpChild<QComboBox>(m_page, "stockTransferFrom")->count(), 3);
}

void TestStockTransfersPage::toolbarSendsTheFiltersAndEmptyStatesFollowThem()
{
    makePage();
    QTRY_COMPARE(m_page->listBody()->view(), ErpPagedView::rows);
    auto *from = erpChild<QComboBox>(m_page, "stockTransferFrom");
    auto *status = erpChild<QComboBox>(m_page, "stockTransferStatus");
    auto *clear = erpChild<QPushButton>(m_page, "stockTransferClearFilters");
    QCOMPARE(from->itemText(0), QStringLiteral("全部调出仓"));
    QCOMPARE(from->itemText(2), QStringLiteral("旗舰店前仓"));
    QStringList statuses;
    for (int i = 0; i < status->count(); ++i)
        statuses << status->itemText(i);
    // The order matters to the choices below: 1 is pending, 2 completed and 3 cancelled.
    QCOMPARE(statuses, (QStringList{"全部状态", "待确认", "已完成", "已取消"}));
    QVERIFY(!erpShownIn(clear, m_page));
    m_f->server.clearLog();

    erpChoose(status, 3);
    // The log is not cleared again, so the counts run on as 1, 2 and 3, one request for each real
    // change.
    QTRY_COMPARE(m_f->server.count("/stock-transfers"), 1);
    // filterPairs() leaves out page and per_page and gives the rest sorted by key, which is why
    // the warehouse comes before the status further down.
    QCOMPARE(m_f->server.requestsTo("/stock-transfers").last().filterPairs(), QStringList{"status=cancelled"});
    QVERIFY(erpShownIn(clear, m_page));
    // Each choice waits for the previous load to end, so that its own request can be told apart in
    // the count.
    QTRY_VERIFY(!m_page->controller()->loading());
    erpChoose(status, 3); // the same again: nothing
    erpChoose(from, 2);
    // A request for the repeated status would have made this 3.
    QTRY_COMPARE(m_f->server.count("/stock-transfers"), 2);
    QCOMPARE(m_f->server.requestsTo("/stock-transfers").last().filterPairs(),
             (QStringList{"from_warehouse_id=2", "status=cancelled"}));
    QTRY_VERIFY(!m_page->controller()->loading());
    erpChoose(status, 0); // "全部状态" sends no status
    QTRY_COMPARE(m_f->server.count("/stock-transfers"), 3);
    QCOMPARE(m_f->server.requestsTo("/stock-transfers").last().filterPairs(), QStringList{"from_warehouse_id=2"});
    QTRY_VERIFY(!m_page->controller()->loading());

    // Nothing matches: the empty state says so and clears the filters.
    m_orders.rows.clear();
    erpChoose(status, 1);
    QTRY_COMPARE(m_page->listBody()->view(), ErpPagedView::empty);
    // The same widget is kept for both texts: its title and message follow whether a filter is
    // set, as the checks after the click show.
    ErpEmptyState *empty = m_page->listBody()->emptyState();
    QCOMPARE(empty->title(), QStringLiteral("没有符合条件的调拨单"));
    QCOMPARE(empty->message(), QStringLiteral("换个仓库或状态再看看"));
    QVERIFY(empty->actionButton());
    QTest::mouseClick(empty->actionButton(), Qt::LeftButton);
    // Pressing the button drops the filters and sends the list request without them. The rows are
    // still gone, so the empty state stays but now speaks of having no records at all.
    QTRY_COMPARE(m_f->server.requestsTo("/stock-transfers").last().filterPairs(), QStringList{});
    QTRY_VERIFY(!m_page->controller()->loading());
    QCOMPARE(empty->title(), QStringLiteral("还没有调拨记录"));
    QCOMPARE(empty->message(), QStringLiteral("仓库之间转移货物时，先建调拨单再确认出库"));
    QCOMPARE(status->currentIndex(), 0);
    QCOMPARE(from->currentIndex(), 0);
    QVERIFY(!erpShownIn(clear, m_page));
}

void TestStockTransfersPage::cellsOfEachState()
{
    // The fourth row is deliberately bare: no number, a status in the wrong case and a date
    // without a day, to bring out the fallbacks. No warehouse or items are given either.
    m_orders.rows = {orderJson(1), orderJson(2), orderJson(3),
                     QJsonObject{{"id", 44}, {"transfer_no", ""}, {"status", "Pending"}, {"created_at", "2024-11"}}};
    makePage();
    QTRY_COMPARE(m_page->listBody()->view(), ErpPagedView::rows);
    TransferTable *t = m_page->table();
    const auto text = [t](int row, int column) { return t->model()->index(row, column).data().toString(); };
    QCOMPARE(text(0, TransferTable::Number), QStringLiteral("DB2024001"));
    QCOMPARE(text(0, TransferTable::Route), QStringLiteral("米东总仓 → 旗舰店前仓"));
    // The first line counts item lines and the second adds their quantities: 2.5 + 1 = 3.5, shown
    // as 4.
    QCOMPARE(text(0, TransferTable::Pieces), QStringLiteral("2 种\n4 件"));
    QCOMPARE(text(0, TransferTable::Status), QStringLiteral("待确认\n库存未移动"));
    QCOMPARE(text(0, TransferTable::Day), QStringLiteral("2024-11-05"));
    QCOMPARE(text(1, TransferTable::Status), QStringLiteral("已完成"));
    QCOMPARE(text(2, TransferTable::Status), QStringLiteral("已取消"));
    // An empty transfer number falls back to the id with a "#" in front.
    QCOMPARE(text(3, TransferTable::Number), QStringLiteral("#44"));
    // Statuses are matched with their case, so "Pending" is not pending; it is shown as unknown
    // with the raw word beside it.
    QCOMPARE(text(3, TransferTable::Status), QStringLiteral("未知（Pending）"));
    // A full timestamp is cut down to its day, while a shorter text is shown as it came.
    QCOMPARE(text(3, TransferTable::Day), QStringLiteral("2024-11"));

    // Only pending orders are tinted and offer their two steps, "确认" drawn filled.
    const ErpCell pending = t->cellAt(0, TransferTable::Steps);
    QCOMPARE(pending.actions.size(), 2);
    QCOMPARE(pending.actions.at(0).label, QStringLiteral("确认"));
    QCOMPARE(pending.actions.at(1).label, QStringLiteral("取消"));
    // An index into the actions, so 0 is "确认".
    QCOMPARE(pending.filledAction, 0);
    QVERIFY(TransferTable::rowTint(t->rows().at(0)).has_value());
    // Row 3 has the unknown status: it gets no steps either, as the page cannot tell whether they
    // apply.
    for (int row : {1, 2, 3}) {
        QCOMPARE(t->cellAt(row, TransferTable::Steps).kind, ErpCell::Kind::Text);
        QCOMPARE(text(row, TransferTable::Steps), QStringLiteral("—"));
        QVERIFY(!TransferTable::rowTint(t->rows().at(row)).has_value());
    }
    QCOMPARE(TransferTable::statusColor(TransferStatus::pending), ErpTheme::semantic().warningColor);
    QCOMPARE(TransferTable::statusColor(TransferStatus::completed), ErpTheme::semantic().successColor);
    QCOMPARE(TransferTable::statusColor(TransferStatus::unknown), ErpTheme::semantic().textFaint);
}

void TestStockTransfersPage::confirmAsksThenSendsOnceAndSays()
{
    makePage();
    QTRY_COMPARE(m_page->listBody()->view(), ErpPagedView::rows);
    m_f->server.clearLog();

    // "取消" in the question sends nothing.
    clickStep(0, 0);
    ErpConfirmDialog *question = nullptr;
    // The assignment sits inside the polled condition, so the pointer is set as soon as the dialog
    // is on show and is not null afterwards. The inner parentheses keep it a single expression.
    QTRY_VERIFY((question = erpShownDialog<ErpConfirmDialog>()));
    QStringList texts;
    for (const QLabel *label : question->findChildren<QLabel *>())
        texts << label->text();
    QVERIFY(texts.contains(QStringLiteral("确认调拨？")));
    // The quantity is rounded as in the table: 3.5 pieces are asked about as 4.
    QVERIFY(texts.contains(QStringLiteral("确认后将立即把 4 件商品\n从「米东总仓」移到「旗舰店前仓」。\n\n"
                                          "确认后不可撤销，源仓库存不足会失败。")));
    QCOMPARE(question->confirmButton()->text(), QStringLiteral("确认调拨"));
    QTest::mouseClick(question->cancelButton(), Qt::LeftButton);
    QTRY_VERIFY(!erpShownDialog<ErpConfirmDialog>());
    // Leaves time for a request sent by mistake to reach the log; checked at once, the zero would
    // prove little.
    QTest::qWait(50);
    QCOMPARE(m_f->server.requests().size(), 0);

    // "确认调拨": one PUT, the list read again, then the snack bar.
    clickStep(0, 0);
    QTRY_VERIFY((question = erpShownDialog<ErpConfirmDialog>()));
    QTest::mouseClick(question->confirmButton(), Qt::LeftButton);
    QTRY_COMPARE(snack(), QStringLiteral("调拨已确认，库存已更新"));
    // The message appears after the reload, so both counts are final here and need no polling.
    QCOMPARE(m_f->server.count("/stock-transfers/1/confirm", "PUT"), 1);
    QCOMPARE(m_f->server.count("/stock-transfers", "GET"), 1);
    QCOMPARE(m_f->toasts()->currentColor(), ErpTheme::current().snackBg);

    // A refusal is said on the error colour and the order is offered again.
    m_f->server.onJson("PUT", "/stock-transfers/*", QJsonObject{{"message", "米东总仓库存不足：哈密瓜 可用 3"}}, 422);
    // Order 1 can be confirmed a second time because the fake answer left its row pending.
    clickStep(0, 0);
    QTRY_VERIFY((question = erpShownDialog<ErpConfirmDialog>()));
    QTest::mouseClick(question->confirmButton(), Qt::LeftButton);
    QTRY_COMPARE(snack(), QStringLiteral("米东总仓库存不足：哈密瓜 可用 3"));
    QCOMPARE(m_f->toasts()->currentColor(), ErpTheme::current().error);
    QVERIFY(steps(0).at(0).enabled);
}

void TestStockTransfersPage::cancelIsSentAtOnce()
{
    makePage();
    QTRY_COMPARE(m_page->listBody()->view(), ErpPagedView::rows);
    m_f->server.clearLog();
    clickStep(0, 1);
    // Checked right after the click: cancelling asks no question, whereas confirming does.
    QVERIFY(!erpShownDialog<ErpConfirmDialog>());
    QTRY_COMPARE(snack(), QStringLiteral("调拨单已取消"));
    QCOMPARE(m_f->server.count("/stock-transfers/1/cancel", "PUT"), 1);
    // The step carries an empty JSON object, not an empty body.
    QCOMPARE(m_f->server.requestsTo("/stock-transfers/1/cancel").first().body, QByteArray("{}"));

    m_f->server.onJson("PUT", "/stock-transfers/*", QJsonObject{{"message", "只有待确认的调拨单可以取消"}}, 422);
    clickStep(0, 1);
    QTRY_COMPARE(snack(), QStringLiteral("只有待确认的调拨单可以取消"));
    // A refused cancel keeps the ordinary colour, while a refused confirm turns to the error
    // colour.
    QCOMPARE(m_f->toasts()->currentColor(), ErpTheme::current().snackBg);
}

void TestStockTransfersPage::rowStepsAreOfferedAgainOnlyAfterTheReload()
{
    makePage();
    QTRY_COMPARE(m_page->listBody()->view(), ErpPagedView::rows);
    m_f->server.clearLog();
    // The answer takes 200 ms and the reload after it another 300 ms, which gives two separate
    // spans in which the row has to stay locked.
    m_f->server.on("PUT", "/stock-transfers/*",
                   [](const FakeRequest &) { return FakeResponse::json(QJsonObject{}).delayed(200); });
    // Set after the first load, so that it slows the reload alone.
    m_orders.delayMs = 300;

    clickStep(0, 1);
    // Both steps of the row wait, the other rows' do not; a second press sends nothing.
    QTRY_VERIFY(!steps(0).at(0).enabled);
    QVERIFY(!steps(0).at(1).enabled);
    // Row 3 is order 4, the next pending one; the lock belongs to the order and not to the table.
    QVERIFY(steps(3).at(0).enabled);
    // Both steps are pressed while locked: the first would send a second PUT, the second would
    // open the question. The count at the end and the dialog check rule out both.
    clickStep(0, 1);
    clickStep(0, 0);
    QVERIFY(!erpShownDialog<ErpConfirmDialog>());
    // Answered, the reload on its way: still waiting.
    QTRY_COMPARE(m_f->server.count("/stock-transfers", "GET"), 1);
    // Well inside the 300 ms of the reload, so the PUT is answered but the new rows are not there
    // yet.
    QTest::qWait(100);
    QVERIFY(!steps(0).at(1).enabled);
    QTRY_COMPARE(snack(), QStringLiteral("调拨单已取消"));
    // Read without polling: once the message shows, the steps are already free.
    QVERIFY(steps(0).at(1).enabled);
    QCOMPARE(m_f->server.count("/stock-transfers/1/cancel", "PUT"), 1);
}

void TestStockTransfersPage::stepWithoutAnAnswerSaysSoAndReads()
{
    // The short limit lets the timeout, the reload and the message all fit into the 3000 ms wait
    // below.
    makePage(400);
    QTRY_COMPARE(m_page->listBody()->view(), ErpPagedView::rows);
    m_f->server.clearLog();
    // The request is taken but gets no answer, so it ends by the client's own limit.
    m_f->server.on("PUT", "/stock-transfers/*", [](const FakeRequest &) { return FakeResponse::silent(); });
    clickStep(0, 0);
    ErpConfirmDialog *question = nullptr;
    QTRY_VERIFY((question = erpShownDialog<ErpConfirmDialog>()));
    QTest::mouseClick(question->confirmButton(), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(snack(), QStringLiteral("请求超时，不确定操作是否成功，已刷新调拨单列表，请核对后再操作"),
                              3000);
    QTest::qWait(200); // past any back-off
    // A timed-out step may have been carried out, so it must not be sent again; the list is read
    // once instead, for the user to compare.
    QCOMPARE(m_f->server.count("/stock-transfers/1/confirm", "PUT"), 1);
    QCOMPARE(m_f->server.count("/stock-transfers", "GET"), 1);
}

void TestStockTransfersPage::createdOrderIsAnnouncedWithoutAReload()
{
    makePage();
    QTRY_COMPARE(m_page->listBody()->view(), ErpPagedView::rows);
    // The dialog asks for the products when it opens, so they are registered before the button is
    // pressed.
    m_f->server.onJson(
        "GET", "/products",
        QJsonObject{{"data", QJsonArray{QJsonObject{{"id", 7}, {"name", "库尔勒香梨"}, {"spec", "散装"}}}}});
    m_f->server.onJson("POST", "/stock-transfers", QJsonObject{{"data", QJsonObject{{"id", 99}}}}, 201);
    // Kept for comparison: a created order is pending and would raise this figure if the list were
    // read again.
    const QString pendingBefore = erpChild<ErpStatCard>(m_page, "stockTransferStatPending")->value();
    m_f->server.clearLog();

    QTest::mouseClick(erpChild<QPushButton>(m_page, "stockTransferNew"), Qt::LeftButton);
    TransferCreateDialog *dialog = nullptr;
    QTRY_VERIFY((dialog = erpShownDialog<TransferCreateDialog>()));
    QTRY_VERIFY(!dialog->loadingProducts());
    erpChild<QComboBox>(dialog, "transferCreateFrom")->setCurrentIndex(0);
    erpChild<QComboBox>(dialog, "transferCreateTo")->setCurrentIndex(0);
    erpChild<QComboBox>(dialog, "transferCreateProduct0")->setCurrentIndex(0);
    // No quantity was entered: the two warehouses and a product are enough to enable the button.
    QVERIFY(dialog->submitButton()->isEnabled());
    QTest::mouseClick(dialog->submitButton(), Qt::LeftButton);
    QTRY_COMPARE(snack(), QStringLiteral("调拨单已创建，确认后才会实际移动库存"));
    // Read just after the message appears, so this one is given more than three seconds.
    QVERIFY(m_f->toasts()->remainingMs() > 3000);
    QTRY_VERIFY(!erpShownDialog<TransferCreateDialog>());
    // The list stays as it was until the next refresh.
    QTest::qWait(100);
    QCOMPARE(m_f->server.count("/stock-transfers", "GET"), 0);
    QCOMPARE(erpChild<ErpStatCard>(m_page, "stockTransferStatPending")->value(), pendingBefore);

    // Closed without saving: nothing said.
    QTest::mouseClick(erpChild<QPushButton>(m_page, "stockTransferNew"), Qt::LeftButton);
    QTRY_VERIFY((dialog = erpShownDialog<TransferCreateDialog>()));
    // The log still holds the first order's POST, so the later count is compared with this one and
    // not with zero.
    const int posts = m_f->server.count("/stock-transfers", "POST");
    QTest::mouseClick(dialog->closeButton(), Qt::LeftButton);
    QTRY_VERIFY(!erpShownDialog<TransferCreateDialog>());
    QCOMPARE(m_f->server.count("/stock-transfers", "POST"), posts);
}

void TestStockTransfersPage::scrollingNearTheEndAsksTheNextPage()
{
    makePage();
    QTRY_COMPARE(m_page->listBody()->view(), ErpPagedView::rows);
    QScrollBar *bar = m_page->table()->verticalScrollBar();
    // The bar has no range until the rows are laid out, and without one the jump to its end would
    // move nothing.
    QTRY_VERIFY(bar->maximum() > 0);
    m_f->server.clearLog();
    bar->setValue(bar->maximum());
    // The ten orders of page 2 are added below the first twenty; replacing them would leave ten
    // rows.
    QTRY_COMPARE(m_page->table()->rowCount(), 30);
    QCOMPARE(m_f->server.requestsTo("/stock-transfers").first().query.value("page"), QStringLiteral("2"));
}

QTEST_MAIN(TestStockTransfersPage)
#include "tst_stock_transfers_page.moc"
