// The sample server as the run command starts it: a second run keeps the stored session, its port, the
// settings file's other keys and the business made so far (a reset starts it from the seed again), and its
// bootstrap names the store the owner chose. The sample business holds together: every document made appears in
// its list, and every document confirmed moves the one stock book and writes its ledger.
#include "erp_core/api/erp_api_client.h"
#include "fake_server.h"
#include "sample_business.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QJsonDocument>
#include <QProcess>
#include <QSettings>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <memory>

// Checks a sample ERP server in two ways: as a child process reached over a real port, and as a
// SampleBusiness installed into a FakeServer inside the test itself. The process tests share one
// directory, so the sessions and settings that one run leaves behind are what the next run starts
// from, and a run is stopped before the next is started. The in-process tests build their own
// server, business and signed-in client; two of them pass a file, so that a second install picks
// up the first one's writes. Most checks make a write through ErpApiClient, wait for the answer,
// then compare what several endpoints say about it.
class TestSampleServer : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test runs these private slots in the order they are declared. A slot whose name ends in
    // _data is not a test: it fills the table for the slot of the same name, which then runs once
    // per row.
    void secondRunKeepsTheSession();
    void bootstrapNamesTheChosenStore();
    void secondRunKeepsTheBusinessUntilReset();
    void madeDocumentsAppearInTheirLists_data();
    void madeDocumentsAppearInTheirLists();
    void confirmedDocumentsMoveTheStockBook_data();
    void confirmedDocumentsMoveTheStockBook();
    void tillFollowsTheStoreAndTheSales();
    void aPaidMarketOrderStaysPaidAfterARestart();
    void aWriteMadeAgainKeepsTheTimeItWasMade();
    void financeFiguresComeFromTheDebtBook();
    void aSettledDebtReachesTheCashBookAndTheStatementToday();
    void segmentsCountTheCustomerList();

private:
    // Starts the server as the run command does; answers its port (0 when it did not start).
    quint16 start(QProcess &process, quint16 port, const QStringList &extra = {});
    // One directory for the whole test object, so its files pass from one test function to the
    // next as well as between runs. A test that needs an untouched session has to remove
    // sessions.json first.
    QTemporaryDir m_dir;
};

// A port of 0 leaves the choice to the server; any other value asks for that port, but the server
// may settle on another, so callers compare the answer. The process belongs to the caller. If a
// check fails before stop() is reached, the QProcess destructor kills the server.
quint16 TestSampleServer::start(QProcess &process, quint16 port, const QStringList &extra)
{
    const QString portFile = m_dir.filePath("port");
    // A port file left by an earlier run would end the wait below at once and answer the old port.
    // In the third run of secondRunKeepsTheSession() that would be the port which is already
    // taken.
    QFile::remove(portFile);
    // The state and settings paths are the same for every run, which is what lets a second run
    // find the first one's session. Extra arguments such as --reset go after them.
    QStringList args{"--port",  QString::number(port),           "--port-file", portFile,
                     "--state", m_dir.filePath("sessions.json"), "--settings",  m_dir.filePath("tarvic_quarn.conf")};
    args << extra;
    process.start(QStringLiteral(TARVIC_SAMPLE_SERVER_BIN), args);
    if (!process.waitForStarted(5000))
        return 0;
    // The server writes its port once it listens; a loaded machine may take a while to start it.
    QFile f(portFile);
    QDeadlineTimer deadline(30000);
    // The file can exist before its text is in it, so the size is checked too. Waiting with
    // qWait() keeps the test's event loop running between the looks, 50 ms apart.
    while (!(f.exists() && f.size() > 0) && !deadline.hasExpired())
        QTest::qWait(50);
    // After an expired deadline there may be no file at all, so opening it fails and 0 is
    // answered. A file that is still empty gives 0 as well, through toUInt().
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    return quint16(f.readAll().toUInt());
}

