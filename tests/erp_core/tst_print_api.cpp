/*
 * Exercises the printing layer from its value types up to whole HTTP exchanges. The first tests
 * check paper sizes, printer records and channels without a network. The others register canned
 * answers on a local FakeServer, get a client from it, and let QCoro::waitFor run the event loop
 * until the PrintApi coroutine finishes. They then check the parsed result and, in several cases,
 * the requests the server recorded. Each of these tests builds its own server before its client,
 * so recorded requests start empty and the client is destroyed first.
 */
#include "erp_core/api/erp_api_client.h"
#include "erp_core/print/print_api.h"
#include "fake_server.h"

#include <QJsonArray>
#include <QtTest>

// Test columns hold their values through Qt's metatype system, which is how these types travel
// from addColumn to QFETCH.
Q_DECLARE_METATYPE(ErpPaperSize)
Q_DECLARE_METATYPE(ErpPrintChannel)

class TestPrintApi : public QObject
{
    Q_OBJECT

private slots:
    void paperSizes();
    void paperFromCode_data();
    void paperFromCode();
    void printerFromJson_data();
    void printerFromJson();
    void serverPushed();
    void printersOverHttp_data();
    void printersOverHttp();
    void printersFailure();
    void receiptUrl_data();
    void receiptUrl();
    void receiptUrlRequest();
    void pushAnswers_data();
    void pushAnswers();
    void pushIsSentOnce_data();
    void pushIsSentOnce();
};

// Fixes the order of all() as well as the texts: the three lists are filled in one pass, so entry
// i of each belongs to the same paper. receiptUrlRequest relies on the same order.
void TestPrintApi::paperSizes()
{
    const QList<ErpPaperSize> all = ErpPaperSize::all();
    QStringList codes, labels, hints;
    for (const ErpPaperSize p : all) {
        codes << p.code();
        labels << p.label();
        hints << p.deviceHint();
    }
    QCOMPARE(codes, (QStringList{"58mm", "80mm", "241x140", "A4", "A5"}));
    QCOMPARE(labels, (QStringList{"58mm 热敏小票", "80mm 热敏小票", "241×140 针式多联", "A4 普通纸", "A5 普通纸"}));
    QCOMPARE(hints, (QStringList{"热敏小票机", "热敏小票机", "针式打印机", "激光 / 喷墨打印机", "激光 / 喷墨打印机"}));
    QVERIFY(ErpPaperSize(ErpPaperSize::thermal58).thermal() && ErpPaperSize(ErpPaperSize::thermal80).thermal());
    QVERIFY(!ErpPaperSize(ErpPaperSize::dotMatrix).thermal() && !ErpPaperSize(ErpPaperSize::a5).thermal());
    QCOMPARE(ErpPaperSize(ErpPaperSize::dotMatrix).widthMm(), 241.0);
    QCOMPARE(ErpPaperSize(ErpPaperSize::dotMatrix).heightMm(), 140.0);
    QCOMPARE(ErpPaperSize(ErpPaperSize::thermal80).heightMm(), 0.0); // a roll
    QCOMPARE(ErpPaperSize(ErpPaperSize::a4).widthMm(), 210.0);
    // Sizes are for upright sheets, so the height of A5 equals the width of A4, 210 mm.
    QCOMPARE(ErpPaperSize(ErpPaperSize::a5).heightMm(), 210.0);
}

// Matching is exact, and anything unrecognised falls back to 80mm. Lower case, a leading blank and
// the sign × in place of the letter x each count as unrecognised.
void TestPrintApi::paperFromCode_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<ErpPaperSize>("paper");
    QTest::newRow("A4") << "A4" << ErpPaperSize(ErpPaperSize::a4);
    QTest::newRow("a4 lower case") << "a4" << ErpPaperSize(ErpPaperSize::thermal80);
    QTest::newRow("58mm") << "58mm" << ErpPaperSize(ErpPaperSize::thermal58);
    QTest::newRow("dot matrix, letter x") << "241x140" << ErpPaperSize(ErpPaperSize::dotMatrix);
    QTest::newRow("dot matrix, sign ×") << "241×140" << ErpPaperSize(ErpPaperSize::thermal80);
    QTest::newRow("padded") << " A5" << ErpPaperSize(ErpPaperSize::thermal80);
    QTest::newRow("empty") << "" << ErpPaperSize(ErpPaperSize::thermal80);
}

