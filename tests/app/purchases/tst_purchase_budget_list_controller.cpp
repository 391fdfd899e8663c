/*
 * Drives a purchase budget list controller against an in-process fake server and checks which
 * requests it sends, in what order, and what it reports once the answers are in. init() builds a
 * fresh server, client and store for each test, and the route handlers answer from that store. A
 * test either sets figures in the store or writes through the controller, then compares the
 * controller's state and the server's request log. The recurring rule is the read order: the list
 * first, the status after it, and a successful write is answered only when both have been read
 * again.
 */
#include "app/state/purchases/purchase_budget_list_controller.h"
#include "erp_core/api/erp_api_client.h"
#include "fake_paged_resource.h"
#include "fake_server.h"

#include <QJsonArray>
#include <QtTest>

#include <memory>

class TestPurchaseBudgetListController : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void queryCarriesTheMonthOnlyWithAYear_data();
    void queryCarriesTheMonthOnlyWithAYear();
    void whichChangesReload();
    void firstLoadReadsTheListThenTheStatus();
    void statusAnswerShapes_data();
    void statusAnswerShapes();
    void saveCreatesOrReplacesWithOnePost();
    void writesAnswerAfterTheListAndStatusAreReadAgain_data();
    void writesAnswerAfterTheListAndStatusAreReadAgain();
    void failedWritesReadNothingAgain();
    void statusAskedForDuringARunningReadRunsOnceMore();

private:
    // A small budget store: one row per year and month; the status reports the month of the latest write.
    struct Store {
        // Keyed by year and month, so a second save for the same month replaces the row instead of
        // adding one.
        QMap<QPair<int, int>, QJsonObject> rows;
        int nextId = 1;
        // The status figures stand apart from the rows: a row put straight into the map does not
        // move them, only a POST, a DELETE or the test itself does.
        double statusUsed = 0;
        double statusBudget = 0;
        int statusDelayMs = 0;
    };
    std::unique_ptr<FakeServer> m_server;
    std::unique_ptr<ErpApiClient> m_api;
    std::shared_ptr<Store> m_store;
    QStringList trail() const; // method and path of each request, in order
};

// Joins the path without its query, so comparisons pin down order and target but not the paging
// parameters.
QStringList TestPurchaseBudgetListController::trail() const
{
    QStringList out;
    for (const FakeRequest &r : m_server->requests())
        out << r.method + " " + r.path;
    return out;
}

void TestPurchaseBudgetListController::init()
{
    m_server = std::make_unique<FakeServer>();
    m_api = m_server->makeClient(2000, 20);
    m_store = std::make_shared<Store>();
    // The handlers capture this shared pointer by value, so they work on the same store as the
    // test and keep it alive as long as they exist.
    auto store = m_store;
    m_server->on("GET", "/purchase-budgets", [store](const FakeRequest &r) {
        QJsonArray data;
        for (const QJsonObject &row : std::as_const(store->rows)) {
            // A parameter that is absent filters nothing; one that is present must match exactly.
            if (r.query.contains("year") && row.value("year").toInt() != r.query.value("year").toInt())
                continue;
            if (r.query.contains("month") && row.value("month").toInt() != r.query.value("month").toInt())
                continue;
            data.append(row);
        }
        return FakeResponse::json(QJsonObject{{"data", data}, {"total", data.size()}});
    });
    m_server->on("POST", "/purchase-budgets", [store](const FakeRequest &r) {
        const QJsonObject b = r.json();
        const QPair<int, int> key{b.value("year").toInt(), b.value("month").toInt()};
        // The fallback object is built even when the key exists, so nextId advances on replacing
        // saves too: two saves of one month leave a single row with id 1 and nextId at 3.
        QJsonObject row = store->rows.value(key, QJsonObject{{"id", store->nextId++}, {"used_amount", 0}});
        row.insert("year", key.first);
        row.insert("month", key.second);
        row.insert("budget_amount", b.value("budget_amount"));
        row.insert("creator", QJsonObject{{"name", "阿依古丽"}});
        store->rows.insert(key, row);
        // The status takes the amount of the latest write whatever its month, so no test here
        // depends on today's date.
        store->statusBudget = b.value("budget_amount").toDouble();
        return FakeResponse::json(QJsonObject{{"data", row}});
    });
    m_server->on("DELETE", "/purchase-budgets/*", [store](const FakeRequest &r) {
        const int id = r.path.section('/', -1).toInt();
        for (auto it = store->rows.begin(); it != store->rows.end(); ++it)
            if (it->value("id").toInt() == id) {
                // Erasing makes the iterator invalid, so the handler returns at once instead of
                // going on with the loop.
                store->rows.erase(it);
                store->statusBudget = 0;
                return FakeResponse::json(QJsonObject{{"message", "已删除"}});
            }
        return FakeResponse::json(QJsonObject{{"message", "预算不存在"}}, 404);
    });
    // Read when the request arrives, not when it is answered: a delayed answer carries the older figures.
    m_server->on("GET", "/purchase-budgets/current-status", [store](const FakeRequest &) {
        const double budget = store->statusBudget;
        // With a budget of 5000 and 4200 used this gives 800 remaining and a rate of 84. A zero
        // budget gives rate 0, which avoids the division.
        return FakeResponse::json(
                   QJsonObject{
                       {"data", QJsonObject{{"has_budget", budget > 0},
                                            {"budget_amount", budget},
                                            {"used_amount", store->statusUsed},
                                            {"remaining", budget - store->statusUsed},
                                            {"usage_rate", budget > 0 ? store->statusUsed / budget * 100 : 0}}}})
            .delayed(store->statusDelayMs);
    });
}

