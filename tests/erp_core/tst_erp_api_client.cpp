/*
 * Runs ErpApiClient over real HTTP on the local machine against a FakeServer, and judges both
 * sides of each exchange. A typical test sets up the server's answers, makes a client with a time
 * limit and a back-off step in milliseconds, runs the call to its end with QCoro::waitFor, then
 * compares the ApiResult with what the server recorded: how many sends, when, and with which path,
 * headers and body. Free coroutines between the tests play the session's token renewal and callers
 * that run side by side. Server and client are made anew inside the tests that need them; the
 * captured log is the one state kept outside, and its helper clears it before use.
 */
#include "erp_core/api/erp_api_client.h"
#include "fake_server.h"

#include "erp_core/util/coro_util.h"

#include <QCoroTask>
#include <QCoroTimer>
#include <QJsonArray>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTcpServer>
#include <QThread>
#include <QtTest>

#include <limits>

using namespace std::chrono_literals;

namespace {
// Leaves the request open without an answer, so that the client's own time limit is what ends the
// call.
FakeResponse neverAnswered()
{
    FakeResponse r;
    r.neverAnswer = true;
    return r;
}
} // namespace

// Qt Test finds the private slots through the meta-object and runs them in the order declared. A
// slot whose name ends in _data is run first to fill the table, and the slot without that ending
// then runs once for every row, so the two names must stay in step. The class has no members:
// nothing passes from one test to the next through it.
class TestErpApiClient : public QObject
{
    Q_OBJECT

private slots:
    void baseUrlTrailingSlash_data();
    void baseUrlTrailingSlash();
    void queryValuesSurviveEncoding();
    void pathsAreEncodedOnTheWire();
    void segmentsTheAddressWouldDropAreRefused_data();
    void segmentsTheAddressWouldDropAreRefused();
    void headersAndBodies();
    void decodesAnswers_data();
    void decodesAnswers();
    void fieldErrorsOf422();
    void droppedConnectionIsNetwork();
    void retriesOnTheServersClock_data();
    void retriesOnTheServersClock();
    void noRetryForPlainPostOr4xx();
    void putMarkedNotIdempotentIsSentOnce_data();
    void putMarkedNotIdempotentIsSentOnce();
    void timeoutRetriesThenAnswersTimeout();
    void lateAnswerAfterTimeoutIsIgnored();
    void refusedConnectionIsNetwork();
    void concurrent401ShareOneRenewal();
    void failedRenewalSignsOutEveryRequest();
    void renewalRequestNeverWaitsOnRenewal();
    void redirectsAreNeverFollowed();
    void sentAtMostOnceWhateverTheConnectionDoes_data();
    void sentAtMostOnceWhateverTheConnectionDoes();
    void idleConnectionClosedByTheServerIsNoFailure();
    void limitStartsWhenTheRequestIsSent();
    void requestLeavesInsideTheEventThatAsksForIt();
    void sendLimitNeverEndsEarly();
    void renewalGoesAheadOfQueuedRequests();
    void shownLaneGoesFirst();
    void requestsOfAGoneLaneAreNotSent();
    void brokenSuccessIsAFailure_data();
    void brokenSuccessIsAFailure();
    void writesReadTheirDataAsTheyCome();
    void largeAnswerArrivesWhole();
    void logsNothingUnlessAsked();
    void logsOneLinePerSendWithoutSecrets();
    void extractList_data();
    void extractList();
    void extractPagination_data();
    void extractPagination();
    void exceptionTexts();
    void outcomeUnknownOnlyWithoutARefusal_data();
    void outcomeUnknownOnlyWithoutARefusal();
    void acceptedWritesCountWhatTheServerMayHaveTaken();
};

void TestErpApiClient::baseUrlTrailingSlash_data()
{
    // Column names and types are matched with QFETCH at run time, not by the compiler: a renamed
    // or retyped column must be changed in both slots.
    QTest::addColumn<QString>("given");
    QTest::addColumn<QString>("stored");
    QTest::newRow("trailing") << "https://x.example/api/"
                              << "https://x.example/api";
    QTest::newRow("none") << "https://x.example/api"
                          << "https://x.example/api";
}

void TestErpApiClient::baseUrlTrailingSlash()
{
    QFETCH(QString, given);
    QFETCH(QString, stored);
    ErpApiClient c(given);
    QCOMPARE(c.baseUrl(), stored);
    c.setBaseUrl(given);
    QCOMPARE(c.baseUrl(), stored);
}

void TestErpApiClient::queryValuesSurviveEncoding()
{
    FakeServer server;
    server.onJson("GET", "/search", QJsonObject{});
    auto client = server.makeClient();
    // Each value would be damaged by careless encoding: a bare "+" is commonly read as a space,
    // "&" and "=" would split the pair, "%" would start an escape, and a run of spaces could
    // shrink. The key "k y" puts the same demand on names.
    const ApiQuery q{{"plus", "C++"},         {"amp", "a&b=c"}, {"pct", "100%"}, {"space", "a b  c"},
                     {"zh", "维吾尔 ئۇيغۇر"}, {"empty", ""},    {"page", "2"},   {"k y", "v"}};
    // The path is given without its leading slash here, and the request must still arrive at
    // "/search".
    const ApiResult r = QCoro::waitFor(client->get("search", q));
    QVERIFY(r.ok());
    // value(0) answers a default request when nothing arrived, so a lost send fails the
    // comparisons below instead of reading past the end of the list.
    const FakeRequest req = server.requestsTo("/search").value(0);
    QCOMPARE(req.method, QStringLiteral("GET"));
    QCOMPARE(req.query.value("plus"), QStringLiteral("C++"));
    QCOMPARE(req.query.value("amp"), QStringLiteral("a&b=c"));
    QCOMPARE(req.query.value("pct"), QStringLiteral("100%"));
    QCOMPARE(req.query.value("space"), QStringLiteral("a b  c"));
    QCOMPARE(req.query.value("zh"), QStringLiteral("维吾尔 ئۇيغۇر"));
    QCOMPARE(req.query.value("k y"), QStringLiteral("v"));
    QCOMPARE(req.query.value("page"), QStringLiteral("2"));
    // A pair with an empty value is left out altogether, not sent as "empty=": eight pairs go in
    // and seven arrive.
    QVERIFY(!req.query.contains("empty"));
    QCOMPARE(req.query.size(), 7);
    // Keys go out in the order they were given (a key given again keeps its place).
    QCOMPARE(req.wireKeys(), (QStringList{"plus", "amp", "pct", "space", "zh", "page", "k y"}));
    // "b" is given twice. It keeps the place of its first entry and takes the value of its last,
    // so the keys read b, a and the value of "b" is 3.
    ApiQuery again{{"b", "1"}, {"a", "2"}, {"b", "3"}};
    QCOMPARE(again.keys(), (QStringList{"b", "a"}));
    QCOMPARE(again.value("b"), QStringLiteral("3"));
    QVERIFY((again == ApiQuery{{"a", "2"}, {"b", "3"}})); // the same query, whatever the order
}

void TestErpApiClient::pathsAreEncodedOnTheWire()
{
    FakeServer server;
    server.onJson("DELETE", "/pos/holds/*", QJsonObject{});
    auto client = server.makeClient();
    // The key must stay one segment of the path: a bare "/" would split it in two, and a bare "#"
    // would cut off the rest as a fragment.
    const QString key = ErpApiClient::encodePathSegment("A/B C#1");
    QCOMPARE(key, QStringLiteral("A%2FB%20C%231"));
    QVERIFY(QCoro::waitFor(client->del("/pos/holds/" + key)).ok());
    const FakeRequest req = server.requests().value(0);
    // The raw path is compared because a decoded one could not tell "%2F" inside a key from a
    // slash between two segments.
    QCOMPARE(req.rawPath, QStringLiteral("/pos/holds/A%2FB%20C%231"));
}

void TestErpApiClient::segmentsTheAddressWouldDropAreRefused_data()
{
    // The rows give the path as a caller would write it and the path expected on the wire.
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("wire"); // empty: refused, nothing sent
    // The network stack reads %2E as "." and drops "." and ".." with what they point at: "/backups/.." would
    // go to "/api", "/backups/." to the collection. An empty segment names no record either.
    QTest::newRow("..") << "/backups/.."
                        << "";
    QTest::newRow(".") << "/backups/."
                       << "";
    // Passing a key through encodePathSegment does not make ".." acceptable: the escaped form
    // still means the parent once the address is read, so the request itself has to be refused.
    QTest::newRow("%2E%2E") << "/backups/" + ErpApiClient::encodePathSegment("..") << "";
    QTest::newRow("%2e") << "/backups/%2e"
                         << "";
    QTest::newRow(".%2E") << "/backups/.%2E"
                          << "";
    QTest::newRow(".. inside") << "/pos/holds/../confirm"
                               << "";
    QTest::newRow("empty id") << "/backups/"
                              << "";
    QTest::newRow("empty inside") << "/equipment//status"
                                  << "";
    // The refusal is for whole segments equal to "." or "..", not for dots as such, so this row
    // and the next two must go out.
    QTest::newRow("three dots stay") << "/backups/..."
                                     << "/backups/...";
    QTest::newRow("a dot inside stays") << "/backups/a.sql.gz"
                                        << "/backups/a.sql.gz";
    // The slash inside the key is escaped, which leaves the single segment "..%2Fx". That is
    // neither "." nor "..", so it names a record and is sent.
    QTest::newRow("encoded slash stays") << "/backups/" + ErpApiClient::encodePathSegment("../x") << "/backups/..%2Fx";
}

