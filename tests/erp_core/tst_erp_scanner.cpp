/*
 * Runs the barcode lookup, the burst buffer, the debouncer and the page-wide scanner through Qt
 * Test. Lookup tests resolve a code through a client made by a fake server, then check both the
 * parsed result and the requests the server recorded. Buffer tests feed growing field text, while
 * scanner tests build a Till, send keys or input-method commits to it, and compare the codes given
 * to the handler with what the focused widget still received. The scan timings are shared state:
 * they are widened before a test and put back to the defaults after it, and the waits in the tests
 * are chosen to fit the widened values.
 */
#include "erp_core/api/erp_api_client.h"
#include "erp_core/scan/erp_barcode_api.h"
#include "erp_core/scan/erp_debouncer.h"
#include "erp_core/scan/erp_global_scanner.h"
#include "erp_core/scan/erp_scan_timing.h"
#include "erp_core/scan/erp_scanner_buffer.h"
#include "fake_server.h"

#include <QApplication>
#include <QDialog>
#include <QInputMethodEvent>
#include <QJsonArray>
#include <QLineEdit>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <QtTest>

using namespace std::chrono_literals;

class TestErpScanner : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test finds private slots by itself: init runs before and cleanup after each test
    // function, and again for each row of a data-driven one.
    void init();
    void cleanup();

    void resolveBlankSendsNothing();
    void resolveRequest();
    // A slot with the suffix _data is not a test: Qt Test calls it first to fill the table that
    // the slot of the same name then reads row by row with QFETCH.
    void resolveAnswers_data();
    void resolveAnswers();
    void resolveIsSentOnce_data();
    void resolveIsSentOnce();

    void bufferRecognisesBursts_data();
    void bufferRecognisesBursts();
    void bufferGapBreaksBurst();
    void bufferPasteRestarts();
    void bufferIdleReset();
    void bufferFollowsARealField();
    void debouncerRunsOnceAfterPause();

    void scannerTakesBurstAndEnter_data();
    void scannerTakesBurstAndEnter();
    void scannerShortBurstPassesOn();
    void scannerLeavesEditableFieldsAlone();
    void scannerGapsAndOtherCharacters();
    void scannerIdleReset();
    void scannerDefaultGap();
    void scannerOnlyWhilePageShown();
    void scannerIgnoresOtherWindows();
    void scannerReadsInputMethodCommits();
};

namespace {
// A focusable widget that records what reaches it: typed text, "⏎" for Enter, and input-method commits.
class Recorder : public QWidget
{
public:
    explicit Recorder(QWidget *parent = nullptr)
        : QWidget(parent)
    {
        setFocusPolicy(Qt::StrongFocus);
        setAttribute(Qt::WA_InputMethodEnabled); // like an item view: keyboard search with an input method on
    }
    // Everything lands in one string in order of arrival, so a single comparison such as "69712⏎"
    // checks the text, the Enter and their order.
    QString got;

protected:
    void keyPressEvent(QKeyEvent *e) override
    {
        // Both Enter keys give the same mark, so tests with the keypad key and the main key
        // compare alike. Without this branch the key's own control character would be recorded.
        if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter)
            got += QStringLiteral("⏎");
        else
            got += e->text();
    }
    // Only committed text counts; composition text that is still being edited is left out.
    void inputMethodEvent(QInputMethodEvent *e) override { got += e->commitString(); }
};

// A window holding a page (recorder, text field, read-only field) wrapped in a scanner.
struct Till {
    // Held by value: destroying the Till destroys the window and with it the stack, both pages and
    // their widgets, so the raw pointers below must not outlive it.
    QWidget window;
    QStackedWidget *stack;
    QWidget *page;
    QWidget *other;
    Recorder *recorder;
    QLineEdit *field;
    QLineEdit *readOnly;
    ErpGlobalScanner *scanner;
    // Codes in the order the handler received them; a code delivered twice would show as two
    // entries.
    QStringList scans;

