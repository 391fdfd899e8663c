/*
 * Runs the deposit screen, its use dialog and the controller against a fake server whose answers
 * each test steers. init() fills m_rows and registers the handlers in serve(); they look at the
 * members when a request arrives, so a test can turn success into refusal or silence halfway
 * through. An accepted POST lowers the balance in m_rows, and the read that follows brings it back
 * to the page. Page tests go through makePage() and openUse(), while useChecksAndSends() calls the
 * controller directly. sampleBusinessDeposits() sets up a server of its own.
 */
#include "app/screens/finance/deposit_page.h"
#include "app/screens/finance/deposit_use_dialog.h"
#include "app/screens/list/list_page_scaffold.h"
#include "app/state/finance/deposit_controller.h"
#include "erp_ui/components/erp_banner.h"
#include "erp_ui/components/erp_chip.h"
#include "erp_ui/components/erp_empty_state.h"
#include "erp_ui/components/erp_money_edit.h"
#include "erp_ui/components/erp_paged_list.h"
#include "erp_ui/components/erp_stat_card.h"
#include "erp_ui/components/erp_toast.h"
#include "erp_ui/tokens/erp_theme.h"
#include "fake_paged_resource.h"
#include "sample_business.h"
#include "session_fixture.h"
#include "widget_finders.h"

#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

#include <memory>

// The deposits: read whole and narrowed by party type, the figures over every deposit against the count of what
// the chips show, "抵扣" only where a balance is left, the use dialog's checks, the amount sent in cents and said
// after, the dialog kept until the server takes the offset, and the cap said.
class TestDeposits : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void depositsAreReadLeniently();
    // Qt Test pairs a slot with the one of the same name plus "_data" and runs it once for each
    // row added there, with init() and cleanup() around each row. Renaming one of a pair without
    // the other breaks the link, and QFETCH then finds no data.
    void figuresCountEveryDepositAgainstTheFilteredCount_data();
    void figuresCountEveryDepositAgainstTheFilteredCount();
    void tableShowsPartiesBalancesAndTheOffset();
    void useChecksAndSends_data();
    void useChecksAndSends();
    void dialogChecksTheAmount_data();
    void dialogChecksTheAmount();
    void offsetIsSaidAfterTheServerTookIt_data();
    void offsetIsSaidAfterTheServerTookIt();
    void dialogKeepsItsInputUntilTheServerTakesIt();
    void unknownOutcomeIsNotOfferedAgain();
    void closingTheDialogSendsNothing();
    void capIsSaid();
    void failuresAreSaid();
    void sampleBusinessDeposits();

private:
    void serve();
    DepositPage *makePage(QSize size = QSize(1440, 900));
    DepositUseDialog *openUse(DepositPage *page, int row);

    std::unique_ptr<SessionFixture> m_f;
    // The fake server's book: GET serves it, and an accepted POST writes the new balance into it.
    // Tests replace it before a load or a refresh to change what the page gets next.
    QList<QJsonObject> m_rows;
    int m_total = -1; // the server's count; -1: the rows sent
    // Any value but 200 makes the GET answer with that status and an error message instead of
    // rows.
    int m_listStatus = 200;
    int m_postStatus = 200;
    // Holds back both the accepted and the refused answer, which gives a test time to look at the
    // busy state. A silent POST ignores it.
    int m_postDelayMs = 0;
    // Checked before m_postStatus, so silence wins when both are set, and m_rows stays as it was.
    bool m_postSilent = false;
};

namespace {
// Builds one deposit as the server sends it, with money as text in two decimals. The used amount
// is derived: 3000 with 1850.5 left gives "1149.50", so a row cannot contradict itself.
QJsonObject depositRow(int id, const QJsonValue &type, const QString &party, double amount, double balance,
                       const QJsonValue &status = "active")
{
    QJsonObject o{{"id", id},
                  {"amount", QString::number(amount, 'f', 2)},
                  {"balance", QString::number(balance, 'f', 2)},
                  {"used_amount", QString::number(amount - balance, 'f', 2)}};
    // Undefined leaves the key out. A default-constructed QJsonValue is null, not undefined, so it
    // passes this test and the key goes out with a null value.
    if (!type.isUndefined())
        o.insert("type", type);
    if (!status.isUndefined())
        o.insert("status", status);
    // A null or missing type reads as an empty string here, so the party goes under "customer".
    const bool supplier = type.toString() == QLatin1String("supplier");
    // With no name the whole party object is left out, which is how row 4 of the table comes to
    // show "—".
    if (!party.isEmpty())
        o.insert(supplier ? "supplier" : "customer", QJsonObject{{"id", 100 + id}, {"name", party}});
    return o;
}

// Column positions in the page's table, used with cellAt(). They have to follow the page's column
// order; column 3, the used amount, is addressed by its number where it is checked.
constexpr int kType = 0;
constexpr int kParty = 1;
constexpr int kBalance = 4;
constexpr int kStatus = 5;
} // namespace

