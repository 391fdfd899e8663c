// The day book over real HTTP: its controller, the page's date bar, cards, breakdown and table, the calendar, and
// which day's figures stand under the date; then the sample business's money as the finance pages read it.
#include "app/screens/finance/daily_ledger_page.h"
#include "app/screens/list/erp_data_table.h"
#include "app/screens/page_table.h"
#include "app/state/finance/daily_ledger_controller.h"
#include "app/state/finance/finance_overview_controller.h"
#include "erp_ui/components/erp_banner.h"
#include "erp_ui/components/erp_date_picker.h"
#include "erp_ui/components/erp_empty_state.h"
#include "erp_ui/components/erp_error_card.h"
#include "erp_ui/components/erp_stat_card.h"
#include "erp_ui/components/erp_status_badge.h"
#include "sample_business.h"
#include "session_fixture.h"
#include "widget_finders.h"

#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

#include <ctime>

using day_book::LedgerEntry;

namespace {
// Gives the ISO form, such as "2024-03-05", in which the controller holds its date and puts it in
// the query, so the tests can compare days as plain strings.
QString iso(const QDate &d)
{
    return d.toString(Qt::ISODate);
}

// Builds one day's answer around the given opening balance; the closing balance follows it, so
// 1000 gives 2250. The date inside is fixed at 2024-11-05 whatever day was asked for, so a test
// that checks the shown date is checking the day requested, not the one in the answer. The count
// of 5 stands against only two items, which lets a test tell the two sources apart.
QJsonObject day(double opening, const QJsonObject &extra = {})
{
    QJsonObject o{
        {"date", "2024-11-05"},
        {"opening_balance", opening},
        {"income", 1280},
        {"expense", 30},
        {"net", 1250},
        {"closing_balance", opening + 1250},
        {"count", 5},
        {"items",
         QJsonArray{
             QJsonObject{
                 {"category", "POS 收银"}, {"amount", 1280}, {"ref", "POS-31"}, {"party", "艾力"}, {"at", "09:42"}},
             QJsonObject{{"type", "expense"}, {"amount", 30}, {"notes", "电费"}}}},
        {"breakdown", QJsonObject{{"pos_income", 120}, {"refund_expense", -5}}}};
    // Each key in extra replaces the whole top-level value, with no merging inside it: a
    // "breakdown" given here drops both default sums. Values derived above are not worked out
    // again, so an overridden "net" leaves "closing_balance" at opening + 1250 unless that is
    // given too.
    for (auto it = extra.begin(); it != extra.end(); ++it)
        o.insert(it.key(), it.value());
    return o;
}

QJsonObject wrap(const QJsonObject &o)
{
    return QJsonObject{{"data", o}};
}

// Runs the test's body with the local clock in a zone that changes its clock twice a year.
class ZoneGuard
{
public:
    // The old state is taken in the initialisers, before the body overwrites TZ. Both members are
    // needed, because qgetenv gives an empty array for a variable that is unset as well as for one
    // set to nothing. The setting belongs to the whole process, and tzset makes the C library read
    // it again.
    explicit ZoneGuard(const char *zone)
        : m_had(qEnvironmentVariableIsSet("TZ"))
        , m_old(qgetenv("TZ"))
    {
        qputenv("TZ", zone);
        tzset();
    }
    ~ZoneGuard()
    {
        // Putting back an empty TZ where there was none would not restore the machine's own zone,
        // so the unset case has to be handled apart.
        if (m_had)
            qputenv("TZ", m_old);
        else
            qunsetenv("TZ");
        tzset();
    }

private:
    bool m_had;
    QByteArray m_old;
};
} // namespace

// Each test function, and each data row of one, runs between init and cleanup with a fixture of
// its own: a fake server, a signed-in session and an API client. Tests first register an answer on
// the server, then create a controller or page, and then wait, because a page starts loading on
// its own and would otherwise ask before the answer is in place.
class TestDailyLedger : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    // Qt Test pairs a slot ending in _data with the slot of the same name and runs that one once
    // per row, so renaming one means renaming both.
    void wrappedAndBareReadAlike_data();
    void wrappedAndBareReadAlike();
    void unreadableAnswerIsSaidNotShownAsNothing();
    void daysMoveByCalendarDaysAcrossClockChanges();
    void dayChosenWhileALoadRunsSupersedesIt();

    void pageTableHoldsTheDayBook();
    void dateBarAroundToday();
    void summaryCardsAndClosingSuffix_data();
    void summaryCardsAndClosingSuffix();
    void breakdownRowsInTableOrder();
    void countComesFromTheAnswer();
    void tableCells();
    void dayWithoutMovementsShowsTheEmptyState();
    void pickerBoundsAndTheShownDayAgainSendsNothing();
    void dayPickedWhileLoadingIsTheOneShown();
    void anotherDaysFailureShowsItsOwnError();
    void failedReloadOfTheDayKeepsItAndSaysSo();

    void sampleBusinessMoney();

