/*
 * Checks MasterListController from the server's side: what query its filters turn into, when a
 * change of filter sends a request and what its writes put on the wire. RecordList makes the
 * controller concrete and leaves path and paging to the test, and serve puts numbered records
 * behind a path. Server, records, client and list are declared in that order, so the list goes
 * first at the end of a test and the server last. Calls that return a task are awaited with
 * ERP_AWAIT; those that only start a reload are followed by polling the server's request count.
 */
#include "app/models/biz_extra.h"
#include "app/state/master/master_list_controllers.h"
#include "fake_paged_resource.h"
#include "fake_server.h"

#include <QCoroTask>
#include <QJsonArray>
#include <QSignalSpy>
#include <QtTest>

namespace {

struct Record {
    qint64 id = 0;
    QString name;
};

// With pages true loadMore fetches the next page; with false the list stays at the first one,
// whatever total the server reports.
class RecordList : public MasterListController<Record>
{
public:
    RecordList(ErpApiClient &api, const QString &path, bool pages)
        : MasterListController(api, path, pages)
    {
    }
    Record parse(const QJsonObject &map) const override
    {
        return {lenient::_int(map.value("id")), lenient::_str(map.value("name"))};
    }
};

// A resource of n records, served 20 a page; the caller keeps it while the server answers.
std::unique_ptr<FakePagedResource> serve(FakeServer &server, const QString &path, int n)
{
    // A heap object keeps its address when the pointer is handed to the caller, which matters
    // because the server goes on answering from it after install.
    auto records = std::make_unique<FakePagedResource>();
    // Ids start at 1, so record n lies at index n - 1 of the list: 记录40 closes page two at index
    // 39.
    for (int id = 1; id <= n; ++id)
        records->rows.append(QJsonObject{{"id", id}, {"name", QStringLiteral("记录%1").arg(id)}});
    records->install(server, path);
    return records;
}

} // namespace

class TestMasterListController : public QObject
{
    Q_OBJECT
private slots:
    void queryOf_data();
    void queryOf();
    void supplierPageTwoOnTheWire();
    void warehousesNeverAskForPageTwo();
    void searchSameTextDoesNothing();
    void statusAndClearFilters();
    void writes();
};

// The rows fix two different readings of the keyword. The query takes it trimmed and leaves it out
// when nothing remains, while hasFilter looks at the text as typed: "   " sends no search, yet
// counts as a filter. An unset status is left out as well; false is sent as "0", which is not the
// same as unset.
void TestMasterListController::queryOf_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("keyword");
    QTest::addColumn<int>("status"); // -1 none, 0 false, 1 true
    QTest::addColumn<ApiQuery>("query");
    QTest::addColumn<bool>("hasFilter");
    QTest::newRow("nothing filtered") << 1 << "" << -1 << ApiQuery{{"page", "1"}, {"per_page", "20"}} << false;
    QTest::newRow("blanks only") << 1 << "   " << -1 << ApiQuery{{"page", "1"}, {"per_page", "20"}} << true;
    QTest::newRow("trimmed keyword, enabled")
        << 2 << " 张 " << 1 << ApiQuery{{"page", "2"}, {"per_page", "20"}, {"search", "张"}, {"status", "1"}} << true;
    QTest::newRow("disabled") << 3 << "" << 0 << ApiQuery{{"page", "3"}, {"per_page", "20"}, {"status", "0"}} << true;
}

void TestMasterListController::queryOf()
{
    QFETCH(int, page);
    QFETCH(QString, keyword);
    QFETCH(int, status);
    QFETCH(ApiQuery, query);
    QFETCH(bool, hasFilter);
    ErpApiClient client(QStringLiteral("http://127.0.0.1:9/api"));
    RecordList list(client, "/master/suppliers", true);
    list.dispose(); // filters are still taken, but nothing is sent
    list.search(keyword);
    // For -1 setStatus is not called at all, so the status stays unset.
    if (status >= 0)
        list.setStatus(status == 1);
    QCOMPARE(list.keyword(), keyword);
    // The page is an argument, so pages 2 and 3 can be asked about without loading anything.
    QCOMPARE(list.queryOf(page), query);
    QCOMPARE(list.hasFilter(), hasFilter);
}

