/*
 * Sends WechatPayApi's calls to a FakeServer and compares both what reached the server and the
 * WechatPayResult that came back. An operation name passes through run() and call(), which pick
 * the method and block until its task ends, so one data table can cover different calls. The
 * expectations centre on money: a charge goes out once, and a lost or broken answer to it counts
 * as unknown, not as failed. The same trade state can mean different things to different calls, so
 * the queryNative, micropay and resync tables have to be read side by side. Each test builds its
 * own server and client, so no state passes between tests.
 */
#include "erp_core/api/erp_api_client.h"
#include "erp_core/api/wechat_pay_api.h"
#include "fake_server.h"

#include <QDateTime>
#include <QJsonArray>
#include <QRegularExpression>
#include <QSet>
#include <QtTest>

using namespace std::chrono_literals;

// addColumn and QFETCH pass table values through Qt's meta-type system, so the enum and the
// optional error kind are made known to it here.
Q_DECLARE_METATYPE(WechatPayState)
Q_DECLARE_METATYPE(std::optional<ApiErrorKind>)

class TestWechatPayApi : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test pairs slots by name: the one ending in _data fills the table first, then its partner
    // runs once for each row.
    void callsOnTheWire_data();
    void callsOnTheWire();
    void timeLimitsPerCall();
    void paidTest_data();
    void paidTest();
    void nativeAnswers();
    void queryNativeStates_data();
    void queryNativeStates();
    void closeNativeAnswersSuccessOnly();
    void micropayOutcomes_data();
    void micropayOutcomes();
    void resyncOutcomes_data();
    void resyncOutcomes();
    void outTradeNumbersAreApart();
};

namespace {
// The number handed to the calls that work on an existing order. It has 16 digits after the
// prefix, so looksFresh() rejects it, and a test cannot mistake it for a number the API made
// itself.
const QString kNumber = QStringLiteral("POSAPP1700000000000123");

// Every call as one kind of task, so a table can drive them; closeNative's truth value becomes paid or failed.
QCoro::Task<WechatPayResult> closeAsResult(WechatPayApi api, QString number)
{
    // Both parameters are taken by value because a coroutine copies them into its frame. They
    // therefore stay alive across this suspension, even when the caller passed temporaries.
    const bool ok = co_await api.closeNative(number);
    WechatPayResult r;
    r.state = ok ? WechatPayState::paid : WechatPayState::failed;
    r.outTradeNo = number;
    co_return r;
}

// Not a coroutine itself: it starts the chosen task and hands it back. A name that matches none of
// the branches ends in resync, so a misspelt op in a table would test the wrong call without an
// error here.
QCoro::Task<WechatPayResult> call(const WechatPayApi &api, const QString &op)
{
    // native and micropay share the same amount and description, so callsOnTheWire can check both
    // bodies with the same expected values.
    if (op == QLatin1String("native"))
        return api.native(QStringLiteral("销售单 8 件"), 99.5);
    if (op == QLatin1String("queryNative"))
        return api.queryNative(kNumber);
    if (op == QLatin1String("closeNative"))
        return closeAsResult(api, kNumber);
    if (op == QLatin1String("micropay"))
        return api.micropay(QStringLiteral("134567890123456789"), QStringLiteral("销售单 8 件"), 99.5);
    return api.resync(kNumber);
}

// waitFor spins an event loop until the task is done, so network events and timers go on running
// while the test stands still at this line. The api reference stays valid throughout for the same
// reason.
WechatPayResult run(const WechatPayApi &api, const QString &op)
{
    return QCoro::waitFor(call(api, op));
}

// The order matters: first the limit for the ordinary calls, then the one for the charge. Short
// values let the time-out cases finish in a fraction of a second instead of the 30 s and 60 s
// defaults.
WechatPayApi::Timing fast(int callMs = 300, int micropayMs = 300)
{
    return WechatPayApi::Timing{std::chrono::milliseconds(callMs), std::chrono::milliseconds(micropayMs)};
}

// Accepts a number made by the API: the prefix, 13 digits of milliseconds since the epoch and 10
// more digits, 29 characters in all. The expression is static, so it is compiled once although one
// test calls this 5000 times.
bool looksFresh(const QString &number)
{
    static const QRegularExpression re(QStringLiteral("^POSAPP[0-9]{13}[0-9]{10}$"));
    return re.match(number).hasMatch();
}
} // namespace

