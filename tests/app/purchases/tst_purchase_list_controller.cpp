/*
 * Drives the purchase list controller against an in-process fake HTTP server and judges it by the
 * requests that arrive and the rows and sums it then holds. Before each case a fresh server and
 * client are built, with 45 orders behind GET /purchases, and some cases register their own
 * answers on top. The filter cases follow a setter call to the query on the wire, while the action
 * cases follow confirm and cancel to a PUT and back to an ApiResult. Loads run asynchronously, so
 * cases either await them or poll the server's request count, and fixed waits prove that nothing
 * further was sent.
 */
#include "app/state/purchases/purchase_list_controller.h"
#include "erp_core/api/erp_api_client.h"
#include "fake_paged_resource.h"
#include "fake_server.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QtTest>

#include <memory>

// Qt Test runs the private slots as cases in declaration order. A slot ending in _data fills the
// table for the slot of the same name, which then runs once per row.
class TestPurchaseListController : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void queryCarriesOnlyTheSetFilters_data();
    void queryCarriesOnlyTheSetFilters();
    void whichChangesReload();
    void searchWaitsForTheLastKeystroke();
    void summaryCoversEveryLoadedPage();
    void filterChangedDuringALoadSupersedesIt();
    void actionsSendTheirBodiesAndChangeNothingHere_data();
    void actionsSendTheirBodiesAndChangeNothingHere();
    void actionsAreSentOnceWhateverTheFailure_data();
    void actionsAreSentOnceWhateverTheFailure();

private:
    // Declared ahead of the client so that member destruction, which runs in reverse, also drops
    // the client before the server it talks to.
    std::unique_ptr<FakeServer> m_server;
    std::unique_ptr<ErpApiClient> m_api;
};

namespace {
// The debt is derived from the other two amounts, so the three always agree. The id is padded to
// four digits: 7 gives PO-0007.
QJsonObject purchaseJson(int id, double total, double paid)
{
    return QJsonObject{{"id", id},
                       {"order_no", QStringLiteral("PO-%1").arg(id, 4, 10, QLatin1Char('0'))},
                       {"supplier_name", "天山干果合作社"},
                       {"total_amount", total},
                       {"paid_amount", paid},
                       {"debt_amount", total - paid},
                       {"status", "pending"}};
}

// total orders, 20 a page; order i costs i yuan and has i / 2 paid.
FakeServer::Handler orders(int total)
{
    // The total is captured by value because the handler runs long after orders() has returned.
    // Requests must carry a non-zero per_page, as last_page divides by it.
    return [total](const FakeRequest &r) {
        const int page = r.query.value("page").toInt();
        const int per = r.query.value("per_page").toInt();
        QJsonArray data;
        // Ids start at 1 and the last page may be short: page 3 of 45 orders at 20 a page runs
        // from 41 to 45, and last_page is (45 + 19) / 20 = 3.
        for (int i = (page - 1) * per + 1; i <= std::min(total, page * per); ++i)
            data.append(purchaseJson(i, i, i / 2.0));
        return FakeResponse::json(QJsonObject{
            {"data", data},
            {"meta", QJsonObject{{"current_page", page}, {"last_page", (total + per - 1) / per}, {"total", total}}}});
    };
}
} // namespace

void TestPurchaseListController::init()
{
    // Runs before every data row too, so request counts start from zero each time.
    m_server = std::make_unique<FakeServer>();
    m_api = m_server->makeClient(2000, 20);
    m_server->on("GET", "/purchases", orders(45));
}

void TestPurchaseListController::cleanup()
{
    m_api.reset();
    m_server.reset();
}

