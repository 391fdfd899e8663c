/*
 * Runs a payment dialog against a fake HTTP server and checks what it shows, which requests it
 * sends and in which order, and what result it leaves behind. init() builds a fresh server, client
 * and parent window, and open() puts a dialog into m_dialog, on which button(), code() and
 * createQr() then act, so they need it to be set first. A test replaces server routes before
 * opening the dialog or between two steps, to change what the next request meets. Functions ending
 * in _data supply rows to the slot of the same name. cleanup() takes everything down in dependency
 * order and resets the static timing.
 */
#include "app/screens/list/qr_code_view.h"
#include "app/screens/orders/quarn_wechat_pay_dialog.h"
#include "erp_core/api/erp_api_client.h"
#include "erp_test_await.h"
#include "erp_ui/components/erp_dialog_frame.h"
#include "erp_ui/components/erp_segmented_button.h"
#include "erp_ui/tokens/erp_theme.h"
#include "fake_server.h"
#include "widget_finders.h"

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

#include <memory>

using namespace std::chrono_literals;

class TestWechatPayDialog : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void titleShowsTheAmount_data();
    void titleShowsTheAmount();
    void codeIsSubmittedOnce_data();
    void codeIsSubmittedOnce();
    void declinedChargeClearsTheField();
    void unknownChargeIsCheckedFirst_data();
    void unknownChargeIsCheckedFirst();
    void paymentInProgressIsWaitedFor_data();
    void paymentInProgressIsWaitedFor();
    void unclosedOrderKeepsTheDialogOpen_data();
    void unclosedOrderKeepsTheDialogOpen();
    void carriedChargeIsCheckedFirst_data();
    void carriedChargeIsCheckedFirst();
    void chargeRunningWhenTheDialogGoesIsHandedOn();
    void qrCountsDownAndExpires();
    void firstPaidAnswerClosesOnce();
    void recheckOnlyForAPendingOrder();
    void switchingModeClosesThePendingOrder();
    void slowStatusAnswersDoNotPileUp();
    void cancel_data();
    void cancel();
    void oneOrderAtATime();
    void goingAwayClosesThePendingOrder();
    void failedCreationSaysWhy();
    void qrView_data();
    void qrView();

private:
    // The default amount of 99.5 is also what tests expect in requests and in unsettled(), so
    // changing it here breaks those comparisons.
    QuarnWechatPayDialog *open(double amount = 99.5, QuarnWechatPayMode mode = QuarnWechatPayMode::customerScan);
    // Looks the widget up by object name on every call, so it follows whichever dialog m_dialog
    // holds at that moment. The names are a contract with the dialog: renaming a widget there
    // breaks the lookups here.
    QPushButton *button(const char *name) const { return erpChild<QPushButton>(m_dialog, name); }
    QLineEdit *code() const { return erpChild<QLineEdit>(m_dialog, "wechatPayCode"); }
    // Needs an open dialog; on success it leaves it in the QR mode with a pending order and a code
    // on show.
    void createQr();

    // The client is made from the server and the dialog holds on to the client, so teardown runs
    // the other way: dialog, window, client, server.
    std::unique_ptr<FakeServer> m_server;
    std::unique_ptr<ErpApiClient> m_api;
    std::unique_ptr<QWidget> m_window;
    // A QPointer, because the dialog also has m_window as its parent and one test deletes it
    // itself. It turns null when the dialog dies, so cleanup() can delete it without asking.
    QPointer<QuarnWechatPayDialog> m_dialog;
};

namespace {
// Exactly 18 characters, the length at which the dialog submits without Enter. Typing the whole of
// it therefore starts a charge, while kCode.left(17) stays in the field.
const QString kCode = QStringLiteral("134567890123456789");

// A tiny but valid picture, used both as the code of created orders and as the plain SVG row of
// qrView_data().
QString svg()
{
    return QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 4 4\"><rect width=\"2\" "
                          "height=\"2\"/></svg>");
}

// Builds a route handler that gives the same reply to each request. The values are captured by
// copy because the handler is called long after this function has returned.
FakeServer::Handler answer(const QJsonObject &body, int status = 200, int delayMs = 0)
{
    return [body, status, delayMs](const FakeRequest &) { return FakeResponse::json(body, status).delayed(delayMs); };
}

// A QR order as the server makes it: its number is the one sent.
FakeResponse created(const FakeRequest &r, bool withCode = true)
{
    // The number is chosen by the dialog and echoed here, so tests can compare pendingOrder() with
    // the number in later requests. Without a code the order still exists on the server, which is
    // the case oneOrderAtATime() needs.
    QJsonObject o{{"out_trade_no", r.json().value("out_trade_no")}};
    if (withCode)
        o.insert("qr_svg", svg());
    return FakeResponse::json(o);
}

// Keeps the order of the log, so a test can assert that one request went out before another and
// not merely that both were sent.
QStringList paths(const QList<FakeRequest> &log)
{
    QStringList out;
    for (const FakeRequest &r : log)
        out << r.path;
    return out;
}
} // namespace

// Runs once before the first test; the theme belongs to the application and is not rebuilt for
// each dialog.
void TestWechatPayDialog::initTestCase()
{
    ErpTheme::apply(*qApp, ErpTheme::light());
}

// Sets up the ordinary case: orders can be created and closed, and a status query finds them
// unpaid. The micropay route has no default, so a test that charges a code has to register its
// own.
void TestWechatPayDialog::init()
{
    // A poll interval of 20 ms lets several polls happen within a short wait. The setting is
    // static and is made before a dialog exists; tests that need a quiet timer set a longer one
    // before they call open().
    QuarnWechatPayDialog::setTiming({20ms});
    m_server = std::make_unique<FakeServer>();
    m_api = m_server->makeClient(1500, 20);
    m_server->on("POST", "/pos/wechat/native", [](const FakeRequest &r) { return created(r); });
    m_server->onJson("POST", "/pos/wechat/native-query", QJsonObject{{"paid", false}, {"trade_state", "NOTPAY"}});
    m_server->onJson("POST", "/pos/wechat/native-close", QJsonObject{{"closed", true}});
    m_server->onJson("POST", "/pos/wechat/query", QJsonObject{{"paid", false}, {"trade_state", "NOTPAY"}});
    m_window = std::make_unique<QWidget>();
    m_window->resize(900, 700);
    m_window->show();
}

