/*
 * Drives the reimbursement page, its controller and its two dialogs against a fake HTTP server
 * that lives in a per-test fixture. The server's handlers read the test's members when a request
 * arrives, so a test changes the next answer by setting a member, even halfway through. An
 * accepted approve or reject also changes the stored rows, which is how the list read that follows
 * shows the new status. Page tests wait for the first list to land before they click, because the
 * row numbers they use refer to the loaded table. The last test leaves this server aside and runs
 * the controller against the sample business.
 */
#include "app/screens/finance/reimburse_dialog.h"
#include "app/screens/finance/reimbursement_page.h"
#include "app/screens/list/list_page_scaffold.h"
#include "app/state/finance/reimbursement_controller.h"
#include "erp_ui/components/erp_banner.h"
#include "erp_ui/components/erp_chip.h"
#include "erp_ui/components/erp_empty_state.h"
#include "erp_ui/components/erp_money_edit.h"
#include "erp_ui/components/erp_paged_list.h"
#include "erp_ui/components/erp_stat_card.h"
#include "erp_ui/components/erp_toast.h"
#include "erp_ui/tokens/erp_theme.h"
#include "sample_business.h"
#include "session_fixture.h"
#include "table_actions.h"
#include "widget_finders.h"

#include <QComboBox>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>

#include <memory>

// The expense claims: figures over every claim against the count of the filtered ones, the unknown status, the
// claim's body, the claim dialog's checks and its input kept on a refusal, the reason dialog, and approve and
// reject sent once with the row busy until the list is read again.
class TestReimbursements : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void claimsAreReadLeniently();
    void figuresCountEveryClaimAndChipsTheFiltered();
    void unknownStatusOffersNothing();
    void createBodyAndRefusals_data();
    void createBodyAndRefusals();
    void dialogChecksTheClaimantFirst_data();
    void dialogChecksTheClaimantFirst();
    void dialogKeepsTheClaimUntilTheServerTakesIt();
    void approveAsksNothingAndRunsOnce();
    void reasonDialogStaysOpenWhileBlank();
    void rejectWithoutAnAnswerIsNotOfferedAgain();
    void claimWithoutAnIdOffersNoStep();
    void figuresNeverReadShowADash();
    void emptyStates();
    void sampleBusinessClaims();

private:
    // Registers the handlers on the current fixture's server; a new fixture brings a new server,
    // so init must call it again.
    void serve();
    ReimbursementPage *makePage();
    // Clicks one button in a row's action cell: action 0 approves, action 1 opens the reason
    // dialog.
    void clickAction(ReimbursementPage *page, int row, int action);

    std::unique_ptr<SessionFixture> m_f;
    // The claims the fake server holds. The GET handler sends them and an accepted step edits them
    // in place.
    QList<QJsonObject> m_rows;
    // Anything but 200 makes a POST answer with an error message before the rows are touched.
    int m_postStatus = 200;
    int m_postDelayMs = 0;
    // Delays successful list answers only; a failing list answers at once.
    int m_listDelayMs = 0;
    int m_listStatus = 200;
    // A silent POST gets no answer and changes no row, so the client has to give up by itself.
    bool m_postSilent = false;
};

namespace {
// Builds one claim as the server would send it. An undefined status or type leaves the key out,
// while a null QJsonValue() is sent as a present key holding null.
QJsonObject claim(int id, const QString &name, const QJsonValue &status, double amount, const QJsonValue &type = "fuel")
{
    QJsonObject o{{"id", id}, {"employee_name", name}, {"amount", amount}, {"department", "配送部"}, {"notes", ""}};
    if (!status.isUndefined())
        o.insert("status", status);
    if (!type.isUndefined())
        o.insert("type", type);
    return o;
}
} // namespace

void TestReimbursements::init()
{
    m_f = std::make_unique<SessionFixture>(1500);
    // The rows cover the known statuses and one unknown. Claim 2 has a null status and an empty
    // type, claim 6 a status and a type that no table holds. The amounts feed the figures checked
    // below, so changing one here changes the expected sums there.
    m_rows = {claim(1, "买买提江", "pending", 300), claim(2, "阿依努尔", QJsonValue(), 86.5, ""),
              claim(3, "热依拉", "approved", 1260), claim(4, "努尔兰", "paid", 380, "parking"),
              claim(5, "艾尔肯", "rejected", 420),  claim(6, "古丽扎尔", "on_hold", 680, "yacht")};
    // Qt Test runs all the functions on one object, so values set by the previous test would leak
    // into this one without these resets.
    m_postStatus = 200;
    m_listStatus = 200;
    m_postSilent = false;
    m_postDelayMs = 0;
    m_listDelayMs = 0;
    serve();
    // A failed check in init makes Qt Test skip the test function, so no test runs without a
    // session.
    QVERIFY(m_f->signIn());
}

