/*
 * Drives a PurchaseReturnListController through a client made by a fake server, and judges it by
 * its public state and by the requests the server logged. init() builds server, rows, client and
 * controller anew for a test, and cleanup() takes them down from the controller back to the
 * server. Tests of filters and sums first call loadList(), which does the opening load and empties
 * the log, so their request counts start at zero. Tests of the opening load, of eligibility and of
 * creation start from a controller that has loaded nothing.
 */
#include "app/state/purchases/purchase_return_controller.h"
#include "erp_core/api/erp_api_client.h"
#include "erp_test_await.h"
#include "fake_paged_resource.h"
#include "fake_server.h"

#include <QJsonArray>
#include <QtTest>

#include <memory>

class TestPurchaseReturnController : public QObject
{
    Q_OBJECT
private slots:
    // QtTest runs this before each test function, and again before each row of a data-driven one,
    // so neither rows nor log entries carry over.
    void init();
    void cleanup();
    void suppliersAreAskedOnceBeforeTheFirstPage();
    void failedSupplierLookupStillLoadsTheList();
    void queryCarriesOnlyWhatIsSet_data();
    void queryCarriesOnlyWhatIsSet();
    void unchangedFiltersSendNothing();
    void sumsCoverEveryLoadedPage();
    void filterChangedDuringALoadSupersedesIt();
    void eligibilityWrappedOrBare_data();
    void eligibilityWrappedOrBare();
    void createIsPostedOnceAndReadsNothing();

private:
    void loadList();

    // Declared in the order of dependence: the client comes from the server and the controller is
    // built on the client. Members are destroyed in reverse, so this order must stay.
    std::unique_ptr<FakeServer> m_server;
    std::unique_ptr<ErpApiClient> m_api;
    std::unique_ptr<PurchaseReturnListController> m_list;
    // Stays a member because tests change its filter and delayMs after init() has installed it,
    // and expect the change to govern later requests.
    FakePagedResource m_returns;
};

namespace {
// Return i: i yuan, i / 4 of it set off against debts; completed when i is odd.
QJsonObject returnJson(int i)
{
    // The total goes out as text and the debt as a number, so both forms must be read into the
    // sums. For i = 6 the row is TH006, "6", 1.5, draft.
    return QJsonObject{{"id", i},
                       {"order_no", QStringLiteral("TH%1").arg(i, 3, 10, QLatin1Char('0'))},
                       {"total_amount", QString::number(i)},
                       {"debt_amount", i / 4.0},
                       {"status", i % 2 ? "completed" : "draft"}};
}

// Names no unit rate, so the 24 pieces are expected back as 24 units from maxUnits().
const QJsonObject kEligibility{{"purchase", QJsonObject{{"id", 9}, {"order_no", "CG9"}, {"supplier_name", "伊犁粮油"}}},
                               {"can_return", true},
                               {"items", QJsonArray{QJsonObject{{"purchase_item_id", 4}, {"cap_pieces", 24}}}}};
} // namespace

void TestPurchaseReturnController::init()
{
    m_server = std::make_unique<FakeServer>();
    // Assigning a fresh resource also drops the filter or delay a previous test set on it.
    m_returns = FakePagedResource{};
    // With 20 rows to a page, 25 rows give a full first page and a second page of five.
    for (int i = 1; i <= 25; ++i)
        m_returns.rows.append(returnJson(i));
    m_returns.install(*m_server, "/purchase-returns");
    // The ids come as a whole number, a fraction and text, to pin down how each is read. The meta
    // claims 260 suppliers on two pages, which would draw a second request from a controller that
    // followed pages here.
    m_server->onJson("GET", "/master/suppliers",
                     QJsonObject{{"data", QJsonArray{QJsonObject{{"id", 1}, {"name", "若羌红枣合作社"}},
                                                     QJsonObject{{"id", 2.5}, {"name", "分数编号"}},
                                                     QJsonObject{{"id", "4"}, {"name", "伊犁粮油贸易公司"}}}},
                                 {"meta", QJsonObject{{"total", 260}, {"last_page", 2}}}});
    m_api = m_server->makeClient(2000, 20);
    m_list = std::make_unique<PurchaseReturnListController>(*m_api);
}

void TestPurchaseReturnController::cleanup()
{
    // The pointer is empty if init() did not get as far as building the controller. Otherwise it
    // is disposed of before it is destroyed.
    if (m_list)
        m_list->dispose();
    m_list.reset();
    // Lets the event loop run while client and server still exist, so that what was queued when
    // the controller went can be handled before they go too.
    QTest::qWait(20);
    m_api.reset();
    m_server.reset();
}