void TestPrintApi::paperFromCode()
{
    QFETCH(QString, code);
    QFETCH(ErpPaperSize, paper);
    QCOMPARE(ErpPaperSize::fromCode(code), paper);
}

void TestPrintApi::printerFromJson_data()
{
    QTest::addColumn<QJsonObject>("json");
    QTest::addColumn<QString>("name");
    QTest::addColumn<ErpPrintChannel>("channel");
    QTest::addColumn<ErpPaperSize>("paper");
    QTest::addColumn<bool>("isDefault");
    QTest::addColumn<bool>("isActive");
    // The fallback paper, expected wherever a row gives no paper or an unknown one.
    const ErpPaperSize p80 = ErpPaperSize::thermal80;
    // Shows the defaults: with neither type nor form the channel is local, the paper 80mm, and the
    // printer is active but not the default one.
    QTest::newRow("name only") << QJsonObject{{"name", "前台"}} << "前台" << ErpPrintChannel(ErpPrintChannel::local)
                               << p80 << false << true;
    // The form laser alone would give the browser channel, as a later row shows, but a recognised
    // type is decided first.
    QTest::newRow("type wins over form")
        << QJsonObject{{"name", "飞云"}, {"type", "feiyun"}, {"form", "laser"}, {"paper", "58mm"}} << "飞云"
        << ErpPrintChannel(ErpPrintChannel::cloud) << ErpPaperSize(ErpPaperSize::thermal58) << false << true;
    QTest::newRow("yilianyun") << QJsonObject{{"type", "yilianyun"}, {"is_default", true}} << "打印机"
                               << ErpPrintChannel(ErpPrintChannel::cloud) << p80 << true << true;
    QTest::newRow("wifi") << QJsonObject{{"type", "wifi"}} << "打印机" << ErpPrintChannel(ErpPrintChannel::network)
                          << p80 << false << true;
    QTest::newRow("network") << QJsonObject{{"type", "network"}, {"form", "dot"}} << "打印机"
                             << ErpPrintChannel(ErpPrintChannel::network) << p80 << false << true;
    // An unrecognised type does not settle the channel, so the form is consulted: dot leads to
    // browser.
    QTest::newRow("other type, dot form")
        << QJsonObject{{"type", "usb"}, {"form", "dot"}, {"paper", "241x140"}} << "打印机"
        << ErpPrintChannel(ErpPrintChannel::browser) << ErpPaperSize(ErpPaperSize::dotMatrix) << false << true;
    QTest::newRow("laser") << QJsonObject{{"form", "laser"}, {"paper", "A4"}} << "打印机"
                           << ErpPrintChannel(ErpPrintChannel::browser) << ErpPaperSize(ErpPaperSize::a4) << false
                           << true;
    // Both texts differ from the known ones only in case, so neither matches and the channel ends
    // as local.
    QTest::newRow("type compared exactly") << QJsonObject{{"type", "Network"}, {"form", "Laser"}} << "打印机"
                                           << ErpPrintChannel(ErpPrintChannel::local) << p80 << false << true;
    // Only real booleans change the flags. The number 0 is not false, so the printer stays active,
    // and the number 1 is not true, so it is not the default.
    QTest::newRow("is_active 0 stays") << QJsonObject{{"is_active", 0}, {"is_default", 1}} << "打印机"
                                       << ErpPrintChannel(ErpPrintChannel::local) << p80 << false << true;
    QTest::newRow("is_active false") << QJsonObject{{"is_active", false}} << "打印机"
                                     << ErpPrintChannel(ErpPrintChannel::local) << p80 << false << false;
    // A numeric name is converted to text, while a null paper is treated like a missing one.
    QTest::newRow("null name, number name") << QJsonObject{{"name", 8101}, {"paper", QJsonValue()}} << "8101"
                                            << ErpPrintChannel(ErpPrintChannel::local) << p80 << false << true;
    // A null name gets the same placeholder as a missing one, and a4 in lower case falls back to
    // 80mm.
    QTest::newRow("null name") << QJsonObject{{"name", QJsonValue()}, {"paper", "a4"}} << "打印机"
                               << ErpPrintChannel(ErpPrintChannel::local) << p80 << false << true;
}

