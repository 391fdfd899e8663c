/*
 * Runs the low-stock, expiry and alert-rule list controllers against a fake server and checks both
 * the requests they send and the state they hold afterwards. init() gives each test a fresh
 * server, a client and canned rows; the test adjusts the answers, builds a controller with make(),
 * awaits load() and then reads the request log and the list. Answers must be in place before the
 * call that fetches them, and clearLog() after the first load leaves just the requests under test.
 * Negative checks wait a while before counting, since a stray request would arrive late.
 * Controllers are locals, so they are gone before cleanup() drops the client and then the server.
 */
#include "app/state/stock/alert_rule_list_controller.h"
#include "app/state/stock/expiry_controller.h"
#include "app/state/stock/low_stock_controller.h"
#include "erp_core/api/erp_api_client.h"
#include "fake_paged_resource.h"
#include "fake_server.h"

#include <QJsonArray>
#include <QtTest>

#include <memory>

class TestStockAlertControllers : public QObject
{
    Q_OBJECT
private slots:
    // QtTest runs init() and cleanup() around each test function, and around each data row of the
    // tests that have a _data() partner.
    void init();
    void cleanup();

    void lowStockAsksWarehousesThenPageOne();
    void lowStockWarehouseFilter();
    void lowStockRowsAreOnePerProductAndWarehouse();
    void lowStockIdentityNeedsSixtyFourBits();
    void lowStockFiguresOverLoadedRows();
    void failedWarehousesAreSilent();

    void expiryAlwaysSendsItsFilter();
    void expiryFiltersAndKeywordOnTheWire();
    void expirySearchTrimsAndWaits();
    void expiryClearFiltersReloadsPageOne();
    void expiryPagesByTotalAndPerPage();
    void expiryAnswerThatIsNoPageObject_data();
    void expiryAnswerThatIsNoPageObject();
    void expirySummaryFollowsEveryTakenPage();
    void expirySummaryOfASupersededAnswerIsDropped();

    void rulesPageQuery();
    void ruleRemovalReadsTheListAgain();
    void failedRemovalKeepsTheList();
    void saveSendsPostOrPutThenReads_data();
    void saveSendsPostOrPutThenReads();
    void refusedSaveAnswersTheMessage();
    void saveWithoutAnAnswerIsSentOnce();
    void ruleFigures();

private:
    // The controller is built on the client m_api holds at this moment, so m_api must be set, and
    // a test that wants a different client has to replace it before calling this.
    template <typename C> std::unique_ptr<C> make() { return std::make_unique<C>(*m_api); }

    // Declared before m_api, so that even without cleanup() the client would be destroyed first.
    std::unique_ptr<FakeServer> m_server;
    std::unique_ptr<ErpApiClient> m_api;
    std::unique_ptr<PaginatedListBase> m_list;
    // Installed by init() before a test fills in its rows, so the handler has to see later changes
    // to this very object. The same holds for m_rules, whose rows a DELETE handler shortens in
    // mid-test.
    FakePagedResource m_low;
    FakePagedResource m_rules;
};

namespace {
// The default quantity of 1 keeps a row short but not out of stock; tests that count empty rows
// pass 0 or a negative number.
QJsonObject lowRow(qint64 product, qint64 warehouse, double quantity = 1, double price = 5)
{
    return QJsonObject{{"product_id", product},
                       {"warehouse_id", warehouse},
                       {"product_name", QStringLiteral("商品%1").arg(product)},
                       {"quantity", quantity},
                       {"purchase_price", price}};
}

// Status 1 reads as near expiry and 2 as expired. The defaults tie up 2 × 3 = 6 of cost per batch,
// the figure behind loadedTiedCost() further down.
QJsonObject batch(int id, int status = 1, double quantity = 2, double cost = 3)
{
    return QJsonObject{{"batch_id", id},
                       {"product_name", QStringLiteral("批次商品%1").arg(id)},
                       {"status", status},
                       {"quantity", quantity},
                       {"cost_price", cost}};
}

// The product name is sent only inside the nested "product" object, as the rule reader expects it.
QJsonObject rule(int id, qint64 product, bool enabled = true, bool autoReorder = false)
{
    return QJsonObject{{"id", id},
                       {"product_id", product},
                       {"min_quantity", 5},
                       {"status", enabled},
                       {"auto_reorder", autoReorder},
                       {"product", QJsonObject{{"name", QStringLiteral("商品%1").arg(product)}}}};
}

// An expiry answer: the page object under "data" with its summary.
QJsonObject expiryAnswer(const QJsonArray &items, int total, int page, const QJsonValue &summary,
                         const QJsonValue &perPage = QJsonValue())
{
    QJsonObject data{{"items", items}, {"total", total}, {"page", page}, {"summary", summary}};
    // A default QJsonValue is null, so calling without perPage leaves the key out altogether. That
    // is how a test gets an answer in which the page size has to be assumed.
    if (!perPage.isUndefined() && !perPage.isNull())
        data.insert("per_page", perPage);
    return QJsonObject{{"data", data}};
}

// Quantities are ten times the counts, so a reader that swaps a count with its quantity is caught:
// summaryOf(3, 4) must read as {3, 4, 30, 40}.
QJsonObject summaryOf(int near, int expired)
{
    return QJsonObject{
        {"near_expiry", near}, {"expired", expired}, {"near_expiry_qty", near * 10}, {"expired_qty", expired * 10}};
}

} // namespace

