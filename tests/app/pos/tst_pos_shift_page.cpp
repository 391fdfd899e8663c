/*
 * Drives a live PosShiftPage with clicks and typed text against a scripted server, then checks
 * both what the page shows and which requests it sent. A page test sets the replies for shift
 * status, history and warehouses, signs in, shows the page and waits until its controller reports
 * loaded; makePage() does this for the plain cases, and tests whose first replies must fail or be
 * malformed do it themselves. Setting a reply again replaces the earlier one, which is how a test
 * changes the server's answer midway. Tests that expect no request at all clear the log first, so
 * the page's own loading is not counted.
 */
#include "app/screens/pos/pos_shift_dialogs.h"
#include "app/screens/pos/pos_shift_page.h"
#include "app/state/pos/pos_ops_controllers.h"
#include "erp_ui/components/erp_banner.h"
#include "erp_ui/components/erp_empty_state.h"
#include "erp_ui/components/erp_money_edit.h"
#include "erp_ui/components/erp_paged_list.h"
#include "session_fixture.h"
#include "widget_finders.h"
#include "widget_input.h"

#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>

// QtTest runs a slot with a _data() partner once for each row and calls cleanup() after each run,
// so no row sees the page or the server replies of another.
class TestPosShiftPage : public QObject
{
    Q_OBJECT
private slots:
    void cleanup();
    void shortTime_data();
    void shortTime();
    void openShiftCardAndHistory();
    void historyDifferences_data();
    void historyDifferences();
    void noShiftAndEmptyHistory();
    void flagWithoutShiftShowsCloseThatDoesNothing();
    void failedStatusShowsTheErrorCard();
    void noWarehouseNeverReachesTheServer();
    void failedListsAreSaidNotShownEmpty();
    void openSendsTheDefaultsAndSays();
    void openRefusalStaysInsideWithWhatWasTyped();
    void unreadableAmountIsRefused();
    void closePrefillsAndSendsTheBody();
    void unreadableStatusKeepsOpenOff_data();
    void unreadableStatusKeepsOpenOff();
    void closeWithoutAClearOutcome_data();
    void closeWithoutAClearOutcome();

private:
    void makePage(bool open, const QJsonArray &history = {}, const QJsonArray &warehouses = {});
    // Null while no toast is up, so QTRY_COMPARE can poll it before the toast appears, and an
    // empty result states that nothing was announced.
    QString snack() const { return m_f->toasts()->isShowing() ? m_f->toasts()->currentText() : QString(); }
    // Looks up to 500 times, 20 ms apart, so for about 10 seconds, and returns null if no such
    // dialog was shown; callers check the pointer before using it.
    template <typename D> D *waitDialog()
    {
        D *d = nullptr;
        // The lookup sits in the loop condition, so a dialog that is already up is returned
        // without a wait. qWait() keeps the event loop running between looks, which the page needs
        // to get as far as showing one.
        for (int i = 0; i < 500 && !(d = erpShownDialog<D>()); ++i)
            QTest::qWait(20);
        return d;
    }

    std::unique_ptr<SessionFixture> m_f;
    // A plain pointer handed out by the fixture's show(), valid no longer than the fixture that
    // made it.
    PosShiftPage *m_page = nullptr;
};