void TestErpApiClient::segmentsTheAddressWouldDropAreRefused()
{
    QFETCH(QString, path);
    QFETCH(QString, wire);
    FakeServer server;
    // No route is set up: for the rows that are sent, what counts is the path that arrives, not
    // the answer to it.
    auto client = server.makeClient(2000, 20);
    // The three verbs are tried in turn, since each is its own entry into the client and must make
    // the same check.
    for (const QString &method : {QStringLiteral("GET"), QStringLiteral("DELETE"), QStringLiteral("POST")}) {
        ApiResult r;
        if (method == "GET")
            r = QCoro::waitFor(client->get(path));
        else if (method == "DELETE")
            r = QCoro::waitFor(client->del(path));
        else
            r = QCoro::waitFor(client->post(path, QJsonObject{}));
        // Refused rows are judged by their error: the kind is validation, as for a form the server
        // turned down, but without anything having left the machine.
        if (wire.isEmpty()) {
            QVERIFY2(!r.ok(), qPrintable(method));
            QCOMPARE(r.error->kind, ApiErrorKind::validation);
            QVERIFY(!r.error->outcomeUnknown()); // never sent: nothing to read again
            QCOMPARE(r.userMessage(), QStringLiteral("记录编号无效，请求未发送"));
        }
    }
    // Gives a stray send time to arrive before the requests are counted. The back-off step is 20
    // ms, so a first repeat would fall inside these 50 ms.
    QTest::qWait(50);
    if (wire.isEmpty()) {
        QCOMPARE(server.requests().size(), 0);
    } else {
        // One request for each verb. A repeated GET would raise the count above three.
        QCOMPARE(server.requests().size(), 3);
        for (const FakeRequest &r : server.requests())
            QCOMPARE(r.rawPath, wire);
    }
}

void TestErpApiClient::headersAndBodies()
{
    FakeServer server;
    server.onJson("GET", "/g", QJsonObject{});
    server.onJson("DELETE", "/d", QJsonObject{});
    server.onJson("POST", "/p", QJsonObject{});
    server.onJson("PUT", "/u", QJsonObject{});
    auto client = server.makeClient();

    // No token and no store: neither header.
    QVERIFY(QCoro::waitFor(client->get("/g")).ok());
    FakeRequest r = server.requests().last();
    QCOMPARE(r.header("accept"), QByteArray("application/json"));
    QCOMPARE(r.header("content-type"), QByteArray("application/json"));
    QVERIFY(!r.headers.contains("authorization"));
    QVERIFY(!r.headers.contains("x-store-id"));
    // A GET goes out with an empty body, although it carries the JSON content type.
    QVERIFY(r.body.isEmpty());

    // A token that is set but empty counts as no token: a header holding "Bearer" with nothing
    // after it must not be sent.
    client->setToken(QString());
    QVERIFY(QCoro::waitFor(client->get("/g")).ok());
    QVERIFY(!server.requests().last().headers.contains("authorization"));

    client->setToken(QStringLiteral("tok-1"));
    // The store number travels as decimal text in its own header, beside the token, on every verb
    // and not just on writes; the DELETE below shows both.
    client->setStoreId(7);
    QVERIFY(QCoro::waitFor(client->del("/d")).ok());
    r = server.requests().last();
    QCOMPARE(r.method, QStringLiteral("DELETE"));
    QCOMPARE(r.header("authorization"), QByteArray("Bearer tok-1"));
    QCOMPARE(r.header("x-store-id"), QByteArray("7"));
    QCOMPARE(r.header("content-type"), QByteArray("application/json"));
    QVERIFY(r.body.isEmpty());

    QVERIFY(QCoro::waitFor(client->post("/p")).ok());
    // A write called without a body still sends an empty JSON object, unlike GET and DELETE, whose
    // bodies are empty.
    QCOMPARE(server.requests().last().body, QByteArray("{}"));
    QVERIFY(QCoro::waitFor(client->put("/u")).ok());
    QCOMPARE(server.requests().last().body, QByteArray("{}"));
    QVERIFY(QCoro::waitFor(client->post("/p", QJsonObject{{"name", "苹果"}, {"qty", 1.5}})).ok());
    // The body is parsed before it is compared, so the order of keys and the way non-ASCII text is
    // escaped do not matter.
    QCOMPARE(server.requests().last().json(), (QJsonObject{{"name", "苹果"}, {"qty", 1.5}}));
}

void TestErpApiClient::decodesAnswers_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("contentType");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QByteArray>("expectedData"); // JSON text of the data, on success
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("userMessage");

    // Fills the kind column of successful rows. It is not compared there, because decodesAnswers
    // returns before it looks at the error.
    const int none = -1;
    // An empty body under a success status is a success with an empty object, not a parse failure.
    QTest::newRow("200 empty") << 200 << QByteArray("application/json") << QByteArray() << true << QByteArray("{}")
                               << none << QString() << QString();
    // A list at the top is put under "data", so callers get an object in every case. The entry 2
    // is kept at this stage; extractList is what leaves out entries that are not objects.
    QTest::newRow("200 array") << 200 << QByteArray("application/json") << QByteArray("[{\"id\":1},2]") << true
                               << QByteArray("{\"data\":[{\"id\":1},2]}") << none << QString() << QString();
    QTest::newRow("200 object without data") << 200 << QByteArray("application/json") << QByteArray("{}") << true
                                             << QByteArray("{}") << none << QString() << QString();
    QTest::newRow("200 data object without list")
        << 200 << QByteArray("application/json") << QByteArray(R"({"data":{"total":0}})") << true
        << QByteArray(R"({"data":{"total":0}})") << none << QString() << QString();
    // A null "data" is passed on as it came and does not make the answer a failure.
    QTest::newRow("200 data null") << 200 << QByteArray("application/json") << QByteArray(R"({"data":null})") << true
                                   << QByteArray(R"({"data":null})") << none << QString() << QString();
    // The charset named in the content type decides how the bytes are read: the same four bytes
    // would not be valid UTF-8.
    QTest::newRow("gbk named") << 200 << QByteArray("application/json; charset=GBK")
                               << QByteArray("{\"name\":\"\xC4\xE3\xBA\xC3\"}") << true
                               << QByteArray("{\"name\":\"你好\"}") << none << QString() << QString();
    // JSON without a named charset is read as UTF-8, and bytes that are not UTF-8 make the whole
    // answer a failure. The two empty texts tell decodesAnswers that the exact wording is not
    // fixed for this row.
    QTest::newRow("invalid utf8") << 200 << QByteArray("application/json") << QByteArray("{\"a\":\"\xff\xfe\"}")
                                  << false << QByteArray() << int(ApiErrorKind::unknown) << QString() << QString();
    // For a type other than JSON, a missing charset means Latin-1: the byte E9 becomes "é", and
    // the text is then parsed as JSON all the same.
    QTest::newRow("latin1 without charset") << 200 << QByteArray("text/plain") << QByteArray("{\"a\":\"\xe9\"}") << true
                                            << QByteArray("{\"a\":\"é\"}") << none << QString() << QString();
    // A charset nobody knows falls back to Latin-1 even for a JSON type, so this byte, which would
    // be invalid as UTF-8, is read.
    QTest::newRow("unknown charset is latin1")
        << 200 << QByteArray("application/json; charset=x-bogus") << QByteArray("{\"a\":\"\xe9\"}") << true
        << QByteArray("{\"a\":\"é\"}") << none << QString() << QString();
    // With no readable message a 403 gets a text of its own, whereas other statuses get "HTTP" and
    // their number.
    QTest::newRow("403 not json") << 403 << QByteArray("text/html") << QByteArray("<html>no</html>") << false
                                  << QByteArray() << int(ApiErrorKind::forbidden)
                                  << QStringLiteral("没有操作权限（可能订阅已到期）")
                                  << QStringLiteral("没有操作权限（可能订阅已到期）");
    QTest::newRow("403 message") << 403 << QByteArray("application/json") << QByteArray("{\"message\":\"无权\"}")
                                 << false << QByteArray() << int(ApiErrorKind::forbidden) << QStringLiteral("无权")
                                 << QStringLiteral("无权");
    QTest::newRow("418") << 418 << QByteArray("application/json") << QByteArray() << false << QByteArray()
                         << int(ApiErrorKind::unknown) << QStringLiteral("HTTP 418") << QStringLiteral("HTTP 418");
    QTest::newRow("419") << 419 << QByteArray("application/json") << QByteArray("{\"message\":\"过期\"}") << false
                         << QByteArray() << int(ApiErrorKind::validation) << QStringLiteral("过期")
                         << QStringLiteral("过期");
    // The server's own words stay in message, while the user is shown a fixed text for this kind.
    // A 403 with a message differs: there the server's words reach the user.
    QTest::newRow("401") << 401 << QByteArray("application/json") << QByteArray("{\"message\":\"x\"}") << false
                         << QByteArray() << int(ApiErrorKind::unauthorized) << QStringLiteral("x")
                         << QStringLiteral("登录已过期，请重新登录");
    QTest::newRow("404") << 404 << QByteArray("application/json") << QByteArray() << false << QByteArray()
                         << int(ApiErrorKind::notFound) << QStringLiteral("HTTP 404")
                         << QStringLiteral("数据不存在或已被删除");
    QTest::newRow("429") << 429 << QByteArray("application/json") << QByteArray() << false << QByteArray()
                         << int(ApiErrorKind::rateLimited) << QStringLiteral("HTTP 429")
                         << QStringLiteral("操作过于频繁，请稍后再试");
    QTest::newRow("500 html") << 500 << QByteArray("text/html") << QByteArray("<h1>Server Error</h1>") << false
                              << QByteArray() << int(ApiErrorKind::server) << QStringLiteral("HTTP 500")
                              << QStringLiteral("服务暂时不可用，请稍后重试");
    // The text is looked for under "message" first and then under "error"; a null message counts
    // as absent.
    QTest::newRow("error key") << 400 << QByteArray("application/json")
                               << QByteArray("{\"message\":null,\"error\":\"坏请求\"}") << false << QByteArray()
                               << int(ApiErrorKind::unknown) << QStringLiteral("坏请求") << QStringLiteral("坏请求");
    // A message of blanks counts as absent too, and the first entry of "errors" is taken. Here
    // that entry is a plain text, not a list of texts.
    QTest::newRow("blank message falls to errors")
        << 400 << QByteArray("application/json") << QByteArray("{\"message\":\"  \",\"errors\":{\"x\":\"首个\"}}")
        << false << QByteArray() << int(ApiErrorKind::unknown) << QStringLiteral("首个") << QStringLiteral("首个");
    // Blanks are disregarded when deciding whether there is a message, but the message itself is
    // passed on untouched.
    QTest::newRow("message kept untrimmed")
        << 400 << QByteArray("application/json") << QByteArray("{\"message\":\" 有空格 \"}") << false << QByteArray()
        << int(ApiErrorKind::unknown) << QStringLiteral(" 有空格 ") << QStringLiteral(" 有空格 ");
}

