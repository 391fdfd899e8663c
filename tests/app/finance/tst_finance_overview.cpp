// The finance overview: its controller over real HTTP, the page with its faces, cards and period bar, and the
// painted trend chart's rules.
#include "app/screens/shared/erp_nav_events.h"
#include "app/screens/finance/finance_overview_page.h"
#include "app/screens/finance/finance_trend_chart.h"
#include "app/screens/finance/ledger_dialog.h"
#include "app/screens/page_table.h"
#include "app/state/finance/finance_overview_controller.h"
#include "erp_ui/components/erp_elided_label.h"
#include "erp_ui/components/erp_empty_state.h"
#include "erp_ui/components/erp_error_card.h"
#include "erp_ui/components/erp_segmented_button.h"
#include "erp_ui/components/erp_skeleton.h"
#include "erp_ui/components/erp_stat_card.h"
#include "session_fixture.h"
#include "widget_finders.h"

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QToolButton>
#include <QtTest>

namespace {
// Builds the body of a finance summary answer, and the tests read their expected texts off its
// numbers. Receivable 1000 less payable 1500 gives the net of -500.00, and net 50 on income 200
// gives the 25.0% margin. Changing a default here breaks those comparisons.
QJsonObject summary(double balance, int days = 30, const QJsonObject &extra = {})
{
    QJsonObject o{{"balance", balance},
                  {"receivable", QJsonObject{{"open_amount", 1000}, {"count", 4}, {"overdue_count", 0}}},
                  {"payable", QJsonObject{{"open_amount", 1500}, {"count", 2}, {"overdue_count", 3}}},
                  {"period", QJsonObject{{"days", days},
                                         {"from", "2024-10-07"},
                                         {"to", "2024-11-05"},
                                         {"income", 200},
                                         {"expense", 150},
                                         {"net", 50}}},
                  {"month", QJsonObject{{"sale_amount", 412870.35}, {"purchase_amount", 186420}}}};
    // An extra replaces a top-level value whole and does not merge into it: passing "period" would
    // drop days, from and to unless they are given again. Lists such as "trend" and "top_debts"
    // have no default and come in this way.
    for (auto it = extra.begin(); it != extra.end(); ++it)
        o.insert(it.key(), it.value());
    return o;
}

// Puts a body into the {"data": ...} envelope. wrappedAndBareReadAlike() checks that the
// controller reads an answer with or without it, so the other tests may use either form.
QJsonObject wrap(const QJsonObject &o)
{
    return QJsonObject{{"data", o}};
}

// Makes n consecutive days, with the same value as income and as expense. Index i is 2024-08-01
// plus i days, so index 2 is 2024-08-03, the date the tooltip test expects. With n = 0 the list is
// empty.
QJsonArray points(int n, double value = 0)
{
    QJsonArray a;
    const QDate first(2024, 8, 1);
    for (int i = 0; i < n; ++i)
        a.append(QJsonObject{{"date", first.addDays(i).toString(Qt::ISODate)}, {"income", value}, {"expense", value}});
    return a;
}

// The same days as typed points. They go through FinanceTrendPoint::fromJson, so the chart tests
// work on points parsed from JSON rather than filled in by hand; a test that needs uneven values
// changes the fields afterwards.
QList<FinanceTrendPoint> trendOf(int n, double value = 0)
{
    QList<FinanceTrendPoint> out;
    for (const QJsonValue &v : points(n, value))
        out.append(FinanceTrendPoint::fromJson(v.toObject()));
    return out;
}

// Collects the texts of the equally named labels below scope, in the order findChildren gives
// them, which lets a test compare repeated rows as one list.
QStringList texts(const QWidget *scope, const QString &name)
{
    QStringList out;
    for (const QLabel *l : scope->findChildren<QLabel *>(name))
        if (!l->isHidden())
            out << l->text();
    return out;
}
} // namespace

// The tests come in three groups. The first drives FinanceOverviewController directly and awaits
// its tasks; the second shows the page and finds its widgets by object name; the third asks the
// chart for its geometry and labels, mostly without showing it. Qt Test runs the private slots in
// order of declaration and pairs a test with the slot of the same name ending in _data, so the two
// names must change together.
class TestFinanceOverview : public QObject
{
    Q_OBJECT
private slots:
    // Runs before each test and before each data row, so server answers, request counts and
    // session start fresh every time. That is what makes absolute counts such as "1 request"
    // valid.
    void init();
    void cleanup();

    void setDaysClampsAndSendsTheDaysAsText_data();
    void setDaysClampsAndSendsTheDaysAsText();
    void wrappedAndBareReadAlike_data();
    void wrappedAndBareReadAlike();
    void supersededAnswerIsDropped_data();
    void supersededAnswerIsDropped();
    void failedRefreshKeepsTheFigures();
    void answerAfterDisposeChangesNothing();
    void dailyLedgerAsksForTheDayAndTouchesNothing();

    void pageTableHoldsTheOverview();
    void facesInOrderThenRetryAfterFailure();
    void refreshOverFiguresShowsPlaceholdersAndKeepsTheRest();
    void failedRefreshIsSaidInThePeriodBar();
    void periodChoiceSupersedesTheRunningLoad();
    void debtCardsSwitchTheShellAlsoWhileLoading();
    void figureCards();
    void marginSuffix_data();
    void marginSuffix();
    void todayAndTopDebts();
    void methodLabels_data();
    void methodLabels();
    void ledgerButtonOpensTodaysLedger();