namespace {
// The amounts are picked so that each sum can be told apart: the float is 200 + 0 + 50.5 = 250.50,
// the online takings 100 + 20.25 = 120.25, and all takings 1234.5 + 120.25 + 10 = 1364.75. One
// amount is a JSON text, so that form has to be read as well.
QJsonObject shift(bool open, double cash = 1234.5)
{
    QJsonObject s{{"id", 3},
                  {"user", QJsonObject{{"name", "阿依古丽"}}},
                  {"warehouse_name", "米东总仓"},
                  {"shift_date", "2024-05-01"},
                  {"start_time", "2024-05-01 08:30:00"},
                  {"start_cash", 200},
                  {"start_wechat", 0},
                  {"start_alipay", "50.5"},
                  {"total_sales_count", 30},
                  {"total_sales_amount", 1250},
                  {"total_cash", cash},
                  {"total_wechat", 100},
                  {"total_alipay", 20.25},
                  {"total_bank", 10}};
    // A running shift has a live count and no end time, a closed one the reverse. The live count
    // of 31 differs from the total of 30, so a test can tell which of the two was shown.
    if (open)
        s.insert("live_sales_count", 31);
    else
        s.insert("end_time", "2024-05-01 20:05:00");
    return s;
}

QJsonObject wrapItems(const QJsonArray &rows)
{
    return QJsonObject{{"data", QJsonObject{{"items", rows}}}};
}

// Two entries, so that the preselected first one (id 5) and a deliberate choice of the second (id
// 6) lead to different request bodies.
const QJsonArray kWarehouses{QJsonObject{{"id", 5}, {"name", "米东总仓"}}, QJsonObject{{"id", 6}, {"name", "前仓"}}};
} // namespace

// Runs after a failed test too. The page pointer is dropped along with the fixture that supplied
// it, so the next test cannot reach an old page.
void TestPosShiftPage::cleanup()
{
    m_page = nullptr;
    m_f.reset();
}

// The warehouse list is empty unless given, and an empty one stops the open dialog from appearing,
// so tests that open a shift pass kWarehouses.
void TestPosShiftPage::makePage(bool open, const QJsonArray &history, const QJsonArray &warehouses)
{
    // An unset or non-numeric variable reads as 0, and ?: then falls back to 2000.
    m_f = std::make_unique<SessionFixture>(qEnvironmentVariableIntValue("POS_TEST_SEND_LIMIT_MS") ?: 2000);
    QJsonObject status{{"has_open_shift", open}};
    if (open)
        status.insert("shift", shift(true));
    // The replies have to be in place before show(), because the page's first load already asks
    // for them.
    m_f->server.onJson("GET", "/attendance/shift-status", QJsonObject{{"data", status}});
    m_f->server.onJson("GET", "/attendance/shift-history", wrapItems(history));
    m_f->server.onJson("GET", "/warehouses", wrapItems(warehouses));
    QVERIFY(m_f->signIn());
    m_page = m_f->show<PosShiftPage>();
    // Allows 20 seconds instead of the macro's usual 5. Checks made before the first load ends
    // would see a page without its data.
    QTRY_VERIFY_WITH_TIMEOUT(m_page->controller()->loaded(), 20000);
}

void TestPosShiftPage::shortTime_data()
{
    QTest::addColumn<QString>("time");
    QTest::addColumn<QString>("shown");
    QTest::newRow("date and time") << QStringLiteral("2024-05-01 08:30:00") << QStringLiteral("08:30");
    QTest::newRow("time") << QStringLiteral("21:05") << QStringLiteral("21:05");
    QTest::newRow("short") << QStringLiteral("9:5") << QStringLiteral("9:5");
    QTest::newRow("empty") << QString() << QStringLiteral("—");
}

void TestPosShiftPage::shortTime()
{
    QFETCH(QString, time);
    QFETCH(QString, shown);
    // A null QString in the table stands for a missing time and is passed as nullopt, which gives
    // the dash. The "9:5" row shows that a text too short to cut comes back as it is.
    QCOMPARE(PosShiftPage::shortTime(time.isNull() ? std::nullopt : std::optional<QString>(time)), shown);
}