void TestWechatPayDialog::cleanup()
{
    // Routes of a test may hold its locals.
    m_server->clearRoutes();
    // Goes before the window, its parent, and before the client it was given by reference.
    // Deleting through the null pointer left by an already deleted dialog does nothing.
    delete m_dialog;
    m_window.reset();
    // Lets the event loop run while client and server still exist: a dialog destroyed with a
    // pending order sends a request to close it, as goingAwayClosesThePendingOrder() shows.
    QTest::qWait(20);
    m_api.reset();
    m_server.reset();
    // The timing is static and would otherwise carry over into dialogs made after this test.
    QuarnWechatPayDialog::setTiming({});
}

// Creates the dialog as a child of m_window and shows it without blocking, so the test goes on
// while the dialog is up. A dialog that is not exposed in time only gives a warning.
QuarnWechatPayDialog *TestWechatPayDialog::open(double amount, QuarnWechatPayMode mode)
{
    m_dialog = new QuarnWechatPayDialog(*m_api, QStringLiteral("商品消费"), amount, mode, m_window.get());
    m_dialog->open();
    if (!QTest::qWaitForWindowExposed(m_dialog))
        qWarning("dialog not exposed");
    // A widget reports hasFocus() only inside the active window, and several tests wait for the
    // code field to have it.
    QApplication::setActiveWindow(m_dialog);
    return m_dialog;
}

// Segment 1 is the QR mode and segment 0 the scan mode. The mode is waited for before the button
// is clicked, because switching may involve a request. Once a code is there, callers dereference
// pendingOrder() directly.
void TestWechatPayDialog::createQr()
{
    erpChild<ErpSegmentedButton>(m_dialog, "wechatPayMode")->segment(1)->click();
    QTRY_COMPARE(m_dialog->mode(), QuarnWechatPayMode::merchantQr);
    button("wechatPayCreateQr")->click();
    QTRY_VERIFY(m_dialog->qrCode().has_value());
}

// Two decimals are shown whatever the input: 99.5 is padded to 99.50, and 12345.678 is rounded to
// 12345.68 with no comma after the 12.
void TestWechatPayDialog::titleShowsTheAmount_data()
{
    QTest::addColumn<double>("amount");
    QTest::addColumn<QString>("shown");
    QTest::newRow("half") << 99.5 << "¥99.50";
    QTest::newRow("no group separators") << 12345.678 << "¥12345.68";
}

void TestWechatPayDialog::titleShowsTheAmount()
{
    QFETCH(double, amount);
    QFETCH(QString, shown);
    open(amount);
    QCOMPARE(erpChild<QLabel>(m_dialog, "wechatPayAmount")->text(), shown);
    QCOMPARE(m_dialog->titleLabel()->text(), QStringLiteral("微信收款"));
    // Opens in the scan mode with the code field focused.
    QCOMPARE(m_dialog->mode(), QuarnWechatPayMode::customerScan);
    // Focus arrives through the event loop after the window is shown, so it is waited for and not
    // compared at once.
    QTRY_VERIFY(code()->hasFocus());
}

// Each row types a text, then does nothing, presses Enter or clicks the confirm button. The length
// limit only triggers the automatic submission: 17 characters are still accepted on Enter. Blank
// input is refused with a message and no request.
void TestWechatPayDialog::codeIsSubmittedOnce_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("then"); // "", "enter", "confirm"
    QTest::addColumn<int>("charges");
    QTest::addColumn<QString>("message");
    QTest::newRow("17 digits wait") << kCode.left(17) << "" << 0 << "";
    QTest::newRow("a shorter code goes on Enter") << kCode.left(17) << "enter" << 1 << "";
    QTest::newRow("the 18th character sends at once") << kCode << "" << 1 << "";
    QTest::newRow("a scanner's closing Enter sends nothing more") << kCode << "enter" << 1 << "";
    QTest::newRow("blank on Enter") << "   "
                                    << "enter" << 0 << "请先扫描或输入顾客付款码";
    QTest::newRow("blank on the button") << ""
                                         << "confirm" << 0 << "请先扫描或输入顾客付款码";
}

// Covers the two ways a code could be charged twice: a scanner's Enter after the automatic
// submission, and an Enter on the dialog while the charge runs. Both must leave the request count
// at 1.
void TestWechatPayDialog::codeIsSubmittedOnce()
{
    QFETCH(QString, typed);
    QFETCH(QString, then);
    QFETCH(int, charges);
    QFETCH(QString, message);
    // Answered late, so the Enter arrives while the charge runs.
    m_server->on("POST", "/pos/wechat/micropay", [](const FakeRequest &r) {
        // Echoes the number the dialog sent and adds a transaction id; outcome() must bring the
        // two together.
        return FakeResponse::json(QJsonObject{{"paid", true},
                                              {"out_trade_no", r.json().value("out_trade_no")},
                                              {"transaction_id", "4200001234"}})
            .delayed(250);
    });
    open();
    QTRY_VERIFY(code()->hasFocus());
    QTest::keyClicks(code(), typed);
    if (then == QLatin1String("enter"))
        QTest::keyClick(code(), Qt::Key_Return);
    else if (then == QLatin1String("confirm"))
        button("wechatPayConfirm")->click();
    // An expected request can be waited for, but the absence of one can only be checked after a
    // fixed time.
    if (charges)
        QTRY_COMPARE(m_server->count("/pos/wechat/micropay"), charges);
    else
        QTest::qWait(120); // nothing may go out meanwhile
    QCOMPARE(m_server->count("/pos/wechat/micropay"), charges);
    if (charges) {
        // The 250 ms delay keeps the charge running here. Cancel is disabled because leaving now
        // would lose track of money that may already be taken.
        QVERIFY(m_dialog->isWorking());
        QCOMPARE(m_dialog->statusText(), QStringLiteral("正在向微信请求扣款，请让顾客确认支付…"));
        QVERIFY(!button("wechatPayCancel")->isEnabled());
        // Sent to the dialog and not the field, so it tests the dialog's own handling of Enter.
        // The count after closing shows that it started nothing.
        QTest::keyClick(m_dialog, Qt::Key_Return);
        QTRY_VERIFY(m_dialog->isClosed());
        QCOMPARE(m_dialog->result(), int(QDialog::Accepted));
        QCOMPARE(m_server->count("/pos/wechat/micropay"), 1);
        const QJsonObject sent = m_server->requestsTo("/pos/wechat/micropay").first().json();
        // Surrounding blanks are trimmed before sending, which is also why a field of three spaces
        // counts as empty.
        QCOMPARE(sent.value("auth_code").toString(), typed.trimmed());
        QCOMPARE(sent.value("amount").toDouble(), 99.5);
        QCOMPARE(sent.value("description").toString(), QStringLiteral("商品消费"));
        QCOMPARE(m_dialog->outcome(), std::optional(QuarnWechatPayOutcome{sent.value("out_trade_no").toString(),
                                                                          QStringLiteral("4200001234")}));
    } else {
        QVERIFY(!m_dialog->isClosed());
        QCOMPARE(m_dialog->errorText(), message);
    }
}