void TestStockAlertControllers::init()
{
    // A new server means an empty log, which the tests comparing the total number of requests
    // depend on.
    m_server = std::make_unique<FakeServer>();
    // The low-stock and expiry controllers ask for this before their first page. A test can
    // register the same path again to change the answer.
    m_server->onJson("GET", "/master/warehouses",
                     QJsonObject{{"data", QJsonArray{QJsonObject{{"id", 3}, {"name", "米东总仓"}},
                                                     QJsonObject{{"id", 5}, {"name", "旗舰店前仓"}}}}});
    // One instance of the test class serves all tests, so rows appended by an earlier test would
    // still be here without this reset.
    m_low = FakePagedResource{};
    m_low.install(*m_server, "/stock/low");
    m_rules = FakePagedResource{};
    // Rule i watches product 100 + i, so products 101 to 125 have a rule. The 25 rows make one
    // full page of 20 and a second page of 5; every third rule is off and every fifth reorders.
    for (int i = 1; i <= 25; ++i)
        m_rules.rows.append(rule(i, 100 + i, i % 3 != 0, i % 5 == 0));
    m_rules.install(*m_server, "/stock-alert-rules");
    m_api = m_server->makeClient(2000, 20);
}

void TestStockAlertControllers::cleanup()
{
    // Runs the event loop briefly, so that work still queued is delivered while the client and the
    // server exist.
    QTest::qWait(20);
    // The client goes first because it talks to the server.
    m_api.reset();
    m_server.reset();
}

void TestStockAlertControllers::lowStockAsksWarehousesThenPageOne()
{
    m_low.rows = {lowRow(12, 3)};
    auto list = make<LowStockController>();
    ERP_AWAIT(list->load());
    const auto log = m_server->requests();
    // Exactly two: nothing is asked twice and the page request follows the warehouse request in
    // the log.
    QCOMPARE(log.size(), 2);
    QCOMPARE(log.at(0).path, QStringLiteral("/master/warehouses"));
    // The extra parentheses keep the commas inside the braces from being taken as separators of
    // macro arguments.
    QCOMPARE(log.at(0).query, (QMap<QString, QString>{{"per_page", "100"}}));
    QCOMPARE(log.at(1).path, QStringLiteral("/stock/low"));
    QCOMPARE(log.at(1).wireKeys(), (QStringList{"page", "per_page"}));
    QCOMPARE(log.at(1).query, (QMap<QString, QString>{{"page", "1"}, {"per_page", "20"}}));
    QCOMPARE(list->warehouses().size(), 2);
    QCOMPARE(list->warehouses().at(1).name, QStringLiteral("旗舰店前仓"));
    QCOMPARE(list->count(), 1);
    QCOMPARE(list->total(), 1);
    list->dispose();
}

