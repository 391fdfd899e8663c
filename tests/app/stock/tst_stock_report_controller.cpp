/*
 * Tests the ABC, turnover and dead-stock reports from their JSON readers up to the controller that
 * loads and filters them. The parsing and level cases call the readers directly, while the later
 * ones run StockReportController through an ErpApiClient against a FakeServer. Both kinds share
 * the JSON fixtures below, so changing a number there moves expectations in several tests. Server,
 * client and controller are built anew for each case and taken down in reverse order. A load is
 * awaited before its report, error text or signals are examined, except where the overlap of loads
 * is the point.
 */
#include "app/state/stock/stock_report_controller.h"
#include "erp_core/api/erp_api_client.h"
#include "erp_test_await.h"
#include "fake_server.h"

#include <QJsonArray>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

// The three enums are used as test data columns, which requires them to be known to the meta type
// system.
Q_DECLARE_METATYPE(AbcClass)
Q_DECLARE_METATYPE(TurnoverLevel)
Q_DECLARE_METATYPE(DeadStockLevel)

class TestStockReportController : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void classParsing_data();
    void classParsing();
    void turnoverLevelsAtTheirEdges_data();
    void turnoverLevelsAtTheirEdges();
    void deadStockLevelsAtTheirEdges_data();
    void deadStockLevelsAtTheirEdges();
    void readersTakeKeysAndFallbacks();
    void answerThatIsNoObjectIsRefused_data();
    void answerThatIsNoObjectIsRefused();
    void topLevelKeysAreReadAsTheReport();
    void refreshAllSendsThreeAndALoadRunsOnce();
    void failedReloadKeepsTheReportAndSaysSo();
    void localFiltersSendNothing();

private:
    // Declared in order of dependence: the client is made by the server and the controller takes a
    // reference to the client. Members are destroyed in reverse, so the controller goes first here
    // too.
    std::unique_ptr<FakeServer> m_server;
    std::unique_ptr<ErpApiClient> m_api;
    std::unique_ptr<StockReportController> m_c;
};

namespace {
// Holds irregular values on purpose: a slug with blanks, a text among the categories, a quantity
// sent as text, items without a category and the unlisted class "D". The item values 800, 150 and
// 50 add up to the grand total of 1000.
QJsonObject abcJson()
{
    return QJsonObject{
        {"grand_total", 1000},
        {"total_count", 3},
        {"total_qty", 99},
        {"categories", QJsonArray{QJsonObject{{"slug", "A"}, {"count", 1}, {"value", 800}, {"pct", 80}},
                                  QJsonObject{{"slug", " b "}, {"count", 1}, {"value", 150}, {"pct", 15}}, "junk"}},
        {"items", QJsonArray{QJsonObject{{"rank", 1},
                                         {"name", "新疆灰枣"},
                                         {"spec", "500g"},
                                         {"barcode", "69AB01"},
                                         {"category", QJsonObject{{"name", "Abc干果"}}},
                                         {"total_qty", "40"},
                                         {"total_value", 800},
                                         {"abc", "a"}},
                             QJsonObject{{"rank", 2}, {"name", "葡萄干"}, {"total_value", 150}, {"abc", "B"}},
                             QJsonObject{{"rank", 3}, {"name", "巴旦木"}, {"total_value", 50}, {"abc", "D"}}}}};
}

// One row for each case the slow filter must tell apart: 1.5 as text is slow, a missing turnover
// is stagnant and 8 is fast.
QJsonObject turnoverJson()
{
    return QJsonObject{
        {"total_turnover", 4},
        {"total_cogs", 4000},
        {"total_avg_inventory", 1000},
        {"items", QJsonArray{QJsonObject{{"name", "干果"}, {"turnover", "1.5"}}, QJsonObject{{"name", "饮料"}},
                             QJsonObject{{"name", "零食"}, {"turnover", 8}}}}};
}

// The word 礼盒 is the category of the first row and the barcode of the second. A keyword search
// that also looked at barcodes would find two rows instead of one.
QJsonObject deadJson()
{
    return QJsonObject{
        {"total_count", 2},
        {"items",
         QJsonArray{
             QJsonObject{{"name", "核桃礼盒"}, {"spec", "2kg"}, {"category_name", "礼盒"}, {"total_value", 12000}},
             QJsonObject{{"name", "杏干"}, {"category_name", "干果"}, {"barcode", "礼盒"}, {"total_value", 500}}}}};
}

// Wraps each report in "data". A test that needs another answer registers the same path again
// afterwards, and the later answer takes effect.
void serveAll(FakeServer &s)
{
    s.onJson("GET", "/stock/analysis/abc", QJsonObject{{"data", abcJson()}});
    s.onJson("GET", "/stock/analysis/turnover", QJsonObject{{"data", turnoverJson()}});
    s.onJson("GET", "/stock/analysis/dead", QJsonObject{{"data", deadJson()}});
}
} // namespace