    Till()
    {
        auto *l = new QVBoxLayout(&window);
        stack = new QStackedWidget(&window);
        l->addWidget(stack);
        page = new QWidget;
        auto *pl = new QVBoxLayout(page);
        recorder = new Recorder(page);
        field = new QLineEdit(page);
        // Starts with text of its own, as a document number shown on a page would.
        readOnly = new QLineEdit(QStringLiteral("SO-2024-0001"), page);
        readOnly->setReadOnly(true);
        pl->addWidget(recorder);
        pl->addWidget(field);
        pl->addWidget(readOnly);
        other = new QWidget;
        // The first widget added to a stacked widget becomes the current one, so the page is
        // showing when a test starts; the order of these two calls matters.
        stack->addWidget(page);
        stack->addWidget(other);
        // The handler captures this Till, so the object has to stay where it was built for as long
        // as the scanner can call back.
        scanner = new ErpGlobalScanner(page, [this](const QString &code) { scans << code; });
        window.resize(400, 300);
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        // Focus comes last, once the window is active, because keys sent to the window go to its
        // focus widget.
        recorder->setFocus();
    }

    // Keys go to the native window, not straight to a widget, so they take the route of real
    // keyboard input and the scanner can act before the focus widget. Text must stay in Latin-1,
    // as toLatin1 gives 0 for other characters.
    void type(const QString &text)
    {
        for (const QChar c : text)
            QTest::keyClick(window.windowHandle(), c.toLatin1());
    }
    void enter(Qt::Key key = Qt::Key_Return)
    {
        // A real keypad Enter carries the keypad modifier, so it is added for that key only.
        QTest::keyClick(window.windowHandle(), key, key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
    }
};

// The 350 ms waits in the tests rely on these values: longer than the 250 ms gap, yet shorter than
// both idle resets, so it is the gap rule that is exercised. Change one and the others must
// follow.
ErpScanTiming roomy()
{
    // A gap a loaded machine cannot stretch a burst beyond; the idle resets well past it.
    return ErpScanTiming{250ms, 1000ms, 800ms};
}

// Feeds text into a buffer as a field would see it grow by one character at a time.
bool typeInto(ErpScannerBuffer &buffer, const QString &text, const QString &before = {})
{
    // What the field already holds. With before "697" and text "12" the buffer is fed "6971" and
    // then "69712", each with the cursor at the end.
    QString t = before;
    bool scan = false;
    for (const QChar c : text) {
        t += c;
        scan = buffer.feed(t, t.size());
    }
    // The answer of the last feed alone; empty text feeds nothing and gives false.
    return scan;
}

FakeResponse answerOf(int status, const QJsonValue &body)
{
    return FakeResponse::json(body, status);
}
} // namespace

// Widens the timings before anything is built, so that a slow machine does not split a burst by
// accident.
void TestErpScanner::init()
{
    ErpScanTiming::set(roomy());
}

// A default-constructed timing holds the product's values, so a test that sets its own leaves
// nothing behind for the next.
void TestErpScanner::cleanup()
{
    ErpScanTiming::set(ErpScanTiming{});
}

void TestErpScanner::resolveBlankSendsNothing()
{
    FakeServer server;
    // The route exists so that a request sent by mistake would be answered and counted, rather
    // than fail for another reason.
    server.onJson("POST", "/products/by-code", QJsonObject{{"matched", false}});
    auto client = server.makeClient();
    ErpBarcodeApi api(*client);
    for (const char *blank : {"", "   ", "\t\n"}) {
        const ErpBarcodeLookup r = QCoro::waitFor(api.resolve(QString::fromLatin1(blank)));
        // Blank input is reported as an error with no hit, which keeps it apart from a code the
        // server does not know.
        QCOMPARE(r.error, std::optional<QString>("条码为空"));
        QCOMPARE(r.hit, std::nullopt);
    }
    QCOMPARE(server.requests().size(), 0);
}

void TestErpScanner::resolveRequest()
{
    FakeServer server;
    server.onJson("POST", "/products/by-code", QJsonObject{{"data", QJsonObject{{"matched", false}}}});
    auto client = server.makeClient();
    // The temporary api lives until the end of this full expression, and waitFor returns within
    // it, so the coroutine does not outlast its object. The spaces around the code must be gone
    // from the request below.
    const ErpBarcodeLookup r = QCoro::waitFor(ErpBarcodeApi(*client).resolve(QStringLiteral("  6971234500011 ")));
    QCOMPARE(r.error, std::nullopt);
    // An unmatched code is a valid answer: a hit that says "not matched", with no error set.
    QCOMPARE(r.hit, std::optional(ErpScanHit::notMatched()));
    // value(0) gives a default request when none was recorded, so the comparisons fail instead of
    // reading past the end of the list.
    const FakeRequest req = server.requests().value(0);
    QCOMPARE(req.method, QStringLiteral("POST"));
    QCOMPARE(req.path, QStringLiteral("/products/by-code"));
    QCOMPARE(req.json(), (QJsonObject{{"barcode", "6971234500011"}}));
}

