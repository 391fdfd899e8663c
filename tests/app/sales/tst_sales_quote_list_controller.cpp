/*
 * Drives a SalesQuoteListController against a fake server and checks both the requests it sends
 * and the figures it holds afterwards. init() builds server, client and controller anew for each
 * test and each data row, and cleanup() takes them down in reverse. Tests that start from a loaded
 * list call loadList(), which loads page one and then empties the request log, so that later
 * counts cover only the step under test. Answers come from 25 made-up quotations, or from a route
 * that a test puts in their place.
 */
#include "app/state/sales/sales_quote_list_controller.h"
#include "erp_core/api/erp_api_client.h"
#include "fake_paged_resource.h"
#include "fake_server.h"

#include <QJsonArray>
#include <QtTest>

#include <memory>

class TestSalesQuoteListController : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void queryCarriesOnlyWhatIsSet_data();
    void queryCarriesOnlyWhatIsSet();
    void unchangedFiltersSendNothing();
    void figuresCoverEveryLoadedPage();
    void answersWithoutItemsAreEmpty_data();
    void answersWithoutItemsAreEmpty();
    void cancelPostsOnceThenReads_data();
    void cancelPostsOnceThenReads();

private:
    void loadList();

    std::unique_ptr<FakeServer> m_server;
    std::unique_ptr<ErpApiClient> m_api;
    std::unique_ptr<SalesQuoteListController> m_list;
    // The route set up in init() answers from this object as it stands when a request arrives, so
    // a test can change the rows between two loads.
    FakePagedResource m_quotes;
};

namespace {
// Quotation i: open when odd, converted when even; amounts 0.1, 0.2, 0.3 then whole ones.
QJsonObject quoteJson(int i)
{
    // For i = 3 this gives BJ003, open, cancellable, with the JSON number 0.3; for i = 4 it gives
    // BJ004, converted, with the text "4". Both amount forms must be read for the totals to come
    // out right.
    return QJsonObject{{"id", i},
                       {"quote_no", QStringLiteral("BJ%1").arg(i, 3, 10, QLatin1Char('0'))},
                       {"status", i % 2 ? "open" : "converted"},
                       {"total_amount", i <= 3 ? QJsonValue(i / 10.0) : QJsonValue(QString::number(i))},
                       {"can_cancel", i % 2 == 1}};
}
} // namespace

void TestSalesQuoteListController::init()
{
    m_server = std::make_unique<FakeServer>();
    // Qt Test runs all tests on one object, so rows and settings left by the previous test have to
    // be dropped here.
    m_quotes = FakePagedResource{};
    m_quotes.itemsUnderData = true;
    for (int i = 1; i <= 25; ++i)
        m_quotes.rows.append(quoteJson(i));
    m_quotes.install(*m_server, "/sales-quotes");
    m_api = m_server->makeClient(300, 20);
    m_list = std::make_unique<SalesQuoteListController>(*m_api);
}

void TestSalesQuoteListController::cleanup()
{
    // The controller was built on a reference to the client, so it is disposed of and destroyed
    // first, then the client, then the server. The short wait runs the event loop in between,
    // while the client still exists.
    m_list->dispose();
    m_list.reset();
    QTest::qWait(20);
    m_api.reset();
    m_server.reset();
}

void TestSalesQuoteListController::loadList()
{
    // A failed check in this helper returns from the helper only, not from the test that called
    // it.
    ERP_AWAIT(m_list->load());
    QVERIFY(m_list->loaded());
    m_server->clearLog();
}