// The expected keys must be written in alphabetical order, because the test sorts the sent keys
// and compares whole lists. The last column counts all sends, the first one included: 3 means two
// repeats, 1 means none.
void TestWechatPayApi::callsOnTheWire_data()
{
    QTest::addColumn<QString>("op");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<int>("sendsOnTimeout");
    QTest::newRow("native") << "native"
                            << "/pos/wechat/native" << QStringList{"amount", "description", "out_trade_no"} << 3;
    QTest::newRow("queryNative") << "queryNative"
                                 << "/pos/wechat/native-query" << QStringList{"out_trade_no"} << 3;
    QTest::newRow("closeNative") << "closeNative"
                                 << "/pos/wechat/native-close" << QStringList{"out_trade_no"} << 3;
    // The one row with a single send. After a time-out nobody knows whether the customer was
    // charged, so a repeat could take the money twice.
    QTest::newRow("micropay") << "micropay"
                              << "/pos/wechat/micropay"
                              << QStringList{"amount", "auth_code", "description", "out_trade_no"} << 1;
    QTest::newRow("resync") << "resync"
                            << "/pos/wechat/query" << QStringList{"out_trade_no"} << 3;
}

void TestWechatPayApi::callsOnTheWire()
{
    QFETCH(QString, op);
    QFETCH(QString, path);
    QFETCH(QStringList, keys);
    QFETCH(int, sendsOnTimeout);

    FakeServer server;
    bool answer = true;
    // The flag is captured by reference, so the test can silence this route later without
    // registering it again.
    server.on("POST", path, [&answer](const FakeRequest &) {
        if (!answer) {
            FakeResponse r;
            r.neverAnswer = true;
            return r;
        }
        // An empty object is enough, since the first half of the test looks at the request and
        // ignores the result.
        return FakeResponse::json(QJsonObject{});
    });
    auto client = server.makeClient(5000, 20);
    WechatPayApi api(*client);
    api.setTiming(fast(250, 250));

    // Exactly one request is expected when the server answers at once, which shows that repeats
    // come from the time-out and not from the call itself.
    run(api, op);
    QCOMPARE(server.requests().size(), 1);
    const FakeRequest req = server.requests().first();
    QCOMPARE(req.method, QStringLiteral("POST"));
    QCOMPARE(req.path, path);
    const QJsonObject body = req.json();
    QStringList sent = body.keys();
    sent.sort();
    // Comparing the full list means that an unexpected extra field fails just as a missing one
    // does.
    QCOMPARE(sent, keys);
    if (body.contains("amount")) {
        // The amount has to travel as a JSON number, not as the text "99.5".
        QVERIFY(body.value("amount").isDouble());
        QCOMPARE(body.value("amount").toDouble(), 99.5);
        QCOMPARE(body.value("description").toString(), QStringLiteral("销售单 8 件"));
        // The creating calls are given no order number, so the API must have made one. Its value
        // cannot be predicted, hence only its form is checked.
        QVERIFY2(looksFresh(body.value("out_trade_no").toString()), qPrintable(body.value("out_trade_no").toString()));
    } else {
        QCOMPARE(body.value("out_trade_no").toString(), kNumber);
    }
    if (body.contains("auth_code"))
        QCOMPARE(body.value("auth_code").toString(), QStringLiteral("134567890123456789"));

    // Idempotent calls are sent again on time-outs (three sends in all); the charge never is.
    server.clearLog();
    // The log was emptied just before, so the count below covers this second run alone. With a
    // limit of 250 ms, a repeated call waits out three limits, and the charge one.
    answer = false;
    run(api, op);
    QCOMPARE(server.requests().size(), sendsOnTimeout);
    // A repeated send carries the same order number.
    for (const FakeRequest &r : server.requests())
        QCOMPARE(r.json(), server.requests().first().json());
}

