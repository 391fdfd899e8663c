/*
 * Drives the cashier page against a fake HTTP server and reads the outcome from its named child
 * widgets, so the checks are on what the screen shows. Each test registers its replies first, then
 * signs in, shows the page and polls until the controllers reach the state it needs. The tests
 * share one fixture and one page pointer, set anew by each test and dropped in cleanup().
 * Controllers are used mainly to know when loading has ended and to start a reload.
 */
#include "app/screens/orders/order_create_page.h"
#include "app/screens/pos/pos_cashier_page.h"
#include "app/state/pos/pos_ops_controllers.h"
#include "erp_ui/components/erp_banner.h"
#include "erp_ui/components/erp_stat_card.h"
#include "erp_ui/components/erp_status_badge.h"
#include "erp_ui/layout/erp_page_route.h"
#include "session_fixture.h"
#include "widget_finders.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QtTest>

// Qt Test runs the private slots in declaration order. cleanup() runs after each test, and a slot
// ending in _data only feeds rows to the test it is named after.
class TestPosCashierPage : public QObject
{
    Q_OBJECT
private slots:
    void cleanup();
    void firstLoadFlagHoldsEveryFigure();
    void openShiftFiguresAndPanel();
    void noShiftSaysSo();
    void failedFirstLoadIsSaidNotZero();
    void heldPanelListsSixAndCountsTheRest_data();
    void heldPanelListsSixAndCountsTheRest();
    void heldMinutesAndTheStaleMarks();
    void copyPutsTheAppIdOnTheClipboard();
    void saleReloadsOnlyWhenSaved();
    void heldOrdersKeepToTheirCaption();

private:
    // delayMs holds back only the shift-status and holds replies; the shift history and warehouse
    // replies come at once.
    void makePage(bool open, const QJsonArray &holds, int delayMs = 0);
    // Empty when no toast is up, so text left over from a hidden toast cannot satisfy a
    // comparison.
    QString snack() const { return m_f->toasts()->isShowing() ? m_f->toasts()->currentText() : QString(); }
    QStringList minutesShown() const;

    // Owns the server, window and toasts. m_page comes from its show() and is never deleted here.
    std::unique_ptr<SessionFixture> m_f;
    PosCashierPage *m_page = nullptr;
};

namespace {
// The age is counted back from the moment of the call, so a hold keeps ageing while the test runs.
// Tests near a minute boundary need a few seconds of slack.
QJsonObject hold(const QString &key, double amount, int heldSecs, int lines = 1)
{
    QJsonArray items;
    for (int i = 0; i < lines; ++i)
        items.append(QJsonObject{{"product_name", "馕"}, {"quantity", 1}});
    return QJsonObject{
        {"hold_key", key},
        {"total_amount", amount},
        {"customer_name", "艾力"},
        {"held_at", QDateTime::currentDateTime().addSecs(-heldSecs).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))},
        {"cart_items", items}};
}

// Every row is 120 seconds old, well under the one-hour mark, so these rows raise no stale badge.
QJsonArray holds(int n)
{
    QJsonArray rows;
    for (int i = 0; i < n; ++i)
        rows.append(hold(QString::number(i), 10, 120));
    return rows;
}

// The figures are picked so that a wrong source shows up: total_sales_amount is 300 while
// live_sales_amount is 1520.5, which equals 820 + 600 + 100.5 and leaves out the bank's 99. The
// warehouse name is two spaces, to exercise the blank case.
QJsonObject shift()
{
    return QJsonObject{{"user_name", "阿依古丽"},
                       {"warehouse", QJsonObject{{"name", "  "}}},
                       {"start_time", "2024-05-01 08:30:00"},
                       {"start_cash", 200},
                       {"start_alipay", 0.5},
                       {"total_sales_count", 7},
                       {"total_sales_amount", 300},
                       {"live_sales_amount", 1520.5},
                       {"total_cash", 820},
                       {"total_wechat", 600},
                       {"total_alipay", 100.5},
                       {"total_bank", 99}};
}
} // namespace

