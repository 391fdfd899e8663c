/*
 * Drives a StockListController through an ErpApiClient against a FakeServer and judges it by two
 * things: the requests the server logged, and the rows, totals and flags the controller then
 * shows. init() registers 45 generated stock rows and two warehouses; a test that needs other
 * answers registers its own handler before the load it concerns. Loads are waited for with
 * ERP_AWAIT where the call can be awaited, and polled with the QTRY macros where a setter starts
 * them. The expected row ids and sums follow from the formula in stockJson(), so a change there
 * has to be carried into the tests.
 */
#include "app/state/stock/stock_list_controller.h"
#include "erp_core/api/erp_api_client.h"
#include "fake_server.h"

#include <QJsonArray>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

// Qt Test runs init() and cleanup() around each test slot, and around each row of a data table, so
// no test sees the log or the handlers of another. The slot ending in _data fills the table for
// the slot of the same name without that suffix; renaming one without the other breaks the pair.
class TestStockListController : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void firstLoadAsksWarehousesThenPageOne();
    void failedWarehousesStillLoadTheList();
    void queryCarriesOnlyTheSetFilters_data();
    void queryCarriesOnlyTheSetFilters();
    void searchComparesAsTypedAndIsDebounced();
    void sameWarehouseSendsNothing();
    void viewNarrowsLoadedRowsWithoutARequest();
    void summaryCountsEveryLoadedPage();
    void clearFiltersResetsAllThreeAndReloads();
    void repeatedRowsAreNotAppended();
    void filterChangedDuringALoadSupersedesIt();
    void failedReloadKeepsTheRows();

private:
    // Declared before the client: members are destroyed in reverse order, so the client goes first
    // even without cleanup().
    std::unique_ptr<FakeServer> m_server;
    std::unique_ptr<ErpApiClient> m_api;
};

namespace {
// Row i (1-based) of the sample stock: quantity i % 5 − 1, so -1, 0, 1, 2, 3 repeat; value 10 × quantity.
QJsonObject stockJson(int i, const QString &tag = QString())
{
    const int q = i % 5 - 1;
    // The value goes out as text and the quantity as a number, so the sums in the summary test
    // depend on both forms being read. Row 7 has quantity 7 % 5 − 1 = 1 and value "10".
    return QJsonObject{{"id", i},
                       {"product_id", 100 + i},
                       {"warehouse_id", 1},
                       {"quantity", q},
                       {"product_name", tag + QStringLiteral("商品%1").arg(i)},
                       {"warehouse_name", "米东总仓"},
                       {"total_value", QString::number(q * 10)}};
}

// total rows, 20 a page (or as asked); each answer may be delayed.
FakeServer::Handler stockPages(int total, int delayMs = 0)
{
    // Captured by value because the handler is called long after stockPages() has returned.
    return [total, delayMs](const FakeRequest &r) {
        const int page = r.query.value("page").toInt();
        const int per = r.query.value("per_page").toInt();
        QJsonArray data;
        // Page 3 at 20 a page runs from 41 to min(45, 60) = 45, so it holds five rows; a page past
        // the end is an empty array. A warehouse filter does not narrow the rows, it only puts its
        // id in front of the product names.
        for (int i = (page - 1) * per + 1; i <= std::min(total, page * per); ++i)
            data.append(stockJson(i, r.query.value("warehouse_id")));
        // last_page is rounded up: (45 + 19) / 20 = 3. The request must carry a per_page above
        // zero, since it is the divisor.
        FakeResponse resp = FakeResponse::json(QJsonObject{
            {"data", data},
            {"meta", QJsonObject{{"current_page", page}, {"last_page", (total + per - 1) / per}, {"total", total}}}});
        return resp.delayed(delayMs);
    };
}

// The filters of a list request: its query but the paging.
QList<qint64> ids(const QList<StockRow> &rows)
{
    // Keeps the order of the rows, so comparing the result checks the order as well as which rows
    // are there.
    QList<qint64> out;
    for (const StockRow &r : rows)
        out << r.id;
    return out;
}
} // namespace