void TestPrintApi::printerFromJson()
{
    QFETCH(QJsonObject, json);
    QFETCH(QString, name);
    QFETCH(ErpPrintChannel, channel);
    QFETCH(ErpPaperSize, paper);
    QFETCH(bool, isDefault);
    QFETCH(bool, isActive);
    const ErpPrinter p = ErpPrinter::fromJson(json);
    QCOMPARE(p.name, name);
    QCOMPARE(p.channel, channel);
    QCOMPARE(p.paper, paper);
    QCOMPARE(p.isDefault, isDefault);
    QCOMPARE(p.isActive, isActive);
}

// A printer is server-pushed only if it is active and its channel is cloud or network; both
// conditions are checked separately here.
void TestPrintApi::serverPushed()
{
    auto printer = [](ErpPrintChannel channel, bool active) {
        ErpPrinter p;
        p.channel = channel;
        p.isActive = active;
        return p;
    };
    QVERIFY(printer(ErpPrintChannel::cloud, true).serverPushed());
    QVERIFY(printer(ErpPrintChannel::network, true).serverPushed());
    QVERIFY(!printer(ErpPrintChannel::cloud, false).serverPushed());
    QVERIFY(!printer(ErpPrintChannel::local, true).serverPushed());
    QVERIFY(!printer(ErpPrintChannel::browser, true).serverPushed());
    QStringList labels;
    // Joining code and label in one string checks their pairing and the order of all() in a single
    // comparison.
    for (const ErpPrintChannel c : ErpPrintChannel::all())
        labels << c.code() + QLatin1Char(':') + c.label();
    QCOMPARE(labels, (QStringList{"cloud:云打印机", "network:网口热敏机", "local:本地 USB / 串口",
                                  "browser:系统打印（A4 / 针式）"}));
}

void TestPrintApi::printersOverHttp_data()
{
    // Four entries, of which two survive: the one with is_active false is dropped and the plain
    // text is skipped. The last stays because its 0 is not the boolean false.
    const QJsonArray list{QJsonObject{{"name", "收银台"}, {"type", "network"}, {"is_default", true}},
                          QJsonObject{{"name", "仓库针式"}, {"form", "dot"}, {"is_active", false}}, "not a printer",
                          QJsonObject{{"name", "云打印"}, {"type", "yilianyun"}, {"is_active", 0}}};
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QStringList>("names");
    const QStringList kept{"收银台", "云打印"};
    QTest::newRow("data.items") << QJsonDocument(QJsonObject{{"data", QJsonObject{{"items", list}}}}).toJson() << kept;
    QTest::newRow("data list") << QJsonDocument(QJsonObject{{"data", list}}).toJson() << kept;
    QTest::newRow("bare list") << QJsonDocument(list).toJson() << kept;
    // A null data does not hide the list; the reader goes on to the items beside it.
    QTest::newRow("items beside") << QJsonDocument(QJsonObject{{"items", list}, {"data", QJsonValue()}}).toJson()
                                  << kept;
    // An object without items gives an empty list and no error, and so does an empty body.
    QTest::newRow("data without items") << QJsonDocument(QJsonObject{{"data", QJsonObject{{"list", list}}}}).toJson()
                                        << QStringList{};
    QTest::newRow("empty body") << QByteArray() << QStringList{};
}