void TestPurchaseReturnController::loadList()
{
    ERP_AWAIT(m_list->load());
    QVERIFY(m_list->loaded());
    // Drops the supplier request and the first page from the log, so that a later count of 0 means
    // the test itself sent nothing.
    m_server->clearLog();
}

// Works without loadList(), since the opening requests and their order are what it checks.
void TestPurchaseReturnController::suppliersAreAskedOnceBeforeTheFirstPage()
{
    ERP_AWAIT(m_list->load());
    const auto log = m_server->requests();
    QCOMPARE(log.size(), 2);
    QCOMPARE(log.at(0).path, QStringLiteral("/master/suppliers"));
    // The whole query map is compared, so an added parameter fails the test as surely as a missing
    // one.
    QCOMPARE(log.at(0).query, (QMap<QString, QString>{{"per_page", "200"}}));
    QCOMPARE(log.at(1).path, QStringLiteral("/purchase-returns"));
    QCOMPARE(log.at(1).query, (QMap<QString, QString>{{"page", "1"}, {"per_page", "20"}}));
    // What the one request answered, though the server holds more: no second page of suppliers.
    const QList<SupplierOption> options = m_list->suppliers();
    QCOMPARE(options.size(), 3);
    // The fractional id 2.5 is read as 0, and its entry keeps its place in the list. The text "4"
    // in the next entry is read as the number 4.
    QCOMPARE(options.at(1).id, qint64(0));
    QCOMPARE(options.at(2).id, qint64(4));
    QCOMPARE(options.at(2).name, QStringLiteral("伊犁粮油贸易公司"));
    QCOMPARE(m_list->count(), 20);

    // Reloads, filters and further pages read only the returns.
    ERP_AWAIT(m_list->refresh());
    m_list->setSupplier(4);
    QTRY_VERIFY(!m_list->loading());
    // By now the returns have been loaded three times, by load(), refresh() and the supplier
    // filter, with a single supplier request among them.
    QCOMPARE(m_server->count("/master/suppliers"), 1);
}

void TestPurchaseReturnController::failedSupplierLookupStillLoadsTheList()
{
    // Takes the place of the answer init() set for the same method and path. It has to be set
    // before load(), because suppliers are asked for first.
    m_server->onJson("GET", "/master/suppliers", QJsonObject{{"message", "维护中"}}, 503);
    int notified = 0;
    connect(m_list.get(), &PaginatedListBase::changed, this, [&] { ++notified; });
    ERP_AWAIT(m_list->load());
    QVERIFY(m_list->suppliers().isEmpty());
    // error() speaks for the list of returns. The failed supplier lookup shows as an empty
    // supplier list and not as an error here.
    QVERIFY(!m_list->error());
    QCOMPARE(m_list->count(), 20);
    // A lower bound, so the controller may notify more often without breaking the test.
    QVERIFY(notified >= 2);
}

// The wire column holds the expected parameter names in the order they are sent, paging included.
// A row without a range expects neither date parameter.
void TestPurchaseReturnController::queryCarriesOnlyWhatIsSet_data()
{
    QTest::addColumn<std::optional<PurchaseReturnStatus>>("status");
    QTest::addColumn<std::optional<qint64>>("supplier");
    QTest::addColumn<bool>("range");
    QTest::addColumn<QStringList>("wire");
    QTest::newRow("status") << std::optional(PurchaseReturnStatus::cancelled) << std::optional<qint64>() << false
                            << QStringList{"page", "per_page", "status"};
    QTest::newRow("all three") << std::optional(PurchaseReturnStatus::draft) << std::optional<qint64>(4) << true
                               << QStringList{"page", "per_page", "status", "supplier_id", "date_from", "date_to"};
    // The fallback state is no filter the server knows.
    QTest::newRow("unknown is never sent") << std::optional(PurchaseReturnStatus::unknown) << std::optional<qint64>(2)
                                           << false << QStringList{"page", "per_page", "supplier_id"};
}