void TestMasterListController::supplierPageTwoOnTheWire()
{
    FakeServer server;
    const auto records = serve(server, "/master/suppliers", 50);
    auto client = server.makeClient();
    RecordList suppliers(*client, "/master/suppliers", true);
    ERP_AWAIT(suppliers.searchNow(QStringLiteral(" 张 ")));
    QCOMPARE(suppliers.keyword(), QStringLiteral(" 张 ")); // kept as typed
    suppliers.setStatus(true);
    QTRY_COMPARE_WITH_TIMEOUT(server.count("/master/suppliers"), 2, 2000);
    // The server counts a request before its answer is back, so a count of 2 does not yet mean
    // that the list has its rows.
    QTRY_VERIFY_WITH_TIMEOUT(!suppliers.loading(), 2000);
    ERP_AWAIT(suppliers.loadMore());

    // Index 2 is the third request: searchNow sent the first and setStatus the second, both for
    // page one, and loadMore this one.
    const FakeRequest sent = server.requestsTo("/master/suppliers").value(2);
    QCOMPARE(sent.method, QStringLiteral("GET"));
    QCOMPARE(sent.query,
             (QMap<QString, QString>{{"page", "2"}, {"per_page", "20"}, {"search", "张"}, {"status", "1"}}));
    // The fake does not narrow its records here: no name contains 张, yet two full pages of 20
    // arrive.
    QCOMPARE(suppliers.count(), 40);
    QCOMPARE(suppliers.at(39).name, QStringLiteral("记录40"));
}

void TestMasterListController::warehousesNeverAskForPageTwo()
{
    FakeServer server;
    const auto records = serve(server, "/master/warehouses", 45);
    auto client = server.makeClient();
    RecordList warehouses(*client, "/master/warehouses", false);
    ERP_AWAIT(warehouses.load());
    QCOMPARE(warehouses.count(), 20);
    QCOMPARE(warehouses.total(), 45);
    // The last page is still reported as the server has it, 45 records at 20 a page making 3; only
    // hasMore is held at false.
    QCOMPARE(warehouses.lastPage(), 3);
    QVERIFY(!warehouses.hasMore());
    ERP_AWAIT(warehouses.loadMore());
    QVERIFY(!warehouses.loadingMore());
    QCOMPARE(server.count("/master/warehouses"), 1);
    QCOMPARE(warehouses.count(), 20);
}

void TestMasterListController::searchSameTextDoesNothing()
{
    FakeServer server;
    const auto records = serve(server, "/master/categories", 3);
    auto client = server.makeClient();
    RecordList categories(*client, "/master/categories", true);
    QSignalSpy changed(&categories, &PaginatedListBase::changed);
    categories.search(QStringLiteral("饮"));
    categories.search(QStringLiteral("饮"));
    // Read before the event loop has run, so it counts what search itself emitted and nothing that
    // a load brings.
    QCOMPARE(changed.count(), 1);
    QTRY_COMPARE_WITH_TIMEOUT(server.count("/master/categories"), 1, 2000);
    // Time for a second delayed reload to show up, had the repeated text scheduled one.
    QTest::qWait(350);
    QCOMPARE(server.count("/master/categories"), 1);

    // The same text after the reload: still nothing; searchNow reloads even then.
    categories.search(QStringLiteral("饮"));
    QTest::qWait(350);
    QCOMPARE(server.count("/master/categories"), 1);
    ERP_AWAIT(categories.searchNow(QStringLiteral("饮")));
    QCOMPARE(server.count("/master/categories"), 2);
}