void TestPrintApi::printersOverHttp()
{
    QFETCH(QByteArray, body);
    QFETCH(QStringList, names);
    FakeServer server;
    // The body is captured by value, so the handler owns its copy when the server calls it later
    // from the event loop.
    server.on("GET", "/system/printers",
              [body](const FakeRequest &) { return FakeResponse::raw(body, "application/json"); });
    auto client = server.makeClient();
    // The temporary PrintApi lives until the end of the full expression, which covers the whole
    // wait; storing the task and awaiting it in a later statement would outlive it.
    const ErpPrinterList r = QCoro::waitFor(PrintApi(*client).printers());
    QCOMPARE(r.error, std::nullopt);
    QStringList got;
    for (const ErpPrinter &p : r.printers)
        got << p.name;
    QCOMPARE(got, names);
    QCOMPARE(server.requests().size(), 1);
    QCOMPARE(server.requests().first().method, QStringLiteral("GET"));
}

// For a 403 the server's own message reaches the user. The 404 row of receiptUrl_data differs:
// there a fixed text replaces it.
void TestPrintApi::printersFailure()
{
    FakeServer server;
    server.onJson("GET", "/system/printers", QJsonObject{{"message", "没有打印机权限"}}, 403);
    auto client = server.makeClient();
    const ErpPrinterList r = QCoro::waitFor(PrintApi(*client).printers());
    QCOMPARE(r.error, std::optional<QString>("没有打印机权限"));
    QVERIFY(r.printers.isEmpty());
}

void TestPrintApi::receiptUrl_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QJsonObject>("answer");
    QTest::addColumn<QString>("url");   // "-" for none
    QTest::addColumn<QString>("error"); // "-" for none
    const QString signedUrl = QStringLiteral("https://erp.tarvic.cn/r/42?paper=58mm&sig=ab12");
    const QString none = QStringLiteral("未取到打印链接");
    QTest::newRow("https") << 200 << QJsonObject{{"data", QJsonObject{{"url", signedUrl}}}} << signedUrl << "-";
    QTest::newRow("http") << 200 << QJsonObject{{"data", QJsonObject{{"url", "http://192.168.1.5/r/42"}}}}
                          << "http://192.168.1.5/r/42"
                          << "-";
    // The scheme is compared without regard to case, but the address is returned exactly as
    // received, not in the lower-case form QUrl would produce.
    QTest::newRow("upper-case scheme") << 200 << QJsonObject{{"data", QJsonObject{{"url", "HTTPS://x.example/r"}}}}
                                       << "HTTPS://x.example/r"
                                       << "-";
    QTest::newRow("empty") << 200 << QJsonObject{{"data", QJsonObject{{"url", ""}}}} << "-" << none;
    QTest::newRow("null") << 200 << QJsonObject{{"data", QJsonObject{{"url", QJsonValue()}}}} << "-" << none;
    // The address must be inside data. Push answers are more lenient and may also be unwrapped.
    QTest::newRow("top level only") << 200 << QJsonObject{{"url", signedUrl}} << "-" << none;
    // Refused by the client already: a "data" that is a text is no record.
    QTest::newRow("data not an object") << 200 << QJsonObject{{"data", signedUrl}} << "-"
                                        << QStringLiteral("数据格式错误：data 不是对象或列表");
    // Only web pages go to the browser.
    QTest::newRow("javascript") << 200 << QJsonObject{{"data", QJsonObject{{"url", "javascript:alert(1)"}}}} << "-"
                                << none;
    QTest::newRow("file") << 200 << QJsonObject{{"data", QJsonObject{{"url", "file:///etc/passwd"}}}} << "-" << none;
    QTest::newRow("other scheme") << 200 << QJsonObject{{"data", QJsonObject{{"url", "smb://host/share/r.exe"}}}} << "-"
                                  << none;
    // A relative address has no scheme, and the next one has a scheme but no host; both are
    // rejected with the same message as an empty address.
    QTest::newRow("relative") << 200 << QJsonObject{{"data", QJsonObject{{"url", "/r/42?sig=1"}}}} << "-" << none;
    QTest::newRow("no host") << 200 << QJsonObject{{"data", QJsonObject{{"url", "https:///r/42"}}}} << "-" << none;
    QTest::newRow("sale missing") << 404 << QJsonObject{{"message", "销售单不存在"}} << "-"
                                  << "数据不存在或已被删除";
}