void TestStockReportController::init()
{
    m_server = std::make_unique<FakeServer>();
    m_api = m_server->makeClient(2000, 20);
    m_c = std::make_unique<StockReportController>(*m_api);
}

void TestStockReportController::cleanup()
{
    // The controller goes first because it refers to the client. The short wait then runs the
    // event loop, so work still queued can finish while client and server exist.
    m_c.reset();
    QTest::qWait(20);
    m_api.reset();
    m_server.reset();
}

void TestStockReportController::classParsing_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<AbcClass>("cls");
    QTest::newRow("A") << "A" << AbcClass::a;
    QTest::newRow("lower b") << "b" << AbcClass::b;
    QTest::newRow("blanks") << "  c " << AbcClass::c;
    QTest::newRow("empty") << "" << AbcClass::unknown;
    QTest::newRow("other letter") << "D" << AbcClass::unknown;
    // The whole text must be one class letter; "AB" is not read as A.
    QTest::newRow("longer") << "AB" << AbcClass::unknown;
}

void TestStockReportController::classParsing()
{
    QFETCH(QString, text);
    QFETCH(AbcClass, cls);
    QCOMPARE(abcClassParse(text), cls);
    // The group reader must agree with the parser on the same text, blanks and case included.
    QCOMPARE(AbcGroup::fromJson(QJsonObject{{"slug", text}}).cls, cls);
}

void TestStockReportController::turnoverLevelsAtTheirEdges_data()
{
    QTest::addColumn<QJsonValue>("turnover");
    QTest::addColumn<TurnoverLevel>("level");
    QTest::addColumn<double>("days"); // -1: none
    QTest::newRow("negative") << QJsonValue(-1) << TurnoverLevel::stagnant << -1.0;
    QTest::newRow("zero") << QJsonValue(0) << TurnoverLevel::stagnant << -1.0;
    // Undefined stands for a row without the key, which the test builds by leaving it out.
    QTest::newRow("absent") << QJsonValue(QJsonValue::Undefined) << TurnoverLevel::stagnant << -1.0;
    QTest::newRow("NaN text is refused") << QJsonValue("NaN") << TurnoverLevel::stagnant << -1.0;
    QTest::newRow("text 1.5") << QJsonValue("1.5") << TurnoverLevel::slow << 365 / 1.5;
    QTest::newRow("1.99") << QJsonValue(1.99) << TurnoverLevel::slow << 365 / 1.99;
    // Both ends of the normal range belong to it: 1.99 is still slow, 2 and 6 are normal and 6.01
    // is fast. Days per turn are 365 divided by the turnover, so 2 gives 182.5.
    QTest::newRow("2") << QJsonValue(2) << TurnoverLevel::normal << 182.5;
    QTest::newRow("6") << QJsonValue(6) << TurnoverLevel::normal << 365 / 6.0;
    QTest::newRow("6.01") << QJsonValue(6.01) << TurnoverLevel::fast << 365 / 6.01;
}

