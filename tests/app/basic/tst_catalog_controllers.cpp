/*
 * Checks the controllers behind the barcode, combo and tag lists by the requests they send and the
 * state they show afterwards. Most tests script a FakeServer, drive a controller through its
 * client, and then compare the server's request log with the controller's rows, figures and
 * errors. QCoro::waitFor() runs a call to its end, while the QTRY macros wait for work that a
 * setter starts without handing back anything to wait on. The log is often cleared after the first
 * load, so that later counts cover only the step under test.
 */
#include "app/state/products/barcode_list_controller.h"
#include "app/state/products/product_combo_list_controller.h"
#include "app/state/products/product_tag_controller.h"
#include "fake_server.h"

#include <QCoroTask>
#include <QJsonArray>
#include <QSignalSpy>
#include <QtTest>

namespace {

// The id doubles as the stock. A product without a code carries an empty barcodes array, not a
// missing key.
QJsonObject product(int id, bool withCode)
{
    QJsonObject o{{"id", id}, {"name", QStringLiteral("商品%1").arg(id)}, {"unit", "袋"}, {"stock", id}};
    o.insert("barcodes",
             withCode ? QJsonArray{QJsonObject{{"barcode", QStringLiteral("69%1").arg(id)}}} : QJsonArray{});
    return o;
}

// n rows at "data" then "items", per_page as asked, paging beside the rows.
FakeResponse itemsPage(const FakeRequest &r, int n, const std::function<QJsonObject(int)> &row)
{
    // per_page must be sent and be above zero, because last_page is divided by it below.
    const int per = r.query.value("per_page").toInt();
    const int page = qMax(1, r.query.value("page").toInt());
    QJsonArray items;
    // Row numbers start at 1. With 45 rows and 30 a page, page 1 holds 1 to 30 and page 2 holds 31
    // to 45; last_page is (45 + 29) / 30 = 2 in whole numbers. No rows at all still count as one
    // page.
    for (int i = (page - 1) * per + 1; i <= qMin(n, page * per); ++i)
        items.append(row(i));
    return FakeResponse::json(QJsonObject{{"data", QJsonObject{{"items", items},
                                                               {"current_page", page},
                                                               {"last_page", qMax(1, (n + per - 1) / per)},
                                                               {"total", n}}}});
}

QJsonObject stats(int products, int with)
{
    // The barcodes figure is two above the products that have one, so reading the wrong field
    // shows up: stats(8, 3) gives 5 products without a code and 5 barcodes.
    return QJsonObject{{"data", QJsonObject{{"products", products},
                                            {"products_with_barcode", with},
                                            {"products_without_barcode", products - with},
                                            {"barcodes", with + 2}}}};
}

// Keeps the order of the log and its repeats, so comparing the result checks the sequence of
// requests and not just which paths were called.
QStringList pathsOf(const QList<FakeRequest> &log)
{
    QStringList out;
    for (const FakeRequest &r : log)
        out << r.path;
    return out;
}

QJsonObject combo(int id, bool active)
{
    return QJsonObject{{"id", id}, {"name", QStringLiteral("套餐%1").arg(id)}, {"status", active}};
}

} // namespace

// Qt Test runs the private slots in the order declared and feeds a test from the slot of the same
// name ending in _data. Each test builds its own controller and client, so none depends on another
// having run.
class TestCatalogControllers : public QObject
{
    Q_OBJECT
private slots:
    void barcodeStatsBeforeEachFirstPage();
    void barcodeQuery_data();
    void barcodeQuery();
    void barcodeFiltersAskOnlyWhenChanged();
    void barcodeStatsFailureIsSilent();
    void barcodeStatsOfASupersededReloadAreDropped();
    void barcodeRowsOnlyUnderDataItems();
    void comboQueryAndCount();
    void comboSwitch();
    void comboSwitchWithoutAnswer_data();
    void comboSwitchWithoutAnswer();
    void tagsOneRequest();
    void tagsFailedReloadKeepsTags();
};