void TestWechatPayApi::timeLimitsPerCall()
{
    // Answers after 400 ms: within the charge's limit, beyond the others'. The client's own default limit
    // (here 100 ms) is not the one these calls use.
    FakeServer server;
    // All five routes get the same slow answer, so any difference between the results comes from
    // the limits on the client's side.
    for (const char *path : {"/pos/wechat/native", "/pos/wechat/native-query", "/pos/wechat/native-close",
                             "/pos/wechat/micropay", "/pos/wechat/query"})
        server.on("POST", path, [](const FakeRequest &) {
            // The body says paid. A call that waited long enough would therefore report success,
            // and a failed state proves that it gave up first.
            return FakeResponse::json(QJsonObject{{"paid", true}, {"transaction_id", "4200001"}}).delayed(400);
        });
    auto client = server.makeClient(100, 20);
    WechatPayApi api(*client);
    // The 400 ms delay lies between the two limits: 200 ms is too short for the ordinary calls,
    // 1500 ms is ample for the charge. Swapping the arguments would turn each expectation below
    // around.
    api.setTiming(fast(200, 1500));

    const WechatPayResult charged = run(api, "micropay");
    QCOMPARE(charged.state, WechatPayState::paid);
    QCOMPARE(charged.transactionId, std::optional<QString>("4200001"));

    const WechatPayResult created = run(api, "native");
    QCOMPARE(created.state, WechatPayState::failed);
    QCOMPARE(created.errorKind, std::optional(ApiErrorKind::timeout));
    QCOMPARE(created.message, std::optional<QString>("请求超时，请稍后重试"));

    QCOMPARE(run(api, "queryNative").errorKind, std::optional(ApiErrorKind::timeout));
    // closeNative yields only a truth value, so a time-out shows up as failed and there is no
    // error kind to compare.
    QCOMPARE(run(api, "closeNative").state, WechatPayState::failed);
    QCOMPARE(run(api, "resync").errorKind, std::optional(ApiErrorKind::timeout));

    // The product's limits.
    QCOMPARE(WechatPayApi::Timing{}.callLimit, 30s);
    QCOMPARE(WechatPayApi::Timing{}.micropayLimit, 60s);
}

// Three fields can say paid: "paid" as JSON true, "trade_state" as the text success in any case,
// and "status" as either of these. Numbers such as 1 and the text "true" do not count, so a
// loosely typed answer is not taken for money received.
void TestWechatPayApi::paidTest_data()
{
    QTest::addColumn<QJsonObject>("answer");
    QTest::addColumn<bool>("paid");
    QTest::newRow("paid true") << QJsonObject{{"paid", true}} << true;
    QTest::newRow("paid text") << QJsonObject{{"paid", "true"}} << false;
    QTest::newRow("paid 1") << QJsonObject{{"paid", 1}} << false;
    QTest::newRow("trade_state lower") << QJsonObject{{"trade_state", "success"}} << true;
    QTest::newRow("trade_state upper") << QJsonObject{{"trade_state", "SUCCESS"}} << true;
    QTest::newRow("trade_state paying") << QJsonObject{{"trade_state", "USERPAYING"}} << false;
    QTest::newRow("status true") << QJsonObject{{"status", true}} << true;
    QTest::newRow("status text") << QJsonObject{{"status", "Success"}} << true;
    QTest::newRow("status 1") << QJsonObject{{"status", 1}} << false;
    QTest::newRow("status false") << QJsonObject{{"status", false}, {"trade_state", "NOTPAY"}} << false;
    QTest::newRow("nothing") << QJsonObject{} << false;
    // Only the top level is read: a true value inside "data" leaves the result unpaid.
    QTest::newRow("wrapped") << QJsonObject{{"data", QJsonObject{{"paid", true}}}} << false;
}

