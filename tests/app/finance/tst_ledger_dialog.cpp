// The day-closing ledger dialog over real HTTP: the balance strip, the chips, the movements and the footer, the
// day picker, and which day's figures stand under the date.
#include "app/screens/finance/ledger_dialog.h"
#include "app/screens/list/card_list_view.h"
#include "app/state/finance/finance_overview_controller.h"
#include "erp_ui/components/erp_banner.h"
#include "erp_ui/components/erp_chip.h"
#include "erp_ui/components/erp_date_picker.h"
#include "erp_ui/components/erp_elided_label.h"
#include "erp_ui/components/erp_error_card.h"
#include "session_fixture.h"
#include "widget_finders.h"

#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

using day_closing::LedgerItem;

namespace {
// Builds one day's answer whose figures are told apart on purpose. The closing balance is the
// opening one plus 1280 - 30.5 = 1249.5, while net is passed separately and count says 7 beside
// two items, so a dialog that computed these itself would be noticed. The second item has no type,
// which makes it an expense, and is_auto 0 marks it as not automatic.
QJsonObject day(double opening, double net = 0, const QJsonObject &extra = {})
{
    QJsonObject o{
        {"date", "2024-11-05"},
        {"opening_balance", opening},
        {"income", 1280},
        {"expense", 30.5},
        {"net", net},
        {"closing_balance", opening + 1249.5},
        {"count", 7},
        {"items",
         QJsonArray{
             QJsonObject{
                 {"type", "income"}, {"amount", 1280}, {"category", "POS 收银"}, {"ref", "POS-31"}, {"at", "09:42"}},
             QJsonObject{{"amount", 30.5}, {"notes", "门店电费"}, {"is_auto", 0}}}},
        {"breakdown", QJsonObject{{"pos_income", 1280}, {"refund_expense", -5}, {"cloud_income", 0}}}};
    // insert replaces the value of a key that exists already, so passing "breakdown" or "items"
    // swaps the whole value and does not merge it with the default.
    for (auto it = extra.begin(); it != extra.end(); ++it)
        o.insert(it.key(), it.value());
    return o;
}

// The same answer with its content one level down, under "data".
QJsonObject wrap(const QJsonObject &o)
{
    return QJsonObject{{"data", o}};
}

// Reads a label by its object name. The label has to exist under the given widget, because the
// result of the lookup is used without a check.
QString text(const QWidget *scope, const char *name)
{
    return erpChild<ErpElidedLabel>(scope, name)->text();
}
} // namespace

// Each test gets its own server, session, controller and window from init. A test sets the
// server's answer first and opens the dialog afterwards, because opening starts the load. The
// answer arrives through the event loop, so tests wait with QTRY_ macros or ERP_AWAIT before they
// look at figures.
class TestLedgerDialog : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void wrappedAndBareReadAlike_data();
    void wrappedAndBareReadAlike();
    void balanceStripChipsAndFooter();
    void footerNet_data();
    void footerNet();
    void movementRows();
    void dayWithoutMovements();
    void firstFailureOffersRetry();
    void pickerBoundsAndPickedDay();
    void anotherDaysFailureShowsItsOwnError();
    void failedReloadOfTheDayKeepsItAndSaysSo();
    void onlyTheNewestDayIsShown();
    void closedWhileLoadingDropsTheAnswer();
    void fitsTheWindow();

private:
    LedgerDialog *open(QDate shown = QDate::currentDate());
    std::unique_ptr<SessionFixture> m_f;
    // Built on the api inside m_f, so it has to be destroyed before the fixture.
    std::unique_ptr<FinanceOverviewController> m_controller;
};

// The order matters: the session is signed in before the controller is built on its api, and the
// window exists before open() uses it as the dialog's parent.
void TestLedgerDialog::init()
{
    m_f = std::make_unique<SessionFixture>();
    QVERIFY(m_f->signIn());
    m_controller = std::make_unique<FinanceOverviewController>(*m_f->api);
    m_f->window = std::make_unique<QWidget>();
    m_f->window->resize(1280, 900);
    new ErpToastHost(m_f->window.get());
    m_f->window->show();
}

// Takes things down in the reverse order of use. The window goes first and deletes the dialogs
// that are its children, which were built on the controller; then the controller, which was built
// on the fixture's api; the fixture goes last.
void TestLedgerDialog::cleanup()
{
    m_f->window.reset();
    m_controller.reset();
    m_f.reset();
}