// The answer may sit under "data" or at the top level, and a null "data" falls back to the top
// level. A match needs the boolean true and a product that is an object; "true" as text, the
// number 1 or a product given as text all count as not matched.
void TestErpScanner::resolveAnswers_data()
{
    QTest::addColumn<QJsonObject>("answer");
    QTest::addColumn<bool>("matched");

    const QJsonObject beer{{"id", 20}, {"name", "乌苏啤酒"}, {"unit", "瓶"}, {"retail_price", "8.00"}};
    // Numbers arrive in mixed forms: the text "12" must become the rate 12.0, the number 12.0 the
    // whole number 12, and the text "5" the id 5.
    QTest::newRow("pack code, wrapped") << QJsonObject{{"data", QJsonObject{{"matched", true},
                                                                            {"product", beer},
                                                                            {"kind", "box"},
                                                                            {"unit_name", "箱"},
                                                                            {"unit_rate", "12"},
                                                                            {"box_inner", 12.0},
                                                                            {"variant_id", "5"},
                                                                            {"variant", QJsonObject{{"id", 5}}}}}}
                                        << true;
    QTest::newRow("bare, data null") << QJsonObject{{"data", QJsonValue()}, {"matched", true}, {"product", beer}}
                                     << true;
    QTest::newRow("product not an object") << QJsonObject{{"matched", true}, {"product", "乌苏啤酒"}} << false;
    QTest::newRow("product missing") << QJsonObject{{"data", QJsonObject{{"matched", true}}}} << false;
    QTest::newRow("matched as text") << QJsonObject{{"matched", "true"}, {"product", beer}} << false;
    QTest::newRow("matched 1") << QJsonObject{{"matched", 1}, {"product", beer}} << false;
    QTest::newRow("not matched") << QJsonObject{{"matched", false}, {"product", beer}} << false;
    QTest::newRow("data a list") << QJsonObject{{"data", QJsonArray{beer}}} << false;
    QTest::newRow("empty") << QJsonObject{} << false;
}

void TestErpScanner::resolveAnswers()
{
    QFETCH(QJsonObject, answer);
    QFETCH(bool, matched);
    FakeServer server;
    server.onJson("POST", "/products/by-code", answer);
    auto client = server.makeClient();
    const ErpBarcodeLookup r = QCoro::waitFor(ErpBarcodeApi(*client).resolve(QStringLiteral("6971234500219")));
    // Even a malformed answer gives no error here; it becomes a plain "not matched".
    QCOMPARE(r.error, std::nullopt);
    QVERIFY(r.hit);
    QCOMPARE(r.hit->matched, matched);
    // No part of a rejected answer may leak through: the row "matched 1" carries a full product,
    // yet the hit must hold none.
    if (!matched) {
        QCOMPARE(*r.hit, ErpScanHit::notMatched());
        QCOMPARE(r.hit->product, std::nullopt);
        QCOMPARE(r.hit->unitName, std::nullopt);
        return;
    }
    QCOMPARE(r.hit->product->value("name").toString(), QStringLiteral("乌苏啤酒"));
    if (QTest::currentDataTag() == QLatin1String("pack code, wrapped")) {
        QCOMPARE(r.hit->kind, std::optional<QString>("box"));
        QCOMPARE(r.hit->unitName, std::optional<QString>("箱"));
        QCOMPARE(r.hit->unitRate, std::optional(12.0));
        QCOMPARE(r.hit->boxInner, std::optional<qint64>(12));
        QCOMPARE(r.hit->variantId, std::optional<qint64>(5));
        QCOMPARE(r.hit->variant, std::optional(QJsonObject{{"id", 5}}));
    } else {
        // Fields the answer leaves out stay empty and are not turned into zero or an empty object.
        QCOMPARE(r.hit->unitRate, std::nullopt);
        QCOMPARE(r.hit->variant, std::nullopt);
    }
}

