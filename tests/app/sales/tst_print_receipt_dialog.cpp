/*
 * Tests the dialog that prints a sale's receipt, either by opening a page in the system browser or
 * by pushing the job to printers through the server. A probe takes the place of the browser for
 * the whole run, and each test gets a new signed-in fixture with default answers for the printer
 * list and the receipt address. A test may replace an answer before it opens the dialog, then
 * waits for the printer list to load, clicks a button in the panel and polls for the last result.
 * The dialog is tracked by a guarded pointer, so its destruction can be waited for too.
 */
#include "app/screens/sales/quarn_print_receipt_dialog.h"
#include "erp_ui/components/erp_chip.h"
#include "erp_ui/print/print_receipt_panel.h"
#include "session_fixture.h"
#include "widget_finders.h"

#include <QDesktopServices>
#include <QJsonArray>
#include <QLabel>
#include <QPushButton>
#include <QUrl>
#include <QtTest>

#include <memory>

// Stands in for the system browser: every page handed to it is kept, none is opened.
class BrowserProbe : public QObject
{
    Q_OBJECT
public:
    // Emptied before each test, so an index or a size here speaks of the current test only.
    QList<QUrl> opened;
public Q_SLOTS:
    // Qt calls this slot by the name given as a string at registration; renaming it would still
    // compile, but no address would arrive.
    void open(const QUrl &url) { opened.append(url); }
};

namespace {
QJsonObject printer(const char *name, const char *type, const char *paper, bool active = true, bool isDefault = false)
{
    return QJsonObject{{"name", name},   {"type", type},        {"form", "thermal"},
                       {"paper", paper}, {"is_active", active}, {"is_default", isDefault}};
}

// The list sits under "data" and then "items", the shape the panel reads its printers from.
QJsonObject printerList(const QJsonArray &items)
{
    return QJsonObject{{"data", QJsonObject{{"items", items}}}};
}
} // namespace

class TestPrintReceiptDialog : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void opensOnA4WhateverThePrinters();
    void systemPrintAsksForTheChosenPaper();
    void systemPrintWithoutAnAddress_data();
    void systemPrintWithoutAnAddress();
    void pushListsThePrintersThatFailed();
    void withoutPushablePrintersTheSystemPrintStillWorks();
    void closingWhileAPushRunsLeavesNothingBehind();

private:
    void open(qint64 saleId = 7);
    // Goes through m_dialog, so it and the two button helpers need an open dialog.
    PrintReceiptPanel *panel() const { return m_dialog->panel(); }
    QPushButton *systemPrint() const { return erpChild<QPushButton>(panel(), "systemPrintButton"); }
    QPushButton *push() const { return erpChild<QPushButton>(panel(), "pushButton"); }

    BrowserProbe m_browser;
    std::unique_ptr<SessionFixture> m_f;
    // Becomes null by itself when the dialog is destroyed, which lets the tests wait for !m_dialog
    // after a close.
    QPointer<QuarnPrintReceiptDialog> m_dialog;
};

void TestPrintReceiptDialog::initTestCase()
{
    // The handlers are global to the process and apply per scheme, so http and https are both
    // registered.
    QDesktopServices::setUrlHandler("http", &m_browser, "open");
    QDesktopServices::setUrlHandler("https", &m_browser, "open");
}

void TestPrintReceiptDialog::cleanupTestCase()
{
    // Unregistered while m_browser still exists, so Qt is not left with a handler whose object is
    // gone.
    QDesktopServices::unsetUrlHandler("http");
    QDesktopServices::unsetUrlHandler("https");
}

void TestPrintReceiptDialog::init()
{
    m_browser.opened.clear();
    m_f = std::make_unique<SessionFixture>();
    QVERIFY(m_f->signIn());
    // A plain window is enough here: the dialog needs only a parent, not a page.
    m_f->window = std::make_unique<QWidget>();
    m_f->window->resize(1280, 860);
    m_f->window->show();
    // The store's only printer: an 80 mm thermal printer on the network.
    m_f->server.onJson("GET", "/system/printers",
                       printerList({printer("收银台网口热敏机", "network", "80mm", true, true)}));
    // The requested paper is echoed into the address, so the address that reaches the browser
    // proves which paper was asked for. The 7 is fixed: sale 1042 gets /r/7 too.
    m_f->server.on("GET", "/pos/receipt/url/*", [](const FakeRequest &r) {
        return FakeResponse::json(QJsonObject{
            {"data", QJsonObject{{"url", "https://print.example.com/r/7?paper=" + r.query.value("paper")}}}});
    });
}