void TestReimbursements::cleanup()
{
    // Ends the server and the session here, so that no late request reaches the next test.
    m_f.reset();
}

void TestReimbursements::serve()
{
    // The pattern has no star, so it serves the plain list; the steps below it go through the POST
    // pattern.
    m_f->server.on("GET", "/reimbursements", [this](const FakeRequest &) {
        QJsonArray items;
        for (const QJsonObject &o : std::as_const(m_rows))
            items.append(o);
        if (m_listStatus != 200)
            return FakeResponse::json(QJsonObject{{"message", "报销服务繁忙"}}, m_listStatus);
        return FakeResponse::json(QJsonObject{{"data", items}}).delayed(m_listDelayMs);
    });
    // One pattern takes the create and both steps. Silence and refusal are decided first, so in
    // those cases the rows stay as they were.
    m_f->server.on("POST", "/reimbursements*", [this](const FakeRequest &r) {
        if (m_postSilent)
            return FakeResponse::silent();
        if (m_postStatus != 200)
            return FakeResponse::json(QJsonObject{{"message", "报销人不在职"}}, m_postStatus).delayed(m_postDelayMs);
        // "/reimbursements/1/approve" splits into three parts, with the id at 1 and the step at 2.
        // A create has one part, so it is answered with ok but adds no row.
        const QStringList parts = r.path.split('/', Qt::SkipEmptyParts);
        if (parts.size() == 3)
            for (QJsonObject &o : m_rows)
                if (o.value("id").toInteger() == parts.at(1).toLongLong())
                    o.insert("status", parts.at(2) == "approve" ? "approved" : "rejected");
        // The row has changed by now although the answer may still wait, so a list read sent
        // during the delay would show the new status.
        return FakeResponse::json(QJsonObject{{"message", "ok"}}).delayed(m_postDelayMs);
    });
}

ReimbursementPage *TestReimbursements::makePage()
{
    return m_f->show<ReimbursementPage>(QSize(1440, 900));
}

void TestReimbursements::clickAction(ReimbursementPage *page, int row, int action)
{
    erpClickTableAction(page->table(), row, ReimbursementPage::kActionColumn, action);
}

void TestReimbursements::claimsAreReadLeniently()
{
    // An empty object still gives a usable claim: type "other" and status "pending", which means
    // the approval steps apply to it.
    const Reimbursement bare = Reimbursement::fromJson({});
    QCOMPARE(bare.type, QStringLiteral("other"));
    QCOMPARE(bare.typeLabel(), QStringLiteral("其他"));
    QCOMPARE(bare.status, QStringLiteral("pending"));
    QVERIFY(bare.isPending());
    // Id and amount arrive as strings and are read as numbers, and an object under "creator" does
    // not spoil the other fields.
    const Reimbursement r = Reimbursement::fromJson(
        {{"id", "9"}, {"type", "yacht"}, {"amount", "12.30"}, {"status", "paid"}, {"creator", QJsonObject{}}});
    QCOMPARE(r.id, 9);
    QCOMPARE(r.typeLabel(), QStringLiteral("yacht")); // a code the table does not hold
    QCOMPARE(r.amount, 12.3);
    // A paid claim does not count as approved here, although the second figure card adds approved
    // and paid amounts together.
    QVERIFY(!r.isPending() && !r.isApproved());
    QCOMPARE(Reimbursement::fromJson({{"type", "freight_expense"}}).typeLabel(), QStringLiteral("运费"));
    // Pins the size of the type table, so adding or dropping a type has to be reflected here.
    QCOMPARE(reimbursement::expenseTypes().size(), 21);
}