void TestStockAlertControllers::lowStockWarehouseFilter()
{
    auto list = make<LowStockController>();
    ERP_AWAIT(list->load());
    // Drops the two requests of the first load, so the count below covers the setWarehouse() calls
    // alone.
    m_server->clearLog();
    list->setWarehouse(std::nullopt); // as it is: nothing sent
    list->setWarehouse(5);
    // setWarehouse() starts the reload without handing back anything the test awaits, so the end
    // of loading is polled for.
    QTRY_VERIFY(!list->loading());
    list->setWarehouse(5);
    // Gives a request wrongly caused by the repeated value time to reach the server before
    // counting.
    QTest::qWait(50);
    // Three calls, one request: clearing a filter that was clear and setting 5 a second time both
    // leave the list alone.
    QCOMPARE(m_server->count("/stock/low"), 1);
    const FakeRequest r = m_server->requestsTo("/stock/low").last();
    // warehouse_id travels only while a warehouse is chosen; the unfiltered load in the test above
    // sends just the two paging keys.
    QCOMPARE(r.wireKeys(), (QStringList{"page", "per_page", "warehouse_id"}));
    QCOMPARE(r.query.value("warehouse_id"), QStringLiteral("5"));
    QCOMPARE(list->warehouseId(), std::optional<qint64>(5));
    list->dispose();
}

void TestStockAlertControllers::lowStockRowsAreOnePerProductAndWarehouse()
{
    // Product 12 short in warehouses 3 and 5; page 2 repeats a row of page 1 (the list moved under it).
    for (int i = 0; i < 19; ++i)
        m_low.rows.append(lowRow(200 + i, 3));
    // Goes in front of the 19 fillers, so page 1 is exactly full with indexes 0 to 19 and the next
    // row appended opens page 2.
    m_low.rows.insert(0, lowRow(12, 3));
    m_low.rows.append(lowRow(12, 5)); // row 21: page 2
    m_low.rows.append(lowRow(12, 3)); // a repeat
    auto list = make<LowStockController>();
    ERP_AWAIT(list->load());
    QCOMPARE(list->count(), 20);
    ERP_AWAIT(list->loadMore());
    // 22 rows were served and 21 are held. The second (12, 3) is dropped as already loaded, while
    // (12, 5) stays because its warehouse makes it a different row.
    QCOMPARE(list->count(), 21);
    QCOMPARE(list->at(20).productId, 12);
    QCOMPARE(list->at(20).warehouseId, 5);
    QVERIFY(LowStockController::rowId(list->at(0)) != LowStockController::rowId(list->at(20)));
    list->dispose();
}

void TestStockAlertControllers::lowStockIdentityNeedsSixtyFourBits()
{
    // 67108865 × 1 000 000 + 3 and 1 × 1 000 000 + 3 are the same number in 32 bits.
    const qint64 big = 67108865;
    LowStockRow a;
    a.productId = 1;
    a.warehouseId = 3;
    LowStockRow b = a;
    b.productId = big;
    // The identity is product × 1000000 + warehouse: 67108865000003 for b and 1000003 for a. They
    // differ by 67108864 × 1000000, which is 2^26 × 2^6 × 15625 and therefore a multiple of 2^32.
    QCOMPARE(LowStockController::rowId(b), big * 1000000 + 3);
    // Checks the numbers themselves: if the low 32 bits did not collide, the rest of this test
    // would prove nothing.
    QCOMPARE(quint32(LowStockController::rowId(a)), quint32(LowStockController::rowId(b)));
    QVERIFY(LowStockController::rowId(a) != LowStockController::rowId(b));

    for (int i = 0; i < 19; ++i)
        m_low.rows.append(lowRow(300 + i, 5));
    m_low.rows.insert(0, lowRow(1, 3));
    m_low.rows.append(lowRow(big, 3));
    auto list = make<LowStockController>();
    ERP_AWAIT(list->load());
    ERP_AWAIT(list->loadMore());
    // Product 1 leads page 1 and the big one is alone on page 2. With identities cut to 32 bits it
    // would pass for a repeat and the count would stay at 20.
    QCOMPARE(list->count(), 21);
    QCOMPARE(list->at(20).productId, big);
    list->dispose();
}

void TestStockAlertControllers::lowStockFiguresOverLoadedRows()
{
    // Multiples of 8 get quantity 0, the other multiples of 4 get -1 and the rest 0.5, each at a
    // price of 2.5. Of the 22 rows, 20 and 21 fall on page 2.
    for (int i = 0; i < 22; ++i)
        m_low.rows.append(lowRow(10 + i, 3, i % 4 == 0 ? (i % 8 == 0 ? 0 : -1) : 0.5, 2.5));
    auto list = make<LowStockController>();
    ERP_AWAIT(list->load());
    // Rows 0, 4, 8, 12, 16 of page 1 are out (0 or less); 0.5 is short, not out.
    QCOMPARE(list->outOfStockCount(), 5);
    // One unit per empty row at its purchase price: 5 × 2.5 = 12.5. Rows at -1 cost the same as
    // rows at 0, so the depth below zero does not count.
    QCOMPARE(list->refillCostForEmpty(), 12.5);
    ERP_AWAIT(list->loadMore());
    // Page 2 adds row 20, whose quantity is -1, which makes six empty rows and 6 × 2.5 = 15. The
    // figures cover loaded rows only, so they grow as pages arrive.
    QCOMPARE(list->outOfStockCount(), 6);
    QCOMPARE(list->refillCostForEmpty(), 15.0);
    list->dispose();
}

