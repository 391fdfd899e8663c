/*
 * Drives the purchases page against a fake HTTP server and checks both what the page shows and
 * which requests it sends. Each test starts from a fresh fixture and the same eight orders, sets
 * delays or failures, signs in and shows the page, then clicks its widgets and polls until the
 * expected state appears. The fake server keeps the orders as JSON rows, and a confirm or cancel
 * rewrites the row's status, so the next list request returns the changed order. The request log
 * is cleared after the first load where a test counts requests, so the counts cover only what the
 * test itself set off.
 */
#include "app/screens/orders/order_create_page.h"
#include "app/screens/purchases/purchases_page.h"
#include "app/screens/purchases/widgets/purchase_table.h"
#include "app/state/purchases/purchase_list_controller.h"
#include "erp_ui/components/erp_date_picker.h"
#include "erp_ui/components/erp_dialog_frame.h"
#include "erp_ui/components/erp_empty_state.h"
#include "erp_ui/components/erp_paged_list.h"
#include "erp_ui/components/erp_stat_card.h"
#include "erp_ui/components/erp_status_badge.h"
#include "erp_ui/components/erp_toast.h"
#include "erp_ui/layout/erp_page_route.h"
#include "fake_paged_resource.h"
#include "session_fixture.h"
#include "table_actions.h"
#include "widget_finders.h"

#include <QAction>
#include <QComboBox>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QToolButton>
#include <QtTest>

#include <ctime>

#include <memory>

// Qt Test runs each private slot as a test, apart from initTestCase, init and cleanup, and the
// _data slots, which fill the table for the test of the same name. init and cleanup run around
// every data row too, so no row sees the orders or settings another one left behind.
class TestPurchasesPage : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void firstLoadShowsOrdersAndTotals();
    void actionsFollowTheStatus();
    void filtersFromTheToolbar();
    void dateRangeFromThePicker();
    void emptyAndFailedStates();
    void confirmRefreshesBeforeItSaysSo();
    void busyOutlastsAReloadTakenOverByAFilter();
    void dismissedQuestionsSendNothing();
    void cancelSendsTheReasonAsTyped_data();
    void cancelSendsTheReasonAsTyped();
    void refusedActionKeepsTheListAndOffersItAgain();
    void actionWithoutAnswerIsSentOnceAndLookedUp_data();
    void actionWithoutAnswerIsSentOnceAndLookedUp();
    void newPurchaseReloadsWhenTheEntryCloses();
    void supplierColumnTakesTheSpareWidth();

private:
    // sendLimitMs goes to the session fixture as the client's time limit for a send. init uses the
    // default, and a test that needs another limit calls this again before makePage.
    void makeFixture(int sendLimitMs = 2000);
    void makePage();
    // Reads through m_page, as table() does, so both need makePage to have run first.
    ErpPagedView view() const { return m_page->listBody()->view(); }
    ErpToastHost *toasts() const { return m_f->toasts(); }
    PurchaseTable *table() const { return m_page->table(); }
    int rowOf(int id) const;
    void clickAction(int row, const QString &name);

    // Holds the server, the signed-in session, the window and the toasts of one test. It is
    // replaced by makeFixture and dropped in cleanup.
    std::unique_ptr<SessionFixture> m_f;
    // The list behind GET /purchases. Tests change its rows, delay and failures while the page is
    // open, and the PUT handler edits the same rows.
    FakePagedResource m_orders;
    PurchasesPage *m_page = nullptr;
    // This and the next three settings are read by the PUT handler when a request arrives, so a
    // test may set them after the page has loaded. init puts them back to an immediate 200.
    int m_putDelayMs = 0;
    int m_putStatus = 200;
    bool m_putNeverAnswers = false;
    int m_putFailsAfterActing = 0; // the server acts, then answers with this status
};

namespace {
// Builds one order as the server would send it, with the total as a string and the paid and debt
// amounts as numbers, so the page has to read both forms. The id also goes into the number, the
// day and the item count: id 3 gives CG20260303, 2026-03-03 and 3 items. It must stay a single
// digit for the date to be valid.
QJsonObject order(int id, const QString &status, double total, double paid, double debt)
{
    QJsonObject o{{"id", id},
                  {"order_no", QStringLiteral("CG2026030%1").arg(id)},
                  {"supplier_name", "天山干果合作社"},
                  {"warehouse", QJsonObject{{"name", "米东总仓"}}},
                  {"total_amount", QString::number(total, 'f', 2)},
                  {"paid_amount", paid},
                  {"debt_amount", debt},
                  {"freight", 0},
                  {"item_count", id},
                  {"created_at", QStringLiteral("2026-03-0%1T09:30:00.000000Z").arg(id)}};
    // A null status leaves the key out altogether, which differs from sending an empty string.
    if (!status.isNull())
        o.insert("status", status);
    return o;
}

// Eight orders that cover the status cases and the gaps in the data. Tests find them by id and
// also rely on their sums, so a changed amount or status must be carried into the expected totals,
// labels and filter counts.
QList<QJsonObject> sampleOrders()
{
    QJsonObject first = order(1, "pending", 1860.5, 0, 1860.5);
    // Freight comes as a string here and as the number 0 in the other orders. Only an amount above
    // zero is expected to add a line under the order number.
    first.insert("freight", "35");
    QJsonObject second = order(2, "draft", 300, 100, 200);
    // The second order has an empty number and names its supplier only in a nested object, which
    // checks the dash for the number and the fallback for the name.
    second.insert("order_no", "");
    second.remove("supplier_name");
    second.insert("supplier", QJsonObject{{"name", "喀什果业"}});
    return {first,
            second,
            order(3, "completed", 1200, 1200, 0),
            order(4, "refunded", 99.9, 99.9, 0),
            order(5, "in_transit", 50, 0, 50),
            order(6, "cancelled", 10, 0, 0),
            order(7, " pending ", 20, 0, 20),
            order(8, QString(), 5, 0, 5)};
}

// setCurrentIndex alone does not emit activated, which Qt keeps for a choice made by the user, so
// the signal is sent by hand to act like one.
void choose(QComboBox *box, int index)
{
    box->setCurrentIndex(index);
    Q_EMIT box->activated(index);
}
} // namespace