namespace {
// The client comes back without a token. The caller signs in with signIn(), or sets a token kept
// from an earlier run to show that the stored session still counts.
std::unique_ptr<ErpApiClient> clientFor(quint16 port)
{
    auto client = std::make_unique<ErpApiClient>(QStringLiteral("http://127.0.0.1:%1/api").arg(port));
    client->setTiming({std::chrono::milliseconds(5000), std::chrono::milliseconds(50)});
    return client;
}

// Waits for the process to end, because the tests start the next run on the same port and the same
// state file. A server that ignores the request for 5 seconds is killed.
void stop(QProcess &process)
{
    process.terminate();
    if (!process.waitForFinished(5000))
        process.kill();
}

// A login that fails gives an empty string, and that empty token is set on the client too, so
// callers have to check the result. The token sits at the top level of the answer, not under
// "data".
QString signIn(ErpApiClient &client)
{
    const ApiResult login = QCoro::waitFor(client.post(
        "/login", QJsonObject{{"account", SampleBusiness::account}, {"password", SampleBusiness::password}}));
    const QString token = login.ok() ? login.value().value("token").toString() : QString();
    client.setToken(token);
    return token;
}

// The rows of a list answer, whichever envelope it comes in.
QList<QJsonObject> rowsOf(ErpApiClient &client, const QString &path, const ApiQuery &query = {})
{
    // A failed request gives an empty list, the same as a list without rows. Where the difference
    // matters, the test needs another check beside this one.
    const ApiResult r = QCoro::waitFor(client.get(path, query));
    return r.ok() ? ErpApiClient::extractList(r.value()) : QList<QJsonObject>{};
}

// Compares JSON values, so the type counts: the number 8 does not match the string "8". An
// undefined id would match a row that has no id, which is why an id is checked before it is looked
// for.
bool listed(const QList<QJsonObject> &rows, const QJsonValue &id)
{
    return std::any_of(rows.cbegin(), rows.cend(), [&id](const QJsonObject &o) { return o.value("id") == id; });
}

// What the stock list says a warehouse holds of a product.
double onHand(ErpApiClient &client, qint64 product, qint64 warehouse)
{
    // One page is read, so 200 rows are asked for to get the product onto it. A product without a
    // row for the warehouse counts as 0.
    const QList<QJsonObject> rows =
        rowsOf(client, "/stock", {{"warehouse_id", QString::number(warehouse)}, {"per_page", "200"}});
    for (const QJsonObject &o : rows)
        if (o.value("product_id").toInteger() == product)
            return o.value("quantity").toDouble();
    return 0;
}

// The newest ledger row of a product in a warehouse.
QJsonObject lastMovement(ErpApiClient &client, qint64 product, qint64 warehouse)
{
    const QList<QJsonObject> rows =
        rowsOf(client, "/stock-transactions",
               {{"product_id", QString::number(product)}, {"warehouse_id", QString::number(warehouse)}});
    // Relies on the list being newest first. With no rows, value(0) gives an empty object instead
    // of reading past the end, and the comparisons on its fields then fail in the normal way.
    return rows.value(0);
}

// A made document is answered with its id under "data". A failed answer gives a null value, whose
// toInteger() is 0, so a confirm built from it would go to document 0.
QJsonValue idOf(const ApiResult &r)
{
    return r.ok() ? r.value().value("data").toObject().value("id") : QJsonValue();
}

// The purchase of 若羌灰枣 into 米东总仓 the order-entry page sends.
QJsonObject newPurchase(double quantity)
{
    // There is one item, so its subtotal is also the total: 120 pieces at 18.5 give 2220 in both
    // places. Both are worked out from the quantity, so callers can vary it without the sums
    // drifting apart.
    return QJsonObject{
        {"warehouse_id", 1},
        {"supplier_id", 1},
        {"items", QJsonArray{QJsonObject{
                      {"product_id", 1}, {"quantity", quantity}, {"unit_price", 18.5}, {"subtotal", quantity * 18.5}}}},
        {"total_amount", quantity * 18.5},
        {"notes", ""},
        {"paid_amount", 0}};
}

// The sale of two 若羌灰枣 out of 米东总仓, paid in cash.
QJsonObject newSale()
{
    // 2 at 29.9 make 59.8, and the same sum is received, so nothing is left to pay.
    // tillFollowsTheStoreAndTheSales() expects exactly this 59.8 and the stock table expects -2,
    // so a change here has to be made there too.
    return QJsonObject{{"warehouse_id", 1},
                       {"customer_id", 1},
                       {"items", QJsonArray{QJsonObject{
                                     {"product_id", 1}, {"quantity", 2}, {"unit_price", 29.9}, {"subtotal", 59.8}}}},
                       {"total_amount", 59.8},
                       {"notes", ""},
                       {"sale_type", "retail"},
                       {"payment_method", "cash"},
                       {"received_amount", 59.8}};
}
} // namespace

// Three runs on the same files. The first picks a port, the second asks for that port and must get
// it, and the third asks for it while a socket of the test holds it and must move to another.
void TestSampleServer::secondRunKeepsTheSession()
{
    // The console's own keys stay as they are; only the base address is pointed at the server.
    {
        // The block matters: QSettings writes its changes out when it is destroyed, so the keys
        // are in the file before the server starts. The address given here names port 1, so
        // finding the server's own port later shows that it was rewritten.
        QSettings settings(m_dir.filePath("tarvic_quarn.conf"), QSettings::IniFormat);
        settings.setValue("erp_api_base_url", "http://127.0.0.1:1/api");
        settings.setValue("erp_store_name", "喀什古城店");
        settings.setValue("erp_permissions", QStringList{"*"});
    }
    QProcess first;
    const quint16 port = start(first, 0);
    QVERIFY(port != 0);
    {
        // start() returns as soon as the port file has text in it, so this holds only if the
        // server updates the settings before it writes its port.
        QSettings settings(m_dir.filePath("tarvic_quarn.conf"), QSettings::IniFormat);
        QCOMPARE(settings.value("erp_api_base_url").toString(), QStringLiteral("http://127.0.0.1:%1/api").arg(port));
        QCOMPARE(settings.value("erp_store_name").toString(), QStringLiteral("喀什古城店"));
        QCOMPARE(settings.value("erp_permissions").toStringList(), QStringList{"*"});
    }
    auto client = clientFor(port);
    const ApiResult login = QCoro::waitFor(client->post(
        "/login", QJsonObject{{"account", SampleBusiness::account}, {"password", SampleBusiness::password}}));
    QVERIFY(login.ok());
    // login.data is dereferenced directly, so the check on login.ok() has to stay above it.
    const QString token = login.data->value("token").toString();
    QVERIFY(!token.isEmpty());
    stop(first);

    // The next run: the same port, and the stored token still signs in.
    QProcess second;
    QCOMPARE(start(second, port), port);
    auto again = clientFor(port);
    // This client never logs in. The token from the first run is all it has, so a good bootstrap
    // answer shows that the session was read back from the state file.
    again->setToken(token);
    const ApiResult bootstrap = QCoro::waitFor(again->get("/desktop/bootstrap"));
    QVERIFY2(bootstrap.ok(), qPrintable(bootstrap.error ? bootstrap.error->toString() : QString()));
    stop(second);

    // When the port is taken meanwhile, another one, and the settings follow it.
    QTcpServer holder;
    // The second run has been stopped by now, so the port is free for this socket. The socket
    // lives to the end of the function and so holds the port for as long as the third run lasts.
    QVERIFY(holder.listen(QHostAddress::LocalHost, port));
    QProcess third;
    const quint16 other = start(third, port);
    QVERIFY(other != 0 && other != port);
    QSettings settings(m_dir.filePath("tarvic_quarn.conf"), QSettings::IniFormat);
    QCOMPARE(settings.value("erp_api_base_url").toString(), QStringLiteral("http://127.0.0.1:%1/api").arg(other));
    stop(third);
}

