/*
 * Drives PosHoldController and ShiftController against an in-process FakeServer and checks the
 * requests they send as well as the state they hold afterwards. Each test installs canned answers,
 * awaits a load, release, open or close, then compares the controller's fields with the server's
 * request log. The log is cleared between steps where a test must prove that no further read was
 * made. Operations answer with an optional message, empty on success. Delayed and silent answers
 * are used to check overlapping loads and requests whose outcome is unknown.
 */
#include "app/state/pos/pos_ops_controllers.h"
#include "erp_core/api/erp_api_client.h"
#include "fake_server.h"

#include <QJsonArray>
#include <QtTest>

#include <memory>

class TestPosControllers : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void holdLoadReadsDataListAndKeepsOnFailure();
    void holdFiguresAreCountedAndInCents();
    void releasePathEscapesTheKeyAsOneSegment_data();
    void releasePathEscapesTheKeyAsOneSegment();
    void releaseRemovesEveryHoldWithTheKeyWithoutReload();
    void failedReleaseLeavesTheList();
    void releaseWithoutAnswerReadsTheListAgain();
    void loadAskedBeforeReleaseDoesNotBringItBack();
    void slowOlderAnswerDoesNotOverwriteNewer();

    void shiftLoadSendsThreeReadsAtOnce();
    void shiftFailuresKeepWhatWasShown();
    void openAndCloseBodiesThenReload();
    void refusedOpenAnswersTheMessageWithoutReload();
    void openWithoutAnswerReadsTheStateAgain();

private:
    // The client is made from the server and the controllers take it by reference, so lifetimes
    // nest: server, then client, then the controller that lives inside one test function.
    std::unique_ptr<FakeServer> m_server;
    std::unique_ptr<ErpApiClient> m_api;
};

namespace {
// The order is two minutes old by default, well under the one-hour limit, so a test that wants a
// stale hold has to overwrite "held_at" itself.
QJsonObject hold(const QString &key, double amount, const QString &customer = QStringLiteral("艾力"))
{
    return QJsonObject{{"hold_key", key},
                       {"total_amount", amount},
                       {"customer_name", customer},
                       {"held_at", QDateTime::currentDateTime().addSecs(-120).toString("yyyy-MM-dd HH:mm:ss")}};
}

QJsonObject holds(const QJsonArray &rows)
{
    return QJsonObject{{"data", rows}};
}

// The live amount (260.5) differs from the stored total (200) on purpose: a result shows which of
// the two was used. An open shift has no "end_time" at all, rather than an empty one.
QJsonObject shiftJson(bool open)
{
    QJsonObject s{{"id", 9},
                  {"user_name", "阿依古丽"},
                  {"warehouse", QJsonObject{{"name", "米东总仓"}}},
                  {"start_time", "2024-05-01 08:30:00"},
                  {"total_sales_amount", 200},
                  {"live_sales_amount", 260.5}};
    if (!open)
        s.insert("end_time", "2024-05-01 20:00:00");
    return s;
}

// Only "has_open_shift" follows the argument; a shift object is sent in both cases. A test may
// install another answer for one of these paths later, and that one then replaces the answer given
// here. One warehouse id is text and the other a number, so both forms have to be read.
void installShiftReads(FakeServer &server, bool open)
{
    server.onJson("GET", "/attendance/shift-status",
                  QJsonObject{{"data", QJsonObject{{"has_open_shift", open}, {"shift", shiftJson(true)}}}});
    server.onJson("GET", "/attendance/shift-history",
                  QJsonObject{{"data", QJsonObject{{"items", QJsonArray{shiftJson(true), shiftJson(false)}}}}});
    server.onJson("GET", "/warehouses",
                  QJsonObject{{"data", QJsonObject{{"items", QJsonArray{QJsonObject{{"id", "3"}, {"name", "米东总仓"}},
                                                                        QJsonObject{{"id", 4}, {"name", "前仓"}}}}}}});
}
} // namespace

void TestPosControllers::init()
{
    m_server = std::make_unique<FakeServer>();
    // The delayed answers in these tests take up to 400 ms and must still count as answers. Tests
    // about a missing answer build their own client with 250 in place of 2000, so that they need
    // not wait long.
    m_api = m_server->makeClient(2000, 20);
}

void TestPosControllers::cleanup()
{
    // Turns the event loop once more so that work still queued by the last test runs while client
    // and server exist. The client goes before the server it was made from.
    QTest::qWait(20);
    m_api.reset();
    m_server.reset();
}