void TestStockReportController::turnoverLevelsAtTheirEdges()
{
    QFETCH(QJsonValue, turnover);
    QFETCH(TurnoverLevel, level);
    QFETCH(double, days);
    QJsonObject row{{"name", "干果"}};
    if (!turnover.isUndefined())
        row.insert("turnover", turnover);
    const TurnoverRow r = TurnoverRow::fromJson(row);
    QCOMPARE(r.level(), level);
    const std::optional<double> d = daysPerTurn(r.turnover);
    // A turnover of 0 or less has no days per turn, and the empty optional avoids a division by 0.
    // The −1 in the table only marks that case.
    QCOMPARE(d.has_value(), days >= 0);
    if (d)
        QCOMPARE(*d, days);
}

void TestStockReportController::deadStockLevelsAtTheirEdges_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<DeadStockLevel>("level");
    // Each limit belongs to the higher level: 10000 is severe and 9999.99 moderate, 1000 is
    // moderate and 999.99 minor.
    QTest::newRow("10000") << 10000.0 << DeadStockLevel::severe;
    QTest::newRow("9999.99") << 9999.99 << DeadStockLevel::moderate;
    QTest::newRow("1000") << 1000.0 << DeadStockLevel::moderate;
    QTest::newRow("999.99") << 999.99 << DeadStockLevel::minor;
    QTest::newRow("0") << 0.0 << DeadStockLevel::minor;
}

void TestStockReportController::deadStockLevelsAtTheirEdges()
{
    QFETCH(double, value);
    QFETCH(DeadStockLevel, level);
    QCOMPARE(DeadStockRow::fromJson(QJsonObject{{"total_value", value}}).level(), level);
}

void TestStockReportController::readersTakeKeysAndFallbacks()
{
    const AbcReport abc = AbcReport::fromJson(abcJson());
    QCOMPARE(abc.grandTotal, 1000.0);
    QCOMPARE(abc.totalCount, 3);
    QCOMPARE(abc.groups.size(), 2); // the text element is skipped
    QCOMPARE(abc.groups[1].cls, AbcClass::b);
    QCOMPARE(abc.groups[1].share, 15.0);
    QCOMPARE(abc.items.size(), 3);
    QCOMPARE(abc.items[0].categoryName, QStringLiteral("Abc干果"));
    QCOMPARE(abc.items[0].totalQty, 40.0);
    QCOMPARE(abc.items[0].cls, AbcClass::a);
    QCOMPARE(abc.items[1].categoryName, QString());
    // An unlisted class keeps its item in the report, under the label for unclassified goods, so
    // the list still has three items.
    QCOMPARE(abc.items[2].cls, AbcClass::unknown);
    QCOMPARE(abcClassLabel(abc.items[2].cls), QStringLiteral("未分类"));
    // The share is a percentage of the grand total: 800 of 1000 gives 80.
    QCOMPARE(abc.shareOf(abc.items[0]), 80.0);
    QVERIFY(!abc.group(AbcClass::c));
    // An empty report has no grand total to divide by, and the share is then 0 instead of infinity
    // or NaN.
    QCOMPARE(AbcReport{}.shareOf(abc.items[0]), 0.0);

    // A text or a number where a list belongs gives empty lists, not a failure.
    const AbcReport notLists = AbcReport::fromJson(QJsonObject{{"items", "x"}, {"categories", 3}});
    QVERIFY(notLists.items.isEmpty() && notLists.groups.isEmpty());

    const TurnoverReport t = TurnoverReport::fromJson(turnoverJson());
    QCOMPARE(t.rows.size(), 3);
    QCOMPARE(t.totalTurnover, 4.0);
    QCOMPARE(t.totalAvgInventory, 1000.0);

    const DeadStockReport d = DeadStockReport::fromJson(deadJson());
    QCOMPARE(d.totalCount, 2);
    // 12000 + 500, of which only the first reaches the severe limit of 10000.
    QCOMPARE(d.totalTiedValue(), 12500.0);
    QCOMPARE(d.severeCount(), 1);
    QCOMPARE(DeadStockReport{}.totalTiedValue(), 0.0);
}

void TestStockReportController::answerThatIsNoObjectIsRefused_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::newRow("data holds a list") << QByteArray(R"({"data":[{"name":"x"}]})");
    // The list holds an object that looks like a report, but it must not be unwrapped.
    QTest::newRow("body is a list") << QByteArray(R"([{"items":[]}])");
    QTest::newRow("data is a text") << QByteArray(R"({"data":"none"})");
}