// Runs before each test and each data row. Qt Test keeps one TestDeposits object for the whole
// run, so whatever a test changed in the members must be put back here or it leaks into the next
// one.
void TestDeposits::init()
{
    m_f = std::make_unique<SessionFixture>(1500);
    // Tests address these by position, and the id is the position plus one: row 1 is deposit 2, so
    // its offset goes to /deposits/2/use. Inserting or reordering rows shifts the expected table,
    // the chip counts and the totals.
    m_rows = {depositRow(1, "customer", "迪丽努尔餐厅", 600, 600),
              depositRow(2, QJsonValue(), "新疆大学第二食堂", 3000, 1850.5, QJsonValue()), // no type, no status
              depositRow(3, "supplier", "乌苏啤酒新疆经销商", 1800, 1200),
              depositRow(4, "customer", "红山宾馆", 450, 0), // active, nothing left
              depositRow(5, "customer", "", 240, 0, "used"),
              depositRow(6, "customer", "天山区阳光幼儿园", 300, 0, "returned"),
              depositRow(7, "supplier", "伊犁粮油贸易公司", 500, 500, "frozen")};
    m_total = -1;
    m_listStatus = 200;
    m_postStatus = 200;
    m_postDelayMs = 0;
    m_postSilent = false;
    // The fixture, and its server with it, is new each time, so the handlers have to be registered
    // again.
    serve();
    QVERIFY(m_f->signIn());
}

// Called after a failed test as well. Without the reset, init() would build the next fixture while
// the old one is still alive, because make_unique runs before the assignment drops the old
// pointer.
void TestDeposits::cleanup()
{
    m_f.reset();
}

void TestDeposits::serve()
{
    // Capturing this rather than copies is what lets a test change m_rows or a status after the
    // page is up and have the next request see it.
    m_f->server.on("GET", "/deposits", [this](const FakeRequest &r) {
        if (m_listStatus != 200)
            return FakeResponse::json(QJsonObject{{"message", "押金服务繁忙"}}, m_listStatus);
        return FakeResponse::json(FakePagedResource::firstItems(r, m_rows, m_total));
    });
    m_f->server.on("POST", "/deposits/*", [this](const FakeRequest &r) {
        if (m_postSilent)
            return FakeResponse::silent();
        if (m_postStatus != 200)
            return FakeResponse::json(QJsonObject{{"message", "该押金本月已结算，不能抵扣"}}, m_postStatus)
                .delayed(m_postDelayMs);
        // "/deposits/7/use" splits at the slashes into "", "deposits", "7" and "use", so section 2
        // is the id.
        const qint64 id = r.path.section('/', 2, 2).toLongLong();
        const double amount = r.json().value("amount").toDouble();
        // Lowers the balance and nothing else: 1850.50 less 3.14 is stored as "1847.36", while the
        // used amount and the status keep their old values. Tests on this server can therefore
        // check the balance after an offset, not the other two. The balance is not checked either;
        // limits are left to the dialog and the controller.
        for (QJsonObject &o : m_rows)
            if (o.value("id").toInteger() == id)
                o.insert("balance", QString::number(o.value("balance").toString().toDouble() - amount, 'f', 2));
        return FakeResponse::json(QJsonObject{{"message", "ok"}}).delayed(m_postDelayMs);
    });
}

// Shows the page and waits for the first read to put rows on screen. A test that wants an empty or
// failed first read has to show the page itself, as failuresAreSaid() does.
DepositPage *TestDeposits::makePage(QSize size)
{
    DepositPage *page = m_f->show<DepositPage>(size);
    // QTRY_COMPARE leaves its function with a bare return on failure, which a function returning a
    // pointer does not allow. The lambda gives it a void function to leave; the failure is
    // recorded and the page is still returned.
    [&] { QTRY_COMPARE(page->listBody()->view(), ErpPagedView::rows); }();
    return page;
}