void TestErpScanner::resolveIsSentOnce_data()
{
    QTest::addColumn<int>("status"); // 0: no answer in time
    QTest::addColumn<QString>("error");
    QTest::newRow("unknown product") << 404 << "数据不存在或已被删除";
    QTest::newRow("server failure") << 500 << "服务暂时不可用，请稍后重试";
    QTest::newRow("time-out") << 0 << "请求超时，请稍后重试";
}

// A lookup that fails, by status or by time-out, must leave exactly one request on the server, so
// it is not retried. The user sees the fixed text for the failure and not the server's own message
// "x".
void TestErpScanner::resolveIsSentOnce()
{
    QFETCH(int, status);
    QFETCH(QString, error);
    FakeServer server;
    server.on("POST", "/products/by-code", [status](const FakeRequest &) {
        // Status 0 is the table's mark for a time-out: the response is built with 200 but flagged
        // as never answered, so the client's own limit ends the call.
        FakeResponse r = answerOf(status ? status : 200, QJsonObject{{"message", "x"}});
        r.neverAnswer = status == 0;
        return r;
    });
    auto client = server.makeClient(300, 10);
    const ErpBarcodeLookup r = QCoro::waitFor(ErpBarcodeApi(*client).resolve(QStringLiteral("6971234500011")));
    QCOMPARE(r.error, std::optional(error));
    QCOMPARE(r.hit, std::nullopt);
    QCOMPARE(server.requests().size(), 1);
}

void TestErpScanner::bufferRecognisesBursts_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("scanned"); // "-" for none
    QTest::newRow("EAN-13") << "6971234500011"
                            << "6971234500011";
    QTest::newRow("EAN-8") << "69712345"
                           << "69712345";
    QTest::newRow("six") << "A1-2.3"
                         << "A1-2.3";
    // The lower bound: five fast characters are not a scan, while the six of the row above are.
    QTest::newRow("five") << "69712"
                          << "-";
}

void TestErpScanner::bufferRecognisesBursts()
{
    QFETCH(QString, typed);
    QFETCH(QString, scanned);
    ErpScannerBuffer buffer;
    const bool scan = typeInto(buffer, typed);
    QCOMPARE(scan, scanned != QLatin1String("-"));
    // The result of the last feed and isScan must agree, whether or not the text is a scan.
    QCOMPARE(buffer.isScan(), scan);
    QCOMPARE(buffer.takeScanned().value_or("-"), scanned);
    // Taken or not, the buffer starts afresh.
    QVERIFY(buffer.buffer().isEmpty());
    QVERIFY(!buffer.isScan());
    QCOMPARE(buffer.takeScanned(), std::nullopt);
}

void TestErpScanner::bufferGapBreaksBurst()
{
    ErpScannerBuffer buffer;
    typeInto(buffer, QStringLiteral("697"));
    // Past the 250 ms gap but well short of the 1000 ms idle reset, so the buffer is not simply
    // emptied by its timer.
    QTest::qWait(350);
    // Ten fast characters follow the pause, more than the six a scan needs, yet with "697" typed
    // before it the field does not count as scanned.
    QVERIFY(!typeInto(buffer, QStringLiteral("1234500011"), QStringLiteral("697")));
    QCOMPARE(buffer.takeScanned(), std::nullopt);
}

void TestErpScanner::bufferPasteRestarts()
{
    ErpScannerBuffer buffer;
    // Three characters first, so that the next feed jumps from length 3 to length 8.
    typeInto(buffer, QStringLiteral("697"));
    // A paste grows the field by more than one character: only its last one is kept.
    QVERIFY(!buffer.feed(QStringLiteral("697ABC12"), 8));
    QCOMPARE(buffer.buffer(), QStringLiteral("2"));
    // A deletion also restarts.
    QVERIFY(!buffer.feed(QStringLiteral("697ABC1"), 7));
    // The field now reads "697ABC12345", eleven characters, but only the last four were typed one
    // by one after the deletion, so there is no scan.
    QVERIFY(!typeInto(buffer, QStringLiteral("2345"), QStringLiteral("697ABC1")));
    QCOMPARE(buffer.takeScanned(), std::nullopt);
}

void TestErpScanner::bufferIdleReset()
{
    ErpScannerBuffer buffer;
    QVERIFY(typeInto(buffer, QStringLiteral("6971234500011")));
    // Nothing more is fed, so the buffer has to empty by itself while the event loop runs. A
    // complete code that is not taken in time is lost.
    QTRY_VERIFY_WITH_TIMEOUT(buffer.buffer().isEmpty(), 3000);
    QCOMPARE(buffer.takeScanned(), std::nullopt);
}