void TestPurchaseReturnController::queryCarriesOnlyWhatIsSet()
{
    QFETCH(std::optional<PurchaseReturnStatus>, status);
    QFETCH(std::optional<qint64>, supplier);
    QFETCH(bool, range);
    QFETCH(QStringList, wire);
    loadList();
    // One filter at a time, each read landed before the next: requests sent together may arrive in any order.
    m_list->setStatus(status);
    // A filter that equals the one in force sends nothing, so for the row with no supplier the
    // next wait ends at once.
    QTRY_VERIFY(!m_list->loading());
    m_list->setSupplier(supplier);
    QTRY_VERIFY(!m_list->loading());
    if (range)
        m_list->setRange(DateTimeRangeValue::of(QDate(2026, 3, 1), QDate(2026, 3, 31)));
    QTRY_VERIFY(!m_list->loading());
    const FakeRequest last = settledRequest(*m_server, *m_api, *m_list, "/purchase-returns");
    // Compares names and order together. For the unknown status the list goes straight from
    // per_page to supplier_id.
    QCOMPARE(last.wireKeys(), wire);
    // One data row sets a range, and it uses supplier 4, which is why that id can stand here as a
    // literal. Both ends of the range travel as plain ISO dates, the last day unshifted.
    if (range) {
        QCOMPARE(last.query.value("date_from"), QStringLiteral("2026-03-01"));
        QCOMPARE(last.query.value("date_to"), QStringLiteral("2026-03-31"));
        QCOMPARE(last.query.value("supplier_id"), QStringLiteral("4"));
    }
    // Holds for the unknown status too, since that row also sets supplier 2.
    QVERIFY(m_list->hasFilter());
}

// Checks the setters against the value in force, first with nothing set and then with all three
// filters set, and then checks clearFilters(), which reloads in either case.
void TestPurchaseReturnController::unchangedFiltersSendNothing()
{
    loadList();
    m_list->setStatus(std::nullopt);
    m_list->setSupplier(std::nullopt);
    m_list->setRange(std::nullopt);
    // That nothing is sent can be seen only by giving a request time to arrive.
    QTest::qWait(50);
    QCOMPARE(m_server->count("/purchase-returns"), 0);

    // The three setters are called without waiting in between. Each one sends a request of its
    // own, which makes the count of three below.
    m_list->setStatus(PurchaseReturnStatus::completed);
    m_list->setSupplier(2);
    m_list->setRange(DateTimeRangeValue(QStringLiteral("2026-03-01"), QStringLiteral("2026-03-31")));
    // Superseded requests may still be on their way once the newest is applied.
    QTRY_VERIFY(!m_list->loading() && m_api->inFlight() == 0);
    const int sent = m_server->count("/purchase-returns");
    QCOMPARE(sent, 3);
    m_list->setStatus(PurchaseReturnStatus::completed);
    m_list->setSupplier(2);
    // An equal range made anew is the same range.
    m_list->setRange(DateTimeRangeValue::of(QDate(2026, 3, 1), QDate(2026, 3, 31)));
    QTest::qWait(50);
    QCOMPARE(m_server->count("/purchase-returns"), sent);

    ERP_AWAIT(m_list->clearFilters());
    // Three filters are dropped with one request, not one for each filter.
    QCOMPARE(m_server->count("/purchase-returns"), sent + 1);
    QCOMPARE(m_server->requestsTo("/purchase-returns").last().filterPairs(), QStringList{});
    QVERIFY(!m_list->hasFilter());
    // Clearing with nothing set still reloads.
    ERP_AWAIT(m_list->clearFilters());
    QCOMPARE(m_server->count("/purchase-returns"), sent + 2);
}

void TestPurchaseReturnController::sumsCoverEveryLoadedPage()
{
    // Before the first load there are no rows, and the sums must be exactly zero.
    QCOMPARE(m_list->loadedTotal(), 0.0);
    QCOMPARE(m_list->loadedDebtOffset(), 0.0);
    loadList();
    // Returns 1..20: 210 yuan, a quarter of it set off, ten completed.
    QCOMPARE(m_list->loadedTotal(), 210.0);
    // All amounts are whole numbers of quarters, which a double holds exactly, so adding them up
    // brings no rounding.
    QCOMPARE(m_list->loadedDebtOffset(), 52.5);
    QCOMPARE(m_list->loadedCompleted(), 10);
    ERP_AWAIT(m_list->loadMore());
    QCOMPARE(m_list->count(), 25);
    // Page two adds 21 to 25, which is 115 yuan: 210 + 115 = 325, and a quarter of that is 81.25.
    // Of the five, 21, 23 and 25 are completed, so ten become thirteen.
    QCOMPARE(m_list->loadedTotal(), 325.0);
    QCOMPARE(m_list->loadedDebtOffset(), 81.25);
    QCOMPARE(m_list->loadedCompleted(), 13);
}