void TestPrintApi::receiptUrl()
{
    QFETCH(int, status);
    QFETCH(QJsonObject, answer);
    QFETCH(QString, url);
    QFETCH(QString, error);
    FakeServer server;
    // The asterisk stands for the sale number, 42 in the call below.
    server.onJson("GET", "/pos/receipt/url/*", answer, status);
    auto client = server.makeClient();
    const ErpReceiptUrl r = QCoro::waitFor(PrintApi(*client).signedReceiptUrl(42, ErpPaperSize::thermal58));
    // An absent value becomes the marker "-", so each row proves both sides: an address comes
    // without an error, and an error without an address.
    QCOMPARE(r.url.value_or("-"), url);
    QCOMPARE(r.error.value_or("-"), error);
}

// Checks the request instead of the answer: method, path with the sale number, bearer token, and
// paper passed as a query value.
void TestPrintApi::receiptUrlRequest()
{
    FakeServer server;
    server.onJson("GET", "/pos/receipt/url/*", QJsonObject{{"data", QJsonObject{{"url", "https://x.example/r"}}}});
    auto client = server.makeClient();
    client->setToken(QStringLiteral("tok"));
    for (const ErpPaperSize paper : ErpPaperSize::all())
        QVERIFY(QCoro::waitFor(PrintApi(*client).signedReceiptUrl(9007, paper)).url);
    // One request for each of the five papers. Because every call is awaited before the next
    // begins, the recorded order matches all().
    QCOMPARE(server.requests().size(), 5);
    QStringList papers;
    for (const FakeRequest &r : server.requests()) {
        QCOMPARE(r.method, QStringLiteral("GET"));
        QCOMPARE(r.rawPath, QStringLiteral("/pos/receipt/url/9007"));
        QCOMPARE(r.header("authorization"), QByteArray("Bearer tok"));
        papers << r.query.value("paper");
    }
    QCOMPARE(papers, (QStringList{"58mm", "80mm", "241x140", "A4", "A5"}));
}

void TestPrintApi::pushAnswers_data()
{
    QTest::addColumn<QJsonObject>("answer");
    QTest::addColumn<ErpPrintResult>("result");
    // Per printer, the status success counts as ok and offline does not.
    const QJsonArray two{QJsonObject{{"printer", "收银台"}, {"status", "success"}, {"message", "已出票"}},
                         QJsonObject{{"printer", "后厨"}, {"status", "offline"}, {"message", "设备离线"}}};
    // The expected values are aggregates and depend on field order: ok, message, results outside,
    // and message, name, ok for each printer.
    QTest::newRow("two printers, wrapped")
        << QJsonObject{{"data", QJsonObject{{"ok", false}, {"message", "1 台失败"}, {"results", two}}}}
        << ErpPrintResult{false, "1 台失败", {{"已出票", "收银台", true}, {"设备离线", "后厨", false}}};
    QTest::newRow("ok without message") << QJsonObject{{"ok", true}} << ErpPrintResult{true, "已推送", {}};
    // The text "true" is not the boolean true, so the push counts as failed, and the null message
    // is replaced by the failure default.
    QTest::newRow("not ok without message")
        << QJsonObject{{"ok", "true"}, {"message", QJsonValue()}} << ErpPrintResult{false, "推送失败", {}};
    // The text entry is skipped, status is compared exactly so OK fails where ok passes, and a
    // missing or null printer gets the placeholder name. A missing message becomes empty text, and
    // the number 3 becomes "3".
    QTest::newRow("odd entries") << QJsonObject{{"ok", true},
                                                {"message", 3},
                                                {"results",
                                                 QJsonArray{"x", QJsonObject{{"status", "ok"}},
                                                            QJsonObject{{"printer", QJsonValue()}, {"status", "OK"}}}}}
                                 << ErpPrintResult{true, "3", {{"", "打印机", true}, {"", "打印机", false}}};
    // A data that is not an object is ignored, and ok is read from the top level.
    QTest::newRow("data not an object") << QJsonObject{{"data", QJsonArray{}}, {"ok", true}}
                                        << ErpPrintResult{true, "已推送", {}};
}