void TestCatalogControllers::barcodeStatsBeforeEachFirstPage()
{
    FakeServer server;
    server.onJson("GET", "/barcodes/stats", stats(8, 3));
    // Every third product has a code, which fixes the missing counts checked below.
    server.on("GET", "/barcodes",
              [](const FakeRequest &r) { return itemsPage(r, 45, [](int i) { return product(i, i % 3 == 0); }); });
    auto api = server.makeClient();
    BarcodeListController c(*api);
    QCoro::waitFor(c.load());
    QCOMPARE(pathsOf(server.requests()), (QStringList{"/barcodes/stats", "/barcodes"}));
    // 3 of 8 products is 37.5 percent, which must round up to 38.
    QCOMPARE(c.stats().coverage(), 38);
    QCOMPARE(c.count(), 30);
    // Of the ids 1 to 30, ten are multiples of three and have a code, which leaves 20.
    QCOMPARE(c.missingOnPage(), 20);

    // A next page asks for no figures; a reload does, first.
    QCoro::waitFor(c.loadMore());
    QCOMPARE(c.count(), 45);
    // The count spans all rows loaded so far: 45 less the 15 with a code.
    QCOMPARE(c.missingOnPage(), 30);
    QVERIFY(!c.hasMore());
    QCoro::waitFor(c.refresh());
    // Two requests from load(), one from loadMore() and two from refresh().
    QCOMPARE(pathsOf(server.requests()),
             (QStringList{"/barcodes/stats", "/barcodes", "/barcodes", "/barcodes/stats", "/barcodes"}));
    QCOMPARE(server.requests().at(2).query.value("page"), QStringLiteral("2"));
    for (const FakeRequest &r : server.requestsTo("/barcodes/stats"))
        QVERIFY(r.query.isEmpty());
}

void TestCatalogControllers::barcodeQuery_data()
{
    // The expected query is the whole map, so an empty filter has to leave its key out altogether
    // instead of sending it blank.
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("keyword");
    QTest::addColumn<ApiQuery>("query");
    QTest::addColumn<bool>("hasFilter");
    QTest::newRow("nothing") << ""
                             << "" << ApiQuery{{"page", "2"}, {"per_page", "30"}} << false;
    QTest::newRow("blank keyword") << ""
                                   << "  " << ApiQuery{{"page", "2"}, {"per_page", "30"}} << false;
    // The blanks around the keyword must be gone from the query.
    QTest::newRow("both") << "none"
                          << " 枣 "
                          << ApiQuery{{"page", "2"}, {"per_page", "30"}, {"barcode_status", "none"}, {"keyword", "枣"}}
                          << true;
}

void TestCatalogControllers::barcodeQuery()
{
    QFETCH(QString, status);
    QFETCH(QString, keyword);
    QFETCH(ApiQuery, query);
    QFETCH(bool, hasFilter);
    ErpApiClient api(QStringLiteral("http://127.0.0.1:9/api"));
    BarcodeListController c(api);
    // No fake server is set up, as only the built query is read. Filters set after dispose() must
    // still appear in it.
    c.dispose();
    c.setBarcodeStatus(status);
    c.setKeyword(keyword);
    QCOMPARE(c.queryOf(2), query);
    QCOMPARE(c.hasFilter(), hasFilter);
}

void TestCatalogControllers::barcodeFiltersAskOnlyWhenChanged()
{
    FakeServer server;
    server.onJson("GET", "/barcodes/stats", stats(8, 3));
    server.on("GET", "/barcodes",
              [](const FakeRequest &r) { return itemsPage(r, 5, [](int i) { return product(i, true); }); });
    auto api = server.makeClient();
    BarcodeListController c(*api);
    QCoro::waitFor(c.load());
    // Drops the requests of the first load, so the counts below start from zero.
    server.clearLog();

    c.setBarcodeStatus(QString());    // already all
    QCoro::waitFor(c.clearFilters()); // nothing set
    // Gives an unwanted request time to reach the server; without the pause the check for zero
    // could pass too early.
    QTest::qWait(50);
    QCOMPARE(server.requests().size(), 0);

    c.setBarcodeStatus("has"); // at once
    // The reload also asks for the figures, but those go to a path of their own and are not in
    // this count.
    QTRY_COMPARE_WITH_TIMEOUT(server.count("/barcodes"), 1, 2000);
    QCOMPARE(server.requestsTo("/barcodes").last().query.value("barcode_status"), QStringLiteral("has"));

    // Keystrokes wait for the pause; the same text again does nothing.
    QTRY_VERIFY_WITH_TIMEOUT(!c.loading(), 2000);
    c.setKeyword("枣");
    QTest::qWait(150);
    c.setKeyword("枣 ");
    c.setKeyword("枣 ");
    QTest::qWait(150);
    // 300 ms after the first keystroke and 150 ms after the last, nothing may have been sent. The
    // pause therefore has to run from the later change, and the three calls end in a single
    // request.
    QCOMPARE(server.count("/barcodes"), 1);
    QTRY_COMPARE_WITH_TIMEOUT(server.count("/barcodes"), 2, 2000);
    QCOMPARE(server.requestsTo("/barcodes").last().query.value("keyword"), QStringLiteral("枣"));
    QTRY_VERIFY_WITH_TIMEOUT(!c.loading(), 2000);

    QCoro::waitFor(c.clearFilters());
    QVERIFY(!c.hasFilter());
    // Compares the complete query, so a filter left behind would fail here even if hasFilter()
    // said false.
    QCOMPARE(server.requestsTo("/barcodes").last().query, (QMap<QString, QString>{{"page", "1"}, {"per_page", "30"}}));
}

