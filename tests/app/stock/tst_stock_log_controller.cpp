/*
 * Checks a StockLogController, the paged list of stock movements, by the requests a FakeServer
 * logs and by the rows and sums the controller holds afterwards. A controller may be bound to one
 * product when it is constructed; the warehouse, type and date range are set later, and each
 * change of them starts a load at once. The tests therefore let the loads settle before they count
 * requests or clear the log. The sums expected in the summary test come from the pattern in
 * movementJson(), so the two must change together.
 */
#include "app/state/stock/stock_log_controller.h"
#include "erp_core/api/erp_api_client.h"
#include "fake_paged_resource.h"
#include "fake_server.h"

#include <QJsonArray>
#include <QtTest>

#include <memory>

// Each test slot and each data row gets a fresh server and client from init(), so request counts
// start at zero.
class TestStockLogController : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void firstLoadAsksWarehousesThenPageOne();
    void queryCarriesOnlyWhatIsSet_data();
    void queryCarriesOnlyWhatIsSet();
    void unchangedFiltersSendNothing();
    void clearFiltersKeepsTheProduct();
    void summaryCountsEveryLoadedPage();
    void typeChangedDuringALoadSupersedesIt();

private:
    // Must outlive the client below; the declaration order ensures this on destruction and
    // cleanup() does it explicitly.
    std::unique_ptr<FakeServer> m_server;
    std::unique_ptr<ErpApiClient> m_api;
};

namespace {
// Movement i (1-based): kinds in, in, out, transfer, adjust repeating; quantity i.
QJsonObject movementJson(int i, const QString &tag = QString())
{
    static const char *kinds[] = {"in", "in", "out", "transfer", "adjust"};
    // Movement 3 takes kinds[2], "out", and movement 20 takes kinds[19 % 5], "adjust". The
    // quantity is positive for outgoing movements too, so the direction has to be taken from the
    // type.
    return QJsonObject{{"id", i},
                       {"type", kinds[(i - 1) % 5]},
                       {"quantity", i},
                       {"product_name", tag + QStringLiteral("商品%1").arg(i)}};
}

FakeServer::Handler movementPages(int total)
{
    // The total is copied into the handler, which outlives this call.
    return [total](const FakeRequest &r) {
        const int page = r.query.value("page").toInt();
        const int per = r.query.value("per_page").toInt();
        QJsonArray data;
        // With 45 movements, page 2 at 20 a page holds 21 to 40 and page 3 holds 41 to 45. Filters
        // in the query are ignored, so tests that set them check the request and not the rows.
        for (int i = (page - 1) * per + 1; i <= std::min(total, page * per); ++i)
            data.append(movementJson(i));
        return FakeResponse::json(QJsonObject{
            {"data", data},
            {"meta", QJsonObject{{"current_page", page}, {"last_page", (total + per - 1) / per}, {"total", total}}}});
    };
}

// The filters of a list request: its query but the paging.
} // namespace

void TestStockLogController::init()
{
    m_server = std::make_unique<FakeServer>();
    m_api = m_server->makeClient(2000, 20);
    m_server->on("GET", "/stock-transactions", movementPages(45));
    // The ids come as text and as a floating-point number; both have to be read as plain integers.
    m_server->onJson("GET", "/master/warehouses",
                     QJsonObject{{"data", QJsonArray{QJsonObject{{"id", "1"}, {"name", "米东总仓"}},
                                                     QJsonObject{{"id", 2.0}, {"name", "旗舰店前仓"}}}}});
}

void TestStockLogController::cleanup()
{
    // The client goes before the server that made it.
    m_api.reset();
    m_server.reset();
}