void TestPosControllers::holdLoadReadsDataListAndKeepsOnFailure()
{
    PosHoldController c(*m_api);
    // Before the first answer the controller is neither loaded nor empty: "no orders" may be
    // claimed only after a list was really read.
    QVERIFY(!c.loaded() && !c.isEmpty());
    m_server->onJson("GET", "/pos/holds", holds({hold("A", 1), 5, hold("B", 2)}));
    ERP_AWAIT(c.load());
    QCOMPARE(m_server->requestsTo("/pos/holds").at(0).query.size(), 0);
    QCOMPARE(c.items().size(), 2); // the non-object element is skipped
    QCOMPARE(c.items().at(1).holdKey, QStringLiteral("B"));
    QVERIFY(c.loaded() && !c.loading() && !c.error());

    // On a 500 the server's own "boom" is not shown; a general text takes its place. The two rows
    // read before stay, and loaded() remains true because there is still something valid to show.
    m_server->onJson("GET", "/pos/holds", QJsonObject{{"message", "boom"}}, 500);
    ERP_AWAIT(c.load());
    QCOMPARE(c.items().size(), 2);
    QCOMPARE(c.error(), QStringLiteral("服务暂时不可用，请稍后重试"));
    QVERIFY(c.loaded() && !c.isEmpty());

    m_server->onJson("GET", "/pos/holds", QJsonObject{{"data", QJsonObject{{"items", QJsonArray{hold("C", 1)}}}}});
    ERP_AWAIT(c.load());
    QVERIFY(c.items().isEmpty()); // "data" that is no list holds no orders
    QVERIFY(c.isEmpty());
}

void TestPosControllers::holdFiguresAreCountedAndInCents()
{
    PosHoldController c(*m_api);
    // This order is 3700 s old, which is 61 full minutes and so stale. The default one is 2
    // minutes old, and the one whose time reads "later" has no age, so the stale count is 1 of 3.
    QJsonObject old = hold("S", 0.2);
    old.insert("held_at", QDateTime::currentDateTime().addSecs(-3700).toString("yyyy-MM-dd HH:mm:ss"));
    QJsonObject unreadable = hold("U", 0);
    unreadable.insert("held_at", "later");
    m_server->onJson("GET", "/pos/holds", holds({hold("A", 0.1), old, unreadable}));
    ERP_AWAIT(c.load());
    // 0.1 + 0.2 + 0 is counted as 10 + 20 + 0 cents and gives 0.3; summed as doubles it would be
    // 0.30000000000000004.
    QCOMPARE(c.totalAmount(), 0.3);
    QCOMPARE(c.staleCount(), 1);
}

void TestPosControllers::releasePathEscapesTheKeyAsOneSegment_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("rawPath");
    // A key is free text. An unescaped "/" would split it into two segments, "#" would cut the
    // path off and "?" would start a query, so the request would address another resource.
    QTest::newRow("slash, space, hash, query")
        << QStringLiteral("A/B C#1?x") << QStringLiteral("/pos/holds/A%2FB%20C%231%3Fx");
    QTest::newRow("kept as encodeURIComponent keeps them")
        << QStringLiteral("a-_.!~*'()z") << QStringLiteral("/pos/holds/a-_.!~*'()z");
    // The percent sign must be escaped exactly once (%25), a plus is sent as %2B, and a non-ASCII
    // character goes out as its UTF-8 bytes, here three of them.
    QTest::newRow("percent, plus, non-ASCII")
        << QStringLiteral("50%+馕") << QStringLiteral("/pos/holds/50%25%2B%E9%A6%95");
}

void TestPosControllers::releasePathEscapesTheKeyAsOneSegment()
{
    QFETCH(QString, key);
    QFETCH(QString, rawPath);
    QCOMPARE(PosHoldController::holdPath(key), rawPath);
    m_server->on("DELETE", "/pos/holds/*", [](const FakeRequest &) { return FakeResponse::json(QJsonObject{}); });
    PosHoldController c(*m_api);
    // An empty optional means the release succeeded; otherwise it holds the text to show. The same
    // reading applies to openShift and closeShift.
    QVERIFY(!ERP_AWAIT(c.release(key)));
    // The log is searched with the decoded key, while rawPath keeps the path as it was sent.
    // Checking both shows that the escaping made by holdPath survives the client and that the
    // server gets the same key back.
    const auto sent = m_server->requestsTo(QStringLiteral("/pos/holds/") + key, "DELETE");
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent.at(0).rawPath, rawPath); // the "/" of a key never comes back decoded
}