private:
    DailyLedgerPage *makePage(QSize size = QSize(1280, 900));
    std::unique_ptr<SessionFixture> m_f;
    // Borrowed from the fixture's show() and never deleted here; it is null until makePage has
    // run.
    DailyLedgerPage *m_page = nullptr;
};

void TestDailyLedger::init()
{
    // A new fixture for every run keeps registered answers and request counts from leaking into
    // the next test, which the exact counts below depend on. If signing in fails, Qt Test skips
    // the test function itself.
    m_f = std::make_unique<SessionFixture>();
    QVERIFY(m_f->signIn());
}

void TestDailyLedger::cleanup()
{
    // Cleared together with the fixture, so no later test can reach a page from an earlier one.
    m_page = nullptr;
    m_f.reset();
}

DailyLedgerPage *TestDailyLedger::makePage(QSize size)
{
    m_page = m_f->show<DailyLedgerPage>(size);
    return m_page;
}

void TestDailyLedger::wrappedAndBareReadAlike_data()
{
    QTest::addColumn<QJsonObject>("answer");
    QTest::newRow("bare") << day(1000);
    QTest::newRow("wrapped") << wrap(day(1000));
    // A null "data" counts as no wrapper: the outer object is then read as the day itself, and
    // 1000 is still found. The row carries no other field, so it also shows that a day with the
    // rest missing is accepted.
    QTest::newRow("data null") << QJsonObject{{"data", QJsonValue()}, {"opening_balance", 1000}};
}

void TestDailyLedger::wrappedAndBareReadAlike()
{
    QFETCH(QJsonObject, answer);
    m_f->server.onJson("GET", "/finance/daily-ledger", answer);
    DailyLedgerController c(*m_f->api);
    // The controller stands on today from construction, before anything is loaded.
    QCOMPARE(c.date(), iso(QDate::currentDate()));
    ERP_AWAIT(c.load());
    QVERIFY(c.data());
    QCOMPARE(c.data()->openingBalance, 1000.0);
    // Comparing the whole list of pairs also proves that the date is the only parameter sent.
    QCOMPARE(m_f->server.requests().last().queryPairs(), QStringList{"date=" + iso(QDate::currentDate())});
}

void TestDailyLedger::unreadableAnswerIsSaidNotShownAsNothing()
{
    m_f->server.onJson("GET", "/finance/daily-ledger", QJsonObject{{"data", "维护中"}});
    makePage();
    // With no earlier day to fall back on, a failed first load takes over the whole page instead
    // of showing a banner.
    QTRY_COMPARE(m_page->face(), DailyLedgerPage::Face::error);
    // Refused by the client already: a "data" that is a text is no day.
    QCOMPARE(erpChild<ErpErrorCard>(m_page, "dailyLedgerError")->message(),
             QStringLiteral("数据格式错误：data 不是对象或列表"));
    // Over a day shown, the day stays and the failure is said.
    m_f->server.onJson("GET", "/finance/daily-ledger", day(10));
    erpChild<ErpErrorCard>(m_page, "dailyLedgerError")->retryButton()->click();
    QTRY_COMPARE(m_page->face(), DailyLedgerPage::Face::ledger);
    // An empty list is one of the shapes the client's message above permits, yet it holds no day
    // either. It must end as a failure and not as a day of zeros, so the balance of 10 has to
    // survive it.
    m_f->server.onJson("GET", "/finance/daily-ledger", QJsonObject{{"data", QJsonArray{}}});
    erpChild<QPushButton>(m_page, "dailyLedgerRefresh")->click();
    QTRY_VERIFY(erpChild<ErpBanner>(m_page, "dailyLedgerFailure")->isShowing());
    QCOMPARE(m_page->face(), DailyLedgerPage::Face::ledger);
    QCOMPARE(m_page->controller()->data()->openingBalance, 10.0);
}

