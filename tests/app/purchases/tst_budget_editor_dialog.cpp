/*
 * Tests the purchase budget dialog together with its real list controller and client, with a fake
 * server behind them. A save goes from the dialog through the controller as a POST, then the
 * budget list and the current status are read again, and only then does the dialog close. The
 * server's handlers read their status and delays from members of the test object, so a test steers
 * them by setting those, even between two requests. The outcome is read from the finished signal,
 * the widgets and the order of recorded requests.
 */
#include "app/screens/purchases/budget_editor_dialog.h"
#include "app/state/purchases/purchase_budget_list_controller.h"
#include "erp_ui/components/erp_banner.h"
#include "erp_ui/components/erp_dialog_await.h"
#include "erp_ui/components/erp_field.h"
#include "erp_ui/tokens/erp_theme.h"
#include "fake_server.h"
#include "widget_finders.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

namespace {
// setCurrentIndex() does not emit activated(), which QComboBox keeps for choices made by the user.
// Emitting it by hand makes the call look like a real pick to code listening for either signal.
void choose(QComboBox *box, int index)
{
    box->setCurrentIndex(index);
    Q_EMIT box->activated(index);
}
} // namespace

class TestBudgetEditorDialog : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void newBudgetStartsOnTheGivenMonth();
    void editingLocksThePeriodAndPrefills();
    void olderYearIsKeptAndSent();
    void amountIsCheckedBeforeAnythingIsSent_data();
    void amountIsCheckedBeforeAnythingIsSent();
    void keysAndPastesAreFiltered();
    void closesOnlyOnceListAndCardAreReadAgain();
    void refusalStaysInsideWithEverythingTyped();
    void enterWhileSavingSendsNothingMore();

private:
    BudgetEditorDialog *open(std::optional<PurchaseBudget> existing, int year, int month);
    QStringList trail() const;

    std::unique_ptr<FakeServer> m_server;
    std::unique_ptr<ErpApiClient> m_api;
    std::unique_ptr<PurchaseBudgetListController> m_controller;
    std::unique_ptr<QWidget> m_window;
    // Read by the handlers when a request arrives, not when they are registered. One test object
    // serves the whole run, so init() has to put them back to their defaults.
    int m_postStatus = 201;
    int m_postDelayMs = 0;
    int m_readDelayMs = 0;
};

void TestBudgetEditorDialog::initTestCase()
{
    ErpTheme::apply(*qApp, ErpTheme::light());
}

void TestBudgetEditorDialog::init()
{
    m_server = std::make_unique<FakeServer>();
    m_api = m_server->makeClient(2000, 20);
    m_controller = std::make_unique<PurchaseBudgetListController>(*m_api);
    m_window = std::make_unique<QWidget>();
    m_window->resize(900, 700);
    m_window->show();
    m_postStatus = 201;
    m_postDelayMs = 0;
    m_readDelayMs = 0;
    // The handlers capture this, which is sound because cleanup() destroys the server while the
    // test object still exists.
    m_server->on("POST", "/purchase-budgets", [this](const FakeRequest &) {
        if (m_postStatus == 422)
            return FakeResponse::json(QJsonObject{{"message", "预算金额超出门店限额"}}, 422);
        return FakeResponse::json(QJsonObject{{"message", "ok"}}, m_postStatus).delayed(m_postDelayMs);
    });
    // This and the status handler below share m_readDelayMs, so one setting slows both reads that
    // follow a save.
    m_server->on("GET", "/purchase-budgets", [this](const FakeRequest &) {
        return FakeResponse::json(QJsonObject{{"data", QJsonArray{}}}).delayed(m_readDelayMs);
    });
    m_server->on("GET", "/purchase-budgets/current-status", [this](const FakeRequest &) {
        return FakeResponse::json(QJsonObject{{"data", QJsonObject{{"has_budget", true}, {"budget_amount", 5}}}})
            .delayed(m_readDelayMs);
    });
}

void TestBudgetEditorDialog::cleanup()
{
    // Takes things down from user to used: the window with its dialogs, then the controller, the
    // client and the server. The short wait runs the event loop, so events still queued are
    // handled while the controller and client exist.
    m_window.reset();
    QTest::qWait(20);
    m_controller.reset();
    m_api.reset();
    m_server.reset();
}