void TestErpScanner::bufferFollowsARealField()
{
    QLineEdit field;
    ErpScannerBuffer buffer;
    // The buffer is the connection's context, so the connection ends with it. Passing the text
    // length as the cursor holds only because this test types at the end of the field.
    connect(&field, &QLineEdit::textChanged, &buffer, [&buffer](const QString &t) { buffer.feed(t, t.size()); });
    field.show();
    QVERIFY(QTest::qWaitForWindowExposed(&field));
    QTest::keyClicks(&field, QStringLiteral("6971234500219"));
    QCOMPARE(buffer.takeScanned(), std::optional<QString>("6971234500219"));
    // Clearing also emits textChanged, so the buffer sees the field shrink to nothing before the
    // next typing.
    field.clear();
    QTest::keyClicks(&field, QStringLiteral("697123"));
    // "697123" alone would be a scan. Backspace leaves "69712" and the "4" makes six characters
    // again, but the deletion broke the burst, so the new text must not count.
    QTest::keyClick(&field, Qt::Key_Backspace);
    QTest::keyClicks(&field, QStringLiteral("4"));
    QVERIFY(!buffer.isScan());
}

void TestErpScanner::debouncerRunsOnceAfterPause()
{
    ErpDebouncer debouncer(150ms);
    QStringList ran;
    QElapsedTimer clock;
    clock.start();
    // Each run replaces the one before it, so of the three only the last may execute. The lambda
    // can keep the pointer q because it points to a string literal.
    for (const char *q : {"核", "核桃", "核桃仁"})
        debouncer.run([&ran, q] { ran << QString::fromUtf8(q); });
    QVERIFY(debouncer.isPending());
    QTRY_COMPARE_WITH_TIMEOUT(ran, QStringList{"核桃仁"}, 3000);
    // The clock started before the first run, so the delay must be fully contained in the time
    // measured.
    QVERIFY(clock.elapsed() >= 150);
    // Longer than the 150 ms delay, so that a late run of a replaced call would show up in the
    // count.
    QTest::qWait(200);
    QCOMPARE(ran.size(), 1);

    debouncer.run([&ran] { ran << QStringLiteral("never"); });
    debouncer.cancel();
    QVERIFY(!debouncer.isPending());
    QTest::qWait(250);
    QCOMPARE(ran.size(), 1);
}

void TestErpScanner::scannerTakesBurstAndEnter_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<int>("enterKey");
    QTest::newRow("EAN-13, Return") << "6971234500011" << int(Qt::Key_Return);
    QTest::newRow("EAN-8, keypad Enter") << "69712345" << int(Qt::Key_Enter);
    QTest::newRow("letters and signs") << "SP-0020_b.1" << int(Qt::Key_Return);
}

void TestErpScanner::scannerTakesBurstAndEnter()
{
    QFETCH(QString, code);
    QFETCH(int, enterKey);
    Till till;
    QVERIFY(till.scanner->isListening());
    till.type(code);
    // The handler runs after the key handling, not inside it.
    const Qt::Key key = Qt::Key(enterKey);
    // Sent directly, without going back to the event loop, so the next checks can see that the
    // Enter was consumed while the handler has not run yet. QTRY_COMPARE then runs the loop and
    // lets it through.
    QKeyEvent press(QEvent::KeyPress, key, key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier,
                    QStringLiteral("\r"));
    QVERIFY(QApplication::sendEvent(till.window.windowHandle(), &press));
    QVERIFY(till.scans.isEmpty());
    QTRY_COMPARE(till.scans, QStringList{code});
    // The first five characters went on to the focused widget; the rest and the Enter were consumed.
    QCOMPARE(till.recorder->got, code.left(5));
    QVERIFY(till.scanner->buffer().isEmpty());
    // Leaves time for a second, unwanted delivery of the same code.
    QTest::qWait(20);
    QCOMPARE(till.scans.size(), 1);
}

// With five characters the burst stays below a scan, so the typed text and the Enter must both
// reach the widget untouched.
void TestErpScanner::scannerShortBurstPassesOn()
{
    Till till;
    till.type(QStringLiteral("69712"));
    till.enter();
    QCoreApplication::processEvents();
    QTest::qWait(20);
    QVERIFY(till.scans.isEmpty());
    QCOMPARE(till.recorder->got, QStringLiteral("69712⏎"));
}