// A clear refusal, unlike a lost answer, settles the charge: the server's message is shown and the
// field is emptied and focused, ready for the next scan.
void TestWechatPayDialog::declinedChargeClearsTheField()
{
    m_server->on("POST", "/pos/wechat/micropay", answer({{"paid", false}, {"message", "余额不足"}}));
    open();
    QTest::keyClicks(code(), kCode);
    QTRY_VERIFY(!m_dialog->isWorking());
    QCOMPARE(m_dialog->errorText(), QStringLiteral("余额不足"));
    QCOMPARE(code()->text(), QString());
    QTRY_VERIFY(code()->hasFocus());
    QVERIFY(!m_dialog->isClosed());
    // The next scan charges again, under a new number.
    m_server->on("POST", "/pos/wechat/micropay", answer({{"paid", true}}));
    QTest::keyClicks(code(), kCode);
    QTRY_VERIFY(m_dialog->isClosed());
    const auto charges = m_server->requestsTo("/pos/wechat/micropay");
    QCOMPARE(charges.size(), 2);
    // A number belongs to one attempt. Reusing it would mix up the refused charge with the new one
    // when either is queried later.
    QVERIFY(charges.at(0).json().value("out_trade_no") != charges.at(1).json().value("out_trade_no"));
    // The second reply carries only paid, so the number in the outcome has to be the one the
    // dialog itself sent.
    QCOMPARE(m_dialog->outcome()->outTradeNo, charges.at(1).json().value("out_trade_no").toString());
}

// The charge request always fails here; the rows vary what the status check says afterwards.
// Unpaid end states such as NOTPAY or PAYERROR allow a new charge, while a failed check or a state
// that is missing or still open does not.
void TestWechatPayDialog::unknownChargeIsCheckedFirst_data()
{
    QTest::addColumn<int>("checkStatus");     // the first check's answer status
    QTest::addColumn<QJsonObject>("checked"); // its answer
    QTest::addColumn<QString>("outcome");     // "paid", "retry" (a new charge may go), "unsettled"
    QTest::newRow("it went through") << 200 << QJsonObject{{"paid", true}} << "paid";
    QTest::newRow("it did not") << 200 << QJsonObject{{"paid", false}, {"trade_state", "NOTPAY"}} << "retry";
    QTest::newRow("it failed") << 200 << QJsonObject{{"trade_state", "PAYERROR"}} << "retry";
    // Written in lower case, so the comparison of states must not depend on case.
    QTest::newRow("it was revoked") << 200 << QJsonObject{{"trade_state", "revoked"}} << "retry";
    // Names no trade_state at all; the closed flag alone is enough to end the charge.
    QTest::newRow("it was closed") << 200 << QJsonObject{{"closed", true}} << "retry";
    QTest::newRow("the check fails too") << 503 << QJsonObject{} << "unsettled";
    // Only a definite end settles it: a check that names no state, or the customer still paying, does not.
    QTest::newRow("no state said") << 200 << QJsonObject{{"paid", false}} << "unsettled";
    QTest::newRow("still paying") << 200 << QJsonObject{{"trade_state", "USERPAYING"}} << "unsettled";
}