void TestPurchaseBudgetListController::cleanup()
{
    // The client goes before the server it was made from.
    m_api.reset();
    m_server.reset();
}

void TestPurchaseBudgetListController::queryCarriesTheMonthOnlyWithAYear_data()
{
    QTest::addColumn<int>("year");  // 0: none
    QTest::addColumn<int>("month"); // 0: none
    QTest::addColumn<QString>("expected");
    QTest::newRow("none") << 0 << 0 << "page=1&per_page=20";
    QTest::newRow("month alone is kept back") << 0 << 3 << "page=1&per_page=20";
    QTest::newRow("year") << 2025 << 0 << "page=1&per_page=20&year=2025";
    // The query is walked in key order, which is why month stands before page in the expected
    // text.
    QTest::newRow("year and month") << 2025 << 11 << "month=11&page=1&per_page=20&year=2025";
}

void TestPurchaseBudgetListController::queryCarriesTheMonthOnlyWithAYear()
{
    QFETCH(int, year);
    QFETCH(int, month);
    QFETCH(QString, expected);
    PurchaseBudgetListController c(*m_api);
    // Zero means the setter is not called at all, so the filter stays unset rather than being set
    // to 0.
    if (year)
        c.setYear(year);
    if (month)
        c.setMonth(month);
    ERP_AWAIT(c.refresh());
    // The setters start reads of their own, so it is the last request that has to carry the final
    // filters.
    const FakeRequest last = settledRequest(*m_server, *m_api, c, "/purchase-budgets");
    QStringList pairs;
    for (auto it = last.query.cbegin(); it != last.query.cend(); ++it)
        pairs << it.key() + "=" + it.value();
    QCOMPARE(pairs.join('&'), expected);
    // A month alone counts as a filter although it is not sent: year 0 and month 3 must give true.
    QCOMPARE(c.hasFilter(), year || month);
    QCOMPARE(c.month().value_or(0), month); // shown by the page even when not sent
}

void TestPurchaseBudgetListController::whichChangesReload()
{
    PurchaseBudgetListController c(*m_api);
    // Both filters are already unset, so these calls change nothing and must send nothing.
    c.setYear(std::nullopt);
    c.setMonth(std::nullopt);
    // A request sent by mistake needs time to arrive; a count of zero taken at once would prove
    // nothing.
    QTest::qWait(100);
    QCOMPARE(m_server->count("/purchase-budgets"), 0);

    c.setYear(2024);
    c.setMonth(5);
    // One read per changed filter: the year and the month make two.
    QTRY_COMPARE_WITH_TIMEOUT(m_server->count("/purchase-budgets"), 2, 2000);
    c.setYear(2024);
    c.setMonth(5);
    QTest::qWait(100);
    QCOMPARE(m_server->count("/purchase-budgets"), 2);

    // This year always reloads and drops the month, also when already showing it.
    const QString thisYear = QString::number(QDate::currentDate().year());
    c.onlyThisYear();
    QTRY_COMPARE_WITH_TIMEOUT(m_server->count("/purchase-budgets"), 3, 2000);
    c.onlyThisYear();
    QTRY_COMPARE_WITH_TIMEOUT(m_server->count("/purchase-budgets"), 4, 2000);
    const FakeRequest last = m_server->requestsTo("/purchase-budgets").last();
    QCOMPARE(last.query.value("year"), thisYear);
    QVERIFY(!last.query.contains("month"));
    QVERIFY(!c.month());

    // Clearing reloads even with nothing left to clear, so two calls take the count from 4 to 6.
    ERP_AWAIT(c.clearFilters());
    ERP_AWAIT(c.clearFilters());
    QCOMPARE(m_server->count("/purchase-budgets"), 6);
    QVERIFY(!c.hasFilter());
    QCOMPARE(m_server->count("/purchase-budgets/current-status"), 0); // filters never reread the status
}

