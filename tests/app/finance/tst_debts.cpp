/*
 * Checks the debt list controller, the settlement dialog and the debts page against a fake HTTP
 * server, looking both at what the widgets show and at which requests arrived. The server's
 * handlers read the test object's members when a request comes in, so a test steers the next reply
 * by changing the rows, the summary, the status or the delay before it triggers that request.
 * Dialog tests open the dialog directly on the shared receivables controller, while page tests
 * build a whole window and reach the dialog through the page. Fixture, controller and reply
 * settings are set up anew before each test function and each data row, so request counts start
 * from zero. The last test leaves the shared routes aside and settles a debt on a sample business
 * with its own server.
 */
#include "app/screens/finance/debt_settle_dialog.h"
#include "app/screens/finance/debt_table.h"
#include "app/screens/finance/debts_page.h"
#include "app/state/finance/debt_list_controller.h"
#include "erp_ui/components/erp_banner.h"
#include "erp_ui/components/erp_chip.h"
#include "erp_ui/components/erp_dialog_await.h"
#include "erp_ui/components/erp_elided_label.h"
#include "erp_ui/components/erp_empty_state.h"
#include "erp_ui/components/erp_money_edit.h"
#include "erp_ui/components/erp_paged_list.h"
#include "erp_ui/components/erp_stat_card.h"
#include "erp_ui/components/erp_toast.h"
#include "sample_business.h"
#include "session_fixture.h"
#include "widget_finders.h"

#include <QApplication>
#include <QClipboard>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

#include <memory>

// The receivables and payables: the rows and figures as read, the settlement dialog's checks and its one
// request, and the page around both, over real HTTP.
class TestDebts : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void rowsAreReadLeniently();
    void summaryAndCollectRate_data();
    void summaryAndCollectRate();
    void summaryFollowsOnlyADataObject();
    void queryCarriesTheFiltersSet();
    void progressBar_data();
    void progressBar();

    void dialogOpensWithTheRemainingAmount_data();
    void dialogOpensWithTheRemainingAmount();
    void amountKeepsItsLongestValidStart_data();
    void amountKeepsItsLongestValidStart();
    void amountIsCheckedInCents_data();
    void amountIsCheckedInCents();
    void paymentBodyAndOneRequestPerPress();
    void refusalStaysInsideWithEverythingEntered();
    void unknownOutcomeIsNotOfferedAgain();

    void sidesHaveTheirOwnTexts_data();
    void sidesHaveTheirOwnTexts();
    void rowsShowWhatTheyOwe();
    void paymentRefreshesThenToasts();
    void closedOrRefusedDialogLeavesTheList();
    void unknownPaymentRefreshesTheList();
    void failedLoadsAreSaid();
    void filtersAndTheirEmptyState();
    void sampleBusinessSettles();

private:
    void serve(const QString &path);
    DebtsPage *makePage(bool receivable = true, QSize size = QSize(1440, 900));
    DebtRow row(double remain, double amount = 200, double paid = 0) const;
    DebtSettleDialog *openDialog(const DebtRow &row);

    // The controller is built on the fixture's api, so it is declared after the fixture and thus
    // destroyed before it; cleanup() keeps the same order.
    std::unique_ptr<SessionFixture> m_f;
    std::unique_ptr<DebtListController> m_controller;
    // Read by the GET handler at request time: a change here shows up with the next load, not in
    // rows already loaded.
    QList<QJsonObject> m_rows;
    // Sent as it stands and not computed from m_rows, so a test that changes the rows must change
    // the figures too if it checks them.
    QJsonObject m_summary;
    // Any value other than 200 turns the list reply into an error that carries a message and no
    // data.
    int m_listStatus = 200;
    int m_listDelayMs = 0;
    int m_postStatus = 200;
    int m_postDelayMs = 0;
    // Takes precedence over m_postStatus and m_postDelayMs: the POST gets no answer, and the
    // client has to give up by itself.
    bool m_postSilent = false;
};

namespace {
// Builds one row as the customer side sends it. The remainder and the progress follow from the
// amounts: 3860 with 1500 paid gives 2360 and about 38.9, as a percentage, and an amount of 0
// gives progress 0 instead of a division by zero. The status does not follow from them, so a fully
// paid row must be passed "paid". The day is id % 9 + 1, which keeps it to one digit.
QJsonObject debt(int id, const QString &name, double amount, double paid, const QString &status = "open",
                 bool overdue = false, int days = 0)
{
    return QJsonObject{{"id", id},
                       {"customer_name", name},
                       {"customer_phone", "1399912" + QString::number(1000 + id)},
                       {"sale_no", "XS2026120" + QString::number(id)},
                       {"sale_time", "2026-12-0" + QString::number(id % 9 + 1) + " 10:00"},
                       {"amount", amount},
                       {"paid_amount", paid},
                       {"remain_amount", amount - paid},
                       {"progress", amount > 0 ? paid / amount * 100 : 0},
                       {"status", status},
                       {"is_overdue", overdue},
                       {"overdue_days", days}};
}

// Takes the five figures as given, without checking them against each other, which lets a test
// send a paid amount above the total.
QJsonObject summary(double total, double paid, double open, int openCount, int overdueCount)
{
    return QJsonObject{{"total_amount", total},
                       {"paid_amount", paid},
                       {"open_amount", open},
                       {"open_count", openCount},
                       {"overdue_count", overdueCount}};
}

// Reads the display text through the model, as the view does. A cell with two lines returns them
// joined by a line break.
QString cellText(DebtTable *table, int row, int column)
{
    return table->model()->index(row, column).data().toString();
}

// Finds a row by its debt id, because a position noted before a refresh may not hold afterwards.
// Returns -1 if the id is not among the loaded rows.
int tableRowOf(DebtTable *table, qint64 id)
{
    for (int i = 0; i < table->rowCount(); ++i)
        if (table->rows().at(i).id == id)
            return i;
    return -1;
}

// Column of the action cell. The other columns the tests address by number are 0 for the party, 2
// for the amount, 4 for the remainder and 6 for the status badge.
constexpr int kActions = 7;
} // namespace