void TestPosShiftPage::openShiftCardAndHistory()
{
    makePage(true, {shift(true), shift(false)}, kWarehouses);
    QVERIFY(erpShownIn(erpChild<QPushButton>(m_page, "posShiftClose"), m_page));
    QVERIFY(!erpShownIn(erpChild<QPushButton>(m_page, "posShiftOpen"), m_page));
    QVERIFY(erpShownIn(erpChild<QWidget>(m_page, "posShiftCurrentOpen"), m_page));
    QCOMPARE(erpChild<QLabel>(m_page, "posShiftCurrentLine")->text(),
             QStringLiteral("阿依古丽 · 米东总仓 · 开班 2024-05-01 08:30:00"));
    QCOMPARE(erpChild<QLabel>(m_page, "posShiftLiveAmount")->text(), QStringLiteral("1,250.00"));
    // Taken from live_sales_count; total_sales_count would give 30.
    QCOMPARE(erpChild<QLabel>(m_page, "posShiftLiveCount")->text(), QStringLiteral("31"));
    QCOMPARE(erpChild<QLabel>(m_page, "posShiftFloat")->text(), QStringLiteral("250.50"));
    QCOMPARE(erpChild<QLabel>(m_page, "posShiftCash")->text(), QStringLiteral("1,234.50"));
    QCOMPARE(erpChild<QLabel>(m_page, "posShiftOnline")->text(), QStringLiteral("120.25")); // no bank takings
    QVERIFY(!erpShownIn(erpChild<QWidget>(m_page, "posShiftError"), m_page));

    QCOMPARE(m_page->historyBody()->view(), ErpPagedView::rows);
    // Adds the sales amount of both rows, 1250 + 1250, so the running shift counts towards the
    // page total.
    QCOMPARE(erpChild<QLabel>(m_page, "posShiftHistoryTotal")->text(), QStringLiteral("本页合计 2,500.00"));
    auto *t = m_page->historyTable();
    const auto text = [t](int row, int column) { return t->model()->index(row, column).data().toString(); };
    QCOMPARE(text(0, PosShiftPage::Date), QStringLiteral("2024-05-01"));
    QCOMPARE(text(0, PosShiftPage::Cashier), QStringLiteral("阿依古丽\n米东总仓"));
    QCOMPARE(text(0, PosShiftPage::Period), QStringLiteral("08:30 - 进行中"));
    QCOMPARE(text(0, PosShiftPage::Count), QStringLiteral("31"));
    // The running shift does carry takings, yet received and difference stay a dash until it is
    // closed.
    QCOMPARE(text(0, PosShiftPage::Received), QStringLiteral("—"));
    QCOMPARE(text(0, PosShiftPage::Difference), QStringLiteral("—"));
    QCOMPARE(t->cellAt(0, PosShiftPage::Difference).color, ErpTheme::semantic().textFaint);
    QCOMPARE(text(0, PosShiftPage::State), QStringLiteral("进行中"));
    QCOMPARE(t->cellAt(0, PosShiftPage::State).color, ErpTheme::semantic().successColor);
    QCOMPARE(text(1, PosShiftPage::Period), QStringLiteral("08:30 - 20:05"));
    // Here the bank's 10 is included: 1234.50 + 100 + 20.25 + 10. The online figure on the card
    // leaves it out.
    QCOMPARE(text(1, PosShiftPage::Received), QStringLiteral("1,364.75"));
    QCOMPARE(text(1, PosShiftPage::State), QStringLiteral("已交班"));
    QCOMPARE(t->cellAt(1, PosShiftPage::State).color, ErpTheme::semantic().textFaint);
}

// Each net is set against sales of 1250: 1262.5 - 1250 gives +12.50 and 1247 - 1250 gives -3.00.
// The sign picks the colour as well as the text, and the last net is a JSON text.
void TestPosShiftPage::historyDifferences_data()
{
    QTest::addColumn<QJsonValue>("net");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QRgb>("color");
    QTest::newRow("even") << QJsonValue(1250) << QStringLiteral("对得上") << QRgb(0xFF15803D);
    QTest::newRow("over") << QJsonValue(1262.5) << QStringLiteral("+12.50") << QRgb(0xFFB45309);
    QTest::newRow("short") << QJsonValue("1247") << QStringLiteral("-3.00") << QRgb(0xFFC62828);
}

void TestPosShiftPage::historyDifferences()
{
    QFETCH(QJsonValue, net);
    QFETCH(QString, shown);
    QFETCH(QRgb, color);
    QJsonObject closed = shift(false);
    // The net sent by the server takes precedence over the sum of the takings. That sum is
    // 1364.75, which would show a difference of +114.75 in each of the rows.
    closed.insert("total_net_received", net);
    makePage(false, {closed});
    const ErpCell cell = m_page->historyTable()->cellAt(0, PosShiftPage::Difference);
    QCOMPARE(cell.text, shown);
    QCOMPARE(cell.color.rgba(), color);
}