    void chartSteps_data();
    void chartSteps();
    void chartBottomLabelOfAnAxisValue();
    void chartAxisTop();
    void chartTooltip();
    void emptyTrendSaysSo();

private:
    // Shows a new page in the fixture's window and remembers it in m_page. Server answers for the
    // first load must be registered before this call, because the page loads by itself.
    FinanceOverviewPage *makePage(QSize size = QSize(1280, 900));
    std::unique_ptr<SessionFixture> m_f;
    // Not owned here: the page comes from the fixture's show(), and no test deletes it. It is null
    // until makePage() is called, so the controller and chart tests must not use it.
    FinanceOverviewPage *m_page = nullptr;
};

void TestFinanceOverview::init()
{
    m_f = std::make_unique<SessionFixture>();
    // A failed check in init() makes Qt Test skip the test function, so no test runs against a
    // session that is not signed in.
    QVERIFY(m_f->signIn());
}

void TestFinanceOverview::cleanup()
{
    // Cleared along with the fixture, so that no pointer to a page of the last test is carried
    // into the next one.
    m_page = nullptr;
    m_f.reset();
}

FinanceOverviewPage *TestFinanceOverview::makePage(QSize size)
{
    m_page = m_f->show<FinanceOverviewPage>(size);
    return m_page;
}

// The accepted range is 1 to 90 days: 0 and -5 become 1, and 365 becomes 90. The row with 7 shows
// that a value inside the range passes unchanged.
void TestFinanceOverview::setDaysClampsAndSendsTheDaysAsText_data()
{
    QTest::addColumn<int>("asked");
    QTest::addColumn<QString>("sent");
    QTest::newRow("0") << 0 << "1";
    QTest::newRow("-5") << -5 << "1";
    QTest::newRow("7") << 7 << "7";
    QTest::newRow("90") << 90 << "90";
    QTest::newRow("365") << 365 << "90";
}

void TestFinanceOverview::setDaysClampsAndSendsTheDaysAsText()
{
    QFETCH(int, asked);
    QFETCH(QString, sent);
    m_f->server.onJson("GET", "/finance/summary", wrap(summary(1)));
    // A new controller stands at 30 days and sends nothing on construction. None of the rows may
    // therefore expect 30, or the second setDays() would send nothing and the count of 1 would
    // fail.
    FinanceOverviewController c(*m_f->api);
    ERP_AWAIT(c.setDays(30)); // the period it has: nothing is sent
    QCOMPARE(m_f->server.count("/finance/summary"), 0);
    ERP_AWAIT(c.setDays(asked));
    QCOMPARE(c.days(), sent.toInt());
    const QList<FakeRequest> sentRequests = m_f->server.requestsTo("/finance/summary");
    QCOMPARE(sentRequests.size(), 1);
    // The whole list of pairs is compared, so an additional query parameter would fail the test as
    // well as a wrong number of days.
    QCOMPARE(sentRequests.first().queryPairs(), QStringList{"days=" + sent});
    // The comparison with the current period uses the clamped number. In the row with 365 the
    // controller holds 90; asking for 365 again gives 90 again, and no second request goes out.
    ERP_AWAIT(c.setDays(asked)); // the same again sends nothing
    QCOMPARE(m_f->server.count("/finance/summary"), 1);
}

void TestFinanceOverview::wrappedAndBareReadAlike_data()
{
    QTest::addColumn<QJsonObject>("answer");
    QTest::newRow("bare") << summary(48620.35);
    QTest::newRow("wrapped") << wrap(summary(48620.35));
    QJsonObject listData = summary(48620.35);
    // The envelope is recognised by "data" being an object, not by the key being there. With a
    // list under "data" the figures beside it must still be read.
    listData.insert("data", QJsonArray{1, 2});
    QTest::newRow("data holds a list") << listData; // read from its top level
}

void TestFinanceOverview::wrappedAndBareReadAlike()
{
    QFETCH(QJsonObject, answer);
    m_f->server.onJson("GET", "/finance/summary", answer);
    FinanceOverviewController c(*m_f->api);
    ERP_AWAIT(c.refresh());
    QVERIFY(c.data());
    QCOMPARE(c.data()->balance, 48620.35);
    // One value from each of three depths: the balance at the top level, the overdue count inside
    // "payable" and the start date inside "period". A reader that unwraps wrongly loses them.
    QCOMPARE(c.data()->payableOverdue, 3);
    QCOMPARE(c.data()->periodFrom, QStringLiteral("2024-10-07"));
}

// Both orders of arrival matter. With the older answer last it could overwrite the newer figures;
// with the older answer first it could show figures of the wrong period and end the loading state
// too early.
void TestFinanceOverview::supersededAnswerIsDropped_data()
{
    QTest::addColumn<int>("firstDelay");
    QTest::addColumn<int>("secondDelay");
    QTest::newRow("older answers last") << 400 << 0;
    QTest::newRow("older answers first") << 0 << 400;
}

void TestFinanceOverview::supersededAnswerIsDropped()
{
    QFETCH(int, firstDelay);
    QFETCH(int, secondDelay);
    // The handler tells the two requests apart by their days, 30 for refresh() and 7 for
    // setDays(7), and gives them balances 111 and 777. It holds references to the delays of this
    // function, so both tasks are awaited before it returns.
    m_f->server.on("GET", "/finance/summary", [&](const FakeRequest &r) {
        const bool first = r.query.value("days") == "30";
        return FakeResponse::json(wrap(summary(first ? 111 : 777, first ? 30 : 7)))
            .delayed(first ? firstDelay : secondDelay);
    });
    FinanceOverviewController c(*m_f->api);
    QSignalSpy changed(&c, &FinanceOverviewController::changed);
    // Both tasks start here without being awaited. QCoro tasks run at once up to their first
    // suspension, so the first has taken its 30 days before setDays(7) changes the period.
    QCoro::Task<void> first = c.refresh();
    QCoro::Task<void> second = c.setDays(7);
    ERP_AWAIT(std::move(second));
    // In the row where the older answer comes last, that request is still under way here. Loading
    // follows the newest request and not the number of open ones.
    QVERIFY(!c.loading());
    QCOMPARE(c.data()->balance, 777.0);
    // The dropped task still has to finish normally. Waiting for it gives a late answer the chance
    // to do harm before the figures are compared again.
    ERP_AWAIT(std::move(first));
    QCOMPARE(c.data()->balance, 777.0); // the older period's figures never show
    QCOMPARE(c.data()->periodDays, 7);
    // Each start signals once, the newest answer signals once, and the dropped answer signals
    // nothing. A fourth signal would mean that the old answer still reached the listeners.
    QCOMPARE(changed.count(), 3); // two starts and the newest answer
}