// Qt Test runs this before each test function and each data row. If a check in here fails, the
// test function is skipped, but cleanup() still runs.
void TestDebts::init()
{
    m_f = std::make_unique<SessionFixture>(1500);
    // One row for each case the page tells apart: overdue with a day count, plainly open, paid,
    // and overdue with neither days nor a party name. Tests refer to them by position, so the
    // order matters.
    m_rows = {debt(1, "迪丽努尔餐厅", 3860, 1500, "open", true, 7), debt(2, "红山宾馆", 21800, 20000),
              debt(3, "古丽娜尔", 1280, 1280, "paid"), debt(4, "", 500, 0, "open", true, 0)};
    // Agrees with the four rows: 3860 + 21800 + 1280 + 500 = 27440 in total, 22780 of it paid,
    // 4660 still open over three debts, two of them overdue.
    m_summary = summary(27440, 22780, 4660, 3, 2);
    // One test object serves the whole run, so settings changed by the previous test would
    // otherwise carry over.
    m_listStatus = 200;
    m_listDelayMs = 0;
    m_postStatus = 200;
    m_postDelayMs = 0;
    m_postSilent = false;
    serve("/customer-debts");
    serve("/supplier-debts");
    QVERIFY(m_f->signIn());
    m_controller = std::make_unique<DebtListController>(*m_f->api, true);
}

// Runs after failed tests as well. The controller goes first because it works on the api that the
// fixture owns.
void TestDebts::cleanup()
{
    m_controller.reset();
    m_f.reset();
}

// Registers the list route and the payment route of one side. The handlers capture this and look
// at the members on each request, which is why tests can change replies without registering
// anything again.
void TestDebts::serve(const QString &path)
{
    m_f->server.on("GET", path, [this](const FakeRequest &r) {
        if (m_listStatus != 200)
            return FakeResponse::json(QJsonObject{{"message", "账款服务繁忙"}}, m_listStatus).delayed(m_listDelayMs);
        // A missing page counts as 1, and text that is no number becomes 0 and is lifted to 1, so
        // the slice below cannot start at a negative index.
        const int page = std::max(1, r.query.value("page", "1").toInt());
        QJsonArray items;
        // Cuts out 20 rows per page whatever per_page says: with 25 rows, page 2 sends indexes 20
        // to 24, and a page past the end sends an empty list. Keyword and status are ignored as
        // well, so filter tests check the query and not the rows returned.
        for (int i = (page - 1) * 20; i < std::min<int>(m_rows.size(), page * 20); ++i)
            items.append(m_rows[i]);
        // Rounds up to whole pages: 20 rows give 1 page, 21 give 2. An empty list would give 0 and
        // is raised to 1.
        const int last = std::max<int>(1, (m_rows.size() + 19) / 20);
        return FakeResponse::json(QJsonObject{{"data", QJsonObject{{"items", items},
                                                                   {"summary", m_summary},
                                                                   {"current_page", page},
                                                                   {"last_page", last},
                                                                   {"total", m_rows.size()}}}})
            .delayed(m_listDelayMs);
    });
    // The wildcard covers the payment path of any debt id. The handler leaves m_rows alone, so a
    // test that expects a settled row after the refresh has to change that row itself.
    m_f->server.on("POST", path + "/*", [this](const FakeRequest &) {
        if (m_postSilent)
            return FakeResponse::silent();
        if (m_postStatus != 200)
            return FakeResponse::json(QJsonObject{{"message", "该笔账款已被他人结清"}}, m_postStatus)
                .delayed(m_postDelayMs);
        return FakeResponse::json(QJsonObject{{"message", "ok"}}).delayed(m_postDelayMs);
    });
}

// Puts a page into a new shown window. Replacing m_f->window destroys the previous window together
// with its page and toast host, so pointers from an earlier call become invalid. The window has to
// be shown, since isVisible() stays false for children of a hidden one.
DebtsPage *TestDebts::makePage(bool receivable, QSize size)
{
    m_f->window = std::make_unique<QWidget>();
    m_f->window->resize(size);
    auto *layout = new QVBoxLayout(m_f->window.get());
    // Without margins the page gets exactly the requested size.
    layout->setContentsMargins(0, 0, 0, 0);
    auto *page = new DebtsPage(*m_f->api, *m_f->session, receivable, m_f->window.get());
    layout->addWidget(page);
    // Owned by the window through its parent, like the page.
    new ErpToastHost(m_f->window.get());
    m_f->window->show();
    return page;
}

// A row that did not come from the server. Its id 9 is what puts the dialog tests' requests on
// /customer-debts/9/payment. The remainder is taken as passed and not derived from the amounts, so
// row(300) has an amount of 200 and still 300 to pay.
DebtRow TestDebts::row(double remain, double amount, double paid) const
{
    DebtRow r;
    r.id = 9;
    r.partyName = QStringLiteral("红山宾馆");
    r.docNo = QStringLiteral("XS20261209");
    r.amount = amount;
    r.paidAmount = paid;
    r.remainAmount = remain;
    r.isReceivable = true;
    return r;
}

// open() returns at once, unlike exec(), so the test can go on to click and type. The caller
// deletes the dialog, after reading isClosed() and result() on it once it has closed.
DebtSettleDialog *TestDebts::openDialog(const DebtRow &r)
{
    auto *dialog = new DebtSettleDialog(r, m_controller.get(), m_f->window.get());
    dialog->open();
    return dialog;
}