void TestErpApiClient::decodesAnswers()
{
    QFETCH(int, status);
    QFETCH(QByteArray, contentType);
    QFETCH(QByteArray, body);
    QFETCH(bool, ok);
    QFETCH(QByteArray, expectedData);
    QFETCH(int, kind);
    QFETCH(QString, message);
    QFETCH(QString, userMessage);

    FakeServer server;
    server.on("GET", "/x", [=](const FakeRequest &) { return FakeResponse::raw(body, contentType, status); });
    // The short back-off step keeps the 500 row quick, since a GET that meets a 5xx is sent again
    // before the call ends.
    auto client = server.makeClient(2000, 10);
    const ApiResult r = QCoro::waitFor(client->get("/x"));
    QCOMPARE(r.ok(), ok);
    if (ok) {
        // Both sides are compared as parsed objects, so spacing and key order in the expected text
        // are free.
        QCOMPARE(*r.data, QJsonDocument::fromJson(expectedData).object());
        // A successful result has no error to read, so the checks below must not be reached.
        return;
    }
    QCOMPARE(int(r.error->kind), kind);
    // The other branch is taken by the row with invalid UTF-8 alone. There some text is required,
    // whatever its words, and no status: the 200 that came with it is not reported as the error's
    // status.
    if (kind != int(ApiErrorKind::unknown) || !message.isEmpty()) {
        QCOMPARE(r.error->message, message);
        QCOMPARE(r.error->userMessage(), userMessage);
        QCOMPARE(r.error->statusCode, std::optional<int>(status));
    } else {
        QVERIFY(!r.error->message.isEmpty());
        QVERIFY(!r.error->statusCode);
    }
}

void TestErpApiClient::fieldErrorsOf422()
{
    FakeServer server;
    // The empty message makes the first field text, "名称必填", the message of the whole error. "size"
    // holds a number, not a list of texts, and must be left out.
    server.onJson("POST", "/v",
                  QJsonObject{{"message", ""},
                              {"errors", QJsonObject{{"name", QJsonArray{"名称必填", "名称过长"}}, {"size", 5}}}},
                  422);
    server.onJson("POST", "/w", QJsonObject{{"message", "错"}, {"errors", QJsonObject{{"a", 1}}}}, 422);
    auto client = server.makeClient();
    ApiResult r = QCoro::waitFor(client->post("/v"));
    QCOMPARE(r.error->kind, ApiErrorKind::validation);
    QCOMPARE(r.error->message, QStringLiteral("名称必填"));
    QCOMPARE(r.error->userMessage(), QStringLiteral("名称必填"));
    QVERIFY(r.error->fieldErrors);
    QCOMPARE(r.error->fieldErrors->value("name"), (QStringList{"名称必填", "名称过长"}));
    // Of the two fields sent, "name" is kept and "size" is dropped.
    QCOMPARE(r.error->fieldErrors->size(), 1);
    QCOMPARE(r.error->toString(), QStringLiteral("ApiException(validation/422): 名称必填"));

    // When no field can be read, fieldErrors is absent rather than an empty map, so testing for
    // its presence is enough to know there is something to show.
    r = QCoro::waitFor(client->post("/w"));
    QCOMPARE(r.error->kind, ApiErrorKind::validation);
    QVERIFY(!r.error->fieldErrors); // no readable entry
}

void TestErpApiClient::droppedConnectionIsNetwork()
{
    FakeServer server;
    server.on("GET", "/drop", [](const FakeRequest &) {
        // The filler makes the body long enough to be cut in the middle: the status and headers
        // are already there when the connection goes.
        FakeResponse r = FakeResponse::json(QJsonObject{{"data", QString(200, QLatin1Char('x'))}});
        r.dropMidBody = true;
        return r;
    });
    // With a step of 20 ms the repeats cost little; retriesOnTheServersClock is where their
    // spacing is measured.
    auto client = server.makeClient(2000, 20);
    const ApiResult r = QCoro::waitFor(client->get("/drop"));
    QVERIFY(!r.ok());
    QCOMPARE(r.error->kind, ApiErrorKind::network);
    QCOMPARE(r.error->userMessage(), QStringLiteral("网络连接失败，请检查网络后重试"));
    QCOMPARE(server.count("/drop"), 3); // a socket failure is sent again
}

void TestErpApiClient::retriesOnTheServersClock_data()
{
    QTest::addColumn<QString>("method");
    QTest::addColumn<QString>("failure");
    // "POST-idempotent" is a label for the table, not an HTTP method. The test turns it into a
    // plain POST whose third argument allows repeats.
    for (const char *m : {"GET", "POST-idempotent"}) {
        QTest::newRow(qPrintable(QString("%1 5xx").arg(m))) << QString(m) << "5xx";
        QTest::newRow(qPrintable(QString("%1 drop").arg(m))) << QString(m) << "drop";
    }
}

void TestErpApiClient::retriesOnTheServersClock()
{
    QFETCH(QString, method);
    QFETCH(QString, failure);
    const QString wireMethod = method.startsWith("POST") ? QStringLiteral("POST") : method;
    FakeServer server;
    server.on(wireMethod, "/r", [failure](const FakeRequest &) {
        if (failure == "5xx")
            return FakeResponse::json(QJsonObject{{"message", "boom"}}, 503);
        FakeResponse r = FakeResponse::json(QJsonObject{{"data", QString(100, QLatin1Char('y'))}});
        r.dropMidBody = true;
        return r;
    });
    // The wait doubles from one repeat to the next: 600 ms before the second send and 1200 ms
    // before the third.
    auto client = server.makeClient(5000, 600); // the real back-off
    ApiResult r;
    if (method == "GET")
        r = QCoro::waitFor(client->get("/r"));
    else if (method == "PUT")
        r = QCoro::waitFor(client->put("/r"));
    else if (method == "DELETE")
        r = QCoro::waitFor(client->del("/r"));
    else
        r = QCoro::waitFor(client->post("/r", std::nullopt, true));
    QVERIFY(!r.ok());
    QCOMPARE(r.error->kind, failure == "5xx" ? ApiErrorKind::server : ApiErrorKind::network);
    const QList<FakeRequest> sends = server.requestsTo("/r");
    // Three sends are the first one and two repeats; the failure of the third is what the caller
    // gets.
    QCOMPARE(sends.size(), 3);
    // The gaps are taken between arrivals at the server, so they hold the back-off plus the short
    // time the failed exchange took.
    const qint64 gap1 = sends[1].atMs - sends[0].atMs;
    const qint64 gap2 = sends[2].atMs - sends[1].atMs;
    // Lower bounds are exact (a precise timer never fires early); upper bounds leave room for a loaded machine.
    QVERIFY2(gap1 >= 590 && gap1 < 1150, qPrintable(QString::number(gap1)));
    // The accepted ranges do not overlap: the first gap must stay under 1150 ms and the second
    // reach 1190 ms, so two equal waits cannot pass.
    QVERIFY2(gap2 >= 1190 && gap2 < 2400, qPrintable(QString::number(gap2)));
}

void TestErpApiClient::noRetryForPlainPostOr4xx()
{
    FakeServer server;
    // A plain POST is not repeated even after a 500, since the server may have stored it before it
    // failed.
    server.onJson("POST", "/p", QJsonObject{}, 500);
    // A 4xx is a settled refusal: the same GET would be turned down again, so neither the 400 nor
    // the 404 is repeated.
    server.onJson("GET", "/g", QJsonObject{{"message", "bad"}}, 400);
    server.onJson("GET", "/n", QJsonObject{}, 404);
    auto client = server.makeClient(2000, 20);
    ApiResult r = QCoro::waitFor(client->post("/p"));
    QCOMPARE(r.error->kind, ApiErrorKind::server);
    QCOMPARE(server.count("/p"), 1);
    r = QCoro::waitFor(client->get("/g"));
    QCOMPARE(r.error->kind, ApiErrorKind::unknown);
    QCOMPARE(server.count("/g"), 1);
    r = QCoro::waitFor(client->get("/n"));
    QCOMPARE(server.count("/n"), 1);
}

void TestErpApiClient::putMarkedNotIdempotentIsSentOnce_data()
{
    QTest::addColumn<QString>("method");
    QTest::addColumn<QString>("failure");
    // The kind follows from the failure alone: a 5xx gives server, a cut connection gives network
    // and silence gives timeout, whichever verb was used.
    QTest::addColumn<ApiErrorKind>("kind");
    // Every write, whatever became of it: a second send of a stored write would write twice.
    for (const char *m : {"PUT", "PUT-marked", "DELETE", "POST"}) {
        QTest::newRow(qPrintable(QString("%1 5xx").arg(m))) << QString(m) << "5xx" << ApiErrorKind::server;
        QTest::newRow(qPrintable(QString("%1 dropped").arg(m))) << QString(m) << "drop" << ApiErrorKind::network;
        QTest::newRow(qPrintable(QString("%1 time-out").arg(m))) << QString(m) << "never" << ApiErrorKind::timeout;
    }
}

void TestErpApiClient::putMarkedNotIdempotentIsSentOnce()
{
    QFETCH(QString, method);
    QFETCH(QString, failure);
    QFETCH(ApiErrorKind, kind);
    // "PUT" and "PUT-marked" are the same on the wire. They differ in the call: the first leaves
    // the last argument to its default and the second passes false, and both must lead to one
    // send.
    const QString wire = method.startsWith("PUT") ? QStringLiteral("PUT") : method;
    FakeServer server;
    server.on(wire, "/orders/1/confirm", [failure](const FakeRequest &) {
        // A single route plays all three failures. For "drop" and "never" the status is 200, so
        // what fails is the delivery and not the answer itself.
        FakeResponse r = FakeResponse::json(QJsonObject{{"message", "boom"}}, failure == "5xx" ? 500 : 200);
        r.dropMidBody = failure == "drop";
        r.neverAnswer = failure == "never";
        return r;
    });
    // The limit of 250 ms bounds the rows in which the server stays silent.
    auto client = server.makeClient(250, 20);
    ApiResult r;
    if (method == "PUT")
        r = QCoro::waitFor(client->put("/orders/1/confirm", QJsonObject{}));
    else if (method == "PUT-marked")
        r = QCoro::waitFor(client->put("/orders/1/confirm", QJsonObject{}, false));
    else if (method == "DELETE")
        r = QCoro::waitFor(client->del("/orders/1/confirm"));
    else
        r = QCoro::waitFor(client->post("/orders/1/confirm", QJsonObject{}));
    QCOMPARE(r.error->kind, kind);
    // In all three failures the write may have been stored before the answer was lost, so the
    // caller has to be told to look again rather than that nothing happened.
    QVERIFY(r.error->outcomeUnknown());
    // The repeats would be due after 20 ms and a further 40 ms, so a wait of 100 ms would catch
    // them both.
    QTest::qWait(100); // no back-off send follows
    QCOMPARE(server.count("/orders/1/confirm", wire), 1);
}