void TestCatalogControllers::barcodeStatsFailureIsSilent()
{
    FakeServer server;
    int statsCalls = 0;
    // The first call answers with figures and every later one with a 422, so load() fills the
    // figures and refresh() meets the failure.
    server.on("GET", "/barcodes/stats", [&statsCalls](const FakeRequest &) {
        return ++statsCalls == 1 ? FakeResponse::json(stats(8, 3))
                                 : FakeResponse::json(QJsonObject{{"message", "统计暂不可用"}}, 422);
    });
    server.on("GET", "/barcodes",
              [](const FakeRequest &r) { return itemsPage(r, 2, [](int i) { return product(i, true); }); });
    auto api = server.makeClient();
    BarcodeListController c(*api);
    QSignalSpy failed(&c, &PaginatedListBase::loadFailed);
    QCoro::waitFor(c.load());
    QCoro::waitFor(c.refresh());
    QCOMPARE(server.count("/barcodes"), 2); // the page follows anyway
    QCOMPARE(c.stats().products, 8);        // the figures shown before stay
    QCOMPARE(failed.count(), 0);
    QVERIFY(!c.error());

    // A "data" that is no object leaves them too.
    server.onJson("GET", "/barcodes/stats", QJsonObject{{"data", QJsonArray{1, 2}}});
    // Neither an error status nor a body of the wrong shape may reset the figures to zero.
    QCoro::waitFor(c.refresh());
    QCOMPARE(c.stats().products, 8);
}

void TestCatalogControllers::barcodeStatsOfASupersededReloadAreDropped()
{
    FakeServer server;
    int statsCalls = 0;
    server.on("GET", "/barcodes/stats", [&statsCalls](const FakeRequest &) {
        // The first figures arrive late, after those of the reload that supersedes them.
        return ++statsCalls == 1 ? FakeResponse::json(stats(100, 1)).delayed(400) : FakeResponse::json(stats(8, 3));
    });
    server.on("GET", "/barcodes",
              [](const FakeRequest &r) { return itemsPage(r, 2, [](int i) { return product(i, true); }); });
    auto api = server.makeClient();
    BarcodeListController c(*api);
    // Deliberately not waited for: this reload has to be still running when the filter changes.
    c.refresh();
    // The filter may change only once the server has the first figures request. Otherwise the
    // delayed answer could go to the second reload and the test would check something else.
    QTRY_COMPARE_WITH_TIMEOUT(statsCalls, 1, 2000);
    c.setBarcodeStatus("has");
    QTRY_COMPARE_WITH_TIMEOUT(server.count("/barcodes"), 1, 2000);
    // Longer than the 400 ms delay, so the late figures for 100 products have arrived by now and
    // would show if they were not dropped.
    QTest::qWait(600);
    QCOMPARE(server.count("/barcodes"), 1); // the superseded reload asks for no page
    QCOMPARE(c.stats().products, 8);
    QCOMPARE(server.requestsTo("/barcodes").last().query.value("barcode_status"), QStringLiteral("has"));
}

void TestCatalogControllers::barcodeRowsOnlyUnderDataItems()
{
    FakeServer server;
    server.onJson("GET", "/barcodes/stats", stats(1, 1));
    auto api = server.makeClient();
    BarcodeListController c(*api);
    // Four near misses: rows directly in data, items at the top level, rows under another name,
    // and items that is null. Each has to count as a loaded page without rows, not as a failure.
    for (const QJsonObject &body :
         {QJsonObject{{"data", QJsonArray{product(1, true)}}}, QJsonObject{{"items", QJsonArray{product(1, true)}}},
          QJsonObject{{"data", QJsonObject{{"list", QJsonArray{product(1, true)}}}}},
          QJsonObject{{"data", QJsonObject{{"items", QJsonValue()}}}}}) {
        server.onJson("GET", "/barcodes", body);
        QCoro::waitFor(c.refresh());
        QVERIFY(c.loaded());
        QCOMPARE(c.count(), 0);
        QVERIFY(c.isEmpty());
    }
}