void TestDebts::rowsAreReadLeniently()
{
    // Supplier-side keys when the customer-side ones are absent or null; a present empty text stays.
    const DebtRow supplier = DebtRow::fromJson(QJsonObject{{"id", "12"},
                                                           {"customer_name", QJsonValue::Null},
                                                           {"supplier_name", "伊犁粮油"},
                                                           {"customer_phone", ""},
                                                           {"supplier_phone", "13779920331"},
                                                           {"purchase_no", "CG001"},
                                                           {"amount", "26450.00"},
                                                           {"is_overdue", "1"},
                                                           {"status", " overdue "}},
                                               false);
    // Numbers and flags may arrive as text: "12", "26450.00" and "1" are read as 12, 26450 and
    // true.
    QCOMPARE(supplier.id, 12);
    QCOMPARE(supplier.partyName, QStringLiteral("伊犁粮油"));
    // The customer phone is present but empty, so the supplier's number is not used in its place.
    // An empty and a null QString compare equal here.
    QCOMPARE(supplier.partyPhone, QString());
    QCOMPARE(supplier.docNo, QStringLiteral("CG001"));
    QCOMPARE(supplier.amount, 26450.0);
    QVERIFY(supplier.isOverdue);
    QCOMPARE(supplier.status, DebtStatus::overdue); // trimmed
    // The side comes from the second argument, not from which keys the object had.
    QVERIFY(!supplier.isReceivable);
    // Unknown or missing status reads as open; the code's case counts; open and overdue at once.
    QCOMPARE(DebtRow::fromJson({{"status", "Paid"}}, true).status, DebtStatus::open);
    QCOMPARE(DebtRow::fromJson({}, true).status, DebtStatus::open);
    // Overdue is a flag of its own beside the status, so a row can be open and overdue at once and
    // still be settled.
    const DebtRow both = DebtRow::fromJson({{"status", "open"}, {"is_overdue", true}, {"remain_amount", 5}}, true);
    QVERIFY(both.status == DebtStatus::open && both.isOverdue && both.settleable());
    // Settling needs both conditions: a paid status blocks it even with 5 remaining, and a
    // remainder of 0 blocks it even while the status is open.
    QVERIFY(!DebtRow::fromJson({{"status", "paid"}, {"remain_amount", 5}}, true).settleable());
    QVERIFY(!DebtRow::fromJson({{"status", "open"}, {"remain_amount", 0}}, true).settleable());
}

// The rate is paid divided by total, capped at 1: 100 of 200 gives 0.5, and 150 of 100 would be
// 1.5 but counts as 1. With a total of 0 or no total there is no rate at all, which differs from a
// rate of 0.
void TestDebts::summaryAndCollectRate_data()
{
    QTest::addColumn<QJsonObject>("json");
    QTest::addColumn<double>("rate"); // -1: none
    QTest::newRow("half") << summary(200, 100, 100, 1, 0) << 0.5;
    QTest::newRow("no total") << summary(0, 100, 0, 0, 0) << -1.0;
    QTest::newRow("paid above total") << summary(100, 150, 0, 0, 0) << 1.0;
    QTest::newRow("texts") << QJsonObject{{"total_amount", "80"}, {"paid_amount", "20"}} << 0.25;
    QTest::newRow("absent") << QJsonObject{} << -1.0;
}

void TestDebts::summaryAndCollectRate()
{
    QFETCH(QJsonObject, json);
    QFETCH(double, rate);
    const std::optional<double> got = DebtSummary::fromJson(json).collectRate();
    // Compares presence first, with the negative marker standing for no value. A mismatch ends the
    // test here, before the optional is read.
    QCOMPARE(got.has_value(), rate >= 0);
    if (got)
        QCOMPARE(*got, rate);
}

void TestDebts::summaryFollowsOnlyADataObject()
{
    ERP_AWAIT(m_controller->refresh());
    QCOMPARE(m_controller->summary().totalAmount, 27440.0);
    // The reply's total is the number of rows, 4, while the summary sent along with it counts 3
    // open debts.
    QCOMPARE(m_controller->total(), 4); // the filter's count, not the side's open count
    // A list under "data" itself keeps the figures it had.
    m_f->server.onJson("GET", "/customer-debts", QJsonObject{{"data", QJsonArray{debt(7, "x", 10, 0)}}});
    // The route was registered a second time just above, and the test counts on that reply
    // replacing the one from serve().
    ERP_AWAIT(m_controller->refresh());
    QCOMPARE(m_controller->count(), 1);
    // The reply had no place for a summary, so the earlier figures stay although the rows were
    // replaced.
    QCOMPARE(m_controller->summary().totalAmount, 27440.0);
    // A "data" object without a summary is the zero summary.
    m_f->server.onJson("GET", "/customer-debts", QJsonObject{{"data", QJsonObject{{"items", QJsonArray{}}}}});
    ERP_AWAIT(m_controller->refresh());
    QCOMPARE(m_controller->summary().totalAmount, 0.0);
    QVERIFY(!m_controller->summary().collectRate());
}

void TestDebts::queryCarriesTheFiltersSet()
{
    // The query is compared as a whole, so an unset filter sent as an empty parameter would fail
    // here too.
    ERP_AWAIT(m_controller->refresh());
    QCOMPARE(m_f->server.requestsTo("/customer-debts").last().query,
             (QMap<QString, QString>{{"page", "1"}, {"per_page", "20"}}));
    // Blanks count as a filter but send no keyword.
    ERP_AWAIT(m_controller->searchNow(QStringLiteral("   ")));
    // The raw text decides whether a filter is set, the trimmed text whether a keyword is sent.
    // Three blanks therefore count as a filter without changing the query.
    QVERIFY(m_controller->hasFilter());
    QVERIFY(!m_f->server.requestsTo("/customer-debts").last().query.contains("keyword"));
    ERP_AWAIT(m_controller->searchNow(QStringLiteral(" 红山 ")));
    // Starts a load but gives the test nothing to await, hence the polling of loading() before the
    // last request is read.
    m_controller->setStatus(DebtStatus::overdue);
    QTRY_VERIFY(!m_controller->loading());
    QCOMPARE(m_controller->queryOf(1),
             (ApiQuery{{"page", "1"}, {"per_page", "20"}, {"keyword", "红山"}, {"status", "overdue"}}));
    QCOMPARE(m_f->server.requestsTo("/customer-debts").last().query.value("status"), QStringLiteral("overdue"));
    ERP_AWAIT(m_controller->clearFilters());
    QVERIFY(!m_controller->hasFilter());
    // The payables read their own side.
    DebtListController payables(*m_f->api, false);
    ERP_AWAIT(payables.refresh());
    // Exactly one request: building a controller loads nothing, the first load comes from
    // refresh().
    QCOMPARE(m_f->server.count("/supplier-debts", "GET"), 1);
    payables.dispose();
}