// Guards against charging a customer twice. After a 502 the money may or may not have moved, so
// the dialog must query the same number first and may accept a new code only once that charge is
// known to be unpaid.
void TestWechatPayDialog::unknownChargeIsCheckedFirst()
{
    QFETCH(int, checkStatus);
    QFETCH(QJsonObject, checked);
    QFETCH(QString, outcome);
    // The charge meets a server failure: whether the customer paid is not known.
    m_server->onJson("POST", "/pos/wechat/micropay", QJsonObject{{"message", "gateway"}}, 502);
    // Added to each row for simplicity; it matters to the paid row, whose outcome must carry it.
    checked.insert("transaction_id", "42000099");
    m_server->onJson("POST", "/pos/wechat/query", checked, checkStatus);
    open();
    QTest::keyClicks(code(), kCode);
    // Either end will do: a paid check closes the dialog, the other answers leave it open and
    // idle.
    QTRY_VERIFY(!m_dialog->isWorking() || m_dialog->isClosed());

    // Sent once, then checked under the same number before anything else.
    const auto log = m_server->requests();
    QCOMPARE(log.first().path, QStringLiteral("/pos/wechat/micropay"));
    QCOMPARE(m_server->count("/pos/wechat/micropay"), 1);
    // At least one and not exactly one, because answers that settle nothing are followed by
    // further checks.
    QVERIFY(m_server->count("/pos/wechat/query") >= 1);
    const QString number = log.first().json().value("out_trade_no").toString();
    QCOMPARE(m_server->requestsTo("/pos/wechat/query").first().json().value("out_trade_no").toString(), number);

    if (outcome == QLatin1String("paid")) {
        QVERIFY(m_dialog->isClosed());
        QCOMPARE(m_dialog->outcome(), std::optional(QuarnWechatPayOutcome{number, QStringLiteral("42000099")}));
        return;
    }
    if (outcome == QLatin1String("retry")) {
        // With no uncertain charge left, typing a code sends a second request. The route still
        // answers 502, but the test needs only to see the request go out.
        QCOMPARE(m_dialog->uncertainCharge(), std::nullopt);
        QCOMPARE(m_dialog->errorText(), QStringLiteral("未查询到这笔扣款，请让顾客重新出示付款码"));
        QTest::keyClicks(code(), kCode);
        QTRY_COMPARE(m_server->count("/pos/wechat/micropay"), 2);
        return;
    }
    // Still unknown: no new charge by code or QR until a check settles it, and leaving asks first.
    QCOMPARE(m_dialog->uncertainCharge(), std::optional(number));
    // Separates a check that was answered without settling anything, which is repeated up to
    // kInProgressChecks times, from a check that failed. The user is told different things in the
    // two cases.
    if (checkStatus == 200) {
        // Checked at the poll interval for a bounded time, then left to the user.
        QCOMPARE(m_server->count("/pos/wechat/query"), QuarnWechatPayDialog::kInProgressChecks);
        QVERIFY(m_dialog->errorText().contains(QStringLiteral("顾客仍在支付中")));
    } else {
        QVERIFY(m_dialog->errorText().contains(QStringLiteral("扣款结果未知")));
    }
    QPushButton *recheck = button("wechatPayRecheck");
    QVERIFY(recheck->isVisible());
    QCOMPARE(recheck->text(), QStringLiteral("重新核实"));
    // The full code would normally submit itself. Here it must be held back, and the message sends
    // the user to the recheck button.
    QTest::keyClicks(code(), kCode);
    QTest::qWait(100);
    QCOMPARE(m_server->count("/pos/wechat/micropay"), 1);
    QVERIFY(m_dialog->errorText().contains(QStringLiteral("请先点「重新核实」")));

    button("wechatPayCancel")->click();
    ErpConfirmDialog *ask = nullptr;
    // The lookup is inside the macro so that it is repeated until the question appears; a single
    // lookup could come too early.
    QTRY_VERIFY((ask = erpShownDialog<ErpConfirmDialog>()) != nullptr);
    QCOMPARE(ask->objectName(), QStringLiteral("wechatPayLeaveUnsettled"));
    // Declining the question keeps the dialog open with the charge still unsettled, so the recheck
    // below still has a number to ask about.
    ask->reject();
    QTRY_VERIFY(!erpShownDialog<ErpConfirmDialog>());
    QVERIFY(!m_dialog->isClosed());

    // The customer had paid after all: the check closes the dialog with that charge.
    m_server->onJson("POST", "/pos/wechat/query",
                     QJsonObject{{"trade_state", "SUCCESS"}, {"transaction_id", "4200777"}});
    recheck->click();
    QTRY_VERIFY(m_dialog->isClosed());
    QCOMPARE(m_dialog->outcome(), std::optional(QuarnWechatPayOutcome{number, QStringLiteral("4200777")}));
}

// There are two ways into the waiting state, a 504 on the charge and a normal answer of
// USERPAYING. Each is paired with one paid and one unpaid end.
void TestWechatPayDialog::paymentInProgressIsWaitedFor_data()
{
    QTest::addColumn<int>("chargeStatus");
    QTest::addColumn<QJsonObject>("charged");
    QTest::addColumn<QString>("end"); // the state the checks end in
    QTest::addColumn<bool>("paid");
    const QJsonObject gateway{{"message", "微信支付响应超时"}};
    const QJsonObject paying{{"trade_state", "USERPAYING"}, {"message", "需要用户输入支付密码"}};
    QTest::newRow("504, then paid") << 504 << gateway << "SUCCESS" << true;
    QTest::newRow("504, then the password fails") << 504 << gateway << "PAYERROR" << false;
    QTest::newRow("answered as still paying, then paid") << 200 << paying << "SUCCESS" << true;
    QTest::newRow("answered as still paying, then closed") << 200 << paying << "CLOSED" << false;
}

void TestWechatPayDialog::paymentInProgressIsWaitedFor()
{
    QFETCH(int, chargeStatus);
    QFETCH(QJsonObject, charged);
    QFETCH(QString, end);
    QFETCH(bool, paid);
    m_server->onJson("POST", "/pos/wechat/micropay", charged, chargeStatus);
    // The customer takes three checks to enter the password.
    int checks = 0;
    // Answers 1 to 3 say USERPAYING and answer 4 gives the end state, so a dialog that stops at
    // the first definite answer makes exactly four checks.
    m_server->on("POST", "/pos/wechat/query", [&checks, end](const FakeRequest &) {
        const QString state = ++checks <= 3 ? QStringLiteral("USERPAYING") : end;
        return FakeResponse::json(QJsonObject{{"trade_state", state}, {"transaction_id", "4200888"}}).delayed(10);
    });
    open();
    QTest::keyClicks(code(), kCode);
    // In progress: said, and no new code is taken.
    QTRY_VERIFY(m_dialog->statusText().contains(QStringLiteral("顾客正在支付")));
    QVERIFY(m_dialog->isWorking());
    QVERIFY(!button("wechatPayCancel")->isEnabled());
    // Typed while the first charge is still open. The count of 1 below shows it was neither sent
    // nor queued for later.
    QTest::keyClicks(code(), kCode);
    QTRY_VERIFY(!m_dialog->isWorking() || m_dialog->isClosed());
    QCOMPARE(m_server->count("/pos/wechat/micropay"), 1);
    QCOMPARE(checks, 4);
    const QString number = m_server->requestsTo("/pos/wechat/micropay").first().json().value("out_trade_no").toString();
    // Each check must ask about the original charge; a fresh number would be reported as unpaid
    // and free the dialog too early.
    for (const FakeRequest &r : m_server->requestsTo("/pos/wechat/query"))
        QCOMPARE(r.json().value("out_trade_no").toString(), number);
    if (paid) {
        QVERIFY(m_dialog->isClosed());
        QCOMPARE(m_dialog->outcome(), std::optional(QuarnWechatPayOutcome{number, QStringLiteral("4200888")}));
        return;
    }
    // Ended unpaid: now a new code may be charged.
    QCOMPARE(m_dialog->uncertainCharge(), std::nullopt);
    QCOMPARE(m_dialog->errorText(), QStringLiteral("未查询到这笔扣款，请让顾客重新出示付款码"));
    QTest::keyClicks(code(), kCode);
    QTRY_COMPARE(m_server->count("/pos/wechat/micropay"), 2);
}