void TestStockListController::init()
{
    m_server = std::make_unique<FakeServer>();
    m_api = m_server->makeClient(2000, 20);
    m_server->on("GET", "/stock", stockPages(45));
    // One id is a number and the other is text; the first-load test expects both to arrive as
    // integers.
    m_server->onJson("GET", "/master/warehouses",
                     QJsonObject{{"data", QJsonArray{QJsonObject{{"id", 1}, {"name", "米东总仓"}},
                                                     QJsonObject{{"id", "2"}, {"name", "旗舰店前仓"}}}}});
}

void TestStockListController::cleanup()
{
    // The client was made by the server, so it is released first. The controllers are locals of
    // the tests and are already gone by now.
    m_api.reset();
    m_server.reset();
}

void TestStockListController::firstLoadAsksWarehousesThenPageOne()
{
    StockListController c(*m_api);
    ERP_AWAIT(c.load());

    // Two entries in total, so their positions prove the order of the requests. The queries are
    // compared as whole maps, which means an unexpected extra parameter fails the test too.
    const auto log = m_server->requests();
    QCOMPARE(log.size(), 2);
    QCOMPARE(log.at(0).path, QStringLiteral("/master/warehouses"));
    QCOMPARE(log.at(0).query, (QMap<QString, QString>{{"per_page", "100"}}));
    QCOMPARE(log.at(1).path, QStringLiteral("/stock"));
    QCOMPARE(log.at(1).query, (QMap<QString, QString>{{"page", "1"}, {"per_page", "20"}}));
    QCOMPARE(c.warehouses(), (QList<StockWarehouse>{{1, "米东总仓"}, {2, "旗舰店前仓"}}));
    QCOMPARE(c.count(), 20);
    QCOMPARE(c.total(), 45);
    QVERIFY(!c.hasFilter());

    // The options are asked for once: later reloads do not ask again.
    ERP_AWAIT(c.refresh());
    QCOMPARE(m_server->count("/master/warehouses"), 1);
}

void TestStockListController::failedWarehousesStillLoadTheList()
{
    // Takes the place of the answer from init(), so it must be set before load() asks for the
    // options.
    m_server->onJson("GET", "/master/warehouses", QJsonObject{{"message", "boom"}}, 500);
    StockListController c(*m_api);
    ERP_AWAIT(c.load());
    QVERIFY(c.warehouses().isEmpty());
    QCOMPARE(c.count(), 20);
    QVERIFY(!c.error()); // nothing is said about the options
}

void TestStockListController::queryCarriesOnlyTheSetFilters_data()
{
    QTest::addColumn<QString>("keyword");
    QTest::addColumn<int>("warehouse");        // 0: none
    QTest::addColumn<QStringList>("expected"); // key=value, besides page and per_page
    QTest::newRow("nothing") << "" << 0 << QStringList{};
    QTest::newRow("blanks only send no search") << "   " << 0 << QStringList{};
    // The blank between the two characters is part of the text and must reach the server.
    QTest::newRow("outer blanks trimmed, inner kept") << "  灰 枣 " << 0 << QStringList{"search=灰 枣"};
    // In form encoding a bare plus stands for a space, so this row fails if the plus signs are
    // sent unescaped.
    QTest::newRow("plus survives the wire") << "C++" << 0 << QStringList{"search=C++"};
    QTest::newRow("warehouse") << "" << 2 << QStringList{"warehouse_id=2"};
    QTest::newRow("both") << "枣" << 1 << QStringList{"search=枣", "warehouse_id=1"};
}

void TestStockListController::queryCarriesOnlyTheSetFilters()
{
    QFETCH(QString, keyword);
    QFETCH(int, warehouse);
    QFETCH(QStringList, expected);
    StockListController c(*m_api);
    // setWarehouse() already starts a load of its own. That is why the test looks at the last
    // stock request and does not count them.
    if (warehouse)
        c.setWarehouse(warehouse);
    ERP_AWAIT(c.searchNow(keyword));

    const FakeRequest last = m_server->requestsTo("/stock").last();
    QCOMPARE(last.filterPairs(), expected);
    QCOMPARE(last.query.value("page"), QStringLiteral("1"));
    QCOMPARE(last.query.value("per_page"), QStringLiteral("20"));
    QCOMPARE(c.keyword(), keyword); // kept as typed
    // A keyword of blanks is a filter although it sends nothing.
    QCOMPARE(c.hasFilter(), !keyword.isEmpty() || warehouse);
}