// Builds a new server and session, and installs the list and the PUT handler on it. The old page
// pointer is cleared first, because it belongs to the fixture being replaced.
void TestPurchasesPage::makeFixture(int sendLimitMs)
{
    m_page = nullptr;
    m_f = std::make_unique<SessionFixture>(sendLimitMs);
    m_orders.install(m_f->server, "/purchases");
    // Confirm and cancel change the order the list serves next.
    m_f->server.on("PUT", "/purchases/*", [this](const FakeRequest &r) {
        // The message is in the body whatever the status is. It matters for the refused action,
        // where the page shows this text to the user.
        FakeResponse answer = FakeResponse::json(QJsonObject{{"message", "该采购单已被其他人处理"}}, m_putStatus);
        answer.neverAnswer = m_putNeverAnswers;
        answer.delayMs = m_putDelayMs;
        // A status other than 200 is a refusal: it returns before the rows are touched, so the
        // order keeps its status.
        if (m_putStatus != 200)
            return answer;
        // For /purchases/1/confirm the parts are purchases, 1 and confirm, so part 1 picks the row
        // and part 2 the new status. Anything other than confirm cancels the order.
        const QStringList parts = r.path.split('/', Qt::SkipEmptyParts);
        for (QJsonObject &row : m_orders.rows)
            if (row.value("id").toInt() == parts.value(1).toInt())
                row.insert("status", parts.value(2) == "confirm" ? "completed" : "cancelled");
        // Set only after the row has changed, so the client gets an error for an action that did
        // take effect. An answer that never comes reaches this point with the row changed as well.
        if (m_putFailsAfterActing)
            answer.status = m_putFailsAfterActing;
        return answer;
    });
}

void TestPurchasesPage::initTestCase()
{
    // Set once, before any page exists, and tzset makes the C library read it straight away. An
    // order created at 09:30 UTC is 17:30 in Shanghai, so it still falls on the same day.
    qputenv("TZ", "Asia/Shanghai"); // dates of zoned times are local days
    tzset();
}

// The list is reset before makeFixture installs it on the new server, so delays, failures and
// edited rows from the last test are gone.
void TestPurchasesPage::init()
{
    m_orders = FakePagedResource{};
    m_orders.rows = sampleOrders();
    m_orders.failure = FakeResponse::json(QJsonObject{{"message", "数据库忙"}}, 503);
    // Only the status narrows the rows. The search word and the dates have no effect on what is
    // returned, so the tests for those look at the query that was sent. Trimming lets the order
    // with " pending " match the pending filter, while the order without a status matches no
    // status filter.
    m_orders.filter = [](const QJsonObject &row, const FakeRequest &r) {
        const QString status = r.query.value("status");
        return status.isEmpty() || row.value("status").toString().trimmed() == status;
    };
    m_putDelayMs = 0;
    m_putStatus = 200;
    m_putNeverAnswers = false;
    m_putFailsAfterActing = 0;
    makeFixture();
}

void TestPurchasesPage::cleanup()
{
    m_page = nullptr;
    m_f.reset();
}

// Signs in and shows the page in a window of 1440 by 900. Delays and rows meant for the first load
// must be set before this call.
void TestPurchasesPage::makePage()
{
    QVERIFY(m_f->signIn());
    m_page = m_f->show<PurchasesPage>(QSize(1440, 900));
}

// Finds the row that shows an order now, or -1 if it is not listed. Tests ask again after each
// reload, since a filter can move the order to another row.
int TestPurchasesPage::rowOf(int id) const
{
    const QList<PurchaseTableRow> &rows = table()->rows();
    for (int i = 0; i < rows.size(); ++i)
        if (rows[i].purchase.id == id)
            return i;
    return -1;
}

// Turns the action's name into its position among the icons the row offers now, then clicks that
// icon. If the action is not offered, for instance while the row is busy, the check fails and
// prints what is offered.
void TestPurchasesPage::clickAction(int row, const QString &name)
{
    const int index = int(table()->actionsOf(row).indexOf(name));
    QVERIFY2(index >= 0, qPrintable(table()->actionsOf(row).join(',')));
    erpClickTableAction(table(), row, PurchaseTable::Actions, index);
}