void TestStockAlertControllers::failedWarehousesAreSilent()
{
    // Registered over the good answer from init(), so the step before the first page fails here.
    m_server->onJson("GET", "/master/warehouses", QJsonObject{{"message", "维护中"}}, 422);
    m_low.rows = {lowRow(1, 3)};
    auto list = make<LowStockController>();
    ERP_AWAIT(list->load());
    QVERIFY(list->warehouses().isEmpty());
    // The warehouse names are an extra: losing them leaves the filter list empty but neither
    // blocks the page nor shows up as an error of the list.
    QVERIFY(!list->error());
    QCOMPARE(list->count(), 1);
    list->dispose();
}

void TestStockAlertControllers::expiryAlwaysSendsItsFilter()
{
    m_server->onJson("GET", "/stock/expire-warning", expiryAnswer({batch(1)}, 1, 1, summaryOf(1, 0)));
    auto list = make<ExpiryController>();
    QCOMPARE(list->filter(), ExpiryFilter::warning);
    // The default "warning" is sent with each request below and yet does not count as a filter set
    // by the user.
    QVERIFY(!list->hasFilter());
    ERP_AWAIT(list->load());
    QCOMPARE(m_server->requests().first().path, QStringLiteral("/master/warehouses"));
    const FakeRequest r = m_server->requestsTo("/stock/expire-warning").first();
    // Compares the keys in the order they were sent. The QMap below sorts its keys and would put
    // "filter" first, so it cannot show the order.
    QCOMPARE(r.wireKeys(), (QStringList{"page", "per_page", "filter"}));
    QCOMPARE(r.query, (QMap<QString, QString>{{"page", "1"}, {"per_page", "20"}, {"filter", "warning"}}));
    QCOMPARE(list->warehouses().size(), 2);
    QCOMPARE(list->count(), 1);
    list->dispose();
}

void TestStockAlertControllers::expiryFiltersAndKeywordOnTheWire()
{
    m_server->onJson("GET", "/stock/expire-warning", expiryAnswer({}, 0, 1, summaryOf(0, 0)));
    auto list = make<ExpiryController>();
    ERP_AWAIT(list->load());
    m_server->clearLog();
    list->setFilter(ExpiryFilter::warning); // as it is
    // Time for a request to arrive if setting the current value again had caused one.
    QTest::qWait(50);
    QCOMPARE(m_server->count("/stock/expire-warning"), 0);

    list->setFilter(ExpiryFilter::expired);
    list->setWarehouse(3);
    // The blanks at both ends must go, while the inner blank and the plus signs have to come
    // through the query encoding unchanged.
    list->search(QStringLiteral("  C++ 酸奶 "));
    // One request per change: the two setters and the search each reload the list, the search
    // after its debounce.
    QTRY_COMPARE(m_server->count("/stock/expire-warning"), 3);
    QTRY_VERIFY(!list->loading());
    const FakeRequest r = settledRequest(*m_server, *m_api, *list, "/stock/expire-warning");
    // Optional keys follow the fixed three. All of the changes show in the settled request, so a
    // later reload carries the earlier filters along.
    QCOMPARE(r.wireKeys(), (QStringList{"page", "per_page", "filter", "warehouse_id", "keyword"}));
    QCOMPARE(r.query.value("filter"), QStringLiteral("expired"));
    QCOMPARE(r.query.value("warehouse_id"), QStringLiteral("3"));
    QCOMPARE(r.query.value("keyword"), QStringLiteral("C++ 酸奶"));
    QVERIFY(list->hasFilter());
    list->dispose();
}