void TestStockListController::searchComparesAsTypedAndIsDebounced()
{
    StockListController c(*m_api);
    c.search("枣");
    QTest::qWait(100);
    c.search("枣 "); // differs as typed: the debounce starts again
    QTest::qWait(150);
    // The first text is now 250 ms old and the second 150 ms. No request yet means the debounce is
    // longer than 150 ms, counted from the second text.
    QCOMPARE(m_server->count("/stock"), 0);
    QTRY_COMPARE_WITH_TIMEOUT(m_server->count("/stock"), 1, 2000);
    // The text is compared with its trailing blank but sent without it.
    QCOMPARE(m_server->requestsTo("/stock").last().query.value("search"), QStringLiteral("枣"));
    QTRY_VERIFY_WITH_TIMEOUT(!c.loading(), 2000);

    // The same text again schedules nothing.
    c.search("枣 ");
    // This wait has to outlast the debounce, otherwise a wrongly scheduled request would go
    // unnoticed.
    QTest::qWait(450);
    QCOMPARE(m_server->count("/stock"), 1);

    // Enter sends at once, whatever was typed before.
    ERP_AWAIT(c.searchNow("枣 "));
    QCOMPARE(m_server->count("/stock"), 2);
}

void TestStockListController::sameWarehouseSendsNothing()
{
    StockListController c(*m_api);
    c.setWarehouse(2);
    QVERIFY(c.loading()); // started at once, without the debounce
    QTRY_VERIFY_WITH_TIMEOUT(!c.loading(), 2000);
    QCOMPARE(m_server->count("/stock"), 1);
    c.setWarehouse(2);
    // A short wait is enough here, because a warehouse change does not go through the debounce.
    QTest::qWait(50);
    QCOMPARE(m_server->count("/stock"), 1);
    c.setWarehouse(std::nullopt);
    QTRY_COMPARE_WITH_TIMEOUT(m_server->count("/stock"), 2, 2000);
    QVERIFY(!m_server->requestsTo("/stock").last().query.contains("warehouse_id"));
}

void TestStockListController::viewNarrowsLoadedRowsWithoutARequest()
{
    StockListController c(*m_api);
    ERP_AWAIT(c.load());
    // Emptied after the load, so that the zero at the end counts what the view changes sent and
    // nothing else. The spy is created after the load for the same reason.
    m_server->clearLog();
    QSignalSpy changes(&c, &PaginatedListBase::changed);

    c.setView(StockViewFilter::negative);
    QCOMPARE(changes.size(), 1);
    // Quantities -1 at rows 5, 10, 15, 20 (i % 5 == 0) and 0 at rows 1, 6, 11, 16, in loaded order.
    QCOMPARE(ids(c.visibleItems()), (QList<qint64>{5, 10, 15, 20}));
    QVERIFY(c.hasFilter());
    c.setView(StockViewFilter::negative); // already shown: no notification
    QCOMPARE(changes.size(), 1);
    c.setView(StockViewFilter::zero);
    QCOMPARE(ids(c.visibleItems()), (QList<qint64>{1, 6, 11, 16}));
    c.setView(StockViewFilter::all);
    QCOMPARE(c.visibleItems().size(), 20);
    QVERIFY(!c.hasFilter());
    QCOMPARE(m_server->requests().size(), 0);
}

void TestStockListController::summaryCountsEveryLoadedPage()
{
    StockListController c(*m_api);
    ERP_AWAIT(c.load());
    c.setView(StockViewFilter::zero);
    // Five rows are worth 50, so the 20 loaded rows make 4 × 50 = 200, with four negative and four
    // zero quantities among them. The zero view set above would leave four rows if it counted.
    QCOMPARE(c.summary(), (StockPageSummary{20, 200, 4, 4})); // per 5 rows: 0 + 10 + 20 + 30 − 10
    ERP_AWAIT(c.loadMore());
    QCOMPARE(c.count(), 40);
    QCOMPARE(c.summary(), (StockPageSummary{40, 400, 8, 8})); // whatever the view
    // The view does apply to the appended page: rows 21, 26, 31 and 36 join the four zero rows of
    // page 1.
    QCOMPARE(c.visibleItems().size(), 8);
}