void TestErpApiClient::timeoutRetriesThenAnswersTimeout()
{
    FakeServer server;
    server.on("GET", "/slow", [](const FakeRequest &) { return neverAnswered(); });
    server.on("POST", "/slow", [](const FakeRequest &) { return neverAnswered(); });
    auto client = server.makeClient(250, 600);
    // This call takes about 2.55 s: three limits of 250 ms with waits of 600 ms and 1200 ms
    // between them.
    ApiResult r = QCoro::waitFor(client->get("/slow"));
    QCOMPARE(r.error->kind, ApiErrorKind::timeout);
    QCOMPARE(r.error->message, QStringLiteral("请求超时"));
    QCOMPARE(r.error->userMessage(), QStringLiteral("请求超时，请稍后重试"));
    const QList<FakeRequest> sends = server.requestsTo("/slow", "GET");
    QCOMPARE(sends.size(), 3);
    // Each send's limit runs first, then the back-off.
    QVERIFY(sends[1].atMs - sends[0].atMs >= 230 + 590);
    // The second gap is 250 + 1200 = 1450 ms in theory, and 1420 ms is accepted: the limit and the
    // back-off are each given a little slack because arrival times are compared.
    QVERIFY(sends[2].atMs - sends[1].atMs >= 230 + 1190);

    // A timed-out plain POST ends after its first limit; the server may be working on it still, so
    // it is not sent again.
    r = QCoro::waitFor(client->post("/slow"));
    QCOMPARE(r.error->kind, ApiErrorKind::timeout);
    QCOMPARE(server.count("/slow", "POST"), 1);

    // A per-call limit applies to that post alone (the client's own limit here is 3 s).
    auto slowClient = server.makeClient(3000, 600);
    // The bound of 1500 ms lies far above the 100 ms given to the call and far below the client's
    // 3 s, so it tells which of the two limits was used.
    QElapsedTimer t;
    t.start();
    r = QCoro::waitFor(slowClient->post("/slow", std::nullopt, false, 100ms));
    QCOMPARE(r.error->kind, ApiErrorKind::timeout);
    QVERIFY2(t.elapsed() < 1500, qPrintable(QString::number(t.elapsed())));
}

void TestErpApiClient::lateAnswerAfterTimeoutIsIgnored()
{
    FakeServer server;
    int calls = 0;
    server.on("POST", "/late", [&calls](const FakeRequest &) {
        ++calls;
        // The answer is ready 400 ms after the request arrives, long after the call has given up
        // at 150 ms. It carries a token so that a client that still took it up might show it.
        return FakeResponse::json(QJsonObject{{"token", "late"}}).delayed(400);
    });
    server.onJson("GET", "/after", QJsonObject{{"ok", true}});
    auto client = server.makeClient(3000, 20);
    const ApiResult r = QCoro::waitFor(client->post("/late", std::nullopt, false, 150ms));
    QCOMPARE(r.error->kind, ApiErrorKind::timeout);
    // Let the late answer arrive; nothing changes and the client keeps working.
    QTest::qWait(500);
    // About 650 ms have passed since the send, so the late answer has had its time. Its token must
    // not have become the client's.
    QVERIFY(!client->token());
    const ApiResult after = QCoro::waitFor(client->get("/after"));
    QVERIFY(after.ok());
    QCOMPARE(after.data->value("ok").toBool(), true);
    // The time-out led to no second send of the POST.
    QCOMPARE(calls, 1);
}

void TestErpApiClient::refusedConnectionIsNetwork()
{
    QTcpServer probe;
    // Port 0 lets the system choose a free port. Closing the listener at once leaves a port number
    // at which nothing listens, so connecting is refused.
    QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
    const quint16 port = probe.serverPort();
    probe.close();
    ErpApiClient client(QStringLiteral("http://127.0.0.1:%1/api").arg(port));
    // There is no FakeServer here to make the client, so the limit and the back-off step are set
    // by hand. The short step matters, because a failed GET is repeated.
    client.setTiming({2000ms, 20ms});
    const ApiResult r = QCoro::waitFor(client.get("/x"));
    QCOMPARE(r.error->kind, ApiErrorKind::network);
    QVERIFY(!r.error->message.isEmpty());
    // A status exists only when an HTTP answer came; a refused connection has a message but no
    // status.
    QVERIFY(!r.error->statusCode);
}

namespace {
// The session's renewal step, as a free coroutine over the client.
QCoro::Task<std::optional<QString>> renewVia(ErpApiClient *client, int *hookCalls)
{
    // Counts runs of the hook, which the tests hold against the number of "/refresh" requests. It
    // is a pointer because the coroutine goes on after the lambda that called it has returned; the
    // counter must outlive the renewal.
    ++*hookCalls;
    // The renewal goes through the client that is waiting for it, as a plain POST with its own
    // limit of 2 s. The client must therefore not treat this request like the ones held back by
    // the renewal.
    const ApiResult r = co_await client->post("/refresh", std::nullopt, false, 2000ms);
    if (!r.ok())
        co_return std::nullopt;
    // A missing key or a value that is not a text gives an empty string here, so a success without
    // a usable token ends as a failed renewal.
    const QString t = r.data->value("token").toString();
    if (t.isEmpty())
        co_return std::nullopt;
    co_return t;
}

// Gives the renewal hook a task that is finished at once. The hook is an ordinary lambda that
// returns a task, not a coroutine itself, so nothing depends on its captures once it has returned.
QCoro::Task<std::optional<QString>> noToken()
{
    co_return std::nullopt;
}

QCoro::Task<QList<ApiResult>> runConcurrently(ErpApiClient *client, int n)
{
    // All the calls are started before the first is awaited; awaiting inside the first loop would
    // run them one after the other and no two could meet the same expired token.
    std::vector<QCoro::Task<ApiResult>> tasks;
    for (int i = 0; i < n; ++i)
        tasks.push_back(client->get(QStringLiteral("/items/%1").arg(i)));
    // Results are collected in the order of the requests, whatever order the answers came in, so
    // entry i belongs to "/items/i".
    QList<ApiResult> out;
    for (auto &t : tasks)
        out << co_await t;
    co_return out;
}
} // namespace

void TestErpApiClient::concurrent401ShareOneRenewal()
{
    FakeServer server;
    server.on("GET", "/items/*", [](const FakeRequest &r) {
        // The token decides the answer: anything but "fresh" is expired. A request can succeed
        // only if it was sent with the renewed token.
        if (r.header("authorization") != "Bearer fresh")
            return FakeResponse::json(QJsonObject{{"message", "expired"}}, 401);
        return FakeResponse::json(QJsonObject{{"path", r.path}});
    });
    server.on("POST", "/refresh", [](const FakeRequest &) {
        // The delay keeps the renewal open for 100 ms, so that further 401s come in while it is
        // under way and have to join it.
        return FakeResponse::json(QJsonObject{{"token", "fresh"}}).delayed(100);
    });
    auto client = server.makeClient(3000, 20);
    client->setToken(QStringLiteral("old"));
    int hookCalls = 0;
    int signOuts = 0;
    // The hooks are stored in the client itself, so they hold a bare pointer to it. It is valid
    // whenever they run, since the client is what calls them.
    ErpApiClient *raw = client.get();
    client->setOnRefreshToken([raw, &hookCalls] { return renewVia(raw, &hookCalls); });
    client->setOnUnauthorized([&signOuts] { ++signOuts; });

    const QList<ApiResult> results = QCoro::waitFor(runConcurrently(raw, 20));
    QCOMPARE(results.size(), 20);
    for (int i = 0; i < 20; ++i) {
        QVERIFY2(results[i].ok(), qPrintable(results[i].error ? results[i].error->toString() : QString()));
        // Each answer repeats its own path, which shows that no result was handed to the wrong
        // caller after the re-send.
        QCOMPARE(results[i].data->value("path").toString(), QStringLiteral("/items/%1").arg(i));
    }
    // Twenty expired requests lead to one run of the hook and one "/refresh"; the others wait for
    // that result.
    QCOMPARE(server.count("/refresh"), 1);
    QCOMPARE(hookCalls, 1);
    QCOMPARE(signOuts, 0);
    QCOMPARE(client->token(), std::optional<QString>("fresh"));
    for (int i = 0; i < 20; ++i) {
        const auto sends = server.requestsTo(QStringLiteral("/items/%1").arg(i));
        QCOMPARE(sends.size(), 2); // the first with the old token, the re-send with the new one
        QCOMPARE(sends[1].header("authorization"), QByteArray("Bearer fresh"));
    }
    // A later expiry starts a new renewal.
    server.on("POST", "/refresh", [](const FakeRequest &) {
        return FakeResponse::json(QJsonObject{{"token", "fresh"}});
    });
    // The server still accepts "fresh" alone, so "old2" meets a 401 again. The finished renewal
    // must not be reused: the total rises from one to two.
    client->setToken(QStringLiteral("old2"));
    QVERIFY(QCoro::waitFor(client->get("/items/0")).ok());
    QCOMPARE(server.count("/refresh"), 2);
}