void TestStockAlertControllers::expirySearchTrimsAndWaits()
{
    m_server->onJson("GET", "/stock/expire-warning", expiryAnswer({}, 0, 1, summaryOf(0, 0)));
    auto list = make<ExpiryController>();
    ERP_AWAIT(list->load());
    m_server->clearLog();
    list->search(QStringLiteral("   ")); // trims to the keyword held
    // Waits past the debounce, so a reload wrongly scheduled by the blank text would have been
    // sent by now.
    QTest::qWait(PaginatedListBase::kRefreshDebounce.count() + 150);
    QCOMPARE(m_server->count("/stock/expire-warning"), 0);

    // A letter typed and deleted again still reloads once, with the old keyword.
    list->search(QStringLiteral("a"));
    // The keyword is back to the held value, but the first call has already scheduled a reload.
    // The two calls fall within one debounce and share a single request.
    list->search(QString());
    QTRY_COMPARE(m_server->count("/stock/expire-warning"), 1);
    QTRY_VERIFY(!list->loading());
    // An empty keyword is left out of the query, not sent as an empty value.
    QVERIFY(!m_server->requestsTo("/stock/expire-warning").last().query.contains("keyword"));
    // A second debounce period shows that the second search() did not leave a reload of its own
    // behind.
    QTest::qWait(PaginatedListBase::kRefreshDebounce.count() + 100);
    QCOMPARE(m_server->count("/stock/expire-warning"), 1);
    list->dispose();
}

void TestStockAlertControllers::expiryClearFiltersReloadsPageOne()
{
    m_server->onJson("GET", "/stock/expire-warning", expiryAnswer({}, 0, 1, summaryOf(0, 0)));
    auto list = make<ExpiryController>();
    ERP_AWAIT(list->load());
    // Moves each of the three filters off its default, so that clearFilters() has something to
    // undo in all of them.
    list->setFilter(ExpiryFilter::all);
    list->setWarehouse(5);
    list->search(QStringLiteral("奶"));
    QTRY_VERIFY(!list->loading());
    m_server->clearLog();
    ERP_AWAIT(list->clearFilters());
    // Three resets but one request, which already carries all the defaults: "warning" again, and
    // neither warehouse_id nor keyword.
    QCOMPARE(m_server->count("/stock/expire-warning"), 1);
    QCOMPARE(m_server->requests().last().query,
             (QMap<QString, QString>{{"page", "1"}, {"per_page", "20"}, {"filter", "warning"}}));
    QVERIFY(!list->hasFilter());
    QVERIFY(!list->warehouseId());
    QVERIFY(list->keyword().isEmpty());
    list->dispose();
}

void TestStockAlertControllers::expiryPagesByTotalAndPerPage()
{
    // 41 batches and no per_page in the answer: pages of 20, three of them.
    m_server->on("GET", "/stock/expire-warning", [](const FakeRequest &r) {
        const int page = r.query.value("page").toInt();
        QJsonArray items;
        // Page 3 runs from 41 to min(41, 60), so it holds a single batch. Odd ids are near expiry
        // and even ids expired.
        for (int i = (page - 1) * 20 + 1; i <= std::min(41, page * 20); ++i)
            items.append(batch(i, i % 2 ? 1 : 2));
        return FakeResponse::json(expiryAnswer(items, 41, page, summaryOf(20, 21)));
    });
    auto list = make<ExpiryController>();
    ERP_AWAIT(list->load());
    // 41 over the assumed page size of 20, rounded up, gives 3.
    QCOMPARE(list->lastPage(), 3);
    QCOMPARE(list->total(), 41);
    QVERIFY(list->hasMore());
    ERP_AWAIT(list->loadMore());
    ERP_AWAIT(list->loadMore());
    QCOMPARE(list->count(), 41);
    QVERIFY(!list->hasMore());
    QVERIFY(list->isComplete());
    // Counted from the rows: the even ids 2 to 40 are 20 batches. The summary in the answer says
    // 21 expired, so taking the figure from there would fail.
    QCOMPARE(list->loadedExpired(), 20);
    // 41 batches at 2 × 3 each make 246.
    QCOMPARE(list->loadedTiedCost(), 41 * 6.0);
    ERP_AWAIT(list->loadMore()); // nothing more to ask for
    QCOMPARE(m_server->count("/stock/expire-warning"), 3);
    list->dispose();
}

void TestStockAlertControllers::expiryAnswerThatIsNoPageObject_data()
{
    QTest::addColumn<QJsonObject>("answer");
    // The summary here sits beside "data", not inside it, and must not be picked up; the numbers
    // differ from the first answer so that it would show.
    QTest::newRow("data is a list") << QJsonObject{{"data", QJsonArray{batch(1)}}, {"summary", summaryOf(9, 9)}};
    // "items" is a single object where a list belongs, and the summary is a text.
    QTest::newRow("items is no list") << QJsonObject{
        {"data", QJsonObject{{"items", batch(1)}, {"total", 0}, {"summary", "x"}}}};
    // The page itself is well formed and empty; just the summary has the wrong type.
    QTest::newRow("summary is no object")
        << QJsonObject{{"data", QJsonObject{{"items", QJsonArray{}}, {"total", 0}, {"summary", QJsonArray{}}}}};
}