// Opens the dialog without blocking, so it returns while the first load is still under way. The
// time of 23:30 puts the moment close to midnight, and the dialog must still take the plain date
// from it. The window owns the dialog, so callers do not delete it as a rule.
LedgerDialog *TestLedgerDialog::open(QDate shown)
{
    auto *dialog = new LedgerDialog(*m_controller, QDateTime(shown, QTime(23, 30)), m_f->window.get());
    dialog->open();
    return dialog;
}

// One day in both shapes the dialog accepts; the test body expects identical figures for the two.
void TestLedgerDialog::wrappedAndBareReadAlike_data()
{
    QTest::addColumn<QJsonObject>("answer");
    QTest::newRow("bare") << day(1000);
    QTest::newRow("wrapped in data") << wrap(day(1000));
}

void TestLedgerDialog::wrappedAndBareReadAlike()
{
    QFETCH(QJsonObject, answer);
    m_f->server.onJson("GET", "/finance/daily-ledger", answer);
    LedgerDialog *dialog = open();
    QTRY_COMPARE(dialog->face(), LedgerDialog::Face::ledger);
    QCOMPARE(text(dialog, "ledgerOpening"), QStringLiteral("1,000.00"));
    // 1000 + 1280 - 30.5 = 2249.5, the closing balance that day() puts in the answer.
    QCOMPARE(text(dialog, "ledgerClosing"), QStringLiteral("2,249.50"));
    QCOMPARE(dialog->itemList()->cardCount(), 2);
    // The footer repeats the count from the answer, 7, although the list holds two cards.
    QCOMPARE(erpChild<QLabel>(dialog, "ledgerCount")->text(), QStringLiteral("共 7 笔"));
}

void TestLedgerDialog::balanceStripChipsAndFooter()
{
    // The replacement breakdown has a negative sum sent as a string, a zero and a key without a
    // label, so the chips have to deal with all three.
    m_f->server.onJson(
        "GET", "/finance/daily-ledger",
        day(48620.35, 0,
            {{"breakdown",
              QJsonObject{
                  {"refund_expense", "-5"}, {"pos_income", 1280}, {"cloud_income", 0}, {"deposit_income", 30}}}}));
    LedgerDialog *dialog = open();
    QTRY_COMPARE(dialog->face(), LedgerDialog::Face::ledger);
    QCOMPARE(text(dialog, "ledgerOpening"), QStringLiteral("48,620.35"));
    QCOMPARE(text(dialog, "ledgerIncome"), QStringLiteral("1,280.00"));
    QCOMPARE(text(dialog, "ledgerExpense"), QStringLiteral("30.50"));
    QCOMPARE(erpChild<ErpElidedLabel>(dialog, "ledgerIncome")->color(), QColor::fromRgba(0xFF15803D));
    QCOMPARE(erpChild<ErpElidedLabel>(dialog, "ledgerExpense")->color(), QColor::fromRgba(0xFFC62828));
    QStringList operators;
    for (const QLabel *l : dialog->findChildren<QLabel *>("ledgerOperator"))
        operators << l->text();
    // The strip reads as a sum: opening + income − expense = closing. The minus is the typographic
    // sign U+2212, not the hyphen that the keyboard gives.
    QCOMPARE(operators, (QStringList{"+", "\u2212", "="}));

    QStringList chips;
    QList<QColor> colors;
    for (const ErpChip *c : dialog->findChildren<ErpChip *>("ledgerChip")) {
        chips << c->text();
        colors << c->foregroundColor();
    }
    // cloud_income is zero and gets no chip, and deposit_income shows its raw key for want of a
    // label. The negative sum on a chip is written with a plain hyphen, unlike the operator in the
    // strip.
    QCOMPARE(chips, (QStringList{"POS 收银  1,280.00", "退款支出  -5.00", "deposit_income  30.00"}));
    // Income chips have the green of the strip and the expense chip its red; deposit_income is
    // green as well, even without a label.
    QCOMPARE(colors,
             (QList<QColor>{QColor::fromRgba(0xFF15803D), QColor::fromRgba(0xFFC62828), QColor::fromRgba(0xFF15803D)}));
    QCOMPARE(erpChild<QLabel>(dialog, "ledgerNet")->text(), QStringLiteral("净额 +0.00"));
    QVERIFY(!erpChild<ErpBanner>(dialog, "ledgerFailure")->isShowing());
    // The date button shows the day the dialog was opened for, in ISO form.
    QCOMPARE(erpChild<QPushButton>(dialog, "ledgerDate")->text(), QDate::currentDate().toString(Qt::ISODate));
}

