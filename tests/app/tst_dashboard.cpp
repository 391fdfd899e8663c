/*
 * Runs the dashboard page against a fake server and checks what its cards, month figures and trend
 * chart show. The page starts three reads when it is constructed (the day's figures, the sales
 * trend and the low-stock total), so a test sets its routes first, builds the page and then waits
 * for isLoading() to fall. The main rule under test is that a figure not received appears as a
 * dash or an error, not as zero. Tests about the time before an answer arrives hold it back with a
 * FakeGate and open the gate when they are ready.
 */
#include "app/screens/dashboard/dashboard_page.h"
#include "app/state/dashboard/dashboard_controller.h"
#include "erp_core/api/erp_api_client.h"
#include "erp_core/state/credential_store.h"
#include "erp_core/state/erp_session.h"
#include "erp_core/state/preference_store.h"
#include "erp_test_await.h"
#include "erp_ui/components/erp_empty_state.h"
#include "erp_ui/components/erp_stat_card.h"
#include "fake_server.h"
#include "toast_probe.h"

#include <QChartView>
#include <QJsonArray>
#include <QLabel>
#include <QLineSeries>
#include <QPushButton>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QtTest>

class TestDashboard : public QObject
{
    Q_OBJECT
private slots:
    void threeRequestsAndFigures();
    void figures_data();
    void figures();
    void trendBeyondRangeIsRefused();
    void columns_data();
    void columns();
    void failureIsNeverShownAsZero_data();
    void failureIsNeverShownAsZero();
    void failedRefreshKeepsFiguresAndSaysSo();
    void figuresNeverReadAreDashes();
    void emptyTrendEndsInEmptyState();
    void trendTooltipOnlyOnTheLine();
    void answersAfterThePageWentChangeNothing();
};

namespace {
// A complete surrounding for one page, built anew by each test that needs one. The order of the
// members matters: the client is made from the server, the preferences file lies in the temporary
// folder, and the session refers to client, preferences and credentials, so it comes last and is
// destroyed first.
struct Env {
    FakeServer server;
    QTemporaryDir dir;
    std::unique_ptr<ErpApiClient> api = server.makeClient(2000, 20);
    PreferenceStore prefs{dir.filePath("p.ini")};
    CredentialStore creds{QStringLiteral("tarvic_quarn_test_dashboard"), CredentialStore::Backend::MemoryOnly};
    ErpSession session{*api, prefs, creds};

    void standard(const QJsonObject &dashboard = QJsonObject{{"data", QJsonObject{{"today_sales", 100},
                                                                                  {"today_trend", 12.5},
                                                                                  {"today_orders", 3},
                                                                                  {"receivable_amount", 2000},
                                                                                  {"month_sales", 9000}}}})
    {
        server.onJson("GET", "/dashboard", dashboard);
        // Seven rising amounts, 1 to 7, which the tooltip test uses as known points on a straight
        // line.
        server.onJson("GET", "/dashboard/trend",
                      QJsonObject{{"data", QJsonObject{{"sales", QJsonArray{1, 2, 3, 4, 5, 6, 7}}}}});
        // One row but a total of 17, so a card that counted rows would show 1. Calling standard()
        // again, or setting a route after it, replaces the earlier answer for that path.
        server.onJson("GET", "/stock/low",
                      QJsonObject{{"data", QJsonArray{QJsonObject{{"id", 1}}}}, {"meta", QJsonObject{{"total", 17}}}});
    }
};

// Returns the text as shown, format included, so the tests also fix the separators and decimals.
// The card must exist under that object name.
QString cardValue(QWidget *page, const char *name)
{
    return page->findChild<ErpStatCard *>(name)->value();
}
} // namespace