void TestFinanceOverview::failedRefreshKeepsTheFigures()
{
    m_f->server.onJson("GET", "/finance/summary", wrap(summary(500)));
    FinanceOverviewController c(*m_f->api);
    ERP_AWAIT(c.refresh());
    // The later registration for the same method and path takes over from the first, which is how
    // the tests change the server's answer between two loads.
    m_f->server.onJson("GET", "/finance/summary", QJsonObject{{"message", "财务服务维护中"}}, 422);
    QCoro::Task<void> failing = c.refresh();
    // The state is read before the task is awaited, so this sees the start of the load: loading is
    // on and no error is set while the answer is outstanding.
    QVERIFY(c.loading() && !c.error());
    ERP_AWAIT(std::move(failing));
    QVERIFY(!c.loading());
    // The error text is the "message" of the failed answer itself. Data and error stand side by
    // side afterwards, which the page uses to keep its figures and report the failure in the
    // period bar.
    QCOMPARE(c.error(), std::optional<QString>(QStringLiteral("财务服务维护中")));
    QCOMPARE(c.data()->balance, 500.0);
}

void TestFinanceOverview::answerAfterDisposeChangesNothing()
{
    m_f->server.on("GET", "/finance/summary",
                   [](const FakeRequest &) { return FakeResponse::json(wrap(summary(9))).delayed(100); });
    FinanceOverviewController c(*m_f->api);
    QCoro::Task<void> running = c.refresh();
    // The spy is attached after refresh() has started, so the signal of that start is not counted.
    // What remains to be counted is what happens from dispose() onwards, which must be nothing.
    QSignalSpy changed(&c, &FinanceOverviewController::changed);
    c.dispose();
    // The task completes although the controller is disposed: code awaiting it gets control back,
    // and the answer is discarded instead of being stored.
    ERP_AWAIT(std::move(running));
    QVERIFY(!c.data());
    QCOMPARE(changed.count(), 0);
    ERP_AWAIT(c.refresh()); // nobody is told of anything any more
    QCOMPARE(changed.count(), 0);
}

// The ledger goes back to the caller as a result and is not kept in the controller. An open
// overview therefore neither redraws nor turns to loading when a day's ledger is fetched.
void TestFinanceOverview::dailyLedgerAsksForTheDayAndTouchesNothing()
{
    m_f->server.onJson("GET", "/finance/daily-ledger", QJsonObject{{"income", 5}});
    FinanceOverviewController c(*m_f->api);
    QSignalSpy changed(&c, &FinanceOverviewController::changed);
    // A year below 1000 checks the padding: the server must receive four digits, "0987-03-04", and
    // not "987-03-04".
    const ApiResult result = ERP_AWAIT(c.dailyLedger(QDate(987, 3, 4)));
    QVERIFY(result.ok());
    QCOMPARE(result.value().value("income").toInt(), 5);
    QCOMPARE(m_f->server.requests().last().queryPairs(), QStringList{"date=0987-03-04"});
    QCOMPARE(changed.count(), 0);
    QVERIFY(!c.data() && !c.loading());
}

void TestFinanceOverview::pageTableHoldsTheOverview()
{
    m_f->server.onJson("GET", "/finance/summary", wrap(summary(1)));
    // value() gives an empty factory for an unknown key, so the check below catches a renamed key
    // before the factory is called.
    const PageFactory factory = quarnPageTable().value(QStringLiteral("finance.overview"));
    QVERIFY(factory);
    // Made without a parent, so the unique_ptr owns the page. It is destroyed at the end of this
    // function, before cleanup() takes down the fixture whose api and session it was given.
    std::unique_ptr<QWidget> page(factory(PageContext{*m_f->api, *m_f->session}, nullptr));
    auto *overview = qobject_cast<FinanceOverviewPage *>(page.get());
    QVERIFY(overview);
    QCOMPARE(overview->title(), QStringLiteral("财务概览"));
    QCOMPARE(overview->subtitle(), QStringLiteral("财务管理"));
    QCOMPARE(overview->breadcrumbs(), (QStringList{"首页", "财务管理", "财务概览"}));
    // Its first load starts without being shown.
    QTRY_VERIFY(overview->controller()->data());
    QCOMPARE(m_f->server.count("/finance/summary"), 1);
}