// The poll interval is static and would carry over into the next test. It is restored here rather
// than at the end of the test that changes it, because a failed check returns early and cleanup()
// still runs.
void TestPosCashierPage::cleanup()
{
    PosHoldController::setPollIntervalForTests(PosHoldController::kPollInterval);
    m_page = nullptr;
    m_f.reset();
}

void TestPosCashierPage::makePage(bool open, const QJsonArray &rows, int delayMs)
{
    m_f = std::make_unique<SessionFixture>();
    QJsonObject status{{"has_open_shift", open}};
    if (open)
        status.insert("shift", shift());
    // Captured by value: the handler answers requests after makePage() has returned and its locals
    // are gone.
    m_f->server.on("GET", "/attendance/shift-status", [status, delayMs](const FakeRequest &) {
        return FakeResponse::json(QJsonObject{{"data", status}}).delayed(delayMs);
    });
    m_f->server.onJson("GET", "/attendance/shift-history", QJsonObject{{"data", QJsonObject{{"items", QJsonArray{}}}}});
    m_f->server.onJson("GET", "/warehouses", QJsonObject{{"data", QJsonObject{{"items", QJsonArray{}}}}});
    m_f->server.on("GET", "/pos/holds", [rows, delayMs](const FakeRequest &) {
        return FakeResponse::json(QJsonObject{{"data", rows}}).delayed(delayMs);
    });
    // Replies have to be in place by now, since the page starts loading without being asked to.
    QVERIFY(m_f->signIn());
    m_page = m_f->show<PosCashierPage>();
}

QStringList TestPosCashierPage::minutesShown() const
{
    QStringList shown;
    // findChildren() also returns hidden labels, so visibility is checked before a label counts as
    // a row.
    for (QLabel *l : m_page->findChildren<QLabel *>(QStringLiteral("posCashierHoldMinutes")))
        if (erpShownIn(l, m_page))
            shown << l->text();
    return shown;
}

void TestPosCashierPage::firstLoadFlagHoldsEveryFigure()
{
    // The 300 ms delay keeps the first load open long enough to inspect the loading state.
    makePage(true, holds(2), 300);
    auto *refresh = erpChild<QPushButton>(m_page, "posCashierRefresh");
    QTRY_VERIFY(m_page->firstLoad());
    for (const char *name :
         {"posCashierStatShift", "posCashierStatSales", "posCashierStatHolds", "posCashierStatHoldAmount"})
        QVERIFY(erpChild<ErpStatCard>(m_page, name)->isLoading());
    QVERIFY(!refresh->isEnabled());
    // A sale can be started while the figures are still on their way.
    QVERIFY(erpChild<QPushButton>(m_page, "posCashierSale")->isEnabled());
    QTRY_VERIFY(!m_page->firstLoad());
    QTRY_VERIFY(!m_page->holdController()->loading());
    QVERIFY(refresh->isEnabled());
    QVERIFY(!erpChild<ErpStatCard>(m_page, "posCashierStatHolds")->isLoading());

    // Later loads keep the figures: the flag is for the first one only.
    m_f->server.clearLog();
    QTest::mouseClick(refresh, Qt::LeftButton);
    // The count rises when the request arrives, with its reply still 300 ms off, so the next
    // checks look at the page in the middle of a reload.
    QTRY_COMPARE(m_f->server.count("/pos/holds"), 1);
    QCOMPARE(m_f->server.count("/attendance/shift-status"), 1);
    QVERIFY(!m_page->firstLoad());
    QVERIFY(!erpChild<ErpStatCard>(m_page, "posCashierStatShift")->isLoading());
    // Waits for both delayed replies, so no load is still running when the fixture is torn down.
    QTRY_VERIFY(!m_page->shiftController()->loading() && !m_page->holdController()->loading());
}