void TestDailyLedger::daysMoveByCalendarDaysAcrossClockChanges()
{
    // In Berlin 27 October 2024 lasts 25 hours, so 24 hours after its midnight it is 23:00 on the
    // same date. The checks below make sure the zone is really in force; in a zone without clock
    // changes the moves would pass even if days were counted as 24 hours.
    const ZoneGuard berlin("Europe/Berlin");
    // The zone's clock does change: a day of 24 hours from midnight stays in 27 October or skips 31 March.
    QVERIFY2(QDateTime(QDate(2024, 10, 27), QTime(0, 0)).addSecs(24 * 3600).date() == QDate(2024, 10, 27),
             "the autumn clock change is not in the test zone");
    // 31 March 2024 lasts 23 hours, so 24 hours back from midnight on 1 April is 23:00 on 30
    // March, one date too far.
    QVERIFY2(QDateTime(QDate(2024, 4, 1), QTime(0, 0)).addSecs(-24 * 3600).date() == QDate(2024, 3, 30),
             "the spring clock change is not in the test zone");
    m_f->server.onJson("GET", "/finance/daily-ledger", day(1));
    DailyLedgerController c(*m_f->api);
    ERP_AWAIT(c.setDate("2024-10-27"));
    ERP_AWAIT(c.shiftDay(1));
    QCOMPARE(c.date(), QStringLiteral("2024-10-28"));
    ERP_AWAIT(c.setDate("2024-04-01"));
    ERP_AWAIT(c.shiftDay(-1));
    QCOMPARE(c.date(), QStringLiteral("2024-03-31"));
    // 29 February 2024 lies in between, so 366 days back from 2024-03-31 is the same date a year
    // earlier.
    ERP_AWAIT(c.shiftDay(-366));
    QCOMPARE(c.date(), QStringLiteral("2023-03-31"));
    QStringList asked;
    for (const FakeRequest &r : m_f->server.requestsTo("/finance/daily-ledger"))
        asked << r.query.value("date");
    // Every move sends one request for the day it lands on, in order. The list is gathered before
    // the unreadable date below, so it says nothing about what that one sends.
    QCOMPARE(asked, (QStringList{"2024-10-27", "2024-10-28", "2024-04-01", "2024-03-31", "2023-03-31"}));
    // An unreadable date moves nowhere.
    ERP_AWAIT(c.setDate("2024-02-30"));
    // 2024 is a leap year but its February ends on the 29th, so there is no day to count from. The
    // controller keeps the text as given, and the move leaves it unchanged.
    ERP_AWAIT(c.shiftDay(1));
    QCOMPARE(c.date(), QStringLiteral("2024-02-30"));
    QVERIFY(!c.canGoForward());
}

void TestDailyLedger::dayChosenWhileALoadRunsSupersedesIt()
{
    const QString today = iso(QDate::currentDate());
    const QString yesterday = iso(QDate::currentDate().addDays(-1));
    // Today's answer takes 400 ms and yesterday's comes at once, so the answers arrive in the
    // opposite order to the requests. The opening balance, 111 or 222, tells which one was kept.
    m_f->server.on("GET", "/finance/daily-ledger", [today](const FakeRequest &r) {
        const bool isToday = r.query.value("date") == today;
        return FakeResponse::json(day(isToday ? 111 : 222)).delayed(isToday ? 400 : 0);
    });
    DailyLedgerController c(*m_f->api);
    // A QCoro task starts running when it is called, so the load is already under way here. The
    // task is kept so that its end can be awaited after the second one has finished.
    QCoro::Task<void> first = c.load();
    ERP_AWAIT(c.load()); // the same day while it loads: refused, nothing sent
    QVERIFY(c.loading());
    // The wait lets the first request reach the server before the day changes; otherwise the total
    // of 2 at the end could not be relied on.
    QTRY_COMPARE(m_f->server.count("/finance/daily-ledger"), 1);
    QCoro::Task<void> second = c.setDate(yesterday);
    ERP_AWAIT(std::move(second));
    QCOMPARE(c.date(), yesterday);
    QCOMPARE(c.data()->openingBalance, 222.0);
    // Loading ends with the newest request, even though today's slow one was started first and has
    // been superseded.
    QVERIFY(!c.loading());
    // Only once the first task has ended is it certain that it did not overwrite the newer day on
    // its way out.
    ERP_AWAIT(std::move(first));
    QCOMPARE(c.data()->openingBalance, 222.0); // today's answer never stands under yesterday
    QCOMPARE(m_f->server.count("/finance/daily-ledger"), 2);
}

