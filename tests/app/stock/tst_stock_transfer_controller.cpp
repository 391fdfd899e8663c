/*
 * Exercises the stock transfer list controller against a fake server holding 25 orders and two
 * warehouses, and checks which requests it sends, in what order and how often. Most tests load the
 * list, clear the request log, act, and then count what reached the server. Steps that change an
 * order are followed until the list has been read again, with the order marked busy meanwhile. The
 * controller works through the client and the client through the server, so they are built in that
 * order and taken down in reverse.
 */
#include "app/state/stock/transfer_list_controller.h"
#include "erp_core/api/erp_api_client.h"
#include "fake_paged_resource.h"
#include "fake_server.h"

#include <QJsonArray>
#include <QtTest>

#include <memory>

class TestStockTransferController : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void firstLoadAsksWarehousesThenPageOne();
    void queryCarriesOnlyWhatIsSet_data();
    void queryCarriesOnlyWhatIsSet();
    void unchangedFiltersSendNothing();
    void figuresCountEveryLoadedPage();
    void failedWarehousesAreAskedAgainByReload();
    void createPostsOnceAndReadsNothing();
    void confirmAndCancelSendAnEmptyObjectThenRead_data();
    void confirmAndCancelSendAnEmptyObjectThenRead();
    void failedStepIsSentOnce_data();
    void failedStepIsSentOnce();
    void orderStaysBusyUntilAFirstPageAfterTheAnswer();

private:
    void makeClient(int sendLimitMs = 2000);
    void loadList();

    // Members are destroyed in reverse order of declaration, so the list goes before the client it
    // refers to, and the client before the server.
    std::unique_ptr<FakeServer> m_server;
    std::unique_ptr<ErpApiClient> m_api;
    std::unique_ptr<TransferListController> m_list;
    // The installed handler goes on reading this object: the busy test sets delayMs long after
    // install and relies on it taking effect. It must therefore outlive the server's use of it.
    FakePagedResource m_orders;
};

namespace {
// Order i (1-based): pending when i is odd, else completed; one line of i pieces; from warehouse 1 or 2 by parity.
QJsonObject orderJson(int i)
{
    // The number is padded to three digits, so order 1 becomes DB001. Odd ids are both pending and
    // from warehouse 1.
    return QJsonObject{{"id", i},
                       {"transfer_no", QStringLiteral("DB%1").arg(i, 3, 10, QLatin1Char('0'))},
                       {"from_warehouse_id", i % 2 ? 1 : 2},
                       {"status", i % 2 ? "pending" : "completed"},
                       {"items", QJsonArray{QJsonObject{{"quantity", i}}}}};
}

} // namespace

void TestStockTransferController::init()
{
    m_server = std::make_unique<FakeServer>();
    // A fresh object drops the rows and the delay left by the test before.
    m_orders = FakePagedResource{};
    // 25 orders at 20 a page make a full first page and a second one of 5.
    for (int i = 1; i <= 25; ++i)
        m_orders.rows.append(orderJson(i));
    m_orders.install(*m_server, "/stock-transfers");
    m_server->onJson("GET", "/master/warehouses",
                     QJsonObject{{"data", QJsonArray{QJsonObject{{"id", 1}, {"name", "米东总仓"}},
                                                     QJsonObject{{"id", 2}, {"name", "旗舰店前仓"}}}}});
    makeClient();
}

void TestStockTransferController::cleanup()
{
    // The list is still null if init stopped before makeClient.
    if (m_list)
        m_list->dispose();
    m_list.reset();
    // Lets calls still under way finish while the client and server exist; only then are those two
    // destroyed.
    QTest::qWait(20);
    m_api.reset();
    m_server.reset();
}

// Swaps in a new client and controller, so it has to come before loadList. The old list goes first
// because it holds a reference to the old client. A short send limit makes an unanswered request
// time out quickly.
void TestStockTransferController::makeClient(int sendLimitMs)
{
    if (m_list)
        m_list->dispose();
    m_list.reset();
    m_api = m_server->makeClient(sendLimitMs, 20);
    m_list = std::make_unique<TransferListController>(*m_api);
}

// A failed QVERIFY here leaves only this helper, and the calling test runs on. Clearing the log
// last means that tests count only what they send after the first load.
void TestStockTransferController::loadList()
{
    ERP_AWAIT(m_list->load());
    QVERIFY(m_list->loaded());
    m_server->clearLog();
}