// Makes the older of two answers arrive last. The completed filter is asked at 0 ms with a delay
// of 250, the draft filter at about 50 ms with none, and the final wait runs to about 400, past
// the late answer.
void TestPurchaseReturnController::filterChangedDuringALoadSupersedesIt()
{
    // A request without a status gets all rows, so the opening load still fills the list.
    m_returns.filter = [](const QJsonObject &row, const FakeRequest &r) {
        return !r.query.contains("status") || row.value("status").toString() == r.query.value("status");
    };
    loadList();
    m_returns.delayMs = 250;
    m_list->setStatus(PurchaseReturnStatus::completed);
    // Gives the first request time to reach the server while the delay is still 250. Without the
    // pause it could be answered with the delay of 0 set next.
    QTest::qWait(50);
    m_returns.delayMs = 0;
    m_list->setStatus(PurchaseReturnStatus::draft);
    QTRY_VERIFY(!m_list->loading());
    QTest::qWait(350); // the first answer lands, and is dropped
    QCOMPARE(m_server->count("/purchase-returns"), 2);
    // Without this an empty list would pass the loop below with nothing checked.
    QVERIFY(m_list->count() > 0);
    for (const PurchaseReturnRow &r : m_list->items())
        QCOMPARE(r.status, PurchaseReturnStatus::draft);
    QCOMPARE(m_list->loadedCompleted(), 0);
}

void TestPurchaseReturnController::eligibilityWrappedOrBare_data()
{
    QTest::addColumn<FakeResponse>("answer");
    QTest::addColumn<bool>("read");
    QTest::newRow("wrapped") << FakeResponse::json(QJsonObject{{"data", kEligibility}}) << true;
    QTest::newRow("bare") << FakeResponse::json(kEligibility) << true;
    // kEligibility is const, so a copy gets the null member. A null under "data" does not count as
    // a wrapper, and the object around it is read instead.
    QTest::newRow("null data reads the whole") << FakeResponse::json([] {
        QJsonObject o = kEligibility;
        o.insert("data", QJsonValue());
        return o;
    }()) << true;
    // An array is no eligibility object, even when its one element would read as one. The next row
    // says the same of a whole body that is an array.
    QTest::newRow("data is a list") << FakeResponse::json(QJsonObject{{"data", QJsonArray{kEligibility}}}) << false;
    QTest::newRow("a top-level list") << FakeResponse::json(QJsonArray{kEligibility}) << false;
    QTest::newRow("refused") << FakeResponse::json(QJsonObject{{"message", "采购单不存在"}}, 404) << false;
    QTest::newRow("server failure") << FakeResponse::json(QJsonObject{}, 500) << false;
}

void TestPurchaseReturnController::eligibilityWrappedOrBare()
{
    QFETCH(FakeResponse, answer);
    QFETCH(bool, read);
    // The answer is captured by value, so the handler does not depend on the local variable.
    m_server->on("GET", "/purchase-returns/eligible/9", [answer](const FakeRequest &) { return answer; });
    const std::optional<ReturnEligibility> e = ERP_AWAIT(m_list->fetchEligibility(9));
    QCOMPARE(e.has_value(), read);
    if (read) {
        QCOMPARE(e->purchase.orderNo, QStringLiteral("CG9"));
        QVERIFY(e->canReturn);
        QCOMPARE(e->items.size(), 1);
        QCOMPARE(e->items.at(0).maxUnits(), 24);
    }
    const FakeRequest sent = m_server->requestsTo("/purchase-returns/eligible/9").first();
    QVERIFY(sent.query.isEmpty());
    // Nothing of the list moves.
    QCOMPARE(m_server->count("/purchase-returns"), 0);
}

// A POST that failed may still have taken effect, and sending it again could create a second
// return. So a failure must leave one request in the log, even after a wait.
void TestPurchaseReturnController::createIsPostedOnceAndReadsNothing()
{
    m_server->onJson("POST", "/purchase-returns", QJsonObject{{"message", "服务异常"}}, 500);
    PurchaseReturnPayload p;
    p.warehouseId = 1;
    p.supplierId = 4;
    p.originalPurchaseId = 9;
    p.freight = 8;
    // Filled by position, so the values must follow the order in which the item type declares its
    // members.
    p.items = {{5, 0, 2, 10.5, QStringLiteral("箱"), 12}};
    const ApiResult failed = ERP_AWAIT(m_list->create(p));
    QVERIFY(!failed.ok());
    QTest::qWait(120); // past any back-off
    QCOMPARE(m_server->count("/purchase-returns", "POST"), 1);
    QCOMPARE(m_server->requestsTo("/purchase-returns", "POST").first().json(), p.toJson());

    m_server->onJson("POST", "/purchase-returns", QJsonObject{{"data", QJsonObject{{"id", 31}}}}, 201);
    QVERIFY(ERP_AWAIT(m_list->create(p)).ok());
    // Neither the failed nor the successful create reads the list again. That is left to the
    // caller.
    QCOMPARE(m_server->count("/purchase-returns", "GET"), 0);
}

// Runs on a QCoreApplication, which gives the event loop the waits need without a display.
QTEST_GUILESS_MAIN(TestPurchaseReturnController)
#include "tst_purchase_return_controller.moc"
