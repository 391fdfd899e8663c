/*
 * Runs a ProductListController against a FakeServer and checks both the requests it sends and the
 * state it ends in. For each test init() builds a new server, a client and two default routes, and
 * a test that needs other answers registers the same route again. The controller is a local of
 * each test, so it is gone before cleanup() drops the client and then the server. Loads are
 * asynchronous: tests either await the returned call or poll the request log, and fixed waits are
 * used where the point is that nothing more happens.
 */
#include "app/state/products/product_list_controller.h"
#include "erp_core/api/erp_api_client.h"
#include "fake_paged_resource.h"
#include "fake_server.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QtTest>

#include <memory>

class TestProductListController : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void firstLoadReadsCategoriesThenPageOne();
    void failedCategoriesStillLoadTheList();
    void queryCarriesOnlyTheSetFilters_data();
    void queryCarriesOnlyTheSetFilters();
    void unchangedFiltersSendNothing();
    void searchIsDebouncedAndSearchNowDoesNotCancelIt();
    void nextPageAppendsAndSummaryCountsLoadedRows();
    void supersededAnswerIsDropped();
    void writesGoToTheServerUnchanged();

private:
    // The client is declared after the server, so implicit destruction also releases it first, the
    // same order cleanup() uses.
    std::unique_ptr<FakeServer> m_server;
    std::unique_ptr<ErpApiClient> m_api;
};

namespace {
// All stock sits in one warehouse line, so the product's total stock equals the stock argument.
QJsonObject productJson(int id, double stock, double alert)
{
    return QJsonObject{{"id", id},
                       {"name", QStringLiteral("商品%1").arg(id)},
                       {"status", true},
                       {"alert_quantity", alert},
                       {"stock", QJsonArray{QJsonObject{{"warehouse_name", "总仓"}, {"quantity", stock}}}}};
}

// A catalogue of total products, 20 a page; product i has stock i % 4 (0 out, 1..2 low under alert 2, 3 normal).
FakeServer::Handler catalogue(int total, int delayMs = 0)
{
    // The handler shares ownership of the rows because this function returns long before the first
    // request is answered.
    auto products = std::make_shared<FakePagedResource>();
    for (int i = 1; i <= total; ++i)
        products->rows.append(productJson(i, i % 4, 2));
    products->delayMs = delayMs;
    return [products](const FakeRequest &r) { return products->answer(r); };
}
} // namespace

void TestProductListController::init()
{
    m_server = std::make_unique<FakeServer>();
    m_api = m_server->makeClient(2000, 20);
    // At 20 a page, 45 products give pages of 20, 20 and 5, so a second full page can load with
    // rows still left on the server.
    m_server->on("GET", "/products", catalogue(45));
    // The categories are sent out of order, mixing scripts and including one child, so the
    // expected order can only come from sorting in the controller.
    m_server->onJson("GET", "/categories",
                     QJsonObject{{"data", QJsonArray{QJsonObject{{"id", 3}, {"name", "饮料"}, {"parent_id", 1}},
                                                     QJsonObject{{"id", 1}, {"name", "Zeta"}},
                                                     QJsonObject{{"id", 2}, {"name", "干果"}},
                                                     QJsonObject{{"id", 4}, {"name", "Apple"}}}}});
}

void TestProductListController::cleanup()
{
    m_api.reset();
    m_server.reset();
}

void TestProductListController::firstLoadReadsCategoriesThenPageOne()
{
    ProductListController c(*m_api);
    int changes = 0;
    connect(&c, &PaginatedListBase::changed, this, [&] { ++changes; });
    ERP_AWAIT(c.load());

    const auto log = m_server->requests();
    QCOMPARE(log.size(), 2);
    QCOMPARE(log.at(0).path, QStringLiteral("/categories"));
    // Comparing the whole map also fails on an extra parameter, so an unset filter may not be sent
    // as an empty key.
    QCOMPARE(log.at(0).query, (QMap<QString, QString>{{"per_page", "200"}}));
    QCOMPARE(log.at(1).path, QStringLiteral("/products"));
    QCOMPARE(log.at(1).query, (QMap<QString, QString>{{"page", "1"}, {"per_page", "20"}}));

    // Sorted by code units: Latin before CJK, "干" (U+5E72) before "饮" (U+996E); the parent id is ignored.
    QStringList names;
    for (const auto &cat : c.categories())
        names << cat.name;
    QCOMPARE(names, (QStringList{"Apple", "Zeta", "干果", "饮料"}));
    QCOMPARE(c.count(), 20);
    QCOMPARE(c.total(), 45);
    QVERIFY(c.loaded());
    QVERIFY(!c.hasFilter());
    // A lower bound, so extra notifications do not break the test.
    QVERIFY(changes >= 3); // categories, loading, loaded

    // Categories are read once per load: a refresh does not ask again.
    ERP_AWAIT(c.refresh());
    // The log still holds the request from load(), so a count of 1 means refresh() added none.
    QCOMPARE(m_server->count("/categories"), 1);
}