void TestStockAlertControllers::expiryAnswerThatIsNoPageObject()
{
    QFETCH(QJsonObject, answer);
    // A good answer comes first, so that there are figures which the odd answer could wrongly
    // overwrite.
    m_server->onJson("GET", "/stock/expire-warning", expiryAnswer({batch(1)}, 1, 1, summaryOf(3, 4)));
    auto list = make<ExpiryController>();
    ERP_AWAIT(list->load());
    QCOMPARE(list->summary(), (ExpirySummary{3, 4, 30, 40}));
    m_server->onJson("GET", "/stock/expire-warning", answer);
    ERP_AWAIT(list->refresh());
    // An answer of the wrong shape counts as an empty page, not as a failure: the old row goes,
    // and the last page is 1 even though the total is 0.
    QVERIFY(!list->error());
    QCOMPARE(list->count(), 0);
    QCOMPARE(list->total(), 0);
    QCOMPARE(list->lastPage(), 1);
    QCOMPARE(list->summary(), (ExpirySummary{3, 4, 30, 40})); // as it was
    list->dispose();
}

void TestStockAlertControllers::expirySummaryFollowsEveryTakenPage()
{
    m_server->on("GET", "/stock/expire-warning", [](const FakeRequest &r) {
        const int page = r.query.value("page").toInt();
        QJsonArray items;
        // Page 1 holds batches 1 to 20 and page 2 the remaining 21 to 25.
        for (int i = (page - 1) * 20 + 1; i <= std::min(25, page * 20); ++i)
            items.append(batch(i));
        // The second page's summary differs: the server counted again in between.
        return FakeResponse::json(expiryAnswer(items, 25, page, summaryOf(page == 1 ? 3 : 5, 4), 20));
    });
    auto list = make<ExpiryController>();
    ERP_AWAIT(list->load());
    QCOMPARE(list->summary().nearExpiry, 3);
    ERP_AWAIT(list->loadMore());
    // The newest page taken wins, also when it was appended by loadMore() and the earlier rows
    // stay.
    QCOMPARE(list->summary().nearExpiry, 5);

    // A failure keeps the figures.
    m_server->onJson("GET", "/stock/expire-warning", QJsonObject{{"message", "维护中"}}, 422);
    ERP_AWAIT(list->refresh());
    // The error is reported while the summary stays at 5, the last value that was read.
    QVERIFY(list->error());
    QCOMPARE(list->summary().nearExpiry, 5);
    list->dispose();
}

void TestStockAlertControllers::expirySummaryOfASupersededAnswerIsDropped()
{
    // The "需处理" answer is slow and lands after the "仅已过期" one: its figures belong to the old filter.
    constexpr int slowMs = 400;
    m_server->on("GET", "/stock/expire-warning", [](const FakeRequest &r) {
        // Only the first filter is held back, so the answer to the second request overtakes it.
        if (r.query.value("filter") == QStringLiteral("warning"))
            return FakeResponse::json(expiryAnswer({batch(1), batch(2)}, 2, 1, summaryOf(7, 7))).delayed(slowMs);
        return FakeResponse::json(expiryAnswer({batch(3, 2)}, 1, 1, summaryOf(0, 1)));
    });
    auto list = make<ExpiryController>();
    // Started but not awaited, because the filter has to change while this request is still open.
    list->load();
    // Makes sure the server has the slow request; changing the filter earlier might leave no
    // answer to be superseded.
    QTRY_COMPARE(m_server->count("/stock/expire-warning"), 1);
    list->setFilter(ExpiryFilter::expired);
    QTRY_VERIFY(list->loaded() && !list->loading());
    QCOMPARE(list->summary(), (ExpirySummary{0, 1, 0, 10}));
    // 700 ms in all, well past the 400 ms delay. Had the late answer been taken, the summary would
    // read {7, 7, 70, 70} and the list would hold two rows.
    QTest::qWait(slowMs + 300); // the slow answer lands
    QCOMPARE(list->summary(), (ExpirySummary{0, 1, 0, 10}));
    QCOMPARE(list->count(), 1);
    QCOMPARE(list->at(0).batchId, 3);
    list->dispose();
}