void TestPrintReceiptDialog::cleanup()
{
    // The dialog was opened with the fixture's window and api, so it is deleted before them. One
    // that closed itself has already set the pointer to null.
    if (m_dialog)
        delete m_dialog.data();
    m_f.reset();
}

void TestPrintReceiptDialog::open(qint64 saleId)
{
    QuarnPrintReceiptDialog::ask(m_f->window.get(), *m_f->api, saleId);
    // The assignment inside the condition is repeated on every poll until a dialog is visible.
    // This works only because ask returns at once instead of running the dialog to its end.
    QTRY_VERIFY_WITH_TIMEOUT((m_dialog = erpShownDialog<QuarnPrintReceiptDialog>()), 2000);
}

void TestPrintReceiptDialog::opensOnA4WhateverThePrinters()
{
    open();
    QCOMPARE(m_dialog->paper(), ErpPaperSize(ErpPaperSize::a4));
    QCOMPARE(panel()->paper(), ErpPaperSize(ErpPaperSize::a4));
    QVERIFY(erpChild<ErpChip>(panel(), "paper_A4")->isChecked());
    // The list is still on its way here, so the A4 seen above was chosen without knowing any
    // printer.
    QVERIFY(m_dialog->isLoading());
    QTRY_VERIFY_WITH_TIMEOUT(!m_dialog->isLoading(), 2000);
    // The store's default printer uses 80 mm paper, and that must not change the choice.
    QCOMPARE(panel()->printers().size(), 1);
    QCOMPARE(m_f->server.count("/system/printers", "GET"), 1);
    // Still A4 once the printers are known, and again on the next opening after a choice.
    QCOMPARE(m_dialog->paper(), ErpPaperSize(ErpPaperSize::a4));
    erpChild<ErpChip>(panel(), "paper_80mm")->click();
    QCOMPARE(m_dialog->paper(), ErpPaperSize(ErpPaperSize::thermal80));
    QCOMPARE(erpChild<QPushButton>(m_dialog, "printReceiptClose")->text(), QStringLiteral("关闭"));
    QTest::mouseClick(erpChild<QPushButton>(m_dialog, "printReceiptClose"), Qt::LeftButton);
    // Waiting for the old dialog to be destroyed keeps the next open() from finding it instead of
    // a new one.
    QTRY_VERIFY_WITH_TIMEOUT(!m_dialog, 2000);
    open();
    QCOMPARE(m_dialog->paper(), ErpPaperSize(ErpPaperSize::a4));
}