void TestDailyLedger::pageTableHoldsTheDayBook()
{
    m_f->server.onJson("GET", "/finance/daily-ledger", day(1));
    const PageFactory factory = quarnPageTable().value(QStringLiteral("finance.dailyLedger"));
    // A key missing from the table yields an empty factory, which must not be called.
    QVERIFY(factory);
    // Made without a parent, the page belongs to the unique_ptr. It works with the fixture's
    // client and session, so it has to go before cleanup resets them, which its local scope
    // ensures.
    std::unique_ptr<QWidget> page(factory(PageContext{*m_f->api, *m_f->session}, nullptr));
    auto *book = qobject_cast<DailyLedgerPage *>(page.get());
    QVERIFY(book);
    QCOMPARE(book->title(), QStringLiteral("日记账"));
    QCOMPARE(book->subtitle(), QStringLiteral("按天核对资金进出"));
    QCOMPARE(book->breadcrumbs(), (QStringList{"首页", "财务", "日记账"}));
    // The page is never shown here, so its first load does not depend on being visible.
    QTRY_VERIFY(book->controller()->data());
}

void TestDailyLedger::dateBarAroundToday()
{
    // The 150 ms delay leaves time to check the bar while a load is still running; an immediate
    // answer could end that state before the checks.
    m_f->server.on("GET", "/finance/daily-ledger",
                   [](const FakeRequest &) { return FakeResponse::json(day(1)).delayed(150); });
    makePage();
    auto *prev = erpChild<QToolButton>(m_page, "dailyLedgerPrev");
    auto *next = erpChild<QToolButton>(m_page, "dailyLedgerNext");
    auto *badge = erpChild<ErpStatusBadge>(m_page, "dailyLedgerTodayBadge");
    auto *backToToday = erpChild<QPushButton>(m_page, "dailyLedgerToday");
    auto *date = erpChild<QPushButton>(m_page, "dailyLedgerDate");
    QCOMPARE(prev->toolTip(), QStringLiteral("前一天"));
    QCOMPARE(next->toolTip(), QStringLiteral("后一天"));
    QCOMPARE(date->text(), iso(QDate::currentDate()));
    QVERIFY(badge->isVisible() && !backToToday->isVisible());
    QCOMPARE(badge->label(), QStringLiteral("今天"));
    QCOMPARE(badge->color(), ErpTheme::semantic().infoColor);
    QTRY_COMPARE(m_page->face(), DailyLedgerPage::Face::ledger);
    QVERIFY(!next->isEnabled()); // today: nothing after it
    QVERIFY(prev->isEnabled());

    // The click changes the date at once, while the figures are still on their way. That is why
    // the next lines compare directly and only the re-enabled buttons are waited for.
    prev->click();
    QCOMPARE(date->text(), iso(QDate::currentDate().addDays(-1)));
    QVERIFY(!prev->isEnabled() && !next->isEnabled() &&
            !erpChild<QPushButton>(m_page, "dailyLedgerRefresh")->isEnabled());
    QVERIFY(!badge->isVisible() && backToToday->isVisible() && !backToToday->isEnabled());
    QVERIFY(date->isEnabled()); // the calendar stays at hand
    QTRY_VERIFY(prev->isEnabled());
    QVERIFY(next->isEnabled() && backToToday->isEnabled());
    QCOMPARE(backToToday->text(), QStringLiteral("回到今天"));

    backToToday->click();
    QCOMPARE(date->text(), iso(QDate::currentDate()));
    QTRY_VERIFY(prev->isEnabled());
    QVERIFY(badge->isVisible() && !next->isEnabled());
    QStringList asked;
    for (const FakeRequest &r : m_f->server.requestsTo("/finance/daily-ledger"))
        asked << r.query.value("date");
    QCOMPARE(asked, (QStringList{iso(QDate::currentDate()), iso(QDate::currentDate().addDays(-1)),
                                 iso(QDate::currentDate())}));
}

void TestDailyLedger::summaryCardsAndClosingSuffix_data()
{
    // The suffix depends on the net after rounding to cents: -0.004 would print as -0.00, so it
    // counts as no change and gives an empty text. Gains carry an explicit plus sign, and
    // thousands are grouped.
    QTest::addColumn<double>("net");
    QTest::addColumn<QString>("suffix");
    QTest::newRow("0") << 0.0 << "";
    QTest::newRow("50") << 50.0 << "+50.00";
    QTest::newRow("-20") << -20.0 << "-20.00";
    QTest::newRow("below a cent is none") << -0.004 << "";
    QTest::newRow("a thousandth is none") << 0.001 << "";
    QTest::newRow("thousands") << 1234.5 << "+1,234.50";
}