void TestSampleServer::bootstrapNamesTheChosenStore()
{
    // The first check below expects store 1 with no store named, which needs a session that has
    // not chosen one. The state left by the test before is therefore removed.
    QFile::remove(m_dir.filePath("sessions.json"));
    QProcess server;
    const quint16 port = start(server, 0);
    QVERIFY(port != 0);
    auto client = clientFor(port);
    const ApiResult login = QCoro::waitFor(client->post(
        "/login", QJsonObject{{"account", SampleBusiness::account}, {"password", SampleBusiness::password}}));
    client->setToken(login.data->value("token").toString());
    // Sets the store the client names, or none, and answers the store the server takes as current.
    // An answer without a current_store reads as 0, which matches none of the ids expected below.
    const auto currentStore = [&client](std::optional<qint64> header) {
        client->setStoreId(header);
        const ApiResult r = QCoro::waitFor(client->get("/desktop/bootstrap"));
        return r.data->value("data").toObject().value("current_store").toObject().value("id").toInteger();
    };
    // These four calls build on one another and cannot be reordered. With nothing chosen the
    // answer is 1; naming 2 chooses it; 99 is refused and leaves 2; naming none still gives 2,
    // because the choice is kept by the server and not by the client.
    QCOMPARE(currentStore(std::nullopt), 1);
    QCOMPARE(currentStore(2), 2);
    QCOMPARE(currentStore(99), 2); // not one of the account's stores: the chosen one stays
    QCOMPARE(currentStore(std::nullopt), 2);
    // Any request names the store it works in; the next start's bootstrap answers it.
    client->setStoreId(1);
    QVERIFY(QCoro::waitFor(client->get("/dashboard")).ok());
    stop(server);
    QProcess next;
    QCOMPARE(start(next, port), port);
    auto restarted = clientFor(port);
    // The token is carried over but no store is set on this client, so the answer has to come from
    // what the server stored. Had the dashboard request not counted as a choice, the 2 from the
    // bootstrap calls would still stand.
    restarted->setToken(client->token());
    QCOMPARE(QCoro::waitFor(restarted->get("/desktop/bootstrap"))
                 .data->value("data")
                 .toObject()
                 .value("current_store")
                 .toObject()
                 .value("id")
                 .toInteger(),
             1);
    stop(next);
}

void TestSampleServer::secondRunKeepsTheBusinessUntilReset()
{
    QFile::remove(m_dir.filePath("sessions.json"));
    QProcess first;
    const quint16 port = start(first, 0);
    QVERIFY(port != 0);
    auto client = clientFor(port);
    const QString token = signIn(*client);
    QVERIFY(!token.isEmpty());
    // Read before anything is written, because it serves twice: as the base for the 120 received
    // and as the figure the reset has to return to. Measuring from it also keeps the test
    // independent of the seeded quantity.
    const double before = onHand(*client, 1, 1);
    const ApiResult made = QCoro::waitFor(client->post("/purchases", newPurchase(120)));
    QVERIFY2(made.ok(), qPrintable(made.userMessage()));
    const QJsonValue id = idOf(made);
    // The purchase is confirmed as well as made, so what the restart has to bring back is a
    // received purchase with its goods in stock, not just a new row in the list.
    QVERIFY(
        QCoro::waitFor(client->put(QStringLiteral("/purchases/%1/confirm").arg(id.toInteger()), QJsonObject{}, false))
            .ok());
    QCOMPARE(onHand(*client, 1, 1), before + 120);
    stop(first);

    // The next run: the purchase is there, received, and its goods with it.
    QProcess second;
    QCOMPARE(start(second, port), port);
    auto again = clientFor(port);
    again->setToken(token);
    const QList<QJsonObject> purchases = rowsOf(*again, "/purchases");
    QVERIFY(listed(purchases, id));
    // first() relies on the newest purchase leading the list. The check above it has already shown
    // that the list is not empty.
    QCOMPARE(purchases.first().value("status").toString(), QStringLiteral("completed"));
    QCOMPARE(onHand(*again, 1, 1), before + 120);
    // Ties the kept stock to the kept document: the newest ledger row of product 1 has to point at
    // this very purchase, so a right quantity alone is not enough.
    QCOMPARE(lastMovement(*again, 1, 1).value("reference_id"), id);
    stop(second);

    // A reset starts from the seeded business; the session stays.
    QProcess third;
    QCOMPARE(start(third, port, {"--reset"}), port);
    auto reset = clientFor(port);
    reset->setToken(token);
    // The reset has to undo both halves of the write: the purchase leaves the list, and the stock
    // drops by the 120 that the second run still had.
    QVERIFY(!listed(rowsOf(*reset, "/purchases"), id));
    QCOMPARE(onHand(*reset, 1, 1), before);
    stop(third);
}