void TestFinanceOverview::facesInOrderThenRetryAfterFailure()
{
    m_f->server.onJson("GET", "/finance/summary", QJsonObject{{"message", "财务服务维护中"}}, 422);
    makePage();
    // Before the first request: the empty state, whose "重试" loads.
    QCOMPARE(m_page->face(), FinanceOverviewPage::Face::empty);
    auto *empty = erpChild<ErpEmptyState>(m_page, "financeOverviewEmpty");
    QCOMPARE(empty->title(), QStringLiteral("暂时没有财务数据"));
    QCOMPARE(empty->message(), QStringLiteral("请检查网络后重试"));
    QTRY_COMPARE(m_page->face(), FinanceOverviewPage::Face::error);
    QCOMPARE(erpChild<ErpErrorCard>(m_page, "financeOverviewErrorCard")->message(), QStringLiteral("财务服务维护中"));
    QVERIFY(!erpChild<QWidget>(m_page, "financePeriodError")->isVisible()); // nothing shown to stand over

    // The delay of 300 ms keeps the loading face up long enough to be checked after the click;
    // with an immediate answer it could be gone before it was looked at.
    m_f->server.on("GET", "/finance/summary",
                   [](const FakeRequest &) { return FakeResponse::json(wrap(summary(8))).delayed(300); });
    erpChild<ErpErrorCard>(m_page, "financeOverviewErrorCard")->retryButton()->click();
    QCOMPARE(m_page->face(), FinanceOverviewPage::Face::loading);
    // The placeholders do not hold a short window taller than it is.
    QVERIFY(m_page->minimumSizeHint().height() <= 560);
    QTRY_COMPARE(m_page->face(), FinanceOverviewPage::Face::figures);
    QCOMPARE(erpChild<QLabel>(m_page, "financeCashBalance")->text(), QStringLiteral("8.00"));
    // One failed first load and one retry. A page that also retried by itself would raise this
    // count.
    QCOMPARE(m_f->server.count("/finance/summary"), 2);
}

// Follows one refresh over existing figures through its loading state. The cash, net and debt
// figures give way to placeholders, while the month figures and the trend stay as they were until
// the answer arrives.
void TestFinanceOverview::refreshOverFiguresShowsPlaceholdersAndKeepsTheRest()
{
    m_f->server.onJson("GET", "/finance/summary", wrap(summary(1280.5, 30, {{"trend", points(3, 10)}})));
    makePage();
    QTRY_COMPARE(m_page->face(), FinanceOverviewPage::Face::figures);
    auto *refresh = erpChild<QPushButton>(m_page, "financeRefresh");
    auto *ledger = erpChild<QPushButton>(m_page, "financeLedgerButton");
    auto *period = erpChild<ErpSegmentedButton>(m_page, "financePeriod");
    QVERIFY(refresh->isEnabled() && ledger->isEnabled());
    QVERIFY(!erpChild<ErpSkeleton>(m_page, "financeCashSkeleton")->isVisible());

    m_f->server.on("GET", "/finance/summary",
                   [](const FakeRequest &) { return FakeResponse::json(wrap(summary(99))).delayed(400); });
    refresh->click();
    QCOMPARE(m_page->face(), FinanceOverviewPage::Face::figures);
    QVERIFY(!refresh->isEnabled() && !ledger->isEnabled());
    // The period bar stays usable while the buttons are off, because choosing another period
    // supersedes the running load, as periodChoiceSupersedesTheRunningLoad() checks.
    QVERIFY(period->isEnabled());
    QVERIFY(erpChild<ErpSkeleton>(m_page, "financeCashSkeleton")->isVisible());
    QVERIFY(erpChild<ErpStatCard>(m_page, "financeNetReceivable")->isLoading());
    QVERIFY(erpChild<ErpStatCard>(m_page, "financePeriodNet")->isLoading());
    QVERIFY(!erpChild<QLabel>(m_page, "financeReceivablesOpen")->isVisible());
    QVERIFY(!erpChild<QLabel>(m_page, "financePayablesOpen")->isVisible());
    // The other cards keep the figures they had.
    QVERIFY(erpChild<QLabel>(m_page, "financeMonthSales")->isVisible());
    // The three points belong to the first answer. The delayed one has no "trend", so the chart
    // must still hold 3 now and be empty at the end.
    QCOMPARE(m_page->trendChart()->points().size(), 3);

    QTRY_VERIFY(refresh->isEnabled());
    QVERIFY(!erpChild<ErpSkeleton>(m_page, "financeCashSkeleton")->isVisible());
    QVERIFY(!erpChild<ErpStatCard>(m_page, "financeNetReceivable")->isLoading());
    QCOMPARE(erpChild<QLabel>(m_page, "financeCashBalance")->text(), QStringLiteral("99.00"));
    QVERIFY(m_page->trendChart()->points().isEmpty());
}

// A failure is shown in one of two places. Without figures the page turns to the error face, as
// facesInOrderThenRetryAfterFailure() shows; with figures it stays on them and puts the message
// into the period bar.
void TestFinanceOverview::failedRefreshIsSaidInThePeriodBar()
{
    m_f->server.onJson("GET", "/finance/summary", wrap(summary(1280.5)));
    makePage();
    QTRY_COMPARE(m_page->face(), FinanceOverviewPage::Face::figures);
    QCOMPARE(erpChild<QLabel>(m_page, "financePeriodRange")->text(), QStringLiteral("2024-10-07 ~ 2024-11-05"));
    m_f->server.onJson("GET", "/finance/summary", QJsonObject{{"message", "财务服务维护中"}}, 422);
    erpChild<QPushButton>(m_page, "financeRefresh")->click();
    QTRY_VERIFY(erpChild<QWidget>(m_page, "financePeriodError")->isVisible());
    QCOMPARE(erpChild<QLabel>(m_page, "financePeriodErrorText")->text(), QStringLiteral("财务服务维护中"));
    QCOMPARE(m_page->face(), FinanceOverviewPage::Face::figures);
    QCOMPARE(erpChild<QLabel>(m_page, "financeCashBalance")->text(), QStringLiteral("1,280.50"));
    // The next refresh clears it.
    m_f->server.onJson("GET", "/finance/summary", wrap(summary(2)));
    erpChild<QPushButton>(m_page, "financeRefresh")->click();
    // Read straight after the click and without waiting, so the message has to go when the new
    // load starts, not when its answer comes.
    QVERIFY(!erpChild<QWidget>(m_page, "financePeriodError")->isVisible());
    QTRY_COMPARE(erpChild<QLabel>(m_page, "financeCashBalance")->text(), QStringLiteral("2.00"));
}

