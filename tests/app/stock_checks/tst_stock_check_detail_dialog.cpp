/*
 * Checks the dialog that shows one stock count and moves it on by cancel, submit, reject or
 * approve. The dialog starts from a list row, loads the detail from a fake server and offers the
 * steps that fit the state. A step goes through a question, a POST, a toast and a reload, after
 * which the dialog follows the new state or closes. The tests read widgets, the request log and
 * the dialog's result, which is Accepted once the count may have changed. Handlers can replace the
 * served detail during a test, which is how the server's state moves on.
 */
#include "app/screens/list/erp_data_table.h"
#include "app/screens/stock/stock_check_detail_dialog.h"
#include "app/state/stock/stock_check_controller.h"
#include "erp_core/api/erp_api_client.h"
#include "erp_ui/components/erp_dialog_await.h"
#include "erp_ui/components/erp_status_badge.h"
#include "erp_ui/components/erp_toast.h"
#include "erp_ui/tokens/erp_theme.h"
#include "fake_server.h"
#include "widget_finders.h"

#include <QCloseEvent>
#include <QJsonArray>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>
#include <QtTest>

#include <memory>

// Lets both enums be stored in a QVariant, which the data tables need for their columns and QFETCH
// for reading them back.
Q_DECLARE_METATYPE(StockCheckStatus)
Q_DECLARE_METATYPE(StockCheckApproval)

class TestStockCheckDetailDialog : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void stepsPerState_data();
    void stepsPerState();
    void header_data();
    void header();
    void linesChipsAndDifferences();
    void noLines();
    void failedLoads();
    void busyRefusesEveryDismissal();
    void answeringNoSendsNothing();
    void afterAStepTheDialogFollowsTheNewState();
    void withoutTheNewStateTheDialogCloses();
    void aLateOpeningAnswerDoesNotBringBackTheOldState();
    void aFailedStepChangesNothing();
    void aLostAnswerIsReadAgain();

private:
    // The default approval of none suits the tests where only the status matters; the others pass
    // both values.
    StockCheckRow row(StockCheckStatus status, StockCheckApproval approval = StockCheckApproval::none) const;
    StockCheckDetailDialog *open(const StockCheckRow &r);
    QStringList buttons(StockCheckDetailDialog *d) const;
    void confirm(StockCheckDetailDialog *d, const char *button, bool yes);
    void serveDetail(const QJsonObject &count, int delayMs = 0);

    std::unique_ptr<FakeServer> m_server;
    std::unique_ptr<ErpApiClient> m_api;
    std::unique_ptr<StockCheckController> m_c;
    std::unique_ptr<QWidget> m_window;
};

namespace {
// The step buttons by object name. buttons() looks only at these, so close, retry and other
// buttons in the dialog do not disturb the comparisons.
const QStringList kStepButtons{"stockCheckDetailCancel", "stockCheckDetailSubmit", "stockCheckDetailReject",
                               "stockCheckDetailApproveDiff", "stockCheckDetailApprove"};

// Four lines in the different shapes the dialog must read. The first is flat, 3 against 1.5. The
// second nests the product, has a null system_quantity so that stock_quantity 12 is used, and
// gives its count as the string "12.5". The third is 0.00005 over, and the fourth is equal and has
// an empty name.
QJsonArray lines()
{
    return QJsonArray{
        QJsonObject{
            {"product_name", "若羌灰枣"}, {"product_sku", "500g"}, {"system_quantity", 3}, {"actual_quantity", 1.5}},
        QJsonObject{{"product", QJsonObject{{"name", "卡瓦斯"}, {"spec", "1.5L"}}},
                    {"system_quantity", QJsonValue()},
                    {"stock_quantity", 12},
                    {"count_quantity", "12.5"}},
        QJsonObject{{"product_name", "奶疙瘩"}, {"system_quantity", 5}, {"actual_quantity", 5.00005}},
        QJsonObject{{"product_name", ""}, {"system_quantity", 2}, {"actual_quantity", 2}}};
}

// The part of a detail answer that names the state. When it is missing, the dialog keeps the state
// of its row after opening, and closes after a step.
QJsonObject workflow(const char *status, const char *approval, bool frozen)
{
    return QJsonObject{{"status", status}, {"approval_status", approval}, {"frozen", frozen}};
}

QColor textColor(QLabel *label)
{
    return label->palette().color(QPalette::WindowText);
}
} // namespace