void TestStockLogController::firstLoadAsksWarehousesThenPageOne()
{
    StockLogController c(*m_api);
    ERP_AWAIT(c.load());
    const auto log = m_server->requests();
    QCOMPARE(log.size(), 2);
    QCOMPARE(log.at(0).path, QStringLiteral("/master/warehouses"));
    QCOMPARE(log.at(0).query, (QMap<QString, QString>{{"per_page", "100"}}));
    QCOMPARE(log.at(1).path, QStringLiteral("/stock-transactions"));
    // The exact map shows that a controller without product or filters sends the paging and
    // nothing else.
    QCOMPARE(log.at(1).query, (QMap<QString, QString>{{"page", "1"}, {"per_page", "20"}}));
    QCOMPARE(c.warehouses().size(), 2);
    QCOMPARE(c.warehouses().at(0).id, 1);
    QCOMPARE(c.warehouses().at(1).name, QStringLiteral("旗舰店前仓"));
    QCOMPARE(c.count(), 20);
    QCOMPARE(c.total(), 45);

    // A failed option request later changes nothing and is not said.
    m_server->onJson("GET", "/master/warehouses", QJsonObject{{"message", "boom"}}, 500);
    // A second controller is used because the first already holds its warehouses. Its list must
    // load although the options request got a 500, and error() must stay empty.
    StockLogController other(*m_api);
    ERP_AWAIT(other.load());
    QVERIFY(other.warehouses().isEmpty());
    QCOMPARE(other.count(), 20);
    QVERIFY(!other.error());
}

void TestStockLogController::queryCarriesOnlyWhatIsSet_data()
{
    QTest::addColumn<int>("product");   // 0: the shell's ledger
    QTest::addColumn<int>("warehouse"); // 0: none
    QTest::addColumn<int>("type");      // -1: all kinds
    QTest::addColumn<bool>("range");
    QTest::addColumn<QStringList>("expected");
    // Outside the range the test accepts as a type, so setType() is not called for these rows.
    const int none = -1;
    QTest::newRow("shell ledger sends no product") << 0 << 0 << none << false << QStringList{};
    QTest::newRow("product ledger") << 31 << 0 << none << false << QStringList{"product_id=31"};
    QTest::newRow("transfer") << 0 << 0 << int(StockLogType::transfer) << false << QStringList{"type=transfer"};
    QTest::newRow("in") << 0 << 0 << int(StockLogType::stockIn) << false << QStringList{"type=in"};
    QTest::newRow("unknown is never sent") << 0 << 0 << int(StockLogType::unknown) << false << QStringList{};
    // The expected pairs are listed by key in alphabetical order, which is not the order in which
    // they are sent.
    QTest::newRow("everything") << 7 << 2 << int(StockLogType::out) << true
                                << QStringList{"date_from=2025-05-01", "date_to=2025-06-09", "product_id=7", "type=out",
                                               "warehouse_id=2"};
}

void TestStockLogController::queryCarriesOnlyWhatIsSet()
{
    QFETCH(int, product);
    QFETCH(int, warehouse);
    QFETCH(int, type);
    QFETCH(bool, range);
    QFETCH(QStringList, expected);
    // Zero in the table becomes an empty optional, which gives the ledger that is not bound to a
    // product.
    StockLogController c(*m_api, product ? std::optional<qint64>(product) : std::nullopt);
    if (warehouse)
        c.setWarehouse(warehouse);
    if (type >= 0)
        c.setType(StockLogType(type));
    if (range)
        c.setRange(DateTimeRangeValue::of(QDate(2025, 5, 1), QDate(2025, 6, 9)));
    // The setters above have each started a load already, so up to four requests can precede the
    // one under test.
    ERP_AWAIT(c.refresh());
    const FakeRequest last = settledRequest(*m_server, *m_api, c, "/stock-transactions");
    QCOMPARE(last.filterPairs(), expected);
    // Holds for the "everything" row alone, the one that sets all four. It compares the keys as
    // sent, where product_id comes first after the paging and the dates come last.
    if (product && warehouse && type >= 0 && range) // in the ledger's own order on the wire
        QCOMPARE(last.wireKeys(),
                 (QStringList{"page", "per_page", "product_id", "warehouse_id", "type", "date_from", "date_to"}));
    QCOMPARE(last.query.value("page"), QStringLiteral("1"));
    QCOMPARE(last.query.value("per_page"), QStringLiteral("20"));
}