void TestWechatPayApi::paidTest()
{
    QFETCH(QJsonObject, answer);
    QFETCH(bool, paid);
    QCOMPARE(WechatPayApi::readPaid(answer), paid);
}

void TestWechatPayApi::nativeAnswers()
{
    FakeServer server;
    QJsonObject answer;
    // The answer is captured by reference, so assigning a new object to it changes what the next
    // run gets.
    server.on("POST", "/pos/wechat/native", [&answer](const FakeRequest &) { return FakeResponse::json(answer); });
    auto client = server.makeClient(2000, 20);
    WechatPayApi api(*client);

    // No number of its own: the one made here; the SVG before the data URL.
    answer = QJsonObject{{"qr_svg", "<svg/>"}, {"qr_data_url", "data:image/png;base64,AAAA"}, {"message", "请扫码"}};
    WechatPayResult r = run(api, "native");
    QCOMPARE(r.state, WechatPayState::waiting);
    // The number in the result must be the very one that was sent, or a later query would ask for
    // an order the server does not know.
    QCOMPARE(r.outTradeNo, server.requests().last().json().value("out_trade_no").toString());
    QCOMPARE(r.qr, std::optional<QString>("<svg/>"));
    QCOMPARE(r.message, std::optional<QString>("请扫码"));
    QCOMPARE(r.errorKind, std::nullopt);

    // The server's own number wins; an empty SVG is no code, the data URL stands in.
    answer = QJsonObject{{"out_trade_no", "SRV-77"}, {"qr_svg", ""}, {"qr_data_url", "data:image/png;base64,AAAA"}};
    r = run(api, "native");
    QCOMPARE(r.outTradeNo, QStringLiteral("SRV-77"));
    QCOMPARE(r.qr, std::optional<QString>("data:image/png;base64,AAAA"));
    QCOMPARE(r.message, std::nullopt);

    // Neither code, and a number that is not a text.
    answer = QJsonObject{{"out_trade_no", 123}, {"qr_svg", QJsonValue()}};
    // The numeric 123 is not turned into the text "123"; the API falls back to its own number. A
    // null SVG with no data URL leaves qr unset, yet the order still counts as waiting, because
    // the request itself succeeded.
    r = run(api, "native");
    QCOMPARE(r.state, WechatPayState::waiting);
    QVERIFY(looksFresh(r.outTradeNo));
    QCOMPARE(r.qr, std::nullopt);

    // Two orders never share a number.
    const QString first = run(api, "native").outTradeNo;
    QVERIFY(run(api, "native").outTradeNo != first);

    // The handler above answers with the default status, so it is removed to make way for a fixed
    // 422.
    server.clearRoutes();
    server.onJson("POST", "/pos/wechat/native", QJsonObject{{"message", "商户号未开通 Native 支付"}}, 422);
    r = run(api, "native");
    QCOMPARE(r.state, WechatPayState::failed);
    QCOMPARE(r.message, std::optional<QString>("商户号未开通 Native 支付"));
    QCOMPARE(r.errorKind, std::optional(ApiErrorKind::validation));
    // A refused order still reports the number it was sent under, so the caller can name the
    // attempt.
    QCOMPARE(r.outTradeNo, server.requests().last().json().value("out_trade_no").toString());
}