// The detail served by default has lines but no workflow, so the row passed to open decides the
// state. Tests that follow a change of state serve their own detail.
void TestStockCheckDetailDialog::init()
{
    m_server = std::make_unique<FakeServer>();
    m_api = m_server->makeClient(3000, 20);
    m_c = std::make_unique<StockCheckController>(*m_api);
    m_window = std::make_unique<QWidget>();
    m_window->resize(1200, 800);
    new ErpToastHost(m_window.get());
    m_window->show();
    serveDetail(QJsonObject{{"items", lines()}});
}

// The window goes first because it owns the dialogs, which hold the controller; after a turn of
// the event loop the controller, the client and the server follow in order of dependence.
void TestStockCheckDetailDialog::cleanup()
{
    m_window.reset();
    QTest::qWait(20);
    m_c.reset();
    m_api.reset();
    m_server.reset();
}

// Answers the detail of any count with the given object, held by value in the handler. Calling it
// again replaces the answer for later requests, also from inside a POST handler.
void TestStockCheckDetailDialog::serveDetail(const QJsonObject &count, int delayMs)
{
    m_server->on("GET", "/stock-counts/*", [count, delayMs](const FakeRequest &) {
        return FakeResponse::json(QJsonObject{{"data", count}}).delayed(delayMs);
    });
}

// The id 7 is the one in the paths the tests look for, such as /stock-counts/7/submit. Frozen and
// notes keep their defaults unless a test sets them.
StockCheckRow TestStockCheckDetailDialog::row(StockCheckStatus status, StockCheckApproval approval) const
{
    StockCheckRow r;
    r.id = 7;
    r.checkNo = QStringLiteral("PD20250318001");
    r.warehouseName = QStringLiteral("米东总仓");
    r.operatorName = QStringLiteral("买买提·艾力");
    r.createdAt = QStringLiteral("2025-03-18 09:42:11");
    r.status = status;
    r.approval = approval;
    return r;
}

// Close deletes this dialog, so the pointer ends there. Tests that await a result construct the
// dialog themselves and leave this attribute off.
StockCheckDetailDialog *TestStockCheckDetailDialog::open(const StockCheckRow &r)
{
    auto *d = new StockCheckDetailDialog(r, m_c.get(), m_window.get());
    d->setAttribute(Qt::WA_DeleteOnClose);
    d->show();
    return d;
}

// Lists the step buttons not hidden inside the dialog, in the order findChildren gives, which need
// not be the order on screen. A disabled button is still listed.
QStringList TestStockCheckDetailDialog::buttons(StockCheckDetailDialog *d) const
{
    QStringList shown;
    for (QPushButton *b : d->findChildren<QPushButton *>())
        if (kStepButtons.contains(b->objectName()) && b->isVisibleTo(d))
            shown << b->objectName();
    return shown;
}