void TestStockTransferController::firstLoadAsksWarehousesThenPageOne()
{
    // With no warehouses read yet there is nothing to transfer between.
    QVERIFY(!m_list->canTransfer());
    ERP_AWAIT(m_list->load());
    const auto log = m_server->requests();
    QCOMPARE(log.size(), 2);
    QCOMPARE(log.at(0).path, QStringLiteral("/master/warehouses"));
    // The extra parentheses keep the commas inside the braces from being taken as separate macro
    // arguments.
    QCOMPARE(log.at(0).query, (QMap<QString, QString>{{"per_page", "100"}}));
    QCOMPARE(log.at(1).path, QStringLiteral("/stock-transfers"));
    QCOMPARE(log.at(1).query, (QMap<QString, QString>{{"page", "1"}, {"per_page", "20"}}));
    QCOMPARE(m_list->warehouses().size(), 2);
    QCOMPARE(m_list->warehouses().at(1).name, QStringLiteral("旗舰店前仓"));
    QVERIFY(m_list->canTransfer());
    QVERIFY(!m_list->warehousesFailed());
    // Only page one is held, while total is what the server reports for the whole list.
    QCOMPARE(m_list->count(), 20);
    QCOMPARE(m_list->total(), 25);
    QCOMPARE(m_list->at(0).transferNo, QStringLiteral("DB001"));
}

void TestStockTransferController::queryCarriesOnlyWhatIsSet_data()
{
    QTest::addColumn<std::optional<TransferStatus>>("status");
    QTest::addColumn<std::optional<qint64>>("from");
    QTest::addColumn<QStringList>("filters");
    QTest::newRow("cancelled") << std::optional(TransferStatus::cancelled) << std::optional<qint64>()
                               << QStringList{"status=cancelled"};
    // The expected pairs are in key order, from_warehouse_id before status. On the wire status
    // comes first, which the test checks separately for this row.
    QTest::newRow("pending from 2") << std::optional(TransferStatus::pending) << std::optional<qint64>(2)
                                    << QStringList{"from_warehouse_id=2", "status=pending"};
    QTest::newRow("completed") << std::optional(TransferStatus::completed) << std::optional<qint64>()
                               << QStringList{"status=completed"};
    // The fallback state is no filter the server knows.
    QTest::newRow("unknown is never sent")
        << std::optional(TransferStatus::unknown) << std::optional<qint64>(1) << QStringList{"from_warehouse_id=1"};
}

void TestStockTransferController::queryCarriesOnlyWhatIsSet()
{
    QFETCH(std::optional<TransferStatus>, status);
    QFETCH(std::optional<qint64>, from);
    QFETCH(QStringList, filters);
    loadList();
    m_list->setStatus(status);
    m_list->setFromWarehouse(from);
    QTRY_VERIFY(!m_list->loading());
    // Setting the status may already have sent a request without the warehouse, so the check is on
    // the request that the list settles on.
    QCOMPARE(settledRequest(*m_server, *m_api, *m_list, "/stock-transfers").filterPairs(), filters);
    QCOMPARE(m_server->requestsTo("/stock-transfers").last().query.value("per_page"), QStringLiteral("20"));
    // Also true in the row with the unknown status, because its warehouse filter is set.
    QVERIFY(m_list->hasFilter());
    // Comparing an optional with a plain value is false when it is empty, so only the "pending
    // from 2" row gets in here.
    if (status == TransferStatus::pending && from) // in the list's own order on the wire
        QCOMPARE(m_server->requestsTo("/stock-transfers").last().wireKeys(),
                 (QStringList{"page", "per_page", "status", "from_warehouse_id"}));
}

void TestStockTransferController::unchangedFiltersSendNothing()
{
    loadList();
    // Both filters are empty after the first load, so setting them to empty again is no change and
    // must not reload.
    m_list->setStatus(std::nullopt);
    m_list->setFromWarehouse(std::nullopt);
    QTest::qWait(50);
    QCOMPARE(m_server->count("/stock-transfers"), 0);

    m_list->setStatus(TransferStatus::pending);
    m_list->setFromWarehouse(2);
    QTRY_VERIFY(!m_list->loading());
    // Remembered instead of fixed, since the two changes above may reach the server as one request
    // or two. Repeating the same values must not raise it.
    const int sent = m_server->count("/stock-transfers");
    m_list->setStatus(TransferStatus::pending);
    m_list->setFromWarehouse(2);
    QTest::qWait(50);
    QCOMPARE(m_server->count("/stock-transfers"), sent);

    // Clearing reloads once without any filter.
    ERP_AWAIT(m_list->clearFilters());
    QCOMPARE(m_server->count("/stock-transfers"), sent + 1);
    QCOMPARE(m_server->requestsTo("/stock-transfers").last().filterPairs(), QStringList{});
    QVERIFY(!m_list->hasFilter());
}