void TestStockAlertControllers::rulesPageQuery()
{
    auto list = make<AlertRuleListController>();
    ERP_AWAIT(list->load());
    QCOMPARE(m_server->requests().size(), 1); // no step before the first page
    const FakeRequest r = m_server->requests().first();
    QCOMPARE(r.path, QStringLiteral("/stock-alert-rules"));
    QCOMPARE(r.wireKeys(), (QStringList{"page", "per_page"}));
    QCOMPARE(r.query, (QMap<QString, QString>{{"page", "1"}, {"per_page", "20"}}));
    QCOMPARE(list->count(), 20);
    QCOMPARE(list->total(), 25);
    list->dispose();
}

void TestStockAlertControllers::ruleRemovalReadsTheListAgain()
{
    auto list = make<AlertRuleListController>();
    ERP_AWAIT(list->load());
    m_server->clearLog();
    // Row index 3 holds rule 4. It is removed before the delayed answer goes out, so a list read
    // after the answer no longer contains it.
    m_server->on("DELETE", "/stock-alert-rules/4", [this](const FakeRequest &) {
        m_rules.rows.removeAt(3);
        return FakeResponse::json(QJsonObject{{"message", "ok"}}).delayed(100);
    });
    // Held without awaiting, so the busy mark can be checked while the removal is under way. The
    // mark belongs to one rule: rule 5 stays free.
    auto task = list->remove(4);
    QVERIFY(list->isBusy(4));
    QVERIFY(!list->isBusy(5));
    const std::optional<QString> answer = ERP_AWAIT(std::move(task));
    // An empty optional means success; otherwise it carries the text to show.
    QVERIFY(!answer);
    QVERIFY(!list->isBusy(4));
    const auto log = m_server->requests();
    QCOMPARE(log.size(), 2);
    QCOMPARE(log.at(0).method, QStringLiteral("DELETE"));
    QCOMPARE(log.at(0).path, QStringLiteral("/stock-alert-rules/4"));
    QCOMPARE(log.at(1).query.value("page"), QStringLiteral("1"));
    // The answer comes with the list as read after the removal.
    QCOMPARE(list->total(), 24);
    // Rule 5 has moved up to the index that rule 4 had.
    QCOMPARE(list->at(3).id, 5);
    list->dispose();
}

void TestStockAlertControllers::failedRemovalKeepsTheList()
{
    auto list = make<AlertRuleListController>();
    ERP_AWAIT(list->load());
    m_server->clearLog();
    m_server->onJson("DELETE", "/stock-alert-rules/4", QJsonObject{{"message", "规则正在使用中"}}, 422);
    const std::optional<QString> answer = ERP_AWAIT(list->remove(4));
    // The server's own message is handed back unchanged.
    QCOMPARE(answer, std::optional<QString>(QStringLiteral("规则正在使用中")));
    // A refusal changed nothing on the server, so the list is not read again and its 20 rows stay.
    QCOMPARE(m_server->count("/stock-alert-rules", "GET"), 0);
    QCOMPARE(list->count(), 20);
    // The busy mark must be lifted after a failure too, or the rule would stay blocked.
    QVERIFY(!list->isBusy(4));
    list->dispose();
}

void TestStockAlertControllers::saveSendsPostOrPutThenReads_data()
{
    QTest::addColumn<std::optional<qint64>>("ruleId");
    QTest::addColumn<QString>("method");
    QTest::addColumn<QString>("path");
    // A draft without ruleId creates a rule; with one, the id goes into the path and the method
    // becomes PUT.
    QTest::newRow("new rule") << std::optional<qint64>() << "POST"
                              << "/stock-alert-rules";
    QTest::newRow("edited rule") << std::optional<qint64>(9) << "PUT"
                                 << "/stock-alert-rules/9";
}