void TestReimbursements::figuresCountEveryClaimAndChipsTheFiltered()
{
    ReimbursementPage *page = makePage();
    QTRY_COMPARE(page->listBody()->view(), ErpPagedView::rows);
    // Pending: the claim without a status counts, the unknown one does not.
    QCOMPARE(page->parts()->figureCard(0)->value(), QStringLiteral("2"));
    // 300 from claim 1 and 86.5 from claim 2 make 386.50.
    QCOMPARE(page->parts()->figureCard(0)->suffix(), QStringLiteral("386.50"));
    // Approved 1260 and paid 380 make 1,640.00; the rejected 420 and the unknown 680 stay out.
    QCOMPARE(page->parts()->figureCard(1)->value(), QStringLiteral("1,640.00"));
    QCOMPARE(page->parts()->figureCard(2)->value(), QStringLiteral("6"));
    QCOMPARE(page->parts()->countLabel()->text(), QStringLiteral("共 6 张"));
    // The chip filters claims already in memory, so the checks after it need no waiting.
    QTest::mouseClick(erpChild<ErpChip>(page, "reimburseChip_rejected"), Qt::LeftButton);
    QCOMPARE(page->table()->rowCount(), 1);
    QCOMPARE(page->parts()->countLabel()->text(), QStringLiteral("共 1 张"));
    // The cards keep their values from before the click: the filter reaches the table and the
    // count label, not the figures.
    QCOMPARE(page->parts()->figureCard(0)->value(), QStringLiteral("2"));
    QCOMPARE(page->parts()->figureCard(2)->value(), QStringLiteral("6"));
    QCOMPARE(page->table()->cellAt(0, 4).text, QStringLiteral("420.00"));
    QCOMPARE(page->table()->cellAt(0, 5).text, QStringLiteral("已驳回"));
    QCOMPARE(page->table()->cellAt(0, 5).color, ErpTheme::semantic().dangerColor);
    // Still the single read from opening the page, which proves that the chip sent no request.
    QCOMPARE(m_f->server.count("/reimbursements", "GET"), 1);
}

void TestReimbursements::claimWithoutAnIdOffersNoStep()
{
    // A pending claim the server sent without an id: its steps would name no claim.
    QJsonObject unnamed = claim(0, "无编号", "pending", 50);
    // Without the key the id reads as 0, hence the paths with 0 checked below.
    unnamed.remove("id");
    m_rows = {unnamed, claim(1, "买买提江", "pending", 300)};
    ReimbursementPage *page = makePage();
    QTRY_COMPARE(page->listBody()->view(), ErpPagedView::rows);
    // Both buttons are still drawn but disabled, unlike the dash shown for a claim that is past
    // its steps.
    const ErpCell none = page->table()->cellAt(0, ReimbursementPage::kActionColumn);
    QCOMPARE(none.actions.size(), 2);
    QVERIFY(!none.actions.at(0).enabled);
    QVERIFY(!none.actions.at(1).enabled);
    // The neighbour with an id keeps its step, so the block applies per claim and not to the whole
    // table.
    QVERIFY(page->table()->cellAt(1, ReimbursementPage::kActionColumn).actions.at(0).enabled);
    clickAction(page, 0, 0);
    clickAction(page, 0, 1);
    // Gives a wrongly sent request time to arrive; counting at once could find zero too early.
    QTest::qWait(100);
    QCOMPARE(m_f->server.count("/reimbursements/0/approve") + m_f->server.count("/reimbursements/0/reject"), 0);
    QVERIFY(!erpShownDialog<ErpDialogFrame>()); // no reason asked for either
}

void TestReimbursements::unknownStatusOffersNothing()
{
    ReimbursementPage *page = makePage();
    QTRY_COMPARE(page->listBody()->view(), ErpPagedView::rows);
    const ErpDataTable<Reimbursement> *t = page->table();
    // Said as its code in a neutral badge, not as a pending claim that offers nothing.
    QCOMPARE(t->cellAt(5, 5).text, QStringLiteral("on_hold"));
    QCOMPARE(t->cellAt(5, 5).color, ErpTheme::semantic().textMuted);
    // The action cell falls back to a dash, since neither step applies to a status that is not
    // pending.
    QCOMPARE(t->cellAt(5, ReimbursementPage::kActionColumn).text, QStringLiteral("—"));
    QCOMPARE(t->cellAt(5, 2).text, QStringLiteral("yacht"));
    // The claim without a status is pending with both steps.
    QCOMPARE(t->cellAt(1, ReimbursementPage::kActionColumn).actions.size(), 2);
    // An empty type code reads like a missing one and takes the label of "other", whereas "yacht"
    // above is shown as it came.
    QCOMPARE(t->cellAt(1, 2).text, QStringLiteral("其他"));
    // Only "全部" shows the unknown one.
    for (const auto &[code, label] : reimbursement::statuses()) {
        // Sets the filter on the controller directly, and the table is expected to follow before
        // the next line runs.
        page->controller()->setStatus(code);
        for (const Reimbursement &r : page->table()->rows())
            QVERIFY(r.id != 6);
    }
}