void TestDailyLedger::summaryCardsAndClosingSuffix()
{
    QFETCH(double, net);
    QFETCH(QString, suffix);
    QCOMPARE(DailyLedgerPage::closingSuffix(net), suffix);
    // The closing balance of -12.5 fits neither the opening balance nor the net, so the closing
    // card can only match if it shows the answer's figure instead of working out its own.
    m_f->server.onJson("GET", "/finance/daily-ledger", day(48620.35, {{"net", net}, {"closing_balance", -12.5}}));
    makePage();
    QTRY_COMPARE(m_page->face(), DailyLedgerPage::Face::ledger);
    auto *opening = erpChild<ErpStatCard>(m_page, "dailyLedgerOpening");
    QCOMPARE(opening->label(), QStringLiteral("期初余额"));
    QCOMPARE(opening->value(), QStringLiteral("48,620.35"));
    QCOMPARE(opening->accent(), QColor::fromRgba(0xFF6B7480));
    QCOMPARE(erpChild<ErpStatCard>(m_page, "dailyLedgerIncome")->value(), QStringLiteral("1,280.00"));
    QCOMPARE(erpChild<ErpStatCard>(m_page, "dailyLedgerExpense")->accent(), QColor::fromRgba(0xFFC62828));
    auto *closing = erpChild<ErpStatCard>(m_page, "dailyLedgerClosing");
    QCOMPARE(closing->value(), QStringLiteral("-12.50"));
    QCOMPARE(closing->suffix(), suffix);
    QCOMPARE(closing->accent(), QColor::fromRgba(0xFF0369A1));
}

void TestDailyLedger::breakdownRowsInTableOrder()
{
    // Three sums go in but only two rows come out, since a sum of zero gets no row.
    m_f->server.onJson(
        "GET", "/finance/daily-ledger",
        day(1, {{"breakdown", QJsonObject{{"refund_expense", -5}, {"pos_income", 120}, {"other_income", 0}}}}));
    makePage();
    QTRY_COMPARE(m_page->face(), DailyLedgerPage::Face::ledger);
    QVERIFY(erpChild<QWidget>(m_page, "dailyLedgerBreakdown")->isVisible());
    QStringList labels;
    QStringList amounts;
    QList<QColor> colors;
    for (const QLabel *l : m_page->findChildren<QLabel *>("dailyLedgerBreakdownLabel"))
        labels << l->text();
    for (const QLabel *l : m_page->findChildren<QLabel *>("dailyLedgerBreakdownAmount")) {
        amounts << l->text();
        // The colour is read from the label's palette, so a colour set only through a style sheet
        // might not be seen here.
        colors << l->palette().color(QPalette::WindowText);
    }
    QCOMPARE(labels, (QStringList{"POS 零售", "退款"}));
    QCOMPARE(amounts, (QStringList{"120.00", "-5.00"}));
    QCOMPARE(colors, (QList<QColor>{ErpTheme::semantic().successColor, ErpTheme::semantic().dangerColor}));

    // No sum at all: no card.
    m_f->server.onJson("GET", "/finance/daily-ledger", day(1, {{"breakdown", QJsonObject{{"pos_income", 0}}}}));
    erpChild<QPushButton>(m_page, "dailyLedgerRefresh")->click();
    QTRY_VERIFY(!erpChild<QWidget>(m_page, "dailyLedgerBreakdown")->isVisible());
    // findChildren also finds hidden labels, so this proves that the old rows are gone and not
    // merely out of sight.
    QVERIFY(m_page->findChildren<QLabel *>("dailyLedgerBreakdownLabel").isEmpty());
}

void TestDailyLedger::countComesFromTheAnswer()
{
    m_f->server.on("GET", "/finance/daily-ledger",
                   [](const FakeRequest &) { return FakeResponse::json(day(1)).delayed(150); });
    makePage();
    auto *count = erpChild<QLabel>(m_page, "dailyLedgerCount");
    QCOMPARE(count->text(), QStringLiteral("—")); // no day loaded yet: no count, never "0 笔进出"
    QTRY_COMPARE(count->text(), QStringLiteral("5 笔进出"));
    QCOMPARE(m_page->table()->rowCount(), 2); // the answer's count, not the rows
}