// Pins how a progress value is read: 0.5 is a fraction and becomes 50 %, while 1 is already a
// percentage and becomes 1 %. Results are held between 0 and 100.
void TestDebts::progressBar_data()
{
    QTest::addColumn<double>("progress");
    QTest::addColumn<bool>("overdue");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QColor>("fill");
    // The colours are written as alpha, red, green, blue, with FF for fully opaque.
    const QColor teal = QColor::fromRgba(0xFF0E7C6B), green = QColor::fromRgba(0xFF15803D),
                 red = QColor::fromRgba(0xFFC62828);
    QTest::newRow("percentage") << 50.0 << false << "50%" << teal;
    QTest::newRow("fraction") << 0.5 << false << "50%" << teal;
    QTest::newRow("exactly one is 1 %") << 1.0 << false << "1%" << teal;
    QTest::newRow("beyond 100") << 150.0 << false << "100%" << green;
    // Red for overdue wins over green for complete.
    QTest::newRow("beyond 100, overdue") << 150.0 << true << "100%" << red;
    QTest::newRow("negative") << -20.0 << false << "0%" << teal;
}

void TestDebts::progressBar()
{
    QFETCH(double, progress);
    QFETCH(bool, overdue);
    QFETCH(QString, label);
    QFETCH(QColor, fill);
    // Label and colour can be read without showing the bar, so no window is needed.
    const DebtProgressBar bar(progress, overdue);
    QCOMPARE(bar.label(), label);
    QCOMPARE(bar.fillColor(), fill);
}

// Whole amounts are filled in without decimals, all others with two. 86.05 has no exact binary
// form, so it also shows that the text is rounded to cents.
void TestDebts::dialogOpensWithTheRemainingAmount_data()
{
    QTest::addColumn<double>("remain");
    QTest::addColumn<QString>("text");
    QTest::newRow("whole") << 120.0 << "120";
    QTest::newRow("fraction") << 120.5 << "120.50";
    QTest::newRow("cents") << 86.05 << "86.05";
}

void TestDebts::dialogOpensWithTheRemainingAmount()
{
    QFETCH(double, remain);
    QFETCH(QString, text);
    auto *dialog = openDialog(row(remain));
    QCOMPARE(dialog->amountEdit()->text(), text);
    // Emptied first, so that the text checked after the click can only come from the settle-all
    // button.
    dialog->amountEdit()->clear();
    QTest::mouseClick(erpChild<QPushButton>(dialog, "debtSettleAll"), Qt::LeftButton);
    QCOMPARE(dialog->amountEdit()->text(), text);
    // The wording for receivables, since row() sets isReceivable.
    QCOMPARE(dialog->titleLabel()->text(), QStringLiteral("登记收款"));
    delete dialog;
}

// Each case gives the text already in the field, what is added, whether it is pasted, and what
// should remain. Typing refuses the offending key alone, so 12.345 stops at 12.34. A paste arrives
// in one piece and is cut at the first character that breaks the format: "1.2.3" leaves "1.2"
// instead of being dropped whole.
void TestDebts::amountKeepsItsLongestValidStart_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("pasted");
    QTest::addColumn<QString>("result");
    QTest::newRow("third decimal typed") << ""
                                         << "12.345" << false << "12.34";
    QTest::newRow("letter typed") << "12"
                                  << "a" << false << "12";
    QTest::newRow("second point typed") << "12.5"
                                        << "." << false << "12.5";
    QTest::newRow("pasted with a second point") << ""
                                                << "1.2.3" << true << "1.2";
    QTest::newRow("pasted with a letter") << ""
                                          << "45x6" << true << "45";
    QTest::newRow("pasted amount") << ""
                                   << "99.90" << true << "99.90";
}

void TestDebts::amountKeepsItsLongestValidStart()
{
    QFETCH(QString, start);
    QFETCH(QString, typed);
    QFETCH(bool, pasted);
    QFETCH(QString, result);
    auto *dialog = openDialog(row(500));
    ErpMoneyEdit *edit = dialog->amountEdit();
    edit->setText(start);
    edit->setFocus();
    // Puts the cursor at the end without a selection. If the start text were selected, the typed
    // key would replace it instead of being added to it.
    edit->end(false);
    // Keys reach the field one by one, a paste as one insertion, so both ways in need their own
    // cases. The paste goes through the application's clipboard and overwrites what was there.
    if (pasted) {
        QApplication::clipboard()->setText(typed);
        edit->paste();
    } else {
        QTest::keyClicks(edit, typed);
    }
    QCOMPARE(edit->text(), result);
    delete dialog;
}

// The remainder is 100.00, and one cent of tolerance is allowed: 10001 cents pass, 10002 are
// refused. An empty field and a lone point count as no amount and get the same refusal as 0.
void TestDebts::amountIsCheckedInCents_data()
{
    QTest::addColumn<QString>("amount");
    QTest::addColumn<QString>("refusal"); // empty: sent
    QTest::newRow("one cent over is taken") << "100.01"
                                            << "";
    QTest::newRow("two cents over") << "100.02"
                                    << "金额不能超过待结 100.00";
    QTest::newRow("part") << "40"
                          << "";
    QTest::newRow("zero") << "0"
                          << "请输入大于 0 的金额";
    QTest::newRow("empty") << ""
                           << "请输入大于 0 的金额";
    QTest::newRow("a point") << "."
                             << "请输入大于 0 的金额";
}