// Opens the use dialog from a table row and returns it, or null if none appeared in time. The row
// must be one that offers "抵扣", since the press aims at the first action in its action column.
DepositUseDialog *TestDeposits::openUse(DepositPage *page, int row)
{
    ErpDataTable<Deposit> *t = page->table();
    // The page takes a press again once the last dialog's answer reached it (a queued resumption): press until
    // the dialog shows.
    const auto press = [t, row] {
        // Looks before pressing, so a dialog that opened between two tries is returned instead of
        // the row behind it being clicked again.
        if (auto *shown = erpShownDialog<DepositUseDialog>())
            return shown;
        QTest::mouseClick(t->viewport(), Qt::LeftButton, {},
                          t->actionRect(row, DepositPage::kActionColumn, 0).center());
        return erpShownDialog<DepositUseDialog>();
    };
    DepositUseDialog *dialog = nullptr;
    // QTRY_VERIFY evaluates its expression over and over until it holds, so each round is one more
    // press. The assignment inside keeps the dialog from the last round.
    [&] { QTRY_VERIFY((dialog = press())); }();
    return dialog;
}

void TestDeposits::depositsAreReadLeniently()
{
    // An empty object has to give a usable deposit: a customer, active, with a label standing in
    // for the missing name.
    const Deposit bare = Deposit::fromJson({});
    QCOMPARE(bare.type, QStringLiteral("customer"));
    QCOMPARE(bare.partyLabel(), QStringLiteral("客户"));
    QCOMPARE(bare.status, QStringLiteral("active"));
    QVERIFY(!bare.isActive()); // nothing left to use
    // Mixes the forms a value may come in: an id as text, money as text with spaces around it,
    // money as a number, and text that is no number and reads as 0. No status is sent, so the
    // default "active" applies and the 0.004 balance alone makes isActive() false.
    const Deposit d = Deposit::fromJson(QJsonObject{{"id", "9"},
                                                    {"type", "equipment"},
                                                    {"customer", QJsonObject{{"name", ""}}},
                                                    {"supplier", QJsonObject{{"name", "天润乳业乌鲁木齐经销部"}}},
                                                    {"amount", " 2000.00 "},
                                                    {"balance", 0.004},
                                                    {"used_amount", "abc"}});
    QCOMPARE(d.id, 9);
    QCOMPARE(d.partyName, QStringLiteral("天润乳业乌鲁木齐经销部")); // the customer's empty name gives way
    QCOMPARE(d.partyLabel(), QStringLiteral("供应商"));              // any code but "customer"
    QCOMPARE(d.amount, 2000.0);
    QCOMPARE(d.usedAmount, 0.0);
    QVERIFY(!d.isActive()); // less than a cent left
    QCOMPARE(Deposit::fromJson({{"customer", QJsonObject{{"name", "红山宾馆"}}}}).partyName,
             QStringLiteral("红山宾馆"));
    QCOMPARE(deposit::statusLabel("active"), QStringLiteral("有效"));
    QCOMPARE(deposit::statusLabel("used"), QStringLiteral("已用完"));
    QCOMPARE(deposit::statusLabel("returned"), QStringLiteral("已退还"));
    QCOMPARE(deposit::statusLabel("frozen"), QStringLiteral("frozen")); // an unknown code shows itself
}

void TestDeposits::figuresCountEveryDepositAgainstTheFilteredCount_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<int>("shown");
    QTest::newRow("all") << QString() << 7;
    // Deposits 1, 2, 4, 5 and 6 count as customers; 3 and 7 are the suppliers.
    QTest::newRow("customer") << "customer" << 5; // one without a type among them
    QTest::newRow("supplier") << "supplier" << 2;
}

void TestDeposits::figuresCountEveryDepositAgainstTheFilteredCount()
{
    QFETCH(QString, filter);
    QFETCH(int, shown);
    DepositPage *page = makePage();
    // Taken after the first load, so the comparison at the end isolates what the chip press itself
    // caused.
    const int reads = m_f->server.count("/deposits", "GET");
    QTest::mouseClick(erpChild<ErpChip>(page, "depositChip_" + (filter.isEmpty() ? QString("all") : filter)),
                      Qt::LeftButton);
    // Plain compares with no waiting: the filter must have taken effect by the time the click
    // returns, which works because it narrows rows already held.
    QCOMPARE(page->controller()->typeFilter(), filter);
    QCOMPARE(page->table()->rowCount(), shown);
    QCOMPARE(page->parts()->countLabel()->text(), QStringLiteral("共 %1 笔").arg(shown));
    // Usable: 600 + 1,850.50 + 1,200; the emptied "active" one, the used, returned and unknown ones are not.
    QCOMPARE(page->controller()->activeCount(), 3);
    QCOMPARE(page->parts()->figureCard(0)->value(), QStringLiteral("3,650.50"));
    QCOMPARE(page->parts()->figureCard(0)->suffix(), QStringLiteral("3 笔有效"));
    QCOMPARE(page->parts()->figureCard(1)->value(), QStringLiteral("7"));
    QCOMPARE(m_f->server.count("/deposits", "GET"), reads); // the chips never read
}