void TestPosShiftPage::noShiftAndEmptyHistory()
{
    makePage(false);
    QVERIFY(erpShownIn(erpChild<QPushButton>(m_page, "posShiftOpen"), m_page));
    QVERIFY(!erpShownIn(erpChild<QPushButton>(m_page, "posShiftClose"), m_page));
    QVERIFY(erpShownIn(erpChild<QWidget>(m_page, "posShiftCurrentIdle"), m_page));
    QCOMPARE(m_page->historyBody()->view(), ErpPagedView::empty);
    QCOMPARE(m_page->historyBody()->emptyState()->title(), QStringLiteral("还没有班次记录"));
    QCOMPARE(m_page->historyBody()->emptyState()->message(), QStringLiteral("开班并交班后，历史班次会显示在这里"));
}

// The flag and the shift can disagree: the flag alone decides which button is shown, while the
// current card needs the shift itself. With no shift to fill it from, the close dialog must not
// appear.
void TestPosShiftPage::flagWithoutShiftShowsCloseThatDoesNothing()
{
    m_f = std::make_unique<SessionFixture>();
    m_f->server.onJson("GET", "/attendance/shift-status", QJsonObject{{"data", QJsonObject{{"has_open_shift", true}}}});
    m_f->server.onJson("GET", "/attendance/shift-history", wrapItems({}));
    m_f->server.onJson("GET", "/warehouses", wrapItems(kWarehouses));
    QVERIFY(m_f->signIn());
    m_page = m_f->show<PosShiftPage>();
    QTRY_VERIFY(m_page->controller()->loaded());
    auto *close = erpChild<QPushButton>(m_page, "posShiftClose");
    QVERIFY(erpShownIn(close, m_page));
    QVERIFY(erpShownIn(erpChild<QWidget>(m_page, "posShiftCurrentIdle"), m_page));
    QTest::mouseClick(close, Qt::LeftButton);
    // A dialog that must not appear cannot be waited for, so the test gives it 100 ms to show up
    // before looking.
    QTest::qWait(100);
    QVERIFY(!erpShownDialog<CloseShiftDialog>());
}

void TestPosShiftPage::failedStatusShowsTheErrorCard()
{
    makePage(false);
    // Set after a good first load, so the refresh is what fails. For this 403 the server's own
    // message is shown; the 500 replies in failedListsAreSaidNotShownEmpty() get a general text in
    // place of theirs.
    m_f->server.onJson("GET", "/attendance/shift-status", QJsonObject{{"message", "考勤服务维护中"}}, 403);
    QTest::mouseClick(erpChild<QPushButton>(m_page, "posShiftRefresh"), Qt::LeftButton);
    QTRY_VERIFY(erpShownIn(erpChild<QWidget>(m_page, "posShiftError"), m_page));
    QCOMPARE(erpChild<QLabel>(m_page, "posShiftErrorText")->text(), QStringLiteral("考勤服务维护中"));
}

// The list was read and is empty, so the click is answered from what the page already holds: a
// toast, no dialog and no request.
void TestPosShiftPage::noWarehouseNeverReachesTheServer()
{
    makePage(false);
    m_f->server.clearLog();
    QTest::mouseClick(erpChild<QPushButton>(m_page, "posShiftCardOpen"), Qt::LeftButton);
    QTRY_COMPARE(snack(), QStringLiteral("没有可用仓库，请先在 Web 端创建仓库"));
    QVERIFY(!erpShownDialog<OpenShiftDialog>());
    QCOMPARE(m_f->server.requests().size(), 0);
}