// Presses a step and answers its question by mouse. It returns once the question is gone, which is
// not yet the end of the step: with yes, the request may still be running and callers must wait
// for it.
void TestStockCheckDetailDialog::confirm(StockCheckDetailDialog *d, const char *button, bool yes)
{
    QTest::mouseClick(erpChild<QPushButton>(d, button), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(erpShownDialog<ErpConfirmDialog>(), 2000);
    ErpConfirmDialog *question = erpShownDialog<ErpConfirmDialog>();
    QTest::mouseClick(yes ? question->confirmButton() : question->cancelButton(), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!erpShownDialog<ErpConfirmDialog>(), 2000);
}

void TestStockCheckDetailDialog::stepsPerState_data()
{
    QTest::addColumn<StockCheckStatus>("status");
    QTest::addColumn<StockCheckApproval>("approval");
    QTest::addColumn<QStringList>("shown");
    // A running count can be cancelled or submitted. Once submitted, the approval decides: with
    // none it offers the plain approve, with pending it offers reject and approving the
    // differences instead.
    QTest::newRow("pending") << StockCheckStatus::pending << StockCheckApproval::none
                             << QStringList{"stockCheckDetailCancel", "stockCheckDetailSubmit"};
    QTest::newRow("submitted, nothing to approve") << StockCheckStatus::submitted << StockCheckApproval::none
                                                   << QStringList{"stockCheckDetailCancel", "stockCheckDetailApprove"};
    QTest::newRow("submitted, differences wait")
        << StockCheckStatus::submitted << StockCheckApproval::pending
        << QStringList{"stockCheckDetailCancel", "stockCheckDetailReject", "stockCheckDetailApproveDiff"};
    // The pending approval has no effect here, since it adds steps only to a submitted count. A
    // draft can only be cancelled.
    QTest::newRow("draft") << StockCheckStatus::draft << StockCheckApproval::pending
                           << QStringList{"stockCheckDetailCancel"};
    // The finished, cancelled and unknown states offer nothing, even with an approval still
    // pending. An unknown state gets no steps because it cannot be told which would be valid.
    QTest::newRow("completed, approval pending")
        << StockCheckStatus::completed << StockCheckApproval::pending << QStringList{};
    QTest::newRow("cancelled") << StockCheckStatus::cancelled << StockCheckApproval::none << QStringList{};
    QTest::newRow("unknown") << StockCheckStatus::unknown << StockCheckApproval::unknown << QStringList{};
}

void TestStockCheckDetailDialog::stepsPerState()
{
    QFETCH(StockCheckStatus, status);
    QFETCH(StockCheckApproval, approval);
    QFETCH(QStringList, shown);
    StockCheckDetailDialog *d = open(row(status, approval));
    QTRY_VERIFY_WITH_TIMEOUT(!d->isLoading(), 3000);
    // Taken after the load. The served detail names no state, so these are still the steps of the
    // row.
    QStringList got = buttons(d);
    // In the order offered, left to right.
    std::sort(got.begin(), got.end(), [d](const QString &a, const QString &b) {
        return erpChild<QPushButton>(d, a)->x() < erpChild<QPushButton>(d, b)->x();
    });
    QCOMPARE(got, shown);
    // The note that the count has ended shows exactly when no step is offered, so one expected
    // list checks both.
    QCOMPARE(erpShownIn(erpChild<QLabel>(d, "stockCheckDetailEnded"), d), shown.isEmpty());
    d->close();
}

// Covers the title, the subtitle and the badge, together with the fallbacks for missing values.
// The last column says whether the badge has the success colour or the pending one.
void TestStockCheckDetailDialog::header_data()
{
    QTest::addColumn<QString>("checkNo");
    QTest::addColumn<QString>("operatorName");
    QTest::addColumn<StockCheckStatus>("status");
    QTest::addColumn<StockCheckApproval>("approval");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("subtitle");
    QTest::addColumn<QString>("badge");
    QTest::addColumn<bool>("success");
    QTest::newRow("running") << "PD001"
                             << "买买提" << StockCheckStatus::pending << StockCheckApproval::none << "PD001"
                             << "米东总仓 · 买买提 · 2025-03-18 09:42:11"
                             << "进行中" << false;
    // Without a number the title is built from the id, "盘点单 #7". The empty operator is left out
    // together with its separator, so no double dot appears in the subtitle.
    QTest::newRow("no number, no operator")
        << ""
        << "" << StockCheckStatus::submitted << StockCheckApproval::pending << "盘点单 #7"
        << "米东总仓 · 2025-03-18 09:42:11"
        << "待审核" << false;
    // Completed with a pending approval has its own badge text, but it keeps the success colour
    // because the count itself is done.
    QTest::newRow("completed, approval pending")
        << "PD002"
        << "" << StockCheckStatus::completed << StockCheckApproval::pending << "PD002"
        << "米东总仓 · 2025-03-18 09:42:11"
        << "已完成·待审批" << true;
}

void TestStockCheckDetailDialog::header()
{
    QFETCH(QString, checkNo);
    QFETCH(QString, operatorName);
    QFETCH(StockCheckStatus, status);
    QFETCH(StockCheckApproval, approval);
    QFETCH(QString, title);
    QFETCH(QString, subtitle);
    QFETCH(QString, badge);
    QFETCH(bool, success);
    StockCheckRow r = row(status, approval);
    r.checkNo = checkNo;
    r.operatorName = operatorName;
    // The header is read without waiting for the load: it comes from the row alone and has to be
    // right before the detail arrives.
    StockCheckDetailDialog *d = open(r);
    QCOMPARE(erpChild<QLabel>(d, "dialogTitle")->text(), title);
    QCOMPARE(erpChild<QLabel>(d, "dialogSubtitle")->text(), subtitle);
    auto *b = erpChild<ErpStatusBadge>(d, "stockCheckDetailBadge");
    QCOMPARE(b->label(), badge);
    QCOMPARE(b->color(), success ? ErpTheme::semantic().successColor : ErpTheme::pending());
    d->close();
}

void TestStockCheckDetailDialog::linesChipsAndDifferences()
{
    StockCheckRow r = row(StockCheckStatus::pending);
    r.frozen = true;
    r.notes = QStringLiteral("季度盘点：干果区");
    StockCheckDetailDialog *d = open(r);
    // Checked before the event loop has run, so the answer cannot be in yet and the loading state
    // is certain to be there.
    QVERIFY(erpShownIn(erpChild<QWidget>(d, "stockCheckDetailSkeleton"), d));
    QVERIFY(erpChild<QProgressBar>(d, "stockCheckDetailProgress")->isVisibleTo(d));
    QTRY_VERIFY_WITH_TIMEOUT(!d->isLoading(), 3000);
    QVERIFY(!erpChild<QProgressBar>(d, "stockCheckDetailProgress")->isVisibleTo(d));
    // The first request of the dialog is for the detail of the id in the row.
    QCOMPARE(m_server->requests().at(0).path, QStringLiteral("/stock-counts/7"));

    // 4 lines; a shortage of 1.5, a surplus of 0.5, one within the tolerance, one equal.
    QCOMPARE(erpChild<QLabel>(d, "stockCheckChipCountValue")->text(), QStringLiteral("4"));
    // The chips count lines and do not add up quantities: one line over and one under give 2 with
    // a difference, and 1 each for surplus and shortage, although the amounts are 0.5 and 1.5.
    QCOMPARE(erpChild<QLabel>(d, "stockCheckChipDiffValue")->text(), QStringLiteral("2"));
    QCOMPARE(textColor(erpChild<QLabel>(d, "stockCheckChipDiffValue")), ErpTheme::pending());
    QCOMPARE(erpChild<QLabel>(d, "stockCheckChipSurplusValue")->text(), QStringLiteral("1"));
    QCOMPARE(textColor(erpChild<QLabel>(d, "stockCheckChipSurplusValue")), ErpTheme::good());
    QCOMPARE(erpChild<QLabel>(d, "stockCheckChipShortageValue")->text(), QStringLiteral("1"));
    QCOMPARE(textColor(erpChild<QLabel>(d, "stockCheckChipShortageValue")), ErpTheme::bad());
    // Both come from the row, since the detail served here has neither a frozen mark nor notes.
    QVERIFY(erpShownIn(erpChild<QWidget>(d, "stockCheckDetailFrozen"), d));
    QCOMPARE(erpChild<QLabel>(d, "stockCheckDetailNotes")->text(), QStringLiteral("备注：季度盘点：干果区"));

    auto *t = erpChild<ErpDataTableView>(d, "stockCheckDetailLines");
    auto cell = [t](int r, int c) { return t->cellAt(r, c); };
    // Column 0 holds the name and the spec in one text, split by a line break. The columns after
    // it are book quantity, count and difference.
    QCOMPARE(t->model()->index(0, 0).data().toString(), QStringLiteral("若羌灰枣\n500g"));
    QCOMPARE(cell(0, 1).text, QStringLiteral("3"));
    // Whole numbers are shown without decimals and others with two, so 3 and 1.50 stand side by
    // side. The difference is count less book: 1.5 - 3 = -1.50.
    QCOMPARE(cell(0, 2).text, QStringLiteral("1.50"));
    QCOMPARE(cell(0, 3).text, QStringLiteral("-1.50"));
    QCOMPARE(cell(0, 3).color, ErpTheme::bad());
    QCOMPARE(cell(0, 3).weight, 700);
    QCOMPARE(t->model()->index(1, 0).data().toString(), QStringLiteral("卡瓦斯\n1.5L"));
    // The null system_quantity gives way to stock_quantity 12, and the string "12.5" is read as a
    // number, which makes the difference +0.50.
    QCOMPARE(cell(1, 1).text, QStringLiteral("12"));
    QCOMPARE(cell(1, 3).text, QStringLiteral("+0.50"));
    QCOMPARE(cell(1, 3).color, ErpTheme::good());
    // 5.00005 against 5 lies within the tolerance, so it shows the same dash as an equal line,
    // gets no tint and is not in the chips.
    QCOMPARE(cell(2, 3).text, QStringLiteral("—"));
    // An empty name is replaced by a dash, so the line does not look blank.
    QCOMPARE(cell(3, 0).text, QStringLiteral("—"));
    QCOMPARE(cell(3, 3).text, QStringLiteral("—"));
    // Lines with a difference are tinted in its colour.
    QVERIFY(t->tableModel()->rowColorAt(0).has_value());
    QVERIFY(!t->tableModel()->rowColorAt(2).has_value());
    d->close();
}

void TestStockCheckDetailDialog::noLines()
{
    // Replaces the default before the dialog opens, because the dialog asks for its detail on
    // opening.
    serveDetail(QJsonObject{{"items", QJsonArray{}}});
    StockCheckDetailDialog *d = open(row(StockCheckStatus::cancelled));
    QTRY_VERIFY_WITH_TIMEOUT(!d->isLoading(), 3000);
    QVERIFY(erpShownIn(erpChild<QLabel>(d, "stockCheckDetailNoLines"), d));
    QCOMPARE(erpChild<QLabel>(d, "stockCheckChipShortageValue")->text(), QStringLiteral("0"));
    // A count of zero is muted, and the shortage colour is kept for a real shortage.
    QCOMPARE(textColor(erpChild<QLabel>(d, "stockCheckChipShortageValue")), ErpTheme::semantic().textMuted);
    QVERIFY(!erpShownIn(erpChild<QWidget>(d, "stockCheckDetailFrozen"), d));
    QVERIFY(!erpShownIn(erpChild<QLabel>(d, "stockCheckDetailNotes"), d));
    d->close();
}

void TestStockCheckDetailDialog::failedLoads()
{
    int calls = 0;
    // The first and third answers fail and the others bring four lines. That gives a failed
    // opening, a retry that works and a reload that fails while lines are held.
    m_server->on("GET", "/stock-counts/*", [&calls](const FakeRequest &) {
        ++calls;
        if (calls == 1 || calls == 3)
            return FakeResponse::json(QJsonObject{{"message", "盘点单暂不可读"}}, 422);
        return FakeResponse::json(QJsonObject{{"data", QJsonObject{{"items", lines()}}}});
    });
    StockCheckDetailDialog *d = open(row(StockCheckStatus::pending));
    QTRY_VERIFY_WITH_TIMEOUT(erpShownIn(erpChild<QWidget>(d, "stockCheckDetailError"), d), 3000);
    QCOMPARE(erpChild<QLabel>(d, "stockCheckDetailErrorText")->text(), QStringLiteral("盘点单暂不可读"));
    QTest::mouseClick(erpChild<QPushButton>(d, "stockCheckDetailRetry"), Qt::LeftButton);
    // The retry has replaced the error block with the lines, so the next failure meets a dialog
    // that has something to keep.
    QTRY_COMPARE_WITH_TIMEOUT(d->lines().size(), 4, 3000);
    QVERIFY(erpShownIn(erpChild<QWidget>(d, "stockCheckDetailLines"), d));

    // With lines held, a failed reload keeps them and shows no error block ("重试" itself is hidden then).
    QCOMPARE(calls, 2);
    QMetaObject::invokeMethod(erpChild<QPushButton>(d, "stockCheckDetailRetry"), "click");
    // The hidden button cannot be reached by mouse, so its click slot is called by name. Waiting
    // for the third call first matters, since isLoading may still be false before the request goes
    // out.
    QTRY_COMPARE_WITH_TIMEOUT(calls, 3, 3000);
    QTRY_VERIFY(!d->isLoading());
    QCOMPARE(d->lines().size(), 4);
    // The message is kept in error() even though no error block shows; the lines stay because
    // showing them is more useful than an empty dialog.
    QCOMPARE(d->error(), std::optional<QString>(QStringLiteral("盘点单暂不可读")));
    QVERIFY(erpShownIn(erpChild<QWidget>(d, "stockCheckDetailLines"), d));
    d->close();
}

void TestStockCheckDetailDialog::busyRefusesEveryDismissal()
{
    // The half second gives the test time to try every way out while the step is running. The
    // pattern also covers the step paths below the id, such as 7/submit.
    m_server->on("POST", "/stock-counts/*", [](const FakeRequest &) {
        return FakeResponse::json(QJsonObject{{"message", "ok"}}).delayed(500);
    });
    auto *d = new StockCheckDetailDialog(row(StockCheckStatus::pending), m_c.get(), m_window.get());
    QPointer<StockCheckDetailDialog> alive(d);
    // Shows the dialog and gives its result code to await at the end. It is taken early because
    // the dialog closes by itself after the step.
    auto asked = erpAsk(d);
    QTRY_VERIFY_WITH_TIMEOUT(!d->isLoading(), 3000);
    QVERIFY(d->closesOnClickOutside());
    // A click outside is normally enough to close this dialog, as the line before confirms, so the
    // refusals below are due to the running step.
    confirm(d, "stockCheckDetailSubmit", true);
    QTRY_VERIFY(d->isBusy());

    // Its close button, Esc, a click outside and the window's own close are all refused.
    QVERIFY(!erpChild<QToolButton>(d, "stockCheckDetailClose")->isEnabled());
    QTest::keyClick(d, Qt::Key_Escape);
    QTest::mousePress(d, Qt::LeftButton, {}, QPoint(-30, -30));
    d->close();
    d->reject();
    QVERIFY(d->isVisible());
    QVERIFY(erpChild<QProgressBar>(d, "stockCheckDetailProgress")->isVisibleTo(d));
    // One request per step: the buttons are gone or disabled while it runs.
    for (QPushButton *b : d->findChildren<QPushButton *>())
        if (kStepButtons.contains(b->objectName()))
            QVERIFY(!b->isVisibleTo(d) || !b->isEnabled());
    // Waits for the end of the step, whether the dialog is gone or merely no longer busy; the
    // QPointer is tested first so that a deleted dialog is not touched.
    QTRY_VERIFY_WITH_TIMEOUT(!alive || !d->isBusy(), 3000);
    QCOMPARE(m_server->count("/stock-counts/7/submit", "POST"), 1);
    // The detail answer names no state: closed, answering that the count changed.
    QCOMPARE(ERP_AWAIT(std::move(asked)), int(QDialog::Accepted));
}

void TestStockCheckDetailDialog::answeringNoSendsNothing()
{
    m_server->onJson("POST", "/stock-counts/*", QJsonObject{{"message", "ok"}});
    auto *d = new StockCheckDetailDialog(row(StockCheckStatus::submitted, StockCheckApproval::pending), m_c.get(),
                                         m_window.get());
    auto asked = erpAsk(d);
    QTRY_VERIFY_WITH_TIMEOUT(!d->isLoading(), 3000);
    // These are the three steps of a submitted count whose differences wait, each asked and
    // declined in turn. The question must be gone before the next button is pressed, which confirm
    // takes care of.
    for (const char *button : {"stockCheckDetailCancel", "stockCheckDetailReject", "stockCheckDetailApproveDiff"})
        confirm(d, button, false);
    // Gives a request that was sent by mistake time to reach the log before the sum is checked.
    QTest::qWait(50);
    QCOMPARE(m_server->requestsTo("/stock-counts/7/cancel").size() +
                 m_server->requestsTo("/stock-counts/7/reject").size() +
                 m_server->requestsTo("/stock-counts/7/approve").size(),
             0);
    // Nothing was sent, so the dialog does not count as changed and Esc ends in Rejected, which
    // tells the caller that there is nothing to reload.
    QVERIFY(!d->changed());
    QTest::keyClick(d, Qt::Key_Escape);
    QCOMPARE(ERP_AWAIT(std::move(asked)), int(QDialog::Rejected));
}

void TestStockCheckDetailDialog::afterAStepTheDialogFollowsTheNewState()
{
    // This detail names the same state as the row, so the opening load changes nothing and two
    // steps are offered.
    serveDetail(QJsonObject{{"workflow", workflow("pending", "none", true)}, {"items", lines()}});
    m_server->on("POST", "/stock-counts/*", [this](const FakeRequest &) {
        // The server moves the count on; its detail now says so.
        serveDetail(QJsonObject{{"workflow", workflow("submitted", "pending", true)}, {"items", lines()}});
        // The new detail is already in place when this answer goes out, so the reload that follows
        // cannot read the old state.
        return FakeResponse::json(QJsonObject{{"message", "ok"}});
    });
    auto *d = new StockCheckDetailDialog(row(StockCheckStatus::pending), m_c.get(), m_window.get());
    auto asked = erpAsk(d);
    QTRY_VERIFY_WITH_TIMEOUT(!d->isLoading(), 3000);
    QCOMPARE(buttons(d).size(), 2);

    // The question, then the step; the toast, the reload, and the steps of the new state.
    QTest::mouseClick(erpChild<QPushButton>(d, "stockCheckDetailSubmit"), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(erpShownDialog<ErpConfirmDialog>(), 2000);
    ErpConfirmDialog *question = erpShownDialog<ErpConfirmDialog>();
    QVERIFY(question->findChildren<QLabel *>().size() >= 2);
    // The title and the message are looked up among all labels of the question, so the test does
    // not depend on their order or object names.
    QStringList texts;
    for (QLabel *l : question->findChildren<QLabel *>())
        texts << l->text();
    QVERIFY(texts.contains(QStringLiteral("提交盘点")));
    QVERIFY(texts.contains(QStringLiteral("提交后将按实盘数量调整库存，确定继续吗？")));
    QCOMPARE(question->confirmButton()->text(), QStringLiteral("确定"));
    QCOMPARE(question->cancelButton()->text(), QStringLiteral("取消"));
    QTest::mouseClick(question->confirmButton(), Qt::LeftButton);

    // The toast belongs to the host in the window and not to the dialog, so it is read from there.
    QTRY_COMPARE_WITH_TIMEOUT(ErpToastHost::of(m_window.get())->currentText(), QStringLiteral("盘点已提交"), 3000);
    QCOMPARE(ErpToastHost::of(m_window.get())->currentKind(), std::optional<ErpToastKind>(ErpToastKind::success));
    QTRY_VERIFY_WITH_TIMEOUT(!d->isBusy() && d->row().status == StockCheckStatus::submitted, 3000);
    QVERIFY(d->changed());
    // Two steps become three: cancel stays, submit goes, and reject and approving the differences
    // come in. The badge changes with them, from the reloaded detail.
    QTRY_COMPARE(buttons(d).size(), 3);
    QVERIFY(erpShownIn(erpChild<QPushButton>(d, "stockCheckDetailApproveDiff"), d));
    QVERIFY(!erpShownIn(erpChild<QPushButton>(d, "stockCheckDetailSubmit"), d));
    QCOMPARE(erpChild<ErpStatusBadge>(d, "stockCheckDetailBadge")->label(), QStringLiteral("待审核"));
    // One GET for opening and one after the step.
    QCOMPARE(m_server->count("/stock-counts/7", "GET"), 2);

    // Any way out now tells the page that the count changed.
    QTest::keyClick(d, Qt::Key_Escape);
    QCOMPARE(ERP_AWAIT(std::move(asked)), int(QDialog::Accepted));
}

// The detail has no workflow, so after the cancel the dialog cannot tell which steps are valid
// now. It closes with Accepted instead of showing the old ones, and the caller learns that the
// count changed.
void TestStockCheckDetailDialog::withoutTheNewStateTheDialogCloses()
{
    m_server->onJson("POST", "/stock-counts/*", QJsonObject{{"message", "ok"}});
    auto *d = new StockCheckDetailDialog(row(StockCheckStatus::draft), m_c.get(), m_window.get());
    auto asked = erpAsk(d);
    QTRY_VERIFY_WITH_TIMEOUT(!d->isLoading(), 3000);
    confirm(d, "stockCheckDetailCancel", true);
    QCOMPARE(ERP_AWAIT(std::move(asked)), int(QDialog::Accepted));
    QCOMPARE(m_server->count("/stock-counts/7/cancel", "POST"), 1);
    // Read after the dialog has closed: the toast outlives it because its host is in the window.
    QCOMPARE(ErpToastHost::of(m_window.get())->currentText(), QStringLiteral("盘点已取消"));
}

void TestStockCheckDetailDialog::aLateOpeningAnswerDoesNotBringBackTheOldState()
{
    // The opening answer (the old state) is slow; the answer after the step (the new state) is quick.
    int calls = 0;
    // Call 1 answers after 700 ms with submitted and frozen, later calls at once with completed
    // and not frozen. The answers therefore arrive in the opposite order to the requests.
    m_server->on("GET", "/stock-counts/*", [&calls](const FakeRequest &) {
        ++calls;
        const QJsonObject old{{"workflow", workflow("submitted", "none", true)}, {"items", lines()}};
        const QJsonObject now{{"workflow", workflow("completed", "none", false)}, {"items", lines()}};
        return FakeResponse::json(QJsonObject{{"data", calls == 1 ? old : now}}).delayed(calls == 1 ? 700 : 0);
    });
    m_server->onJson("POST", "/stock-counts/*", QJsonObject{{"message", "ok"}});
    auto *d = new StockCheckDetailDialog(row(StockCheckStatus::submitted), m_c.get(), m_window.get());
    auto asked = erpAsk(d);
    // Waits only for the dialog to show and not for the load, as the opening request must still be
    // open when the step is taken. The approve button is there already, because the steps come
    // from the row.
    QTRY_VERIFY(d->isVisible());
    confirm(d, "stockCheckDetailApprove", true);
    QTRY_VERIFY_WITH_TIMEOUT(!d->isBusy() && d->row().status == StockCheckStatus::completed, 3000);
    // Longer than the delay of 700 ms, so the late answer has had its time to arrive. The checks
    // after it would fail if that answer were applied over the newer one.
    QTest::qWait(900);
    QCOMPARE(d->row().status, StockCheckStatus::completed);
    QVERIFY(buttons(d).isEmpty());
    QVERIFY(erpShownIn(erpChild<QLabel>(d, "stockCheckDetailEnded"), d));
    // Only the newer answer says that the count is no longer frozen, so this field too shows which
    // of the two was kept.
    QVERIFY(!d->row().frozen);
    QTest::mouseClick(erpChild<QToolButton>(d, "stockCheckDetailClose"), Qt::LeftButton);
    QCOMPARE(ERP_AWAIT(std::move(asked)), int(QDialog::Accepted));
}

void TestStockCheckDetailDialog::aFailedStepChangesNothing()
{
    // A clear refusal by the server: the step was not taken, so the dialog shows the message and
    // stays as it was.
    m_server->onJson("POST", "/stock-counts/*", QJsonObject{{"message", "盘点单已被他人提交"}}, 422);
    auto *d = new StockCheckDetailDialog(row(StockCheckStatus::pending), m_c.get(), m_window.get());
    auto asked = erpAsk(d);
    QTRY_VERIFY_WITH_TIMEOUT(!d->isLoading(), 3000);
    confirm(d, "stockCheckDetailSubmit", true);
    QTRY_COMPARE_WITH_TIMEOUT(ErpToastHost::of(m_window.get())->currentText(), QStringLiteral("盘点单已被他人提交"),
                              3000);
    QCOMPARE(ErpToastHost::of(m_window.get())->currentKind(), std::optional<ErpToastKind>(ErpToastKind::error));
    // After the refusal the dialog is usable again with the same two steps, and submit is enabled
    // for another try.
    QTRY_VERIFY(!d->isBusy());
    QVERIFY(!d->changed());
    QCOMPARE(buttons(d).size(), 2);
    QVERIFY(erpChild<QPushButton>(d, "stockCheckDetailSubmit")->isEnabled());
    QCOMPARE(m_server->count("/stock-counts/7", "GET"), 1); // nothing reloaded
    QTest::mouseClick(erpChild<QToolButton>(d, "stockCheckDetailClose"), Qt::LeftButton);
    // No step went through, so the result is Rejected, as after simply looking at the count.
    QCOMPARE(ERP_AWAIT(std::move(asked)), int(QDialog::Rejected));
}

void TestStockCheckDetailDialog::aLostAnswerIsReadAgain()
{
    // Shorter timing makes the client give up on the silent POST within the 3000 ms the test waits
    // for the toast.
    m_api->setTiming({std::chrono::milliseconds(300), std::chrono::milliseconds(20)});
    m_server->on("POST", "/stock-counts/*", [this](const FakeRequest &) {
        // The server took the step; its answer never arrives.
        serveDetail(QJsonObject{{"workflow", workflow("submitted", "none", true)}, {"items", lines()}});
        // Unlike the 422 refusal, silence does not tell whether the step took effect, so the
        // dialog reads the count again instead of keeping its old state.
        FakeResponse r;
        r.neverAnswer = true;
        return r;
    });
    auto *d = new StockCheckDetailDialog(row(StockCheckStatus::pending), m_c.get(), m_window.get());
    auto asked = erpAsk(d);
    QTRY_VERIFY_WITH_TIMEOUT(!d->isLoading(), 3000);
    confirm(d, "stockCheckDetailSubmit", true);
    QTRY_COMPARE_WITH_TIMEOUT(ErpToastHost::of(m_window.get())->currentText(),
                              QStringLiteral("网络中断，无法确认操作是否已生效，已重新读取盘点单"), 3000);
    // Not offered again: what the server now holds decides the steps.
    QTRY_VERIFY_WITH_TIMEOUT(!d->isBusy() && d->row().status == StockCheckStatus::submitted, 3000);
    // The reloaded detail is submitted with no approval waiting, which offers the plain approve in
    // place of submit.
    QTRY_VERIFY_WITH_TIMEOUT(erpShownIn(erpChild<QPushButton>(d, "stockCheckDetailApprove"), d), 3000);
    QVERIFY(!erpShownIn(erpChild<QPushButton>(d, "stockCheckDetailSubmit"), d));
    // The step is not repeated by itself; a single submit is in the log.
    QCOMPARE(m_server->count("/stock-counts/7/submit", "POST"), 1);
    // The dialog counts as changed although no answer ever confirmed the step, so leaving it with
    // Esc gives Accepted and the caller is told.
    QVERIFY(d->changed());
    QTest::keyClick(d, Qt::Key_Escape);
    QCOMPARE(ERP_AWAIT(std::move(asked)), int(QDialog::Accepted));
}

// As the class is declared in this .cpp, its moc file must be included after it for the test to
// link.
QTEST_MAIN(TestStockCheckDetailDialog)
#include "tst_stock_check_detail_dialog.moc"