void TestFinanceOverview::periodChoiceSupersedesTheRunningLoad()
{
    m_f->server.on("GET", "/finance/summary", [](const FakeRequest &r) {
        const int days = r.query.value("days").toInt();
        // The balance carries the period it belongs to: 30 days give 3,000.00 and 7 days give
        // 700.00, so the cash figure shows which answer won. The 500 ms on the 30 days make the
        // superseded answer the later one.
        return FakeResponse::json(wrap(summary(days * 100, days))).delayed(days == 30 ? 500 : 0);
    });
    makePage();
    auto *period = erpChild<ErpSegmentedButton>(m_page, "financePeriod");
    QCOMPARE(period->selectedValue().toInt(), 30);
    // Waits until the request for 30 days has reached the server. A click before that would leave
    // no running load to supersede.
    QTRY_COMPARE(m_f->server.count("/finance/summary"), 1);
    period->segment(0)->click(); // 近 7 天, while 30 days load
    QCOMPARE(period->segment(0)->text(), QStringLiteral("近 7 天"));
    QCOMPARE(m_page->controller()->days(), 7);
    QTRY_VERIFY(m_page->controller()->data() && !m_page->controller()->loading());
    // Longer than the 500 ms delay of the old answer. The checks after it mean something because
    // that answer has had its chance to overwrite the 700.00.
    QTest::qWait(700); // the 30 days have answered by now, and were dropped
    QCOMPARE(erpChild<QLabel>(m_page, "financeCashBalance")->text(), QStringLiteral("700.00"));
    QCOMPARE(erpChild<QLabel>(m_page, "financeTrendDays")->text(), QStringLiteral("近 7 天"));
    QCOMPARE(period->selectedValue().toInt(), 7);
}

void TestFinanceOverview::debtCardsSwitchTheShellAlsoWhileLoading()
{
    m_f->server.onJson("GET", "/finance/summary", wrap(summary(1)));
    makePage();
    QStringList selected;
    // Stands in for the shell: it records the keys the page asks to navigate to. It is a child of
    // the window, which deletes it, so nothing is deleted here.
    new ErpNavEvents([&selected](const QString &key) { selected << key; }, m_f->window.get());
    QTRY_COMPARE(m_page->face(), FinanceOverviewPage::Face::figures);
    m_f->server.on("GET", "/finance/summary",
                   [](const FakeRequest &) { return FakeResponse::json(wrap(summary(2))).delayed(400); });
    erpChild<QPushButton>(m_page, "financeRefresh")->click();
    QVERIFY(m_page->controller()->loading());
    QTest::mouseClick(erpChild<QWidget>(m_page, "financeReceivablesCard"), Qt::LeftButton);
    QTest::mouseClick(erpChild<QWidget>(m_page, "financePayablesCard"), Qt::LeftButton);
    // The order follows the two clicks, and one click gives one key. The cards stay active during
    // a load, unlike the refresh and ledger buttons.
    QCOMPARE(selected, (QStringList{"finance.receivables", "finance.payables"}));
    erpChild<QWidget>(m_page, "financePayablesCard")->setFocus();
    QTest::keyClick(erpChild<QWidget>(m_page, "financePayablesCard"), Qt::Key_Return);
    // The third entry comes from the keyboard: a card with focus reacts to Return as it does to a
    // click.
    QCOMPARE(selected.size(), 3);
    // Lets the delayed answer arrive while the page still exists, so the test does not end in the
    // middle of a load.
    QTRY_VERIFY(!m_page->controller()->loading());
}

void TestFinanceOverview::figureCards()
{
    m_f->server.onJson("GET", "/finance/summary", wrap(summary(1280.5)));
    makePage();
    QTRY_COMPARE(m_page->face(), FinanceOverviewPage::Face::figures);
    auto *net = erpChild<ErpStatCard>(m_page, "financeNetReceivable");
    // 1000 receivable less 1500 payable. A negative net takes the first accent colour, and the
    // positive period net below takes the other. The suffix has the typographic minus U+2212,
    // while the number has a plain hyphen.
    QCOMPARE(net->value(), QStringLiteral("-500.00"));
    QCOMPARE(net->suffix(), QStringLiteral("应收 \u2212 应付"));
    QCOMPARE(net->accent(), QColor::fromRgba(0xFFC62828));
    auto *profit = erpChild<ErpStatCard>(m_page, "financePeriodNet");
    QCOMPARE(profit->value(), QStringLiteral("50.00"));
    QCOMPARE(profit->suffix(), QStringLiteral("毛利率 25.0%"));
    QCOMPARE(profit->accent(), QColor::fromRgba(0xFF15803D));
    QCOMPARE(erpChild<QLabel>(m_page, "financeCashPeriod")->text(), QStringLiteral("期间收入 200.00 · 支出 150.00"));
    QCOMPARE(erpChild<QLabel>(m_page, "financeReceivablesOpen")->text(), QStringLiteral("1,000.00"));
    QCOMPARE(erpChild<QLabel>(m_page, "financeReceivablesCount")->text(), QStringLiteral("4 笔未结"));
    // An overdue count of 0 hides the label instead of showing a zero. The payables have 3
    // overdue, so their label is visible.
    QVERIFY(!erpChild<QLabel>(m_page, "financeReceivablesOverdue")->isVisible());
    QCOMPARE(erpChild<QLabel>(m_page, "financePayablesCount")->text(), QStringLiteral("2 笔未结"));
    QVERIFY(erpChild<QLabel>(m_page, "financePayablesOverdue")->isVisible());
    QCOMPARE(erpChild<QLabel>(m_page, "financePayablesOverdue")->text(), QStringLiteral("· 3 笔逾期"));
    QCOMPARE(erpChild<QLabel>(m_page, "financeMonthSales")->text(), QStringLiteral("412,870.35"));
    QCOMPARE(erpChild<QLabel>(m_page, "financeMonthPurchases")->text(), QStringLiteral("186,420.00"));
    QCOMPARE(erpChild<QLabel>(m_page, "financeTrendDays")->text(), QStringLiteral("近 30 天"));
}