// Each row gives the path that makes a document and the path that lists it. They are separate
// columns because they can differ: a supplier is made under /master/suppliers and looked for under
// /suppliers.
void TestSampleServer::madeDocumentsAppearInTheirLists_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QJsonObject>("body");
    QTest::addColumn<QString>("list");
    QTest::addColumn<QString>("status"); // the list's status filter, when it hides some
    QTest::newRow("purchase") << "/purchases" << newPurchase(10) << "/purchases"
                              << "";
    QTest::newRow("sale") << "/sales" << newSale() << "/sales"
                          << "all";
    // Returns goods of purchase 4, which the test does not make itself, so the seeded business has
    // to hold that purchase with product 12 in it.
    QTest::newRow("purchase return")
        << "/purchase-returns"
        << QJsonObject{{"original_purchase_id", 4},
                       {"items", QJsonArray{QJsonObject{{"product_id", 12}, {"quantity", 1}, {"unit_price", 98}}}}}
        << "/purchase-returns"
        << "";
    QTest::newRow("transfer") << "/stock-transfers"
                              << QJsonObject{{"from_warehouse_id", 1},
                                             {"to_warehouse_id", 2},
                                             {"items", QJsonArray{QJsonObject{
                                                           {"product_id", 20}, {"quantity", 6}, {"cost_price", 4.8}}}}}
                              << "/stock-transfers"
                              << "";
    QTest::newRow("stock count") << "/stock-counts"
                                 << QJsonObject{{"warehouse_id", 1},
                                                {"status", "draft"},
                                                {"items",
                                                 QJsonArray{QJsonObject{{"product_id", 1}, {"actual_quantity", 40}}}}}
                                 << "/stock-counts"
                                 << "";
    QTest::newRow("quotation") << "/sales-quotes"
                               << QJsonObject{{"customer_id", 3},
                                              {"customer_name", "阿不都热合曼餐厅"},
                                              {"rows", QJsonArray{QJsonObject{{"product_id", 13},
                                                                              {"product_name", "天山雪花粉"},
                                                                              {"quantity", 10},
                                                                              {"unit_price", 54}}}}}
                               << "/sales-quotes"
                               << "";
    QTest::newRow("inquiry") << "/inquiries"
                             << QJsonObject{{"title", "春节干果备货"},
                                            {"items", QJsonArray{QJsonObject{{"product_id", 1}, {"quantity", 50}}}},
                                            {"supplier_ids", QJsonArray{1, 2}}}
                             << "/inquiries"
                             << "";
    QTest::newRow("alert rule") << "/stock-alert-rules" << QJsonObject{{"product_id", 1}, {"min_quantity", 12}}
                                << "/stock-alert-rules"
                                << "";
    QTest::newRow("supplier") << "/master/suppliers" << QJsonObject{{"name", "阿勒泰蜂蜜合作社"}, {"status", true}}
                              << "/suppliers"
                              << "";
    QTest::newRow("customer") << "/master/customers"
                              << QJsonObject{{"name", "阿勒泰蜂蜜坊"}, {"type", "wholesale"}, {"status", true}}
                              << "/customers"
                              << "";
}

void TestSampleServer::madeDocumentsAppearInTheirLists()
{
    QFETCH(QString, path);
    QFETCH(QJsonObject, body);
    QFETCH(QString, list);
    QFETCH(QString, status);
    // An empty status column adds no filter at all, so the list is asked for with its own
    // defaults. The sale row sends status=all.
    ApiQuery query;
    if (!status.isEmpty())
        query.insert("status", status);
    // Each table row gets a new server and business, so no row sees another's documents. The
    // business and the client are declared after the server and are therefore destroyed before it.
    FakeServer server;
    auto business = SampleBusiness::install(server);
    auto client = SampleBusiness::signedInClient(server);
    const ApiResult made = QCoro::waitFor(client->post(path, body));
    QVERIFY2(made.ok(), qPrintable(made.userMessage()));
    const QJsonValue id = idOf(made);
    // An answer can succeed and still carry no id. listed() would then match any row that lacks
    // one, so the id has to be there before it is looked for.
    QVERIFY(!id.isUndefined());
    // On the first page, newest first, and there again after a reload.
    QVERIFY(listed(rowsOf(*client, list, query), id));
    QVERIFY(listed(rowsOf(*client, list, query), id));
}

// delta is the signed change expected at one product in one warehouse, and reference is the type
// the newest ledger row must carry. That type is not always the document's own name: a count is
// written as stock_check.
void TestSampleServer::confirmedDocumentsMoveTheStockBook_data()
{
    QTest::addColumn<QString>("document");
    QTest::addColumn<qint64>("product");
    QTest::addColumn<qint64>("warehouse");
    QTest::addColumn<double>("delta");
    QTest::addColumn<QString>("reference");
    QTest::newRow("received purchase") << "purchase" << qint64(1) << qint64(1) << 120.0 << "purchase";
    QTest::newRow("purchase return") << "return" << qint64(12) << qint64(1) << -2.0 << "return";
    // The count approved here is one the seed already holds, so the -4 depends on the seeded
    // figures, unlike the purchase and sale rows, whose quantities come from the test's own
    // bodies.
    QTest::newRow("approved count") << "count" << qint64(17) << qint64(2) << -4.0 << "stock_check";
    // This row and the next make the same transfer of 6 and look at its two ends: 6 fewer in
    // warehouse 1, 6 more in warehouse 2.
    QTest::newRow("transfer, out") << "transfer" << qint64(20) << qint64(1) << -6.0 << "transfer";
    QTest::newRow("transfer, in") << "transfer" << qint64(20) << qint64(2) << 6.0 << "transfer";
    QTest::newRow("sale") << "sale" << qint64(1) << qint64(1) << -2.0 << "sale";
    // The test sells 2 and takes 2 back, so the net change is 0. The newest ledger row must still
    // be the return's, which shows that the stock came back by a movement of its own.
    QTest::newRow("sale taken back") << "sale return" << qint64(1) << qint64(1) << 0.0 << "sale_return";
    QTest::newRow("adjustment") << "adjust" << qint64(1) << qint64(2) << 3.0 << "adjustment";
}