void TestStockReportController::answerThatIsNoObjectIsRefused()
{
    QFETCH(QByteArray, body);
    // A good answer comes first, so that there is a report to lose when the second load is
    // refused.
    m_server->onJson("GET", "/stock/analysis/dead", QJsonObject{{"data", deadJson()}});
    ERP_AWAIT(m_c->loadDead());
    QVERIFY(m_c->dead());
    m_server->on("GET", "/stock/analysis/dead",
                 [body](const FakeRequest &) { return FakeResponse::raw(body, "application/json"); });
    // Created after the good load, so it counts only what the refused one emits.
    QSignalSpy failed(m_c.get(), &StockReportController::reloadFailed);
    ERP_AWAIT(m_c->loadDead());
    // Refused here, or by the client already ("data" a text).
    QVERIFY(m_c->error(StockReportController::Report::dead).value_or(QString()).startsWith(QStringLiteral("数据格式")));
    QCOMPARE(m_c->dead()->rows.size(), 2); // the earlier report stays
    QCOMPARE(failed.size(), 1);
}

void TestStockReportController::topLevelKeysAreReadAsTheReport()
{
    // Sent without the "data" wrapper: the body itself is then the report.
    m_server->onJson("GET", "/stock/analysis/turnover", turnoverJson());
    ERP_AWAIT(m_c->loadTurnover());
    QVERIFY(m_c->turnover());
    QCOMPARE(m_c->turnover()->rows.size(), 3);
    QVERIFY(!m_c->error(StockReportController::Report::turnover));
    // "data": null reads the body too.
    QJsonObject withNull = turnoverJson();
    withNull.insert("data", QJsonValue::Null);
    // Differs from the 4 of the first answer, so the check below proves that the second body was
    // read and the earlier report was not just kept.
    withNull.insert("total_turnover", 5);
    m_server->onJson("GET", "/stock/analysis/turnover", withNull);
    ERP_AWAIT(m_c->loadTurnover());
    QCOMPARE(m_c->turnover()->totalTurnover, 5.0);
}

void TestStockReportController::refreshAllSendsThreeAndALoadRunsOnce()
{
    serveAll(*m_server);
    // The delay keeps the turnover load running after the other two have ended, which gives the
    // test time to start a second one.
    m_server->on("GET", "/stock/analysis/turnover", [](const FakeRequest &) {
        return FakeResponse::json(QJsonObject{{"data", turnoverJson()}}).delayed(300);
    });
    // A QCoro task starts running when it is called and not when it is awaited, so the loading
    // flags can be checked on the next line. The task is kept to be awaited later.
    QCoro::Task<void> all = m_c->refreshAll();
    QVERIFY(m_c->loading(StockReportController::Report::abc));
    QVERIFY(m_c->anyLoading());
    // A second load while one runs returns at once and sends nothing.
    ERP_AWAIT(m_c->loadTurnover());
    // Polls while the event loop runs, since these two answers arrive at times of their own.
    QTRY_VERIFY(m_c->abc() && m_c->dead());
    QVERIFY(m_c->anyLoading()); // the turnover still runs
    ERP_AWAIT(std::move(all));
    QVERIFY(!m_c->anyLoading());
    QCOMPARE(m_server->count("/stock/analysis/abc"), 1);
    // Still one request although the load was called twice: once by refreshAll and once directly.
    QCOMPARE(m_server->count("/stock/analysis/turnover"), 1);
    QCOMPARE(m_server->count("/stock/analysis/dead"), 1);
    QVERIFY(m_server->requestsTo("/stock/analysis/abc").first().query.isEmpty());
}