void TestDailyLedger::tableCells()
{
    // The rows cover the fallbacks between them: the first has no type or category but both notes
    // and a document number, the second has only the number, and the third has neither, nor a time
    // or a party. Missing texts must show as a dash.
    const QJsonArray items{
        QJsonObject{{"amount", 1280}, {"ref", "POS-31"}, {"notes", "早班"}, {"party", "艾力"}, {"at", "09:42"}},
        QJsonObject{{"type", "transfer"}, {"amount", 5}, {"ref", "TR-2"}},
        QJsonObject{{"type", "expense"}, {"amount", 30}, {"category", "电费"}}};
    m_f->server.onJson("GET", "/finance/daily-ledger", day(1, {{"items", items}}));
    makePage();
    QTRY_COMPARE(m_page->face(), DailyLedgerPage::Face::ledger);
    ErpDataTable<LedgerEntry> *table = m_page->table();
    QVERIFY(table->isVisible());
    QStringList headers;
    for (int c = 0; c < 6; ++c)
        headers << table->model()->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
    QCOMPARE(headers, (QStringList{"时间", "类型", "分类", "往来单位", "单号 / 备注", "金额"}));
    const ErpSemanticColors &c = ErpTheme::semantic();
    // A movement without a type is income.
    QCOMPARE(table->cellAt(0, 0).text, QStringLiteral("09:42"));
    QCOMPARE(table->cellAt(0, 1).text, QStringLiteral("收入"));
    QCOMPARE(table->cellAt(0, 1).color, c.successColor);
    QCOMPARE(table->cellAt(0, 2).text, QStringLiteral("—"));
    QCOMPARE(table->cellAt(0, 3).text, QStringLiteral("艾力"));
    QCOMPARE(table->cellAt(0, 4).text, QStringLiteral("早班")); // the notes before the document number
    QCOMPARE(table->cellAt(0, 5).text, QStringLiteral("+1,280.00"));
    QCOMPARE(table->cellAt(0, 5).color, c.successColor);
    // "transfer" counts as income too.
    QCOMPARE(table->cellAt(1, 1).text, QStringLiteral("收入"));
    QCOMPARE(table->cellAt(1, 4).text, QStringLiteral("TR-2"));
    QCOMPARE(table->cellAt(1, 0).text, QStringLiteral("—"));
    QCOMPARE(table->cellAt(2, 1).text, QStringLiteral("支出"));
    QCOMPARE(table->cellAt(2, 1).color, c.dangerColor);
    QCOMPARE(table->cellAt(2, 2).text, QStringLiteral("电费"));
    QCOMPARE(table->cellAt(2, 3).text, QStringLiteral("—"));
    QCOMPARE(table->cellAt(2, 4).text, QStringLiteral("—"));
    // The amount arrives as a positive 30; the minus sign comes from the type of the movement.
    QCOMPARE(table->cellAt(2, 5).text, QStringLiteral("-30.00"));
    QCOMPARE(table->cellAt(2, 5).color, c.dangerColor);
}

void TestDailyLedger::dayWithoutMovementsShowsTheEmptyState()
{
    // A day without items is still a loaded day: the page stays on its ledger face, and only the
    // table gives way to the empty state.
    m_f->server.onJson("GET", "/finance/daily-ledger", day(1, {{"items", QJsonArray{}}, {"count", 0}}));
    makePage();
    QTRY_COMPARE(m_page->face(), DailyLedgerPage::Face::ledger);
    auto *empty = erpChild<ErpEmptyState>(m_page, "dailyLedgerEmpty");
    QVERIFY(empty->isVisible());
    QCOMPARE(empty->title(), QStringLiteral("这一天没有资金进出"));
    QCOMPARE(empty->message(), QStringLiteral("销售、采购、报销入账后会自动出现在这里"));
    QVERIFY(!m_page->table()->isVisible());
}

void TestDailyLedger::pickerBoundsAndTheShownDayAgainSendsNothing()
{
    m_f->server.onJson("GET", "/finance/daily-ledger", day(1));
    makePage();
    QTRY_COMPARE(m_page->face(), DailyLedgerPage::Face::ledger);
    const QDate today = QDate::currentDate();
    erpChild<QPushButton>(m_page, "dailyLedgerDate")->click();
    ErpDatePickerDialog *picker = nullptr;
    // The macro evaluates its expression again at each poll, so the assignment inside it leaves
    // picker pointing at the dialog once it appears.
    QTRY_VERIFY((picker = erpShownDialog<ErpDatePickerDialog>()) != nullptr);
    // The calendar reaches back to 1 January five years before the current year: in 2024 that is
    // 2019-01-01.
    QCOMPARE(picker->firstDate(), QDate(today.year() - 5, 1, 1));
    QCOMPARE(picker->lastDate(), today);
    QCOMPARE(picker->currentDay(), today);
    QVERIFY(!picker->chooseDay(today.addDays(1)));
    QVERIFY(picker->chooseDay(today));
    picker->accept();
    QTRY_VERIFY(!erpShownDialog<ErpDatePickerDialog>());
    // The count is already 1 before the dialog is accepted, so checking straight away would prove
    // nothing. The pause gives an unwanted request time to reach the server.
    QTest::qWait(50);
    QCOMPARE(m_f->server.count("/finance/daily-ledger"), 1);

    erpChild<QPushButton>(m_page, "dailyLedgerDate")->click();
    // The first dialog has closed, so its pointer must not be used again and is fetched anew.
    QTRY_VERIFY((picker = erpShownDialog<ErpDatePickerDialog>()) != nullptr);
    const QDate first(today.year() - 5, 1, 1);
    QVERIFY(picker->chooseDay(first));
    picker->accept();
    QTRY_COMPARE(m_page->controller()->date(), iso(first));
    QTRY_COMPARE(m_f->server.count("/finance/daily-ledger"), 2);
    QCOMPARE(m_f->server.requestsTo("/finance/daily-ledger").last().query.value("date"), iso(first));
}