// Carries one document through to the step that should move stock, then checks three views of the
// result against each other: the stock list, the stock inside the product record and the newest
// ledger row.
void TestSampleServer::confirmedDocumentsMoveTheStockBook()
{
    QFETCH(QString, document);
    QFETCH(qint64, product);
    QFETCH(qint64, warehouse);
    QFETCH(double, delta);
    QFETCH(QString, reference);
    FakeServer server;
    auto business = SampleBusiness::install(server);
    auto client = SampleBusiness::signedInClient(server);
    const double before = onHand(*client, product, warehouse);
    // Warns with the path because some branches use just the id of this answer. Without the
    // warning, a purchase that could not be made would show up merely as a failed confirm.
    const auto post = [&client](const QString &path, const QJsonObject &body) {
        const ApiResult r = QCoro::waitFor(client->post(path, body));
        if (!r.ok())
            qWarning("%s: %s", qPrintable(path), qPrintable(r.userMessage()));
        return r;
    };
    const auto put = [&client](const QString &path) { return QCoro::waitFor(client->put(path, QJsonObject{}, false)); };
    // Every branch leaves the answer of its last step here, so success is checked in one place
    // after the chain.
    ApiResult done;
    if (document == QLatin1String("purchase")) {
        done = put(QStringLiteral("/purchases/%1/confirm").arg(idOf(post("/purchases", newPurchase(120))).toInteger()));
    } else if (document == QLatin1String("return")) {
        done = post("/purchase-returns",
                    {{"original_purchase_id", 4},
                     {"items", QJsonArray{QJsonObject{{"product_id", 12}, {"quantity", 2}, {"unit_price", 98}}}}});
    } else if (document == QLatin1String("count")) {
        // The cold shelf's count: 24 yoghurts on the book, 20 counted.
        const QList<QJsonObject> counts =
            rowsOf(*client, "/stock-counts", {{"status", "submitted"}, {"warehouse_id", "2"}});
        // Found by its number and not by its place, so other submitted counts in the same
        // warehouse do not disturb the test.
        const auto it = std::find_if(counts.cbegin(), counts.cend(), [](const QJsonObject &o) {
            return o.value("check_no").toString() == QLatin1String("PD20250316002");
        });
        // Has to come before the iterator is used. On failure QVERIFY leaves the test function, so
        // the end iterator is never dereferenced.
        QVERIFY(it != counts.cend());
        done = post(QStringLiteral("/stock-counts/%1/approve").arg(it->value("id").toInteger()), {});
    } else if (document == QLatin1String("transfer")) {
        const ApiResult made =
            post("/stock-transfers",
                 {{"from_warehouse_id", 1},
                  {"to_warehouse_id", 2},
                  {"items", QJsonArray{QJsonObject{{"product_id", 20}, {"quantity", 6}, {"cost_price", 4.8}}}}});
        // Made first, confirmed second: the confirm needs the id from the answer above.
        done = put(QStringLiteral("/stock-transfers/%1/confirm").arg(idOf(made).toInteger()));
    } else if (document == QLatin1String("sale")) {
        done = post("/sales", newSale());
    } else if (document == QLatin1String("sale return")) {
        // What was sold comes back whole.
        const qint64 sale = idOf(post("/sales", newSale())).toInteger();
        done = post(QStringLiteral("/sales/%1/return").arg(sale),
                    {{"items", QJsonArray{QJsonObject{{"product_id", 1}, {"quantity", 2}, {"unit_name", "袋"}}}}});
        QVERIFY(listed(rowsOf(*client, "/sales-returns"), QJsonValue(8)));
    } else {
        // The last branch takes any document name not matched above, so a new row in the table
        // needs a branch of its own. The quantity is a change and not a new total: 3 sent means 3
        // more on hand.
        done = post("/stock/adjust", {{"product_id", 1}, {"warehouse_id", 2}, {"quantity", 3}, {"reason", "补录"}});
    }
    QVERIFY2(done.ok(), qPrintable(done.userMessage()));
    QCOMPARE(onHand(*client, product, warehouse), before + delta);
    // Every page that shows stock reads the same book.
    const QJsonObject record =
        QCoro::waitFor(client->get("/products", {{"search", business->product(product).value("name").toString()}}))
            .value()
            .value("data")
            .toArray()
            .at(0)
            .toObject();
    // The product is searched for by name and the first hit is taken, so its name must find it
    // first. Starting at 0 treats a warehouse missing from the record the way onHand() treats a
    // missing row.
    double listedOnHand = 0;
    for (const QJsonValue &v : record.value("stock").toArray())
        if (v.toObject().value("warehouse_id").toInteger() == warehouse)
            listedOnHand = v.toObject().value("quantity").toDouble();
    QCOMPARE(listedOnHand, before + delta);
    const QJsonObject movement = lastMovement(*client, product, warehouse);
    QCOMPARE(movement.value("reference_type").toString(), reference);
    // The ledger keeps quantities without a sign: a transfer out has delta -6 and a row of 6. The
    // sale taken back is left out, since its delta of 0 is the net of two movements and not the
    // quantity of the last one.
    if (delta != 0)
        QCOMPARE(movement.value("quantity").toDouble(), std::abs(delta));
}