void TestProductListController::failedCategoriesStillLoadTheList()
{
    // This takes the place of the route from init(), so just the category request fails.
    m_server->onJson("GET", "/categories", QJsonObject{{"message", "boom"}}, 500);
    ProductListController c(*m_api);
    ERP_AWAIT(c.load());
    QVERIFY(c.categories().isEmpty());
    QCOMPARE(c.count(), 20);
    // The category failure must not appear as the list's error, since the products themselves were
    // read.
    QVERIFY(!c.error());
}

void TestProductListController::queryCarriesOnlyTheSetFilters_data()
{
    QTest::addColumn<QString>("keyword");
    QTest::addColumn<int>("category");         // 0: none
    QTest::addColumn<int>("status");           // -1 none, 1 active, 0 inactive
    QTest::addColumn<QStringList>("expected"); // key=value, besides page and per_page
    QTest::newRow("none") << "" << 0 << -1 << QStringList{};
    QTest::newRow("blank keyword sends no search") << "   " << 0 << -1 << QStringList{};
    QTest::newRow("keyword trimmed") << "  雪菊 " << 0 << -1 << QStringList{"search=雪菊"};
    // A raw plus in a query is commonly decoded as a blank, so it has to be percent-encoded to
    // arrive intact.
    QTest::newRow("plus survives the wire") << "C++" << 0 << -1 << QStringList{"search=C++"};
    QTest::newRow("category") << "" << 7 << -1 << QStringList{"category_id=7"};
    QTest::newRow("on sale") << "" << 0 << 1 << QStringList{"status=1"};
    // Expected entries are in key order because QMap iterates its keys sorted. Status 0 is a real
    // filter here, unlike -1.
    QTest::newRow("off sale with all") << "枣" << 2 << 0 << QStringList{"category_id=2", "search=枣", "status=0"};
}

void TestProductListController::queryCarriesOnlyTheSetFilters()
{
    QFETCH(QString, keyword);
    QFETCH(int, category);
    QFETCH(int, status);
    QFETCH(QStringList, expected);
    ProductListController c(*m_api);
    // A setter that changes a filter starts a load of its own, so this row-driven setup can send
    // up to three product requests. The filters are complete just in the last one, which is why
    // that one is examined.
    if (category)
        c.setCategory(category);
    if (status >= 0)
        c.setStatus(status ? ProductStatus::active : ProductStatus::inactive);
    ERP_AWAIT(c.searchNow(keyword));

    const FakeRequest last = settledRequest(*m_server, *m_api, c, "/products");
    QStringList got;
    for (auto it = last.query.cbegin(); it != last.query.cend(); ++it)
        if (it.key() != "page" && it.key() != "per_page")
            got << it.key() + "=" + it.value();
    QCOMPARE(got, expected);
    QCOMPARE(last.query.value("page"), QStringLiteral("1"));
    QCOMPARE(last.query.value("per_page"), QStringLiteral("20"));
    QCOMPARE(c.keyword(), keyword.trimmed());
    // A keyword of blanks trims to nothing and so does not count as a filter.
    QCOMPARE(c.hasFilter(), !expected.isEmpty());
}

void TestProductListController::unchangedFiltersSendNothing()
{
    ProductListController c(*m_api);
    c.setCategory(3);
    c.setStatus(ProductStatus::inactive);
    // The two setters send one request each; they are not merged into a single load.
    QTRY_COMPARE_WITH_TIMEOUT(m_server->count("/products"), 2, 3000);
    QTRY_VERIFY_WITH_TIMEOUT(!c.loading(), 3000);
    c.setCategory(3);
    c.setStatus(ProductStatus::inactive);
    // An absent request cannot be awaited, so the event loop gets 100 ms in which an unwanted one
    // would show up.
    QTest::qWait(100);
    QCOMPARE(m_server->count("/products"), 2);
    QCOMPARE(c.categoryId(), std::optional<qint64>(3));
    // The optional separates inactive (false) from no status filter (nullopt).
    QCOMPARE(c.status(), std::optional<bool>(false));

    // Back to "all" is a change; clearing reloads once more even with nothing left to clear.
    c.setStatus(std::nullopt);
    c.setCategory(std::nullopt);
    // Two more real changes bring the total from 2 to 4, and clearFilters() below makes it 5.
    QTRY_COMPARE_WITH_TIMEOUT(m_server->count("/products"), 4, 3000);
    c.clearFilters();
    QTRY_COMPARE_WITH_TIMEOUT(m_server->count("/products"), 5, 3000);
    QVERIFY(!m_server->requestsTo("/products").last().query.contains("status"));
}