// Sign and colour of the net must agree. Zero counts as the positive side, with a plus and in
// green.
void TestLedgerDialog::footerNet_data()
{
    QTest::addColumn<double>("net");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QColor>("color");
    QTest::newRow("0") << 0.0 << "净额 +0.00" << QColor::fromRgba(0xFF15803D);
    QTest::newRow("gain") << 1249.5 << "净额 +1,249.50" << QColor::fromRgba(0xFF15803D);
    QTest::newRow("loss") << -20.0 << "净额 -20.00" << QColor::fromRgba(0xFFC62828);
    // Rounded to cents, -0.001 is 0.00. Both the sign and the colour have to follow the rounded
    // value, or the footer would show "-0.00" or a red zero.
    QTest::newRow("a loss under a cent is 0") << -0.001 << "净额 +0.00" << QColor::fromRgba(0xFF15803D);
}

void TestLedgerDialog::footerNet()
{
    QFETCH(double, net);
    QFETCH(QString, shown);
    QFETCH(QColor, color);
    m_f->server.onJson("GET", "/finance/daily-ledger", day(1, net));
    LedgerDialog *dialog = open();
    QTRY_COMPARE(dialog->face(), LedgerDialog::Face::ledger);
    QLabel *label = erpChild<QLabel>(dialog, "ledgerNet");
    QCOMPARE(label->text(), shown);
    // This is a plain QLabel, so its colour is read from the palette and not from a color() of its
    // own as with the elided labels.
    QCOMPARE(label->palette().color(QPalette::WindowText), color);
}

// The first half checks the texts of a row on items built directly, without a dialog. The second
// half checks that the opened dialog puts such items into the list.
void TestLedgerDialog::movementRows()
{
    const LedgerItem income = LedgerItem::fromJson(
        QJsonObject{{"type", "income"}, {"amount", 1280}, {"ref", "POS-31"}, {"party", "艾力"}, {"category", "收银"}});
    const LedgerItem untyped = LedgerItem::fromJson(QJsonObject{{"amount", "30"}, {"notes", "电费"}, {"is_auto", "0"}});
    // An item with next to nothing in it: it gets the placeholder category and a dash for the
    // description, and without is_auto it still counts as automatic.
    const LedgerItem bare = LedgerItem::fromJson(QJsonObject{{"type", ""}});
    QCOMPARE(LedgerDialog::amountText(income), QStringLiteral("+1,280.00"));
    QCOMPARE(LedgerDialog::amountText(untyped), QStringLiteral("\u221230.00")); // no type: an expense
    QCOMPARE(LedgerDialog::categoryText(income), QStringLiteral("收银"));
    QCOMPARE(LedgerDialog::categoryText(bare), QStringLiteral("未分类"));
    QCOMPARE(LedgerDialog::descriptionText(income), QStringLiteral("POS-31 · 艾力"));
    QCOMPARE(LedgerDialog::descriptionText(untyped), QStringLiteral("电费"));
    QCOMPARE(LedgerDialog::descriptionText(bare), QStringLiteral("—"));
    QVERIFY(income.isAuto && !untyped.isAuto && bare.isAuto); // "手工" on the second only

    m_f->server.onJson("GET", "/finance/daily-ledger", day(1));
    LedgerDialog *dialog = open();
    QTRY_COMPARE(dialog->face(), LedgerDialog::Face::ledger);
    CardListView *list = dialog->itemList();
    QVERIFY(list->isVisible());
    QCOMPARE(list->cardCount(), 2);
    QCOMPARE(list->cardRect(0).height(), LedgerDialog::kRowHeight);
    // The second item of day() carries is_auto 0, and the flag must survive the way through the
    // server, the controller and the dialog.
    QCOMPARE(dialog->ledger()->items[1].isAuto, false);
    QVERIFY(!erpChild<QWidget>(dialog, "ledgerNoItems")->isVisible());
}