void TestSampleServer::tillFollowsTheStoreAndTheSales()
{
    FakeServer server;
    auto business = SampleBusiness::install(server);
    auto client = SampleBusiness::signedInClient(server);
    // Both lambdas ask the server again on each call, so the same expression gives the figures
    // before and after the sale.
    const auto shift = [&client] {
        return QCoro::waitFor(client->get("/attendance/shift-status")).value().value("data").toObject();
    };
    const auto dashboard = [&client] {
        return QCoro::waitFor(client->get("/dashboard")).value().value("data").toObject();
    };
    // A sale made in the console adds to the open shift's takings and to the day's figures.
    const QJsonObject before = shift().value("shift").toObject();
    // Taken before the sale, like the shift above, since the checks below are all differences. The
    // seeded day and shift already have figures of their own.
    const QJsonObject day = dashboard();
    QVERIFY(QCoro::waitFor(client->post("/sales", newSale())).ok());
    QCOMPARE(dashboard().value("today_orders").toInt(), day.value("today_orders").toInt() + 1);
    // QCOMPARE compares doubles with a small relative tolerance, so adding 59.8 does not fail on
    // binary rounding.
    QCOMPARE(dashboard().value("today_sales").toDouble(), day.value("today_sales").toDouble() + 59.8);
    const QJsonObject after = shift().value("shift").toObject();
    QCOMPARE(after.value("live_sales_count").toInteger(), before.value("live_sales_count").toInteger() + 1);
    // The shift's amounts come as JSON strings, unlike the dashboard's numbers, hence the step
    // through toString(). On a JSON number toString() gives an empty string, which would read as
    // 0.
    QCOMPARE(after.value("live_sales_amount").toString().toDouble(),
             before.value("live_sales_amount").toString().toDouble() + 59.8);
    // The cash figure moves by the full amount because newSale() is paid in cash.
    QCOMPARE(after.value("total_cash").toString().toDouble(), before.value("total_cash").toString().toDouble() + 59.8);

    // The second store keeps a till of its own: no shift open, none of the first store's held orders.
    client->setStoreId(2);
    // From here on the client names store 2 with its requests. Going back to store 1 at the end
    // shows that its shift stayed open while the other store was looked at.
    QVERIFY(!shift().value("has_open_shift").toBool());
    QVERIFY(rowsOf(*client, "/pos/holds").isEmpty());
    QCOMPARE(rowsOf(*client, "/attendance/shift-history").size(), 2);
    client->setStoreId(1);
    QVERIFY(shift().value("has_open_shift").toBool());
}

namespace {
// The market order of the sample's seed that waits for its payment, as the orders list shows it.
QJsonObject marketOrder(ErpApiClient &client, qint64 id)
{
    // This list has its items at the top level of the answer, not under "data". An order that is
    // not in it gives an empty object, which one test uses to tell whether the order exists.
    const QJsonArray items = QCoro::waitFor(client.get("/cloud-market/orders")).value().value("items").toArray();
    for (const QJsonValue &v : items)
        if (v.toObject().value("id").toInteger() == id)
            return v.toObject();
    return {};
}

// Asking is not without effect: the sample counts the status requests of an order that is being
// paid. One more call in a test moves the moment at which the payment is seen.
bool paidAnswer(ErpApiClient &client, const QString &path)
{
    return QCoro::waitFor(client.get(path)).value().value("paid").toBool();
}
} // namespace

void TestSampleServer::aPaidMarketOrderStaysPaidAfterARestart()
{
    const QString file = m_dir.filePath("market.json");
    // The file is what carries the business from one install to the next, so the first install has
    // to find none and start from the seed.
    QFile::remove(file);
    const QString order = QStringLiteral("/cloud-market/orders/9001");
    {
        // The inner block ends the first server, business and client before the second install
        // reads the file, as a restart would.
        FakeServer server;
        auto business = SampleBusiness::install(server, file);
        auto client = SampleBusiness::signedInClient(server);
        QVERIFY(marketOrder(*client, 9001).value("can_pay").toBool());
        QVERIFY(QCoro::waitFor(client->post(order + "/native", QJsonObject{})).ok());
        // The payment is seen on the third status request.
        QVERIFY(!paidAnswer(*client, order + "/pay-status"));
        QVERIFY(!paidAnswer(*client, order + "/pay-status"));
        QVERIFY(paidAnswer(*client, order + "/pay-status"));
        QCOMPARE(marketOrder(*client, 9001).value("status").toString(), QStringLiteral("paid"));
    }
    // The next start: still paid, seen so at once, and nothing invites a second payment.
    FakeServer server;
    auto business = SampleBusiness::install(server, file);
    auto client = SampleBusiness::signedInClient(server);
    const QJsonObject paid = marketOrder(*client, 9001);
    QCOMPARE(paid.value("status").toString(), QStringLiteral("paid"));
    QVERIFY(!paid.value("can_pay").toBool());
    // A single request is enough now. If the restart had begun the counting again, this first
    // answer would be false.
    QVERIFY(paidAnswer(*client, order + "/pay-status"));
    const ApiResult again = QCoro::waitFor(client->post(order + "/native", QJsonObject{}));
    // A payment that went through would have no error and compare as nullopt, so the failure is
    // reported instead of read from a missing error. 422 is the HTTP status for a request that is
    // understood but refused on its content.
    QCOMPARE(again.error ? again.error->statusCode : std::nullopt, std::optional<int>(422));
}