void TestPurchasesPage::firstLoadShowsOrdersAndTotals()
{
    // Slows the list answer so that the skeleton and the loading cards stay up long enough to be
    // seen.
    m_orders.delayMs = 800;
    makePage();
    QTRY_COMPARE_WITH_TIMEOUT(view(), ErpPagedView::skeleton, 1000);
    auto *count = erpChild<ErpStatCard>(m_page, "purchaseStatCount");
    QTRY_VERIFY_WITH_TIMEOUT(count->isLoading(), 1000);
    QTRY_COMPARE_WITH_TIMEOUT(view(), ErpPagedView::rows, 3000);
    QVERIFY(!count->isLoading());
    QCOMPARE(m_f->server.requests().size(), 1);
    // The whole map is compared, so the first load must send the page and page size and no empty
    // search, status or date keys.
    QCOMPARE(m_f->server.requests().at(0).query, (QMap<QString, QString>{{"page", "1"}, {"per_page", "20"}}));

    auto text = [this](int row, int column) { return table()->model()->index(row, column).data().toString(); };
    QCOMPARE(table()->rowCount(), 8);
    QCOMPARE(text(0, PurchaseTable::Position), QStringLiteral("1"));
    QCOMPARE(text(0, PurchaseTable::OrderNo), QStringLiteral("CG20260301\n含运费 35.00"));
    QCOMPARE(text(1, PurchaseTable::OrderNo), QStringLiteral("—")); // empty number, no freight line
    QCOMPARE(text(1, PurchaseTable::Supplier), QStringLiteral("喀什果业"));
    QCOMPARE(text(0, PurchaseTable::Warehouse), QStringLiteral("米东总仓"));
    QCOMPARE(text(0, PurchaseTable::Total), QStringLiteral("¥1,860.50"));
    // A zero amount is shown as a dash, here for nothing paid and below for nothing owed on the
    // completed order.
    QCOMPARE(text(0, PurchaseTable::Paid), QStringLiteral("—"));
    QCOMPARE(text(1, PurchaseTable::Paid), QStringLiteral("¥100.00"));
    QCOMPARE(text(2, PurchaseTable::Debt), QStringLiteral("—"));
    QCOMPARE(table()->cellAt(0, PurchaseTable::Debt).color, ErpTheme::semantic().warningColor);
    QCOMPARE(text(0, PurchaseTable::Date), QStringLiteral("2026-03-01"));
    QCOMPARE(text(0, PurchaseTable::Items), QStringLiteral("1"));

    // Totals of the loaded rows; the debt card turns amber while something is owed.
    QCOMPARE(count->value(), QStringLiteral("8"));
    QCOMPARE(count->suffix(), QStringLiteral("共 8 单"));
    // The sums take in all eight orders, refunded and cancelled ones too: 1860.50 + 300 + 1200 +
    // 99.90 + 50 + 10 + 20 + 5 = 3545.40. Paid is 100 + 1200 + 99.90 = 1399.90, and debt is
    // 1860.50 + 200 + 50 + 20 + 5 = 2135.50.
    QCOMPARE(erpChild<ErpStatCard>(m_page, "purchaseStatTotal")->value(), QStringLiteral("3,545.40"));
    QCOMPARE(erpChild<ErpStatCard>(m_page, "purchaseStatPaid")->value(), QStringLiteral("1,399.90"));
    auto *debt = erpChild<ErpStatCard>(m_page, "purchaseStatDebt");
    QCOMPARE(debt->value(), QStringLiteral("2,135.50"));
    QCOMPARE(debt->accent(), QColor::fromRgba(0xFFB45309));
    QCOMPARE(erpChild<QLabel>(m_page, "purchaseFooterText")->text(), QStringLiteral("共 8 单 · 已加载 8"));
    QVERIFY(!erpChild<QPushButton>(m_page, "purchaseClearFilters")->isVisible());
    QVERIFY(!erpChild<QToolButton>(m_page, "purchaseDateClear")->isVisible());
}

// Checks for each order that its status decides the badge text, the badge colour, the actions on
// offer and how faded the row is. Order 8 has no status at all and is treated as a draft, and a
// completed order can still be cancelled but not confirmed.
void TestPurchasesPage::actionsFollowTheStatus()
{
    makePage();
    QTRY_COMPARE_WITH_TIMEOUT(view(), ErpPagedView::rows, 3000);
    struct Expected {
        int id;
        QString label;
        QColor color;
        QStringList actions;
        qreal opacity;
    };
    const QColor grey = erpStatusColor(ErpStatusKind::draft);
    const QList<Expected> expected{
        {1, "待入库", erpStatusColor(ErpStatusKind::pending), {"confirm", "cancel"}, 1.0},
        {2, "草稿", grey, {"confirm", "cancel"}, 1.0},
        {3, "已完成", erpStatusColor(ErpStatusKind::done), {"cancel"}, 1.0},
        {4, "已退款", erpStatusColor(ErpStatusKind::voided), {}, 0.55},
        // A code the console does not know shows itself and offers nothing irreversible.
        {5, "in_transit", erpStatusColor(ErpStatusKind::custom), {}, 1.0},
        {6, "已取消", erpStatusColor(ErpStatusKind::voided), {}, 0.55},
        // Blanks around a known code: its member decides, the code is shown as sent.
        {7, " pending ", erpStatusColor(ErpStatusKind::pending), {"confirm", "cancel"}, 1.0},
        {8, "草稿", grey, {"confirm", "cancel"}, 1.0},
    };
    for (const Expected &e : expected) {
        const int row = rowOf(e.id);
        const ErpCell badge = table()->cellAt(row, PurchaseTable::Status);
        QCOMPARE(badge.kind, ErpCell::Kind::Badge);
        QCOMPARE(badge.text, e.label);
        QCOMPARE(badge.color, e.color);
        QCOMPARE(table()->actionsOf(row), e.actions);
        QCOMPARE(table()->tableModel()->rowOpacityAt(row), e.opacity);
    }
    const ErpCell confirm = table()->cellAt(0, PurchaseTable::Actions);
    QCOMPARE(confirm.actions.at(0).toolTip, QStringLiteral("确认入库"));
    QCOMPARE(confirm.actions.at(1).toolTip, QStringLiteral("取消采购单"));
}