// An answer with only a count is still a valid day. The missing sums read as 0.00, and the empty
// notice takes the place of the list, while the row of chips is hidden too.
void TestLedgerDialog::dayWithoutMovements()
{
    m_f->server.onJson("GET", "/finance/daily-ledger", QJsonObject{{"count", 0}});
    LedgerDialog *dialog = open();
    QTRY_COMPARE(dialog->face(), LedgerDialog::Face::ledger);
    QVERIFY(erpChild<QWidget>(dialog, "ledgerNoItems")->isVisible());
    QVERIFY(!dialog->itemList()->isVisible());
    QVERIFY(!erpChild<QWidget>(dialog, "ledgerChips")->isVisible());
    QCOMPARE(text(dialog, "ledgerOpening"), QStringLiteral("0.00"));
    QCOMPARE(erpChild<QLabel>(dialog, "ledgerCount")->text(), QStringLiteral("共 0 笔"));
}

// With no earlier figures to keep, a failure fills the dialog with the error card, and its message
// is the one the server sent.
void TestLedgerDialog::firstFailureOffersRetry()
{
    m_f->server.onJson("GET", "/finance/daily-ledger", QJsonObject{{"message", "台账服务维护中"}}, 422);
    LedgerDialog *dialog = open();
    // The event loop has not run since open(), so the answer cannot be in yet and the loading
    // state can be checked without waiting. Refresh stays disabled meanwhile.
    QCOMPARE(dialog->face(), LedgerDialog::Face::loading);
    QVERIFY(!erpChild<QToolButton>(dialog, "ledgerRefresh")->isEnabled());
    QTRY_COMPARE(dialog->face(), LedgerDialog::Face::error);
    QCOMPARE(erpChild<ErpErrorCard>(dialog, "ledgerError")->message(), QStringLiteral("台账服务维护中"));
    QVERIFY(!erpChild<ErpBanner>(dialog, "ledgerFailure")->isShowing());
    // The good answer has to be in place before the click, because the retry sends its request at
    // once.
    m_f->server.onJson("GET", "/finance/daily-ledger", day(5));
    erpChild<ErpErrorCard>(dialog, "ledgerError")->retryButton()->click();
    QTRY_COMPARE(dialog->face(), LedgerDialog::Face::ledger);
    QCOMPARE(text(dialog, "ledgerOpening"), QStringLiteral("5.00"));
    // One request from opening and one from the retry; a higher number would mean the dialog also
    // loads on its own.
    QCOMPARE(m_f->server.count("/finance/daily-ledger"), 2);
}

void TestLedgerDialog::pickerBoundsAndPickedDay()
{
    // The opening balance depends on the date asked for: 100 for the first of a month, 200 for
    // other days. The figures therefore prove which day was requested, 200 for 15 March and 100
    // for 1 March.
    m_f->server.on("GET", "/finance/daily-ledger", [](const FakeRequest &r) {
        return FakeResponse::json(wrap(day(r.query.value("date").endsWith("-01") ? 100 : 200)));
    });
    const QDate shown(2024, 3, 15);
    LedgerDialog *dialog = open(shown);
    QTRY_COMPARE(dialog->face(), LedgerDialog::Face::ledger);
    erpChild<QPushButton>(dialog, "ledgerDate")->click();
    ErpDatePickerDialog *picker = nullptr;
    // The assignment sits inside the macro so that the search is repeated until the picker is on
    // screen. The second pair of parentheses shows that it is an assignment and not a comparison.
    QTRY_VERIFY((picker = erpShownDialog<ErpDatePickerDialog>()) != nullptr);
    QCOMPARE(picker->firstDate(), QDate(2020, 1, 1));
    QCOMPARE(picker->lastDate(), QDate::currentDate().addDays(1)); // tomorrow may be picked
    QCOMPARE(picker->currentDay(), shown);
    // 2019-12-31 is one day before the first allowed date, so the picker refuses it and chooseDay
    // returns false.
    QVERIFY(!picker->chooseDay(QDate(2019, 12, 31)));
    QVERIFY(picker->chooseDay(QDate(2024, 3, 1)));
    picker->accept();
    QTRY_COMPARE(dialog->day(), QDate(2024, 3, 1));
    QCOMPARE(erpChild<QPushButton>(dialog, "ledgerDate")->text(), QStringLiteral("2024-03-01"));
    QTRY_COMPARE(text(dialog, "ledgerOpening"), QStringLiteral("100.00"));
    // The date goes to the server as an ISO date and is the only parameter of the request.
    QCOMPARE(m_f->server.requestsTo("/finance/daily-ledger").last().queryPairs(), QStringList{"date=2024-03-01"});

    // A dismissed picker changes nothing.
    const int asked = m_f->server.count("/finance/daily-ledger");
    erpChild<QPushButton>(dialog, "ledgerDate")->click();
    QTRY_VERIFY((picker = erpShownDialog<ErpDatePickerDialog>()) != nullptr);
    picker->reject();
    QTRY_VERIFY(!erpShownDialog<ErpDatePickerDialog>());
    // A request that must not happen cannot be waited for, so the test gives a stray one 50 ms to
    // show up before it compares the count.
    QTest::qWait(50);
    QCOMPARE(dialog->day(), QDate(2024, 3, 1));
    QCOMPARE(m_f->server.count("/finance/daily-ledger"), asked);
}