void TestStockAlertControllers::saveSendsPostOrPutThenReads()
{
    QFETCH(std::optional<qint64>, ruleId);
    QFETCH(QString, method);
    QFETCH(QString, path);
    auto list = make<AlertRuleListController>();
    ERP_AWAIT(list->load());
    m_server->clearLog();
    // 201 for the POST and 200 for the PUT: both have to count as success.
    m_server->onJson(method, path, QJsonObject{{"data", QJsonObject{{"id", 30}}}}, method == "POST" ? 201 : 200);
    StockAlertRuleDraft d;
    d.ruleId = ruleId;
    d.productId = 140;
    d.minQuantity = 5;
    d.maxQuantity = 100;
    d.autoReorder = true;
    d.reorderQuantity = 20.5;
    d.triggerDays = 3;
    const std::optional<QString> answer = ERP_AWAIT(list->save(d));
    QVERIFY(!answer);
    const auto log = m_server->requests();
    QCOMPARE(log.size(), 2);
    QCOMPARE(log.at(0).method, method);
    QCOMPARE(log.at(0).path, path);
    // Ties the body to the draft's own toJson(); which keys that writes is checked in the record
    // tests.
    QCOMPARE(log.at(0).json(), d.toJson());
    QCOMPARE(log.at(1).method, QStringLiteral("GET"));
    QCOMPARE(log.at(1).query.value("page"), QStringLiteral("1"));
    list->dispose();
}

void TestStockAlertControllers::refusedSaveAnswersTheMessage()
{
    auto list = make<AlertRuleListController>();
    ERP_AWAIT(list->load());
    m_server->clearLog();
    m_server->onJson("POST", "/stock-alert-rules", QJsonObject{{"message", "该商品已有预警规则"}}, 422);
    StockAlertRuleDraft d;
    // Product 101 already belongs to rule 1 of the canned list, which fits the refusal.
    d.productId = 101;
    const std::optional<QString> answer = ERP_AWAIT(list->save(d));
    QCOMPARE(answer, std::optional<QString>(QStringLiteral("该商品已有预警规则")));
    QCOMPARE(m_server->count("/stock-alert-rules", "GET"), 0);
    list->dispose();
}

void TestStockAlertControllers::saveWithoutAnAnswerIsSentOnce()
{
    // Replaced before make(), since the controller is built on whichever client is current; no
    // controller refers to the old one yet.
    m_api = m_server->makeClient(300, 20);
    auto list = make<AlertRuleListController>();
    ERP_AWAIT(list->load());
    m_server->clearLog();
    // With no answer at all, the client cannot know whether the rule was stored.
    m_server->on("POST", "/stock-alert-rules", [](const FakeRequest &) { return FakeResponse::silent(); });
    StockAlertRuleDraft d;
    d.productId = 140;
    const std::optional<QString> answer = ERP_AWAIT(list->save(d));
    // Must come before the checks that dereference the optional: QVERIFY leaves the function when
    // it fails.
    QVERIFY(answer);
    QVERIFY2(answer->contains(QStringLiteral("不确定")), qPrintable(*answer));
    QVERIFY(answer->contains(QStringLiteral("已刷新预警规则列表")));
    QTest::qWait(150); // past any back-off
    // A POST is not repeated by itself, since a second one could create a second rule if the first
    // had been stored.
    QCOMPARE(m_server->count("/stock-alert-rules", "POST"), 1);
    // What the server holds is read before anything is sent again.
    QCOMPARE(m_server->count("/stock-alert-rules", "GET"), 1);
    list->dispose();
}

void TestStockAlertControllers::ruleFigures()
{
    auto list = make<AlertRuleListController>();
    ERP_AWAIT(list->load());
    // Rules 1..20: every third is off, every fifth reorders by itself.
    QCOMPARE(list->enabledCount(), 14);
    // Rules 5, 10, 15 and 20. For the enabled ones, 3, 6, 9, 12, 15 and 18 drop out of 20, which
    // leaves 14.
    QCOMPARE(list->autoReorderCount(), 4);
    QVERIFY(list->hasRuleFor(101));
    // False means "no rule among the loaded rows", not "no rule on the server": product 121
    // belongs to rule 21, the first row of page 2.
    QVERIFY(!list->hasRuleFor(121)); // on page 2, not loaded
    ERP_AWAIT(list->loadMore());
    // Of rules 21 to 25, 21 and 24 are off, so three more are enabled; rule 25 is the fifth that
    // reorders.
    QCOMPARE(list->enabledCount(), 17);
    QCOMPARE(list->autoReorderCount(), 5);
    QVERIFY(list->hasRuleFor(121));
    list->dispose();
}

// Supplies main() with an event loop but no GUI. The .moc include below is needed because the
// Q_OBJECT class is defined in this .cpp file.
QTEST_GUILESS_MAIN(TestStockAlertControllers)
#include "tst_stock_alert_controllers.moc"