void TestReimbursements::createBodyAndRefusals_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("department");
    QTest::addColumn<double>("amount");
    QTest::addColumn<QString>("refusal");
    QTest::addColumn<QJsonObject>("body");
    // Surrounding blanks are cut from the name and the notes, 12.345 is rounded to 12.35, and a
    // department of blanks leaves its key out of the body altogether.
    QTest::newRow("rounded, no department")
        << " 买买提江 "
        << "  " << 12.345 << QString()
        << QJsonObject{{"employee_name", "买买提江"}, {"type", "fuel"}, {"amount", 12.35}, {"notes", "加油"}};
    QTest::newRow("department kept") << "热依拉"
                                     << " 采购部 " << 100.0 << QString()
                                     << QJsonObject{{"employee_name", "热依拉"},
                                                    {"type", "fuel"},
                                                    {"amount", 100},
                                                    {"department", "采购部"},
                                                    {"notes", "加油"}};
    // For a refusal the expected body is empty and is not compared, because nothing is sent.
    QTest::newRow("no claimant") << "  " << QString() << 5.0 << "请填写报销人" << QJsonObject{};
    // The controller checks the amount by itself and words it differently from the dialog, so a
    // caller that skips the dialog is refused as well.
    QTest::newRow("zero") << "热依拉" << QString() << 0.0 << "金额必须大于 0" << QJsonObject{};
}

void TestReimbursements::createBodyAndRefusals()
{
    QFETCH(QString, name);
    QFETCH(QString, department);
    QFETCH(double, amount);
    QFETCH(QString, refusal);
    QFETCH(QJsonObject, body);
    ReimbursementController c(*m_f->api);
    // The order is department, name, notes, type, amount. Four of them are strings, so a swap
    // would compile and show up only in the body compared below.
    const FinanceWriteAnswer answer = ERP_AWAIT(c.create(department, name, " 加油 ", "fuel", amount));
    if (!refusal.isEmpty()) {
        QCOMPARE(answer.message.value_or(QString()), refusal);
        // The refusal is made before any request, so the server sees no POST.
        QCOMPARE(m_f->server.count("/reimbursements", "POST"), 0);
        return;
    }
    QVERIFY(answer.ok());
    // Compares the whole object, so an extra key fails the test as much as a missing one.
    QCOMPARE(m_f->server.requestsTo("/reimbursements", "POST").at(0).json(), body);
    // The controller had not loaded before, so this one read comes from the create itself.
    QCOMPARE(m_f->server.count("/reimbursements", "GET"), 1);
}

void TestReimbursements::dialogChecksTheClaimantFirst_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("amount");
    QTest::addColumn<QString>("refusal");
    // Both fields are wrong, and the message names the claimant: the name is checked before the
    // amount.
    QTest::newRow("both empty") << ""
                                << ""
                                << "请填写报销人";
    QTest::newRow("blank name") << "   "
                                << "10"
                                << "请填写报销人";
    QTest::newRow("zero") << "热依拉"
                          << "0"
                          << "请填写正确的金额（大于 0）";
    // A lone dot holds no number and gets the same words as zero.
    QTest::newRow("dot") << "热依拉"
                         << "."
                         << "请填写正确的金额（大于 0）";
    // Blanks around the amount are accepted, so " 35.5 " gives 35.5.
    QTest::newRow("blanks around") << "热依拉"
                                   << " 35.5 " << QString();
}