// Payment is judged before closing, and closing before waiting. An answer that is neither paid nor
// closed keeps the order open.
void TestWechatPayApi::queryNativeStates_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QJsonObject>("answer");
    QTest::addColumn<WechatPayState>("state");
    QTest::addColumn<QString>("message"); // "-" for none
    QTest::addColumn<QString>("transactionId");

    QTest::newRow("paid") << 200 << QJsonObject{{"trade_state", "success"}, {"transaction_id", "4200009"}}
                          << WechatPayState::paid << "-"
                          << "4200009";
    QTest::newRow("paid beats closed") << 200 << QJsonObject{{"paid", true}, {"closed", true}} << WechatPayState::paid
                                       << "-"
                                       << "-";
    // A closed order without text gets a default message. The next row shows that the server's own
    // text takes its place when there is one.
    QTest::newRow("closed") << 200 << QJsonObject{{"closed", true}} << WechatPayState::closed << "订单已关闭"
                            << "-";
    QTest::newRow("closed with text") << 200 << QJsonObject{{"closed", true}, {"message", "订单已超时关闭"}}
                                      << WechatPayState::closed << "订单已超时关闭"
                                      << "-";
    QTest::newRow("closed not true") << 200 << QJsonObject{{"closed", 1}} << WechatPayState::waiting << "-"
                                     << "-";
    QTest::newRow("waiting") << 200 << QJsonObject{{"trade_state", "NOTPAY"}, {"message", "等待顾客付款"}}
                             << WechatPayState::waiting << "等待顾客付款"
                             << "-";
    // A query that did not get through says nothing about the payment, so the state stays waiting
    // and polling can go on. The error kind is what tells this row from a real waiting answer.
    QTest::newRow("failed query still waits")
        << 503 << QJsonObject{} << WechatPayState::waiting << "服务暂时不可用，请稍后重试"
        << "-";
}

void TestWechatPayApi::queryNativeStates()
{
    QFETCH(int, status);
    QFETCH(QJsonObject, answer);
    QFETCH(WechatPayState, state);
    QFETCH(QString, message);
    QFETCH(QString, transactionId);
    FakeServer server;
    server.onJson("POST", "/pos/wechat/native-query", answer, status);
    auto client = server.makeClient(2000, 10);
    WechatPayApi api(*client);
    const WechatPayResult r = run(api, "queryNative");
    QCOMPARE(r.state, state);
    QCOMPARE(r.outTradeNo, kNumber);
    // The dash marks an unset optional. This works because no row expects a dash as real text.
    QCOMPARE(r.message.value_or("-"), message);
    QCOMPARE(r.transactionId.value_or("-"), transactionId);
    // Of the rows above only the 503 meets this condition, so it is the only one that must carry
    // an error kind; a closed order is not an error.
    QCOMPARE(r.errorKind.has_value(), status >= 300);
}

void TestWechatPayApi::closeNativeAnswersSuccessOnly()
{
    FakeServer server;
    int status = 200;
    // The body says closed under every status. As the result is true for 200 and false for 404 and
    // 500, it must follow the HTTP status and not the body.
    server.on("POST", "/pos/wechat/native-close", [&status](const FakeRequest &) {
        return FakeResponse::json(QJsonObject{{"closed", true}}, status);
    });
    auto client = server.makeClient(2000, 10);
    WechatPayApi api(*client);
    QVERIFY(QCoro::waitFor(api.closeNative(kNumber)));
    status = 404;
    QVERIFY(!QCoro::waitFor(api.closeNative(kNumber)));
    status = 500;
    QVERIFY(!QCoro::waitFor(api.closeNative(kNumber)));
}