void TestPurchaseListController::queryCarriesOnlyTheSetFilters_data()
{
    QTest::addColumn<QString>("keyword");
    QTest::addColumn<PurchaseFilter>("status");
    QTest::addColumn<bool>("range");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<bool>("hasFilter");
    QTest::newRow("none") << "" << PurchaseFilter::all << false << QStringList{} << false;
    // The keyword is stored as typed, so three blanks make hasFilter() true although trimming
    // leaves nothing to send.
    QTest::newRow("blanks send nothing but count as a filter")
        << "   " << PurchaseFilter::all << false << QStringList{} << true;
    QTest::newRow("keyword trimmed") << " 核桃 " << PurchaseFilter::all << false << QStringList{"search=核桃"} << true;
    QTest::newRow("plus survives the wire")
        << "A+B" << PurchaseFilter::all << false << QStringList{"search=A+B"} << true;
    QTest::newRow("status") << "" << PurchaseFilter::pending << false << QStringList{"status=pending"} << true;
    // Expected pairs stand in alphabetical order of their keys, and both ends of the range are
    // sent as ISO dates.
    QTest::newRow("range") << "" << PurchaseFilter::all << true
                           << QStringList{"date_from=2026-03-01", "date_to=2026-03-31"} << true;
    QTest::newRow("all of them") << "PO-7" << PurchaseFilter::cancelled << true
                                 << QStringList{"date_from=2026-03-01", "date_to=2026-03-31", "search=PO-7",
                                                "status=cancelled"}
                                 << true;
}

void TestPurchaseListController::queryCarriesOnlyTheSetFilters()
{
    QFETCH(QString, keyword);
    QFETCH(PurchaseFilter, status);
    QFETCH(bool, range);
    QFETCH(QStringList, expected);
    QFETCH(bool, hasFilter);
    PurchaseListController c(*m_api);
    // The setters can start loads of their own before searchNow() does, so the check below looks
    // at the settled last request and not at a count.
    c.setStatus(status);
    if (range)
        c.setRange(PurchaseListController::Range{QDate(2026, 3, 1), QDate(2026, 3, 31)});
    ERP_AWAIT(c.searchNow(keyword));

    const FakeRequest last = settledRequest(*m_server, *m_api, c, "/purchases");
    QCOMPARE(last.filterPairs(), expected);
    QCOMPARE(last.query.value("page"), QStringLiteral("1"));
    QCOMPARE(last.query.value("per_page"), QStringLiteral("20"));
    QCOMPARE(c.keyword(), keyword); // kept as typed
    QCOMPARE(c.hasFilter(), hasFilter);
}

void TestPurchaseListController::whichChangesReload()
{
    PurchaseListController c(*m_api);
    // Unchanged status and "all" while "all": nothing sent.
    c.setStatus(PurchaseFilter::all);
    c.search(QString());
    // Long enough for a delayed search to fire, had the empty keyword wrongly scheduled one.
    QTest::qWait(400);
    QCOMPARE(m_server->count("/purchases"), 0);

    c.setStatus(PurchaseFilter::draft);
    QTRY_COMPARE_WITH_TIMEOUT(m_server->count("/purchases"), 1, 2000);
    // A repeated status must add nothing: one extra request here would break the exact count of 4
    // further down.
    c.setStatus(PurchaseFilter::draft);
    const PurchaseListController::Range march{QDate(2026, 3, 1), QDate(2026, 3, 31)};
    c.setRange(march);
    QTRY_COMPARE_WITH_TIMEOUT(m_server->count("/purchases"), 2, 2000);
    // The same range again reloads, and so does Enter on an unchanged keyword.
    c.setRange(march);
    QTRY_COMPARE_WITH_TIMEOUT(m_server->count("/purchases"), 3, 2000);
    // Awaiting covers the whole load, so the count can be compared directly, where the setters
    // above need polling.
    ERP_AWAIT(c.searchNow(QString()));
    QCOMPARE(m_server->count("/purchases"), 4);
    QCOMPARE(m_server->requestsTo("/purchases").last().filterPairs(),
             (QStringList{"date_from=2026-03-01", "date_to=2026-03-31", "status=draft"}));

    // Clearing always reloads, with nothing left to send.
    ERP_AWAIT(c.clearFilters());
    QCOMPARE(m_server->count("/purchases"), 5);
    QVERIFY(m_server->requestsTo("/purchases").last().filterPairs().isEmpty());
    QVERIFY(!c.hasFilter());
    // With no filter left to clear, a reload is still expected, which makes this usable as a plain
    // refresh.
    ERP_AWAIT(c.clearFilters());
    QCOMPARE(m_server->count("/purchases"), 6);
}