void TestDailyLedger::dayPickedWhileLoadingIsTheOneShown()
{
    const QString today = iso(QDate::currentDate());
    const QDate picked = QDate::currentDate().addDays(-3);
    // Today's 500 ms delay keeps the page loading while the calendar is opened and another day is
    // picked.
    m_f->server.on("GET", "/finance/daily-ledger", [today](const FakeRequest &r) {
        const bool isToday = r.query.value("date") == today;
        return FakeResponse::json(day(isToday ? 111 : 333)).delayed(isToday ? 500 : 0);
    });
    makePage();
    QTRY_COMPARE(m_page->face(), DailyLedgerPage::Face::loading);
    erpChild<QPushButton>(m_page, "dailyLedgerDate")->click();
    ErpDatePickerDialog *picker = nullptr;
    QTRY_VERIFY((picker = erpShownDialog<ErpDatePickerDialog>()) != nullptr);
    QVERIFY(picker->chooseDay(picked));
    picker->accept();
    QTRY_COMPARE(m_page->face(), DailyLedgerPage::Face::ledger);
    QCOMPARE(erpChild<ErpStatCard>(m_page, "dailyLedgerOpening")->value(), QStringLiteral("333.00"));
    QCOMPARE(erpChild<QPushButton>(m_page, "dailyLedgerDate")->text(), iso(picked));
    QTest::qWait(700); // today's answer has come by now, to be dropped
    QCOMPARE(erpChild<ErpStatCard>(m_page, "dailyLedgerOpening")->value(), QStringLiteral("333.00"));
    QCOMPARE(m_f->server.count("/finance/daily-ledger"), 2);
}

void TestDailyLedger::anotherDaysFailureShowsItsOwnError()
{
    const QString yesterday = iso(QDate::currentDate().addDays(-1));
    bool fails = true;
    // The flag is captured by reference, so setting it to false later changes the next answer
    // without registering a new handler.
    m_f->server.on("GET", "/finance/daily-ledger", [&](const FakeRequest &r) {
        if (r.query.value("date") == yesterday && fails)
            return FakeResponse::json(QJsonObject{{"message", "该日账目正在结转"}}, 422);
        return FakeResponse::json(day(r.query.value("date") == yesterday ? 222 : 111));
    });
    makePage();
    QTRY_COMPARE(m_page->face(), DailyLedgerPage::Face::ledger);
    erpChild<QToolButton>(m_page, "dailyLedgerPrev")->click();
    // The figures loaded before belong to today. Keeping them with a banner would put them under
    // yesterday's date, so a failure on another day replaces them with the error card, and the
    // count returns to a dash.
    QTRY_COMPARE(m_page->face(), DailyLedgerPage::Face::error);
    QCOMPARE(erpChild<ErpErrorCard>(m_page, "dailyLedgerError")->message(), QStringLiteral("该日账目正在结转"));
    QCOMPARE(erpChild<QPushButton>(m_page, "dailyLedgerDate")->text(), yesterday);
    QCOMPARE(erpChild<QLabel>(m_page, "dailyLedgerCount")->text(), QStringLiteral("—"));
    QVERIFY(!erpChild<ErpBanner>(m_page, "dailyLedgerFailure")->isShowing());
    fails = false;
    erpChild<ErpErrorCard>(m_page, "dailyLedgerError")->retryButton()->click();
    QTRY_COMPARE(m_page->face(), DailyLedgerPage::Face::ledger);
    QCOMPARE(erpChild<ErpStatCard>(m_page, "dailyLedgerOpening")->value(), QStringLiteral("222.00"));
}