// Returns at once, since QDialog::open() does not block. The dialog is a child of m_window and is
// deleted with it in cleanup() at the latest, so tests do not delete it.
BudgetEditorDialog *TestBudgetEditorDialog::open(std::optional<PurchaseBudget> existing, int year, int month)
{
    auto *dialog = new BudgetEditorDialog(m_controller.get(), std::move(existing), year, month, m_window.get());
    dialog->open();
    return dialog;
}

// Lists the requests as "METHOD path" in the order recorded, so one comparison checks the order
// and also that nothing else was sent.
QStringList TestBudgetEditorDialog::trail() const
{
    QStringList out;
    for (const FakeRequest &r : m_server->requests())
        out << r.method + " " + r.path;
    return out;
}

void TestBudgetEditorDialog::newBudgetStartsOnTheGivenMonth()
{
    BudgetEditorDialog *dialog = open(std::nullopt, QDate::currentDate().year(), 7);
    QCOMPARE(erpChild<QLabel>(dialog, "dialogTitle")->text(), QStringLiteral("设置采购预算"));
    auto *year = erpChild<QComboBox>(dialog, "budgetEditorYear");
    auto *month = erpChild<QComboBox>(dialog, "budgetEditorMonth");
    // The list begins with the current year and runs backwards, so index 2 is two years ago. The
    // test computes years from today's date and does not go stale.
    QCOMPARE(year->count(), 6);
    QCOMPARE(year->itemText(0), QStringLiteral("%1 年").arg(QDate::currentDate().year()));
    QCOMPARE(year->currentIndex(), 0);
    QCOMPARE(month->currentText(), QStringLiteral("7 月"));
    QVERIFY(year->isEnabled() && month->isEnabled());
    auto *amount = erpChild<QLineEdit>(dialog, "budgetEditorAmount");
    QVERIFY(amount->text().isEmpty());
    QTRY_VERIFY_WITH_TIMEOUT(amount->hasFocus(), 2000);
    QCOMPARE(erpChild<QLabel>(dialog, "fieldHint")->text(), QStringLiteral("同一个月份重复设置会覆盖原预算"));
    // "¥" inside the field, the digits after it.
    QCOMPARE(erpFieldUnitOf(amount), QStringLiteral("¥"));
    // The left margin must be wider than the currency sign and a space, or typed digits would run
    // into the sign.
    QVERIFY(amount->textMargins().left() > amount->fontMetrics().horizontalAdvance(QStringLiteral("¥ ")));

    // A new budget may move to another month.
    QApplication::processEvents();
    choose(year, 2);
    choose(month, 0);
    amount->setText("800");
    QSignalSpy finished(dialog, &QDialog::finished);
    QTest::mouseClick(erpChild<QPushButton>(dialog, "budgetEditorSave"), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 3000);
    QCOMPARE(finished.at(0).at(0).toInt(), int(QDialog::Accepted));
    // Index 2 and index 0 must become the year two years back and month 1, so positions are
    // translated to values. The amount "800" is sent as a number, not as text.
    QCOMPARE(m_server->requestsTo("/purchase-budgets", "POST").at(0).json(),
             (QJsonObject{{"year", QDate::currentDate().year() - 2}, {"month", 1}, {"budget_amount", 800}}));
}

// A budget is tied to its month, so editing locks both boxes and leaves the amount open.
void TestBudgetEditorDialog::editingLocksThePeriodAndPrefills()
{
    PurchaseBudget b;
    b.id = 9;
    b.year = QDate::currentDate().year();
    b.month = 2;
    b.budgetAmount = 1200;
    // More used than budgeted: the hint must still show the used amount as it is.
    b.usedAmount = 3400.5;
    BudgetEditorDialog *dialog = open(b, b.year, b.month);
    QCOMPARE(erpChild<QLabel>(dialog, "dialogTitle")->text(), QStringLiteral("修改采购预算"));
    QVERIFY(!erpChild<QComboBox>(dialog, "budgetEditorYear")->isEnabled());
    QVERIFY(!erpChild<QComboBox>(dialog, "budgetEditorMonth")->isEnabled());
    QCOMPARE(erpChild<QComboBox>(dialog, "budgetEditorMonth")->currentText(), QStringLiteral("2 月"));
    // The field shows a plain "1200.00" without a thousands separator, while the hint below groups
    // its figure as "3,400.50".
    QCOMPARE(erpChild<QLineEdit>(dialog, "budgetEditorAmount")->text(), QStringLiteral("1200.00"));
    QCOMPARE(erpChild<QLabel>(dialog, "fieldHint")->text(), QStringLiteral("已使用的 3,400.50 元不受影响"));
    dialog->reject();
}