void TestPosControllers::releaseRemovesEveryHoldWithTheKeyWithoutReload()
{
    PosHoldController c(*m_api);
    // The key "K" occurs twice, at positions 1 and 3. A release has to drop both and leave A and B
    // in their order, so removing only the first match would fail here.
    m_server->onJson("GET", "/pos/holds", holds({hold("A", 1), hold("K", 2), hold("B", 3), hold("K", 4)}));
    m_server->onJson("DELETE", "/pos/holds/K", QJsonObject{{"message", "ok"}});
    ERP_AWAIT(c.load());
    // Forgets the GET of the first load, so that the count of 0 below speaks about the release
    // alone.
    m_server->clearLog();
    int changes = 0;
    connect(&c, &PosHoldController::changed, this, [&changes] { ++changes; });
    QVERIFY(!ERP_AWAIT(c.release("K")));
    QCOMPARE(c.items().size(), 2);
    QCOMPARE(c.items().at(0).holdKey, QStringLiteral("A"));
    QCOMPARE(c.items().at(1).holdKey, QStringLiteral("B"));
    QVERIFY(changes >= 1);
    QCOMPARE(m_server->count("/pos/holds", "GET"), 0);
    QVERIFY(!c.isReleasing("K"));
}

// A 422 is a definite answer: nothing was deleted, so the list is still right. The server's own
// message is handed on unchanged and no reload is needed.
void TestPosControllers::failedReleaseLeavesTheList()
{
    PosHoldController c(*m_api);
    m_server->onJson("GET", "/pos/holds", holds({hold("A", 1), hold("K", 2)}));
    m_server->onJson("DELETE", "/pos/holds/K", QJsonObject{{"message", "挂单已被收银台取走"}}, 422);
    ERP_AWAIT(c.load());
    m_server->clearLog();
    QCOMPARE(ERP_AWAIT(c.release("K")), std::optional<QString>(QStringLiteral("挂单已被收银台取走")));
    QCOMPARE(c.items().size(), 2);
    QCOMPARE(m_server->count("/pos/holds", "GET"), 0);
}

void TestPosControllers::releaseWithoutAnswerReadsTheListAgain()
{
    // Has to come before the controller is built, because the controller works with the client it
    // was given and this assignment destroys the earlier one.
    m_api = m_server->makeClient(250, 20);
    PosHoldController c(*m_api);
    m_server->onJson("GET", "/pos/holds", holds({hold("A", 1), hold("K", 2)}));
    m_server->on("DELETE", "/pos/holds/K", [](const FakeRequest &) { return FakeResponse::silent(); });
    ERP_AWAIT(c.load());
    m_server->clearLog();
    // Without an answer nobody knows whether the order is gone. The controller therefore says that
    // the result is uncertain and reads the list once; the server still names K, so both rows are
    // shown again.
    const std::optional<QString> message = ERP_AWAIT(c.release("K"));
    QVERIFY(message && message->contains(QStringLiteral("不确定操作是否成功")));
    QCOMPARE(m_server->count("/pos/holds", "GET"), 1);
    QCOMPARE(c.items().size(), 2);
}

void TestPosControllers::loadAskedBeforeReleaseDoesNotBringItBack()
{
    PosHoldController c(*m_api);
    m_server->onJson("GET", "/pos/holds", holds({hold("A", 1), hold("K", 2)}));
    ERP_AWAIT(c.load());
    // A slow load asked for before the release; its answer still lists the order.
    m_server->on("GET", "/pos/holds", [](const FakeRequest &) {
        return FakeResponse::json(holds({hold("A", 1), hold("K", 2)})).delayed(300);
    });
    m_server->onJson("DELETE", "/pos/holds/K", QJsonObject{});
    // load() starts at the call and not at the await, so this read is already under way when the
    // release begins. It is awaited only after the release has finished.
    auto slow = c.load();
    QVERIFY(!ERP_AWAIT(c.release("K")));
    ERP_AWAIT(std::move(slow));
    // The late answer lists A and K but was asked for before K was deleted, so it must not restore
    // K. The guard covers older loads only: the load below is newer than the release, and K comes
    // back if the server lists it.
    QCOMPARE(c.items().size(), 1);
    QCOMPARE(c.items().at(0).holdKey, QStringLiteral("A"));
    // A load asked for afterwards shows what the server says.
    m_server->onJson("GET", "/pos/holds", holds({hold("A", 1), hold("K", 2)}));
    ERP_AWAIT(c.load());
    QCOMPARE(c.items().size(), 2);
}