void TestDebts::amountIsCheckedInCents()
{
    QFETCH(QString, amount);
    QFETCH(QString, refusal);
    // The row's full amount is 200, so refusing 100.02 shows that the limit is the remainder and
    // not the original amount.
    auto *dialog = openDialog(row(100));
    dialog->amountEdit()->setText(amount);
    QTest::mouseClick(dialog->submitButton(), Qt::LeftButton);
    // An accepted amount has to wait for the server's reply before the dialog closes. A refused
    // one is checked without waiting, since it is turned down before any request is sent.
    if (refusal.isEmpty()) {
        QTRY_VERIFY(dialog->isClosed());
        QCOMPARE(dialog->result(), int(QDialog::Accepted));
        QCOMPARE(m_f->server.requestsTo("/customer-debts/9/payment").size(), 1);
        // The amount goes out as entered: 100.01 is not cut back to the remainder of 100.
        QCOMPARE(m_f->server.requestsTo("/customer-debts/9/payment").at(0).json().value("amount").toDouble(),
                 amount.toDouble());
    } else {
        QCOMPARE(dialog->banner()->text(), refusal);
        QVERIFY(!dialog->isClosed());
        QCOMPARE(m_f->server.count("/customer-debts/9/payment"), 0);
    }
    delete dialog;
}

void TestDebts::paymentBodyAndOneRequestPerPress()
{
    // Keeps the request running long enough for the presses below to fall into the busy time.
    m_postDelayMs = 400;
    auto *dialog = openDialog(row(300));
    dialog->amountEdit()->setText(QStringLiteral("120.50"));
    QTest::mouseClick(erpChild<ErpChip>(dialog, "debtSettleMethod_wechat"), Qt::LeftButton);
    // The chosen chip cannot be switched off.
    QTest::mouseClick(erpChild<ErpChip>(dialog, "debtSettleMethod_wechat"), Qt::LeftButton);
    QCOMPARE(dialog->method(), QStringLiteral("wechat"));
    dialog->remarkEdit()->setPlainText(QStringLiteral("   "));
    QTest::mouseClick(dialog->submitButton(), Qt::LeftButton);
    // Has to hold as soon as the click returns, otherwise a quick second press could send a second
    // payment.
    QVERIFY(dialog->isBusy());
    // While it runs: another press, Enter and Esc do nothing.
    QTest::mouseClick(dialog->submitButton(), Qt::LeftButton);
    QTest::keyClick(dialog->amountEdit(), Qt::Key_Return);
    QTest::keyClick(dialog, Qt::Key_Escape);
    dialog->reject();
    // Still open after four attempts to press or leave; it then closes by itself once the delayed
    // reply arrives.
    QVERIFY(!dialog->isClosed());
    QTRY_VERIFY(dialog->isClosed());
    QCOMPARE(dialog->result(), int(QDialog::Accepted));
    const QList<FakeRequest> sent = m_f->server.requestsTo("/customer-debts/9/payment");
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent.at(0).method, QStringLiteral("POST"));
    // The body is compared whole: the remark of blanks leaves no "remark" key behind, not even an
    // empty one.
    QCOMPARE(sent.at(0).json(), (QJsonObject{{"amount", 120.5}, {"payment_method", "wechat"}}));
    delete dialog;

    // The cash default is sent too, and a remark trimmed.
    auto *second = openDialog(row(300));
    second->remarkEdit()->setPlainText(QStringLiteral("  客户先付一半 "));
    QTest::mouseClick(second->submitButton(), Qt::LeftButton);
    QTRY_VERIFY(second->isClosed());
    // The log still holds the first dialog's request, hence last(). The amount was not touched, so
    // the full remainder of 300 is sent.
    QCOMPARE(m_f->server.requestsTo("/customer-debts/9/payment").last().json(),
             (QJsonObject{{"amount", 300}, {"payment_method", "cash"}, {"remark", "客户先付一半"}}));
    delete second;
}

void TestDebts::refusalStaysInsideWithEverythingEntered()
{
    // A definite refusal by the server, unlike the silent case: nothing was registered, so the
    // form stays usable.
    m_postStatus = 422;
    DebtRow r = row(80);
    r.isOverdue = true;
    r.overdueDays = 7;
    auto *dialog = openDialog(r);
    QCOMPARE(erpChild<ErpBanner>(dialog, "debtSettleOverdue")->text(), QStringLiteral("该笔账款已逾期 7 天"));
    dialog->amountEdit()->setText(QStringLiteral("50"));
    QTest::mouseClick(erpChild<ErpChip>(dialog, "debtSettleMethod_bank"), Qt::LeftButton);
    dialog->remarkEdit()->setPlainText(QStringLiteral("转账凭证 0021"));
    QTest::mouseClick(dialog->submitButton(), Qt::LeftButton);
    // The server's own message is shown word for word.
    QTRY_COMPARE(dialog->banner()->text(), QStringLiteral("该笔账款已被他人结清"));
    QVERIFY(!dialog->isClosed());
    QCOMPARE(dialog->amountEdit()->text(), QStringLiteral("50"));
    QCOMPARE(dialog->method(), QStringLiteral("bank"));
    QCOMPARE(dialog->remarkEdit()->toPlainText(), QStringLiteral("转账凭证 0021"));
    // An ordinary refusal may be tried again.
    QVERIFY(dialog->submitButton()->isEnabled());
    delete dialog;

    DebtRow late = row(80);
    late.isOverdue = true;
    late.partyName.clear();
    late.docNo.clear();
    auto *other = openDialog(late);
    // overdueDays was not set on this row, so the text leaves out the day count instead of naming
    // 0 days.
    QCOMPARE(erpChild<ErpBanner>(other, "debtSettleOverdue")->text(), QStringLiteral("该笔账款已逾期"));
    QCOMPARE(erpChild<ErpElidedLabel>(other, "debtSettleParty")->text(), QStringLiteral("未知往来单位"));
    // Without a document number the label is not created at all, so nothing empty takes up room in
    // the dialog.
    QVERIFY(other->findChildren<QLabel *>("debtSettleDocNo").isEmpty());
    delete other;
}

