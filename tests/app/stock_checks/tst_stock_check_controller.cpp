/*
 * Checks the controller behind the stock check list without any widgets, using a real API client
 * that talks to a fake server. Each test gets a new server, client and controller, and 45
 * generated checks to page through. load() reads the warehouses and then page one; the filter
 * setters start a reload themselves and are waited for through loading(), while the other calls
 * are awaited directly. Steps, creation and the detail request just hand their result back, so the
 * tests confirm from the log that the list was not read behind the caller's back.
 */
#include "app/state/stock/stock_check_controller.h"
#include "erp_core/api/erp_api_client.h"
#include "fake_paged_resource.h"
#include "fake_server.h"

#include <QJsonArray>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

class TestStockCheckController : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void warehousesFirstThenPageOne();
    void warehouseFailureIsSilent();
    void queryKeys_data();
    void queryKeys();
    void filtersReloadOnlyWhenTheyChange();
    void clearFiltersReloadsOnce();
    void figuresCountEveryLoadedPage();
    void stepsAreSentOnce_data();
    void stepsAreSentOnce();
    void createBody_data();
    void createBody();
    void detailPath();

private:
    // Matches the list path itself, so steps and details under it are not counted. Without a list
    // request it gives an empty map and not an error.
    QMap<QString, QString> lastListQuery() const
    {
        const auto log = m_server->requestsTo("/stock-counts", "GET");
        return log.isEmpty() ? QMap<QString, QString>{} : log.last().query;
    }

    // Each of these three is built on the one before it, which fixes the order in init() and its
    // reverse in cleanup().
    std::unique_ptr<FakeServer> m_server;
    std::unique_ptr<ErpApiClient> m_api;
    std::unique_ptr<StockCheckController> m_c;
    FakePagedResource m_counts;
};

namespace {
// The three states sit in a nested "workflow" object, where the controller's figures have to find
// them.
QJsonObject count(int id, bool frozen, const char *status, const char *approval)
{
    return QJsonObject{
        {"id", id},
        {"check_no", QStringLiteral("PD%1").arg(id)},
        {"workflow", QJsonObject{{"status", status}, {"approval_status", approval}, {"frozen", frozen}}}};
}
} // namespace

void TestStockCheckController::init()
{
    m_server = std::make_unique<FakeServer>();
    m_api = m_server->makeClient(1500, 20);
    m_c = std::make_unique<StockCheckController>(*m_api);
    m_counts = FakePagedResource{};
    // The three cycles overlap on purpose: check 12 is submitted and awaits approval, check 21 is
    // submitted and frozen. At 20 a page the 45 rows make pages of 20, 20 and 5.
    for (int i = 1; i <= 45; ++i)
        m_counts.rows << count(i, i % 10 == 1, i % 3 == 0 ? "submitted" : "pending", i % 4 == 0 ? "pending" : "none");
    m_counts.install(*m_server, "/stock-counts");
    // One id is a number and the other is text, so the tests also cover reading an id from a
    // string.
    m_server->onJson("GET", "/master/warehouses",
                     QJsonObject{{"data", QJsonArray{QJsonObject{{"id", 1}, {"name", "米东总仓"}},
                                                     QJsonObject{{"id", "2"}, {"name", "旗舰店前仓"}}}}});
}

void TestStockCheckController::cleanup()
{
    // The controller uses the client and the client talks to the server, so they go in the reverse
    // order of their making.
    m_c.reset();
    m_api.reset();
    m_server.reset();
}

void TestStockCheckController::warehousesFirstThenPageOne()
{
    QSignalSpy changed(m_c.get(), &PaginatedListBase::changed);
    ERP_AWAIT(m_c->load());
    const auto log = m_server->requests();
    QCOMPARE(log.size(), 2);
    QCOMPARE(log.at(0).path, QStringLiteral("/master/warehouses"));
    QCOMPARE(log.at(0).query, (QMap<QString, QString>{{"per_page", "100"}}));
    QCOMPARE(log.at(1).path, QStringLiteral("/stock-counts"));
    QCOMPARE(log.at(1).query, (QMap<QString, QString>{{"page", "1"}, {"per_page", "20"}}));
    QCOMPARE(m_c->warehouses().size(), 2);
    // Came as the text "2" and is read as a number.
    QCOMPARE(m_c->warehouses().at(1).id, 2);
    QCOMPARE(m_c->count(), 20);
    // The total is the server's, while count() is the 20 rows loaded so far.
    QCOMPARE(m_c->total(), 45);
    QVERIFY(changed.size() >= 2);

    // A later refresh reads page 1 again, not the options.
    ERP_AWAIT(m_c->refresh());
    // The log was not cleared, so this 1 is the request made by load().
    QCOMPARE(m_server->count("/master/warehouses"), 1);
}