void TestSalesQuoteListController::queryCarriesOnlyWhatIsSet_data()
{
    QTest::addColumn<std::optional<QuoteStatus>>("status");
    QTest::addColumn<QString>("keyword");
    QTest::addColumn<QStringList>("filters");
    QTest::addColumn<bool>("hasFilter");
    QTest::newRow("none") << std::optional<QuoteStatus>() << "" << QStringList{} << false;
    // Blanks count as no keyword, so hasFilter() stays false and the query has no keyword key.
    QTest::newRow("blank keyword") << std::optional<QuoteStatus>() << "   " << QStringList{} << false;
    QTest::newRow("expired") << std::optional(QuoteStatus::expired) << "" << QStringList{"status=expired"} << true;
    QTest::newRow("keyword trimmed, + kept")
        << std::optional(QuoteStatus::open) << " C++ 艾力 " << QStringList{"keyword=C++ 艾力", "status=open"} << true;
}

void TestSalesQuoteListController::queryCarriesOnlyWhatIsSet()
{
    QFETCH(std::optional<QuoteStatus>, status);
    QFETCH(QString, keyword);
    QFETCH(QStringList, filters);
    QFETCH(bool, hasFilter);
    loadList();
    m_list->setStatus(status);
    m_list->setKeyword(keyword);
    QTRY_VERIFY(!m_list->loading());
    QTest::qWait(400); // past the debounce
    QTRY_VERIFY(!m_list->loading());
    QCOMPARE(m_list->hasFilter(), hasFilter);
    // The row with three blanks does not leave here, because its raw text is not empty; it goes on
    // to the query checks.
    if (!status && keyword.isEmpty()) {
        QCOMPARE(m_server->count("/sales-quotes"), 0);
        return;
    }
    const FakeRequest last = settledRequest(*m_server, *m_api, *m_list, "/sales-quotes");
    // The paging keys are left out of the comparison, and the pairs are expected in key order,
    // keyword before status.
    QCOMPARE(last.queryPairs({"page", "per_page"}), filters);
    QCOMPARE(last.query.value("per_page"), QStringLiteral("20"));
    // The order on the wire is a separate matter: there status comes before keyword.
    if (status && !keyword.isEmpty())
        QCOMPARE(last.wireKeys(), (QStringList{"page", "per_page", "status", "keyword"}));
}

void TestSalesQuoteListController::unchangedFiltersSendNothing()
{
    loadList();
    m_list->setStatus(std::nullopt);
    m_list->clearFilters(); // nothing set: nothing sent
    QTest::qWait(50);
    QCOMPARE(m_server->count("/sales-quotes"), 0);

    // The first change sends one request, and setting the same status again must leave the count
    // at 1.
    m_list->setStatus(QuoteStatus::open);
    QTRY_VERIFY(!m_list->loading());
    m_list->setStatus(QuoteStatus::open);
    QTest::qWait(50);
    QCOMPARE(m_server->count("/sales-quotes"), 1);

    m_list->clearFilters();
    QTRY_VERIFY(!m_list->loading());
    QCOMPARE(m_server->count("/sales-quotes"), 2);
    QCOMPARE(m_server->requestsTo("/sales-quotes").last().queryPairs({"page", "per_page"}), QStringList{});
    QVERIFY(!m_list->status());
}

void TestSalesQuoteListController::figuresCoverEveryLoadedPage()
{
    // A next page that repeats a row already held does not add it again.
    m_quotes.rows.insert(20, quoteJson(1));
    // 26 rows are now served: page one holds 1 to 20, page two the repeated 1 and then 21 to 25.
    loadList();
    QCOMPARE(m_list->count(), 20);
    QCOMPARE(m_list->openCount(), 10);
    // 0.1 + 0.2 + 0.3 + 4 + … + 20
    QCOMPARE(m_list->loadedTotal(), 204.6);
    // Five rows are new, of which 21, 23 and 25 are open: 10 + 3 = 13, and 204.6 + 115 = 319.6.
    // Counting the repeat would give 26 rows, 14 open and 319.7.
    ERP_AWAIT(m_list->loadMore());
    QCOMPARE(m_list->count(), 25);
    QCOMPARE(m_list->openCount(), 13);
    QCOMPARE(m_list->loadedTotal(), 319.6);

    m_quotes.rows = {quoteJson(1), quoteJson(2), quoteJson(3)};
    // A refresh replaces both loaded pages instead of adding to them.
    ERP_AWAIT(m_list->refresh());
    QCOMPARE(m_list->loadedTotal(), 0.6);
}

