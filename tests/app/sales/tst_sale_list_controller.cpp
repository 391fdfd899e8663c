/*
 * Drives the sale list controller through a real client against an in-process fake server, then
 * checks both what the controller reports and what the server logged. A fresh server and client
 * are built for every test run, with a default list of 57 sales; tests add routes for details or
 * actions where they need them. The tests build their own controller from the shared client, wait
 * for its calls, and compare the request log. Where a log is checked by position or exact count
 * after an earlier load, it is cleared first.
 */
#include "app/state/sales/sales_list_controller.h"
#include "erp_core/api/erp_api_client.h"
#include "fake_paged_resource.h"
#include "fake_server.h"

#include <QJsonArray>
#include <QElapsedTimer>
#include <QtTest>

#include <memory>

// Qt Test finds the tests through the private slots. A slot ending in _data is not a test itself:
// it fills the table for the slot of the same name without the suffix, which then runs once per
// row. init() and cleanup() surround every such run, so rows share no server state.
class TestSaleListController : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void firstLoadAsksProfitPageOne();
    void queryCarriesTheSetFilters_data();
    void queryCarriesTheSetFilters();
    void filterChangesAndHasFilter();
    void searchIsDebounced();
    void nextPageAppendsAndSummaryGrows();
    void detailReadsDataOrFails_data();
    void detailReadsDataOrFails();
    void actionsPostOnceThenReadPageOne_data();
    void actionsPostOnceThenReadPageOne();
    void returnWithoutLinesSendsNothing();
    void refusedActionDoesNotReload();
    void actionWithoutAnswerIsUnknownAndReloads_data();
    void actionWithoutAnswerIsUnknownAndReloads();

private:
    // Declared before the client, so that on destruction the client goes first, the same order
    // cleanup() uses.
    std::unique_ptr<FakeServer> m_server;
    std::unique_ptr<ErpApiClient> m_api;
};

namespace {
// Makes a sale whose values follow from its id, so tests can work out sums by hand. Id 7 gives
// order number "XS0007", total "70.00" and debt 5; id 8 gives debt 0. The total is a string while
// debt and profit are numbers, so the reader has to cope with both forms.
QJsonObject saleJson(int id)
{
    return QJsonObject{{"id", id},
                       {"order_no", QStringLiteral("XS%1").arg(id, 4, 10, QLatin1Char('0'))},
                       {"status", "completed"},
                       {"total_amount", QString::number(id * 10) + ".00"},
                       {"debt_amount", id % 2 ? 5 : 0},
                       {"profit", 3},
                       {"items_count", 2}};
}

// total sales, 20 a page.
FakeServer::Handler salesList(int total)
{
    // The total is captured by value because the handler outlives this call. The request must
    // carry a non-zero per_page, as last_page divides by it.
    return [total](const FakeRequest &r) {
        const int page = r.query.value("page").toInt();
        const int per = r.query.value("per_page").toInt();
        QJsonArray data;
        // Ids start at 1. With 57 sales and 20 a page, page 3 runs from 41 to min(57, 60) = 57,
        // and last_page is (57 + 19) / 20 = 3. A page past the end gives an empty list.
        for (int i = (page - 1) * per + 1; i <= std::min(total, page * per); ++i)
            data.append(saleJson(i));
        return FakeResponse::json(QJsonObject{
            {"data", data},
            {"meta", QJsonObject{{"current_page", page}, {"last_page", (total + per - 1) / per}, {"total", total}}}});
    };
}
} // namespace

void TestSaleListController::init()
{
    m_server = std::make_unique<FakeServer>();
    m_api = m_server->makeClient(2000, 20);
    m_server->on("GET", "/sales", salesList(57));
}

void TestSaleListController::cleanup()
{
    m_api.reset();
    m_server.reset();
}