void TestDeposits::tableShowsPartiesBalancesAndTheOffset()
{
    DepositPage *page = makePage();
    ErpDataTable<Deposit> *t = page->table();
    const ErpSemanticColors &c = ErpTheme::semantic();
    struct Want {
        int row;
        QString type;
        QColor typeColor;
        QString party;
        QColor balanceColor;
        QString status;
        QColor statusColor;
        bool offers;
    };
    // The balance colour depends on money being left, not on the status: the frozen row has 500.00
    // and keeps the success colour although it offers no offset. The status colour needs both, so
    // an "active" row with nothing left turns faint.
    const QList<Want> wants{
        {0, "客户", c.infoColor, "迪丽努尔餐厅", c.successColor, "有效", c.successColor, true},
        {1, "客户", c.infoColor, "新疆大学第二食堂", c.successColor, "有效", c.successColor, true},
        {2, "供应商", c.warningColor, "乌苏啤酒新疆经销商", c.successColor, "有效", c.successColor, true},
        // Active with nothing left: "有效" in the faint colour, and no offset.
        {3, "客户", c.infoColor, "红山宾馆", c.textFaint, "有效", c.textFaint, false},
        {4, "客户", c.infoColor, "—", c.textFaint, "已用完", c.textFaint, false},
        {5, "客户", c.infoColor, "天山区阳光幼儿园", c.textFaint, "已退还", c.textFaint, false},
        // A status this version does not know: its code on a neutral badge, and no offset.
        {6, "供应商", c.warningColor, "伊犁粮油贸易公司", c.successColor, "frozen", c.textMuted, false},
    };
    for (const Want &w : wants) {
        QCOMPARE(t->cellAt(w.row, kType).text, w.type);
        QCOMPARE(t->cellAt(w.row, kType).color, w.typeColor);
        QCOMPARE(t->cellAt(w.row, kParty).text, w.party);
        QCOMPARE(t->cellAt(w.row, kBalance).color, w.balanceColor);
        QCOMPARE(t->cellAt(w.row, kStatus).text, w.status);
        QCOMPARE(t->cellAt(w.row, kStatus).color, w.statusColor);
        const ErpCell action = t->cellAt(w.row, DepositPage::kActionColumn);
        if (w.offers) {
            QCOMPARE(action.actions.size(), 1);
            QCOMPARE(action.actions.at(0).label, QStringLiteral("抵扣"));
        } else {
            QVERIFY(action.actions.isEmpty());
            QCOMPARE(action.text, QStringLiteral("—"));
        }
    }
    QCOMPARE(t->cellAt(1, kBalance).text, QStringLiteral("1,850.50"));
    // 3,000.00 paid in less 1,850.50 left.
    QCOMPARE(t->cellAt(1, 3).text, QStringLiteral("1,149.50")); // used
}

// Each row gives either a refusal or the exact body expected. The whole JSON object is compared,
// so blank notes must leave the key out, and an extra key fails the test.
void TestDeposits::useChecksAndSends_data()
{
    QTest::addColumn<double>("amount");
    QTest::addColumn<QString>("notes");
    QTest::addColumn<QString>("refusal");
    QTest::addColumn<QJsonObject>("body");
    // The deposit has 500.00 left.
    QTest::newRow("rounded to cents") << 3.14159 << " 抵三月货款 " << QString()
                                      << QJsonObject{{"amount", 3.14}, {"notes", "抵三月货款"}};
    QTest::newRow("blank notes send none") << 1200.0 / 3 << "   " << QString() << QJsonObject{{"amount", 400.0}};
    QTest::newRow("the whole balance") << 500.0 << QString() << QString() << QJsonObject{{"amount", 500.0}};
    QTest::newRow("zero") << 0.0 << QString() << "金额必须大于 0" << QJsonObject{};
    QTest::newRow("negative") << -5.0 << QString() << "金额必须大于 0" << QJsonObject{};
    // Above zero as typed, yet nothing at two decimals, so it gets the same refusal as zero.
    QTest::newRow("less than a cent") << 0.004 << QString() << "金额必须大于 0" << QJsonObject{};
    QTest::newRow("a cent over") << 500.01 << QString() << "不能超过可用余额 500.00" << QJsonObject{};
}