void TestPrintReceiptDialog::systemPrintAsksForTheChosenPaper()
{
    open(1042);
    QTRY_VERIFY_WITH_TIMEOUT(!m_dialog->isLoading(), 2000);
    erpChild<ErpChip>(panel(), "paper_58mm")->click();
    // The button names the chosen paper, so its text must change with the chip.
    QCOMPARE(systemPrint()->text().trimmed(), QStringLiteral("系统打印 58mm"));
    QTest::mouseClick(systemPrint(), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(m_dialog->lastResult().has_value(), 2000);
    // value(0) gives an empty request when nothing was sent, so the next comparison fails instead
    // of the list access.
    const FakeRequest asked = m_f->server.requestsTo("/pos/receipt/url/1042").value(0);
    QCOMPARE(asked.query, (QMap<QString, QString>{{"paper", "58mm"}}));
    // The full list is compared: exactly one page was opened.
    QCOMPARE(m_browser.opened, QList<QUrl>{QUrl("https://print.example.com/r/7?paper=58mm")});
    QVERIFY(m_dialog->lastResult()->ok);
    QCOMPARE(m_dialog->lastResult()->message, QStringLiteral("已在浏览器打开，请在打印对话框中选择「58mm 热敏小票」"));
    QCOMPARE(erpChild<QLabel>(panel(), "lastResultMessage")->text(), m_dialog->lastResult()->message);
    QVERIFY(!m_dialog->isPrinting());
    QCOMPARE(m_f->server.count("/pos/receipt/push/1042", "POST"), 0); // the system print pushes nothing

    // The browser message names the paper it was asked for; "无法打开浏览器" when it did not open.
    QCOMPARE(QuarnPrintReceiptDialog::browserMessage(true, ErpPaperSize::dotMatrix),
             QStringLiteral("已在浏览器打开，请在打印对话框中选择「241×140 针式多联」"));
    // The failure text is the same for each paper.
    QCOMPARE(QuarnPrintReceiptDialog::browserMessage(false, ErpPaperSize::a4), QStringLiteral("无法打开浏览器"));
}

void TestPrintReceiptDialog::systemPrintWithoutAnAddress_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QJsonObject>("answer");
    QTest::addColumn<QString>("message");
    QTest::newRow("no address") << 200 << QJsonObject{{"data", QJsonObject{}}} << "未取到打印链接";
    // The answer is a success and has an address, but not a web one, so it is treated like a
    // missing address.
    QTest::newRow("not a web page") << 200 << QJsonObject{{"data", QJsonObject{{"url", "file:///etc/passwd"}}}}
                                    << "未取到打印链接";
    // For a 404 the general text is shown, not the server's own message.
    QTest::newRow("refused") << 404 << QJsonObject{{"message", "销售单不存在"}} << "数据不存在或已被删除";
}