void TestPosCashierPage::openShiftFiguresAndPanel()
{
    // 0.1 + 0.2 is not exactly 0.3 in binary floating point; the card must still read 0.30.
    makePage(true, {hold("A", 0.1, 60), hold("B", 0.2, 60)});
    QTRY_VERIFY(m_page->shiftController()->loaded() && m_page->holdController()->loaded());
    auto *shiftCard = erpChild<ErpStatCard>(m_page, "posCashierStatShift");
    QCOMPARE(shiftCard->value(), QStringLiteral("值班中"));
    QCOMPARE(shiftCard->suffix(), QStringLiteral("阿依古丽"));
    QCOMPARE(shiftCard->accent().rgba(), 0xFF15803Du);
    QCOMPARE(erpChild<ErpStatCard>(m_page, "posCashierStatSales")->value(), QStringLiteral("1,520.50"));
    QCOMPARE(erpChild<ErpStatCard>(m_page, "posCashierStatHolds")->value(), QStringLiteral("2"));
    QCOMPARE(erpChild<ErpStatCard>(m_page, "posCashierStatHolds")->suffix(), QStringLiteral("每 15 秒自动刷新"));
    QCOMPARE(erpChild<ErpStatCard>(m_page, "posCashierStatHoldAmount")->value(), QStringLiteral("0.30"));

    QVERIFY(erpShownIn(erpChild<QWidget>(m_page, "posCashierShiftOpen"), m_page));
    const auto value = [this](const char *name) { return erpChild<QLabel>(m_page, name)->text(); };
    QCOMPARE(value("posCashierShiftUser"), QStringLiteral("阿依古丽"));
    // A name of only spaces counts as no warehouse.
    QCOMPARE(value("posCashierShiftWarehouse"), QStringLiteral("未指定仓库"));
    QCOMPARE(value("posCashierShiftStart"), QStringLiteral("2024-05-01 08:30:00"));
    QCOMPARE(value("posCashierShiftCount"), QStringLiteral("7"));
    QCOMPARE(value("posCashierShiftSales"), QStringLiteral("1,520.50"));
    QCOMPARE(value("posCashierShiftCash"), QStringLiteral("820.00"));
    // 600 + 100.5; with the bank's 99 it would read 799.50.
    QCOMPARE(value("posCashierShiftOnline"), QStringLiteral("700.50")); // no bank takings
    // Opening cash and opening Alipay together: 200 + 0.5.
    QCOMPARE(value("posCashierShiftFloat"), QStringLiteral("200.50"));
}

void TestPosCashierPage::noShiftSaysSo()
{
    makePage(false, {});
    QTRY_VERIFY(m_page->shiftController()->loaded() && m_page->holdController()->loaded());
    auto *shiftCard = erpChild<ErpStatCard>(m_page, "posCashierStatShift");
    QCOMPARE(shiftCard->value(), QStringLiteral("未开班"));
    QCOMPARE(shiftCard->suffix(), QStringLiteral("开班后开始统计"));
    QCOMPARE(shiftCard->accent().rgba(), 0xFFB45309u);
    // With no shift open there is no sales figure, so a dash is shown and not 0.00.
    QCOMPARE(erpChild<ErpStatCard>(m_page, "posCashierStatSales")->value(), QStringLiteral("—"));
    QVERIFY(erpShownIn(erpChild<QWidget>(m_page, "posCashierShiftIdle"), m_page));
    QVERIFY(erpShownIn(erpChild<QWidget>(m_page, "posCashierHoldEmpty"), m_page));
    QVERIFY(!erpShownIn(erpChild<QLabel>(m_page, "posCashierHoldMore"), m_page));
}