void TestWechatPayDialog::unclosedOrderKeepsTheDialogOpen_data()
{
    QTest::addColumn<QString>("by"); // what closes the order: "cancel", "switch"
    QTest::newRow("取消") << "cancel";
    QTest::newRow("a change of mode") << "switch";
}

// An order that cannot be closed can still be paid by whoever scanned its code. The dialog
// therefore stays in the QR mode, keeps the number and refuses new orders until the order is
// closed or the user knowingly leaves it.
void TestWechatPayDialog::unclosedOrderKeepsTheDialogOpen()
{
    QFETCH(QString, by);
    // Long enough that the poll timer stays silent during the test, so a query comes from the
    // attempt to close and not from polling.
    QuarnWechatPayDialog::setTiming({60s});
    open();
    createQr();
    const QString number = *m_dialog->pendingOrder();
    // The server refuses to close the order, and the check of its state fails: it may still be paid.
    m_server->onJson("POST", "/pos/wechat/native-close", QJsonObject{{"message", "关闭失败"}}, 422);
    m_server->onJson("POST", "/pos/wechat/native-query", QJsonObject{{"message", "busy"}}, 503);
    if (by == QLatin1String("cancel"))
        button("wechatPayCancel")->click();
    else
        erpChild<ErpSegmentedButton>(m_dialog, "wechatPayMode")->segment(0)->click();
    // The order is marked unclosed first and the work may still be going on, so both are waited
    // for before the state is read.
    QTRY_VERIFY(m_dialog->pendingUnclosed());
    QTRY_VERIFY(!m_dialog->isWorking());
    QVERIFY(!m_dialog->isClosed());
    QVERIFY(m_dialog->errorText().contains(QStringLiteral("未能关闭")));
    QCOMPARE(m_dialog->mode(), QuarnWechatPayMode::merchantQr);
    QCOMPARE(m_dialog->pendingOrder(), std::optional(number));
    QPushButton *recheck = button("wechatPayRecheck");
    QVERIFY(recheck->isVisible());
    QCOMPARE(recheck->text(), QStringLiteral("重新核实"));
    // The record holds the number, the amount and true for a QR order; a scanned charge has false
    // there, as in chargeRunningWhenTheDialogGoesIsHandedOn().
    QCOMPARE(m_dialog->unsettled(), std::optional(QuarnWechatPayUnsettled{number, 99.5, true}));
    // No new order meanwhile.
    m_server->clearLog();
    // The log was just cleared, so the request that made the first order does not count.
    button("wechatPayCreateQr")->click();
    QTest::qWait(50);
    QCOMPARE(m_server->count("/pos/wechat/native"), 0);

    if (by == QLatin1String("switch")) {
        // "重新核实" closes it again; once closed, the dialog is free.
        m_server->onJson("POST", "/pos/wechat/native-close", QJsonObject{{"closed", true}});
        recheck->click();
        QTRY_VERIFY(!m_dialog->pendingUnclosed());
        QCOMPARE(m_dialog->pendingOrder(), std::nullopt);
        QCOMPARE(m_dialog->unsettled(), std::nullopt);
        QVERIFY(!m_dialog->isClosed());
        return;
    }
    // Asked again, the user may leave it to the opener, after a question.
    button("wechatPayCancel")->click();
    ErpConfirmDialog *ask = nullptr;
    QTRY_VERIFY((ask = erpShownDialog<ErpConfirmDialog>()) != nullptr);
    QCOMPARE(ask->objectName(), QStringLiteral("wechatPayLeaveUnclosed"));
    // The dialog closes as rejected, yet unsettled() keeps the order, so the opener can pass it to
    // the next dialog through carry().
    ask->confirmButton()->click();
    QTRY_VERIFY(m_dialog->isClosed());
    QCOMPARE(m_dialog->result(), int(QDialog::Rejected));
    QCOMPARE(m_dialog->unsettled(), std::optional(QuarnWechatPayUnsettled{number, 99.5, true}));
}

// Describes what a new dialog does with a payment an earlier one left open. The QR row has no
// state because that order is settled by closing it, which the default route from init() accepts.
void TestWechatPayDialog::carriedChargeIsCheckedFirst_data()
{
    QTest::addColumn<bool>("qrOrder");
    QTest::addColumn<QString>("state"); // what the check finds
    QTest::addColumn<QString>("outcome");
    QTest::newRow("paid: taken") << false << "SUCCESS"
                                 << "paid";
    QTest::newRow("ended unpaid: a new charge may go") << false << "NOTPAY"
                                                       << "free";
    QTest::newRow("still paying: no new charge") << false << "USERPAYING"
                                                 << "unsettled";
    QTest::newRow("a QR order now closed") << true << ""
                                           << "free";
}

void TestWechatPayDialog::carriedChargeIsCheckedFirst()
{
    QFETCH(bool, qrOrder);
    QFETCH(QString, state);
    QFETCH(QString, outcome);
    m_server->onJson("POST", "/pos/wechat/query", QJsonObject{{"trade_state", state}, {"transaction_id", "4200999"}});
    m_server->onJson("POST", "/pos/wechat/micropay", QJsonObject{{"paid", true}});
    // The amount of 42.5 differs from the new dialog's 99.5, so the last comparison also shows
    // that the carried record is kept whole and not rebuilt from the current sale.
    const QuarnWechatPayUnsettled carried{QStringLiteral("POSAPP1700000000000123"), 42.5, qrOrder};
    // Built by hand because open() would show the dialog before carry() could be called.
    m_dialog = new QuarnWechatPayDialog(*m_api, QStringLiteral("商品消费"), 99.5, QuarnWechatPayMode::customerScan,
                                        m_window.get());
    m_dialog->carry(carried);
    m_dialog->open();
    // Waits for the request first: a dialog that has not yet begun its check may also report that
    // it is not working, and the next line would then pass too soon.
    QTRY_VERIFY(m_server->count(qrOrder ? "/pos/wechat/native-close" : "/pos/wechat/query") >= 1);
    QTRY_VERIFY(!m_dialog->isWorking() || m_dialog->isClosed());
    const QString checkPath = qrOrder ? "/pos/wechat/native-close" : "/pos/wechat/query";
    // A carried QR order is closed and a carried scan charge is queried; either has to be the very
    // first request.
    QCOMPARE(m_server->requests().first().path, checkPath);
    QCOMPARE(m_server->requests().first().json().value("out_trade_no").toString(), carried.outTradeNo);
    if (outcome == QLatin1String("paid")) {
        QVERIFY(m_dialog->isClosed());
        QCOMPARE(m_dialog->outcome(), std::optional(QuarnWechatPayOutcome{carried.outTradeNo, "4200999"}));
        QCOMPARE(m_server->count("/pos/wechat/micropay"), 0);
        return;
    }
    // The same scan probes both remaining outcomes: it is charged once the carried payment is
    // settled, and ignored while that payment is open.
    QTest::keyClicks(code(), kCode);
    if (outcome == QLatin1String("free")) {
        QTRY_COMPARE(m_server->count("/pos/wechat/micropay"), 1);
        return;
    }
    QTest::qWait(50);
    QCOMPARE(m_server->count("/pos/wechat/micropay"), 0);
    QCOMPARE(m_dialog->unsettled(), std::optional(carried));
}