// Calls the controller with no page or dialog in between, so its own checks are what refuse here,
// even if the dialog lets an amount through.
void TestDeposits::useChecksAndSends()
{
    QFETCH(double, amount);
    QFETCH(QString, notes);
    QFETCH(QString, refusal);
    QFETCH(QJsonObject, body);
    // Replaces the seven default rows before the load. The single deposit has id 7, which the
    // request paths below rely on.
    m_rows = {depositRow(7, "customer", "迪丽努尔餐厅", 600, 500)};
    DepositController c(*m_f->api);
    ERP_AWAIT(c.load());
    const FinanceWriteAnswer answer = ERP_AWAIT(c.use(c.items().at(0), notes, amount));
    if (!refusal.isEmpty()) {
        QCOMPARE(answer.message.value_or(QString()), refusal);
        // Refused before anything went out: no request of any method reached the path.
        QCOMPARE(m_f->server.count("/deposits/7/use"), 0);
        return;
    }
    QVERIFY(answer.ok());
    QCOMPARE(m_f->server.count("/deposits/7/use", "POST"), 1);
    QCOMPARE(m_f->server.requestsTo("/deposits/7/use").at(0).json(), body);
    // One read from load() and one made by use() after the server accepted.
    QCOMPARE(m_f->server.count("/deposits", "GET"), 2); // read again after it
    QVERIFY(!c.isBusy(7));
}

// These texts are the dialog's own and differ from the controller's, which says "金额必须大于 0" and
// adds the balance to its limit message. Seeing them shows that the dialog stopped the amount
// first.
void TestDeposits::dialogChecksTheAmount_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("refusal");
    // The deposit has 1,850.50 left.
    QTest::newRow("empty") << ""
                           << "请填写正确的金额";
    QTest::newRow("letters") << "abc"
                             << "请填写正确的金额"; // the field lets none in
    QTest::newRow("a dot") << "."
                           << "请填写正确的金额";
    QTest::newRow("zero") << "0.00"
                          << "请填写正确的金额";
    QTest::newRow("less than a cent") << "0.004"
                                      << "请填写正确的金额";
    QTest::newRow("the balance") << " 1850.50 " << QString();
    QTest::newRow("a cent over") << "1850.51"
                                 << "不能超过可用余额";
    QTest::newRow("a part") << "12.5" << QString();
}

void TestDeposits::dialogChecksTheAmount()
{
    QFETCH(QString, typed);
    QFETCH(QString, refusal);
    DepositPage *page = makePage();
    DepositUseDialog *d = openUse(page, 1);
    QCOMPARE(d->titleLabel()->text(), QStringLiteral("使用「新疆大学第二食堂」的押金"));
    QCOMPARE(d->balanceLabel()->text(), QStringLiteral("可用余额 1,850.50"));
    // Focus arrives through the event loop, hence the wait. setText() below does not need it; the
    // check is that the user can type at once.
    QTRY_VERIFY(d->amountEdit()->hasFocus());
    d->amountEdit()->setText(typed);
    // Holds either the amount or the refusal text. For an accepted amount the test ends at that
    // distinction and does not press, so no offset is sent.
    const auto checked = d->checkedAmount();
    if (refusal.isEmpty()) {
        QVERIFY(std::holds_alternative<double>(checked));
        return;
    }
    QCOMPARE(std::get<QString>(checked), refusal);
    // Pressed: the refusal inside, nothing sent, the dialog stays.
    QTest::mouseClick(d->submitButton(), Qt::LeftButton);
    QCOMPARE(d->banner()->text(), refusal);
    QCOMPARE(erpShownDialog<DepositUseDialog>(), d);
    QCOMPARE(m_f->server.count("/deposits/2/use"), 0);
}

void TestDeposits::offsetIsSaidAfterTheServerTookIt_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<double>("sent");
    QTest::addColumn<QString>("said");
    QTest::newRow("cents") << "3.14159" << 3.14 << "已抵扣 3.14";
    // The separator belongs to the message; the number sent is plain 1200.
    QTest::newRow("grouped") << "1200" << 1200.0 << "已抵扣 1,200.00";
}