void TestPrintReceiptDialog::systemPrintWithoutAnAddress()
{
    QFETCH(int, status);
    QFETCH(QJsonObject, answer);
    QFETCH(QString, message);
    // Replaces the answer set up by init() for the same path, and has to do so before the print
    // button is clicked.
    m_f->server.onJson("GET", "/pos/receipt/url/*", answer, status);
    open();
    QTRY_VERIFY_WITH_TIMEOUT(!m_dialog->isLoading(), 2000);
    QTest::mouseClick(systemPrint(), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(m_dialog->lastResult().has_value(), 2000);
    QVERIFY(!m_dialog->lastResult()->ok);
    QCOMPARE(m_dialog->lastResult()->message, message);
    // The list holds results per printer, and a system print involves none.
    QVERIFY(m_dialog->lastResult()->results.isEmpty());
    QVERIFY(m_browser.opened.isEmpty());
    // The dialog stays usable for another try.
    QVERIFY(m_dialog->isVisible());
    QVERIFY(systemPrint()->isEnabled());
}

void TestPrintReceiptDialog::pushListsThePrintersThatFailed()
{
    m_f->server.on("POST", "/pos/receipt/push/*", [](const FakeRequest &) {
        return FakeResponse::json(
                   QJsonObject{{"data", QJsonObject{{"ok", true},
                                                    {"message", "已推送到 1 台打印机，1 台未出票"},
                                                    {"results", QJsonArray{QJsonObject{{"printer", "收银台网口热敏机"},
                                                                                       {"status", "ok"},
                                                                                       {"message", "已出票"}},
                                                                           QJsonObject{{"printer", "易联云 K4 云打印"},
                                                                                       {"status", "offline"},
                                                                                       {"message", "设备离线"}}}}}}})
            .delayed(200);
    });
    open(31);
    QTRY_VERIFY_WITH_TIMEOUT(!m_dialog->isLoading(), 2000);
    QVERIFY(push()->isEnabled());
    QTest::mouseClick(push(), Qt::LeftButton);
    // Checked without waiting: the click itself must set this state, so that a second click cannot
    // start another job.
    QVERIFY(m_dialog->isPrinting());
    QVERIFY(!push()->isEnabled() && !systemPrint()->isEnabled());
    QTRY_VERIFY_WITH_TIMEOUT(m_dialog->lastResult().has_value(), 2000);
    QCOMPARE(m_f->server.count("/pos/receipt/push/31", "POST"), 1);
    // The sale is named by the path alone; the body is an empty object.
    QCOMPARE(m_f->server.requestsTo("/pos/receipt/push/31").at(0).json(), QJsonObject{});
    QCOMPARE(m_dialog->lastResult()->message, QStringLiteral("已推送到 1 台打印机，1 台未出票"));
    // Of the two results only the offline printer gets a line; the overall "ok" does not hide it.
    const QList<QLabel *> failed = panel()->findChildren<QLabel *>("lastResultFailure");
    QCOMPARE(failed.size(), 1);
    QCOMPARE(failed.at(0)->text(), QStringLiteral("· 易联云 K4 云打印：设备离线"));
    // The next action starts without the last outcome.
    QTest::mouseClick(systemPrint(), Qt::LeftButton);
    // The push left two results, so the old outcome cannot satisfy this. The result may also be
    // absent while the request runs, hence the first half of the condition.
    QTRY_VERIFY_WITH_TIMEOUT(m_dialog->lastResult() && m_dialog->lastResult()->results.isEmpty(), 2000);
}

void TestPrintReceiptDialog::withoutPushablePrintersTheSystemPrintStillWorks()
{
    // A USB printer only, and a network one that is switched off: nothing to push to.
    m_f->server.onJson(
        "GET", "/system/printers",
        printerList({printer("前台 USB 小票机", "usb", "58mm"), printer("仓库网口机", "network", "80mm", false)}));
    open();
    QTRY_VERIFY_WITH_TIMEOUT(!m_dialog->isLoading(), 2000);
    QCOMPARE(panel()->printers().size(), 1); // only the active ones
    // The USB printer stays in the list but cannot be pushed to, and the network one was dropped
    // as inactive.
    QVERIFY(!panel()->hasPushable());
    QVERIFY(!push()->isEnabled());
    QTest::mouseClick(systemPrint(), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(m_dialog->lastResult().has_value(), 2000);
    QVERIFY(m_dialog->lastResult()->ok);
    QCOMPARE(m_browser.opened.size(), 1);

    // A failed printer list says so in the panel; the system print is still there.
    cleanup();
    // Qt runs init() and cleanup() once per test function, so the second half calls them itself
    // for a new fixture. init() sets the default printer list again, so the 403 has to come after
    // it.
    init();
    m_f->server.onJson("GET", "/system/printers", QJsonObject{{"message", "无权查看打印机"}}, 403);
    open();
    QTRY_VERIFY_WITH_TIMEOUT(!m_dialog->isLoading(), 2000);
    // Here the server's message is shown as it came.
    QCOMPARE(erpChild<QLabel>(panel(), "printerError")->text(), QStringLiteral("无权查看打印机"));
    QVERIFY(systemPrint()->isEnabled());
}

void TestPrintReceiptDialog::closingWhileAPushRunsLeavesNothingBehind()
{
    m_f->server.on("POST", "/pos/receipt/push/*", [](const FakeRequest &) {
        return FakeResponse::json(QJsonObject{{"data", QJsonObject{{"ok", true}, {"message", "已推送"}}}}).delayed(400);
    });
    open();
    QTRY_VERIFY_WITH_TIMEOUT(!m_dialog->isLoading(), 2000);
    QTest::mouseClick(push(), Qt::LeftButton);
    QVERIFY(m_dialog->isPrinting());
    // "关闭" stays usable while the request runs.
    auto *close = erpChild<QPushButton>(m_dialog, "printReceiptClose");
    QVERIFY(close->isEnabled());
    QTest::mouseClick(close, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!m_dialog, 2000);
    // Longer than the 400 ms delay, so the answer comes in while the test still runs; a handler
    // that touched the destroyed dialog would do so here.
    QTest::qWait(600); // the answer arrives after the dialog went
    QCOMPARE(m_f->server.count("/pos/receipt/push/7", "POST"), 1);
}

QTEST_MAIN(TestPrintReceiptDialog)
#include "tst_print_receipt_dialog.moc"