void TestWechatPayDialog::chargeRunningWhenTheDialogGoesIsHandedOn()
{
    m_server->on("POST", "/pos/wechat/micropay", [](const FakeRequest &) {
        return FakeResponse::json(QJsonObject{{"paid", true}}).delayed(400);
    });
    // Uses the static entry point that application code would await, so m_dialog stays null and
    // button() and code() cannot be used; the dialog is looked up among the shown ones.
    QCoro::Task<QuarnWechatPayCollection> collecting =
        QuarnWechatPayDialog::collect(m_window.get(), *m_api, QStringLiteral("商品消费"), 30);
    QuarnWechatPayDialog *dialog = nullptr;
    QTRY_VERIFY((dialog = erpShownDialog<QuarnWechatPayDialog>()) != nullptr);
    QTest::keyClicks(erpChild<QLineEdit>(dialog, "wechatPayCode"), kCode);
    QTRY_COMPARE(m_server->count("/pos/wechat/micropay"), 1);
    const QString number = m_server->requestsTo("/pos/wechat/micropay").first().json().value("out_trade_no").toString();
    // While it runs, signing out would know of it.
    QVERIFY(WechatPendingCharges::numbers().contains(number));
    // The dialog goes (its opener went) before the answer: the charge is handed on, not dropped.
    delete dialog;
    // The awaited result must still arrive although the dialog was destroyed before the 400 ms
    // answer. It reports no outcome, only the number and amount to be checked later.
    const QuarnWechatPayCollection got = ERP_AWAIT(std::move(collecting));
    QCOMPARE(got.outcome, std::nullopt);
    QCOMPARE(got.unsettled, std::optional(QuarnWechatPayUnsettled{number, 30, false}));
    // Once the charge is in the returned record it leaves the set, so the duty to follow it up has
    // passed to the caller.
    QVERIFY(!WechatPendingCharges::numbers().contains(number));
}

void TestWechatPayDialog::qrCountsDownAndExpires()
{
    // The poll timer is driven here tick by tick, each tick's query answered before the next.
    QuarnWechatPayDialog::setTiming({1h});
    // A marker that the close handler overwrites. Finding an empty string at the end proves both
    // that the handler ran and that no expiry message was shown at that moment.
    QString errorAtClose = QStringLiteral("not closed");
    m_server->on("POST", "/pos/wechat/native-close", [this, &errorAtClose](const FakeRequest &) {
        if (m_dialog)
            errorAtClose = m_dialog->errorText();
        return FakeResponse::json(QJsonObject{{"closed", true}});
    });
    open();
    createQr();
    QCOMPARE(m_dialog->secondsLeft(), 300);
    const QString number = *m_dialog->pendingOrder();
    auto *poll = m_dialog->findChild<QTimer *>("wechatPayPoll");
    QVERIFY(poll && poll->isActive());
    // One hour is 3,600,000 ms, so the timer cannot fire by itself and disturb the count of ticks.
    QCOMPARE(poll->interval(), int(std::chrono::milliseconds(1h).count()));
    auto *countdown = erpChild<QLabel>(m_dialog, "wechatPayCountdown");

    QList<int> seconds;
    for (int tick = 1; tick <= 150; ++tick) {
        // QTimer::timeout is a private signal that outside code cannot emit, so it is raised by
        // name through the meta object.
        QVERIFY(QMetaObject::invokeMethod(poll, "timeout"));
        // Each tick takes two seconds off whatever the timer's real interval is: tick 1 gives 298
        // and tick 150 gives 0.
        seconds << m_dialog->secondsLeft();
        if (tick == 1)
            QCOMPARE(countdown->text(), QStringLiteral("二维码 298 秒后失效 · 顾客付款后自动完成"));
        // A tick during an open query sends nothing, so both the request and its answer are
        // awaited. Otherwise the number of queries would fall behind the number of ticks.
        QTRY_COMPARE(m_server->count("/pos/wechat/native-query"), tick);
        QTRY_VERIFY(!m_dialog->isQuerying());
    }
    // 150 ticks show 298 … 0 and still query; the 151st closes the order on the server, and only then is the code
    // said to have expired.
    QList<int> expected;
    for (int s = 298; s >= 0; s -= 2)
        expected << s;
    QCOMPARE(seconds, expected);
    QCOMPARE(countdown->text(), QStringLiteral("二维码 0 秒后失效 · 顾客付款后自动完成"));
    QCOMPARE(m_server->count("/pos/wechat/native-close"), 0);
    QVERIFY(QMetaObject::invokeMethod(poll, "timeout"));
    QTRY_COMPARE(m_dialog->errorText(), QStringLiteral("二维码已过期"));
    QCOMPARE(m_server->count("/pos/wechat/native-close"), 1);
    QCOMPARE(m_server->requestsTo("/pos/wechat/native-close").first().json().value("out_trade_no").toString(), number);
    QCOMPARE(errorAtClose, QString());
    // Still 150: the tick that finds no time left closes the order and does not query it again.
    QCOMPARE(m_server->count("/pos/wechat/native-query"), 150);
    QVERIFY(!poll->isActive());
    QCOMPARE(m_dialog->pendingOrder(), std::nullopt);
    QCOMPARE(m_dialog->qrCode(), std::nullopt);
    QVERIFY(button("wechatPayCreateQr")->isVisible());
}