void TestPurchaseBudgetListController::firstLoadReadsTheListThenTheStatus()
{
    m_store->statusBudget = 5000;
    m_store->statusUsed = 4200;
    // Long enough for the polling below to catch the status while it is still being read.
    m_store->statusDelayMs = 500;
    PurchaseBudgetListController c(*m_api);
    QVERIFY(!c.currentStatus());
    QVERIFY(!c.statusLoading());
    // Not awaited, so that the steps between the list and the status can be observed.
    c.loadWithStatus();
    QVERIFY(!c.statusLoading()); // the list first
    QTRY_VERIFY_WITH_TIMEOUT(c.statusLoading(), 2000);
    QTRY_VERIFY_WITH_TIMEOUT(!c.statusLoading(), 2000);
    QCOMPARE(trail(), (QStringList{"GET /purchase-budgets", "GET /purchase-budgets/current-status"}));
    QVERIFY(c.loaded());
    // 4200 of 5000 is 84 percent, which falls in the warning level.
    QCOMPARE(c.currentStatus()->level(), BudgetLevel::warning);
    QCOMPARE(c.currentStatus()->usedAmount, 4200.0);

    // A refresh of the list leaves the status as it was.
    ERP_AWAIT(c.refresh());
    QCOMPARE(m_server->count("/purchase-budgets/current-status"), 1);
}

void TestPurchaseBudgetListController::statusAnswerShapes_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QJsonObject>("answer");
    QTest::addColumn<double>("budget"); // of the status afterwards; -1: none yet
    // The amounts 800 and 9 differ from the 300 of the first read, so a replaced status can be
    // told from a kept one.
    const QJsonObject fields{{"has_budget", true}, {"budget_amount", 800}, {"used_amount", 100}};
    QTest::newRow("under data") << 200 << QJsonObject{{"data", fields}} << 800.0;
    QTest::newRow("at the top level") << 200 << fields << 800.0;
    QTest::newRow("null data reads the top level")
        << 200 << QJsonObject{{"data", QJsonValue()}, {"budget_amount", 9}} << 9.0;
    QTest::newRow("data a list keeps the last") << 200 << QJsonObject{{"data", QJsonArray{fields}}} << 300.0;
    QTest::newRow("failure keeps the last") << 500 << QJsonObject{{"message", "boom"}} << 300.0;
}

void TestPurchaseBudgetListController::statusAnswerShapes()
{
    QFETCH(int, status);
    QFETCH(QJsonObject, answer);
    QFETCH(double, budget);
    m_store->statusBudget = 300;
    PurchaseBudgetListController c(*m_api);
    ERP_AWAIT(c.loadCurrentStatus());
    QCOMPARE(c.currentStatus()->budgetAmount, 300.0);

    // The route changes only after one good read, so there is an earlier status that a bad answer
    // could wipe out.
    m_server->onJson("GET", "/purchase-budgets/current-status", answer, status);
    int changes = 0;
    // Connected after the first read, so only the signals of the second one are counted.
    connect(&c, &PaginatedListBase::changed, this, [&] { ++changes; });
    ERP_AWAIT(c.loadCurrentStatus());
    QCOMPARE(c.currentStatus()->budgetAmount, budget);
    QVERIFY(!c.statusLoading());
    QVERIFY(!c.error());  // a failed status read is not the list's error
    QCOMPARE(changes, 2); // reading, then read
}

void TestPurchaseBudgetListController::saveCreatesOrReplacesWithOnePost()
{
    PurchaseBudgetListController c(*m_api);
    ERP_AWAIT(c.load());
    // An empty message means the write succeeded.
    QCOMPARE(ERP_AWAIT(c.saveBudget(2026, 3, 12000)).message, std::nullopt);
    QCOMPARE(ERP_AWAIT(c.saveBudget(2026, 3, 15000.5)).message, std::nullopt);

    const QList<FakeRequest> posts = m_server->requestsTo("/purchase-budgets", "POST");
    QCOMPARE(posts.size(), 2);
    QCOMPARE(posts.at(0).json(), (QJsonObject{{"year", 2026}, {"month", 3}, {"budget_amount", 12000}}));
    QCOMPARE(posts.at(1).json(), (QJsonObject{{"year", 2026}, {"month", 3}, {"budget_amount", 15000.5}}));
    // Both saves name March 2026, so the list holds one row with the second amount.
    QCOMPARE(c.count(), 1);
    QCOMPARE(c.at(0).budgetAmount, 15000.5);
    QCOMPARE(c.currentStatus()->budgetAmount, 15000.5);
}