void TestPurchaseListController::searchWaitsForTheLastKeystroke()
{
    PurchaseListController c(*m_api);
    c.search("喀");
    QTest::qWait(100);
    c.search("喀什 ");
    QElapsedTimer sinceLast;
    sinceLast.start();
    QTest::qWait(150);
    // A busy machine can stretch the 150 ms wait until the search is rightly due, so the check for
    // no request applies only while less than 280 ms have passed since the last keystroke.
    if (sinceLast.elapsed() < 280) // only where the machine kept to the wait
        QCOMPARE(m_server->count("/purchases"), 0);
    QTRY_COMPARE_WITH_TIMEOUT(m_server->count("/purchases"), 1, 2000);
    // A count of 1 together with this text shows that the first, shorter keyword was dropped and
    // the trailing blank trimmed.
    QCOMPARE(m_server->requestsTo("/purchases").last().query.value("search"), QStringLiteral("喀什"));
    QTRY_VERIFY_WITH_TIMEOUT(!c.loading(), 2000);
    // The same text as stored schedules nothing.
    c.search("喀什 ");
    QTest::qWait(450);
    QCOMPARE(m_server->count("/purchases"), 1);
}

void TestPurchaseListController::summaryCoversEveryLoadedPage()
{
    PurchaseListController c(*m_api);
    ERP_AWAIT(c.load());
    // Orders 1 to 20 cost 20 * 21 / 2 = 210 in all, and half of that is paid, leaving 105 owed.
    QCOMPARE(c.summary(), (PurchaseSummary{20, 210, 105, 105}));
    ERP_AWAIT(c.loadMore());
    QCOMPARE(m_server->requestsTo("/purchases").last().query.value("page"), QStringLiteral("2"));
    QCOMPARE(c.count(), 40);
    // Both pages together give 40 * 41 / 2 = 820, so loadMore() appends and the summary is taken
    // over all rows held. The total stays the server's 45, five of them not loaded yet.
    QCOMPARE(c.summary(), (PurchaseSummary{40, 820, 410, 410}));
    QCOMPARE(c.total(), 45);
}

void TestPurchaseListController::filterChangedDuringALoadSupersedesIt()
{
    // The answer tells which request it belongs to: without a status it is order 1 after 400 ms,
    // with one it is order 2 at once.
    m_server->on("GET", "/purchases", [](const FakeRequest &r) {
        const bool slow = !r.query.contains("status");
        return FakeResponse::json(QJsonObject{{"data", QJsonArray{purchaseJson(slow ? 1 : 2, 10, 0)}}, {"total", 1}})
            .delayed(slow ? 400 : 0);
    });
    PurchaseListController c(*m_api);
    c.refresh();
    c.setStatus(PurchaseFilter::completed);
    QTRY_VERIFY_WITH_TIMEOUT(c.loaded() && !c.loading(), 2000);
    QCOMPARE(c.at(0).id, 2);
    // Outlasts the 400 ms delay, so the superseded answer has had time to arrive. It must neither
    // replace order 2 nor be appended to it.
    QTest::qWait(600);
    QCOMPARE(c.count(), 1);
    QCOMPARE(c.at(0).id, 2);
}

void TestPurchaseListController::actionsSendTheirBodiesAndChangeNothingHere_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QJsonObject>("body");
    QTest::newRow("confirm") << "confirm"
                             << ""
                             << "/purchases/7/confirm" << QJsonObject{};
    QTest::newRow("cancel without reason") << "cancel"
                                           << ""
                                           << "/purchases/7/cancel" << QJsonObject{};
    QTest::newRow("cancel with blanks only") << "cancel"
                                             << "  \t "
                                             << "/purchases/7/cancel" << QJsonObject{};
    QTest::newRow("cancel reason trimmed") << "cancel"
                                           << "  供应商缺货 "
                                           << "/purchases/7/cancel" << QJsonObject{{"cancel_reason", "供应商缺货"}};
}