void TestStockTransferController::figuresCountEveryLoadedPage()
{
    loadList();
    // Orders 1..20: ten pending, 1 + 2 + … + 20 pieces.
    QCOMPARE(m_list->pendingCount(), 10);
    // 1 + 2 + … + 20 = 20 × 21 / 2 = 210.
    QCOMPARE(m_list->loadedQuantity(), 210.0);
    ERP_AWAIT(m_list->loadMore());
    QCOMPARE(m_list->count(), 25);
    // With all 25 loaded, the odd ids from 1 to 25 make 13 pending orders, and the pieces add up
    // to 25 × 26 / 2 = 325. The figures cover both pages, not just the newest.
    QCOMPARE(m_list->pendingCount(), 13);
    QCOMPARE(m_list->loadedQuantity(), 325.0);
}

void TestStockTransferController::failedWarehousesAreAskedAgainByReload()
{
    // Replaces the good warehouse answer set in init.
    m_server->onJson("GET", "/master/warehouses", QJsonObject{{"message", "维护中"}}, 422);
    ERP_AWAIT(m_list->load());
    QVERIFY(m_list->warehousesFailed());
    QVERIFY(!m_list->canTransfer());
    QCOMPARE(m_list->count(), 20); // the orders load all the same

    m_server->onJson("GET", "/master/warehouses",
                     QJsonObject{{"data", QJsonArray{QJsonObject{{"id", 1}, {"name", "米东总仓"}}}}});
    m_server->clearLog();
    ERP_AWAIT(m_list->reload());
    QCOMPARE(m_server->count("/master/warehouses"), 1);
    QCOMPARE(m_server->count("/stock-transfers"), 1);
    QVERIFY(!m_list->warehousesFailed());
    // One warehouse is too few to transfer between.
    QVERIFY(!m_list->canTransfer());

    // Once read, "刷新" reads only the orders.
    ERP_AWAIT(m_list->reload());
    // The log wasn't cleared between the two reloads, so the counts run on: warehouses stay at 1
    // while the orders go to 2.
    QCOMPARE(m_server->count("/master/warehouses"), 1);
    QCOMPARE(m_server->count("/stock-transfers"), 2);
}

void TestStockTransferController::createPostsOnceAndReadsNothing()
{
    // 300 ms keeps the wait for the silent server short.
    makeClient(300);
    loadList();
    // The request arrives but is never answered, so the client can't tell whether the transfer was
    // made. Sending it again could create it twice.
    m_server->on("POST", "/stock-transfers", [](const FakeRequest &) { return FakeResponse::silent(); });
    TransferPayload p;
    p.fromWarehouseId = 1;
    p.toWarehouseId = 2;
    p.items = {{7, 0, 3, 12.5}};
    const ApiResult r = ERP_AWAIT(m_list->create(p));
    QCOMPARE(r.error->kind, ApiErrorKind::timeout);
    QTest::qWait(150); // past any back-off
    QCOMPARE(m_server->count("/stock-transfers", "POST"), 1);
    QCOMPARE(m_server->requestsTo("/stock-transfers", "POST").first().json(), p.toJson());

    m_server->onJson("POST", "/stock-transfers", QJsonObject{{"data", QJsonObject{{"id", 99}}}}, 201);
    QVERIFY(ERP_AWAIT(m_list->create(p)).ok());
    // Covers both attempts, as the log was last cleared in loadList: neither the time-out nor the
    // success makes the controller read the list.
    QCOMPARE(m_server->count("/stock-transfers", "GET"), 0);
}

void TestStockTransferController::confirmAndCancelSendAnEmptyObjectThenRead_data()
{
    QTest::addColumn<QString>("action");
    QTest::newRow("confirm") << "confirm";
    QTest::newRow("cancel") << "cancel";
}

void TestStockTransferController::confirmAndCancelSendAnEmptyObjectThenRead()
{
    QFETCH(QString, action);
    loadList();
    // Order 3 is odd and so still pending, the state in which it can be confirmed or cancelled.
    m_server->onJson("PUT", "/stock-transfers/3/" + action, QJsonObject{{"message", "ok"}});
    std::optional<QString> answer;
    if (action == "confirm")
        answer = ERP_AWAIT(m_list->confirm(3));
    else
        answer = ERP_AWAIT(m_list->cancel(3));
    // An empty answer means success; a text is the message to show.
    QVERIFY(!answer);
    // Taken straight after the await, with no further waiting: the list request must already be in
    // the log, or the size would be 1.
    const auto log = m_server->requests();
    QCOMPARE(log.size(), 2);
    QCOMPARE(log.at(0).method, QStringLiteral("PUT"));
    QCOMPARE(log.at(0).path, "/stock-transfers/3/" + action);
    // The body is an empty JSON object, not an empty body.
    QCOMPARE(log.at(0).body, QByteArray("{}"));
    // The answer comes after the list has been read from page 1.
    QCOMPARE(log.at(1).path, QStringLiteral("/stock-transfers"));
    QCOMPARE(log.at(1).query.value("page"), QStringLiteral("1"));
    QVERIFY(!m_list->isBusy(3));
}