// The kept file holds a journal of writes, each with the time it was made, and a later install
// makes them again. The test moves those times into the past by hand and expects the remade order
// to carry the old time and not the time of the restart.
void TestSampleServer::aWriteMadeAgainKeepsTheTimeItWasMade()
{
    const QString file = m_dir.filePath("checkout.json");
    QFile::remove(file);
    {
        FakeServer server;
        auto business = SampleBusiness::install(server, file);
        auto client = SampleBusiness::signedInClient(server);
        // The seeded cart holds a line that blocks the checkout: the fourth.
        QVERIFY(QCoro::waitFor(client->post("/cloud-market/cart/remove", QJsonObject{{"cloud_cart_id", 4}})).ok());
        QVERIFY(
            QCoro::waitFor(client->post("/cloud-market/checkout", QJsonObject{{"delivery_method", "pickup"}})).ok());
    }
    // The writes were made three days ago.
    const QDateTime then = QDateTime::currentDateTime().addDays(-3);
    QFile f(file);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QJsonObject kept = QJsonDocument::fromJson(f.readAll()).object();
    f.close();
    QJsonArray journal = kept.value("journal").toArray();
    // The two posts above, the cart removal and the checkout, and nothing else. Both are given the
    // new time in the loop.
    QCOMPARE(journal.size(), 2);
    for (qsizetype i = 0; i < journal.size(); ++i) {
        // Qt's JSON values are handed out as copies, so the changed entry has to be put back into
        // the array, and the array back into the object, before anything reaches the file.
        QJsonObject entry = journal.at(i).toObject();
        // Written in UTC, while created_at is compared below in local time. The business therefore
        // has to convert the kept time back, or the test fails wherever the two differ.
        entry.insert("at", then.toUTC().toString(Qt::ISODateWithMs));
        journal.replace(i, entry);
    }
    kept.insert("journal", journal);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(QJsonDocument(kept).toJson());
    // Closing writes out what is still buffered, so the install below reads the whole file.
    f.close();

    FakeServer server;
    auto business = SampleBusiness::install(server, file);
    auto client = SampleBusiness::signedInClient(server);
    // 9006 is the id the remade checkout gets on top of the seeded orders, so seeding another
    // market order may change it.
    const QJsonObject made = marketOrder(*client, 9006);
    QVERIFY(!made.isEmpty());
    QCOMPARE(made.value("created_at").toString(), then.toString(QStringLiteral("yyyy-MM-dd HH:mm")));
    // The quotes in the format keep CM as plain letters; without them Qt would read the M as the
    // month. An order made on 16 March 2025 has a number that starts with CM20250316.
    QVERIFY(made.value("order_no").toString().startsWith(then.toString(QStringLiteral("'CM'yyyyMMdd"))));
}

namespace {
// Some answers give amounts as strings and others as numbers; this reads both, so "1800.00" and
// 1800 compare equal. A missing value or text that is no number reads as 0.
double money(const QJsonValue &v)
{
    return v.isString() ? v.toString().toDouble() : v.toDouble();
}

QJsonObject dataOf(ErpApiClient &client, const QString &path, const ApiQuery &query = {})
{
    return QCoro::waitFor(client.get(path, query)).value().value("data").toObject();
}

// The debt list's own summary of one side of the book.
QJsonObject debtSummary(ErpApiClient &client, const QString &path)
{
    return dataOf(client, path, {{"per_page", "100"}}).value("summary").toObject();
}
} // namespace

// Takes the two debt lists' own summaries as the reference and holds the dashboard and the finance
// summary to them.
void TestSampleServer::financeFiguresComeFromTheDebtBook()
{
    FakeServer server;
    auto business = SampleBusiness::install(server);
    auto client = SampleBusiness::signedInClient(server);
    const QJsonObject receivables = debtSummary(*client, "/customer-debts");
    const QJsonObject payables = debtSummary(*client, "/supplier-debts");
    // Without an open debt the comparisons below could pass as 0 against 0.
    QVERIFY(money(receivables.value("open_amount")) > 0);
    // Both stores have to show the same sum: receivables belong to the whole business and are not
    // split by store.
    for (const qint64 store : {1, 2}) {
        client->setStoreId(store);
        QCOMPARE(money(dataOf(*client, "/dashboard").value("receivable_amount")),
                 money(receivables.value("open_amount")));
    }
    const QJsonObject summary = dataOf(*client, "/finance/summary", {{"days", "30"}});
    // The same figure has two names: what the finance summary calls count is open_count in the
    // debt list's summary.
    for (const auto &[key, side] : {std::pair{"receivable", receivables}, std::pair{"payable", payables}}) {
        const QJsonObject figures = summary.value(key).toObject();
        QCOMPARE(money(figures.value("open_amount")), money(side.value("open_amount")));
        QCOMPARE(figures.value("count").toInt(), side.value("open_count").toInt());
        QCOMPARE(figures.value("overdue_count").toInt(), side.value("overdue_count").toInt());
    }
    // The largest open debts, largest first, each one of the book's, the customers' under their list names.
    const QJsonArray top = summary.value("top_debts").toArray();
    QVERIFY(!top.isEmpty());
    QStringList parties;
    // Gathers the party names of both lists, since top_debts mixes customers and suppliers.
    for (const QString &path : {QStringLiteral("/customer-debts"), QStringLiteral("/supplier-debts")})
        for (const QJsonValue &v : dataOf(*client, path, {{"per_page", "100"}}).value("items").toArray())
            parties << v.toObject().value(path.startsWith("/customer") ? "customer_name" : "supplier_name").toString();
    // Starts above any debt of the sample, so the first entry passes and each later one is held
    // against the one before it.
    double last = 1e12;
    for (const QJsonValue &v : top) {
        const QJsonObject d = v.toObject();
        QVERIFY(money(d.value("open_amount")) <= last);
        last = money(d.value("open_amount"));
        // The name field that is present tells which side of the book the debt is on.
        const QString name = d.value(d.contains("customer_name") ? "customer_name" : "supplier_name").toString();
        QVERIFY2(parties.contains(name), qPrintable(name));
    }
}