void TestDashboard::threeRequestsAndFigures()
{
    Env e;
    e.standard();
    DashboardPage page(*e.api, e.session);
    page.resize(1300, 900);
    page.show();
    QTRY_VERIFY(!page.isLoading());
    // Exactly three: a fourth request would mean that something is read twice during the first
    // load.
    QCOMPARE(e.server.requests().size(), 3);
    QCOMPARE(e.server.requestsTo("/dashboard").value(0).query.size(), 0);
    QCOMPARE(e.server.requestsTo("/dashboard/trend").value(0).query, (QMap<QString, QString>{{"days", "7"}}));
    // One row per page is enough, because the card needs the total and not the rows.
    QCOMPARE(e.server.requestsTo("/stock/low").value(0).query, (QMap<QString, QString>{{"per_page", "1"}}));
    QCOMPARE(cardValue(&page, "dashboard_card_sales"), QStringLiteral("100.00"));
    QCOMPARE(cardValue(&page, "dashboard_card_orders"), QStringLiteral("3"));
    QCOMPARE(cardValue(&page, "dashboard_card_receivable"), QStringLiteral("2,000.00"));
    QCOMPARE(cardValue(&page, "dashboard_card_low_stock"), QStringLiteral("17")); // the server's total
    QCOMPARE(page.findChild<ErpStatCard *>("dashboard_card_sales")->deltaText(), QStringLiteral("+12.5%"));
    QCOMPARE(page.findChild<QLabel *>("dashboard_month_0")->text(), QStringLiteral("9,000.00"));
    // The average ticket: sales of 100 over 3 orders is 33.33.
    QCOMPARE(page.findChild<QLabel *>("dashboard_month_1")->text(), QStringLiteral("33.33"));
    QCOMPARE(page.findChild<QLabel *>("dashboard_month_2")->text(), QStringLiteral("2,000.00"));
    QCOMPARE(page.trend().size(), 7);
    QVERIFY(page.findChild<QWidget *>("dashboard_trend_chart")->isVisible());
    // The refresh runs the three again; it is disabled while they run.
    auto *refresh = page.findChild<QPushButton *>("dashboard_refresh");
    QVERIFY(refresh->isEnabled());
    QTest::mouseClick(refresh, Qt::LeftButton);
    // Checked right after the click, before the event loop runs again, so the button must be
    // disabled within the click itself. That leaves no gap in which a second click could start
    // another round.
    QVERIFY(!refresh->isEnabled());
    QTRY_VERIFY(refresh->isEnabled());
    QCOMPARE(e.server.requests().size(), 6);
}

// Each row gives the raw answer and the five texts expected from it: sales, orders, average,
// receivable and month. A field that is missing from the answer shows as zero, which is different
// from an answer that never came.
void TestDashboard::figures_data()
{
    QTest::addColumn<QByteArray>("dashboard");
    QTest::addColumn<QString>("sales");
    QTest::addColumn<QString>("orders");
    QTest::addColumn<QString>("average");
    QTest::addColumn<QString>("receivable");
    QTest::addColumn<QString>("month");
    // With no orders the average is 0.00 instead of the result of a division by zero.
    QTest::newRow("no orders") << QByteArray(R"({"data":{"today_sales":50,"today_orders":0}})") << "50.00"
                               << "0"
                               << "0.00"
                               << "0.00"
                               << "0.00";
    // Numbers sent as text are read like numbers: 88.5 over 2 orders gives 44.25.
    QTest::newRow("sales as text") << QByteArray(R"({"data":{"today_sales":"88.5","today_orders":"2"}})") << "88.50"
                                   << "2"
                                   << "44.25"
                                   << "0.00"
                                   << "0.00";
    // Without a "data" wrapper the fields are taken from the top level, and "receivable" is
    // accepted for the receivable amount. The average is 10 / 4 = 2.50.
    QTest::newRow("top level") << QByteArray(R"({"today_sales":10,"today_orders":4,"receivable":7})") << "10.00"
                               << "4"
                               << "2.50"
                               << "7.00"
                               << "0.00";
    // A text without a number, a boolean and a null each count as zero; in particular, true does
    // not become one order.
    QTest::newRow("not numbers")
        << QByteArray(R"({"data":{"today_sales":"abc","today_orders":true,"receivable_amount":null}})") << "0.00"
        << "0"
        << "0.00"
        << "0.00"
        << "0.00";
    // Beyond an int: counted, never cast into one.
    QTest::newRow("orders beyond an int")
        << QByteArray(R"({"data":{"today_sales":100,"today_orders":3e9}})") << "100.00"
        << "3000000000"
        << "0.00"
        << "0.00"
        << "0.00";
    // Beyond what can be shown to the cent: a dash, not a 300-digit figure.
    QTest::newRow("figures beyond range") << QByteArray(R"({"data":{"today_sales":1e308,"today_orders":1e308,)"
                                                        R"("receivable_amount":-1e300,"month_sales":"1e15"}})")
                                          << "—"
                                          << "—"
                                          << "—"
                                          << "—"
                                          << "—";
    // One figure out of range does not spoil the others: the orders still read 4. The average is a
    // dash as well, because it is built on the sales that cannot be shown.
    QTest::newRow("sales beyond range") << QByteArray(R"({"data":{"today_sales":2e13,"today_orders":4}})") << "—"
                                        << "4"
                                        << "—"
                                        << "0.00"
                                        << "0.00";
}