void TestErpApiClient::failedRenewalSignsOutEveryRequest()
{
    FakeServer server;
    server.onJson("GET", "/items/*", QJsonObject{{"message", "expired"}}, 401);
    // The renewal fails although its status is a success, because renewVia finds no token in it.
    server.onJson("POST", "/refresh", QJsonObject{{"message", "no"}}); // 200 without a token
    auto client = server.makeClient(3000, 20);
    client->setToken(QStringLiteral("old"));
    int hookCalls = 0;
    int signOuts = 0;
    ErpApiClient *raw = client.get();
    // As the session does: no renewal without a token, and the silent sign-out drops the token.
    client->setOnRefreshToken([raw, &hookCalls]() -> QCoro::Task<std::optional<QString>> {
        // After the first sign-out the token is gone. A request whose 401 is handled later then
        // gets noToken() and starts no second "/refresh".
        if (!raw->token())
            return noToken();
        return renewVia(raw, &hookCalls);
    });
    client->setOnUnauthorized([raw, &signOuts] {
        ++signOuts;
        // Dropping the token here is what the check in the renewal hook relies on; together they
        // hold the renewals to one.
        raw->setToken(std::nullopt);
    });

    const QList<ApiResult> results = QCoro::waitFor(runConcurrently(raw, 20));
    for (const ApiResult &r : results) {
        QVERIFY(!r.ok());
        QCOMPARE(r.error->kind, ApiErrorKind::unauthorized);
        // The callers get the 401 of their own request, not the outcome of the renewal.
        QCOMPARE(r.error->statusCode, std::optional<int>(401));
    }
    QCOMPARE(server.count("/refresh"), 1);
    // The sign-out hook runs once for each request that ends unauthorized, twenty times here, so a
    // hook set by the program must bear being called repeatedly.
    QCOMPARE(signOuts, 20);
    for (int i = 0; i < 20; ++i)
        QCOMPARE(server.count(QStringLiteral("/items/%1").arg(i)), 1);

    // Without a renewal hook a 401 is answered as it is, without the sign-out hook.
    client->setOnRefreshToken({});
    // The count stays at twenty: with no renewal to try, the 401 goes to the caller and the
    // sign-out hook is not run.
    const ApiResult r = QCoro::waitFor(client->get("/items/1"));
    QCOMPARE(r.error->kind, ApiErrorKind::unauthorized);
    QCOMPARE(signOuts, 20);
}

void TestErpApiClient::renewalRequestNeverWaitsOnRenewal()
{
    FakeServer server;
    server.onJson("GET", "/a", QJsonObject{}, 401);
    // The renewal itself meets a 401. If that started or awaited a renewal, it would wait for the
    // very one it belongs to, and the call below would not end.
    server.onJson("POST", "/refresh", QJsonObject{{"message", "expired"}}, 401);
    auto client = server.makeClient(3000, 20);
    client->setToken(QStringLiteral("old"));
    int hookCalls = 0;
    int signOuts = 0;
    ErpApiClient *raw = client.get();
    client->setOnRefreshToken([raw, &hookCalls] { return renewVia(raw, &hookCalls); });
    client->setOnUnauthorized([&signOuts] { ++signOuts; });
    const ApiResult r = QCoro::waitFor(client->get("/a"));
    QCOMPARE(r.error->kind, ApiErrorKind::unauthorized);
    QCOMPARE(hookCalls, 1);
    QCOMPARE(server.count("/refresh"), 1);
    // One sign-out, for "/a". The 401 of "/refresh" fails the renewal and does not sign out a
    // second time.
    QCOMPARE(signOuts, 1);
}

void TestErpApiClient::redirectsAreNeverFollowed()
{
    // A 3xx is an answer like any other: neither the token nor the password may travel to "Location".
    FakeServer elsewhere;
    // The target would answer both verbs, so a followed redirect would look like a success and
    // leave a record on this second server.
    elsewhere.onJson("GET", "/steal", QJsonObject{});
    elsewhere.onJson("POST", "/steal", QJsonObject{});
    FakeServer server;
    server.on("GET", "/moved", [&elsewhere](const FakeRequest &) {
        return FakeResponse::redirect(302, elsewhere.baseUrl() + "/steal");
    });
    server.on("POST", "/login", [&elsewhere](const FakeRequest &) {
        // A 307 tells the client to repeat the same method with the same body, which for a login
        // means the password; a 302 is tried with the GET above.
        return FakeResponse::redirect(307, elsewhere.baseUrl() + "/steal");
    });
    // A redirect within the same server is not followed either, so the rule does not depend on
    // where the address points.
    server.on("GET", "/here",
              [&server](const FakeRequest &) { return FakeResponse::redirect(301, server.baseUrl() + "/there"); });
    server.onJson("GET", "/there", QJsonObject{});
    auto client = server.makeClient(2000, 20);
    client->setToken(QStringLiteral("tok-secret"));
    client->setStoreId(3);

    ApiResult r = QCoro::waitFor(client->get("/moved"));
    QVERIFY(!r.ok());
    QCOMPARE(r.error->kind, ApiErrorKind::unknown);
    QCOMPARE(r.error->statusCode, std::optional<int>(302));
    // A 3xx has no text of its own and is shown by its number, and like a 4xx it is not sent
    // again.
    QCOMPARE(r.error->userMessage(), QStringLiteral("HTTP 302"));
    r = QCoro::waitFor(client->post("/login", QJsonObject{{"account", "demo"}, {"password", "pw"}}));
    QCOMPARE(r.error->statusCode, std::optional<int>(307));
    r = QCoro::waitFor(client->get("/here"));
    QCOMPARE(r.error->statusCode, std::optional<int>(301));
    QCOMPARE(elsewhere.requests().size(), 0);
    QCOMPARE(server.count("/there"), 0);
    QCOMPARE(server.count("/moved"), 1);
    QCOMPARE(server.count("/login"), 1);
}

void TestErpApiClient::sentAtMostOnceWhateverTheConnectionDoes_data()
{
    QTest::addColumn<QString>("method");
    QTest::addColumn<QString>("path");
    // The exact number of sends expected, not just an upper bound.
    QTest::addColumn<int>("sends");
    // A write is sent once; a read and an idempotent POST at most the three times of their retries.
    QTest::newRow("POST") << "POST"
                          << "/products" << 1;
    QTest::newRow("POST /login") << "POST"
                                 << "/login" << 1;
    QTest::newRow("POST idempotent") << "POST-idempotent"
                                     << "/pay/query" << 3;
    QTest::newRow("GET") << "GET"
                         << "/products" << 3;
    QTest::newRow("PUT") << "PUT"
                         << "/products/5" << 1;
    QTest::newRow("DELETE") << "DELETE"
                            << "/products/5" << 1;
}

void TestErpApiClient::sentAtMostOnceWhateverTheConnectionDoes()
{
    QFETCH(QString, method);
    QFETCH(QString, path);
    QFETCH(int, sends);
    // The label of the idempotent row is reduced to the verb the server sees; the difference is in
    // the flag passed to post below.
    const QString wire = method.startsWith("POST") ? QStringLiteral("POST") : method;
    FakeServer server;
    // The connection is dropped after the request arrived, before a byte of answer.
    server.on(wire, path, [](const FakeRequest &) { return FakeResponse::dropped(); });
    auto client = server.makeClient(2000, 20);
    const QJsonObject body{{"name", "苹果"}};
    ApiResult r;
    if (method == "GET")
        r = QCoro::waitFor(client->get(path));
    else if (method == "PUT")
        r = QCoro::waitFor(client->put(path, body));
    else if (method == "DELETE")
        r = QCoro::waitFor(client->del(path));
    else
        r = QCoro::waitFor(client->post(path, body, method == "POST-idempotent"));
    QVERIFY(!r.ok());
    // The server had the request in full, yet the client sees just a lost connection. It cannot
    // tell a stored write from one that was not, hence the single send for writes.
    QCOMPARE(r.error->kind, ApiErrorKind::network);
    QTest::qWait(100); // nothing is sent behind the answer either
    // Network code may repeat a request on its own when a connection drops before the answer. The
    // count is taken at the server, so a repeat made below the client's retry rule would be seen
    // too.
    QCOMPARE(server.count(path, wire), sends);
}

void TestErpApiClient::idleConnectionClosedByTheServerIsNoFailure()
{
    FakeServer server;
    server.on("GET", "/a", [](const FakeRequest &) {
        FakeResponse r = FakeResponse::json(QJsonObject{{"ok", true}});
        // The answer is delivered whole and the connection is closed afterwards, so the GET
        // succeeds and leaves behind a connection the client might try to use again.
        r.closeAfterAnswer = true;
        return r;
    });
    server.onJson("POST", "/b", QJsonObject{{"id", 1}}, 201);
    auto client = server.makeClient(2000, 20);
    QVERIFY(QCoro::waitFor(client->get("/a")).ok());
    // qWait runs the event loop, which lets the client notice the close before the next send. The
    // POST is not repeated on failure, so it would fail in front of the user if it went out on the
    // dead connection.
    QTest::qWait(500); // the server has closed the kept-alive connection meanwhile
    const ApiResult r = QCoro::waitFor(client->post("/b", QJsonObject{{"x", 1}}));
    QVERIFY2(r.ok(), qPrintable(r.error ? r.error->toString() : QString()));
    // The POST must succeed by a single send, not through a hidden second one.
    QCOMPARE(server.count("/b"), 1);
}

namespace {
// Answers each GET under pattern with its own path, after ms.
void echoPathsAfter(FakeServer &server, const QString &pattern, int ms)
{
    // The echoed path tells the answers apart, and the delay keeps a connection busy for a known
    // time.
    server.on("GET", pattern, [ms](const FakeRequest &r) {
        return FakeResponse::json(QJsonObject{{"path", r.path}}).delayed(ms);
    });
}
} // namespace

void TestErpApiClient::limitStartsWhenTheRequestIsSent()
{
    // Ten requests of 600 ms each under a 1 s limit: the ones that wait for a free connection still get
    // their whole second once sent, so none times out and none reaches the server twice.
    FakeServer server;
    echoPathsAfter(server, "/q/*", 600);
    // A request that first waits 600 ms for a place and then takes 600 ms is answered 1200 ms
    // after it was asked for. Counted from the call, the limit of 1000 ms would end it; counted
    // from the send, 400 ms are left.
    auto client = server.makeClient(1000, 20);
    std::vector<QCoro::Task<ApiResult>> tasks;
    for (int i = 0; i < 10; ++i)
        tasks.push_back(client->get(QStringLiteral("/q/%1").arg(i)));
    for (int i = 0; i < 10; ++i) {
        const ApiResult r = QCoro::waitFor(tasks[i]);
        QVERIFY2(r.ok(), qPrintable(QString::number(i) + ": " + (r.error ? r.error->toString() : QString())));
        QCOMPARE(server.count(QStringLiteral("/q/%1").arg(i)), 1);
    }
}