// The margin is net divided by income, in percent with one decimal: 50 / 200 gives 25.0% and -100
// / 300 gives -33.3%. With income of zero or less a margin has no meaning, and the suffix names
// the period instead.
void TestFinanceOverview::marginSuffix_data()
{
    QTest::addColumn<double>("income");
    QTest::addColumn<double>("net");
    QTest::addColumn<QString>("suffix");
    QTest::newRow("25 %") << 200.0 << 50.0 << "毛利率 25.0%";
    QTest::newRow("a loss") << 300.0 << -100.0 << "毛利率 -33.3%";
    QTest::newRow("no income") << 0.0 << -40.0 << "近 7 天";
    QTest::newRow("negative income") << -10.0 << 5.0 << "近 7 天";
}

void TestFinanceOverview::marginSuffix()
{
    QFETCH(double, income);
    QFETCH(double, net);
    QFETCH(QString, suffix);
    FinanceOverview o;
    o.periodIncome = income;
    o.periodNet = net;
    o.periodDays = 7;
    QCOMPARE(FinanceOverviewPage::marginSuffix(o), suffix);
}

void TestFinanceOverview::todayAndTopDebts()
{
    QJsonArray debts;
    // Seven debtors for a card that shows six. The second has no name, and the fourth begins with
    // an emoji made of several code points that must count as one character.
    const QStringList names{"迪丽努尔餐厅", "", "阿不都", "👩🏽‍🍳小厨", "艾力", "古丽", "第七位"};
    for (int i = 0; i < names.size(); ++i)
        debts.append(QJsonObject{{"customer_name", names[i]}, {"open_amount", 1000 - i}});
    m_f->server.onJson("GET", "/finance/summary",
                       wrap(summary(1, 30,
                                    {{"today_methods",
                                      QJsonArray{QJsonObject{{"type", "income"}, {"method", "wechat"}, {"amount", 100}},
                                                 QJsonObject{{"type", "expense"}, {"method", "bank"}, {"amount", 30}},
                                                 QJsonObject{{"type", ""}, {"method", "voucher"}, {"amount", 5}}}},
                                     {"top_debts", debts}})));
    makePage();
    QTRY_COMPARE(m_page->face(), FinanceOverviewPage::Face::figures);
    QCOMPARE(erpChild<QLabel>(m_page, "financeTodayIncome")->text(), QStringLiteral("100.00"));
    QCOMPARE(erpChild<QLabel>(m_page, "financeTodayExpense")->text(), QStringLiteral("35.00"));
    QCOMPARE(texts(m_page, "financeTodayMethodLabel"), (QStringList{"微信", "银行转账", "voucher"}));
    QCOMPARE(texts(m_page, "financeTodayMethodAmount"), (QStringList{"100.00", "30.00", "5.00"}));
    // The second amount is the bank expense. It takes the same colour as a negative figure, which
    // sets it apart from income without a sign in front.
    QCOMPARE(m_page->findChildren<QLabel *>("financeTodayMethodAmount").at(1)->palette().color(QPalette::WindowText),
             QColor::fromRgba(0xFFC62828));

    QVERIFY(!erpChild<QLabel>(m_page, "financeTopDebtsEmpty")->isVisible());
    QStringList shown;
    // Hidden labels are not filtered out here, so a list of six means that the seventh debtor got
    // no name label at all.
    for (const ErpElidedLabel *l : m_page->findChildren<ErpElidedLabel *>("financeTopDebtName"))
        shown << l->text();
    QCOMPARE(shown, (QStringList{"迪丽努尔餐厅", "未知客户", "阿不都", "👩🏽‍🍳小厨", "艾力", "古丽"}));
    // The initial is the first visible character, not the first code unit; cutting the emoji by
    // code units would leave a broken piece. A missing name gives "?".
    QCOMPARE(texts(m_page, "financeTopDebtInitial"), (QStringList{"迪", "?", "阿", "👩🏽‍🍳", "艾", "古"}));
    QCOMPARE(texts(m_page, "financeTopDebtAmount").first(), QStringLiteral("1,000.00"));

    // None left: the card says so.
    m_f->server.onJson("GET", "/finance/summary", wrap(summary(1)));
    erpChild<QPushButton>(m_page, "financeRefresh")->click();
    QTRY_VERIFY(erpChild<QLabel>(m_page, "financeTopDebtsEmpty")->isVisible());
    QCOMPARE(erpChild<QLabel>(m_page, "financeTopDebtsEmpty")->text(), QStringLiteral("暂无未结清的欠款"));
    // texts() passes over hidden labels, so what counts is that no row is showing any more,
    // whether the old labels were hidden or deleted.
    QVERIFY(texts(m_page, "financeTopDebtInitial").isEmpty());
    QVERIFY(texts(m_page, "financeTodayMethodLabel").isEmpty());
}