void TestErpScanner::scannerLeavesEditableFieldsAlone()
{
    Till till;
    till.field->setFocus();
    QTRY_VERIFY(till.field->hasFocus());
    till.type(QStringLiteral("6971234500011"));
    till.enter();
    // The handler is called later, so a check that nothing was scanned needs the event loop to run
    // first; the other short waits serve the same purpose.
    QTest::qWait(20);
    QVERIFY(till.scans.isEmpty());
    QCOMPARE(till.field->text(), QStringLiteral("6971234500011"));
    QVERIFY(till.scanner->buffer().isEmpty());

    // A burst that began elsewhere is forgotten once a field has the focus.
    till.recorder->setFocus();
    // "697" and "123" would make six characters if joined across the change of focus, enough for a
    // scan, so the empty buffer proves they were not.
    till.type(QStringLiteral("697"));
    till.field->setFocus();
    till.type(QStringLiteral("123"));
    QVERIFY(till.scanner->buffer().isEmpty());

    // A read-only field takes no text: the scanner reads the code there.
    till.readOnly->setFocus();
    QTRY_VERIFY(till.readOnly->hasFocus());
    till.type(QStringLiteral("6971234500028"));
    till.enter();
    QTRY_COMPARE(till.scans, QStringList{"6971234500028"});
}

void TestErpScanner::scannerGapsAndOtherCharacters()
{
    Till till;
    // A gap longer than the largest one starts a new burst: neither part is a scan.
    till.type(QStringLiteral("6971"));
    // The two parts have six characters together but four and two on their own, so the Enter
    // passes on like any other key.
    QTest::qWait(350);
    till.type(QStringLiteral("23"));
    till.enter();
    QTest::qWait(20);
    QVERIFY(till.scans.isEmpty());
    QCOMPARE(till.recorder->got, QStringLiteral("697123⏎"));

    // Another character that comes fast keeps the burst (and goes on itself).
    till.recorder->got.clear();
    // The space is not stored, so the code is "697123". The recorder gets the first five code
    // characters and the space, "697 12", while the sixth character is held back.
    till.type(QStringLiteral("697 123"));
    till.enter();
    QTRY_COMPARE(till.scans, QStringList{"697123"});
    QCOMPARE(till.recorder->got, QStringLiteral("697 12"));

    // One that comes after a pause clears it.
    till.scans.clear();
    till.recorder->got.clear();
    till.type(QStringLiteral("69712"));
    QTest::qWait(350);
    // The slow space drops "69712", leaving "3" as a burst of one. Had the five been kept, the "3"
    // would have completed a scan.
    till.type(QStringLiteral(" 3"));
    till.enter();
    QTest::qWait(20);
    QVERIFY(till.scans.isEmpty());
    QCOMPARE(till.recorder->got, QStringLiteral("69712 3⏎"));
}

void TestErpScanner::scannerIdleReset()
{
    Till till;
    till.type(QStringLiteral("6971234500011"));
    QCOMPARE(till.scanner->buffer(), QStringLiteral("6971234500011"));
    QTRY_VERIFY_WITH_TIMEOUT(till.scanner->buffer().isEmpty(), 3000);
    // After the reset this is an ordinary Enter and passes on. The recorder ends with "69712⏎":
    // the eight characters held back earlier are not replayed.
    till.enter();
    QTest::qWait(20);
    QVERIFY(till.scans.isEmpty());
    QCOMPARE(till.recorder->got, QStringLiteral("69712⏎"));
}

void TestErpScanner::scannerDefaultGap()
{
    // The product's timings: 80 ms between keys, 600 ms and 400 ms idle resets.
    const ErpScanTiming product;
    QCOMPARE(product.maxGap, 80ms);
    QCOMPARE(product.bufferIdleReset, 600ms);
    QCOMPARE(product.listenerIdleReset, 400ms);
    ErpScanTiming::set(product);
    Till till;
    till.type(QStringLiteral("697"));
    // Past the product's 80 ms gap but below its 400 ms idle reset.
    QTest::qWait(150);
    till.type(QStringLiteral("123"));
    // The pause started a new burst (how much of "123" it holds depends on how fast this machine typed it).
    QVERIFY(!till.scanner->buffer().isEmpty());
    // Accepts "123", "23" or "3" but nothing that still contains "697". An empty string would pass
    // endsWith too, which is why the check above is needed.
    QVERIFY(QStringLiteral("123").endsWith(till.scanner->buffer()));
}