void TestDashboard::figures()
{
    QFETCH(QByteArray, dashboard);
    QFETCH(QString, sales);
    QFETCH(QString, orders);
    QFETCH(QString, average);
    QFETCH(QString, receivable);
    QFETCH(QString, month);
    Env e;
    e.standard(QJsonDocument::fromJson(dashboard).object());
    DashboardPage page(*e.api, e.session);
    page.show();
    QTRY_VERIFY(!page.isLoading());
    QCOMPARE(cardValue(&page, "dashboard_card_sales"), sales);
    QCOMPARE(cardValue(&page, "dashboard_card_orders"), orders);
    QCOMPARE(page.averageTicketText(), average);
    // The average appears in two places, and both must agree with the expected text.
    QCOMPARE(page.findChild<QLabel *>("dashboard_month_1")->text(), average);
    QCOMPARE(cardValue(&page, "dashboard_card_receivable"), receivable);
    QCOMPARE(page.findChild<QLabel *>("dashboard_month_0")->text(), month);
}

void TestDashboard::trendBeyondRangeIsRefused()
{
    Env e;
    e.standard();
    // Set after standard(), so it replaces the trend alone and leaves the other two answers good.
    e.server.onJson("GET", "/dashboard/trend", QJsonObject{{"data", QJsonObject{{"sales", QJsonArray{1, 1e308, 3}}}}});
    DashboardPage page(*e.api, e.session);
    page.show();
    QTRY_VERIFY(!page.isLoading());
    auto *msg = page.findChild<QLabel *>("dashboard_trend_message");
    QTRY_VERIFY(msg->isVisible());
    QCOMPARE(msg->text(), QStringLiteral("数据格式错误：销售趋势中的金额超出可显示的范围"));
    QVERIFY(page.findChild<QPushButton *>("dashboard_trend_retry")->isVisible());
    // One amount out of range refuses the whole series. Keeping 1 and 3 would draw a line with a
    // day missing and no sign of it.
    QVERIFY(page.trend().isEmpty());
    QCOMPARE(cardValue(&page, "dashboard_card_sales"), QStringLiteral("100.00")); // the other figures stand
}

// The rows stand on either side of both breakpoints: 800 is the first width with two columns and
// 1200 the first with four.
void TestDashboard::columns_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("columns");
    QTest::newRow("1199") << 1199 << 2;
    QTest::newRow("1200") << 1200 << 4;
    QTest::newRow("799") << 799 << 1;
    QTest::newRow("800") << 800 << 2;
}

void TestDashboard::columns()
{
    QFETCH(int, width);
    QFETCH(int, columns);
    QCOMPARE(DashboardPage::columnsFor(width), columns);
    // The other rows only test the calculation. The laid-out page below is built for the one width
    // whose card sizes are worked out here.
    if (width != 1200)
        return;
    // At 1200 the cards are (1200 − 36) / 4 = 291 wide.
    Env e;
    e.standard();
    DashboardPage page(*e.api, e.session);
    page.show();
    QWidget *row = page.findChild<QWidget *>("dashboard_cards");
    // The width is forced on the row of cards and not on the page, so the page's margins do not
    // enter into the sum.
    row->setFixedWidth(1200);
    QTRY_COMPARE(page.findChild<ErpStatCard *>("dashboard_card_sales")->width(), 291);
    // Three gaps of 12 make up the 36, so the fourth card starts after three cards and three gaps,
    // at 909.
    QCOMPARE(page.findChild<ErpStatCard *>("dashboard_card_low_stock")->x(), 3 * (291 + 12));
}