void TestBudgetEditorDialog::olderYearIsKeptAndSent()
{
    PurchaseBudget b;
    b.id = 3;
    // Outside the six recent years offered for a new budget, so the dialog has to add it for this
    // record rather than fall back to another year.
    b.year = 2015;
    b.month = 11;
    b.budgetAmount = 0.125;
    BudgetEditorDialog *dialog = open(b, b.year, b.month);
    QCOMPARE(erpChild<QComboBox>(dialog, "budgetEditorYear")->currentText(), QStringLiteral("2015 年"));
    auto *amount = erpChild<QLineEdit>(dialog, "budgetEditorAmount");
    // 0.125 is exact in binary and so a true tie: rounding half up gives 0.13, where rounding half
    // to even would give 0.12.
    QCOMPARE(amount->text(), QStringLiteral("0.13"));
    // Zero is a valid budget and must be sent, not treated as an empty field.
    amount->setText("0");
    QSignalSpy finished(dialog, &QDialog::finished);
    QTest::keyClick(amount, Qt::Key_Return);
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 3000);
    QCOMPARE(m_server->requestsTo("/purchase-budgets", "POST").at(0).json(),
             (QJsonObject{{"year", 2015}, {"month", 11}, {"budget_amount", 0}}));
}

// Refusal is marked with -1 because 0 is itself an amount that gets sent.
void TestBudgetEditorDialog::amountIsCheckedBeforeAnythingIsSent_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<double>("sent"); // -1: refused
    QTest::newRow("empty") << "" << -1.0;
    QTest::newRow("point alone") << "." << -1.0;
    QTest::newRow("two points") << "1.2.3" << -1.0;
    QTest::newRow("zero") << "0" << 0.0;
    QTest::newRow("trailing point") << "12." << 12.0;
    QTest::newRow("leading point") << ".5" << 0.5;
    QTest::newRow("cents") << "15000.75" << 15000.75;
}

void TestBudgetEditorDialog::amountIsCheckedBeforeAnythingIsSent()
{
    QFETCH(QString, typed);
    QFETCH(double, sent);
    BudgetEditorDialog *dialog = open(std::nullopt, 2026, 3);
    auto *amount = erpChild<QLineEdit>(dialog, "budgetEditorAmount");
    // setText() is used so that texts such as "1.2.3" reach the check on saving, whatever the
    // filter for typed keys would do with them.
    amount->setText(typed);
    QSignalSpy finished(dialog, &QDialog::finished);
    QTest::keyClick(amount, Qt::Key_Return);
    if (sent < 0) {
        QCOMPARE(dialog->amountError(), std::optional<QString>(QStringLiteral("请输入有效的预算金额")));
        QVERIFY(erpChild<QLabel>(dialog, "budgetEditorAmountError")->isVisible());
        // Leaves time for a wrongly sent request to arrive. The list must then be fully empty,
        // which also shows that opening the dialog reads nothing from the server.
        QTest::qWait(100);
        QVERIFY(m_server->requests().isEmpty());
        QVERIFY(dialog->isVisible());
        QCOMPARE(amount->text(), typed);
        dialog->reject();
        return;
    }
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 3000);
    QCOMPARE(m_server->requestsTo("/purchase-budgets", "POST").at(0).json().value("budget_amount").toDouble(), sent);
}

void TestBudgetEditorDialog::keysAndPastesAreFiltered()
{
    BudgetEditorDialog *dialog = open(std::nullopt, 2026, 3);
    auto *amount = erpChild<QLineEdit>(dialog, "budgetEditorAmount");
    amount->setFocus();
    // The minus, the letters and the space are dropped one by one, and what remains is 12.5.
    QTest::keyClicks(amount, "-1a2 .5e");
    QCOMPARE(amount->text(), QStringLiteral("12.5"));
    amount->clear();
    // A pasted amount loses its currency sign, spaces, thousands comma and unit but keeps the
    // decimals, giving "3000.50".
    QApplication::clipboard()->setText(QStringLiteral("¥ 3,000.50 元"));
    amount->paste();
    QCOMPARE(amount->text(), QStringLiteral("3000.50"));
    dialog->reject();
}