void TestPosCashierPage::failedFirstLoadIsSaidNotZero()
{
    m_f = std::make_unique<SessionFixture>();
    for (const char *path : {"/attendance/shift-status", "/attendance/shift-history", "/warehouses", "/pos/holds"})
        m_f->server.onJson("GET", path, QJsonObject{{"message", "x"}}, 500);
    QVERIFY(m_f->signIn());
    m_page = m_f->show<PosCashierPage>();
    // The shift controller is expected to report loaded() even after a 500, so that flag alone
    // does not mean success. For the holds, only the end of loading is awaited.
    QTRY_VERIFY(m_page->shiftController()->loaded() && !m_page->holdController()->loading());
    auto *failure = erpChild<ErpBanner>(m_page, "posCashierFailure");
    QVERIFY(failure->isShowing());
    QCOMPARE(failure->text(), QStringLiteral("刷新失败：服务暂时不可用，请稍后重试"));
    for (const char *name : {"posCashierStatShift", "posCashierStatHolds", "posCashierStatHoldAmount"})
        QCOMPARE(erpChild<ErpStatCard>(m_page, name)->value(), QStringLiteral("—"));
    QVERIFY(!erpShownIn(erpChild<QWidget>(m_page, "posCashierHoldEmpty"), m_page)); // no "没有挂单"
    // Nor "今天还没有开班" beside the failure: whether a shift is open is not known.
    QVERIFY(erpShownIn(erpChild<QWidget>(m_page, "posCashierShiftUnknown"), m_page));
    QVERIFY(!erpShownIn(erpChild<QWidget>(m_page, "posCashierShiftIdle"), m_page));

    // These replace the 500 replies for two of the paths. History and warehouses keep failing, and
    // the banner is expected to clear all the same.
    m_f->server.onJson("GET", "/attendance/shift-status",
                       QJsonObject{{"data", QJsonObject{{"has_open_shift", false}}}});
    m_f->server.onJson("GET", "/pos/holds", QJsonObject{{"data", QJsonArray{}}});
    ERP_AWAIT(m_page->refresh());
    QVERIFY(!failure->isShowing());
    QCOMPARE(erpChild<ErpStatCard>(m_page, "posCashierStatShift")->value(), QStringLiteral("未开班"));
    // A real zero now, told apart from the dash shown after the failure.
    QCOMPARE(erpChild<ErpStatCard>(m_page, "posCashierStatHolds")->value(), QStringLiteral("0"));
    QVERIFY(erpShownIn(erpChild<QWidget>(m_page, "posCashierShiftIdle"), m_page));
}

// Six is the last count that fits without a remainder line; 7 leaves 7 - 6 = 1 and 10 leaves 4.
void TestPosCashierPage::heldPanelListsSixAndCountsTheRest_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("rows");
    QTest::addColumn<QString>("more");
    QTest::newRow("6") << 6 << 6 << QString();
    QTest::newRow("7") << 7 << 6 << QStringLiteral("还有 1 单，见「挂单管理」");
    QTest::newRow("10") << 10 << 6 << QStringLiteral("还有 4 单，见「挂单管理」");
}

void TestPosCashierPage::heldPanelListsSixAndCountsTheRest()
{
    QFETCH(int, count);
    QFETCH(int, rows);
    QFETCH(QString, more);
    makePage(false, holds(count));
    QTRY_VERIFY(m_page->holdController()->loaded());
    // Polled separately, as the rows may appear a little after the controller reports loaded.
    QTRY_COMPARE(minutesShown().size(), rows);
    auto *line = erpChild<QLabel>(m_page, "posCashierHoldMore");
    QCOMPARE(erpShownIn(line, m_page), !more.isEmpty());
    QCOMPARE(line->text(), more);
    QVERIFY(!erpShownIn(erpChild<QWidget>(m_page, "posCashierHoldEmpty"), m_page));
}

void TestPosCashierPage::heldMinutesAndTheStaleMarks()
{
    QJsonObject unreadable = hold("U", 1, 0);
    unreadable.insert("held_at", "—");
    // 59 * 60 + 10 is 3550 seconds, which shows as 59 whole minutes and leaves 50 seconds before
    // it would turn to 60. The unreadable time must show as a dash and not count as stale.
    makePage(false, {hold("A", 1, 59 * 60 + 10), unreadable});
    QTRY_VERIFY(m_page->holdController()->loaded());
    QTRY_COMPARE(minutesShown(), (QStringList{"59分", "—"}));
    QVERIFY(!erpShownIn(erpChild<ErpStatusBadge>(m_page, "posCashierStaleBadge"), m_page));
    QVERIFY(erpChild<ErpStatCard>(m_page, "posCashierStatHolds")->accent().rgba() != 0xFFB45309u);

    // 3605 seconds gives 60 minutes, and that already counts as stale.
    m_f->server.onJson("GET", "/pos/holds", QJsonObject{{"data", QJsonArray{hold("A", 1, 60 * 60 + 5), unreadable}}});
    ERP_AWAIT(m_page->holdController()->load());
    QTRY_COMPARE(minutesShown(), (QStringList{"60分", "—"}));
    // Stays an invalid colour, whose rgba() is opaque black, if no visible label reads 60分; the
    // comparison then fails.
    QColor amber;
    for (QLabel *l : m_page->findChildren<QLabel *>(QStringLiteral("posCashierHoldMinutes")))
        if (erpShownIn(l, m_page) && l->text() == QStringLiteral("60分"))
            amber = l->palette().color(QPalette::WindowText);
    QCOMPARE(amber.rgba(), 0xFFB45309u);
    auto *badge = erpChild<ErpStatusBadge>(m_page, "posCashierStaleBadge");
    QVERIFY(erpShownIn(badge, m_page));
    // One of two holds: the unreadable one is left out.
    QCOMPARE(badge->label(), QStringLiteral("1 单超 1 小时"));
    QCOMPARE(erpChild<ErpStatCard>(m_page, "posCashierStatHolds")->accent().rgba(), 0xFFB45309u);
}