void TestReimbursements::dialogChecksTheClaimantFirst()
{
    QFETCH(QString, name);
    QFETCH(QString, amount);
    QFETCH(QString, refusal);
    ReimbursementController c(*m_f->api);
    // The dialog is not shown; the test fills its fields and asks for the draft, so no request is
    // involved.
    ReimburseDialog d(&c);
    d.nameEdit()->setText(name);
    d.amountEdit()->setText(amount);
    d.departmentEdit()->setText("   ");
    // The result holds either the refusal text or the draft. std::get throws on the wrong one,
    // which is why the refusal case returns before the draft is taken.
    const auto got = d.draft();
    if (!refusal.isEmpty()) {
        QCOMPARE(std::get<QString>(got), refusal);
        return;
    }
    const ReimburseDraft draft = std::get<ReimburseDraft>(got);
    QCOMPARE(draft.amount, 35.5);
    QCOMPARE(draft.type, QStringLiteral("other")); // the drop-down untouched
    // Three blanks typed as the department come out as an empty string.
    QCOMPARE(draft.department, QString());
}

void TestReimbursements::dialogKeepsTheClaimUntilTheServerTakesIt()
{
    // Affects POSTs alone, so the page still loads its list.
    m_postStatus = 422;
    ReimbursementPage *page = makePage();
    QTRY_COMPARE(page->listBody()->view(), ErpPagedView::rows);
    QTest::mouseClick(page->addButton(), Qt::LeftButton);
    ReimburseDialog *d = nullptr;
    // Assigns on each poll until the dialog is up; the extra parentheses mark the assignment as
    // meant.
    QTRY_VERIFY((d = erpShownDialog<ReimburseDialog>()));
    d->nameEdit()->setText("买买提江");
    // The first entry is "fuel", as the body checked at the end confirms.
    d->typeBox()->setCurrentIndex(0);
    d->amountEdit()->setText("300");
    d->notesEdit()->setPlainText("送货加油");
    QTest::mouseClick(d->submitButton(), Qt::LeftButton);
    QTRY_COMPARE(d->banner()->text(), QStringLiteral("报销人不在职"));
    // The same pointer as before, so the dialog stayed open and was not replaced by a fresh one.
    QCOMPARE(erpShownDialog<ReimburseDialog>(), d);
    QCOMPARE(d->notesEdit()->toPlainText(), QStringLiteral("送货加油"));
    // A refused claim changes nothing on the server, so the list is not read again.
    QCOMPARE(m_f->server.count("/reimbursements", "GET"), 1);
    m_postStatus = 200;
    QTest::mouseClick(d->submitButton(), Qt::LeftButton);
    QTRY_VERIFY(!erpShownDialog<ReimburseDialog>());
    QTRY_COMPARE(m_f->toasts()->currentText(), QStringLiteral("报销单已提交，等待审批"));
    // The first read came from opening the page and the second from the accepted claim.
    QCOMPARE(m_f->server.count("/reimbursements", "GET"), 2);
    // Index 0 is the refused attempt, so the accepted one is at 1. Its type shows that the choice
    // in the drop-down outlived the refusal.
    QCOMPARE(m_f->server.requestsTo("/reimbursements", "POST").at(1).json().value("type").toString(),
             QStringLiteral("fuel"));
}

void TestReimbursements::approveAsksNothingAndRunsOnce()
{
    // Holds the answer back long enough to look at the row while the approval is under way.
    m_postDelayMs = 200;
    ReimbursementPage *page = makePage();
    QTRY_COMPARE(page->listBody()->view(), ErpPagedView::rows);
    clickAction(page, 0, 0);
    QTRY_COMPARE(m_f->server.count("/reimbursements/1/approve"), 1);
    QVERIFY(!erpShownDialog<QDialog>()); // no question
    // The request has arrived but its answer has not, so the claim is busy and both of its steps
    // are off.
    QVERIFY(page->controller()->isBusy(1));
    QVERIFY(!page->table()->cellAt(0, ReimbursementPage::kActionColumn).actions.at(0).enabled);
    QVERIFY(!page->table()->cellAt(0, ReimbursementPage::kActionColumn).actions.at(1).enabled);
    // A second press during the wait; the count of one approve near the end proves that it sent
    // nothing.
    clickAction(page, 0, 0);
    // Approved: the row stays busy until the list read after the answer lands.
    m_listDelayMs = 300;
    // Counts the arrival of the second read. Its answer is held for 300 ms, so the checks below
    // run between the approval's answer and the new list.
    QTRY_COMPARE(m_f->server.count("/reimbursements", "GET"), 2);
    QVERIFY(page->controller()->isBusy(1));
    QVERIFY(!page->table()->cellAt(0, ReimbursementPage::kActionColumn).actions.at(0).enabled);
    // The toast comes once the new list is in, so the row is already free and up to date after
    // this wait.
    QTRY_COMPARE(m_f->toasts()->currentText(), QStringLiteral("已批准"));
    QVERIFY(!page->controller()->isBusy(1));
    QCOMPARE(m_f->server.count("/reimbursements/1/approve"), 1);
    QCOMPARE(page->table()->cellAt(0, 5).text, QStringLiteral("已批准"));
    QCOMPARE(page->table()->cellAt(0, ReimbursementPage::kActionColumn).text, QStringLiteral("—"));
}