// Two answers that both say paid can arrive close together. The first one must finish the dialog
// and the later one must find nothing left to do.
void TestWechatPayDialog::firstPaidAnswerClosesOnce()
{
    // A slow status answer, and a re-check beside it; both say paid.
    int queries = 0;
    m_server->on("POST", "/pos/wechat/native-query", [&queries](const FakeRequest &) {
        ++queries;
        return FakeResponse::json(QJsonObject{{"paid", true}, {"transaction_id", QStringLiteral("tx-%1").arg(queries)}})
            .delayed(150);
    });
    m_server->onJson("POST", "/pos/wechat/query", QJsonObject{{"paid", true}, {"transaction_id", "tx-recheck"}});
    open();
    createQr();
    QSignalSpy finished(m_dialog.data(), &QDialog::finished);
    const QString number = *m_dialog->pendingOrder();
    // Waits until a poll is on its way, so that the recheck really runs beside it.
    QTRY_VERIFY(queries >= 1);
    button("wechatPayRecheck")->click();
    QTRY_COMPARE(finished.count(), 1);
    // Longer than the 150 ms delay, so an answer still under way has time to arrive and could emit
    // finished() a second time.
    QTest::qWait(400);
    QCOMPARE(finished.count(), 1);
    QCOMPARE(m_dialog->result(), int(QDialog::Accepted));
    QCOMPARE(m_dialog->outcome()->outTradeNo, number);
    // Only its presence is checked, as either answer may win and they carry different ids.
    QVERIFY(m_dialog->outcome()->transactionId);
    // Paid: nothing is closed on the server.
    QCOMPARE(m_server->count("/pos/wechat/native-close"), 0);
}

// The button has something to ask about only when an order exists, so it is hidden in the scan
// mode and also in the QR mode before an order is made. Its text differs from the one shown for
// unsettled payments.
void TestWechatPayDialog::recheckOnlyForAPendingOrder()
{
    open();
    QPushButton *recheck = button("wechatPayRecheck");
    QVERIFY(!recheck->isVisible());
    erpChild<ErpSegmentedButton>(m_dialog, "wechatPayMode")->segment(1)->click();
    QTRY_COMPARE(m_dialog->mode(), QuarnWechatPayMode::merchantQr);
    QVERIFY(!recheck->isVisible());
    button("wechatPayCreateQr")->click();
    QTRY_VERIFY(m_dialog->pendingOrder().has_value());
    QVERIFY(recheck->isVisible());
    QCOMPARE(recheck->text(), QStringLiteral("我已收到款"));
    // Not paid yet: said, and the order stays.
    recheck->click();
    QTRY_COMPARE(m_dialog->errorText(), QStringLiteral("仍未查询到支付记录，请让顾客确认是否扣款成功"));
    QVERIFY(m_dialog->pendingOrder().has_value());
    QVERIFY(!m_dialog->isClosed());
}

// The order is closed on the server before the mode changes, since a code left open could be paid
// while another charge is being taken. Code, number and countdown are then dropped together.
void TestWechatPayDialog::switchingModeClosesThePendingOrder()
{
    open();
    createQr();
    const QString number = *m_dialog->pendingOrder();
    erpChild<ErpSegmentedButton>(m_dialog, "wechatPayMode")->segment(0)->click();
    QTRY_COMPARE(m_dialog->mode(), QuarnWechatPayMode::customerScan);
    QCOMPARE(m_server->count("/pos/wechat/native-close"), 1);
    QCOMPARE(m_server->requestsTo("/pos/wechat/native-close").first().json().value("out_trade_no").toString(), number);
    QCOMPARE(m_dialog->pendingOrder(), std::nullopt);
    QCOMPARE(m_dialog->qrCode(), std::nullopt);
    QCOMPARE(m_dialog->secondsLeft(), 0);
    QTRY_VERIFY(code()->hasFocus());
    QVERIFY(!button("wechatPayRecheck")->isVisible());
    // No more polling of the closed order: at most the one query sent before the switch may still land.
    QVERIFY(!m_dialog->findChild<QTimer *>("wechatPayPoll")->isActive());
    const int queries = m_server->count("/pos/wechat/native-query");
    // Ten poll intervals of 20 ms, so a timer still running would send clearly more than the one
    // query allowed for.
    QTest::qWait(200);
    QVERIFY(m_server->count("/pos/wechat/native-query") <= queries + 1);
}

void TestWechatPayDialog::slowStatusAnswersDoNotPileUp()
{
    // Each answer takes ten poll ticks: the ticks go on counting down but send nothing more meanwhile.
    m_server->on("POST", "/pos/wechat/native-query", [](const FakeRequest &) {
        return FakeResponse::json(QJsonObject{{"paid", false}, {"trade_state", "NOTPAY"}}).delayed(200);
    });
    open();
    createQr();
    QTRY_COMPARE(m_server->count("/pos/wechat/native-query"), 1);
    // Still within the 200 ms answer time: several ticks have passed and lowered secondsLeft(),
    // yet the first query is the only one sent.
    QTest::qWait(150);
    QVERIFY(m_dialog->isQuerying());
    QCOMPARE(m_server->count("/pos/wechat/native-query"), 1);
    QVERIFY(m_dialog->secondsLeft() < 300);
    // Once answered, polling goes on.
    QTRY_VERIFY(m_server->count("/pos/wechat/native-query") >= 2);
}

// The last row is the race between a customer paying and the user pressing cancel; there the
// payment must win.
void TestWechatPayDialog::cancel_data()
{
    QTest::addColumn<bool>("pending");
    QTest::addColumn<bool>("closeRefused"); // the order was paid just now
    QTest::newRow("nothing pending") << false << false;
    QTest::newRow("pending order is closed") << true << false;
    QTest::newRow("an order paid meanwhile is kept") << true << true;
}