void TestStockTransferController::failedStepIsSentOnce_data()
{
    QTest::addColumn<QString>("failure");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("reread");
    // A refusal changed nothing: the list stays and the order may be tried again.
    QTest::newRow("refused") << "422"
                             << "米东总仓库存不足：哈密瓜 可用 3" << false;
    // A server failure or no answer: it may have gone through, so it is not sent again and the list shows what
    // the server holds.
    QTest::newRow("server failure") << "503"
                                    << "服务器没有给出明确答复，不确定操作是否成功，已刷新调拨单列表，请核对后再操作"
                                    << true;
    QTest::newRow("time-out") << "never"
                              << "请求超时，不确定操作是否成功，已刷新调拨单列表，请核对后再操作" << true;
    QTest::newRow("dropped") << "drop"
                             << "网络连接中断，不确定操作是否成功，已刷新调拨单列表，请核对后再操作" << true;
}

void TestStockTransferController::failedStepIsSentOnce()
{
    QFETCH(QString, failure);
    QFETCH(QString, message);
    QFETCH(bool, reread);
    makeClient(300);
    loadList();
    // failure is captured by value because the server keeps the handler. The 503 carries the same
    // message as the 422, yet only the refusal may show it: after a 503 the outcome is unknown and
    // the controller's own text is expected. For "never" and "drop" the flags decide and the
    // status doesn't matter.
    m_server->on("PUT", "/stock-transfers/1/confirm", [failure](const FakeRequest &) {
        FakeResponse r = FakeResponse::json(QJsonObject{{"message", "米东总仓库存不足：哈密瓜 可用 3"}},
                                            failure == "503" ? 503 : 422);
        r.neverAnswer = failure == "never";
        r.dropMidBody = failure == "drop";
        return r;
    });
    const std::optional<QString> answer = ERP_AWAIT(m_list->confirm(1));
    QCOMPARE(answer.value_or(QString()), message);
    QTest::qWait(150); // past any back-off
    QCOMPARE(m_server->count("/stock-transfers/1/confirm"), 1);
    QCOMPARE(m_server->count("/stock-transfers", "GET"), reread ? 1 : 0);
    // The order is released after a failure as well, so it can be tried again once the user has
    // checked the list.
    QVERIFY(!m_list->isBusy(1));
}

void TestStockTransferController::orderStaysBusyUntilAFirstPageAfterTheAnswer()
{
    loadList();
    // Timing of the test: the confirm is answered after about 150 ms, and each page read after
    // that takes about 300 ms more. That leaves room to change the filter while the reload is
    // still out.
    m_server->on("PUT", "/stock-transfers/1/confirm",
                 [](const FakeRequest &) { return FakeResponse::json(QJsonObject{}).delayed(150); });
    m_orders.delayMs = 300;
    // Not awaited yet, so the test can act while the step runs. The order must be busy as soon as
    // the call returns.
    auto step = m_list->confirm(1);
    QVERIFY(m_list->isBusy(1));
    // A second press while it runs sends nothing more.
    const auto again = ERP_AWAIT(m_list->confirm(1));
    // The second press gets a message at once instead of success, and it must not clear the busy
    // mark that belongs to the first.
    QVERIFY(again.has_value());
    QVERIFY(m_list->isBusy(1));

    // The answer is in; a filter changed now takes over the reload: still busy until that page lands.
    QTRY_COMPARE(m_server->count("/stock-transfers", "GET"), 1);
    // Sent while the reload that follows the confirm is still waiting for its page, so this newer
    // load takes its place.
    m_list->setStatus(TransferStatus::pending);
    // 200 ms is less than the 300 ms page delay, so the new page can't have landed and the order
    // must still be busy.
    QTest::qWait(200);
    QVERIFY(m_list->isBusy(1));
    QTRY_VERIFY_WITH_TIMEOUT(!m_list->loading(), 3000);
    QVERIFY(!m_list->isBusy(1));
    QCOMPARE(m_server->count("/stock-transfers/1/confirm"), 1);
    // Awaiting uses up the step, hence the move. It ends in success even though its own reload was
    // overtaken by the filter change.
    QVERIFY(!ERP_AWAIT(std::move(step)));
}

QTEST_MAIN(TestStockTransferController)
#include "tst_stock_transfer_controller.moc"