// A list that failed to load must not look like an empty one. The history shows its error view,
// and opening a shift gives a different message from the one for having no warehouses.
void TestPosShiftPage::failedListsAreSaidNotShownEmpty()
{
    m_f = std::make_unique<SessionFixture>();
    m_f->server.onJson("GET", "/attendance/shift-status",
                       QJsonObject{{"data", QJsonObject{{"has_open_shift", false}}}});
    m_f->server.onJson("GET", "/attendance/shift-history", QJsonObject{{"message", "x"}}, 500);
    m_f->server.onJson("GET", "/warehouses", QJsonObject{{"message", "x"}}, 500);
    QVERIFY(m_f->signIn());
    m_page = m_f->show<PosShiftPage>();
    // Loaded means that the first load has ended, not that it succeeded; it turns true here with
    // two of the three reads failed.
    QTRY_VERIFY(m_page->controller()->loaded());
    QCOMPARE(m_page->historyBody()->view(), ErpPagedView::error); // not "还没有班次记录"
    m_f->server.clearLog();
    QTest::mouseClick(erpChild<QPushButton>(m_page, "posShiftOpen"), Qt::LeftButton);
    QTRY_COMPARE(snack(), QStringLiteral("仓库列表没有加载成功（服务暂时不可用，请稍后重试），请点「刷新」后再开班"));
    QVERIFY(!erpShownDialog<OpenShiftDialog>());
    QCOMPARE(m_f->server.requests().size(), 0);

    // Read once, then failing again: the rows stay and the card says so.
    m_f->server.onJson("GET", "/attendance/shift-history", wrapItems({shift(false)}));
    QTest::mouseClick(m_page->historyBody()->retryButton(), Qt::LeftButton);
    QTRY_COMPARE(m_page->historyBody()->view(), ErpPagedView::rows);
    m_f->server.onJson("GET", "/attendance/shift-history", QJsonObject{{"message", "x"}}, 500);
    // Waits for the whole load, so the checks below cannot pass merely because the old rows had
    // not been touched yet.
    ERP_AWAIT(m_page->controller()->load());
    QCOMPARE(m_page->historyBody()->view(), ErpPagedView::rows);
    QCOMPARE(m_page->historyTable()->rowCount(), 1);
    QCOMPARE(erpChild<QLabel>(m_page, "posShiftErrorText")->text(),
             QStringLiteral("历史班次刷新失败：服务暂时不可用，请稍后重试"));
}