void TestReimbursements::reasonDialogStaysOpenWhileBlank()
{
    ReimbursementPage *page = makePage();
    QTRY_COMPARE(page->listBody()->view(), ErpPagedView::rows);
    // Unlike approving, rejecting opens a dialog first and sends nothing yet.
    clickAction(page, 0, 1);
    RejectReasonDialog *d = nullptr;
    QTRY_VERIFY((d = erpShownDialog<RejectReasonDialog>()));
    QCOMPARE(d->titleLabel()->text(), QStringLiteral("驳回「买买提江」的报销"));
    d->reasonEdit()->setPlainText("   ");
    QTest::mouseClick(d->submitButton(), Qt::LeftButton);
    // Leaves time for a wrong close or a wrong request to show before the two checks.
    QTest::qWait(50);
    QCOMPARE(erpShownDialog<RejectReasonDialog>(), d);
    QCOMPARE(m_f->server.count("/reimbursements/1/reject"), 0);
    // A refusal keeps the reason inside.
    m_postStatus = 422;
    d->reasonEdit()->setPlainText(" 缺少发票原件 ");
    QTest::mouseClick(d->submitButton(), Qt::LeftButton);
    QTRY_COMPARE(d->banner()->text(), QStringLiteral("报销人不在职"));
    // The field keeps the text as typed, blanks included; trimming applies to what is sent.
    QCOMPARE(d->reasonEdit()->toPlainText(), QStringLiteral(" 缺少发票原件 "));
    m_postStatus = 200;
    QTest::mouseClick(d->submitButton(), Qt::LeftButton);
    QTRY_VERIFY(!erpShownDialog<RejectReasonDialog>());
    QTRY_COMPARE(m_f->toasts()->currentText(), QStringLiteral("已驳回"));
    // The refused attempt went to the same path, so the last request is the accepted one.
    QCOMPARE(m_f->server.requestsTo("/reimbursements/1/reject").last().json(),
             (QJsonObject{{"reason", "缺少发票原件"}}));
    QCOMPARE(page->table()->cellAt(0, 5).text, QStringLiteral("已驳回"));
}

void TestReimbursements::rejectWithoutAnAnswerIsNotOfferedAgain()
{
    // No answer: the claim may have been rejected. The list is read again, the dialog says so and offers no second
    // press.
    ReimbursementPage *page = makePage();
    QTRY_COMPARE(page->listBody()->view(), ErpPagedView::rows);
    // A baseline, so that the check below measures just the read caused by the missing answer.
    const int reads = m_f->server.count("/reimbursements", "GET");
    m_postSilent = true;
    clickAction(page, 0, 1);
    RejectReasonDialog *d = nullptr;
    QTRY_VERIFY((d = erpShownDialog<RejectReasonDialog>()));
    d->reasonEdit()->setPlainText("缺少发票原件");
    QTest::mouseClick(d->submitButton(), Qt::LeftButton);
    // Waits longer than the usual five seconds, because the banner can speak only after the client
    // has given up and the list was read again.
    QTRY_VERIFY_WITH_TIMEOUT(d->banner()->text().contains(QStringLiteral("已重新读取报销单")), 10000);
    QTRY_COMPARE(m_f->server.count("/reimbursements", "GET"), reads + 1);
    // The list read again still has the claim pending, since the silent handler changed nothing,
    // yet the button stays off.
    QVERIFY(!d->submitButton()->isEnabled());
    // A press on the disabled button has no effect, so the count stays at one.
    QTest::mouseClick(d->submitButton(), Qt::LeftButton);
    QCOMPARE(m_f->server.count("/reimbursements/1/reject"), 1);
}