// The outcomes fall into three groups. A clear refusal is failed, a customer still busy is
// waiting, and a lost or broken answer is unknown, because the money may have been taken all the
// same.
void TestWechatPayApi::micropayOutcomes_data()
{
    QTest::addColumn<int>("status"); // 0: no answer in time; -1: the connection drops
    QTest::addColumn<QJsonObject>("answer");
    QTest::addColumn<WechatPayState>("state");
    QTest::addColumn<QString>("message"); // "-" for none
    QTest::addColumn<std::optional<ApiErrorKind>>("kind");
    QTest::addColumn<bool>("serverNumber");

    // The server's text is dropped once the charge is paid, hence the dash although the answer
    // carries a message. Its order number, on the other hand, replaces the one that was sent.
    QTest::newRow("paid") << 200
                          << QJsonObject{{"paid", true},
                                         {"transaction_id", "4200002024061200001"},
                                         {"out_trade_no", "SRV-1"},
                                         {"message", "已支付"}}
                          << WechatPayState::paid << "-" << std::optional<ApiErrorKind>() << true;
    QTest::newRow("declined, no text") << 200 << QJsonObject{{"paid", false}} << WechatPayState::failed << "收款未成功"
                                       << std::optional<ApiErrorKind>() << false;
    QTest::newRow("declined with text") << 200 << QJsonObject{{"trade_state", "PAYERROR"}, {"message", "余额不足"}}
                                        << WechatPayState::failed << "余额不足" << std::optional<ApiErrorKind>()
                                        << false;
    // Not declined: the customer is entering the password, so the charge may still go through.
    QTest::newRow("still paying") << 200
                                  << QJsonObject{{"trade_state", "USERPAYING"}, {"message", "需要用户输入支付密码"}}
                                  << WechatPayState::waiting << "需要用户输入支付密码" << std::optional<ApiErrorKind>()
                                  << false;
    // A 422 means the server turned the request down, so this is a definite failure, unlike the
    // 502 below.
    QTest::newRow("code refused") << 422 << QJsonObject{{"message", "付款码已失效，请刷新"}} << WechatPayState::failed
                                  << "付款码已失效，请刷新" << std::optional(ApiErrorKind::validation) << false;
    QTest::newRow("server failure: unknown")
        << 502 << QJsonObject{} << WechatPayState::unknown << "服务暂时不可用，请稍后重试"
        << std::optional(ApiErrorKind::server) << false;
    QTest::newRow("time-out: unknown") << 0 << QJsonObject{} << WechatPayState::unknown << "请求超时，请稍后重试"
                                       << std::optional(ApiErrorKind::timeout) << false;
    // The body would say paid, but the connection breaks before it is complete. A partial answer
    // must not count as proof in either direction.
    QTest::newRow("dropped: unknown") << -1 << QJsonObject{{"paid", true}} << WechatPayState::unknown
                                      << "网络连接失败，请检查网络后重试" << std::optional(ApiErrorKind::network)
                                      << false;
}

void TestWechatPayApi::micropayOutcomes()
{
    QFETCH(int, status);
    QFETCH(QJsonObject, answer);
    QFETCH(WechatPayState, state);
    QFETCH(QString, message);
    QFETCH(std::optional<ApiErrorKind>, kind);
    QFETCH(bool, serverNumber);
    FakeServer server;
    server.on("POST", "/pos/wechat/micropay", [&](const FakeRequest &) {
        // 0 and -1 are not HTTP statuses, so the response is built with 200 and the two flags
        // below produce the fault. Only one flag can be set for a row.
        FakeResponse r = FakeResponse::json(answer, status > 0 ? status : 200);
        r.neverAnswer = status == 0;
        r.dropMidBody = status == -1;
        return r;
    });
    auto client = server.makeClient(2000, 10);
    WechatPayApi api(*client);
    // Bounds the row in which the server stays silent: the call gives up after 300 ms and not
    // after the client's 2000 ms.
    api.setTiming(fast(300, 300));
    const WechatPayResult r = run(api, "micropay");
    QCOMPARE(r.state, state);
    QCOMPARE(r.message.value_or("-"), message);
    QCOMPARE(r.errorKind, kind);
    // Without a number from the server, the result must name the one in the request. That also
    // holds for the unknown outcomes, where resync needs it to find the charge again.
    QCOMPARE(r.outTradeNo, serverNumber ? QStringLiteral("SRV-1")
                                        : server.requests().first().json().value("out_trade_no").toString());
    if (state == WechatPayState::paid)
        QCOMPARE(r.transactionId, std::optional<QString>("4200002024061200001"));
    // Whatever happened, the charge was asked for once.
    QCOMPARE(server.requests().size(), 1);
}