void TestPosControllers::slowOlderAnswerDoesNotOverwriteNewer()
{
    PosHoldController c(*m_api);
    m_server->on("GET", "/pos/holds",
                 [](const FakeRequest &) { return FakeResponse::json(holds({hold("OLD", 1)})).delayed(400); });
    auto first = c.load();
    // Waits until the first request has reached the server and is bound to the delayed OLD answer.
    // Were the handler replaced earlier, the first load could get the NEW answer and the test
    // would prove nothing.
    QTRY_COMPARE(m_server->count("/pos/holds"), 1);
    m_server->onJson("GET", "/pos/holds", holds({hold("NEW", 1)}));
    auto second = c.load();
    QVERIFY(c.loading());
    ERP_AWAIT(std::move(second));
    QCOMPARE(c.items().at(0).holdKey, QStringLiteral("NEW"));
    // loading() covers every request still running and not just the newest, so it turns false only
    // when the overtaken first load has ended, even though its answer is dropped.
    QVERIFY(c.loading()); // the first still runs
    ERP_AWAIT(std::move(first));
    QCOMPARE(c.items().at(0).holdKey, QStringLiteral("NEW"));
    QVERIFY(!c.loading());
}

void TestPosControllers::shiftLoadSendsThreeReadsAtOnce()
{
    installShiftReads(*m_server, true);
    // Each answer waits 300 ms: three reads in a row would reach the server 300 ms apart.
    const QJsonObject status{{"data", QJsonObject{{"has_open_shift", true}, {"shift", shiftJson(true)}}}};
    m_server->on("GET", "/attendance/shift-status",
                 [status](const FakeRequest &) { return FakeResponse::json(status).delayed(300); });
    ShiftController c(*m_api);
    QVERIFY(!c.loaded());
    ERP_AWAIT(c.load());
    const auto log = m_server->requests();
    QCOMPARE(log.size(), 3);
    // A read that waited for the 300 ms status answer would arrive after this 250 ms limit. The
    // arrival times at the server are compared, so slow answers do not disturb the measurement.
    QVERIFY(log.at(2).atMs - log.at(0).atMs < 250);
    QCOMPARE(m_server->requestsTo("/attendance/shift-status").at(0).query.size(), 0);
    QCOMPARE(m_server->requestsTo("/attendance/shift-history").at(0).query,
             (QMap<QString, QString>{{"per_page", "20"}}));
    QCOMPARE(m_server->requestsTo("/warehouses").at(0).query, (QMap<QString, QString>{{"per_page", "200"}}));
    QVERIFY(c.loaded() && !c.loading() && !c.error());
    QVERIFY(c.status().hasOpenShift);
    QCOMPARE(c.liveAmount(), 260.5);
    QCOMPARE(c.history().size(), 2);
    // Both history rows count with their live amount, the closed one too: 260.5 + 260.5 = 521.
    // With the stored totals it would be 400.
    QCOMPARE(c.historyTotal(), 521.0);
    QCOMPARE(c.warehouses().size(), 2);
    QCOMPARE(c.warehouses().at(0).id, qint64(3));
}

void TestPosControllers::shiftFailuresKeepWhatWasShown()
{
    installShiftReads(*m_server, true);
    ShiftController c(*m_api);
    ERP_AWAIT(c.load());
    // The three reads fail and recover independently. error() speaks for the status, while history
    // and warehouses have their own error texts, and each keeps the data it read last.
    m_server->onJson("GET", "/attendance/shift-status", QJsonObject{{"message", "x"}}, 500);
    m_server->onJson("GET", "/attendance/shift-history", QJsonObject{{"message", "x"}}, 500);
    m_server->onJson("GET", "/warehouses", QJsonObject{{"message", "x"}}, 500);
    ERP_AWAIT(c.load());
    QCOMPARE(c.error(), QStringLiteral("服务暂时不可用，请稍后重试"));
    QVERIFY(c.status().hasOpenShift);
    QCOMPARE(c.history().size(), 2);
    QCOMPARE(c.warehouses().size(), 2);
    QCOMPARE(c.historyError(), QStringLiteral("服务暂时不可用，请稍后重试"));
    QCOMPARE(c.warehousesError(), QStringLiteral("服务暂时不可用，请稍后重试"));
    QVERIFY(c.statusLoaded() && c.historyLoaded() && c.warehousesLoaded());

    // A status whose "data" is no object is a failure over the status shown; history without "items" is empty.
    m_server->onJson("GET", "/attendance/shift-status", QJsonObject{{"data", QJsonArray{}}});
    m_server->onJson("GET", "/attendance/shift-history", QJsonObject{{"data", QJsonObject{}}});
    ERP_AWAIT(c.load());
    QCOMPARE(c.error(), QStringLiteral("数据格式错误：班次状态不是对象"));
    QVERIFY(c.status().hasOpenShift);
    QVERIFY(c.history().isEmpty());
    QVERIFY(!c.historyError());

    // Never read: nothing counts as loaded.
    m_server->onJson("GET", "/attendance/shift-status", QJsonObject{{"message", "x"}}, 500);
    ShiftController fresh(*m_api);
    ERP_AWAIT(fresh.load());
    // loaded() says that the first load has come to an end, even if its reads failed. Whether
    // there is data to show is told by statusLoaded(), historyLoaded() and warehousesLoaded().
    QVERIFY(fresh.loaded());
    QVERIFY(!fresh.statusLoaded() && !fresh.warehousesLoaded() && fresh.warehousesError());
}