void TestReimbursements::figuresNeverReadShowADash()
{
    m_listStatus = 503;
    ReimbursementPage *page = makePage();
    QTRY_COMPARE(page->listBody()->view(), ErpPagedView::error);
    // A dash says the figures are unknown, where a 0 would claim that there are no claims.
    for (int i = 0; i < 3; ++i)
        QCOMPARE(page->parts()->figureCard(i)->value(), QStringLiteral("—"));
    QCOMPARE(page->parts()->figureCard(0)->suffix(), QString());
    // The handler looks at the status anew for each request, so the refresh succeeds without
    // registering it again.
    m_listStatus = 200;
    QTest::mouseClick(page->parts()->refreshButton(), Qt::LeftButton);
    QTRY_COMPARE(page->listBody()->view(), ErpPagedView::rows);
    QCOMPARE(page->parts()->figureCard(2)->value(), QStringLiteral("6"));
}

void TestReimbursements::emptyStates()
{
    // One approved claim makes the filter for rejected ones come up empty while the list itself is
    // not.
    m_rows = {claim(1, "买买提江", "approved", 300)};
    ReimbursementPage *page = makePage();
    QTRY_COMPARE(page->listBody()->view(), ErpPagedView::rows);
    QTest::mouseClick(erpChild<ErpChip>(page, "reimburseChip_rejected"), Qt::LeftButton);
    QCOMPARE(page->listBody()->view(), ErpPagedView::empty);
    QCOMPARE(page->listBody()->emptyState()->title(), QStringLiteral("没有符合条件的报销"));
    QCOMPARE(page->listBody()->emptyState()->message(), QStringLiteral("换个状态看看"));
    m_rows.clear();
    QTest::mouseClick(page->parts()->refreshButton(), Qt::LeftButton);
    // Waits for the end of the load and not for a view, because the empty view is already showing
    // from the filter.
    QTRY_VERIFY(!page->controller()->loading());
    // With no claims at all the title changes although the chip is still set: an empty list takes
    // precedence over an empty filter result.
    QCOMPARE(page->listBody()->emptyState()->title(), QStringLiteral("还没有报销单"));
}

void TestReimbursements::sampleBusinessClaims()
{
    // A server of its own, declared before the client so that the client is destroyed first.
    FakeServer server;
    const auto business = SampleBusiness::install(server);
    std::unique_ptr<ErpApiClient> api = SampleBusiness::signedInClient(server);
    QVERIFY(api);
    ReimbursementController c(*api);
    ERP_AWAIT(c.load());
    QSet<QString> statuses;
    for (const Reimbursement &r : c.items())
        statuses.insert(r.status);
    for (const auto &[code, label] : reimbursement::statuses())
        QVERIFY2(statuses.contains(code), qPrintable(code));
    // With the loop above, equal sizes mean that the two sets of codes are the same.
    QCOMPARE(statuses.size(), qsizetype(reimbursement::statuses().size())); // only the codes the console knows
    const auto pending =
        std::find_if(c.items().begin(), c.items().end(), [](const Reimbursement &r) { return r.isPending(); });
    QVERIFY(pending != c.items().end());
    // Copied because the steps below make the controller read its list again, which may leave the
    // iterator pointing at nothing.
    const Reimbursement first = *pending;
    QVERIFY(ERP_AWAIT(c.approve(first)).ok());
    // The copy still says pending, so the refusal cannot come from looking at the copy alone.
    QVERIFY(!ERP_AWAIT(c.reject(first, "重复")).ok()); // no longer pending
    const qsizetype before = c.items().size();
    // Department and notes are optional and may be empty; name, type and amount are enough.
    QVERIFY(ERP_AWAIT(c.create("", "努尔兰", "", "parking", 20)).ok());
    // The list read again holds the new claim. Where it sorts depends on the time of day: the sample's claims of today
    // are stamped 08:15, so before that the new one is not the newest.
    QCOMPARE(c.items().size(), before + 1);
    // Searches the whole list for the claim, since its place is not fixed.
    QVERIFY(std::any_of(c.items().begin(), c.items().end(), [](const Reimbursement &r) {
        return r.employeeName == QStringLiteral("努尔兰") && r.type == QStringLiteral("parking") && r.isPending();
    }));
}

// The class with Q_OBJECT is defined in this .cpp, so its moc output has to be included after it.
QTEST_MAIN(TestReimbursements)
#include "tst_reimbursements.moc"