void TestMasterListController::statusAndClearFilters()
{
    FakeServer server;
    const auto records = serve(server, "/master/categories", 3);
    auto client = server.makeClient();
    RecordList categories(*client, "/master/categories", true);

    // Setting the value it already has sends nothing, just like searching for the same text.
    categories.setStatus(std::nullopt); // already none
    QTest::qWait(50);
    QCOMPARE(server.count("/master/categories"), 0);

    // Another status reloads at once, not after the debounce.
    const qint64 asked = server.nowMs();
    categories.setStatus(false);
    QTRY_COMPARE_WITH_TIMEOUT(server.count("/master/categories"), 1, 2000);
    // Both times are read from the server, so their difference is how long the request took to
    // arrive after the call.
    QVERIFY(server.requests().last().atMs - asked < 250);
    QCOMPARE(server.requests().last().query.value("status"), QStringLiteral("0"));
    categories.setStatus(false);
    QTest::qWait(50);
    QCOMPARE(server.count("/master/categories"), 1);

    ERP_AWAIT(categories.clearFilters());
    QVERIFY(!categories.hasFilter());
    QCOMPARE(server.requests().last().query, (QMap<QString, QString>{{"page", "1"}, {"per_page", "20"}}));
    // Nothing filtered: still one refresh.
    ERP_AWAIT(categories.clearFilters());
    // One request from setStatus(false) and one from each of the two clearFilters calls.
    QCOMPARE(server.count("/master/categories"), 3);
}

void TestMasterListController::writes()
{
    FakeServer server;
    const auto records = serve(server, "/master/categories", 3);
    server.on("POST", "/master/categories", [](const FakeRequest &) {
        return FakeResponse::json(QJsonObject{{"message", "服务器错误"}}, 500);
    });
    server.onJson("PUT", "/master/categories/12", QJsonObject{{"data", QJsonObject{{"id", 12}}}});
    server.on("DELETE", "/master/categories/12", [](const FakeRequest &) {
        return FakeResponse::json(QJsonObject{{"message", "该分类已被使用"}}, 422);
    });
    auto client = server.makeClient(2000, 10);
    RecordList categories(*client, "/master/categories", true);
    ERP_AWAIT(categories.load());
    // Drops the GET of the load above, so that the count of 0 at the end speaks of the writes
    // alone.
    server.clearLog();

    const ApiResult created = ERP_AWAIT(categories.create(QJsonObject{{"name", "饮料"}}));
    QVERIFY(!created.ok());
    QCOMPARE(server.count("/master/categories", "POST"), 1); // never sent twice
    QCOMPARE(server.requests().last().json(), (QJsonObject{{"name", "饮料"}}));

    const ApiResult updated = ERP_AWAIT(categories.update(12, QJsonObject{{"status", false}}));
    QVERIFY(updated.ok());
    // The caller gets the whole body with its "data" wrapper, not the record inside it.
    QCOMPARE(updated.value(), (QJsonObject{{"data", QJsonObject{{"id", 12}}}}));
    QCOMPARE(server.requests().last().method, QStringLiteral("PUT"));
    // The body is just the object passed in; no other field of the record is added.
    QCOMPARE(server.requests().last().json(), (QJsonObject{{"status", false}}));

    const ApiResult removed = ERP_AWAIT(categories.remove(12));
    QCOMPARE(removed.userMessage(), QStringLiteral("该分类已被使用"));
    QCOMPARE(server.requests().last().method, QStringLiteral("DELETE"));
    QCOMPARE(server.requests().last().rawPath, QStringLiteral("/master/categories/12"));

    // Writes leave the list alone; the caller refreshes.
    QCOMPARE(server.count("/master/categories", "GET"), 0);
}

// Runs with a QCoreApplication only: enough for the event loop and the network, but no widget may
// be created in this test.
QTEST_GUILESS_MAIN(TestMasterListController)
#include "tst_master_list_controller.moc"