void TestDailyLedger::failedReloadOfTheDayKeepsItAndSaysSo()
{
    m_f->server.onJson("GET", "/finance/daily-ledger", day(111));
    makePage();
    QTRY_COMPARE(m_page->face(), DailyLedgerPage::Face::ledger);
    m_f->server.onJson("GET", "/finance/daily-ledger", QJsonObject{{"message", "该日账目正在结转"}}, 422);
    erpChild<QPushButton>(m_page, "dailyLedgerRefresh")->click();
    // The page keeps its face throughout a failed reload, so the face cannot signal the end. The
    // refresh button is disabled while loading, and its return is what can be waited for.
    QTRY_VERIFY(erpChild<QPushButton>(m_page, "dailyLedgerRefresh")->isEnabled());
    QCOMPARE(m_page->face(), DailyLedgerPage::Face::ledger);
    QCOMPARE(erpChild<ErpStatCard>(m_page, "dailyLedgerOpening")->value(), QStringLiteral("111.00"));
    auto *failure = erpChild<ErpBanner>(m_page, "dailyLedgerFailure");
    QVERIFY(failure->isShowing());
    QCOMPARE(failure->text(), QStringLiteral("该日账目正在结转"));
    m_f->server.onJson("GET", "/finance/daily-ledger", day(112));
    erpChild<QPushButton>(m_page, "dailyLedgerRefresh")->click();
    // The banner goes as soon as the new attempt starts, before its answer is in.
    QVERIFY(!failure->isShowing());
    QTRY_COMPARE(erpChild<ErpStatCard>(m_page, "dailyLedgerOpening")->value(), QStringLiteral("112.00"));
}

void TestDailyLedger::sampleBusinessMoney()
{
    // This test uses its own server and client, so the answers registered on the fixture's server
    // play no part. The client is declared later and is therefore destroyed first.
    FakeServer server;
    auto business = SampleBusiness::install(server);
    std::unique_ptr<ErpApiClient> client = SampleBusiness::signedInClient(server);
    QVERIFY(client);

    FinanceOverviewController overview(*client);
    ERP_AWAIT(overview.setDays(7));
    QVERIFY(overview.data() && !overview.error());
    const FinanceOverview &o = *overview.data();
    QCOMPARE(o.periodDays, 7);
    // The trend has one point per day of the period, the last of them today.
    QCOMPARE(o.trend.size(), 7);
    QCOMPARE(o.trend.last().date, iso(QDate::currentDate()));
    QCOMPARE(o.topDebts.size(), 7); // one more than the card shows
    QVERIFY(!o.todayMethods.isEmpty() && o.todayIncome() > 0 && o.todayExpense() > 0);
    // The debts are the debt book's, overdue ones on both sides.
    const QJsonObject payables =
        ERP_AWAIT(client->get("/supplier-debts")).value().value("data").toObject().value("summary").toObject();
    QVERIFY(o.receivableOverdue > 0 && o.payableOverdue > 0);
    QCOMPARE(o.payableOverdue, payables.value("overdue_count").toInt());
    ERP_AWAIT(overview.setDays(90));
    QCOMPARE(overview.data()->trend.size(), 90);

    // The day book: each day opens with the day before's closing balance; today's sums add up.
    DailyLedgerController book(*client);
    ERP_AWAIT(book.load());
    QVERIFY(book.data() && !book.error());
    // A copy is taken because the controller moves to another day below, while today's opening
    // balance is still needed for comparison.
    const day_book::DailyLedger today = *book.data();
    QVERIFY(today.count > 0);
    QCOMPARE(today.count, today.entries.size());
    // Doubles are compared as whole cents, since sums such as 0.1 + 0.2 are not exactly 0.3.
    // qRound returns an int, so this holds for amounts up to about 21 million.
    QCOMPARE(qRound((today.openingBalance + today.income - today.expense) * 100), qRound(today.closingBalance * 100));
    double sums = 0;
    for (const auto &row : today.breakdown.nonZeroRows())
        sums += row.isIncome ? row.amount : -row.amount;
    QCOMPARE(qRound(sums * 100), qRound(today.net * 100));
    ERP_AWAIT(book.shiftDay(-1));
    QCOMPARE(qRound(book.data()->closingBalance * 100), qRound(today.openingBalance * 100));
    ERP_AWAIT(book.setDate(iso(QDate::currentDate().addDays(-30))));
    // A day without any movements still gives data, with an empty list, and not an error.
    QVERIFY(book.data() && book.data()->entries.isEmpty());
    ERP_AWAIT(book.setDate(QStringLiteral("not a day")));
    QCOMPARE(book.error(), std::optional<QString>(QStringLiteral("日期格式不正确")));
    // The day-closing ledger reads the same day.
    const ApiResult closing = ERP_AWAIT(overview.dailyLedger(QDate::currentDate()));
    // Only the success of the call is checked, not the figures it returns.
    QVERIFY(closing.ok());
}

// The macro creates the application object that the widgets need. The class is declared in this
// source file, so its moc output has to be included here for the Q_OBJECT parts to be built.
QTEST_MAIN(TestDailyLedger)
#include "tst_daily_ledger.moc"