void TestLedgerDialog::anotherDaysFailureShowsItsOwnError()
{
    // Taken once, so that the dates in the answers and in the checks stay the same even if
    // midnight passes during the test.
    const QDate today = QDate::currentDate();
    const QString yesterday = today.addDays(-1).toString(Qt::ISODate);
    bool yesterdayFails = true;
    // The handler captures by reference, so setting yesterdayFails to false further down changes
    // the next answer without registering a new one.
    m_f->server.on("GET", "/finance/daily-ledger", [&](const FakeRequest &r) {
        if (r.query.value("date") == yesterday)
            return yesterdayFails ? FakeResponse::json(QJsonObject{{"message", "该日台账不可用"}}, 422)
                                  : FakeResponse::json(day(300));
        return FakeResponse::json(day(900));
    });
    LedgerDialog *dialog = open(today);
    QTRY_COMPARE(text(dialog, "ledgerOpening"), QStringLiteral("900.00"));
    ERP_AWAIT(dialog->showDay(today.addDays(-1)));
    // Not today's figures under yesterday's date: yesterday's own failure, with "重试".
    QCOMPARE(dialog->face(), LedgerDialog::Face::error);
    QCOMPARE(erpChild<ErpErrorCard>(dialog, "ledgerError")->message(), QStringLiteral("该日台账不可用"));
    QCOMPARE(erpChild<QPushButton>(dialog, "ledgerDate")->text(), yesterday);
    // Today's figures are dropped, not just hidden, so nothing can show them under the other date.
    QVERIFY(!dialog->ledger());
    yesterdayFails = false;
    erpChild<ErpErrorCard>(dialog, "ledgerError")->retryButton()->click();
    QTRY_COMPARE(dialog->face(), LedgerDialog::Face::ledger);
    QCOMPARE(text(dialog, "ledgerOpening"), QStringLiteral("300.00"));
    // The retry asks again for the day under the date button, yesterday, and not for the day that
    // loaded last.
    QCOMPARE(m_f->server.requestsTo("/finance/daily-ledger").last().queryPairs(), QStringList{"date=" + yesterday});
}

// The counterpart of anotherDaysFailureShowsItsOwnError: here the figures belong to the day being
// reloaded, so they are still right to show and the failure only appears in a banner above them.
void TestLedgerDialog::failedReloadOfTheDayKeepsItAndSaysSo()
{
    m_f->server.onJson("GET", "/finance/daily-ledger", day(900));
    LedgerDialog *dialog = open();
    QTRY_COMPARE(dialog->face(), LedgerDialog::Face::ledger);
    m_f->server.onJson("GET", "/finance/daily-ledger", QJsonObject{{"message", "台账服务维护中"}}, 422);
    erpChild<QToolButton>(dialog, "ledgerRefresh")->click();
    QVERIFY(!erpChild<QToolButton>(dialog, "ledgerRefresh")->isEnabled());
    // The face is the ledger both before and after the reload, so it cannot tell when the load has
    // ended; the button becoming enabled again can.
    QTRY_VERIFY(erpChild<QToolButton>(dialog, "ledgerRefresh")->isEnabled());
    QCOMPARE(dialog->face(), LedgerDialog::Face::ledger);
    QCOMPARE(text(dialog, "ledgerOpening"), QStringLiteral("900.00"));
    auto *failure = erpChild<ErpBanner>(dialog, "ledgerFailure");
    QVERIFY(failure->isShowing());
    QCOMPARE(failure->text(), QStringLiteral("台账服务维护中"));
    // The next load that succeeds takes the message away.
    m_f->server.onJson("GET", "/finance/daily-ledger", day(901));
    ERP_AWAIT(dialog->load());
    QVERIFY(!failure->isShowing());
    QCOMPARE(text(dialog, "ledgerOpening"), QStringLiteral("901.00"));
}