void TestErpScanner::scannerOnlyWhilePageShown()
{
    Till till;
    // Hiding the page is enough to stop the scanner; nothing has to be called on it.
    till.stack->setCurrentWidget(till.other);
    QVERIFY(!till.scanner->isListening());
    auto *elsewhere = new Recorder(till.other);
    // A child added to a parent that is already visible stays hidden until it is shown, and it
    // needs to be visible to take the focus.
    elsewhere->show();
    elsewhere->setFocus();
    till.type(QStringLiteral("6971234500011"));
    till.enter();
    QTest::qWait(20);
    QVERIFY(till.scans.isEmpty());
    QCOMPARE(elsewhere->got, QStringLiteral("6971234500011⏎"));

    till.stack->setCurrentWidget(till.page);
    QVERIFY(till.scanner->isListening());
    // Listening needs both the page shown and the scanner enabled; here the page is visible and
    // the switch alone turns it off.
    till.scanner->setEnabled(false);
    QVERIFY(!till.scanner->isListening());
    till.scanner->setEnabled(true);
    till.recorder->setFocus();
    till.type(QStringLiteral("6971234500011"));
    till.enter();
    QTRY_COMPARE(till.scans, QStringList{"6971234500011"});
}

void TestErpScanner::scannerIgnoresOtherWindows()
{
    Till till;
    // A dialog over the page (a payment, say) keeps its keys: nothing is added to the page behind it.
    QDialog dialog(&till.window);
    auto *l = new QVBoxLayout(&dialog);
    auto *inDialog = new Recorder(&dialog);
    l->addWidget(inDialog);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    inDialog->setFocus();
    // The page is still visible, so the scanner goes on listening; the dialog's keys are left
    // alone because they belong to another window.
    QVERIFY(till.scanner->isListening());
    for (const QChar c : QStringLiteral("6971234500011"))
        QTest::keyClick(dialog.windowHandle(), c.toLatin1());
    QTest::keyClick(dialog.windowHandle(), Qt::Key_Return);
    QTest::qWait(20);
    QVERIFY(till.scans.isEmpty());
    QCOMPARE(inDialog->got, QStringLiteral("6971234500011⏎"));
}

void TestErpScanner::scannerReadsInputMethodCommits()
{
    Till till;
    // An input method delivers finished text as an event to the focus widget, with no key presses,
    // so this path bypasses type().
    auto commit = [&till](const QString &text) {
        QInputMethodEvent e;
        e.setCommitString(text);
        QApplication::sendEvent(QApplication::focusWidget(), &e);
    };
    // With an input method on, each character arrives as a commit.
    for (const QChar c : QStringLiteral("6971234500011"))
        commit(QString(c));
    till.enter();
    QTRY_COMPARE(till.scans, QStringList{"6971234500011"});
    QCOMPARE(till.recorder->got, QStringLiteral("69712"));

    // Or the whole code in one commit: its first five characters go on.
    till.scans.clear();
    till.recorder->got.clear();
    // Eight characters in one event: the scanner has to split them, letting "69712" through and
    // holding back "345", while the whole code goes to the handler.
    commit(QStringLiteral("69712345"));
    till.enter();
    QTRY_COMPARE(till.scans, QStringList{"69712345"});
    QCOMPARE(till.recorder->got, QStringLiteral("69712"));

    // Into a text field the input method's text goes as it is.
    till.scans.clear();
    till.field->setFocus();
    QTRY_VERIFY(till.field->hasFocus());
    // Long enough for a scan, but an editable field has the focus, so all of it must arrive as
    // text and the Enter must not trigger the handler.
    commit(QStringLiteral("6971234500011"));
    till.enter();
    QTest::qWait(20);
    QVERIFY(till.scans.isEmpty());
    QCOMPARE(till.field->text(), QStringLiteral("6971234500011"));
}

// Supplies main() with a QApplication, which the widget tests need. The moc output is included
// below because the Q_OBJECT class is defined in a source file.
QTEST_MAIN(TestErpScanner)
#include "tst_erp_scanner.moc"