void TestDebts::unknownOutcomeIsNotOfferedAgain()
{
    m_postSilent = true; // the client's time limit ends it: the payment may have been registered
    auto *dialog = openDialog(row(80));
    QTest::mouseClick(dialog->submitButton(), Qt::LeftButton);
    // The wait lasts until the client gives up on the silent server, so it gets more time than the
    // default of the QTRY macros.
    QTRY_VERIFY_WITH_TIMEOUT(dialog->outcomeUnknown(), 10000);
    QVERIFY(dialog->banner()->text().startsWith(QStringLiteral("请求超时，不确定操作是否成功")));
    // Stays disabled because a second press could register the same payment twice. Enter in the
    // amount field must not get round this either, which the request count below confirms.
    QVERIFY(!dialog->submitButton()->isEnabled());
    QTest::keyClick(dialog->amountEdit(), Qt::Key_Return);
    QCOMPARE(m_f->server.count("/customer-debts/9/payment"), 1);
    // Any way out answers that the outcome is unknown.
    QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
    QVERIFY(dialog->isClosed());
    // A result code of its own tells the caller that this was neither a success nor a plain
    // cancel. unknownPaymentRefreshesTheList() checks what the page does with it.
    QCOMPARE(dialog->result(), DebtSettleDialog::outcomeUnknownCode);
    delete dialog;
}

void TestDebts::sidesHaveTheirOwnTexts_data()
{
    QTest::addColumn<bool>("receivable");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("party");
    QTest::addColumn<QString>("firstCard");
    QTest::addColumn<QString>("paidCard");
    QTest::addColumn<QString>("action");
    QTest::addColumn<QColor>("openAccent");
    QTest::newRow("receivables") << true << "应收账款"
                                 << "客户"
                                 << "应收账款总额"
                                 << "已收金额"
                                 << "收款" << QColor::fromRgba(0xFFB45309);
    QTest::newRow("payables") << false << "应付账款"
                              << "供应商"
                              << "应付账款总额"
                              << "已付金额"
                              << "付款" << QColor::fromRgba(0xFF0369A1);
}

void TestDebts::sidesHaveTheirOwnTexts()
{
    QFETCH(bool, receivable);
    QFETCH(QString, title);
    QFETCH(QString, party);
    QFETCH(QString, firstCard);
    QFETCH(QString, paidCard);
    QFETCH(QString, action);
    QFETCH(QColor, openAccent);
    DebtsPage *page = makePage(receivable);
    // The page starts its first load by itself. Texts and cells are read once the rows are in
    // view, because the action cell needs a loaded row.
    QTRY_COMPARE(page->listBody()->view(), ErpPagedView::rows);
    QCOMPARE(page->title(), title);
    QCOMPARE(page->table()->model()->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), party);
    QCOMPARE(erpChild<QLineEdit>(page, "debtSearch")->placeholderText(),
             QStringLiteral("搜索%1名称 / 电话 / 单号").arg(party));
    QCOMPARE(erpChild<ErpStatCard>(page, "debtStatTotal")->label(), firstCard);
    QCOMPARE(erpChild<ErpStatCard>(page, "debtStatPaid")->label(), paidCard);
    QCOMPARE(erpChild<ErpStatCard>(page, "debtStatOpen")->accent(), openAccent);
    QCOMPARE(page->table()->cellAt(0, kActions).actions.at(0).label, action);
    // Exactly one load, and from the route of the side the page was built for.
    QCOMPARE(m_f->server.count(receivable ? "/customer-debts" : "/supplier-debts", "GET"), 1);
}

void TestDebts::rowsShowWhatTheyOwe()
{
    DebtsPage *page = makePage();
    QTRY_COMPARE(page->listBody()->view(), ErpPagedView::rows);
    DebtTable *table = page->table();
    // Name and phone share one cell, the name on the first line. The row without a name shows a
    // dash there instead.
    QCOMPARE(cellText(table, 0, 0), QStringLiteral("迪丽努尔餐厅\n13999121001"));
    QCOMPARE(cellText(table, 3, 0).section('\n', 0, 0), QStringLiteral("—"));
    QCOMPARE(cellText(table, 0, 2), QStringLiteral("3,860.00"));
    // The remainder: 3,860 less the 1,500 paid.
    QCOMPARE(cellText(table, 0, 4), QStringLiteral("2,360.00"));
    QCOMPARE(table->cellAt(0, 4).color, QColor::fromRgba(0xFFC62828));   // overdue remainder in red
    QCOMPARE(table->cellAt(2, 4).color, ErpTheme::semantic().textFaint); // nothing left
    // Badges: paid first, then overdue with or without days, else the label.
    QCOMPARE(table->cellAt(0, 6).text, QStringLiteral("逾期 7 天"));
    QCOMPARE(table->cellAt(1, 6).text, QStringLiteral("未结清"));
    QCOMPARE(table->cellAt(2, 6).text, QStringLiteral("已结清"));
    QCOMPARE(table->cellAt(3, 6).text, QStringLiteral("已逾期"));
    // Overdue rows get a background colour, an open row that is not overdue has none.
    QVERIFY(table->tableModel()->rowColorAt(0).has_value());
    QVERIFY(!table->tableModel()->rowColorAt(1).has_value());
    // Settleable rows offer the action; a paid row shows a dash and a tap on it opens nothing.
    QCOMPARE(table->cellAt(2, kActions).kind, ErpCell::Kind::Text);
    table->tableModel()->tapRow(2);
    // There is no event to wait for when nothing should happen, so a dialog opening with a short
    // delay gets the time to appear.
    QTest::qWait(50);
    QVERIFY(!erpShownDialog<DebtSettleDialog>());
    table->tableModel()->tapRow(1);
    QTRY_VERIFY(erpShownDialog<DebtSettleDialog>());
    erpShownDialog<DebtSettleDialog>()->reject();
    QTRY_VERIFY(!erpShownDialog<DebtSettleDialog>());

    // Figures over all debts: the open count and the collect rate as suffixes; the footer counts the list.
    QCOMPARE(erpChild<ErpStatCard>(page, "debtStatTotal")->value(), QStringLiteral("27,440.00"));
    QCOMPARE(erpChild<ErpStatCard>(page, "debtStatOpen")->suffix(), QStringLiteral("3 笔"));
    // 22,780 paid of 27,440 is 0.8302, shown with one decimal as 83.0 %.
    QCOMPARE(erpChild<ErpStatCard>(page, "debtStatPaid")->suffix(), QStringLiteral("回款 83.0%"));
    QCOMPARE(erpChild<ErpStatCard>(page, "debtStatOverdue")->value(), QStringLiteral("2"));
    QCOMPARE(erpChild<ErpStatCard>(page, "debtStatOverdue")->accent(), QColor::fromRgba(0xFFC62828));
    QCOMPARE(erpChild<QLabel>(page, "debtFooterText")->text(), QStringLiteral("共 4 笔 · 已加载 4"));
    QCOMPARE(erpChild<QLabel>(page, "debtFooterHint")->text(), QStringLiteral("（顶部汇总为全部账款的统计）"));

    // A total of 0 shows no collect rate.
    m_summary = summary(0, 0, 0, 0, 0);
    // The changed summary reaches the cards only with a new load.
    ERP_AWAIT(page->controller()->refresh());
    QCOMPARE(erpChild<ErpStatCard>(page, "debtStatPaid")->suffix(), QString());
    // With no overdue debts the card goes back from red to the normal accent.
    QCOMPARE(erpChild<ErpStatCard>(page, "debtStatOverdue")->accent(), QColor::fromRgba(0xFF0E7C6B));
}