void TestStockCheckController::warehouseFailureIsSilent()
{
    m_server->onJson("GET", "/master/warehouses", QJsonObject{{"message", "仓库服务不可用"}}, 422);
    ERP_AWAIT(m_c->load());
    QVERIFY(m_c->warehouses().isEmpty());
    // Failing to get the options leaves the list usable: the rows still load and no error is set.
    QVERIFY(!m_c->error());
    QCOMPARE(m_c->count(), 20);
}

void TestStockCheckController::queryKeys_data()
{
    // An invalid QVariant means the filter is not touched at all, which differs from a filter set
    // to some value.
    QTest::addColumn<QVariant>("warehouse");
    QTest::addColumn<QVariant>("status");
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<QStringList>("values");
    QTest::newRow("warehouse") << QVariant(qint64(2)) << QVariant() << QStringList{"page", "per_page", "warehouse_id"}
                               << QStringList{"1", "20", "2"};
    QTest::newRow("status") << QVariant() << QVariant(int(StockCheckStatus::submitted))
                            << QStringList{"page", "per_page", "status"} << QStringList{"1", "20", "submitted"};
    QTest::newRow("both") << QVariant(qint64(1)) << QVariant(int(StockCheckStatus::cancelled))
                          << QStringList{"page", "per_page", "status", "warehouse_id"}
                          << QStringList{"1", "20", "cancelled", "1"};
    // The unknown status has no word the server would accept, so the key is dropped and the query
    // looks unfiltered.
    QTest::newRow("unknown status is not sent") << QVariant() << QVariant(int(StockCheckStatus::unknown))
                                                << QStringList{"page", "per_page"} << QStringList{"1", "20"};
}

void TestStockCheckController::queryKeys()
{
    QFETCH(QVariant, warehouse);
    QFETCH(QVariant, status);
    QFETCH(QStringList, keys);
    QFETCH(QStringList, values);
    ERP_AWAIT(m_c->load());
    if (warehouse.isValid())
        m_c->setWarehouse(warehouse.toLongLong());
    if (status.isValid())
        m_c->setStatus(StockCheckStatus(status.toInt()));
    // In the "both" row two setters run back to back. The wait ends when the last load is done,
    // and the last request carries both filters.
    QTRY_VERIFY(!m_c->loading());
    const QMap<QString, QString> q = lastListQuery();
    // QMap keeps its keys sorted, so the expected lists are in alphabetical order, with the values
    // in the order of their keys.
    QCOMPARE(q.keys(), keys);
    QCOMPARE(q.values(), values);
}

void TestStockCheckController::filtersReloadOnlyWhenTheyChange()
{
    ERP_AWAIT(m_c->load());
    m_server->clearLog();
    m_c->setStatus(StockCheckStatus::pending);
    m_c->setWarehouse(1);
    QTRY_VERIFY(!m_c->loading());
    // Each change sends its own request, even though the second comes while the first is still
    // loading.
    QCOMPARE(m_server->count("/stock-counts"), 2);
    QVERIFY(m_c->hasFilter());
    // The same values again: nothing is sent.
    m_c->setStatus(StockCheckStatus::pending);
    m_c->setWarehouse(1);
    // Leaves time for a needless request to arrive before the count is compared again.
    QTest::qWait(50);
    QCOMPARE(m_server->count("/stock-counts"), 2);
    // "None" is a value of its own.
    m_c->setWarehouse(std::nullopt);
    QTRY_COMPARE(m_server->count("/stock-counts"), 3);
    QVERIFY(!lastListQuery().contains("warehouse_id"));
}

void TestStockCheckController::clearFiltersReloadsOnce()
{
    ERP_AWAIT(m_c->load());
    m_c->setStatus(StockCheckStatus::draft);
    m_c->setWarehouse(2);
    QTRY_VERIFY(!m_c->loading());
    m_server->clearLog();
    // Both filters are dropped before one reload; going through the two setters would send two
    // requests.
    ERP_AWAIT(m_c->clearFilters());
    QCOMPARE(m_server->count("/stock-counts"), 1);
    QCOMPARE(lastListQuery(), (QMap<QString, QString>{{"page", "1"}, {"per_page", "20"}}));
    QVERIFY(!m_c->hasFilter());
    QVERIFY(!m_c->status());
    QVERIFY(!m_c->warehouseId());
}

void TestStockCheckController::figuresCountEveryLoadedPage()
{
    ERP_AWAIT(m_c->load());
    // Rows 1 … 20: frozen 1 and 11; approval pending 4, 8, 12, 16, 20; submitted every third.
    QCOMPARE(m_c->frozenCount(), 2);
    // The figures are taken from the loaded rows, so they cover 20 of the 45 checks at this point.
    QCOMPARE(m_c->pendingApprovalCount(), 5);
    QCOMPARE(m_c->submittedCount(), 6);
    // Rows 21 to 40 add frozen 21 and 31, five awaiting approval (24, 28, 32, 36, 40) and seven
    // submitted (21 to 39 by threes): 2 + 2, 5 + 5 and 6 + 7.
    ERP_AWAIT(m_c->loadMore());
    QCOMPARE(m_c->count(), 40);
    QCOMPARE(m_c->frozenCount(), 4);
    QCOMPARE(m_c->pendingApprovalCount(), 10);
    QCOMPARE(m_c->submittedCount(), 13);
}