void TestDeposits::offsetIsSaidAfterTheServerTookIt()
{
    QFETCH(QString, typed);
    QFETCH(double, sent);
    QFETCH(QString, said);
    DepositPage *page = makePage();
    // Later reads are counted against this, which keeps the test independent of how many the page
    // needed to come up.
    const int reads = m_f->server.count("/deposits", "GET");
    DepositUseDialog *d = openUse(page, 1);
    d->amountEdit()->setText(typed);
    d->notesEdit()->setText("抵十二月货款");
    QTest::mouseClick(d->submitButton(), Qt::LeftButton);
    QTRY_VERIFY(!erpShownDialog<DepositUseDialog>());
    QTRY_COMPARE(m_f->toasts()->currentText(), said);
    const QJsonObject body = m_f->server.requestsTo("/deposits/2/use", "POST").at(0).json();
    QCOMPARE(body.value("amount").toDouble(), sent);
    QCOMPARE(body.value("notes").toString(), QStringLiteral("抵十二月货款"));
    // The book was read again before the message: the row shows the new balance.
    QCOMPARE(m_f->server.count("/deposits", "GET"), reads + 1);
    // Binary subtraction can leave a tail beyond the cents, so the expected value is rounded the
    // way the server's two-decimal text is: 1850.50 less 3.14 is 1847.36, and less 1200 is 650.50.
    QCOMPARE(page->table()->rows().at(1).balance, std::round((1850.5 - sent) * 100) / 100);
}

void TestDeposits::dialogKeepsItsInputUntilTheServerTakesIt()
{
    // Refused: the dialog stays with the amount and the notes and says why; nothing is read again, no message.
    m_postStatus = 422;
    // Without the delay the refusal could arrive before the busy checks, the second press and
    // Escape get their turn.
    m_postDelayMs = 300;
    DepositPage *page = makePage();
    const int reads = m_f->server.count("/deposits", "GET");
    DepositUseDialog *d = openUse(page, 0);
    d->amountEdit()->setText("120");
    d->notesEdit()->setText("抵桶装水货款");
    QTest::mouseClick(d->submitButton(), Qt::LeftButton);
    // While it is on its way the dialog cannot be closed and a second press sends nothing.
    QTRY_VERIFY(d->isBusy());
    // The controller marks the deposit by id, and row 0 is deposit 1. The mark has to be gone
    // after a refusal too, or the second try below would be blocked.
    QVERIFY(page->controller()->isBusy(1));
    QTest::mouseClick(d->submitButton(), Qt::LeftButton);
    QTest::keyClick(d, Qt::Key_Escape);
    QTRY_COMPARE(d->banner()->text(), QStringLiteral("该押金本月已结算，不能抵扣"));
    QCOMPARE(m_f->server.count("/deposits/1/use", "POST"), 1);
    QCOMPARE(erpShownDialog<DepositUseDialog>(), d);
    // The refused input must survive, because the second press sends it again without retyping.
    QCOMPARE(d->amountEdit()->text(), QStringLiteral("120"));
    QCOMPARE(d->notesEdit()->text(), QStringLiteral("抵桶装水货款"));
    QCOMPARE(m_f->server.count("/deposits", "GET"), reads);
    QVERIFY(!m_f->toasts()->isShowing());
    QVERIFY(!page->controller()->isBusy(1));

    // Taken on the second try: closed, read again, said.
    m_postStatus = 200;
    QTest::mouseClick(d->submitButton(), Qt::LeftButton);
    QTRY_VERIFY(!erpShownDialog<DepositUseDialog>());
    QTRY_COMPARE(m_f->toasts()->currentText(), QStringLiteral("已抵扣 120.00"));
    QCOMPARE(m_f->server.count("/deposits/1/use", "POST"), 2);
    QCOMPARE(m_f->server.count("/deposits", "GET"), reads + 1);
    // 600 less 120. The refused try left the book alone, so the amount comes off once.
    QCOMPARE(page->table()->rows().at(0).balance, 480.0);
}

void TestDeposits::unknownOutcomeIsNotOfferedAgain()
{
    // No answer: the offset may have been made. The book is read again, the dialog says so and offers no second
    // press.
    m_postSilent = true;
    DepositPage *page = makePage();
    const int reads = m_f->server.count("/deposits", "GET");
    DepositUseDialog *d = openUse(page, 0);
    d->amountEdit()->setText("100");
    QTest::mouseClick(d->submitButton(), Qt::LeftButton);
    // QTRY_VERIFY waits five seconds by default. Ten leave room for the client to give up on the
    // silent request and for the read that follows.
    QTRY_VERIFY_WITH_TIMEOUT(d->banner()->text().contains(QStringLiteral("已重新读取押金")), 10000);
    QCOMPARE(m_f->server.count("/deposits", "GET"), reads + 1);
    QVERIFY(!d->submitButton()->isEnabled());
    // A mouse press on a disabled button does nothing; the count after it confirms that a single
    // offset went out.
    QTest::mouseClick(d->submitButton(), Qt::LeftButton);
    QCOMPARE(m_f->server.count("/deposits/1/use", "POST"), 1);
    QTest::mouseClick(d->closeButton(), Qt::LeftButton);
    QTRY_VERIFY(!erpShownDialog<DepositUseDialog>());
    // Another message may be showing; what must not appear is one claiming the offset was made.
    QVERIFY(!m_f->toasts()->isShowing() || !m_f->toasts()->currentText().startsWith(QStringLiteral("已抵扣")));
}