void TestSaleListController::firstLoadAsksProfitPageOne()
{
    SaleListController c(*m_api);
    ERP_AWAIT(c.load());
    const auto log = m_server->requests();
    QCOMPARE(log.size(), 1);
    QCOMPARE(log.at(0).path, QStringLiteral("/sales"));
    // The whole map is compared, so an empty search or date parameter sent along would fail the
    // test. With nothing set, the status sent is profit, and that default does not count as a
    // filter.
    QCOMPARE(log.at(0).query, (QMap<QString, QString>{{"page", "1"}, {"per_page", "20"}, {"status", "profit"}}));
    QCOMPARE(c.count(), 20);
    QCOMPARE(c.total(), 57);
    QCOMPARE(c.at(0).orderNo, QStringLiteral("XS0001"));
    QVERIFY(!c.hasFilter());
}

void TestSaleListController::queryCarriesTheSetFilters_data()
{
    QTest::addColumn<QString>("keyword");
    QTest::addColumn<int>("filter");
    QTest::addColumn<QDate>("start");
    QTest::addColumn<QDate>("end");
    QTest::addColumn<QStringList>("expected");
    // A default QDate is invalid; the test body turns it into std::nullopt, meaning that end of
    // the range is open.
    const QDate none;
    QTest::newRow("defaults") << "" << int(SaleFilter::profit) << none << none << QStringList{"status=profit"};
    QTest::newRow("all is sent as all") << "" << int(SaleFilter::all) << none << none << QStringList{"status=all"};
    QTest::newRow("blank keyword") << "   " << int(SaleFilter::draft) << none << none << QStringList{"status=draft"};
    // Only the outer blanks go; the inner space and the plus signs must arrive unchanged. An
    // unescaped plus in a query could be read back as a space.
    QTest::newRow("keyword trimmed, plus kept") << " C++ 艾力 " << int(SaleFilter::returned) << none << none
                                                << QStringList{"search=C++ 艾力", "status=returned"};
    QTest::newRow("both dates padded") << "" << int(SaleFilter::cancelled) << QDate(2024, 3, 5) << QDate(2024, 12, 31)
                                       << QStringList{"date_from=2024-03-05", "date_to=2024-12-31", "status=cancelled"};
    QTest::newRow("end only") << "" << int(SaleFilter::completed) << none << QDate(2025, 1, 9)
                              << QStringList{"date_to=2025-01-09", "status=completed"};
}

void TestSaleListController::queryCarriesTheSetFilters()
{
    QFETCH(QString, keyword);
    QFETCH(int, filter);
    QFETCH(QDate, start);
    QFETCH(QDate, end);
    QFETCH(QStringList, expected);
    SaleListController c(*m_api);
    c.setFilter(SaleFilter(filter));
    // The table holds plain QDate values, so validity decides here whether a bound is passed at
    // all.
    c.setDateRange(start.isValid() ? std::optional(start) : std::nullopt,
                   end.isValid() ? std::optional(end) : std::nullopt);
    ERP_AWAIT(c.searchNow(keyword));
    // The setters can start loads of their own besides searchNow(), so the request to check is not
    // simply the first one in the log.
    const FakeRequest last = settledRequest(*m_server, *m_api, c, "/sales");
    QCOMPARE(last.filterPairs(), expected);
    QCOMPARE(last.query.value("page"), QStringLiteral("1"));
    QCOMPARE(last.query.value("per_page"), QStringLiteral("20"));
    // Any departure from the default counts as a filter, including status=all. The blank keyword
    // row is filtered because of its draft status, not its keyword.
    QCOMPARE(c.hasFilter(), expected != QStringList{"status=profit"});
}

void TestSaleListController::filterChangesAndHasFilter()
{
    SaleListController c(*m_api);
    ERP_AWAIT(c.load());
    c.setFilter(SaleFilter::profit); // the current one: nothing
    // That no request is sent can only be seen after giving a wrong one time to arrive.
    QTest::qWait(100);
    QCOMPARE(m_server->count("/sales"), 1);

    // No dates before and none after: still a reload.
    c.setDateRange(std::nullopt, std::nullopt);
    QTRY_COMPARE_WITH_TIMEOUT(m_server->count("/sales"), 2, 3000);
    QVERIFY(!c.hasFilter());

    // The date change and the status change each cost a request, even though the second comes
    // without waiting for the first: the count goes from 2 to 4.
    c.setDateRange(std::nullopt, QDate(2024, 3, 5));
    QVERIFY(c.hasFilter());
    c.setFilter(SaleFilter::all);
    QTRY_COMPARE_WITH_TIMEOUT(m_server->count("/sales"), 4, 3000);
    // Clearing starts only once the earlier loads have ended, so that the fifth request belongs to
    // clearFilters().
    QTRY_VERIFY_WITH_TIMEOUT(!c.loading(), 3000);

    c.clearFilters();
    QVERIFY(!c.hasFilter());
    QCOMPARE(c.filter(), SaleFilter::profit);
    QTRY_COMPARE_WITH_TIMEOUT(m_server->count("/sales"), 5, 3000);
    // Dates and status are reset together: no date pair is left and the status is back at profit.
    QCOMPARE(m_server->requestsTo("/sales").last().filterPairs(), QStringList{"status=profit"});
}