void TestStockLogController::unchangedFiltersSendNothing()
{
    StockLogController c(*m_api);
    const auto may = DateTimeRangeValue::of(QDate(2025, 5, 1), QDate(2025, 5, 31));
    c.setWarehouse(1);
    c.setType(StockLogType::out);
    c.setRange(may);
    QVERIFY(c.loading()); // each started at once, without a debounce
    QTRY_VERIFY_WITH_TIMEOUT(!c.loading(), 2000);
    // Three changes give three requests, although the later ones supersede the earlier loads.
    QCOMPARE(m_server->count("/stock-transactions"), 3);

    c.setWarehouse(1);
    c.setType(StockLogType::out);
    // Built from texts instead of dates, yet it must compare equal to the range already set and so
    // send nothing.
    c.setRange(DateTimeRangeValue("2025-05-01", "2025-05-31")); // equal texts: the same range
    QTest::qWait(50);
    QCOMPARE(m_server->count("/stock-transactions"), 3);
    QVERIFY(c.hasFilter());

    // Only the end differs, by one day, and that is enough to count as a change.
    c.setRange(DateTimeRangeValue::of(QDate(2025, 5, 1), QDate(2025, 6, 1)));
    QTRY_VERIFY_WITH_TIMEOUT(!c.loading(), 2000);
    QCOMPARE(m_server->count("/stock-transactions"), 4);
    QCOMPARE(m_server->requestsTo("/stock-transactions").last().query.value("date_to"), QStringLiteral("2025-06-01"));
    c.setType(std::nullopt); // back to every kind is a change
    QTRY_VERIFY_WITH_TIMEOUT(!c.loading(), 2000);
    QCOMPARE(m_server->count("/stock-transactions"), 5);
    QVERIFY(!m_server->requestsTo("/stock-transactions").last().query.contains("type"));
}

void TestStockLogController::clearFiltersKeepsTheProduct()
{
    StockLogController c(*m_api, 31);
    c.setWarehouse(2);
    c.setType(StockLogType::transfer);
    c.setRange(DateTimeRangeValue::of(QDate(2025, 5, 1), QDate(2025, 5, 31)));
    // Lets the three loads finish first, so that none of their requests can land in the log after
    // it is cleared.
    QTRY_VERIFY_WITH_TIMEOUT(!c.loading(), 2000);
    QVERIFY(c.hasFilter());
    m_server->clearLog();

    ERP_AWAIT(c.clearFilters());
    QCOMPARE(m_server->count("/stock-transactions"), 1);
    // The three user filters are gone from the query while product_id remains, since it was given
    // at construction.
    QCOMPARE(m_server->requestsTo("/stock-transactions").last().filterPairs(), QStringList{"product_id=31"});
    QVERIFY(!c.hasFilter()); // the product is no filter of the user's
    QCOMPARE(c.productId(), std::optional<qint64>(31));
    QVERIFY(!c.loading());
}

void TestStockLogController::summaryCountsEveryLoadedPage()
{
    StockLogController c(*m_api);
    ERP_AWAIT(c.load());
    // Rows 1..20, per five: in i, in i+1, out i+2, transfer, adjust.
    // In: 1+2+6+7+11+12+16+17 = 72; out: 3+8+13+18 = 42.
    QCOMPARE(c.summary(), (StockLogSummary{8, 4, 8, 30}));
    QCOMPARE(c.loadedNetChange(), 30.0);
    ERP_AWAIT(c.loadMore());
    // Rows 21..40 add in 21+22+26+27+31+32+36+37 = 232 and out 23+28+33+38 = 122.
    QCOMPARE(c.summary(), (StockLogSummary{16, 8, 16, 140}));
}

void TestStockLogController::typeChangedDuringALoadSupersedesIt()
{
    m_server->on("GET", "/stock-transactions", [](const FakeRequest &r) {
        // The request without a type is the slow one. Movement 3 is of kind "out", so the quick
        // answer fits the type chosen below.
        const bool all = !r.query.contains("type");
        FakeResponse resp =
            FakeResponse::json(QJsonObject{{"data", QJsonArray{movementJson(all ? 1 : 3, all ? "全部" : "出库")}}});
        return resp.delayed(all ? 400 : 0);
    });
    StockLogController c(*m_api);
    c.refresh();
    // The first request must be on the server before the type changes, or nothing would be
    // superseded.
    QTRY_COMPARE_WITH_TIMEOUT(m_server->count("/stock-transactions"), 1, 2000);
    c.setType(StockLogType::out);
    QTRY_VERIFY_WITH_TIMEOUT(c.loaded() && !c.loading(), 2000);
    // Waits past the 400 ms delay, so that a late answer would have had time to overwrite the row.
    QTest::qWait(600);
    QCOMPARE(c.count(), 1);
    QCOMPARE(c.at(0).productName, QStringLiteral("出库商品3"));
}

// The test needs an event loop for the requests and timers but no GUI.
QTEST_GUILESS_MAIN(TestStockLogController)
#include "tst_stock_log_controller.moc"