void TestBudgetEditorDialog::closesOnlyOnceListAndCardAreReadAgain()
{
    // Holds both reads back for 600 ms, so the dialog can be observed after the POST has succeeded
    // but before the fresh data is in.
    m_readDelayMs = 600;
    BudgetEditorDialog *dialog = open(std::nullopt, 2026, 3);
    erpChild<QLineEdit>(dialog, "budgetEditorAmount")->setText("5");
    QSignalSpy finished(dialog, &QDialog::finished);
    QTest::mouseClick(erpChild<QPushButton>(dialog, "budgetEditorSave"), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(m_server->count("/purchase-budgets", "GET"), 1, 2000);
    // Saving: closing in any way is refused meanwhile.
    QVERIFY(dialog->isBusy());
    QVERIFY(!erpChild<QPushButton>(dialog, "budgetEditorCancel")->isEnabled());
    dialog->reject();
    QTest::keyClick(dialog, Qt::Key_Escape);
    QVERIFY(dialog->isVisible());
    QTRY_COMPARE_WITH_TIMEOUT(m_server->count("/purchase-budgets/current-status"), 1, 2000);
    // The status request has arrived but its reply is still held back, so the dialog must not have
    // finished yet.
    QCOMPARE(finished.size(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 2000);
    QCOMPARE(finished.at(0).at(0).toInt(), int(QDialog::Accepted));
    QCOMPARE(trail(),
             (QStringList{"POST /purchase-budgets", "GET /purchase-budgets", "GET /purchase-budgets/current-status"}));
    // The controller already holds the new status when the dialog closes, so the page behind it
    // does not show old figures.
    QVERIFY(m_controller->currentStatus());
}

// A refused save leaves the dialog open with the server's message and the typed amount, skips the
// reads that follow a success, and lets the user save again.
void TestBudgetEditorDialog::refusalStaysInsideWithEverythingTyped()
{
    m_postStatus = 422;
    BudgetEditorDialog *dialog = open(std::nullopt, 2026, 3);
    auto *amount = erpChild<QLineEdit>(dialog, "budgetEditorAmount");
    amount->setText("99999");
    QTest::mouseClick(erpChild<QPushButton>(dialog, "budgetEditorSave"), Qt::LeftButton);
    auto *banner = erpChild<ErpBanner>(dialog, "budgetEditorBanner");
    QTRY_COMPARE_WITH_TIMEOUT(banner->text(), QStringLiteral("预算金额超出门店限额"), 3000);
    QVERIFY(dialog->isVisible());
    QVERIFY(!dialog->isBusy());
    QVERIFY(erpChild<QPushButton>(dialog, "budgetEditorSave")->isEnabled());
    QCOMPARE(amount->text(), QStringLiteral("99999"));
    QCOMPARE(trail(), QStringList{"POST /purchase-budgets"}); // nothing read again
    // Another try once the server accepts.
    m_postStatus = 201;
    QSignalSpy finished(dialog, &QDialog::finished);
    QTest::mouseClick(erpChild<QPushButton>(dialog, "budgetEditorSave"), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 3000);
}

// The 300 ms delay keeps the first save running while a second Enter and a click on save arrive.
// Both must be ignored, so one POST is counted once the dialog has finished.
void TestBudgetEditorDialog::enterWhileSavingSendsNothingMore()
{
    m_postDelayMs = 300;
    BudgetEditorDialog *dialog = open(std::nullopt, 2026, 3);
    auto *amount = erpChild<QLineEdit>(dialog, "budgetEditorAmount");
    amount->setText("10");
    QSignalSpy finished(dialog, &QDialog::finished);
    QTest::keyClick(amount, Qt::Key_Return);
    QTest::keyClick(amount, Qt::Key_Return);
    QTest::mouseClick(erpChild<QPushButton>(dialog, "budgetEditorSave"), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 3000);
    QCOMPARE(m_server->count("/purchase-budgets", "POST"), 1);
}

// QTEST_MAIN creates the QApplication before the tests run, which is why initTestCase() can use
// qApp.
QTEST_MAIN(TestBudgetEditorDialog)
#include "tst_budget_editor_dialog.moc"