void TestPosShiftPage::openSendsTheDefaultsAndSays()
{
    makePage(false, {}, kWarehouses);
    m_f->server.onJson("POST", "/attendance/shift/open", QJsonObject{{"message", "ok"}});
    // Cleared after the first load, so the single status read counted at the end can only come
    // from opening the shift.
    m_f->server.clearLog();
    QTest::mouseClick(erpChild<QPushButton>(m_page, "posShiftOpen"), Qt::LeftButton);
    auto *dialog = waitDialog<OpenShiftDialog>();
    QVERIFY(dialog);
    // The first warehouse is preselected, which is where the 5 in the request body comes from.
    QCOMPARE(erpChild<QComboBox>(dialog, "posShiftOpenWarehouse")->currentText(), QStringLiteral("米东总仓"));
    QCOMPARE(erpChild<ErpMoneyEdit>(dialog, "posShiftOpenCash")->text(), QStringLiteral("0"));
    QTest::mouseClick(erpChild<QPushButton>(dialog, "posShiftOpenSubmit"), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(snack(), QStringLiteral("已开班"), 20000);
    QVERIFY(!erpShownDialog<OpenShiftDialog>());
    const auto sent = m_f->server.requestsTo("/attendance/shift/open", "POST");
    QCOMPARE(sent.size(), 1);
    // Whole objects are compared, so an additional or a missing key fails the test too. Untouched
    // amounts go out as the number 0, not as text.
    QCOMPARE(sent.at(0).json(),
             (QJsonObject{{"warehouse_id", 5}, {"start_cash", 0}, {"start_wechat", 0}, {"start_alipay", 0}}));
    QCOMPARE(m_f->server.count("/attendance/shift-status"), 1); // read again before the dialog closed
}

// Follows one refused request through the dialog: locked while it is under way, then usable again
// with the chosen warehouse, the typed amount and the server's reason still there.
void TestPosShiftPage::openRefusalStaysInsideWithWhatWasTyped()
{
    makePage(false, {}, kWarehouses);
    // The 300 ms delay holds the dialog busy long enough for the checks on the locked buttons; an
    // instant reply could end that state before they run.
    m_f->server.on("POST", "/attendance/shift/open", [](const FakeRequest &) {
        return FakeResponse::json(QJsonObject{{"message", "该仓库已有进行中的班次"}}, 422).delayed(300);
    });
    QTest::mouseClick(erpChild<QPushButton>(m_page, "posShiftOpen"), Qt::LeftButton);
    auto *dialog = waitDialog<OpenShiftDialog>();
    QVERIFY(dialog);
    erpChoose(erpChild<QComboBox>(dialog, "posShiftOpenWarehouse"), 1);
    auto *cash = erpChild<ErpMoneyEdit>(dialog, "posShiftOpenCash");
    // The field opens with "0", which would otherwise mix with the typed text. Of "-1a50.5" the
    // sign and the letter are dropped, leaving 150.5.
    cash->clear();
    erpTypeText(cash, "-1a50.5");
    QCOMPARE(cash->text(), QStringLiteral("150.5")); // no sign, no letters
    auto *submit = erpChild<QPushButton>(dialog, "posShiftOpenSubmit");
    QTest::mouseClick(submit, Qt::LeftButton);
    QTRY_VERIFY(dialog->isBusy());
    QVERIFY(!dialog->busyRing()->isHidden()); // the ring stands in for the label
    QVERIFY(!submit->isEnabled());
    QVERIFY(!erpChild<QPushButton>(dialog, "posShiftOpenCancel")->isEnabled());
    QVERIFY(!erpChild<QPushButton>(m_page, "posShiftOpen")->isEnabled());
    // Must have no effect while the request is under way: closing now would lose the place where
    // the refusal is shown. The same call at the end of the test, with the dialog idle, does close
    // it.
    dialog->reject(); // refused while saving
    QTRY_VERIFY(!dialog->isBusy());
    QVERIFY(dialog->isVisible());
    QCOMPARE(erpChild<ErpBanner>(dialog, "posShiftOpenBanner")->text(), QStringLiteral("该仓库已有进行中的班次"));
    QCOMPARE(cash->text(), QStringLiteral("150.5"));
    QCOMPARE(submit->text(), QStringLiteral("确认开班"));
    // The second entry was chosen, so id 6 goes out; 5 would mean that the choice had been
    // ignored.
    QCOMPARE(m_f->server.requestsTo("/attendance/shift/open").at(0).json().value("warehouse_id").toInt(), 6);
    QCOMPARE(m_f->server.count("/attendance/shift/open"), 1);
    QVERIFY(snack().isEmpty());
    dialog->reject();
    QTRY_VERIFY(!erpShownDialog<OpenShiftDialog>());
}

// A lone "." gets past the field's filter on typed characters but is no number, so it has to be
// caught at submit: the message stands at that field, the dialog stays and nothing is sent.
void TestPosShiftPage::unreadableAmountIsRefused()
{
    makePage(false, {}, kWarehouses);
    QTest::mouseClick(erpChild<QPushButton>(m_page, "posShiftOpen"), Qt::LeftButton);
    auto *dialog = waitDialog<OpenShiftDialog>();
    QVERIFY(dialog);
    auto *wechat = erpChild<ErpMoneyEdit>(dialog, "posShiftOpenWechat");
    wechat->clear();
    erpTypeText(wechat, ".");
    m_f->server.clearLog();
    QTest::mouseClick(erpChild<QPushButton>(dialog, "posShiftOpenSubmit"), Qt::LeftButton);
    // Gives a wrongly sent request time to reach the log before it is counted.
    QTest::qWait(50);
    QCOMPARE(erpChild<QLabel>(dialog, "posShiftOpenWechatError")->text(),
             QStringLiteral("请输入有效金额，例如 100 或 100.50"));
    QVERIFY(dialog->isVisible());
    QCOMPARE(m_f->server.requests().size(), 0);
    dialog->reject();
}

// The amounts offered are the takings the page already shows. The opening cash of 200 is not
// added: the cash field holds 1234.50, not 1434.50.
void TestPosShiftPage::closePrefillsAndSendsTheBody()
{
    makePage(true, {}, kWarehouses);
    m_f->server.onJson("POST", "/attendance/shift/close", QJsonObject{{"message", "ok"}});
    QTest::mouseClick(erpChild<QPushButton>(m_page, "posShiftClose"), Qt::LeftButton);
    auto *dialog = waitDialog<CloseShiftDialog>();
    QVERIFY(dialog);
    QCOMPARE(erpChild<QLabel>(dialog, "posShiftCloseSales")->text(), QStringLiteral("31 单 · 销售 1,250.00"));
    QCOMPARE(erpChild<QLabel>(dialog, "posShiftCloseTakings")->text(),
             QStringLiteral("应收现金 1,234.50 · 线上 120.25"));
    // Labels group thousands, the input field does not, so its text can be edited as a plain
    // number.
    QCOMPARE(erpChild<ErpMoneyEdit>(dialog, "posShiftCloseCash")->text(), QStringLiteral("1234.50"));
    QCOMPARE(erpChild<ErpMoneyEdit>(dialog, "posShiftCloseOnline")->text(), QStringLiteral("120.25"));
    // Three blanks are typed to show that notes are trimmed: the body below carries an empty text.
    erpTypeText(erpChild<QPlainTextEdit>(dialog, "posShiftCloseNotes"), "   ");
    QTest::mouseClick(erpChild<QPushButton>(dialog, "posShiftCloseSubmit"), Qt::LeftButton);
    // The status reply still reports an open shift, as makePage() set it, and the toast comes all
    // the same: a close that the server accepted does not depend on the later status.
    QTRY_COMPARE_WITH_TIMEOUT(snack(), QStringLiteral("已交班"), 20000);
    QCOMPARE(m_f->server.requestsTo("/attendance/shift/close").at(0).json(),
             (QJsonObject{
                 {"cash_balance", 1234.5}, {"online_balance", 120.25}, {"successor_id", QJsonValue()}, {"notes", ""}}));
}

// All four bodies are valid JSON sent with a good reply, but none holds an object under "data".
// Reading them leniently would give "no open shift".
void TestPosShiftPage::unreadableStatusKeepsOpenOff_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::newRow("data a text") << QByteArray(R"({"data":"x"})");
    QTest::newRow("data a list") << QByteArray(R"({"data":[]})");
    QTest::newRow("no data") << QByteArray(R"({"message":"ok"})");
    QTest::newRow("null") << QByteArray("null");
}