// Known codes are translated and an empty code reads as uncategorised. An unknown one is shown
// unchanged, so a method added on the server stays recognisable on the page.
void TestFinanceOverview::methodLabels_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("label");
    QTest::newRow("cash") << "cash"
                          << "现金";
    QTest::newRow("wechat") << "wechat"
                            << "微信";
    QTest::newRow("alipay") << "alipay"
                            << "支付宝";
    QTest::newRow("bank") << "bank"
                          << "银行转账";
    QTest::newRow("card") << "card"
                          << "刷卡";
    QTest::newRow("other") << "other"
                           << "其他";
    QTest::newRow("empty") << ""
                           << "未分类";
    QTest::newRow("unknown") << "voucher"
                             << "voucher";
}

void TestFinanceOverview::methodLabels()
{
    QFETCH(QString, code);
    QFETCH(QString, label);
    QCOMPARE(FinanceOverviewPage::methodLabel(code), label);
}

void TestFinanceOverview::ledgerButtonOpensTodaysLedger()
{
    m_f->server.onJson("GET", "/finance/summary", wrap(summary(1)));
    m_f->server.onJson("GET", "/finance/daily-ledger", wrap(QJsonObject{{"income", 12}, {"count", 1}}));
    makePage();
    // The button is off while the overview loads, and a click on a disabled button does nothing,
    // so the test waits for it first.
    QTRY_VERIFY(erpChild<QPushButton>(m_page, "financeLedgerButton")->isEnabled());
    erpChild<QPushButton>(m_page, "financeLedgerButton")->click();
    LedgerDialog *dialog = nullptr;
    // The assignment inside the check is intended: QTRY_VERIFY evaluates it again until a dialog
    // is found, and the pointer is then ready for the lines below.
    QTRY_VERIFY((dialog = erpShownDialog<LedgerDialog>()) != nullptr);
    QCOMPARE(dialog->day(), QDate::currentDate());
    QTRY_COMPARE(dialog->face(), LedgerDialog::Face::ledger);
    QCOMPARE(m_f->server.requestsTo("/finance/daily-ledger").last().queryPairs(),
             QStringList{"date=" + QDate::currentDate().toString(Qt::ISODate)});
    erpChild<QToolButton>(dialog, "ledgerClose")->click();
    QTRY_VERIFY(!erpShownDialog<LedgerDialog>());
    QCOMPARE(m_f->server.count("/finance/summary"), 1); // closing reloads nothing
}

// Bar width and label step change together with the number of days. Up to 7 days: width 14 and
// each day labelled; up to 30: width 6 and every 5th; above that: width 3.2 and every 15th. The
// rows 7/8 and 30/31 lie on both sides of the two limits.
void TestFinanceOverview::chartSteps_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<double>("barWidth");
    QTest::addColumn<QList<int>>("labelled");
    QTest::newRow("7") << 7 << 14.0 << QList<int>{0, 1, 2, 3, 4, 5, 6};
    QTest::newRow("8") << 8 << 6.0 << QList<int>{0, 5, 7};
    // The last day is labelled even when it is off the step: 29 follows 25. When it falls on the
    // step, as index 30 does for 31 days, it appears once.
    QTest::newRow("30") << 30 << 6.0 << QList<int>{0, 5, 10, 15, 20, 25, 29};
    QTest::newRow("31") << 31 << 3.2 << QList<int>{0, 15, 30};
    QTest::newRow("90") << 90 << 3.2 << QList<int>{0, 15, 30, 45, 60, 75, 89};
    QTest::newRow("1") << 1 << 14.0 << QList<int>{0};
}

void TestFinanceOverview::chartSteps()
{
    QFETCH(int, count);
    QFETCH(double, barWidth);
    QFETCH(QList<int>, labelled);
    FinanceTrendChart chart;
    // The geometry comes from the widget's size, so the chart need not be shown, but it needs a
    // size before its rectangles are read.
    chart.resize(900, 200);
    chart.setPoints(trendOf(count, 10));
    QCOMPARE(FinanceTrendChart::barWidthFor(count), barWidth);
    QCOMPARE(chart.barRect({0, true}).width(), barWidth);
    QCOMPARE(chart.labelledIndices(), labelled);
    // Income first, then expense, 1.5 apart, both within the day's slot.
    const QRectF income = chart.barRect({count - 1, true});
    const QRectF expense = chart.barRect({count - 1, false});
    QCOMPARE(expense.left() - income.right(), 1.5);
    QVERIFY(income.left() < expense.left());
}

void TestFinanceOverview::chartBottomLabelOfAnAxisValue()
{
    const QList<FinanceTrendPoint> eight = trendOf(8);
    QCOMPARE(FinanceTrendChart::bottomLabel(eight, 0), QStringLiteral("08-01"));
    QCOMPARE(FinanceTrendChart::bottomLabel(eight, 5.7), QStringLiteral("08-06")); // its whole part
    // Index 3 is inside the list but off the step of 5 that applies to eight days, so it gets no
    // label.
    QCOMPARE(FinanceTrendChart::bottomLabel(eight, 3), QString());
    QCOMPARE(FinanceTrendChart::bottomLabel(eight, 7), QStringLiteral("08-08")); // the last day
    // Must be rejected before the fraction is cut off: -0.5 cut to its whole part is 0, which
    // would label the first day a second time.
    QCOMPARE(FinanceTrendChart::bottomLabel(eight, -0.5), QString());
    QCOMPARE(FinanceTrendChart::bottomLabel(eight, 8), QString());
    QCOMPARE(FinanceTrendChart::shortDate("2024-11-05"), QStringLiteral("11-05"));
    // A time after the date is dropped, and a text that is already short passes unchanged, so
    // either form of date from the server can be labelled.
    QCOMPARE(FinanceTrendChart::shortDate("2024-11-05 08:00"), QStringLiteral("11-05"));
    QCOMPARE(FinanceTrendChart::shortDate("11-05"), QStringLiteral("11-05"));
    QCOMPARE(FinanceTrendChart::shortDate(""), QString());
}