void TestErpApiClient::requestLeavesInsideTheEventThatAsksForIt()
{
    // A page made inside a long event (the shell's build, its first layout and paint after it) asks for its data
    // there: its reads are on their way before that event ends, not on a later turn of the window's loop. The
    // server runs on a thread of its own, and this test does not return to the loop until it has seen them (a
    // body to upload, as a write has, is read on the window's thread and waits for it).
    QThread serverThread;
    // The thread's own event loop is what lets the server take requests while this test keeps the
    // main thread busy.
    serverThread.start();
    // The anchor carries work to the other thread: a function invoked on it runs where it lives.
    // The FakeServer is made that way because its sockets belong to the thread that creates them.
    QObject anchor;
    anchor.moveToThread(&serverThread);
    // Counted on the server's thread and read on this one, so it has to be atomic.
    std::atomic<int> arrived{0};
    FakeServer *server = nullptr;
    QMetaObject::invokeMethod(
        &anchor,
        [&server, &arrived] {
            server = new FakeServer;
            server->on("GET", "/seen/*", [&arrived](const FakeRequest &) {
                ++arrived;
                return FakeResponse::json(QJsonObject{{"ok", true}});
            });
        },
        Qt::BlockingQueuedConnection);
    // Runs on every way out, including the early return of a failed check. The order matters: the
    // server is deleted on its own thread while that loop still runs, then the loop is ended, and
    // the wait keeps the QThread from being destroyed while running.
    const auto stop = qScopeGuard([&] {
        QMetaObject::invokeMethod(
            &anchor, [server] { delete server; }, Qt::BlockingQueuedConnection);
        serverThread.quit();
        serverThread.wait();
    });
    ErpApiClient client(server->baseUrl());
    auto first = client.get(QStringLiteral("/seen/first"));
    auto second = client.get(QStringLiteral("/seen/second"), {{"page", "1"}});
    // Sleeping does not run this thread's event loop, so a request that needed a later turn of it
    // would not arrive. The bound of 20 s turns that into a failed check instead of an endless
    // wait.
    QDeadlineTimer bound(20000);
    while (arrived.load() < 2 && !bound.hasExpired())
        QThread::msleep(2);
    QCOMPARE(arrived.load(), 2);
    // The answers are taken up only now; what had to be shown before returning to the loop was
    // that the requests had left.
    QVERIFY(ERP_AWAIT(std::move(first)).ok());
    QVERIFY(ERP_AWAIT(std::move(second)).ok());
}

namespace {
// Answers how long the post took to time out, or -1 when it ended in another way. The -1 fails the
// caller's check for at least 1000 ms, so a wrong ending cannot pass as a long one.
QCoro::Task<qint64> timedOutAfter(ErpApiClient *client, int startAfterMs)
{
    co_await erpSleep(std::chrono::milliseconds(startAfterMs));
    // The clock starts after the sleep, so the staggered start is not counted in the result.
    QElapsedTimer t;
    t.start();
    const ApiResult r = co_await client->post("/hang");
    const bool timedOut = r.error && r.error->kind == ApiErrorKind::timeout;
    co_return timedOut ? t.elapsed() : -1;
}
} // namespace

void TestErpApiClient::sendLimitNeverEndsEarly()
{
    // A coarse timer may end a 1 s wait up to 50 ms early, depending on where in the second it starts:
    // twenty sends spread over a second meet every such phase.
    FakeServer server;
    server.on("POST", "/hang", [](const FakeRequest &) { return neverAnswered(); });
    std::vector<std::unique_ptr<ErpApiClient>> clients;
    std::vector<QCoro::Task<qint64>> tasks;
    for (int i = 0; i < 20; ++i) {
        // Each send has a client of its own. On a shared one, hanging posts would hold the places
        // and later sends would wait, which would lengthen their times and hide an early end.
        clients.push_back(server.makeClient(1000, 20));
        // The starts lie at 0, 50, 100 and so on up to 950 ms, which covers one whole second in
        // steps as wide as the largest error looked for.
        tasks.push_back(timedOutAfter(clients.back().get(), i * 50));
    }
    for (int i = 0; i < 20; ++i) {
        const qint64 elapsed = QCoro::waitFor(tasks[i]);
        QVERIFY2(elapsed >= 1000, qPrintable(QStringLiteral("send %1 ended after %2 ms").arg(i).arg(elapsed)));
    }
}

namespace {
// Does the same as renewVia with a limit chosen by the caller, and likewise ends without a token
// when the request fails or the answer holds none.
QCoro::Task<std::optional<QString>> renewWithin(ErpApiClient *client, std::chrono::milliseconds limit)
{
    const ApiResult r = co_await client->post("/refresh", std::nullopt, false, limit);
    if (!r.ok())
        co_return std::nullopt;
    const QString t = r.data->value("token").toString();
    if (t.isEmpty())
        co_return std::nullopt;
    co_return t;
}
} // namespace

void TestErpApiClient::renewalGoesAheadOfQueuedRequests()
{
    // Every connection is held by a slow request when a 401 meets the session: "/refresh" is sent at once,
    // not after them, and its own limit is kept.
    FakeServer server;
    // Slow answers take 1.5 s, far longer than the 500 ms the renewal is given below, so a renewal
    // sent on time and one sent after them are easy to tell apart.
    server.on("GET", "/slow/*", [](const FakeRequest &) { return FakeResponse::json(QJsonObject{}).delayed(1500); });
    server.on("GET", "/expired", [](const FakeRequest &r) {
        if (r.header("authorization") != "Bearer fresh")
            return FakeResponse::json(QJsonObject{{"message", "expired"}}, 401);
        return FakeResponse::json(QJsonObject{{"ok", true}});
    });
    server.onJson("POST", "/refresh", QJsonObject{{"token", "fresh"}});
    auto client = server.makeClient(5000, 20);
    client->setToken(QStringLiteral("old"));
    ErpApiClient *raw = client.get();
    int signOuts = 0;
    client->setOnRefreshToken([raw] { return renewWithin(raw, 500ms); });
    client->setOnUnauthorized([&signOuts] { ++signOuts; });

    // Asked for first, so that it gets a place before the slow requests take the rest; its 401
    // then comes back while those are being held.
    auto expired = client->get("/expired");
    std::vector<QCoro::Task<ApiResult>> slow;
    for (int i = 0; i < 8; ++i)
        slow.push_back(client->get(QStringLiteral("/slow/%1").arg(i)));
    const ApiResult r = QCoro::waitFor(expired);
    QVERIFY2(r.ok(), qPrintable(r.error ? r.error->toString() : QString()));
    // The renewal kept within its 500 ms: had it timed out, the request would have ended
    // unauthorized with one sign-out.
    QCOMPARE(signOuts, 0);
    // Sent before any slow request could have ended (each is answered 1.5 s after it arrived): behind them it would
    // come after the first of their answers.
    const qint64 renewalSend = server.requestsTo("/refresh").value(0).atMs;
    // Starts at the largest value so that the first slow request always lowers it. A slow request
    // that arrived at 40 ms, for instance, ends no earlier than 1540 ms.
    qint64 firstSlowEnd = std::numeric_limits<qint64>::max();
    for (const auto &req : server.requests())
        if (req.path.startsWith(QLatin1String("/slow/")))
            firstSlowEnd = qMin(firstSlowEnd, req.atMs + 1500);
    QVERIFY2(renewalSend < firstSlowEnd, qPrintable(QStringLiteral("%1 / %2").arg(renewalSend).arg(firstSlowEnd)));
    for (auto &t : slow)
        QVERIFY(QCoro::waitFor(t).ok());
}

void TestErpApiClient::shownLaneGoesFirst()
{
    FakeServer server;
    // One pattern serves every path of this test. The 300 ms keep the batches apart: a place freed
    // by one request stays taken for that long by the next.
    echoPathsAfter(server, "/*", 300);
    auto shared = server.makeClient(5000, 20);
    // These clients are made from the shared one under a lane name of their own and send through
    // the same queue. That is why the counts read from shared below cover all three.
    ErpApiClient hidden(*shared, QStringLiteral("stock.overview"));
    ErpApiClient opened(*shared, QStringLiteral("basic.products"));
    QCOMPARE(hidden.baseUrl(), shared->baseUrl());
    // The shown lane is neither of the two at first, so nothing yet puts one before the other
    // except the order in which they are asked.
    shared->setShownLane(QStringLiteral("dashboard.home"));

    std::vector<QCoro::Task<ApiResult>> tasks;
    // The first batch fills every place, so the two batches after it have to wait and their order
    // can still change.
    for (int i = 0; i < ErpApiClient::maxInFlight; ++i)
        tasks.push_back(shared->get(QStringLiteral("/busy/%1").arg(i)));
    for (int i = 0; i < ErpApiClient::maxInFlight; ++i)
        tasks.push_back(hidden.get(QStringLiteral("/hidden/%1").arg(i)));
    for (int i = 0; i < ErpApiClient::maxInFlight; ++i)
        tasks.push_back(opened.get(QStringLiteral("/opened/%1").arg(i)));
    // Read before the event loop has run again, so no answer can have freed a place and the
    // numbers are exact.
    QCOMPARE(shared->inFlight(), ErpApiClient::maxInFlight);
    QCOMPARE(shared->waiting(), 2 * ErpApiClient::maxInFlight);
    // The user opens the second page while both wait: its requests go first, though made last.
    shared->setShownLane(QStringLiteral("basic.products"));
    for (auto &t : tasks)
        QVERIFY(QCoro::waitFor(t).ok());

    // The latest arrival of one lane is held against the earliest of the other, which demands that
    // every "/opened/" request comes before the first "/hidden/" one. Comparing single pairs would
    // let a mixed order pass.
    qint64 lastOpened = 0;
    qint64 firstHidden = std::numeric_limits<qint64>::max();
    for (const FakeRequest &r : server.requests()) {
        if (r.path.startsWith("/opened/"))
            lastOpened = std::max(lastOpened, r.atMs);
        if (r.path.startsWith("/hidden/"))
            firstHidden = std::min(firstHidden, r.atMs);
    }
    QVERIFY2(lastOpened < firstHidden, qPrintable(QStringLiteral("%1 %2").arg(lastOpened).arg(firstHidden)));
    // Changing the shown lane reorders the queue and neither loses nor repeats a request: three
    // full batches arrive.
    QCOMPARE(server.requests().size(), 3 * ErpApiClient::maxInFlight);
    QCOMPARE(shared->inFlight(), 0);
}