void TestPosShiftPage::unreadableStatusKeepsOpenOff()
{
    QFETCH(QByteArray, body);
    m_f = std::make_unique<SessionFixture>();
    // Sends the bytes as they are, since onJson() takes an object and could not express a bare
    // null.
    m_f->server.on("GET", "/attendance/shift-status",
                   [body](const FakeRequest &) { return FakeResponse::raw(body, "application/json"); });
    m_f->server.onJson("GET", "/attendance/shift-history", wrapItems({}));
    m_f->server.onJson("GET", "/warehouses", wrapItems(kWarehouses));
    QVERIFY(m_f->signIn());
    m_page = m_f->show<PosShiftPage>();
    QTRY_VERIFY(m_page->controller()->loaded());
    // A status that does not read may hide an open shift: said, with "重试", and no way to open a second one.
    QVERIFY(erpShownIn(erpChild<QWidget>(m_page, "posShiftError"), m_page));
    QVERIFY(erpChild<QLabel>(m_page, "posShiftErrorText")->text().startsWith(QStringLiteral("数据格式错误")));
    QVERIFY(!erpChild<QPushButton>(m_page, "posShiftOpen")->isEnabled());
    QVERIFY(!erpChild<QPushButton>(m_page, "posShiftCardOpen")->isEnabled());
    // Nor is it said as "no shift": the current card says the status is not known.
    QVERIFY(erpShownIn(erpChild<QWidget>(m_page, "posShiftCurrentUnknown"), m_page));
    QVERIFY(!erpShownIn(erpChild<QWidget>(m_page, "posShiftCurrentIdle"), m_page));
    auto *retry = erpChild<QPushButton>(m_page, "posShiftRetry");
    QVERIFY(retry->isVisible());
    // Once a status reads, the way is open.
    m_f->server.onJson("GET", "/attendance/shift-status",
                       QJsonObject{{"data", QJsonObject{{"has_open_shift", false}}}});
    // The good reply is in place before the click, so one retry has to be enough to clear the
    // error and enable both open buttons.
    retry->click();
    QTRY_VERIFY(erpChild<QPushButton>(m_page, "posShiftCardOpen")->isEnabled());
    QVERIFY(!erpShownIn(erpChild<QWidget>(m_page, "posShiftError"), m_page));
    QVERIFY(erpChild<QPushButton>(m_page, "posShiftOpen")->isEnabled());
}