void TestPurchasesPage::filtersFromTheToolbar()
{
    makePage();
    QTRY_COMPARE_WITH_TIMEOUT(view(), ErpPagedView::rows, 3000);
    // Drops the first load from the log, so the running counts below start at 0 and each step adds
    // exactly one request.
    m_f->server.clearLog();
    auto *search = erpChild<QLineEdit>(m_page, "purchaseSearch");
    QCOMPARE(search->width(), 280);
    QCOMPARE(search->placeholderText(), QStringLiteral("搜索单号 / 供应商 / 商品"));
    QAction *clear = search->findChild<QAction *>("purchaseSearchClear");

    // Two key presses lead to a single request, since the field waits for a pause in the typing.
    // The timer starts after the last key, when that pause begins.
    QTest::keyClicks(search, "CG");
    QElapsedTimer sinceTyped;
    sinceTyped.start();
    QTest::qWait(150);
    if (sinceTyped.elapsed() < 280) // only where the machine kept to the wait
        QCOMPARE(m_f->server.count("/purchases"), 0);
    QTRY_COMPARE_WITH_TIMEOUT(m_f->server.count("/purchases"), 1, 2000);
    QCOMPARE(m_f->server.requestsTo("/purchases").last().query.value("search"), QStringLiteral("CG"));
    QVERIFY(clear->isVisible());
    // Enter on an unchanged keyword still reloads, at once.
    QTest::keyClick(search, Qt::Key_Return);
    QTRY_COMPARE_WITH_TIMEOUT(m_f->server.count("/purchases"), 2, 2000);
    QTRY_VERIFY_WITH_TIMEOUT(erpChild<QPushButton>(m_page, "purchaseClearFilters")->isVisible(), 2000);

    // The clear icon empties the field; the reload follows the debounce.
    clear->trigger();
    sinceTyped.restart();
    QCOMPARE(search->text(), QString());
    QTest::qWait(100);
    if (sinceTyped.elapsed() < 280)
        QCOMPARE(m_f->server.count("/purchases"), 2);
    QTRY_COMPARE_WITH_TIMEOUT(m_f->server.count("/purchases"), 3, 2000);
    QVERIFY(!m_f->server.requestsTo("/purchases").last().query.contains("search"));

    auto *status = erpChild<QComboBox>(m_page, "purchaseStatus");
    QStringList labels;
    for (int i = 0; i < status->count(); ++i)
        labels << status->itemText(i);
    QCOMPARE(labels, (QStringList{"全部", "待入库", "草稿", "已完成", "已取消"}));
    // Index 1 is 待入库, which is sent to the server as pending.
    choose(status, 1);
    QTRY_COMPARE_WITH_TIMEOUT(m_f->server.count("/purchases"), 4, 2000);
    QCOMPARE(m_f->server.requestsTo("/purchases").last().query.value("status"), QStringLiteral("pending"));
    QTRY_COMPARE_WITH_TIMEOUT(table()->rowCount(), 2, 2000); // " pending " counts too

    // "清空筛选" empties the field and reloads at once; the drop-down follows.
    search->setText("x");
    QTest::mouseClick(erpChild<QPushButton>(m_page, "purchaseClearFilters"), Qt::LeftButton);
    QCOMPARE(search->text(), QString());
    QTRY_COMPARE_WITH_TIMEOUT(m_f->server.count("/purchases"), 5, 2000);
    QCOMPARE(m_f->server.requestsTo("/purchases").last().query,
             (QMap<QString, QString>{{"page", "1"}, {"per_page", "20"}}));
    QCOMPARE(status->currentIndex(), 0);
    QTRY_VERIFY_WITH_TIMEOUT(!erpChild<QPushButton>(m_page, "purchaseClearFilters")->isVisible(), 2000);
}