void TestSaleListController::searchIsDebounced()
{
    SaleListController c(*m_api);
    // The window is checked only where the machine kept to the waits: a loaded machine may oversleep them.
    QElapsedTimer sinceKey;
    sinceKey.start();
    c.search("古");
    QTest::qWait(100);
    // restart() returns the milliseconds since the first key and sets the clock to zero, so the
    // elapsed() below counts from the second key.
    const bool firstKeptWindow = sinceKey.restart() < 300;
    c.search(" 古丽 ");
    QTest::qWait(150);
    if (firstKeptWindow && sinceKey.elapsed() < 300)
        QCOMPARE(m_server->count("/sales"), 0);
    // Two calls end in one request, which carries the later keyword, trimmed. The keyword the
    // controller keeps is trimmed as well.
    QTRY_COMPARE_WITH_TIMEOUT(m_server->count("/sales"), 1, 2000);
    QCOMPARE(m_server->requestsTo("/sales").last().query.value("search"), QStringLiteral("古丽"));
    QCOMPARE(c.keyword(), QStringLiteral("古丽"));
}

void TestSaleListController::nextPageAppendsAndSummaryGrows()
{
    SaleListController c(*m_api);
    ERP_AWAIT(c.load());
    // Sales 1..20: totals 10·i, debt 5 on odd ids, profit 3 each.
    QCOMPARE(c.summary().salesAmount, 2100.0);
    QCOMPARE(c.summary().debt, 50.0);
    QCOMPARE(c.summary().profit, 60.0);
    ERP_AWAIT(c.loadMore());
    QCOMPARE(m_server->requestsTo("/sales").last().query.value("page"), QStringLiteral("2"));
    QCOMPARE(m_server->requestsTo("/sales").last().query.value("status"), QStringLiteral("profit"));
    QCOMPARE(c.count(), 40);
    // The summary covers the loaded rows, not all 57 sales: after page 2 it is 10 · (1 + … + 40) =
    // 8200, while total() stays 57.
    QCOMPARE(c.summary().salesAmount, 8200.0);
    QCOMPARE(c.total(), 57);
}

void TestSaleListController::detailReadsDataOrFails_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("lines"); // -1: a failure
    QTest::addColumn<QString>("message");
    // items_count says 9 but two items are sent; the expected 2 shows that lineCount() must follow
    // the items themselves. The two raw strings join into one JSON body.
    QTest::newRow("two lines") << 200
                               << QByteArray(R"({"data":{"id":7,"status":"draft","items_count":9,)"
                                             R"("items":[{"product_id":1},{"product_id":20}]}})")
                               << 2 << "";
    QTest::newRow("data is a list") << 200 << QByteArray(R"({"data":[]})") << -1 << "数据不存在或已被删除";
    QTest::newRow("no data at all") << 200 << QByteArray(R"({"id":7})") << -1 << "数据不存在或已被删除";
    // The server's own text is replaced for a 404, but shown as it came for the 403 below.
    QTest::newRow("gone") << 404 << QByteArray(R"({"message":"销售单不存在"})") << -1 << "数据不存在或已被删除";
    QTest::newRow("forbidden") << 403 << QByteArray(R"({"message":"无权查看该门店单据"})") << -1
                               << "无权查看该门店单据";
}