void TestDeposits::closingTheDialogSendsNothing()
{
    DepositPage *page = makePage();
    DepositUseDialog *d = openUse(page, 0);
    QVERIFY(d->closesOnClickOutside());
    d->amountEdit()->setText("10");
    QTest::mouseClick(d->cancelButton(), Qt::LeftButton);
    QTRY_VERIFY(!erpShownDialog<DepositUseDialog>());
    // The row opens a fresh dialog: nothing typed is kept.
    d = openUse(page, 0);
    QCOMPARE(d->amountEdit()->text(), QString());
    QTest::keyClick(d, Qt::Key_Escape);
    QTRY_VERIFY(!erpShownDialog<DepositUseDialog>());
    // Counts both openings, the one cancelled with an amount typed and the one left by Escape.
    QCOMPARE(m_f->server.count("/deposits/1/use"), 0);
    QVERIFY(!m_f->toasts()->isShowing());
}

void TestDeposits::capIsSaid()
{
    m_rows.clear();
    // More than one page holds, with 10.00 left on each. The figure covers the rows received: 200
    // times 10 is 2,000.00, not the 2,500.00 of the whole book.
    for (int i = 1; i <= 250; ++i)
        m_rows.append(depositRow(i, "customer", "客户 " + QString::number(i), 100, 10));
    DepositPage *page = makePage();
    QCOMPARE(m_f->server.requestsTo("/deposits").at(0).query.value("per_page"), QStringLiteral("200"));
    QCOMPARE(page->table()->rowCount(), 200);
    QVERIFY(page->parts()->cappedLabel()->isVisible());
    QCOMPARE(page->parts()->cappedLabel()->text(), QStringLiteral("只显示前 200 条"));
    QCOMPARE(page->parts()->figureCard(0)->label(), QStringLiteral("可用押金余额（前 200 条）"));
    QCOMPARE(page->parts()->figureCard(0)->value(), QStringLiteral("2,000.00"));
    // The server's total says more than the list holds.
    m_rows = m_rows.mid(0, 20);
    // 20 rows against a total of 21: one missing row is enough for the notice, even far below 200.
    m_total = 21;
    QTest::mouseClick(page->parts()->refreshButton(), Qt::LeftButton);
    QTRY_VERIFY(!page->controller()->loading());
    QVERIFY(page->parts()->cappedLabel()->isVisible());
    // A book that fits says nothing.
    m_total = -1;
    QTest::mouseClick(page->parts()->refreshButton(), Qt::LeftButton);
    QTRY_VERIFY(!page->controller()->loading());
    QVERIFY(!page->parts()->cappedLabel()->isVisible());
    QCOMPARE(page->parts()->figureCard(1)->label(), QStringLiteral("全部记录"));
}