void TestFinanceOverview::chartAxisTop()
{
    FinanceTrendChart chart;
    chart.resize(600, 200);
    chart.setPoints(trendOf(5, 0));
    // Without amounts the top is 1 and not 0, which keeps the grid interval at 0.25 and avoids
    // dividing by zero when heights are scaled.
    QCOMPARE(chart.axisTop(), 1.0);
    QCOMPARE(chart.gridInterval(), 0.25);
    QCOMPARE(chart.gridValues(), (QList<double>{0.25, 0.5, 0.75, 1.0}));
    // Whole-number labels only, none at 0: a quarter's "0" would stand for 0.25.
    QCOMPARE(FinanceTrendChart::leftLabelValues(chart.axisTop()), QList<double>{1.0});
    // A low top gets the whole numbers below it, 1 and 2 for 2.3. A high one such as 1150 gets its
    // four quarters instead, rounded for display: 287.5 reads "288".
    QCOMPARE(FinanceTrendChart::leftLabelValues(2.3), (QList<double>{1.0, 2.0}));

    QList<FinanceTrendPoint> points = trendOf(3, 100);
    points[1].expense = 1000;
    points[2].income = -50;
    chart.setPoints(points);
    // The largest value of either series with 15% headroom: 1000 * 1.15 = 1150. The income of -50
    // has no influence on the top.
    QCOMPARE(chart.axisTop(), 1150.0);
    QCOMPARE(FinanceTrendChart::leftLabelValues(1150), (QList<double>{287.5, 575, 862.5, 1150}));
    QCOMPARE(FinanceTrendChart::leftLabel(287.5), QStringLiteral("288"));
    QCOMPARE(FinanceTrendChart::leftLabel(1150), QStringLiteral("1,150"));
    // The tallest bar stands at 1 / 1.15 of the plot; a negative one draws nothing.
    const QRectF plot = chart.plotRect();
    // Compared in thousandths of a pixel, so that the rounding of the floating-point division does
    // not fail the test.
    QCOMPARE(qRound(chart.barRect({1, false}).height() * 1000), qRound(plot.height() / 1.15 * 1000));
    QCOMPARE(chart.barRect({2, true}).height(), 0.0);
}

// Checks the tooltip text first, then how a bar is pointed at: by hovering over the expense of the
// third day, then by clicking the income beside it.
void TestFinanceOverview::chartTooltip()
{
    QList<FinanceTrendPoint> points = trendOf(7, 0);
    points[2].income = 1280;
    points[2].expense = 30.5;
    QCOMPARE(FinanceTrendChart::tooltipText(points[2], true), QStringLiteral("2024-08-03\n收入 ¥1,280.00"));
    QCOMPARE(FinanceTrendChart::tooltipText(points[2], false), QStringLiteral("2024-08-03\n支出 ¥30.50"));

    QWidget window;
    window.resize(700, 220);
    auto *chart = new FinanceTrendChart(&window);
    chart->setGeometry(0, 0, 700, 200);
    // The chart sits in a shown window because it is to receive real mouse events; geometry alone
    // would not need that.
    window.show();
    chart->setPoints(points);
    QVERIFY(chart->shownTooltip().isEmpty());
    const QRectF expense = chart->barRect({2, false});
    QTest::mouseMove(chart, expense.center().toPoint());
    QTRY_COMPARE(chart->shownTooltip(), QStringLiteral("2024-08-03\n支出 ¥30.50"));
    const QRectF income = chart->barRect({2, true});
    // Two pixels above the baseline. Bars stand on the bottom of the plot, so this point lies
    // inside the income bar whatever its height beyond that.
    QTest::mouseClick(chart, Qt::LeftButton, {}, QPoint(int(income.center().x()), int(chart->plotRect().bottom() - 2)));
    QCOMPARE(chart->pointedBar(), std::optional<FinanceTrendChart::Bar>(FinanceTrendChart::Bar{2, true}));
    QCOMPARE(chart->shownTooltip(), QStringLiteral("2024-08-03\n收入 ¥1,280.00"));
    // Changing from one bar to the other is animated, but the pointed bar and the tooltip already
    // have their new values while the animation runs.
    QVERIFY(chart->isAnimating());
    QTRY_VERIFY(!chart->isAnimating()); // 220 ms
}

void TestFinanceOverview::emptyTrendSaysSo()
{
    m_f->server.onJson("GET", "/finance/summary", wrap(summary(1, 30, {{"trend", QJsonArray{}}})));
    makePage();
    QTRY_COMPARE(m_page->face(), FinanceOverviewPage::Face::figures);
    // The label is fetched once and used again after the refresh, so the chart must keep this one
    // label and hide it, not delete it and make another.
    QLabel *empty = m_page->trendChart()->emptyLabel();
    QVERIFY(empty->isVisible());
    QCOMPARE(empty->text(), QStringLiteral("所选周期内没有收支记录"));
    // The chart keeps its height of 200 without points, so the page does not jump when records
    // appear.
    QCOMPARE(m_page->trendChart()->height(), 200);
    m_f->server.onJson("GET", "/finance/summary", wrap(summary(1, 30, {{"trend", points(2, 5)}})));
    erpChild<QPushButton>(m_page, "financeRefresh")->click();
    QTRY_COMPARE(m_page->trendChart()->points().size(), 2);
    QVERIFY(!empty->isVisible());
}

// Supplies main() with an application object, which the widgets need. The moc include after it is
// required because the class with Q_OBJECT is declared in this .cpp and not in a header.
QTEST_MAIN(TestFinanceOverview)
#include "tst_finance_overview.moc"