void TestCatalogControllers::comboQueryAndCount()
{
    FakeServer server;
    // Every fourth combo is inactive. The first page of 50 thus has 50 - 12 = 38 active ones, and
    // all 60 have 60 - 15 = 45.
    server.on("GET", "/product-combos",
              [](const FakeRequest &r) { return itemsPage(r, 60, [](int i) { return combo(i, i % 4 != 0); }); });
    auto api = server.makeClient();
    ProductComboListController c(*api);
    QCoro::waitFor(c.load());
    QCOMPARE(server.requests().last().query, (QMap<QString, QString>{{"page", "1"}, {"per_page", "50"}}));
    QCOMPARE(c.activeCount(), 38);
    QCoro::waitFor(c.loadMore());
    QCOMPARE(c.activeCount(), 45); // all pages so far

    // The filter has three states, and no value means both kinds. That is already the state here,
    // so no request may follow.
    c.setActiveFilter(std::nullopt); // unchanged
    QTest::qWait(50);
    QCOMPARE(server.count("/product-combos"), 2);
    c.setActiveFilter(false);
    QTRY_COMPARE_WITH_TIMEOUT(server.count("/product-combos"), 3, 2000);
    // Each step waits for the running load to finish, so that the next change starts a request of
    // its own and the totals rise by exactly one.
    QTRY_VERIFY_WITH_TIMEOUT(!c.loading(), 2000);
    c.setKeyword(" 早餐 ");
    QTRY_COMPARE_WITH_TIMEOUT(server.count("/product-combos"), 4, 2000);
    // A filter of false must be sent as "0"; treating it like an unset filter would drop the key.
    QCOMPARE(server.requests().last().query,
             (QMap<QString, QString>{{"page", "1"}, {"per_page", "50"}, {"status", "0"}, {"keyword", "早餐"}}));
    QVERIFY(c.hasFilter());
    QTRY_VERIFY_WITH_TIMEOUT(!c.loading(), 2000);
    c.setActiveFilter(true);
    QTRY_COMPARE_WITH_TIMEOUT(server.count("/product-combos"), 5, 2000);
    QCOMPARE(server.requests().last().query.value("status"), QStringLiteral("1"));
    QTRY_VERIFY_WITH_TIMEOUT(!c.loading(), 2000);
    // One reload clears both filters together, which brings the total from 5 to 6.
    QCoro::waitFor(c.clearFilters());
    QVERIFY(!c.hasFilter());
    QCOMPARE(server.count("/product-combos"), 6);
}

void TestCatalogControllers::comboSwitch()
{
    FakeServer server;
    // Stands for the state held by the server. The list is built from it, so the row changes in
    // the controller only if the switch was accepted and the list was read again.
    bool onSale = true;
    server.on("GET", "/product-combos", [&onSale](const FakeRequest &r) {
        return itemsPage(r, 1, [&onSale](int i) { return combo(i, onSale); });
    });
    int switches = 0;
    server.on("POST", "/product-combos/1/toggle", [&](const FakeRequest &r) {
        // The first switch is refused before onSale is touched; the second stores the value found
        // in the request body.
        if (++switches == 1)
            return FakeResponse::json(QJsonObject{{"message", "套餐内商品已下架"}}, 422);
        onSale = r.json().value("status").toBool();
        return FakeResponse::json(QJsonObject{{"message", "ok"}});
    });
    auto api = server.makeClient(2000, 10);
    ProductComboListController c(*api);
    QCoro::waitFor(c.load());
    server.clearLog();

    // A refusal: sent once, nothing reloaded, the row as it was.
    auto refused = QCoro::waitFor(c.setActive(1, false));
    // The server's own message is passed on. A refusal is a definite answer, so unknown stays
    // false.
    QCOMPARE(refused.error.value_or(QString()), QStringLiteral("套餐内商品已下架"));
    QVERIFY(!refused.unknown);
    QCOMPARE(server.requests().size(), 1);
    QVERIFY(c.at(0).active);

    auto done = QCoro::waitFor(c.setActive(1, false));
    QVERIFY(!done.error);
    QCOMPARE(server.requestsTo("/product-combos/1/toggle").last().json(), (QJsonObject{{"status", false}}));
    QCOMPARE(pathsOf(server.requests()).last(), QStringLiteral("/product-combos")); // reloaded before answering
    // This value comes from the reloaded list, which shows that the status sent reached the
    // server's state.
    QVERIFY(!c.at(0).active);
}