void TestPosShiftPage::closeWithoutAClearOutcome_data()
{
    QTest::addColumn<QString>("after"); // what the status read after the close holds
    QTest::newRow("closed there: the dialog closes") << "closed";
    QTest::newRow("still open: offered again") << "open";
    QTest::newRow("not read: not offered again") << "unread";
}

// A 502 leaves it open whether the shift was closed, so the page reads the status again and goes
// by that: closed counts as success, open allows another try, and an unreadable status allows
// none.
void TestPosShiftPage::closeWithoutAClearOutcome()
{
    QFETCH(QString, after);
    makePage(true, {}, kWarehouses);
    m_f->server.onJson("POST", "/attendance/shift/close", QJsonObject{{"message", "upstream"}}, 502);
    QTest::mouseClick(erpChild<QPushButton>(m_page, "posShiftClose"), Qt::LeftButton);
    auto *dialog = waitDialog<CloseShiftDialog>();
    QVERIFY(dialog);
    // Closing may delete the dialog, and QPointer turns null when that happens, where the raw
    // pointer would dangle.
    QPointer<CloseShiftDialog> guard(dialog);
    // The status is changed once the dialog is up, because the page needs an open shift to show
    // it. The "open" row keeps the reply from makePage().
    if (after == QLatin1String("closed"))
        m_f->server.onJson("GET", "/attendance/shift-status",
                           QJsonObject{{"data", QJsonObject{{"has_open_shift", false}}}});
    else if (after == QLatin1String("unread"))
        m_f->server.onJson("GET", "/attendance/shift-status", QJsonObject{{"message", "x"}}, 503);
    auto *submit = erpChild<QPushButton>(dialog, "posShiftCloseSubmit");
    submit->click();
    QTRY_COMPARE(m_f->server.count("/attendance/shift/close", "POST"), 1);
    if (after == QLatin1String("closed")) {
        // Gone and merely hidden both count as closed; the pointer has to be tested first.
        QTRY_VERIFY(!guard || guard->isHidden());
        QTRY_COMPARE(snack(), QStringLiteral("已交班"));
        return;
    }
    QTRY_VERIFY(!guard->isBusy());
    QVERIFY(guard->isVisible());
    // Still open is the one outcome left here in which a second close may be sent.
    QCOMPARE(submit->isEnabled(), after == QLatin1String("open"));
    if (after == QLatin1String("unread")) {
        // click() on a disabled button does nothing. The pause lets a request that slipped through
        // show in the count below.
        submit->click();
        QTest::qWait(50);
    }
    // One request in both remaining rows, so the failed close is not repeated by itself either.
    QCOMPARE(m_f->server.count("/attendance/shift/close", "POST"), 1);
}

// Widgets need the QApplication that this macro creates. The class is declared in a .cpp, so its
// moc output has to be included here for the slots to link.
QTEST_MAIN(TestPosShiftPage)
#include "tst_pos_shift_page.moc"