void TestDeposits::failuresAreSaid()
{
    // A first read that fails: the error with "重试", and no figure is a zero.
    m_listStatus = 503;
    // makePage() would wait here for rows that do not come, so the page is shown directly.
    DepositPage *page = m_f->show<DepositPage>(QSize(1440, 900));
    QTRY_COMPARE(page->listBody()->view(), ErpPagedView::error);
    QCOMPARE(page->parts()->figureCard(0)->value(), QStringLiteral("—"));
    QCOMPARE(page->parts()->figureCard(0)->suffix(), QString());
    QCOMPARE(page->parts()->figureCard(1)->value(), QStringLiteral("—"));
    QVERIFY(!page->findChild<QPushButton *>(QStringLiteral("depositAdd")));
    m_listStatus = 200;
    QTest::mouseClick(erpChild<QPushButton>(page, "depositRetry"), Qt::LeftButton);
    QTRY_COMPARE(page->listBody()->view(), ErpPagedView::rows);
    // A failed reload keeps the rows and says so.
    m_listStatus = 503;
    QTest::mouseClick(page->parts()->refreshButton(), Qt::LeftButton);
    // The text is the client's own, not the "押金服务繁忙" in the 503 body, whereas the 422 refusal in
    // the dialog shows the server's words.
    QTRY_COMPARE(m_f->toasts()->currentText(), QStringLiteral("服务暂时不可用，请稍后重试"));
    QCOMPARE(page->table()->rowCount(), 7);
    QCOMPARE(page->parts()->figureCard(1)->value(), QStringLiteral("7"));
    // Nothing the chips pass, and nothing at all, say different things; the figures still count every deposit.
    m_listStatus = 200;
    m_rows = {depositRow(1, "customer", "迪丽努尔餐厅", 600, 600)};
    QTest::mouseClick(page->parts()->refreshButton(), Qt::LeftButton);
    QTRY_VERIFY(!page->controller()->loading());
    // The one deposit left is a customer's, so this chip passes nothing while the figures stay at
    // 600.00 and 1.
    QTest::mouseClick(erpChild<ErpChip>(page, "depositChip_supplier"), Qt::LeftButton);
    QCOMPARE(page->listBody()->view(), ErpPagedView::empty);
    QCOMPARE(page->listBody()->emptyState()->title(), QStringLiteral("没有符合条件的押金"));
    QCOMPARE(page->listBody()->emptyState()->message(), QStringLiteral("换个类型看看"));
    QCOMPARE(page->parts()->figureCard(0)->value(), QStringLiteral("600.00"));
    QCOMPARE(page->parts()->figureCard(1)->value(), QStringLiteral("1"));
    QCOMPARE(page->parts()->countLabel()->text(), QStringLiteral("共 0 笔"));
    // The supplier chip is still selected, so this also checks that an empty book outranks the
    // filter when the text is chosen.
    m_rows.clear();
    QTest::mouseClick(page->parts()->refreshButton(), Qt::LeftButton);
    QTRY_VERIFY(!page->controller()->loading());
    QCOMPARE(page->listBody()->emptyState()->title(), QStringLiteral("还没有押金记录"));
    QCOMPARE(page->listBody()->emptyState()->message(),
             QStringLiteral("桶装水押金、设备押金这类可以先收进来，后续抵扣货款"));
}

// Runs the controller on the sample data with a server and client of its own; the rows and
// handlers from init() play no part.
void TestDeposits::sampleBusinessDeposits()
{
    FakeServer server;
    const auto business = SampleBusiness::install(server);
    std::unique_ptr<ErpApiClient> api = SampleBusiness::signedInClient(server);
    QVERIFY(api);
    DepositController c(*api);
    ERP_AWAIT(c.load());
    QVERIFY(c.items().size() >= 6);
    // Asks c.items() anew on each call and does not hold on to iterators.
    const auto has = [&c](auto pred) { return std::any_of(c.items().begin(), c.items().end(), pred); };
    QVERIFY(has([](const Deposit &d) { return d.isCustomer() && !d.partyName.isEmpty(); }));
    QVERIFY(has([](const Deposit &d) { return !d.isCustomer() && !d.partyName.isEmpty(); }));
    QVERIFY(has([](const Deposit &d) { return d.status == QLatin1String("active") && !d.isActive(); }));
    QVERIFY(has([](const Deposit &d) { return d.status == QLatin1String("returned"); }));
    const auto usable = std::find_if(c.items().begin(), c.items().end(), [](const Deposit &d) { return d.isActive(); });
    QVERIFY(usable != c.items().end());
    // A copy, because use() reads the list again and an iterator into the old one may no longer be
    // valid. The id in the copy finds the same deposit after each offset.
    const Deposit before = *usable;
    QVERIFY(ERP_AWAIT(c.use(before, "抵货款", 10)).ok());
    const auto after =
        std::find_if(c.items().begin(), c.items().end(), [&before](const Deposit &d) { return d.id == before.id; });
    QCOMPARE(after->balance, before.balance - 10);
    // Unlike the handler in serve(), the sample server keeps the used amount and the status up to
    // date, so both can be checked here.
    QCOMPARE(after->usedAmount, before.usedAmount + 10);
    // The whole balance uses it up; the server then refuses another offset.
    QVERIFY(ERP_AWAIT(c.use(*after, QString(), after->balance)).ok());
    const auto used =
        std::find_if(c.items().begin(), c.items().end(), [&before](const Deposit &d) { return d.id == before.id; });
    QCOMPARE(used->status, QStringLiteral("used"));
    // Posted past the controller, which would refuse an empty balance itself; this way it is the
    // server that has to say no.
    QVERIFY(!ERP_AWAIT(api->post(QStringLiteral("/deposits/%1/use").arg(before.id), QJsonObject{{"amount", 1}})).ok());
}

// Supplies main() with the application object that widgets need. The .moc include below is
// required because the Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(TestDeposits)
#include "tst_deposits.moc"