void TestSalesQuoteListController::answersWithoutItemsAreEmpty_data()
{
    QTest::addColumn<QJsonObject>("body");
    // The total is expected to be 7 wherever it stands: beside "data" when that is a list, inside
    // it when it is an object.
    QTest::newRow("no data object") << QJsonObject{{"data", QJsonArray{quoteJson(1)}}, {"total", 7}, {"last_page", 1}};
    QTest::newRow("no items") << QJsonObject{{"data", QJsonObject{{"total", 7}, {"last_page", 1}}}};
    QTest::newRow("items no list") << QJsonObject{{"data", QJsonObject{{"items", "x"}, {"total", 7}}}};
}

void TestSalesQuoteListController::answersWithoutItemsAreEmpty()
{
    QFETCH(QJsonObject, body);
    m_server->onJson("GET", "/sales-quotes", body);
    ERP_AWAIT(m_list->load());
    QVERIFY(m_list->isEmpty());
    QCOMPARE(m_list->total(), 7);
}

void TestSalesQuoteListController::cancelPostsOnceThenReads_data()
{
    QTest::addColumn<int>("status"); // 0: no answer
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("reads");
    QTest::newRow("done") << 200 << "" << 1;
    QTest::newRow("refused") << 422 << "已转单的报价不能作废" << 0;
    QTest::newRow("server failure") << 500
                                    << "服务器没有给出明确答复，不确定操作是否成功，已刷新报价单列表，请核对后再操作"
                                    << 1;
    QTest::newRow("no answer") << 0 << "请求超时，不确定操作是否成功，已刷新报价单列表，请核对后再操作" << 1;
}

void TestSalesQuoteListController::cancelPostsOnceThenReads()
{
    QFETCH(int, status);
    QFETCH(QString, message);
    QFETCH(int, reads);
    loadList();
    m_server->on("POST", "/sales-quotes/3/cancel", [status](const FakeRequest &) {
        // The 500 answer carries the refusal text too, yet the expected message is the client's
        // own, since a server failure leaves the outcome unknown. Status 0 is no HTTP status, so
        // 200 stands in and neverAnswer holds the reply back.
        FakeResponse r = FakeResponse::json(status == 200 ? QJsonObject{{"data", QJsonObject{}}}
                                                          : QJsonObject{{"message", "已转单的报价不能作废"}},
                                            status ? status : 200);
        r.neverAnswer = status == 0;
        return r;
    });
    // Started but not awaited yet: the row has to be busy at once, before any answer.
    auto step = m_list->cancel(3);
    QVERIFY(m_list->isBusy(3));
    // A second press while it runs sends nothing.
    QVERIFY(ERP_AWAIT(m_list->cancel(3)).has_value());
    const std::optional<QString> answer = ERP_AWAIT(std::move(step));
    // Success gives no message, which value_or() turns into the empty text of the "done" row.
    QCOMPARE(answer.value_or(QString()), message);
    QTest::qWait(150); // past any back-off
    QCOMPARE(m_server->count("/sales-quotes/3/cancel"), 1);
    QCOMPARE(m_server->requestsTo("/sales-quotes/3/cancel").first().body, QByteArray("{}"));
    QCOMPARE(m_server->count("/sales-quotes", "GET"), reads);
    // The read after a cancel starts again from page one.
    if (reads)
        QCOMPARE(m_server->requests().last().query.value("page"), QStringLiteral("1"));
    QVERIFY(!m_list->isBusy(3));
}

// The class with Q_OBJECT is defined in a .cpp file, so the moc output has to be included after
// it.
QTEST_MAIN(TestSalesQuoteListController)
#include "tst_sales_quote_list_controller.moc"