void TestSaleListController::detailReadsDataOrFails()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(int, lines);
    QFETCH(QString, message);
    m_server->on("GET", "/sales/7",
                 [status, body](const FakeRequest &) { return FakeResponse::raw(body, "application/json", status); });
    SaleListController c(*m_api);
    const SaleDetailResult got = ERP_AWAIT(c.fetchDetail(7));
    // QCOMPARE leaves the test function on failure, so the sale is dereferenced below only when it
    // was expected and the result is ok.
    QCOMPARE(got.ok(), lines >= 0);
    if (lines >= 0) {
        QCOMPARE(got.sale->items.size(), lines);
        QCOMPARE(got.sale->lineCount(), lines);
    } else {
        QCOMPARE(got.userMessage(), message);
    }
    // An answer of 200 without a usable data object is treated as notFound. The error keeps its
    // own technical message, while userMessage() gives the general text from the table.
    if (status == 200 && lines < 0) {
        QCOMPARE(got.error->kind, ApiErrorKind::notFound);
        QCOMPARE(got.error->message, QStringLiteral("单据数据格式异常"));
    }
    QCOMPARE(m_server->requestsTo("/sales/7").at(0).query, (QMap<QString, QString>{}));
    QCOMPARE(m_server->count("/sales"), 0); // reading one sale does not reload the list
}

void TestSaleListController::actionsPostOnceThenReadPageOne_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QJsonObject>("body");
    QTest::newRow("confirm") << "confirm"
                             << ""
                             << "/sales/31/confirm" << QJsonObject{};
    // Without a reason the body is an empty object: the cancel_reason key is left out rather than
    // sent empty. A reason made of blanks and a tab ends up the same way.
    QTest::newRow("cancel without reason") << "cancel"
                                           << ""
                                           << "/sales/31/cancel" << QJsonObject{};
    QTest::newRow("cancel with blanks only") << "cancel"
                                             << "  \t "
                                             << "/sales/31/cancel" << QJsonObject{};
    QTest::newRow("cancel reason trimmed") << "cancel"
                                           << "  顾客不要了 "
                                           << "/sales/31/cancel" << QJsonObject{{"cancel_reason", "顾客不要了"}};
    // The reason in the body comes from the controller, as the test passes none to returnSale(). A
    // line without a unit name sends an explicit null, not a missing key, and the lines keep the
    // order they were given in.
    QTest::newRow("return")
        << "return"
        << ""
        << "/sales/31/return"
        << QJsonObject{
               {"items",
                QJsonArray{
                    QJsonObject{{"product_id", 20}, {"quantity", 2}, {"unit_name", "箱"}, {"unit_rate", 12}},
                    QJsonObject{{"product_id", 1}, {"quantity", 0.5}, {"unit_name", QJsonValue()}, {"unit_rate", 1}}}},
               {"reason", "鸢衡版退货"}};
}

void TestSaleListController::actionsPostOnceThenReadPageOne()
{
    QFETCH(QString, action);
    QFETCH(QString, reason);
    QFETCH(QString, path);
    QFETCH(QJsonObject, body);
    m_server->onJson("POST", "/sales/*", QJsonObject{{"message", "ok"}});
    SaleListController c(*m_api);
    ERP_AWAIT(c.load());
    // Two pages are loaded first so that the drop from 40 rows to 20 proves the list was replaced
    // by page 1, not appended to. Sale 31 itself lies on page 2.
    ERP_AWAIT(c.loadMore());
    QCOMPARE(c.count(), 40);
    // Forgets the two list reads, so the action is entry 0 and the reload entry 1.
    m_server->clearLog();

    SaleActionOutcome out;
    if (action == "confirm")
        out = ERP_AWAIT(c.confirm(31));
    else if (action == "cancel")
        out = ERP_AWAIT(c.cancel(31, reason));
    else
        out = ERP_AWAIT(c.returnSale(
            31, {SaleReturnLine{20, 2, QStringLiteral("箱"), 12}, SaleReturnLine{1, 0.5, std::nullopt, 1}}));
    QVERIFY(out.ok());
    QVERIFY(!out.unknown);
    // Answered only after page 1 was read again.
    const auto log = m_server->requests();
    QCOMPARE(log.size(), 2);
    QCOMPARE(log.at(0).method, QStringLiteral("POST"));
    QCOMPARE(log.at(0).path, path);
    QCOMPARE(log.at(0).json(), body);
    QCOMPARE(log.at(1).path, QStringLiteral("/sales"));
    QCOMPARE(log.at(1).query.value("page"), QStringLiteral("1"));
    QCOMPARE(c.count(), 20);
    QVERIFY(!c.loading());
}