// Pays 800 of one debt and follows it into the dashboard, the cash book and the customer's
// statement. An older payment of 20,000 on the same sale is checked alongside, to show that cash
// book and statement agree on past days too.
void TestSampleServer::aSettledDebtReachesTheCashBookAndTheStatementToday()
{
    FakeServer server;
    auto business = SampleBusiness::install(server);
    auto client = SampleBusiness::signedInClient(server);
    // 红山宾馆 (customer 14) owes 1,800 of a sale.
    QJsonObject debt;
    // The customer may have settled debts as well, so one with something left to pay is picked. If
    // none is found, the object stays empty and the check on 1800 fails.
    for (const QJsonValue &v : dataOf(*client, "/customer-debts", {{"keyword", "红山宾馆"}}).value("items").toArray())
        if (money(v.toObject().value("remain_amount")) > 0)
            debt = v.toObject();
    QCOMPARE(money(debt.value("remain_amount")), 1800.0);
    // What it paid before is in the cash book too, on the day the statement gives it.
    const auto bookedFor = [&client, &debt](double amount) {
        QStringList days;
        for (const QJsonValue &v : dataOf(*client, "/cash-flows", {{"per_page", "200"}}).value("items").toArray())
            if (v.toObject().value("notes").toString().contains(debt.value("sale_no").toString()) &&
                money(v.toObject().value("amount")) == amount)
                days << v.toObject().value("created_at").toString().left(10);
        return days;
    };
    // Exactly one entry is required, so paidBefore.first() can be used further down.
    const QStringList paidBefore = bookedFor(20000);
    QCOMPARE(paidBefore.size(), 1);
    // This and the statement are read before the payment, because the checks after it are
    // differences of 800 from them.
    const double owed = money(dataOf(*client, "/dashboard").value("receivable_amount"));
    const QJsonObject statementBefore = dataOf(*client, "/statement/customer", {{"customer_id", "14"}});

    const ApiResult settled =
        QCoro::waitFor(client->post(QStringLiteral("/customer-debts/%1/payment").arg(debt.value("id").toInteger()),
                                    QJsonObject{{"amount", 800}, {"payment_method", "bank"}}));
    QVERIFY2(settled.ok(), qPrintable(settled.userMessage()));
    const QString today = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));

    QCOMPARE(money(dataOf(*client, "/dashboard").value("receivable_amount")), owed - 800);
    // The money came in today, through the bank.
    const QJsonObject entry = dataOf(*client, "/cash-flows").value("items").toArray().first().toObject();
    QCOMPARE(entry.value("type").toString(), QStringLiteral("income"));
    QCOMPARE(money(entry.value("amount")), 800.0);
    // The payment was sent as "bank"; the cash book answers with the label shown to the user.
    QCOMPARE(entry.value("payment_method").toString(), QStringLiteral("银行转账"));
    QVERIFY(entry.value("created_at").toString().startsWith(today));
    QVERIFY(entry.value("notes").toString().contains(debt.value("sale_no").toString()));
    // The statement shows the payment as a line of its own on today, after every line it had.
    const QJsonObject statement = dataOf(*client, "/statement/customer", {{"customer_id", "14"}});
    const QJsonArray lines = statement.value("lines").toArray();
    QCOMPARE(lines.size(), statementBefore.value("lines").toArray().size() + 1);
    const QJsonObject line = lines.last().toObject();
    QCOMPARE(line.value("date").toString(), today);
    QCOMPARE(money(line.value("credit")), 800.0);
    QCOMPARE(money(statement.value("closing")), money(statementBefore.value("closing")) - 800);
    for (const QJsonValue &v : statementBefore.value("lines").toArray())
        QVERIFY(lines.contains(v)); // the lines of before stand as they were
    bool paidLine = false;
    // Day and amount have to match on the same line: 20,000 on the very day the cash book gave for
    // it.
    for (const QJsonValue &v : lines)
        paidLine = paidLine || (v.toObject().value("date").toString() == paidBefore.first() &&
                                money(v.toObject().value("credit")) == 20000);
    QVERIFY(paidLine);
    // A list of just one day also shows that the payment was booked once and not twice.
    QCOMPARE(bookedFor(800), QStringList{today});
}

void TestSampleServer::segmentsCountTheCustomerList()
{
    FakeServer server;
    auto business = SampleBusiness::install(server);
    auto client = SampleBusiness::signedInClient(server);
    // Everything is counted from this one page, so it must hold the whole list. The next line
    // makes sure of that and fails once the sample grows past 100 customers.
    const QList<QJsonObject> customers = rowsOf(*client, "/master/customers", {{"per_page", "100"}});
    QCOMPARE(customers.size(), qsizetype(SampleBusiness::sampleCustomers().size()));
    int owing = 0, wholesale = 0;
    for (const QJsonObject &c : customers) {
        owing += money(c.value("debt")) > 0 ? 1 : 0;
        // A wholesale customer counts only while its status is not 0. toInt() gives 0 for a JSON
        // boolean, so the status has to come as a number here.
        wholesale += c.value("type").toString() == QLatin1String("wholesale") && c.value("status").toInt() ? 1 : 0;
    }
    QMap<QString, int> counts;
    for (const QJsonValue &v : QCoro::waitFor(client->get("/crm/segments")).value().value("data").toArray())
        counts.insert(v.toObject().value("name").toString(), v.toObject().value("customers_count").toInt());
    QVERIFY(counts.size() >= 8);
    // The comparison is strict, so a segment that held all the customers would fail as well.
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        QVERIFY2(it.value() < customers.size(), qPrintable(it.key())); // never more than the business has
    // A name that is not in the map reads as 0, so renaming a segment shows up here as a wrong
    // count.
    QCOMPARE(counts.value("欠款客户"), owing);
    QCOMPARE(counts.value("批发客户"), wholesale);
}

// Supplies main() and runs the slots. The moc file is included below because a class with Q_OBJECT
// that is declared in a .cpp file needs its generated code in the same unit.
QTEST_MAIN(TestSampleServer)
#include "tst_sample_server.moc"