void TestDashboard::failureIsNeverShownAsZero_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body"); // a 200 answer that cannot be read
    QTest::newRow("403") << 403 << QByteArray();
    QTest::newRow("500") << 500 << QByteArray();
    // Status 0 is not an HTTP status but a sign to the handler below to drop the connection in the
    // middle of the body.
    QTest::newRow("dropped") << 0 << QByteArray();
    QTest::newRow("cut short") << 200 << QByteArray(R"({"data":{"today_sales":18650.8,"today_ord)");
    // Valid JSON by its grammar, but 1e400 is beyond the largest double, about 1.8e308. It must be
    // refused like broken text instead of turning into infinity or zero.
    QTest::newRow("number beyond a double") << 200 << QByteArray(R"({"data":{"today_sales":1e400}})");
}

void TestDashboard::failureIsNeverShownAsZero()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    Env e;
    e.standard();
    // One handler serves all the rows: status 0 cuts the connection, a given body is sent as it
    // stands, and the remaining rows get a JSON message with their status.
    e.server.on("GET", "/dashboard", [status, body](const FakeRequest &) {
        if (status == 0) {
            FakeResponse r = FakeResponse::json(QJsonObject{{"data", QString(100, 'x')}});
            r.dropMidBody = true;
            return r;
        }
        if (!body.isEmpty())
            return FakeResponse::raw(body, "application/json", status);
        return FakeResponse::json(QJsonObject{{"message", "订阅已到期"}}, status);
    });
    DashboardPage page(*e.api, e.session);
    page.show();
    QTRY_VERIFY_WITH_TIMEOUT(!page.isLoading(), 5000);
    auto *err = page.findChild<ErpEmptyState *>("dashboard_error");
    QVERIFY(err->isVisible());
    QCOMPARE(err->title(), QStringLiteral("数据加载失败"));
    QVERIFY(!err->message().isEmpty());
    // For the unreadable 200 answers the exact text is known. The other rows only have to say
    // something, as checked above.
    if (!body.isEmpty())
        QCOMPARE(err->message(), QStringLiteral("数据格式错误：响应内容不是有效的 JSON"));
    QVERIFY(err->showsAction() || err->actionButton());
    // The error takes the place of the cards, so no figure is left visible beside it.
    QVERIFY(!page.findChild<ErpStatCard *>("dashboard_card_sales")->isVisible());
    // "重试" loads again and, once the server answers, shows the figures.
    e.standard();
    QVERIFY(err->actionButton());
    QCOMPARE(err->actionButton()->text(), QStringLiteral("重试"));
    QTest::mouseClick(err->actionButton(), Qt::LeftButton);
    // Both conditions are needed, because either could hold for a moment while the new load is
    // still under way.
    QTRY_VERIFY(!page.error().has_value() && !page.isLoading());
    QCOMPARE(cardValue(&page, "dashboard_card_sales"), QStringLiteral("100.00"));
}