void TestCatalogControllers::comboSwitchWithoutAnswer_data()
{
    // Both rows leave open whether the server carried out the switch, so the test expects the same
    // outcome from them.
    QTest::addColumn<int>("status"); // 0: no answer at all
    QTest::newRow("no answer") << 0;
    QTest::newRow("server failure") << 500;
}

void TestCatalogControllers::comboSwitchWithoutAnswer()
{
    QFETCH(int, status);
    FakeServer server;
    server.on("GET", "/product-combos",
              [](const FakeRequest &r) { return itemsPage(r, 1, [](int i) { return combo(i, true); }); });
    server.on("POST", "/product-combos/1/toggle", [status](const FakeRequest &) {
        FakeResponse answer = FakeResponse::json(QJsonObject{{"message", "服务器错误"}}, status ? status : 200);
        // With status 0 the reply is never sent, so the 200 given to it above has no effect.
        answer.neverAnswer = status == 0;
        return answer;
    });
    auto api = server.makeClient(300, 10);
    ProductComboListController c(*api);
    QCoro::waitFor(c.load());
    server.clearLog();
    auto outcome = QCoro::waitFor(c.setActive(1, false));
    // Unlike a refusal, this sets unknown along with the error. Sending again could repeat a
    // switch that did go through, so the list is read instead.
    QVERIFY(outcome.unknown);
    QVERIFY(outcome.error);
    QCOMPARE(server.count("/product-combos/1/toggle"), 1); // never re-sent
    QCOMPARE(server.count("/product-combos"), 1);          // what the server holds is read again
}

void TestCatalogControllers::tagsOneRequest()
{
    FakeServer server;
    server.on("GET", "/product-tags", [](const FakeRequest &) {
        // The delay keeps the first load running while the second is called; an immediate answer
        // might leave nothing to overlap with.
        return FakeResponse::json(
                   QJsonObject{{"data", QJsonArray{QJsonObject{{"name", "热销"}, {"products_count", 5}}}},
                               {"meta", QJsonObject{{"total", 230}, {"last_page", 2}}}})
            .delayed(100);
    });
    auto api = server.makeClient();
    ProductTagController c(*api);
    c.load();
    // True directly after the call, before any events are processed, which is what lets the second
    // load() see that one is running.
    QVERIFY(c.loading());
    QCoro::waitFor(c.load()); // ignored while the first runs
    // The ignored call may return before the first load is done, so its end is awaited separately.
    QTRY_VERIFY_WITH_TIMEOUT(!c.loading(), 2000);
    QCOMPARE(server.count("/product-tags"), 1);
    QCOMPARE(server.requests().last().query, (QMap<QString, QString>{{"per_page", "200"}}));
    QCOMPARE(c.tags().size(), 1);
    QVERIFY(c.capped()); // 230 on the server, one request read
}

void TestCatalogControllers::tagsFailedReloadKeepsTags()
{
    FakeServer server;
    // Here the tags are a bare array with no data key and no meta. They must still be read, and
    // without a total the list does not count as capped.
    server.onJson("GET", "/product-tags", QJsonArray{QJsonObject{{"name", "热销"}}, QJsonObject{{"name", "当季"}}});
    auto api = server.makeClient(2000, 10);
    ProductTagController c(*api);
    QSignalSpy failed(&c, &ProductTagController::reloadFailed);
    QCoro::waitFor(c.load());
    QCOMPARE(c.tags().size(), 2);
    QVERIFY(!c.capped());
    // Replaces the earlier answer, so the second load() is refused while two tags are already
    // held.
    server.onJson("GET", "/product-tags", QJsonObject{{"message", "没有权限"}}, 403);
    QCoro::waitFor(c.load());
    QCOMPARE(c.tags().size(), 2);
    // value() gives an empty string when no signal came, where at() would fail on the empty list.
    // The count below is what proves that the signal was sent, and only once.
    QCOMPARE(c.error().value_or(QString()), failed.value(0).value(0).toString());
    QCOMPARE(failed.count(), 1);
}

// Runs the tests with an event loop but no GUI application, so no display is needed.
QTEST_GUILESS_MAIN(TestCatalogControllers)
#include "tst_catalog_controllers.moc"