void TestPrintApi::pushAnswers()
{
    QFETCH(QJsonObject, answer);
    QFETCH(ErpPrintResult, result);
    FakeServer server;
    server.onJson("POST", "/pos/receipt/push/*", answer);
    auto client = server.makeClient();
    const ErpPrintResult r = QCoro::waitFor(PrintApi(*client).pushSaleReceipt(42));
    QCOMPARE(r.ok, result.ok);
    QCOMPARE(r.message, result.message);
    // Must precede the loop: QCOMPARE leaves the function on a mismatch, which keeps the indexing
    // of both lists in range.
    QCOMPARE(r.results.size(), result.results.size());
    for (qsizetype i = 0; i < r.results.size(); ++i) {
        QCOMPARE(r.results[i].name, result.results[i].name);
        QCOMPARE(r.results[i].ok, result.results[i].ok);
        QCOMPARE(r.results[i].message, result.results[i].message);
    }
    // value(0) yields an empty request if nothing was recorded, so the comparisons below fail with
    // a message where first() would stop the program.
    const FakeRequest req = server.requests().value(0);
    QCOMPARE(req.method, QStringLiteral("POST"));
    QCOMPARE(req.rawPath, QStringLiteral("/pos/receipt/push/42"));
    // Comparing parsed documents ignores whitespace; the body has to be an empty object, not
    // absent.
    QCOMPARE(QJsonDocument::fromJson(req.body), QJsonDocument(QJsonObject{}));
}

void TestPrintApi::pushIsSentOnce_data()
{
    QTest::addColumn<bool>("timeout");
    QTest::addColumn<QString>("message");
    QTest::newRow("server failure") << false << "服务暂时不可用，请稍后重试";
    QTest::newRow("time-out") << true << "请求超时，请稍后重试";
}

// Covers both ways a push can fail without a clear outcome: an HTTP 500, and no answer at all.
// Each must be reported as not ok, with no printer results.
void TestPrintApi::pushIsSentOnce()
{
    QFETCH(bool, timeout);
    QFETCH(QString, message);
    FakeServer server;
    server.on("POST", "/pos/receipt/push/*", [timeout](const FakeRequest &) {
        FakeResponse r = FakeResponse::json(QJsonObject{}, 500);
        // When set, the prepared 500 is never delivered and the client has to run into its own
        // time limit.
        r.neverAnswer = timeout;
        return r;
    });
    auto client = server.makeClient(300, 10);
    const ErpPrintResult r = QCoro::waitFor(PrintApi(*client).pushSaleReceipt(7));
    QVERIFY(!r.ok);
    QCOMPARE(r.message, message);
    QVERIFY(r.results.isEmpty());
    // A second push would print the receipt twice.
    QCOMPARE(server.requests().size(), 1);
}

// Runs with a QCoreApplication, which supplies the event loop the network code needs without
// requiring a display.
QTEST_GUILESS_MAIN(TestPrintApi)
#include "tst_print_api.moc"