void TestDashboard::figuresNeverReadAreDashes()
{
    Env e;
    e.standard();
    // While the gate is closed the request has reached the server but has no answer, which keeps
    // the page in its first load for as long as the checks take.
    FakeGate gate;
    const QJsonObject answer = QJsonObject{
        {"data", QJsonObject{{"today_sales", 100}, {"today_trend", 12.5}, {"today_orders", 3}, {"month_sales", 9000}}}};
    e.server.on("GET", "/dashboard",
                [&gate, answer](const FakeRequest &) { return FakeResponse::json(answer).heldBy(&gate); });
    DashboardPage page(*e.api, e.session);
    page.resize(1300, 900);
    page.show();
    // While the first load runs: no "0.00", no "+0.0% 较昨日".
    QTRY_COMPARE(e.server.count("/dashboard"), 1);
    // Confirms that the answer is still held, so that the dashes below are those of a running
    // load.
    QVERIFY(page.isLoading());
    for (const char *name : {"dashboard_month_0", "dashboard_month_1", "dashboard_month_2"})
        QCOMPARE(page.findChild<QLabel *>(name)->text(), QStringLiteral("—"));
    QCOMPARE(cardValue(&page, "dashboard_card_sales"), QStringLiteral("—"));
    QCOMPARE(page.findChild<ErpStatCard *>("dashboard_card_sales")->deltaText(), QStringLiteral("—"));
    gate.open();
    QTRY_VERIFY(!page.isLoading());
    QCOMPARE(page.findChild<QLabel *>("dashboard_month_0")->text(), QStringLiteral("9,000.00"));
    QCOMPARE(page.findChild<ErpStatCard *>("dashboard_card_sales")->deltaText(), QStringLiteral("+12.5%"));

    // An answer without the day's record (an empty 204) is a failure, never a day of zeros.
    e.server.on("GET", "/dashboard", [](const FakeRequest &) { return FakeResponse::empty(204); });
    // A second page is needed because the first already has figures and would keep them when a
    // later load fails.
    DashboardPage empty(*e.api, e.session);
    empty.show();
    QTRY_VERIFY(!empty.isLoading());
    QVERIFY(empty.error().has_value());
    QCOMPARE(*empty.error(), QStringLiteral("数据格式错误：响应中没有记录"));
}

void TestDashboard::failedRefreshKeepsFiguresAndSaysSo()
{
    Env e;
    e.standard();
    QWidget window;
    new ErpToastHost(&window);
    // The page belongs to the window, which was declared after the Env and so is destroyed before
    // the client and session that the page refers to.
    auto *page = new DashboardPage(*e.api, e.session, &window);
    window.show();
    QTRY_VERIFY(!page->isLoading());
    e.server.onJson("GET", "/dashboard", QJsonObject{{"message", "x"}}, 500);
    QTest::mouseClick(page->findChild<QPushButton *>("dashboard_refresh"), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!page->isLoading(), 8000);
    QCOMPARE(cardValue(page, "dashboard_card_sales"), QStringLiteral("100.00"));
    // error() stays empty here, although the same failure on a first load fills it: with figures
    // already on show, the error panel would hide good data. The toast carries the news instead.
    QVERIFY(!page->error());
    // The server's own message for this 500, "x", is not shown; the user gets a general text.
    QCOMPARE(ToastProbe::lastText(page), QStringLiteral("服务暂时不可用，请稍后重试"));
}

void TestDashboard::emptyTrendEndsInEmptyState()
{
    Env e;
    e.standard();
    // An empty list is a proper answer, so the chart gives way to "暂无数据" and not to an error.
    e.server.onJson("GET", "/dashboard/trend", QJsonObject{{"data", QJsonObject{{"sales", QJsonArray{}}}}});
    DashboardPage page(*e.api, e.session);
    page.show();
    QTRY_VERIFY(!page.isLoading());
    auto *msg = page.findChild<QLabel *>("dashboard_trend_message");
    QTRY_VERIFY(msg->isVisible());
    QCOMPARE(msg->text(), QStringLiteral("暂无数据"));
    QVERIFY(!page.findChild<QWidget *>("dashboard_trend_chart")->isVisible());
}