void TestPosCashierPage::copyPutsTheAppIdOnTheClipboard()
{
    makePage(false, {});
    QTest::mouseClick(erpChild<QPushButton>(m_page, "posCashierCopyAppId"), Qt::LeftButton);
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("vendolo"));
    // The clipboard is set during the click, while the toast is given time to appear.
    QTRY_COMPARE(snack(), QStringLiteral("已复制应用标识 vendolo"));
}

void TestPosCashierPage::saleReloadsOnlyWhenSaved()
{
    makePage(true, holds(1));
    QTRY_VERIFY(m_page->shiftController()->loaded() && m_page->holdController()->loaded());
    m_f->server.clearLog();

    // Left without saving: nothing is read again.
    QTest::mouseClick(erpChild<QPushButton>(m_page, "posCashierSale"), Qt::LeftButton);
    ErpPageRoute *route = nullptr;
    // The assignment sits inside the polled condition: value(0) yields null while no route is
    // open, so polling goes on until there is one.
    QTRY_VERIFY((route = ErpPageRoute::routesOver(m_f->window.get()).value(0)));
    QVERIFY(qobject_cast<OrderCreatePage *>(route->page()));
    QCOMPARE(qobject_cast<OrderCreatePage *>(route->page())->kind(), OrderKind::sale);
    // The second argument is the route's result: false stands for leaving without saving, true for
    // saved.
    ErpPageRoute::pop(route->page(), false);
    QTRY_VERIFY(ErpPageRoute::routesOver(m_f->window.get()).isEmpty());
    // A request that must not happen cannot be polled for, so a stray reload gets 100 ms to show
    // itself.
    QTest::qWait(100);
    QCOMPARE(m_f->server.count("/attendance/shift-status"), 0);

    // Saved: both controllers read again.
    QTest::mouseClick(erpChild<QPushButton>(m_page, "posCashierSale"), Qt::LeftButton);
    QTRY_VERIFY((route = ErpPageRoute::routesOver(m_f->window.get()).value(0)));
    // Cleared once the order page is open, so only requests made from here on are counted.
    m_f->server.clearLog();
    ErpPageRoute::pop(route->page(), true);
    QTRY_COMPARE(m_f->server.count("/attendance/shift-status"), 1);
    QTRY_COMPARE(m_f->server.count("/pos/holds"), 1);
}

void TestPosCashierPage::heldOrdersKeepToTheirCaption()
{
    // "每 15 秒自动刷新": the held orders are read again on their own; the shift is not.
    PosHoldController::setPollIntervalForTests(std::chrono::milliseconds(100));
    makePage(true, holds(1));
    QTRY_VERIFY(m_page->shiftController()->loaded() && m_page->holdController()->loaded());
    // Three reads are the first load plus at least two repeats that nobody asked for.
    QTRY_VERIFY(m_f->server.count("/pos/holds") >= 3);
    QCOMPARE(m_f->server.count("/attendance/shift-status"), 1);
}

// The moc include is needed because the Q_OBJECT class is defined in this .cpp; without it the
// meta-object code would be missing at link time.
QTEST_MAIN(TestPosCashierPage)
#include "tst_pos_cashier_page.moc"