// Two days are asked for in quick succession and the older request is answered last. The dialog
// must go by the newest choice, not by the latest answer.
void TestLedgerDialog::onlyTheNewestDayIsShown()
{
    // Only 1 March is slow, at 400 ms, and has an opening balance of 1; other days are answered at
    // once with 2.
    m_f->server.on("GET", "/finance/daily-ledger", [](const FakeRequest &r) {
        const bool slow = r.query.value("date") == QStringLiteral("2024-03-01");
        return FakeResponse::json(day(slow ? 1 : 2)).delayed(slow ? 400 : 0);
    });
    LedgerDialog *dialog = open(QDate(2024, 3, 10));
    QTRY_COMPARE(dialog->face(), LedgerDialog::Face::ledger);
    // A QCoro task starts running when the function is called, so both requests are on their way
    // before either is awaited.
    QCoro::Task<void> slow = dialog->showDay(QDate(2024, 3, 1));
    QCoro::Task<void> fast = dialog->showDay(QDate(2024, 3, 2));
    ERP_AWAIT(std::move(fast));
    QCOMPARE(text(dialog, "ledgerOpening"), QStringLiteral("2.00"));
    // Waiting for the slow task makes sure its answer has come in before the checks below, which
    // expect the figures, the date and the loading state of 2 March. Tasks can only be moved,
    // hence std::move.
    ERP_AWAIT(std::move(slow));
    QCOMPARE(dialog->day(), QDate(2024, 3, 2));
    QCOMPARE(text(dialog, "ledgerOpening"), QStringLiteral("2.00"));
    QVERIFY(!dialog->loading());
}

void TestLedgerDialog::closedWhileLoadingDropsTheAnswer()
{
    // The delay of 200 ms leaves time to close the dialog before an answer is there.
    m_f->server.on("GET", "/finance/daily-ledger",
                   [](const FakeRequest &) { return FakeResponse::json(day(7)).delayed(200); });
    // The QPointer turns null if the dialog is deleted, so it never points at a dead one. Opening
    // starts one load and the call below a second.
    QPointer<LedgerDialog> dialog = open();
    QCoro::Task<void> reload = dialog->load();
    erpChild<QToolButton>(dialog, "ledgerClose")->click();
    QTRY_VERIFY(!dialog->isVisible());
    // The task still has to finish after the closing; otherwise whoever awaits it would hang.
    ERP_AWAIT(std::move(reload));
    // Neither the ledger nor the face has changed, so a late answer does not touch a closed
    // dialog.
    QVERIFY(!dialog->ledger());
    QCOMPARE(dialog->face(), LedgerDialog::Face::loading);
    // Closing only hides the dialog, as the checks above still use it. It is deleted by hand here,
    // ahead of the window, to see that an answer can arrive after it is gone.
    delete dialog.data();
    QTest::qWait(300); // the first load's answer comes to nobody
}

// Thirty movements need more height than the small window has, so the list has to scroll and the
// dialog must not grow with it.
void TestLedgerDialog::fitsTheWindow()
{
    QJsonArray items;
    for (int i = 0; i < 30; ++i)
        items.append(QJsonObject{{"type", "income"}, {"amount", i}, {"category", "POS 收银"}});
    m_f->server.onJson("GET", "/finance/daily-ledger", day(1, 0, {{"items", items}}));
    m_f->window->resize(900, 700);
    LedgerDialog *dialog = open();
    QTRY_COMPARE(dialog->face(), LedgerDialog::Face::ledger);
    // Gives the layout time to settle after the figures arrive; the sizes measured before that may
    // not be final.
    QTest::qWait(50);
    QVERIFY2(dialog->height() <= 616, qPrintable(QString::number(dialog->height())));
    QVERIFY(dialog->width() <= 720);
    // Keeping the dialog small must not squeeze the list away: at least two full rows stay in
    // view.
    QVERIFY(dialog->itemList()->height() >= 2 * LedgerDialog::kRowHeight);
}

// Widgets need a full QApplication, so this uses QTEST_MAIN and not the guiless variant.
QTEST_MAIN(TestLedgerDialog)
#include "tst_ledger_dialog.moc"