void TestDebts::paymentRefreshesThenToasts()
{
    DebtsPage *page = makePage();
    QTRY_COMPARE(page->listBody()->view(), ErpPagedView::rows);
    // Taken after the first load, so the later comparison counts just the refresh that the payment
    // causes.
    const int before = m_f->server.count("/customer-debts", "GET");
    // Row 1, first action. The action has no button widget to look up, so the click goes to the
    // table's viewport at the place the table reports.
    const QRect rect = page->table()->actionRect(1, kActions, 0);
    QTest::mouseClick(page->table()->viewport(), Qt::LeftButton, {}, rect.center());
    DebtSettleDialog *dialog = nullptr;
    // The assignment inside the macro keeps the pointer from the attempt that succeeds; the extra
    // parentheses mark it as intended.
    QTRY_VERIFY((dialog = erpShownDialog<DebtSettleDialog>()));
    // The server settles the row as the payment lands.
    m_rows[1] = debt(2, "红山宾馆", 21800, 21800, "paid");
    // m_rows had to change before this click: the refresh follows the reply directly and would
    // otherwise still read the debt as open.
    QTest::mouseClick(dialog->submitButton(), Qt::LeftButton);
    QTRY_COMPARE(m_f->toasts()->currentText(), QStringLiteral("收款已登记"));
    // The toast comes after the list was read again.
    QCOMPARE(m_f->server.count("/customer-debts", "GET"), before + 1);
    // Looked up by id, so the check does not depend on where the row stands after the refresh.
    QCOMPARE(page->table()->cellAt(tableRowOf(page->table(), 2), 6).text, QStringLiteral("已结清"));
    // The dialog's prefilled amount, 21,800 less 20,000.
    QCOMPARE(m_f->server.requestsTo("/customer-debts/2/payment").at(0).json().value("amount").toDouble(), 1800.0);
}

void TestDebts::closedOrRefusedDialogLeavesTheList()
{
    // The payment is refused, so nothing has changed on the server and leaving the dialog must
    // cause neither a refresh nor a toast.
    m_postStatus = 422;
    DebtsPage *page = makePage();
    QTRY_COMPARE(page->listBody()->view(), ErpPagedView::rows);
    const int before = m_f->server.count("/customer-debts", "GET");
    page->openSettle(page->table()->rows().at(1));
    DebtSettleDialog *dialog = nullptr;
    QTRY_VERIFY((dialog = erpShownDialog<DebtSettleDialog>()));
    QTest::mouseClick(dialog->submitButton(), Qt::LeftButton);
    QTRY_COMPARE(dialog->banner()->text(), QStringLiteral("该笔账款已被他人结清"));
    QTest::mouseClick(dialog->closeButton(), Qt::LeftButton);
    QTRY_VERIFY(!erpShownDialog<DebtSettleDialog>());
    // Gives a late refresh or toast time to show up before both are ruled out.
    QTest::qWait(100);
    QCOMPARE(m_f->server.count("/customer-debts", "GET"), before);
    QVERIFY(!m_f->toasts()->isShowing());
}