void TestDashboard::trendTooltipOnlyOnTheLine()
{
    Env e;
    e.standard(); // 1 … 7, rising
    DashboardPage page(*e.api, e.session);
    page.resize(1300, 900);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    QTRY_VERIFY(!page.isLoading());
    auto *view = page.findChild<QChartView *>("dashboard_trend_chart");
    // The points below are mapped through the chart's plot area, so the chart must have its real
    // size before the cases are built.
    QTRY_VERIFY(view->isVisible() && view->chart()->plotArea().width() > 100);
    QLineSeries *line = nullptr;
    // The chart may hold other series besides the line, such as the fill under it, so the line is
    // picked out by its type.
    for (QAbstractSeries *s : view->chart()->series())
        if (s->type() == QAbstractSeries::SeriesTypeLine)
            line = static_cast<QLineSeries *>(s);
    QVERIFY(line);
    // Turns a day index and an amount into a position in the view: from data to chart coordinates,
    // then to the viewport's.
    const auto at = [&](double x, double y) {
        return view->mapFromScene(view->chart()->mapToPosition(QPointF(x, y), line));
    };
    auto *tip = view->findChild<QLabel *>("dashboard_trend_tip");
    QVERIFY(tip);
    // A hidden label may keep its last text, so it is read as empty unless it is visible.
    const auto shownTip = [&] { return tip->isVisible() ? tip->text() : QString(); };
    struct Case {
        const char *name;
        QPoint pos;
        QString tip;
    };
    // Day index x carries the amount x + 1, so (3, 4) is a point and (4.2, 5.2) lies on the line,
    // where the nearer day 4 gives ¥5.00. At (1, 6) the line is down at 2, and at (5, 2) it is up
    // at 6, so both miss. Three pixels off still counts as a hit. Hits and misses follow each
    // other so that a tooltip left over from the case before is noticed.
    const QList<Case> cases{
        {"on the fourth point", at(3, 4), QStringLiteral("¥4.00")},
        {"far above the line", at(1, 6), QString()},
        {"on the line between two days", at(4.2, 5.2), QStringLiteral("¥5.00")},
        {"below the line, over the fill", at(5, 2), QString()},
        {"3 px off the line", at(2, 3) + QPoint(0, 3), QStringLiteral("¥3.00")},
        {"on the last point", at(6, 7), QStringLiteral("¥7.00")},
        {"in the left margin", QPoint(2, view->height() / 2), QString()},
    };
    for (const Case &c : cases) {
        // At once: a value that lingers after the pointer left the line reads as the day under it.
        QTest::mouseMove(view->viewport(), c.pos);
        QVERIFY2(shownTip() == c.tip, qPrintable(QStringLiteral("%1: \"%2\"").arg(c.name, shownTip())));
    }
}

void TestDashboard::answersAfterThePageWentChangeNothing()
{
    Env e;
    e.standard();
    FakeGate gate;
    e.server.on("GET", "/dashboard", [&gate](const FakeRequest &) {
        return FakeResponse::json(QJsonObject{{"data", QJsonObject{{"today_sales", 1}}}}).heldBy(&gate);
    });
    auto *page = new DashboardPage(*e.api, e.session);
    // The QPointer turns null when the controller is destroyed, which lets the test see that it
    // went together with the page.
    QPointer<DashboardController> figures = page->controller();
    int changes = 0;
    connect(figures, &DashboardController::changed, this, [&changes] { ++changes; });
    // Waits until the request is really out. Deleting the page earlier would test a page whose
    // read had not yet begun.
    QTRY_COMPARE(e.server.count("/dashboard"), 1);
    QVERIFY(page->isLoading());
    // The page goes while its three reads are out; their answers land on nothing.
    delete page;
    QVERIFY(!figures);
    gate.open();
    // Nothing signals that an ignored answer has arrived, so the test gives the event loop a fixed
    // time to deliver it.
    QTest::qWait(100);
    QCOMPARE(changes, 0);

    // A controller disposed while it reads takes no answer and says nothing.
    FakeGate second;
    e.server.on("GET", "/dashboard", [&second](const FakeRequest &) {
        return FakeResponse::json(QJsonObject{{"data", QJsonObject{{"today_sales", 1}}}}).heldBy(&second);
    });
    DashboardController controller(*e.api);
    int told = 0;
    connect(&controller, &DashboardController::changed, this, [&told] { ++told; });
    auto load = controller.load();
    // load() has already told its listeners once before it is awaited, so the count of 1 is the
    // starting point for the check after disposal.
    QCOMPARE(told, 1); // loading
    // Disposed before the gate opens, so the answer is certain to find the controller already
    // closed.
    controller.dispose();
    second.open();
    // The load must still come to an end after disposal, or whoever awaits it would hang. It ends
    // without a further signal and without marking the figures as read.
    ERP_AWAIT(std::move(load));
    QCOMPARE(told, 1);
    QVERIFY(!controller.figuresRead());
}

QTEST_MAIN(TestDashboard)
#include "tst_dashboard.moc"