void TestStockCheckController::stepsAreSentOnce_data()
{
    QTest::addColumn<int>("action");
    QTest::addColumn<QString>("path");
    QTest::newRow("submit") << int(StockCheckAction::submit) << "/stock-counts/7/submit";
    // Approving the differences and plain approval are separate actions that end in the same
    // request.
    QTest::newRow("approve the differences") << int(StockCheckAction::approveDiff) << "/stock-counts/7/approve";
    QTest::newRow("approve") << int(StockCheckAction::approve) << "/stock-counts/7/approve";
    QTest::newRow("reject") << int(StockCheckAction::reject) << "/stock-counts/7/reject";
    QTest::newRow("cancel") << int(StockCheckAction::cancel) << "/stock-counts/7/cancel";
}

void TestStockCheckController::stepsAreSentOnce()
{
    QFETCH(int, action);
    QFETCH(QString, path);
    m_server->onJson("POST", "/stock-counts/*", QJsonObject{{"message", "ok"}});
    QSignalSpy changed(m_c.get(), &PaginatedListBase::changed);
    // Nothing was loaded before, so a step needs just the id and not a row in the list.
    const ApiResult ok = ERP_AWAIT(m_c->run(StockCheckAction(action), 7));
    QVERIFY(ok.ok());
    QCOMPARE(m_server->count(path, "POST"), 1);
    QCOMPARE(m_server->requestsTo(path, "POST").at(0).body, QByteArray("{}"));
    // Neither notifies nor reloads: the caller does.
    QCOMPARE(changed.size(), 0);
    QCOMPARE(m_server->count("/stock-counts", "GET"), 0);

    // A server failure is handed back and not sent again.
    m_server->clearLog();
    // Even a 500 is not tried again: the step may have taken effect before the failure, and
    // repeating it could act twice.
    m_server->onJson("POST", "/stock-counts/*", QJsonObject{{"message", "盘点单状态已变更"}}, 500);
    const ApiResult failed = ERP_AWAIT(m_c->run(StockCheckAction(action), 7));
    QVERIFY(!failed.ok());
    QCOMPARE(m_server->count(path, "POST"), 1);
}

void TestStockCheckController::createBody_data()
{
    QTest::addColumn<QString>("notes");
    QTest::addColumn<QByteArray>("body");
    QTest::newRow("with notes") << "季度盘点"
                                << QByteArray(R"({"warehouse_id":2,"status":"draft","check_mode":"category",
                                                "items":[{"product_id":1,"actual_quantity":3}],"notes":"季度盘点"})");
    // The key is left out altogether; an empty string in the body would fail the comparison.
    QTest::newRow("empty notes are left out")
        << "" << QByteArray(R"({"warehouse_id":2,"status":"draft","check_mode":"category",
                              "items":[{"product_id":1,"actual_quantity":3}]})");
}

void TestStockCheckController::createBody()
{
    QFETCH(QString, notes);
    QFETCH(QByteArray, body);
    m_server->onJson("POST", "/stock-counts", QJsonObject{{"data", QJsonObject{{"id", 99}}}}, 201);
    const QJsonArray items{QJsonObject{{"product_id", 1}, {"actual_quantity", 3}}};
    const ApiResult r = ERP_AWAIT(m_c->create("category", items, notes, "draft", 2));
    QVERIFY(r.ok());
    const auto sent = m_server->requestsTo("/stock-counts", "POST");
    QCOMPARE(sent.size(), 1);
    // Both sides are compared as parsed objects, so the order of keys and the line breaks in the
    // expected text do not matter.
    QCOMPARE(sent.at(0).json(), QJsonDocument::fromJson(body).object());
    QCOMPARE(m_server->count("/stock-counts", "GET"), 0);
}

void TestStockCheckController::detailPath()
{
    m_server->onJson("GET", "/stock-counts/*", QJsonObject{{"data", QJsonObject{{"items", QJsonArray{}}}}});
    QVERIFY(ERP_AWAIT(m_c->fetchDetail(1234)).ok());
    const auto log = m_server->requests();
    // Fetching a detail needs no load() beforehand and starts none: neither warehouses nor list
    // are in the log.
    QCOMPARE(log.size(), 1);
    QCOMPARE(log.at(0).path, QStringLiteral("/stock-counts/1234"));
    QVERIFY(log.at(0).query.isEmpty());
}

QTEST_MAIN(TestStockCheckController)
#include "tst_stock_check_controller.moc"