void TestDebts::unknownPaymentRefreshesTheList()
{
    m_postSilent = true;
    DebtsPage *page = makePage();
    QTRY_COMPARE(page->listBody()->view(), ErpPagedView::rows);
    const int before = m_f->server.count("/customer-debts", "GET");
    page->openSettle(page->table()->rows().at(1));
    DebtSettleDialog *dialog = nullptr;
    QTRY_VERIFY((dialog = erpShownDialog<DebtSettleDialog>()));
    QTest::mouseClick(dialog->submitButton(), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(dialog->outcomeUnknown(), 10000);
    // Esc is ignored while the request runs, but works again once the outcome is known to be
    // unknown.
    QTest::keyClick(dialog, Qt::Key_Escape);
    // The payment may have gone through, so the list is read again to show the actual state, in
    // contrast to a refusal.
    QTRY_COMPARE(m_f->server.count("/customer-debts", "GET"), before + 1);
    QTRY_VERIFY(!page->controller()->loading());
    QCOMPARE(m_f->server.count("/customer-debts/2/payment"), 1);
    // Some other toast may be showing; what must not appear is the one that reports success.
    QVERIFY(!m_f->toasts()->isShowing() || m_f->toasts()->currentText() != QStringLiteral("收款已登记"));
}

void TestDebts::failedLoadsAreSaid()
{
    // A first load that fails: the error with "重试", figures that never loaded show a dash.
    m_listStatus = 503;
    DebtsPage *page = makePage();
    QTRY_COMPARE(page->listBody()->view(), ErpPagedView::error);
    // For a 503 the page shows a general text and not the server's message; the 422 further down
    // shows the message it was sent.
    QCOMPARE(erpChild<QLabel>(page, "debtErrorText")->text(), QStringLiteral("服务暂时不可用，请稍后重试"));
    QCOMPARE(erpChild<ErpStatCard>(page, "debtStatTotal")->value(), QStringLiteral("—"));
    QCOMPARE(erpChild<ErpStatCard>(page, "debtStatOpen")->suffix(), QString());
    m_listStatus = 200;
    QTest::mouseClick(erpChild<QPushButton>(page, "debtRetry"), Qt::LeftButton);
    QTRY_COMPARE(page->listBody()->view(), ErpPagedView::rows);
    // A failed refresh over shown rows keeps them and says so.
    m_listStatus = 422;
    QTest::mouseClick(erpChild<QPushButton>(page, "debtRefresh"), Qt::LeftButton);
    QTRY_COMPARE(m_f->toasts()->currentText(), QStringLiteral("账款服务繁忙"));
    // Neither the view nor the four rows give way to the error once there is something to show.
    QCOMPARE(page->listBody()->view(), ErpPagedView::rows);
    QCOMPARE(page->table()->rowCount(), 4);
}

void TestDebts::filtersAndTheirEmptyState()
{
    // With no rows the server still answers with one page and an empty list, so the page ends in
    // the empty view and not in the error view.
    m_rows.clear();
    DebtsPage *page = makePage(false);
    QTRY_COMPARE(page->listBody()->view(), ErpPagedView::empty);
    // The same widget gets new texts when filters change, so the pointer stays usable through the
    // test.
    ErpEmptyState *empty = page->listBody()->emptyState();
    QCOMPARE(empty->title(), QStringLiteral("暂无应付账款记录"));
    QCOMPARE(empty->message(), QStringLiteral("采购单存在未付款项时会自动生成应付记录"));
    auto *clear = erpChild<QPushButton>(page, "debtClearFilters");
    QVERIFY(!clear->isVisible());
    // A keyword of blanks is a filter: the filtered texts and the clear button show, no keyword is sent.
    QTest::keyClicks(erpChild<QLineEdit>(page, "debtSearch"), QStringLiteral("  "));
    // The first load was request 1, the search for the typed blanks is request 2.
    QTRY_COMPARE(m_f->server.count("/supplier-debts", "GET"), 2);
    QTRY_COMPARE(empty->title(), QStringLiteral("没有符合条件的账款"));
    QVERIFY(!m_f->server.requestsTo("/supplier-debts").last().query.contains("keyword"));
    QVERIFY(clear->isVisible());
    QTest::mouseClick(erpChild<QWidget>(page, "debtStatus_paid"), Qt::LeftButton);
    QTRY_COMPARE(m_f->server.requestsTo("/supplier-debts").last().query.value("status"), QStringLiteral("paid"));
    QTest::mouseClick(clear, Qt::LeftButton);
    // Back to page and per_page alone. The previous query had the status as a third entry, so this
    // cannot pass on the old request.
    QTRY_COMPARE(m_f->server.requestsTo("/supplier-debts").last().query.size(), 2);
    QCOMPARE(erpChild<QLineEdit>(page, "debtSearch")->text(), QString());
    QTRY_VERIFY(!clear->isVisible());
}

// Settles a debt through the controller against routes that keep state, so the refreshed list and
// figures come from the server's own bookkeeping and not from rows changed by the test.
void TestDebts::sampleBusinessSettles()
{
    // Separate from the fixture's server. The objects below depend on each other in the order of
    // their declaration and are destroyed in reverse.
    FakeServer server;
    const auto business = SampleBusiness::install(server); // the routes' state lives as long as this
    std::unique_ptr<ErpApiClient> api = SampleBusiness::signedInClient(server);
    // Checked before the pointer is dereferenced for the controller.
    QVERIFY(api);
    DebtListController receivables(*api, true);
    ERP_AWAIT(receivables.refresh());
    QVERIFY(receivables.lastPage() > 1); // more than one page of customers' debts
    QVERIFY(receivables.summary().overdueCount > 0);
    const double openBefore = receivables.summary().openAmount;
    // Held as a copy, so both iterators belong to one list and the refresh later cannot change it
    // underneath them.
    const QList<DebtRow> rows = receivables.items();
    const auto open = std::find_if(rows.begin(), rows.end(), [](const DebtRow &r) { return r.settleable(); });
    QVERIFY(open != rows.end());
    const DebtRow first = *open;
    // The arguments are id, method, remark and amount. Paying the whole remainder is what should
    // turn the row to paid.
    const ApiResult paid = ERP_AWAIT(receivables.settle(first.id, "cash", "", first.remainAmount));
    QVERIFY(paid.ok());
    ERP_AWAIT(receivables.refresh());
    const QList<DebtRow> after = receivables.items();
    const auto same = std::find_if(after.begin(), after.end(), [&](const DebtRow &r) { return r.id == first.id; });
    QVERIFY(same != after.end());
    // Comparing doubles with 0.0 leaves no tolerance: even a leftover fraction of a cent would
    // fail.
    QCOMPARE(same->remainAmount, 0.0);
    QCOMPARE(same->status, DebtStatus::paid);
    QVERIFY(receivables.summary().openAmount < openBefore);
    // Paying it again is refused.
    QVERIFY(!ERP_AWAIT(receivables.settle(first.id, "cash", "", 1)).ok());
    receivables.dispose();
    DebtListController payables(*api, false);
    ERP_AWAIT(payables.refresh());
    QVERIFY(payables.count() > 0 && !payables.at(0).partyName.isEmpty());
    payables.dispose();
}

// Provides main() with a QApplication, which the widgets need. The class with Q_OBJECT is defined
// in a .cpp file, so its generated moc code has to be included below it.
QTEST_MAIN(TestDebts)
#include "tst_debts.moc"