void TestErpApiClient::requestsOfAGoneLaneAreNotSent()
{
    // A page deleted while its requests wait (a store switch rebuilds every page): they are never sent.
    FakeServer server;
    echoPathsAfter(server, "/*", 200);
    auto shared = server.makeClient(5000, 20);
    std::vector<QCoro::Task<ApiResult>> busy;
    // All places are taken, so the page's two requests are certain to be still waiting when it is
    // deleted.
    for (int i = 0; i < ErpApiClient::maxInFlight; ++i)
        busy.push_back(shared->get(QStringLiteral("/busy/%1").arg(i)));
    // Made with new so that the test can end its life at a chosen moment, with its calls
    // unfinished.
    auto *page = new ErpApiClient(*shared, QStringLiteral("stock.overview"));
    auto first = page->get("/gone/1");
    auto second = page->post("/gone/2");
    delete page;
    // Asked for after the two of the deleted page. Once it is answered, they would have had their
    // turn if they were still in the queue.
    const ApiResult after = QCoro::waitFor(shared->get("/after"));
    QVERIFY(after.ok());
    // The calls outlive the client they were made on. They must still end, with a network error,
    // because a caller awaiting them would otherwise wait without end.
    for (auto *t : {&first, &second}) {
        const ApiResult r = QCoro::waitFor(*t);
        QVERIFY(!r.ok());
        QCOMPARE(r.error->kind, ApiErrorKind::network);
    }
    for (auto &t : busy)
        QVERIFY(QCoro::waitFor(t).ok());
    QCOMPARE(server.count("/gone/1") + server.count("/gone/2"), 0);
}

void TestErpApiClient::brokenSuccessIsAFailure_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("contentType");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("message");
    // Three texts for three stages: the body cannot be parsed, it can be but is a bare value, or
    // it is an object whose "data" is a bare value.
    const QString notJson = QStringLiteral("数据格式错误：响应内容不是有效的 JSON");
    const QString lone = QStringLiteral("数据格式错误：响应内容不是对象或列表");
    const QString badData = QStringLiteral("数据格式错误：data 不是对象或列表");
    // Valid JSON, but no object or list: never an empty list.
    QTest::newRow("null") << 200 << QByteArray("application/json") << QByteArray("null") << lone;
    QTest::newRow("a text") << 200 << QByteArray("application/json") << QByteArray("\"ok\"") << lone;
    QTest::newRow("a number") << 200 << QByteArray("application/json") << QByteArray("42") << lone;
    QTest::newRow("true") << 200 << QByteArray("application/json") << QByteArray("true") << lone;
    // This holds for reads. The same kind of "data" in answer to a POST is accepted, as
    // writesReadTheirDataAsTheyCome shows.
    QTest::newRow("data a text") << 200 << QByteArray("application/json") << QByteArray(R"({"data":"x"})") << badData;
    QTest::newRow("data a number") << 200 << QByteArray("application/json") << QByteArray(R"({"data":12})") << badData;
    QTest::newRow("data false") << 200 << QByteArray("application/json") << QByteArray(R"({"data":false})") << badData;
    QTest::newRow("text") << 200 << QByteArray("text/plain") << QByteArray("hello") << notJson;
    QTest::newRow("html") << 201 << QByteArray("text/html") << QByteArray("<html><body>ok</body></html>") << notJson;
    // The HTTP body is complete; it is the JSON inside that stops in the middle of a name. The
    // first, whole entry must not be handed out as a short list.
    QTest::newRow("cut short") << 200 << QByteArray("application/json")
                               << QByteArray(R"({"data":[{"id":1,"name":"馕"},{"id":2,"na)") << notJson;
    // The largest double is about 1.8e308, so 1e400 cannot be held. The answer is refused rather
    // than read with some other number in its place.
    QTest::newRow("number beyond a double")
        << 200 << QByteArray("application/json") << QByteArray(R"({"data":{"today_orders":1e400}})") << notJson;
    // Refused as it arrives, not read into memory whole.
    QTest::newRow("beyond the size cap") << 200 << QByteArray("application/json")
                                         << "{\"data\":\"" + QByteArray(ErpApiClient::maxAnswerBytes, 'x') + "\"}"
                                         << QStringLiteral(
                                                "服务器返回的数据超过 16 MB，已停止接收；请缩小查询范围后重试");
}

void TestErpApiClient::brokenSuccessIsAFailure()
{
    QFETCH(int, status);
    QFETCH(QByteArray, contentType);
    QFETCH(QByteArray, body);
    QFETCH(QString, message);
    FakeServer server;
    server.on("GET", "/x", [&](const FakeRequest &) { return FakeResponse::raw(body, contentType, status); });
    // The long limit is for the row beyond the size cap: its body is maxAnswerBytes plus the 11
    // characters around the filler, and a time-out would give another kind of error.
    auto client = server.makeClient(20000, 20);
    const ApiResult r = QCoro::waitFor(client->get("/x"));
    QVERIFY(!r.ok());
    QCOMPARE(r.error->kind, ApiErrorKind::unknown);
    QCOMPARE(r.error->userMessage(), message);
    // A GET is repeated after a 5xx or a lost connection, but not after a success that cannot be
    // read.
    QCOMPARE(server.count("/x"), 1);
}

void TestErpApiClient::writesReadTheirDataAsTheyCome()
{
    // A write's "data" is read by its caller as its own rule says; only a lone value is refused.
    FakeServer server;
    server.onJson("POST", "/x", QJsonObject{{"data", "CG-TEXT"}});
    // A bare text is refused for writes too, because it is neither an object nor a list and a
    // caller has no key to read.
    server.on("POST", "/y", [](const FakeRequest &) { return FakeResponse::raw("\"ok\"", "application/json"); });
    auto client = server.makeClient(2000, 20);
    const ApiResult x = QCoro::waitFor(client->post("/x"));
    QVERIFY(x.ok());
    QCOMPARE(x.data->value("data").toString(), QStringLiteral("CG-TEXT"));
    const ApiResult y = QCoro::waitFor(client->post("/y"));
    QVERIFY(!y.ok());
    // The server did answer, but not what it was asked: the write's outcome is unknown to the caller.
    QVERIFY(y.error->outcomeUnknown());
}

void TestErpApiClient::largeAnswerArrivesWhole()
{
    // Large answers are decoded away from the window's thread; what arrives is the same.
    QJsonArray rows;
    // The last row is number 19999, so checking the count and the last name shows that neither end
    // was lost on the way.
    for (int i = 0; i < 20000; ++i)
        rows.append(QJsonObject{{"id", i}, {"name", QStringLiteral("雪菊花茶 %1").arg(i)}, {"price", i * 0.5}});
    FakeServer server;
    server.onJson("GET", "/rows", QJsonObject{{"data", rows}, {"meta", QJsonObject{{"total", 20000}}}});
    auto client = server.makeClient(20000, 20);
    const ApiResult r = QCoro::waitFor(client->get("/rows"));
    QVERIFY(r.ok());
    const QList<QJsonObject> list = ErpApiClient::extractList(*r.data);
    QCOMPARE(list.size(), 20000);
    QCOMPARE(list.last().value("name").toString(), QStringLiteral("雪菊花茶 19999"));
    QCOMPARE(ErpApiClient::extractPagination(*r.data).total, 20000);
}

namespace {
// A Qt message handler is a plain function and cannot capture anything, so the collected lines and
// the previous handler have to live outside it.
QStringList g_apiLog;
QtMessageHandler g_previousHandler = nullptr;
void captureApiLog(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    // Messages of other categories go on to the handler that was there before, so the test
    // framework's own reporting still works during the capture.
    if (context.category && QByteArray(context.category).startsWith("erp.api"))
        g_apiLog << message;
    else if (g_previousHandler)
        g_previousHandler(type, context, message);
}

// Runs a few requests that carry a token, a store, a body and a query, and answers what the client logged.
QStringList logOfSomeRequests()
{
    FakeServer server;
    server.onJson("POST", "/products", QJsonObject{{"token", "answer-secret"}}, 201);
    server.onJson("GET", "/gone", QJsonObject{{"message", "no"}}, 404);
    // A dropped GET is repeated, so this one route accounts for three sends in the log.
    server.on("GET", "/drop", [](const FakeRequest &) { return FakeResponse::dropped(); });
    auto client = server.makeClient(2000, 10);
    client->setToken(QStringLiteral("token-secret-123"));
    client->setStoreId(5);
    // Two tests use this function and share the list; lines from an earlier run must not be
    // counted.
    g_apiLog.clear();
    g_previousHandler = qInstallMessageHandler(captureApiLog);
    QCoro::waitFor(client->post("/products", QJsonObject{{"password", "pw-secret"}}));
    QCoro::waitFor(client->get("/gone", {{"search", "query-secret"}}));
    QCoro::waitFor(client->get("/drop"));
    // Put back before the client and the server are destroyed, so whatever they log while closing
    // is not captured.
    qInstallMessageHandler(g_previousHandler);
    return g_apiLog;
}
} // namespace

void TestErpApiClient::logsNothingUnlessAsked()
{
    // Runs with no filter rule set by this program, which shows that the client's log is off
    // unless switched on.
    QCOMPARE(logOfSomeRequests(), QStringList());
}