void TestPurchasesPage::dateRangeFromThePicker()
{
    makePage();
    QTRY_COMPARE_WITH_TIMEOUT(view(), ErpPagedView::rows, 3000);
    m_f->server.clearLog();
    auto *dates = erpChild<QPushButton>(m_page, "purchaseDateRange");
    QCOMPARE(dates->text(), QStringLiteral("全部日期"));
    QCOMPARE(dates->height(), 38);

    // Opens the picker, chooses both ends and accepts. The click returns while the dialog is still
    // open, so the dialog is polled for and then driven from here.
    auto pick = [&](QDate first, QDate last) {
        QTest::mouseClick(dates, Qt::LeftButton);
        ErpDateRangePickerDialog *picker = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((picker = erpShownDialog<ErpDateRangePickerDialog>()) != nullptr, 2000);
        QCOMPARE(picker->firstDate(), QDate(2020, 1, 1));
        // The last day on offer is tomorrow, taken as the current time plus 86400 seconds.
        QCOMPARE(picker->lastDate(), QDateTime::currentDateTime().addSecs(86400).date());
        QVERIFY(picker->chooseDay(first));
        QVERIFY(picker->chooseDay(last));
        picker->accept();
    };
    pick(QDate(2026, 3, 1), QDate(2026, 3, 31));
    QTRY_COMPARE_WITH_TIMEOUT(m_f->server.count("/purchases"), 1, 2000);
    FakeRequest last = m_f->server.requestsTo("/purchases").last();
    QCOMPARE(last.query.value("date_from"), QStringLiteral("2026-03-01"));
    QCOMPARE(last.query.value("date_to"), QStringLiteral("2026-03-31"));
    QCOMPARE(dates->text(), QStringLiteral("03-01 ~ 03-31"));
    auto *clearDates = erpChild<QToolButton>(m_page, "purchaseDateClear");
    QTRY_VERIFY_WITH_TIMEOUT(clearDates->isVisible(), 2000);
    QCOMPARE(clearDates->toolTip(), QStringLiteral("清除日期"));

    // The same range again reloads; dismissing the picker changes nothing.
    pick(QDate(2026, 3, 1), QDate(2026, 3, 31));
    QTRY_COMPARE_WITH_TIMEOUT(m_f->server.count("/purchases"), 2, 2000);
    QTest::mouseClick(dates, Qt::LeftButton);
    ErpDateRangePickerDialog *picker = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((picker = erpShownDialog<ErpDateRangePickerDialog>()) != nullptr, 2000);
    QCOMPARE(picker->pendingStart(), QDate(2026, 3, 1)); // opens on the current range
    picker->reject();
    // Leaves time for a stray request to arrive before the count is checked to be unchanged.
    QTest::qWait(100);
    QCOMPARE(m_f->server.count("/purchases"), 2);

    QTest::mouseClick(clearDates, Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(m_f->server.count("/purchases"), 3, 2000);
    QVERIFY(!m_f->server.requestsTo("/purchases").last().query.contains("date_from"));
    QCOMPARE(dates->text(), QStringLiteral("全部日期"));
    QTRY_VERIFY_WITH_TIMEOUT(!clearDates->isVisible(), 2000);
}

// Goes through the states of the list in turn: empty without a filter, empty because of a filter,
// failed with nothing to show, and failed while rows are shown. Each step starts from the state
// the one before it left.
void TestPurchasesPage::emptyAndFailedStates()
{
    m_orders.rows.clear();
    makePage();
    QTRY_COMPARE_WITH_TIMEOUT(view(), ErpPagedView::empty, 3000);
    auto *empty = erpChild<ErpEmptyState>(m_page, "purchaseEmpty");
    QCOMPARE(empty->title(), QStringLiteral("还没有采购单"));
    QCOMPARE(empty->message(), QStringLiteral("在 Web 端或收银台下单后，采购记录会汇总到这里"));
    QVERIFY(!empty->showsAction());
    QCOMPARE(erpChild<ErpStatCard>(m_page, "purchaseStatDebt")->accent(), QColor::fromRgba(0xFF0E7C6B));

    // Index 4 is 已取消. The list stays empty, but with a filter set the page has to blame the filter
    // and offer to clear it.
    choose(erpChild<QComboBox>(m_page, "purchaseStatus"), 4);
    QTRY_COMPARE_WITH_TIMEOUT(empty->title(), QStringLiteral("没有符合条件的采购单"), 2000);
    QCOMPARE(empty->message(), QStringLiteral("试试放宽筛选条件，或清空搜索关键词"));
    QCOMPARE(empty->actionButton()->text(), QStringLiteral("清空筛选"));
    // The title can change before the filter's request is answered. Waiting for the load to end
    // keeps that request out of the log that is cleared next.
    QTRY_VERIFY_WITH_TIMEOUT(!m_page->controller()->loading(), 2000);
    m_f->server.clearLog();
    QTest::mouseClick(empty->actionButton(), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(m_f->server.count("/purchases"), 1, 2000);
    QVERIFY(!m_f->server.requestsTo("/purchases").last().query.contains("status"));

    // A failed reload of an empty list says so in place; "重试" reads again.
    QTRY_VERIFY_WITH_TIMEOUT(!m_page->controller()->loading(), 2000);
    m_orders.failNext = 3;
    QTest::mouseClick(erpChild<QPushButton>(m_page, "purchaseRefresh"), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(view(), ErpPagedView::error, 3000);
    // The text shown is a general one and not the 503 answer's own message, 数据库忙.
    QCOMPARE(erpChild<QLabel>(m_page, "purchaseErrorText")->text(), QStringLiteral("服务暂时不可用，请稍后重试"));
    // The rows must be back before the retry is clicked, or the retry would end in the empty
    // state.
    m_orders.rows = sampleOrders();
    QTest::mouseClick(erpChild<QPushButton>(m_page, "purchaseRetry"), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(view(), ErpPagedView::rows, 3000);

    // With rows shown, a failed reload keeps them and says so in a toast.
    m_orders.failNext = 3;
    QTest::mouseClick(erpChild<QPushButton>(m_page, "purchaseRefresh"), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(toasts()->isShowing(), 3000);
    QCOMPARE(toasts()->currentKind(), std::optional<ErpToastKind>(ErpToastKind::error));
    QCOMPARE(view(), ErpPagedView::rows);
    QCOMPARE(table()->rowCount(), 8);
}

void TestPurchasesPage::confirmRefreshesBeforeItSaysSo()
{
    makePage();
    QTRY_COMPARE_WITH_TIMEOUT(view(), ErpPagedView::rows, 3000);
    m_f->server.clearLog();
    clickAction(rowOf(1), "confirm");
    ErpConfirmDialog *dialog = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((dialog = erpShownDialog<ErpConfirmDialog>()) != nullptr, 2000);
    QCOMPARE(dialog->messageLabel()->text(),
             QStringLiteral("确认采购单「CG20260301」的 1 项商品已到货？\n确认后商品数量会立即计入库存，且不可撤销。"));
    QCOMPARE(dialog->confirmButton()->text(), QStringLiteral("确认入库"));

    // The reload after the confirm is slow: the row stays busy and nothing is said until it lands.
    m_putDelayMs = 200;
    m_orders.delayMs = 800;
    QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(table()->actionsOf(rowOf(1)), QStringList{"busy"}, 2000);
    // The request is counted when it arrives, about 800 ms before its answer, so the two checks
    // below run while the reload is still under way.
    QTRY_COMPARE_WITH_TIMEOUT(m_f->server.count("/purchases", "GET"), 1, 2000);
    QCOMPARE(table()->actionsOf(rowOf(1)), QStringList{"busy"});
    QVERIFY(!toasts()->isShowing());
    QTRY_VERIFY_WITH_TIMEOUT(toasts()->isShowing(), 3000);
    QCOMPARE(toasts()->currentKind(), std::optional<ErpToastKind>(ErpToastKind::success));
    QCOMPARE(toasts()->currentText(), QStringLiteral("采购单 CG20260301 已入库"));
    // By then the list shows what the server holds.
    QCOMPARE(table()->cellAt(rowOf(1), PurchaseTable::Status).text, QStringLiteral("已完成"));
    QCOMPARE(table()->actionsOf(rowOf(1)), QStringList{"cancel"});

    const QList<FakeRequest> log = m_f->server.requests();
    // Exactly two requests in this order: the confirm with an empty JSON object as its body, then
    // one reload of the list.
    QCOMPARE(log.size(), 2);
    QCOMPARE(log.at(0).method + " " + log.at(0).path, QStringLiteral("PUT /purchases/1/confirm"));
    QCOMPARE(log.at(0).json(), QJsonObject{});
    QCOMPARE(log.at(1).method + " " + log.at(1).path, QStringLiteral("GET /purchases"));
}

// Checks that the busy mark lasts until the list is really up to date, even when the reload that
// should have ended it is replaced by another load.
void TestPurchasesPage::busyOutlastsAReloadTakenOverByAFilter()
{
    makePage();
    QTRY_COMPARE_WITH_TIMEOUT(view(), ErpPagedView::rows, 3000);
    clickAction(rowOf(1), "confirm");
    ErpConfirmDialog *dialog = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((dialog = erpShownDialog<ErpConfirmDialog>()) != nullptr, 2000);
    m_f->server.clearLog();
    m_orders.delayMs = 300;
    QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
    // The reload is sent once the confirm is answered, so order 1 is already completed on the
    // server and will pass the filter chosen next.
    QTRY_COMPARE_WITH_TIMEOUT(m_f->server.count("/purchases", "GET"), 1, 2000);
    // A filter chosen while the list is read again: its (slower) load takes over; the row waits for it.
    m_orders.delayMs = 1500;
    choose(erpChild<QComboBox>(m_page, "purchaseStatus"), 3); // 已完成
    QTRY_COMPARE_WITH_TIMEOUT(m_f->server.count("/purchases", "GET"), 2, 2000);
    QTest::qWait(450); // the first reload's answer has arrived and was dropped
    QVERIFY(m_page->controller()->loading());
    // Busy rows are kept by order id and not by row number, so the mark stays with the order when
    // the rows change.
    QCOMPARE(table()->busy(), QSet<qint64>{1});
    QTRY_VERIFY_WITH_TIMEOUT(table()->busy().isEmpty(), 5000);
    QVERIFY(!m_page->controller()->loading());
    QCOMPARE(toasts()->currentText(), QStringLiteral("采购单 CG20260301 已入库"));
    QCOMPARE(table()->actionsOf(rowOf(1)), QStringList{"cancel"});
}

void TestPurchasesPage::dismissedQuestionsSendNothing()
{
    makePage();
    QTRY_COMPARE_WITH_TIMEOUT(view(), ErpPagedView::rows, 3000);
    m_f->server.clearLog();
    for (const char *action : {"confirm", "cancel"}) {
        // Order 2 is used because it is a draft, which offers both actions, and because its order
        // number is empty.
        clickAction(rowOf(2), action);
        ErpConfirmDialog *dialog = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((dialog = erpShownDialog<ErpConfirmDialog>()) != nullptr, 2000);
        // An empty order number stands as it is between the fixed parts.
        QVERIFY2(dialog->messageLabel()->text().contains("「」"), qPrintable(dialog->messageLabel()->text()));
        QTest::keyClick(dialog, Qt::Key_Escape);
        // The dialog has to be gone before the next round, or that round could find this one in
        // place of its own.
        QTRY_VERIFY_WITH_TIMEOUT(!erpShownDialog<ErpConfirmDialog>(), 2000);
    }
    QTest::qWait(100);
    QVERIFY(m_f->server.requests().isEmpty());
    QCOMPARE(table()->actionsOf(rowOf(2)), (QStringList{"confirm", "cancel"}));
}

void TestPurchasesPage::cancelSendsTheReasonAsTyped_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QJsonObject>("body");
    QTest::newRow("no reason") << "" << QJsonObject{};
    // A reason of blanks counts as no reason: the key is left out of the body and not sent as an
    // empty string.
    QTest::newRow("blanks only") << "   " << QJsonObject{};
    QTest::newRow("trimmed") << "  goods damaged " << QJsonObject{{"cancel_reason", "goods damaged"}};
}

void TestPurchasesPage::cancelSendsTheReasonAsTyped()
{
    QFETCH(QString, typed);
    QFETCH(QJsonObject, body);
    makePage();
    QTRY_COMPARE_WITH_TIMEOUT(view(), ErpPagedView::rows, 3000);
    m_f->server.clearLog();
    clickAction(rowOf(3), "cancel");
    ErpConfirmDialog *dialog = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((dialog = erpShownDialog<ErpConfirmDialog>()) != nullptr, 2000);
    QCOMPARE(dialog->messageLabel()->text(), QStringLiteral("确定取消采购单「CG20260303」吗？此操作不可撤销。"));
    QCOMPARE(dialog->cancelButton()->text(), QStringLiteral("再想想"));
    QCOMPARE(dialog->confirmButton()->text(), QStringLiteral("确认取消"));
    auto *reason = erpChild<QLineEdit>(dialog, "purchaseCancelReason");
    QVERIFY(reason->text().isEmpty());
    // Types 220 characters to reach the limit of 200. The field is then cleared so that only the
    // text of this data row is sent.
    QTest::keyClicks(reason, QString(220, 'x'));
    QCOMPARE(reason->text().size(), 200); // held to 200, typed or pasted
    reason->clear();
    QTest::keyClicks(reason, typed);
    QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);

    QTRY_VERIFY_WITH_TIMEOUT(toasts()->isShowing(), 3000);
    QCOMPARE(toasts()->currentText(), QStringLiteral("采购单 CG20260303 已取消"));
    // value(0) gives a default request if none was logged, so a missing PUT fails on the method
    // below and does not read past the end of the list.
    const FakeRequest put = m_f->server.requestsTo("/purchases/3/cancel").value(0);
    QCOMPARE(put.method, QStringLiteral("PUT"));
    QCOMPARE(put.json(), body);
    QCOMPARE(m_f->server.count("/purchases", "GET"), 1);
    QCOMPARE(table()->actionsOf(rowOf(3)), QStringList{});
    QCOMPARE(table()->tableModel()->rowOpacityAt(rowOf(3)), 0.55);
}

void TestPurchasesPage::refusedActionKeepsTheListAndOffersItAgain()
{
    makePage();
    QTRY_COMPARE_WITH_TIMEOUT(view(), ErpPagedView::rows, 3000);
    m_f->server.clearLog();
    // The server refuses without changing the order. That outcome is certain, so the page shows
    // the server's message as it is and gives both actions back.
    m_putStatus = 422;
    clickAction(rowOf(1), "confirm");
    ErpConfirmDialog *dialog = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((dialog = erpShownDialog<ErpConfirmDialog>()) != nullptr, 2000);
    QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(toasts()->isShowing(), 3000);
    QCOMPARE(toasts()->currentKind(), std::optional<ErpToastKind>(ErpToastKind::error));
    QCOMPARE(toasts()->currentText(), QStringLiteral("该采购单已被其他人处理"));
    QCOMPARE(table()->actionsOf(rowOf(1)), (QStringList{"confirm", "cancel"}));
    QTest::qWait(100);
    // After a clear refusal the list is not read again. This differs from an action whose outcome
    // is unknown, which does cause a reload.
    QCOMPARE(m_f->server.count("/purchases", "GET"), 0);
    QCOMPARE(m_f->server.count("/purchases/1/confirm"), 1);
}

void TestPurchasesPage::actionWithoutAnswerIsSentOnceAndLookedUp_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("failure"); // 0: no answer at all; else the status the server answers after acting
    QTest::addColumn<QString>("said");
    QTest::addColumn<QStringList>("after"); // the row's actions once the server's state is read
    QTest::newRow("confirm, no answer")
        << "confirm" << 0
        << "采购单 CG20260301 的入库结果未知：请求超时，不确定操作是否成功，已刷新采购单列表，请核对后再操作"
        << QStringList{"cancel"};
    QTest::newRow("cancel, no answer")
        << "cancel" << 0
        << "采购单 CG20260301 的取消结果未知：请求超时，不确定操作是否成功，已刷新采购单列表，请核对后再操作"
        << QStringList{};
    QTest::newRow("confirm, server failure")
        << "confirm" << 502
        << "采购单 CG20260301 "
           "的入库结果未知：服务器没有给出明确答复，不确定操作是否成功，已刷新采购单列表，请核对后再操作"
        << QStringList{"cancel"};
}

// Covers an action that took effect while the client got no usable answer. The page must not
// repeat it, since it cannot be undone. It has to warn that the result is unknown and read the
// list again to find out.
void TestPurchasesPage::actionWithoutAnswerIsSentOnceAndLookedUp()
{
    QFETCH(QString, action);
    QFETCH(int, failure);
    QFETCH(QString, said);
    QFETCH(QStringList, after);
    // The client's time limit: long enough for the send to reach the server on a busy machine.
    makeFixture(1500);
    m_putNeverAnswers = failure == 0; // the server acts, its answer never comes
    m_putFailsAfterActing = failure;
    makePage();
    QTRY_COMPARE_WITH_TIMEOUT(view(), ErpPagedView::rows, 3000);
    m_f->server.clearLog();
    clickAction(rowOf(1), action);
    ErpConfirmDialog *dialog = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((dialog = erpShownDialog<ErpConfirmDialog>()) != nullptr, 2000);
    // Slows the look-up so that the row can be seen busy after the warning. Here the toast comes
    // while the list is still being read, whereas a successful confirm speaks only after the
    // reload.
    m_orders.delayMs = 800;
    QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);

    QTRY_VERIFY_WITH_TIMEOUT(toasts()->isShowing(), 5000);
    QCOMPARE(toasts()->currentKind(), std::optional<ErpToastKind>(ErpToastKind::warning));
    QCOMPARE(toasts()->currentText(), said);
    QCOMPARE(m_f->server.count("/purchases/1/" + action, "PUT"), 1);
    // The look-up runs; the row offers nothing until it lands.
    QTRY_COMPARE_WITH_TIMEOUT(m_f->server.count("/purchases", "GET"), 1, 2000);
    QCOMPARE(table()->actionsOf(rowOf(1)), QStringList{"busy"});
    // The actions come from the status the server now holds: a confirmed order offers only cancel,
    // and a cancelled one offers nothing.
    QTRY_COMPARE_WITH_TIMEOUT(table()->actionsOf(rowOf(1)), after, 3000);
    QTest::qWait(800); // longer than the client's back-off: no second send
    QCOMPARE(m_f->server.count("/purchases/1/" + action, "PUT"), 1);
}

void TestPurchasesPage::newPurchaseReloadsWhenTheEntryCloses()
{
    makePage();
    QTRY_COMPARE_WITH_TIMEOUT(view(), ErpPagedView::rows, 3000);
    m_f->server.clearLog();
    QTest::mouseClick(erpChild<QPushButton>(m_page, "purchaseCreate"), Qt::LeftButton);
    OrderCreatePage *entry = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((entry = m_f->window->findChild<OrderCreatePage *>()) != nullptr, 2000);
    QCOMPARE(entry->kind(), OrderKind::purchase);
    QVERIFY(ErpPageRoute::routeOf(entry));
    // Opening the entry page reads nothing, so the one request counted below comes from closing
    // it.
    QCOMPARE(m_f->server.count("/purchases", "GET"), 0);
    // Left with "返回": no answer, and the list is read again all the same.
    QVERIFY(ErpPageRoute::routeOf(entry)->goBack());
    QTRY_COMPARE_WITH_TIMEOUT(m_f->server.count("/purchases", "GET"), 1, 2000);
}

void TestPurchasesPage::supplierColumnTakesTheSpareWidth()
{
    makePage();
    QTRY_COMPARE_WITH_TIMEOUT(view(), ErpPagedView::rows, 3000);
    QHeaderView *header = table()->horizontalHeader();
    for (int width : {1800, 1000}) {
        m_f->window->resize(width, 800);
        QTest::qWait(50);
        // The branch depends on the width the table really gets and not on the window's, as the
        // rest of the window takes its share.
        const int viewport = table()->viewport()->width();
        const int supplier = header->sectionSize(PurchaseTable::Supplier);
        if (viewport > 1206) {
            // 1206 is the sum of the column widths, 170 of it for the supplier. Whatever is left
            // over goes to that column: a viewport of 1300 gives 170 + 94 = 264, the order number
            // stays at 176 and there is nothing to scroll.
            QCOMPARE(supplier, 170 + viewport - 1206);
            QCOMPARE(table()->horizontalScrollBar()->maximum(), 0);
            QCOMPARE(header->sectionSize(PurchaseTable::OrderNo), 176);
        } else {
            // Less than the 1206 of the columns: the supplier gives up width first, the order number stays whole.
            QVERIFY(supplier < 170);
            QVERIFY(header->sectionSize(PurchaseTable::OrderNo) >= table()->contentWidth(PurchaseTable::OrderNo));
            // It fits with nothing cut, or scrolls sideways only once the texts are at their least.
            if (table()->horizontalScrollBar()->maximum() == 0)
                QVERIFY(table()->cutColumns().isEmpty());
            else
                QVERIFY(supplier <= ErpDataTableView::kElideMinimum);
        }
    }
}

// Supplies main with an application object and runs the class. The moc file is included below
// because the class with Q_OBJECT is declared in this source file and not in a header.
QTEST_MAIN(TestPurchasesPage)
#include "tst_purchases_page.moc"