void TestStockReportController::failedReloadKeepsTheReportAndSaysSo()
{
    serveAll(*m_server);
    QSignalSpy failed(m_c.get(), &StockReportController::reloadFailed);
    // The message in the body of the failed answer is what the controller reports as its error.
    m_server->onJson("GET", "/stock/analysis/abc", QJsonObject{{"message", "库存服务维护中"}}, 422);
    ERP_AWAIT(m_c->loadAbc());
    QVERIFY(!m_c->abc());
    QCOMPARE(m_c->error(StockReportController::Report::abc), QStringLiteral("库存服务维护中"));
    QCOMPARE(failed.size(), 0); // nothing held: the tab shows the failure in place

    m_server->onJson("GET", "/stock/analysis/abc", QJsonObject{{"data", abcJson()}});
    ERP_AWAIT(m_c->loadAbc());
    QVERIFY(m_c->abc());
    // A load that succeeds clears the error left by the one before.
    QVERIFY(!m_c->error(StockReportController::Report::abc));

    // The same failure again, now with a report held: the report stays, and the signal carries the
    // message because the tab still shows the old figures.
    m_server->onJson("GET", "/stock/analysis/abc", QJsonObject{{"message", "库存服务维护中"}}, 422);
    ERP_AWAIT(m_c->loadAbc());
    QCOMPARE(m_c->abc()->items.size(), 3);
    QCOMPARE(failed.size(), 1);
    QCOMPARE(failed.first().first().toString(), QStringLiteral("库存服务维护中"));
}

void TestStockReportController::localFiltersSendNothing()
{
    serveAll(*m_server);
    ERP_AWAIT(m_c->refreshAll());
    // Drops the three requests of refreshAll, so the count at the end covers the filters alone.
    m_server->clearLog();
    QSignalSpy changed(m_c.get(), &StockReportController::changed);

    // Trimmed and lower-cased; a barcode matches, a category name does not.
    m_c->searchAbc(QStringLiteral("  AB0 "));
    // The keyword becomes "ab0" and is found in the barcode 69AB01, whose case is ignored as well.
    QCOMPARE(m_c->filteredAbcItems().size(), 1);
    m_c->searchAbc(QStringLiteral("abc干果"));
    // The first item's category is Abc干果, so a search that included categories would find it here.
    QCOMPARE(m_c->filteredAbcItems().size(), 0);
    m_c->searchAbc(QStringLiteral("abc干果")); // the same text: no notification
    // Three searches, two notifications.
    QCOMPARE(changed.size(), 2);
    m_c->clearAbcFilters();
    QCOMPARE(m_c->filteredAbcItems().size(), 3);

    m_c->setClassFilter(AbcClass::a);
    QCOMPARE(m_c->filteredAbcItems().size(), 1);
    m_c->setClassFilter(AbcClass::b);
    QCOMPARE(m_c->filteredAbcItems().first().name, QStringLiteral("葡萄干"));
    // The count is taken here rather than fixed, because the steps above notify too.
    const int before = changed.size();
    m_c->setClassFilter(AbcClass::b);
    QCOMPARE(changed.size(), before);
    // No value means no class filter, which is not the same as filtering for AbcClass::unknown.
    m_c->setClassFilter(std::nullopt);
    QCOMPARE(m_c->filteredAbcItems().size(), 3);

    m_c->setOnlySlow(true);
    QCOMPARE(m_c->turnoverRows().size(), 2); // slow 1.5 and stagnant without a turnover

    // The dead-stock keyword matches a category name but not a barcode.
    m_c->searchDead(QStringLiteral(" 礼盒 "));
    QCOMPARE(m_c->filteredDeadItems().size(), 1);
    QCOMPARE(m_c->filteredDeadItems().first().name, QStringLiteral("核桃礼盒"));
    QCOMPARE(m_c->dead()->totalTiedValue(), 12500.0); // the figures count every row
    // The keyword is kept as typed, blanks included, and trimmed only for matching, so a field
    // bound to it would not change under the user's typing.
    QCOMPARE(m_c->deadKeyword(), QStringLiteral(" 礼盒 "));

    // Runs the event loop for a moment, so a request started by mistake would reach the server
    // before the count is taken.
    QTest::qWait(50);
    QCOMPARE(m_server->requests().size(), 0);
}

QTEST_MAIN(TestStockReportController)
#include "tst_stock_report_controller.moc"