void TestPurchaseBudgetListController::writesAnswerAfterTheListAndStatusAreReadAgain_data()
{
    QTest::addColumn<bool>("remove");
    QTest::newRow("save") << false;
    QTest::newRow("remove") << true;
}

void TestPurchaseBudgetListController::writesAnswerAfterTheListAndStatusAreReadAgain()
{
    QFETCH(bool, remove);
    // Seeded directly, so the status budget is still 0 when the write starts.
    m_store->rows.insert({2026, 2}, QJsonObject{{"id", 41}, {"year", 2026}, {"month", 2}, {"budget_amount", 100}});
    // The delay exposes a write that answers too early: the status would still be loading and its
    // figures missing.
    m_store->statusDelayMs = 200;
    PurchaseBudgetListController c(*m_api);
    ERP_AWAIT(c.load());
    // Drops the read made by load(), so the trail starts with the write.
    m_server->clearLog();

    const WriteAnswer answer = ERP_AWAIT(remove ? c.remove(41) : c.saveBudget(2026, 4, 900));
    QCOMPARE(answer.message, std::nullopt);
    const QString write = remove ? "DELETE /purchase-budgets/41" : "POST /purchase-budgets";
    QCOMPARE(trail(), (QStringList{write, "GET /purchase-budgets", "GET /purchase-budgets/current-status"}));
    QVERIFY(!c.statusLoading()); // answered only once the status was in
    // Saving April adds a second row beside the seeded February; removing id 41 leaves none.
    QCOMPARE(c.count(), remove ? 0 : 2);
    QCOMPARE(c.currentStatus()->budgetAmount, remove ? 0.0 : 900.0);
    QCOMPARE(c.currentStatus()->level(), remove ? BudgetLevel::unset : BudgetLevel::healthy);
}

void TestPurchaseBudgetListController::failedWritesReadNothingAgain()
{
    // Replaces the storing handler with a refusal whose message must reach the caller unchanged.
    m_server->onJson("POST", "/purchase-budgets",
                     QJsonObject{{"message", "预算金额不能为负"}, {"errors", QJsonObject{}}}, 422);
    PurchaseBudgetListController c(*m_api);
    ERP_AWAIT(c.load());
    m_server->clearLog();
    QCOMPARE(ERP_AWAIT(c.saveBudget(2026, 3, 10)).message, std::optional<QString>("预算金额不能为负"));
    // The store is empty, so the server answers 404. The expected text is not the one the handler
    // sends: a missing row gets its own wording on the client side.
    QCOMPARE(ERP_AWAIT(c.remove(99)).message, std::optional<QString>("数据不存在或已被删除"));
    QCOMPARE(trail(), (QStringList{"POST /purchase-budgets", "DELETE /purchase-budgets/99"}));
    // Neither load() nor a failed write reads the status, so there is still none.
    QVERIFY(!c.currentStatus());
}

void TestPurchaseBudgetListController::statusAskedForDuringARunningReadRunsOnceMore()
{
    // The first status read leaves before the save and answers after it: its figures are the old ones.
    m_store->statusBudget = 1000;
    m_store->statusDelayMs = 400;
    PurchaseBudgetListController c(*m_api);
    ERP_AWAIT(c.load());
    c.loadCurrentStatus();
    // The delay is taken when a request arrives, so the first read must have reached the server
    // before the delay is set to 0.
    QTRY_COMPARE_WITH_TIMEOUT(m_server->count("/purchase-budgets/current-status"), 1, 2000);
    m_store->statusDelayMs = 0;

    QCOMPARE(ERP_AWAIT(c.saveBudget(2026, 5, 2500)).message, std::nullopt);
    // The save waited for a read that left after it.
    QCOMPARE(m_server->count("/purchase-budgets/current-status"), 2);
    // The first read carries 1000; only the read sent after the save can bring 2500.
    QCOMPARE(c.currentStatus()->budgetAmount, 2500.0);
    QVERIFY(!c.statusLoading());
    const QList<FakeRequest> log = m_server->requests();
    QCOMPARE(log.last().path, QStringLiteral("/purchase-budgets/current-status"));
    // Arrival times confirm that the last status read did not come before the save.
    QVERIFY(log.last().atMs >= m_server->requestsTo("/purchase-budgets", "POST").first().atMs);
}

// Nothing here needs widgets or a display, so a core application is enough.
QTEST_GUILESS_MAIN(TestPurchaseBudgetListController)
#include "tst_purchase_budget_list_controller.moc"