// An empty list of lines is turned down by the controller itself, with its own message. The
// outcome is a known failure, since nothing was sent, and the list is not read again either.
void TestSaleListController::returnWithoutLinesSendsNothing()
{
    SaleListController c(*m_api);
    const SaleActionOutcome out = ERP_AWAIT(c.returnSale(31, {}));
    QCOMPARE(out.error, std::optional<QString>("请至少选择一项退货商品"));
    QVERIFY(!out.unknown);
    QTest::qWait(50);
    QVERIFY(m_server->requests().isEmpty());
}

// A 422 is a definite no: the server's message reaches the caller unchanged, unknown stays false,
// and the POST remains the only request because nothing changed that would need a reload.
void TestSaleListController::refusedActionDoesNotReload()
{
    m_server->onJson("POST", "/sales/5/confirm",
                     QJsonObject{{"message", "库存不足：乌苏啤酒 米东总仓 当前库存 3，需要 24，整单已回滚"}}, 422);
    SaleListController c(*m_api);
    ERP_AWAIT(c.load());
    m_server->clearLog();
    const SaleActionOutcome out = ERP_AWAIT(c.confirm(5));
    QCOMPARE(out.error, std::optional<QString>("库存不足：乌苏啤酒 米东总仓 当前库存 3，需要 24，整单已回滚"));
    QVERIFY(!out.unknown);
    QTest::qWait(50);
    QCOMPARE(m_server->requests().size(), 1);
}

// In all three cases the caller cannot tell whether the server carried out the cancel: it failed
// with a 500, answered too late, or broke off during the body.
void TestSaleListController::actionWithoutAnswerIsUnknownAndReloads_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("server failure") << "500";
    QTest::newRow("time-out") << "slow";
    QTest::newRow("dropped") << "drop";
}

void TestSaleListController::actionWithoutAnswerIsUnknownAndReloads()
{
    QFETCH(QString, how);
    // Replaces the client from init() with a less patient one, so the 1500 delay of the slow row
    // outlasts it. This has to come before the controller is built, which takes a reference to the
    // client.
    m_api = m_server->makeClient(400, 20);
    m_server->on("POST", "/sales/*", [how](const FakeRequest &) {
        if (how == "500")
            return FakeResponse::json(QJsonObject{{"message", "Server Error"}}, 500);
        FakeResponse r = FakeResponse::json(QJsonObject{{"message", "ok"}});
        if (how == "slow")
            r.delayed(1500);
        else
            r.dropMidBody = true;
        // The slow and dropped answers hold a success message, yet the outcome must still be
        // unknown because the client never gets it whole.
        return r;
    });
    SaleListController c(*m_api);
    ERP_AWAIT(c.load());
    m_server->clearLog();
    const SaleActionOutcome out = ERP_AWAIT(c.cancel(9, "录错了"));
    QVERIFY(out.unknown);
    QCOMPARE(out.error, std::optional<QString>(SaleListController::unknownOutcomeMessage()));
    QVERIFY(out.error->contains("操作结果未知"));
    // Sent once, never again by a retry; the list is read anew so the screen shows what the server holds.
    QCOMPARE(m_server->count("/sales/9/cancel", "POST"), 1);
    QCOMPARE(m_server->count("/sales", "GET"), 1);
    // Leaves time for a late repeat of the POST to show up before counting again; a second cancel
    // could act twice on the same sale.
    QTest::qWait(200);
    QCOMPARE(m_server->count("/sales/9/cancel", "POST"), 1);
}

// Runs the tests with a QCoreApplication, enough for the event loop that network and timers need,
// without a display. The .moc include below is required because the Q_OBJECT class is defined in
// this source file rather than in a header.
QTEST_GUILESS_MAIN(TestSaleListController)
#include "tst_sale_list_controller.moc"