void TestPurchaseListController::actionsSendTheirBodiesAndChangeNothingHere()
{
    QFETCH(QString, action);
    QFETCH(QString, reason);
    QFETCH(QString, path);
    QFETCH(QJsonObject, body);
    m_server->onJson("PUT", "/purchases/*", QJsonObject{{"message", "ok"}});
    PurchaseListController c(*m_api);
    ERP_AWAIT(c.load());
    int changes = 0;
    // Connected after the load, so that only signals caused by the action are counted.
    connect(&c, &PaginatedListBase::changed, this, [&] { ++changes; });

    const ApiResult r = ERP_AWAIT(action == "confirm" ? c.confirm(7) : c.cancel(7, reason));
    QVERIFY(r.ok());
    QCOMPARE(r.value().value("message").toString(), QStringLiteral("ok"));
    const FakeRequest sent = m_server->requests().last();
    QCOMPARE(sent.method, QStringLiteral("PUT"));
    QCOMPARE(sent.path, path);
    // Checked on the raw bytes, apart from the parsed comparison below: even an action without a
    // reason has to send a JSON object, not an empty body.
    QCOMPARE(sent.body.isEmpty(), false);
    QCOMPARE(sent.json(), body);
    QCOMPARE(m_server->count("/purchases", "GET"), 1); // no reload
    QCOMPARE(changes, 0);
}

void TestPurchaseListController::actionsAreSentOnceWhateverTheFailure_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("failure");
    QTest::addColumn<ApiErrorKind>("kind");
    // Two actions times four failures give eight rows. After a time-out or a dropped connection
    // the client can't know whether the server acted, so a repeat could carry out the action
    // twice.
    for (const char *a : {"confirm", "cancel"}) {
        QTest::newRow(qPrintable(QString("%1 time-out").arg(a))) << a << "never" << ApiErrorKind::timeout;
        QTest::newRow(qPrintable(QString("%1 dropped").arg(a))) << a << "drop" << ApiErrorKind::network;
        QTest::newRow(qPrintable(QString("%1 5xx").arg(a))) << a << "5xx" << ApiErrorKind::server;
        QTest::newRow(qPrintable(QString("%1 refused by the server").arg(a))) << a << "422" << ApiErrorKind::validation;
    }
}

void TestPurchaseListController::actionsAreSentOnceWhateverTheFailure()
{
    QFETCH(QString, action);
    QFETCH(QString, failure);
    QFETCH(ApiErrorKind, kind);
    m_server->on("PUT", "/purchases/*", [failure](const FakeRequest &) {
        // Only the two refusals differ by status code. The time-out and the drop keep 200, since
        // they fail in transport through the flags set below.
        const int status = failure == "5xx" ? 502 : failure == "422" ? 422 : 200;
        FakeResponse r = FakeResponse::json(QJsonObject{{"message", "采购单已入库，不能重复操作"}}, status);
        r.neverAnswer = failure == "never";
        r.dropMidBody = failure == "drop";
        return r;
    });
    auto api = m_server->makeClient(300, 20);
    PurchaseListController c(*api);
    const ApiResult r = ERP_AWAIT(action == "confirm" ? c.confirm(3) : c.cancel(3, "x"));
    QCOMPARE(r.error->kind, kind);
    // Gives a retry time to show up before the requests are counted.
    QTest::qWait(150);
    QCOMPARE(m_server->count("/purchases/3/" + action, "PUT"), 1);
}

// Supplies main() with an event loop but no GUI, which the awaited network calls need. The moc
// include after it is required because the Q_OBJECT class is defined in a .cpp.
QTEST_GUILESS_MAIN(TestPurchaseListController)
#include "tst_purchase_list_controller.moc"