void TestWechatPayDialog::cancel()
{
    QFETCH(bool, pending);
    QFETCH(bool, closeRefused);
    // The native-query route may already say paid when the dialog opens. With the 20 ms interval a
    // poll could find that and close the dialog before cancel is clicked.
    QuarnWechatPayDialog::setTiming({60s});
    if (closeRefused) {
        m_server->onJson("POST", "/pos/wechat/native-close", QJsonObject{{"message", "订单已支付，不能关闭"}}, 422);
        m_server->onJson("POST", "/pos/wechat/native-query",
                         QJsonObject{{"paid", true}, {"transaction_id", "4200555"}});
    }
    open();
    QString number;
    if (pending) {
        createQr();
        number = *m_dialog->pendingOrder();
    }
    // From here on the first logged request is the one caused by cancel, and an empty log means
    // that cancel sent nothing.
    m_server->clearLog();
    button("wechatPayCancel")->click();
    QTRY_VERIFY(m_dialog->isClosed());
    if (!pending) {
        QCOMPARE(m_server->requests().size(), 0);
        QCOMPARE(m_dialog->result(), int(QDialog::Rejected));
        QCOMPARE(m_dialog->outcome(), std::nullopt);
        return;
    }
    QCOMPARE(m_server->requests().first().path, QStringLiteral("/pos/wechat/native-close"));
    QCOMPARE(m_server->requests().first().json().value("out_trade_no").toString(), number);
    // The refused close leads to a query, which finds the order paid. The dialog is then accepted
    // with that payment although the user asked to cancel.
    if (closeRefused) {
        QCOMPARE(m_dialog->result(), int(QDialog::Accepted));
        QCOMPARE(m_dialog->outcome(), std::optional(QuarnWechatPayOutcome{number, QStringLiteral("4200555")}));
    } else {
        QCOMPARE(m_dialog->result(), int(QDialog::Rejected));
        QCOMPARE(m_dialog->outcome(), std::nullopt);
    }
}

void TestWechatPayDialog::oneOrderAtATime()
{
    // An order made without a code stays pending; the next one closes it first.
    m_server->on("POST", "/pos/wechat/native", [](const FakeRequest &r) { return created(r, false); });
    open();
    erpChild<ErpSegmentedButton>(m_dialog, "wechatPayMode")->segment(1)->click();
    QTRY_COMPARE(m_dialog->mode(), QuarnWechatPayMode::merchantQr);
    button("wechatPayCreateQr")->click();
    QTRY_VERIFY(m_dialog->pendingOrder().has_value());
    QCOMPARE(m_dialog->errorText(), QStringLiteral("服务端未返回二维码，请改用扫码枪收款"));
    QVERIFY(button("wechatPayRecheck")->isVisible());
    const QString first = *m_dialog->pendingOrder();
    // Nothing to show, so nothing is polled.
    QTest::qWait(80);
    QCOMPARE(m_server->count("/pos/wechat/native-query"), 0);

    m_server->on("POST", "/pos/wechat/native", [](const FakeRequest &r) { return created(r); });
    m_server->clearLog();
    button("wechatPayCreateQr")->click();
    QTRY_VERIFY(m_dialog->qrCode().has_value());
    // Only the first two paths are compared because polling of the new order may already have
    // added queries after them.
    QCOMPARE(paths(m_server->requests()).mid(0, 2), (QStringList{"/pos/wechat/native-close", "/pos/wechat/native"}));
    QCOMPARE(m_server->requests().first().json().value("out_trade_no").toString(), first);
    QVERIFY(*m_dialog->pendingOrder() != first);
}

// Destroying the dialog must not leave an order that can still be paid. The close request goes out
// through the client, which outlives the dialog.
void TestWechatPayDialog::goingAwayClosesThePendingOrder()
{
    open();
    createQr();
    const QString number = *m_dialog->pendingOrder();
    delete m_dialog;
    QTRY_COMPARE(m_server->count("/pos/wechat/native-close"), 1);
    QCOMPARE(m_server->requestsTo("/pos/wechat/native-close").first().json().value("out_trade_no").toString(), number);
}

// The steps are written out because createQr() waits for a code, which never comes here. After the
// failure no order is pending and the button works again, so the user can retry.
void TestWechatPayDialog::failedCreationSaysWhy()
{
    m_server->onJson("POST", "/pos/wechat/native", QJsonObject{{"message", "商户未开通微信支付"}}, 422);
    open();
    erpChild<ErpSegmentedButton>(m_dialog, "wechatPayMode")->segment(1)->click();
    QTRY_COMPARE(m_dialog->mode(), QuarnWechatPayMode::merchantQr);
    button("wechatPayCreateQr")->click();
    QTRY_COMPARE(m_dialog->errorText(), QStringLiteral("商户未开通微信支付"));
    QCOMPARE(m_dialog->pendingOrder(), std::nullopt);
    QVERIFY(!m_dialog->isWorking());
    QVERIFY(button("wechatPayCreateQr")->isEnabled());
}

void TestWechatPayDialog::qrView_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<bool>("drawable");
    // The PNG is encoded in memory, so the row needs no picture file beside the test.
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::black);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    QTest::newRow("svg") << svg() << true;
    QTest::newRow("data url of a png") << "data:image/png;base64," + QString::fromLatin1(png.toBase64()) << true;
    // The prefix alone is not enough: the content must decode to an image.
    QTest::newRow("data url that is no picture") << "data:image/png;base64,AAAA" << false;
    QTest::newRow("an address is not fetched") << "https://example.com/qr.png" << false;
    // The view draws pictures it is given and does not turn a text into a QR code.
    QTest::newRow("text") << "weixin://wxpay/bizpayurl?pr=abc" << false;
}

void TestWechatPayDialog::qrView()
{
    QFETCH(QString, code);
    QFETCH(bool, drawable);
    QrCodeView view;
    view.setCode(code);
    QCOMPARE(view.isDrawable(), drawable);
    // Grabbing renders the widget without showing it, so the painting code also runs for codes
    // that cannot be drawn.
    QVERIFY(!view.grab().isNull());
}

// Supplies main() with a QApplication, which the widgets and the theme need. The moc output is
// included below because the Q_OBJECT class is declared in a source file and not in a header.
QTEST_MAIN(TestWechatPayDialog)
#include "tst_wechat_pay_dialog.moc"