// The states are read differently from the other calls. NOTPAY is waiting for queryNative but
// closed here, and PAYERROR is failed for micropay but closed here.
void TestWechatPayApi::resyncOutcomes_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QJsonObject>("answer");
    QTest::addColumn<WechatPayState>("state");
    QTest::addColumn<QString>("message");
    QTest::newRow("paid") << 200 << QJsonObject{{"status", "SUCCESS"}, {"transaction_id", "42"}} << WechatPayState::paid
                          << "-";
    QTest::newRow("not yet") << 200 << QJsonObject{{"trade_state", "USERPAYING"}, {"message", "顾客正在输入密码"}}
                             << WechatPayState::waiting << "顾客正在输入密码";
    // Only a definite end settles a payment unpaid; a state that does not say stays open.
    QTest::newRow("not paid") << 200 << QJsonObject{{"trade_state", "NOTPAY"}} << WechatPayState::closed << "-";
    QTest::newRow("closed") << 200 << QJsonObject{{"closed", true}, {"message", "订单已关闭"}} << WechatPayState::closed
                            << "订单已关闭";
    QTest::newRow("revoked, any case") << 200 << QJsonObject{{"trade_state", "revoked"}} << WechatPayState::closed
                                       << "-";
    QTest::newRow("failed") << 200 << QJsonObject{{"trade_state", "PAYERROR"}} << WechatPayState::closed << "-";
    QTest::newRow("status failed") << 200 << QJsonObject{{"status", "FAILED"}} << WechatPayState::closed << "-";
    // The same answer makes micropay report failed. A resync wants a named end state before it
    // gives a payment up, so a bare false keeps it open.
    QTest::newRow("no state said") << 200 << QJsonObject{{"paid", false}} << WechatPayState::waiting << "-";
    // A check that failed tells nothing: never a failure of the payment.
    QTest::newRow("check failed") << 500 << QJsonObject{} << WechatPayState::unknown << "服务暂时不可用，请稍后重试";
    // Even a 404 leaves the payment unknown: the check was refused, which does not prove that no
    // money moved.
    QTest::newRow("check refused") << 404 << QJsonObject{} << WechatPayState::unknown << "数据不存在或已被删除";
}

void TestWechatPayApi::resyncOutcomes()
{
    QFETCH(int, status);
    QFETCH(QJsonObject, answer);
    QFETCH(WechatPayState, state);
    QFETCH(QString, message);
    FakeServer server;
    server.onJson("POST", "/pos/wechat/query", answer, status);
    auto client = server.makeClient(2000, 10);
    WechatPayApi api(*client);
    const WechatPayResult r = run(api, "resync");
    QCOMPARE(r.state, state);
    // The result carries the number that was asked about, although none of the answers in the
    // table contains one.
    QCOMPARE(r.outTradeNo, kNumber);
    QCOMPARE(r.message.value_or("-"), message);
    if (state == WechatPayState::paid)
        QCOMPARE(r.transactionId, std::optional<QString>("42"));
}

void TestWechatPayApi::outTradeNumbersAreApart()
{
    // Taken before the first number is made and again after the last, so the time stamp inside any
    // of them must lie between the two.
    const qint64 before = QDateTime::currentMSecsSinceEpoch();
    QSet<QString> seen;
    for (int i = 0; i < 5000; ++i) {
        const QString n = WechatPayApi::newOutTradeNo();
        QVERIFY2(looksFresh(n), qPrintable(n));
        // WeChat Pay allows at most 32 characters in an order number. The pattern gives 6 + 13 +
        // 10 = 29.
        QVERIFY(n.size() <= 32);
        seen.insert(n);
    }
    const qint64 after = QDateTime::currentMSecsSinceEpoch();
    // Thousands in a few milliseconds, none twice.
    QCOMPARE(seen.size(), 5000);
    // A QSet has no fixed order, so this picks an arbitrary number, which is fine because the time
    // bounds hold for all of them. Position 6 skips the prefix, and the next 13 digits are the
    // milliseconds.
    const qint64 stamp = seen.begin()->mid(6, 13).toLongLong();
    QVERIFY(stamp >= before && stamp <= after);
}

// The guiless main creates a QCoreApplication, so the test runs without a display. The moc include
// below is needed because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestWechatPayApi)
#include "tst_wechat_pay_api.moc"