void TestStockListController::clearFiltersResetsAllThreeAndReloads()
{
    StockListController c(*m_api);
    c.setWarehouse(1);
    c.setView(StockViewFilter::negative);
    // Two blanks send no search but still count as a filter, so all three kinds are set before
    // clearing.
    ERP_AWAIT(c.searchNow("  "));
    QVERIFY(c.hasFilter());
    m_server->clearLog();

    ERP_AWAIT(c.clearFilters());
    // One request for three resets: clearing must not start a separate reload for each filter.
    QCOMPARE(m_server->count("/stock"), 1);
    QCOMPARE(m_server->requestsTo("/stock").last().filterPairs(), QStringList{});
    QCOMPARE(c.keyword(), QString());
    QCOMPARE(c.warehouseId(), std::nullopt);
    QCOMPARE(c.view(), StockViewFilter::all);
    QVERIFY(!c.hasFilter());
    QVERIFY(!c.loading());
}

void TestStockListController::repeatedRowsAreNotAppended()
{
    // Page 2 repeats the last row of page 1 (a row moved while paging).
    m_server->on("GET", "/stock", [](const FakeRequest &r) {
        const int page = r.query.value("page").toInt();
        const QJsonArray data =
            page == 1 ? QJsonArray{stockJson(1), stockJson(2)} : QJsonArray{stockJson(2), stockJson(3)};
        // The paging fields sit beside data here, whereas stockPages() nests them under meta.
        return FakeResponse::json(QJsonObject{{"data", data}, {"current_page", page}, {"last_page", 2}, {"total", 3}});
    });
    StockListController c(*m_api);
    ERP_AWAIT(c.load());
    ERP_AWAIT(c.loadMore());
    // Row 2 was sent twice and stays once, at its first position, while the new row 3 is still
    // appended.
    QCOMPARE(ids(c.items()), (QList<qint64>{1, 2, 3}));
}

void TestStockListController::filterChangedDuringALoadSupersedesIt()
{
    // The first page of all warehouses is slow; the warehouse chosen meanwhile answers first and stays.
    m_server->on("GET", "/stock", [](const FakeRequest &r) {
        // The missing warehouse_id marks the request of the first, unfiltered load. The two
        // answers differ in row, name and total, so a mix of them would show.
        const bool all = !r.query.contains("warehouse_id");
        FakeResponse resp = FakeResponse::json(
            QJsonObject{{"data", QJsonArray{stockJson(all ? 1 : 2, all ? "全部" : "仓2")}}, {"total", all ? 45 : 1}});
        return resp.delayed(all ? 400 : 0);
    });
    StockListController c(*m_api);
    c.refresh();
    // Waits until the slow request has reached the server; otherwise the filter could change
    // before there is anything to supersede.
    QTRY_COMPARE_WITH_TIMEOUT(m_server->count("/stock"), 1, 2000);
    c.setWarehouse(2);
    QTRY_VERIFY_WITH_TIMEOUT(c.loaded() && !c.loading(), 2000);
    QCOMPARE(c.at(0).productName, QStringLiteral("仓2商品2"));
    // 600 ms is longer than the 400 ms delay, so the checks below run after the slow answer was
    // due.
    QTest::qWait(600); // the slow answer has come and gone
    QCOMPARE(c.count(), 1);
    QCOMPARE(c.at(0).productName, QStringLiteral("仓2商品2"));
    QCOMPARE(c.total(), 1);
}

void TestStockListController::failedReloadKeepsTheRows()
{
    StockListController c(*m_api);
    ERP_AWAIT(c.load());
    ERP_AWAIT(c.loadMore());
    // Replaced after two pages have loaded, so there are 40 rows to lose when the reload fails.
    m_server->onJson("GET", "/stock", QJsonObject{{"message", "库存服务维护中"}}, 422);
    QSignalSpy failures(&c, &PaginatedListBase::loadFailed);

    ERP_AWAIT(c.refresh());
    QCOMPARE(c.count(), 40);
    // The text comes from the message in the answer's body. The failure is also signalled exactly
    // once, and loaded() stays true because the old rows are still shown.
    QCOMPARE(c.error(), std::optional<QString>(QStringLiteral("库存服务维护中")));
    QCOMPARE(failures.size(), 1);
    QVERIFY(c.loaded());
    QVERIFY(!c.isEmpty());
}

// Runs the tests with an event loop but without a GUI. The moc include below is needed because the
// Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestStockListController)
#include "tst_stock_list_controller.moc"