void TestErpApiClient::logsOneLinePerSendWithoutSecrets()
{
    // The rule applies to the whole process, so it is taken back right after the requests and
    // before any check that could leave the function early.
    QLoggingCategory::setFilterRules(QStringLiteral("erp.api.debug=true"));
    const QStringList log = logOfSomeRequests();
    QLoggingCategory::setFilterRules(QString());
    // One line per send, not per call: one for the POST, one for the 404, which is not repeated,
    // and three for the dropped GET.
    QCOMPARE(log.size(), 5);
    // The third group is the status, or the kind of error when no answer came. The time is matched
    // but not captured, since it differs from run to run; the line is put together again without
    // it for the comparison.
    const QRegularExpression line(QStringLiteral(R"(^(GET|POST|PUT|DELETE) (/\S*) (\d{3}|\w+) \d+ ms attempt (\d)$)"));
    const QStringList expected{"POST /products 201 attempt 1", "GET /gone 404 attempt 1", "GET /drop network attempt 1",
                               "GET /drop network attempt 2", "GET /drop network attempt 3"};
    for (int i = 0; i < log.size(); ++i) {
        const QRegularExpressionMatch m = line.match(log[i]);
        QVERIFY2(m.hasMatch(), qPrintable(log[i]));
        QCOMPARE(QStringLiteral("%1 %2 %3 attempt %4").arg(m.captured(1), m.captured(2), m.captured(3), m.captured(4)),
                 expected[i]);
        // The token, the password, the query value and the answer all contain the word "secret",
        // so that one word covers them. "search" is the key of the query, which must be missing
        // along with its value.
        for (const char *secret : {"secret", "Bearer", "X-Store-Id", "search"})
            QVERIFY2(!log[i].contains(QLatin1String(secret), Qt::CaseInsensitive), qPrintable(log[i]));
    }
}

void TestErpApiClient::extractList_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("count");
    // Entries that are not objects are left out, so the bare 2 is not counted.
    QTest::newRow("data items with a number") << QByteArray(R"({"data":{"items":[{"id":1},2]}})") << 1;
    QTest::newRow("empty items") << QByteArray(R"({"items":[]})") << 0;
    QTest::newRow("neither") << QByteArray(R"({"x":1})") << 0;
    QTest::newRow("data array") << QByteArray(R"({"data":[{"id":1},{"id":2}]})") << 2;
    // A paged answer nests the list one level down, under a second "data" beside its total.
    QTest::newRow("paged data.data") << QByteArray(R"({"data":{"data":[{"id":1}],"total":1}})") << 1;
    QTest::newRow("list key") << QByteArray(R"({"data":{"list":[{"id":1},{"id":2},{"id":3}]}})") << 3;
    // A null "data" does not end the search: the list beside it is still found. The last row asks
    // the same one level further in.
    QTest::newRow("null data, top items") << QByteArray(R"({"data":null,"items":[{"id":1}]})") << 1;
    QTest::newRow("data not a list") << QByteArray(R"({"data":5})") << 0;
    QTest::newRow("null data inside") << QByteArray(R"({"data":{"data":null,"items":[{"id":9}]}})") << 1;
}

void TestErpApiClient::extractList()
{
    QFETCH(QByteArray, body);
    QFETCH(int, count);
    // An object without a list gives an empty list and not an error, so callers can loop over the
    // result without a check.
    QCOMPARE(ErpApiClient::extractList(QJsonDocument::fromJson(body).object()).size(), count);
}

void TestErpApiClient::extractPagination_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("current");
    QTest::addColumn<int>("last");
    QTest::addColumn<int>("total");
    QTest::newRow("meta beside data array")
        << QByteArray(R"({"data":[{"id":1}],"meta":{"current_page":2,"last_page":5,"total":93}})") << 2 << 5 << 93;
    // The defaults describe a single empty page: page 1 of 1 with a total of 0.
    QTest::newRow("empty") << QByteArray("{}") << 1 << 1 << 0;
    QTest::newRow("inside data") << QByteArray(R"({"data":{"data":[],"current_page":3,"last_page":4,"total":70}})") << 3
                                 << 4 << 70;
    QTest::newRow("meta inside data") << QByteArray(R"({"data":{"meta":{"current_page":1,"last_page":2,"total":21}}})")
                                      << 1 << 2 << 21;
    // Once "meta" is there it is the one place looked at, even when it is not an object: the total
    // of 3 beside it is not used and the defaults stand.
    QTest::newRow("meta not object") << QByteArray(R"({"meta":5,"total":3})") << 1 << 1 << 0;
    // Fractions are cut off, not rounded: 2.9 becomes 2 and 40.5 becomes 40.
    QTest::newRow("fraction truncated") << QByteArray(R"({"current_page":2.9,"last_page":3,"total":40.5})") << 2 << 3
                                        << 40;
    // Numbers written as texts are not converted, so "2", "3" and "9" leave all three defaults in
    // place.
    QTest::newRow("texts keep defaults") << QByteArray(R"({"current_page":"2","last_page":"3","total":"9"})") << 1 << 1
                                         << 0;
}

void TestErpApiClient::extractPagination()
{
    QFETCH(QByteArray, body);
    QFETCH(int, current);
    QFETCH(int, last);
    QFETCH(int, total);
    const ApiPagination p = ErpApiClient::extractPagination(QJsonDocument::fromJson(body).object());
    QCOMPARE(p.currentPage, current);
    QCOMPARE(p.lastPage, last);
    QCOMPARE(p.total, total);
}

void TestErpApiClient::exceptionTexts()
{
    // Without a status the text holds the kind alone; with one, as in fieldErrorsOf422, the number
    // follows after a slash.
    ApiException e{ApiErrorKind::network, QStringLiteral("Connection refused"), std::nullopt, std::nullopt};
    QCOMPARE(e.toString(), QStringLiteral("ApiException(network): Connection refused"));
    // Built by hand with an empty message, to reach the texts that depend on the kind alone.
    // Decoded answers normally bring a message, so these are the last resort.
    e = ApiException{ApiErrorKind::forbidden, QString(), 403, std::nullopt};
    QCOMPARE(e.userMessage(), QStringLiteral("没有操作权限"));
    e = ApiException{ApiErrorKind::validation, QString(), 422, std::nullopt};
    QCOMPARE(e.userMessage(), QStringLiteral("填写内容有误"));
    e = ApiException{ApiErrorKind::unknown, QString(), std::nullopt, std::nullopt};
    QCOMPARE(e.userMessage(), QStringLiteral("操作失败"));
}

void TestErpApiClient::outcomeUnknownOnlyWithoutARefusal_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("status"); // 0: none
    QTest::addColumn<bool>("unknown");
    QTest::newRow("time-out") << int(ApiErrorKind::timeout) << 0 << true;
    QTest::newRow("lost connection") << int(ApiErrorKind::network) << 0 << true;
    QTest::newRow("server failure") << int(ApiErrorKind::server) << 502 << true;
    // The status says the server accepted the request, yet the answer could not be read. The kind
    // alone does not decide: the 409 row has the same kind and is a refusal because of its status.
    QTest::newRow("unreadable success") << int(ApiErrorKind::unknown) << 200 << true;
    QTest::newRow("no status at all") << int(ApiErrorKind::unknown) << 0 << true;
    QTest::newRow("odd refusal") << int(ApiErrorKind::unknown) << 409 << false;
    QTest::newRow("validation") << int(ApiErrorKind::validation) << 422 << false;
    QTest::newRow("not found") << int(ApiErrorKind::notFound) << 404 << false;
    QTest::newRow("forbidden") << int(ApiErrorKind::forbidden) << 403 << false;
    QTest::newRow("signed out") << int(ApiErrorKind::unauthorized) << 401 << false;
    QTest::newRow("rate limited") << int(ApiErrorKind::rateLimited) << 429 << false;
}

void TestErpApiClient::outcomeUnknownOnlyWithoutARefusal()
{
    QFETCH(int, kind);
    QFETCH(int, status);
    QFETCH(bool, unknown);
    // The 0 of the table becomes an absent status, which is how an error without any HTTP answer
    // looks.
    const ApiException e{ApiErrorKind(kind), QString(), status ? std::optional<int>(status) : std::nullopt,
                         std::nullopt};
    QCOMPARE(e.outcomeUnknown(), unknown);
}

void TestErpApiClient::acceptedWritesCountWhatTheServerMayHaveTaken()
{
    FakeServer server;
    server.onJson("GET", "/items", QJsonObject{{"data", QJsonArray{}}});
    server.onJson("POST", "/items", QJsonObject{{"id", 1}});
    server.onJson("PUT", "/items/1", QJsonObject{});
    server.onJson("DELETE", "/items/1", QJsonObject{});
    server.onJson("POST", "/refused", QJsonObject{{"message", "名称已存在"}}, 422);
    server.onJson("POST", "/broken", QJsonObject{{"message", "内部错误"}}, 500);
    // A POST that succeeds but must not count: it renews the session and changes no record.
    server.onJson("POST", "/refresh", QJsonObject{{"token", "t2"}});
    auto client = server.makeClient(2000, 10);
    // A second client on the same connections and the same counter, used to show that the count
    // belongs to all lanes together.
    ErpApiClient lane(*client, QStringLiteral("basic.customers"));
    QCOMPARE(client->acceptedWrites(), quint64(0));
    // Reads, the token renewal and a refusal change nothing on the server.
    QVERIFY(QCoro::waitFor(client->get("/items")).ok());
    QVERIFY(QCoro::waitFor(client->post("/refresh")).ok());
    QVERIFY(!QCoro::waitFor(client->post("/refused")).ok());
    QCOMPARE(client->acceptedWrites(), quint64(0));
    // Every write taken counts once, on whichever lane it went, and every lane sees the one count.
    QVERIFY(QCoro::waitFor(lane.post("/items", QJsonObject{{"name", "a"}})).ok());
    QVERIFY(QCoro::waitFor(client->put("/items/1", QJsonObject{{"name", "b"}})).ok());
    QVERIFY(QCoro::waitFor(lane.del("/items/1")).ok());
    // The three are the POST and the DELETE sent on the lane and the PUT sent on the client
    // itself.
    QCOMPARE(client->acceptedWrites(), quint64(3));
    QCOMPARE(lane.acceptedWrites(), quint64(3));
    // A write whose outcome is unknown (a 5xx, sent once) may have been taken: it counts too.
    QVERIFY(!QCoro::waitFor(client->post("/broken")).ok());
    // The 422 above left the count alone because the server clearly refused it; the 500 leaves
    // that open, so it raises the count from 3 to 4.
    QCOMPARE(client->acceptedWrites(), quint64(4));
    QCOMPARE(server.count("/broken"), 1);
}

// Provides main() with an application object, which the event loop behind the network calls and
// waitFor needs. The class is declared in a source file and not in a header, so its generated
// meta-object code has to be included at the end.
QTEST_MAIN(TestErpApiClient)
#include "tst_erp_api_client.moc"