void TestPosControllers::openWithoutAnswerReadsTheStateAgain()
{
    m_api = m_server->makeClient(250, 20);
    installShiftReads(*m_server, true);
    m_server->on("POST", "/attendance/shift/open", [](const FakeRequest &) { return FakeResponse::silent(); });
    ShiftController c(*m_api);
    // Opening a shift twice would be harmful, so a POST without an answer is not repeated. The
    // state is read instead, and here it shows an open shift although the call itself reports an
    // uncertain result.
    const std::optional<QString> message = ERP_AWAIT(c.openShift(3, 0, 0, 0));
    QVERIFY(message && message->contains(QStringLiteral("不确定操作是否成功")));
    QVERIFY(message->contains(QStringLiteral("已刷新班次状态")));
    QCOMPARE(m_server->count("/attendance/shift/open"), 1); // never sent again
    QCOMPARE(m_server->count("/attendance/shift-status"), 1);
    QVERIFY(c.status().hasOpenShift);
    QVERIFY(!c.saving());
}

void TestPosControllers::openAndCloseBodiesThenReload()
{
    installShiftReads(*m_server, false);
    m_server->onJson("POST", "/attendance/shift/open", QJsonObject{{"message", "ok"}});
    m_server->onJson("POST", "/attendance/shift/close", QJsonObject{{"message", "ok"}});
    ShiftController c(*m_api);
    QList<bool> savingSeen;
    // Records saving() at each change signal, since the flag is already false again by the time
    // the awaited call returns.
    connect(&c, &ShiftController::changed, this, [&] { savingSeen << c.saving(); });
    QVERIFY(!ERP_AWAIT(c.openShift(3, 100, 0, 20.5)));
    QVERIFY(!c.saving());
    QVERIFY(savingSeen.contains(true));
    // The amounts follow the argument order cash, wechat, alipay. A zero is sent as 0 and not left
    // out.
    QCOMPARE(m_server->requestsTo("/attendance/shift/open").at(0).json(),
             (QJsonObject{{"warehouse_id", 3}, {"start_cash", 100}, {"start_wechat", 0}, {"start_alipay", 20.5}}));
    QCOMPARE(m_server->count("/attendance/shift-status"), 1); // read again after the open
    QVERIFY(c.loaded());

    // The null QString goes out as an empty "notes" text, and "successor_id" is sent as an
    // explicit null. Comparing whole objects means that a missing or an extra key fails the test.
    QVERIFY(!ERP_AWAIT(c.closeShift(234.5, 120.25, QString())));
    QCOMPARE(m_server->requestsTo("/attendance/shift/close").at(0).json(),
             (QJsonObject{
                 {"cash_balance", 234.5}, {"online_balance", 120.25}, {"successor_id", QJsonValue()}, {"notes", ""}}));
    QCOMPARE(m_server->count("/attendance/shift-status"), 2);
}

void TestPosControllers::refusedOpenAnswersTheMessageWithoutReload()
{
    installShiftReads(*m_server, false);
    m_server->onJson("POST", "/attendance/shift/open", QJsonObject{{"message", "该仓库已有进行中的班次"}}, 422);
    ShiftController c(*m_api);
    QCOMPARE(ERP_AWAIT(c.openShift(3, 0, 0, 0)), std::optional<QString>(QStringLiteral("该仓库已有进行中的班次")));
    QVERIFY(!c.saving());
    // The refusal changed nothing on the server, so no read follows. As no load was made before
    // either, the count stays at 0.
    QCOMPARE(m_server->count("/attendance/shift-status"), 0);
    QCOMPARE(m_server->count("/attendance/shift/open"), 1);
}

// The controllers need an event loop for their requests but no display, so a core application is
// enough. The include below must stay after the class, because Q_OBJECT is used in a source file.
QTEST_GUILESS_MAIN(TestPosControllers)
#include "tst_pos_controllers.moc"