void TestProductListController::searchIsDebouncedAndSearchNowDoesNotCancelIt()
{
    ProductListController c(*m_api);
    // The window is checked only where the machine kept to the waits: a loaded machine may oversleep them.
    QElapsedTimer sinceKey;
    sinceKey.start();
    c.search("枣");
    QTest::qWait(100);
    // restart() returns the time since the first keystroke and zeroes the timer, so later readings
    // count from the second one.
    const bool firstKeptWindow = sinceKey.restart() < 300;
    // The trailing blank is trimmed before sending, as the final search value shows.
    c.search("枣 ");
    QTest::qWait(150);
    if (firstKeptWindow && sinceKey.elapsed() < 300)
        QCOMPARE(m_server->count("/products"), 0); // still within 300 ms of the last keystroke
    QTRY_VERIFY_WITH_TIMEOUT(m_server->count("/products") >= 1, 2000);
    // Leaves room for a second request, which would appear if the first keystroke's timer had not
    // been replaced.
    QTest::qWait(50);
    // If the first wait overslept 300 ms, the first keystroke may rightly have sent its own
    // request, so the exact count would not hold.
    if (firstKeptWindow)
        QCOMPARE(m_server->count("/products"), 1);
    QCOMPARE(m_server->requestsTo("/products").last().query.value("search"), QStringLiteral("枣"));

    // Typing schedules a reload; Enter sends at once; the scheduled one still runs and is applied last.
    m_server->clearLog();
    c.search("核桃");
    ERP_AWAIT(c.searchNow("核桃"));
    // Relies on the fake answering well within the 300 ms delay, so that the scheduled reload has
    // not been sent yet.
    QCOMPARE(m_server->count("/products"), 1);
    QTRY_COMPARE_WITH_TIMEOUT(m_server->count("/products"), 2, 2000);
    QTRY_VERIFY_WITH_TIMEOUT(!c.loading(), 2000);
    QCOMPARE(m_server->requestsTo("/products").last().query.value("search"), QStringLiteral("核桃"));
}

void TestProductListController::nextPageAppendsAndSummaryCountsLoadedRows()
{
    ProductListController c(*m_api);
    ERP_AWAIT(c.load());
    // Rows 1..20: stock i % 4 with alert 2 -> 0 out (5 rows), 1 and 2 low (10), 3 normal (5).
    QCOMPARE(c.summary(), (ProductSummary{5, 10, 5}));
    QCOMPARE(c.total(), 45);
    ERP_AWAIT(c.loadMore());
    QCOMPARE(m_server->requestsTo("/products").last().query.value("page"), QStringLiteral("2"));
    QCOMPARE(c.count(), 40);
    // Counted over the 40 loaded rows, not the 45 on the server: both pages contribute 5, 10 and
    // 5.
    QCOMPARE(c.summary(), (ProductSummary{10, 20, 10}));
    QCOMPARE(c.total(), 45);
    // Index 20 is the first row of page two, so its id 21 shows that the page was appended rather
    // than put in place of page one.
    QCOMPARE(c.at(20).id, 21);
}

void TestProductListController::supersededAnswerIsDropped()
{
    // The first (slow) answer arrives after the second and must not replace it.
    m_server->on("GET", "/products", [](const FakeRequest &r) {
        const bool slow = r.query.value("search") == "慢";
        QJsonArray data{productJson(slow ? 1 : 2, 1, 0)};
        FakeResponse resp = FakeResponse::json(QJsonObject{{"data", data}, {"total", 1}});
        return resp.delayed(slow ? 400 : 0);
    });
    ProductListController c(*m_api);
    // Not awaited on purpose, so this request is still open when the next search starts.
    c.searchNow("慢");
    ERP_AWAIT(c.searchNow("快"));
    QCOMPARE(c.count(), 1);
    QCOMPARE(c.at(0).id, 2);
    // 600 ms outlasts the 400 ms delay, so the late answer has had time to arrive before the row
    // is checked again.
    QTest::qWait(600);
    QCOMPARE(c.at(0).id, 2);
}

void TestProductListController::writesGoToTheServerUnchanged()
{
    m_server->onJson("POST", "/products", QJsonObject{{"message", "服务器开小差"}}, 500);
    m_server->onJson("PUT", "/products/*", QJsonObject{{"message", "条码已存在"}}, 422);
    ProductListController c(*m_api);
    // A default QJsonValue is null, and the key must reach the server as an explicit null rather
    // than be left out.
    const QJsonObject body{{"name", "新品"}, {"category_id", QJsonValue()}};

    const ApiResult created = ERP_AWAIT(c.create(body));
    QVERIFY(!created.ok());
    QCOMPARE(m_server->count("/products", "POST"), 1); // a create is never sent twice
    QCOMPARE(m_server->requestsTo("/products", "POST").at(0).json(), body);

    const ApiResult updated = ERP_AWAIT(c.update(42, body));
    QVERIFY(!updated.ok());
    // The text shown to the user is the message from the 422 answer.
    QCOMPARE(updated.error->userMessage(), QStringLiteral("条码已存在"));
    QCOMPARE(m_server->requests().last().path, QStringLiteral("/products/42"));
    QCOMPARE(m_server->requests().last().method, QStringLiteral("PUT"));
    // Zero also means that constructing the controller loads nothing by itself.
    QCOMPARE(m_server->count("/products", "GET"), 0); // the writes do not reload
}

QTEST_GUILESS_MAIN(TestProductListController)
#include "tst_product_list_controller.moc"
