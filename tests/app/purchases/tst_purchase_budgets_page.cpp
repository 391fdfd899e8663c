/*
 * Shows the purchase budgets page in a window with a signed-in fake session and checks what its
 * card, table, filters and dialogs display and which requests each click sends. init() installs
 * routes that answer from the test's own members, so a test changes those members before
 * makePage() or between two clicks to decide the next answer. The card is fed by m_status and the
 * table by m_budgets, with no link between them: a test that saves a budget has to set the new
 * card figures itself. Since the page loads asynchronously, the tests poll for a visible state
 * before they click or compare.
 */
#include "app/screens/purchases/budget_editor_dialog.h"
#include "app/screens/purchases/purchase_budgets_page.h"
#include "app/state/purchases/purchase_budget_list_controller.h"
#include "erp_ui/components/erp_dialog_frame.h"
#include "erp_ui/components/erp_empty_state.h"
#include "erp_ui/components/erp_paged_list.h"
#include "erp_ui/components/erp_status_badge.h"
#include "erp_ui/components/erp_toast.h"
#include "erp_ui/tokens/erp_theme.h"
#include "fake_paged_resource.h"
#include "session_fixture.h"
#include "table_actions.h"
#include "widget_finders.h"

#include <QComboBox>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include <memory>

class TestPurchaseBudgetsPage : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void firstLoadReadsTheListThenTheCurrentMonth();
    void currentMonthCard_data();
    void currentMonthCard();
    void rowCells_data();
    void rowCells();
    void filtersReadTheListOnly();
    void emptyStatesAndTheirActions();
    void removalAsksThenReadsListAndCard();
    void failedRemovalSaysWhy();
    void savedBudgetShowsInTableAndCardBeforeTheDialogCloses();
    void pageGoneBeforeTheRemovalAnswers();

private:
    void makePage();
    ErpPagedView view() const { return m_page->listBody()->view(); }
    ErpToastHost *toasts() const { return m_f->toasts(); }
    int rowOfMonth(int year, int month) const;
    // Action 0 changes the budget and action 1 removes it, in the order of the buttons in the row.
    void clickAction(int row, int action);
    // The removal question of a row, once shown.
    ErpConfirmDialog *askRemoval(int row);
    static QJsonObject budget(int id, int year, int month, double amount, double used, const QString &creator = {});

    std::unique_ptr<SessionFixture> m_f;
    // Holds the rows the list route serves; the POST and DELETE handlers edit them, so the next
    // list read shows the write.
    FakePagedResource m_budgets;
    // The handlers read this and the fields below at each request, so a change takes effect from
    // the next one on.
    QJsonObject m_status;
    int m_statusDelayMs = 0;
    int m_deleteDelayMs = 0;
    int m_deleteStatus = 200;
    // Not owned: the page goes with the fixture's window, so this is set to null before the window
    // is destroyed.
    PurchaseBudgetsPage *m_page = nullptr;
};

namespace {
// Read once at start, so the rows and the expected texts name the same month for the whole run.
const QDate kToday = QDate::currentDate();

void choose(QComboBox *box, int index)
{
    // Setting the index from code does not emit activated, which Qt keeps for a choice made by the
    // user, so the signal is sent by hand.
    box->setCurrentIndex(index);
    Q_EMIT box->activated(index);
}

// Remaining and rate are given, not worked out, so a case decides exactly what the server claims.
QJsonObject statusJson(bool has, double budget, double used, double remaining, double rate)
{
    return QJsonObject{{"has_budget", has},
                       {"budget_amount", budget},
                       {"used_amount", used},
                       {"remaining", remaining},
                       {"usage_rate", rate}};
}
} // namespace

QJsonObject TestPurchaseBudgetsPage::budget(int id, int year, int month, double amount, double used,
                                            const QString &creator)
{
    // The amount travels as text with two decimals, such as "24000.00", while the used figure is a
    // number; the page has to read both forms.
    QJsonObject o{{"id", id},
                  {"year", year},
                  {"month", month},
                  {"budget_amount", QString::number(amount, 'f', 2)},
                  {"used_amount", used}};
    // Without a creator the key is left out altogether, and the table then shows a dash.
    if (!creator.isEmpty())
        o.insert("creator", QJsonObject{{"name", creator}});
    return o;
}

void TestPurchaseBudgetsPage::init()
{
    m_f = std::make_unique<SessionFixture>();
    // Going through QDate handles the turn of the year: in January this is December of the year
    // before.
    const QDate last = kToday.addMonths(-1);
    m_budgets = FakePagedResource{};
    // The four rows cover a budget nearly used up, one overspent, one of zero with nothing spent
    // and one of zero with spending. The first is always the current month, and tests that use row
    // 0 rely on that.
    m_budgets.rows = {budget(1, kToday.year(), kToday.month(), 24000, 19579, "阿依古丽"),
                      budget(2, last.year(), last.month(), 1000, 1350),
                      budget(3, kToday.year() - 1, kToday.month(), 0, 0), budget(4, 2019, 3, 0, 120.5)};
    m_budgets.failure = FakeResponse::json(QJsonObject{{"message", "数据库忙"}}, 503);
    m_budgets.filter = [](const QJsonObject &row, const FakeRequest &r) {
        // A row passes when a parameter is absent or equal, so year and month narrow the list
        // independently.
        if (r.query.contains("year") && row.value("year").toInt() != r.query.value("year").toInt())
            return false;
        return !r.query.contains("month") || row.value("month").toInt() == r.query.value("month").toInt();
    };
    m_budgets.install(m_f->server, "/purchase-budgets");
    // The same figures as the current month's row: 19579 of 24000 is about 81.6 percent, with 4421
    // left.
    m_status = statusJson(true, 24000, 19579, 4421, 81.6);
    m_statusDelayMs = 0;
    m_deleteDelayMs = 0;
    m_deleteStatus = 200;
    // Figures and delay are both fixed when the request arrives; changing them later does not
    // alter an answer already on its way.
    m_f->server.on("GET", "/purchase-budgets/current-status", [this](const FakeRequest &) {
        return FakeResponse::json(QJsonObject{{"data", m_status}}).delayed(m_statusDelayMs);
    });
    m_f->server.on("POST", "/purchase-budgets", [this](const FakeRequest &r) {
        const QJsonObject b = r.json();
        // An existing period is updated in place, so the row keeps its id, its used amount and its
        // position in the table.
        for (QJsonObject &row : m_budgets.rows)
            if (row.value("year") == b.value("year") && row.value("month") == b.value("month")) {
                row.insert("budget_amount", b.value("budget_amount"));
                return FakeResponse::json(QJsonObject{{"message", "预算已更新"}});
            }
        // A new period goes to the top of the list with nothing used.
        m_budgets.rows.prepend(
            budget(100, b.value("year").toInt(), b.value("month").toInt(), b.value("budget_amount").toDouble(), 0));
        return FakeResponse::json(QJsonObject{{"message", "预算已设置"}}, 201);
    });
    m_f->server.on("DELETE", "/purchase-budgets/*", [this](const FakeRequest &r) {
        // A refusal leaves before the rows are touched, so the table must still show all of them
        // afterwards.
        if (m_deleteStatus != 200)
            return FakeResponse::json(QJsonObject{{"message", "本月预算已锁定，不能删除"}}, m_deleteStatus);
        const int id = r.path.section('/', -1).toInt();
        // remove_if moves the kept rows to the front and erase cuts off the rest. The row is gone
        // as soon as the request arrives, even when the answer is delayed.
        m_budgets.rows.erase(std::remove_if(m_budgets.rows.begin(), m_budgets.rows.end(),
                                            [id](const QJsonObject &o) { return o.value("id").toInt() == id; }),
                             m_budgets.rows.end());
        return FakeResponse::json(QJsonObject{{"message", "已删除"}}).delayed(m_deleteDelayMs);
    });
}

void TestPurchaseBudgetsPage::cleanup()
{
    // Cleared first, because resetting the fixture destroys the page this points to.
    m_page = nullptr;
    m_f.reset();
}

void TestPurchaseBudgetsPage::makePage()
{
    // Signing in comes before the page is built, since the page starts reading as soon as it is
    // shown.
    QVERIFY(m_f->signIn());
    m_page = m_f->show<PurchaseBudgetsPage>(QSize(1440, 900));
}

int TestPurchaseBudgetsPage::rowOfMonth(int year, int month) const
{
    // Looks rows up by period instead of assuming a position; -1 means the period is not in the
    // table.
    const QList<PurchaseBudget> &rows = m_page->table()->rows();
    for (int i = 0; i < rows.size(); ++i)
        if (rows[i].year == year && rows[i].month == month)
            return i;
    return -1;
}

void TestPurchaseBudgetsPage::clickAction(int row, int action)
{
    // Column 6 holds the action buttons.
    erpClickTableAction(m_page->table(), row, 6, action);
}

ErpConfirmDialog *TestPurchaseBudgetsPage::askRemoval(int row)
{
    clickAction(row, 1);
    ErpConfirmDialog *dialog = nullptr;
    // The condition assigns while it polls, so the pointer is already set when the wait succeeds.
    // After a timeout it is null, and the callers check for that.
    if (!QTest::qWaitFor([&dialog] { return (dialog = erpShownDialog<ErpConfirmDialog>()) != nullptr; }, 2000))
        qWarning("no removal question for row %d", row);
    return dialog;
}

void TestPurchaseBudgetsPage::firstLoadReadsTheListThenTheCurrentMonth()
{
    // Keeps the card reading well after the table has its rows, which makes the order of the two
    // reads visible.
    m_statusDelayMs = 600;
    makePage();
    // Nothing has been answered yet, and the card already says that it is reading.
    QCOMPARE(m_page->currentCardFace(), QStringLiteral("reading"));
    QTRY_COMPARE_WITH_TIMEOUT(view(), ErpPagedView::rows, 3000);
    QCOMPARE(m_page->currentCardFace(), QStringLiteral("reading"));
    QTRY_COMPARE_WITH_TIMEOUT(m_page->currentCardFace(), QStringLiteral("status"), 3000);
    QStringList trail;
    for (const FakeRequest &r : m_f->server.requests())
        trail << r.path;
    QCOMPARE(trail, (QStringList{"/purchase-budgets", "/purchase-budgets/current-status"}));

    // Only this month's row carries the tag.
    ErpDataTable<PurchaseBudget> *table = m_page->table();
    QCOMPARE(table->rowCount(), 4);
    const QString thisMonth = QStringLiteral("%1 年 %2 月").arg(kToday.year()).arg(kToday.month());
    // The cell's text is the period followed by the tag, so one comparison covers both.
    QCOMPARE(table->model()->index(rowOfMonth(kToday.year(), kToday.month()), 0).data().toString(),
             thisMonth + QStringLiteral(" 本月"));
    QCOMPARE(table->model()->index(rowOfMonth(2019, 3), 0).data().toString(), QStringLiteral("2019 年 3 月"));
    // Same month, one year earlier: comparing the month alone would wrongly tag this row too.
    QCOMPARE(table->model()->index(rowOfMonth(kToday.year() - 1, kToday.month()), 0).data().toString(),
             QStringLiteral("%1 年 %2 月").arg(kToday.year() - 1).arg(kToday.month()));
    // Row 0 has a creator and row 1 has none.
    QCOMPARE(table->model()->index(0, 5).data().toString(), QStringLiteral("阿依古丽"));
    QCOMPARE(table->model()->index(1, 5).data().toString(), QStringLiteral("—"));
    const ErpCell actions = table->cellAt(0, 6);
    QCOMPARE(actions.actions.size(), 2);
    QCOMPARE(actions.actions.at(0).toolTip, QStringLiteral("修改预算"));
    QCOMPARE(actions.actions.at(1).toolTip, QStringLiteral("删除"));
}

void TestPurchaseBudgetsPage::currentMonthCard_data()
{
    QTest::addColumn<QJsonObject>("status");
    QTest::addColumn<QString>("face");
    QTest::addColumn<QString>("level");
    QTest::addColumn<QString>("figures");
    QTest::addColumn<QString>("rate");
    QTest::addColumn<QString>("left");
    QTest::addColumn<QColor>("color");
    const ErpSemanticColors &c = ErpTheme::semantic();
    // The 300 already spent must not matter: without a budget the card shows its "none" face and
    // no figures.
    QTest::newRow("none this month") << statusJson(false, 0, 300, 0, 0) << "none"
                                     << ""
                                     << ""
                                     << ""
                                     << "" << QColor();
    // The card keeps one decimal of the rate, while the table shows the same month as a whole
    // percentage.
    QTest::newRow("close to the budget") << statusJson(true, 24000, 19579, 4421, 81.6) << "status"
                                         << "接近超支"
                                         << "已用 19,579.00 / 预算 24,000.00"
                                         << "使用率 81.6%"
                                         << "剩余可用 4,421.00" << c.warningColor;
    // The remaining -2500.5 appears as a positive overspend with its own wording, and the rate
    // goes past 100.
    QTest::newRow("overspent") << statusJson(true, 10000, 12500.5, -2500.5, 125.005) << "status"
                               << "已超支"
                               << "已用 12,500.50 / 预算 10,000.00"
                               << "使用率 125.0%"
                               << "已超支 2,500.50" << c.dangerColor;
    QTest::newRow("healthy") << statusJson(true, 10000, 1000, 9000, 10) << "status"
                             << "正常"
                             << "已用 1,000.00 / 预算 10,000.00"
                             << "使用率 10.0%"
                             << "剩余可用 9,000.00" << c.successColor;
}

void TestPurchaseBudgetsPage::currentMonthCard()
{
    QFETCH(QJsonObject, status);
    QFETCH(QString, face);
    QFETCH(QString, level);
    QFETCH(QString, figures);
    QFETCH(QString, rate);
    QFETCH(QString, left);
    QFETCH(QColor, color);
    // Set before the page exists, because the page reads the status during its first load.
    m_status = status;
    makePage();
    QTRY_COMPARE_WITH_TIMEOUT(m_page->currentCardFace(), face, 3000);
    auto *card = erpChild<QWidget>(m_page, "budgetCurrentCard");
    // This face has no badge or figures to compare, so the case checks its button and ends here.
    if (face == "none") {
        auto *setNow = erpChild<QPushButton>(card, "budgetSetNow");
        QVERIFY(setNow->isVisible());
        QTest::mouseClick(setNow, Qt::LeftButton);
        BudgetEditorDialog *editor = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((editor = erpShownDialog<BudgetEditorDialog>()) != nullptr, 2000);
        // Opened from the card, the editor leaves the period open to choose; opened from a row it
        // is locked.
        QVERIFY(!editor->lockPeriod());
        editor->reject();
        return;
    }
    auto *badge = erpChild<ErpStatusBadge>(card, "budgetCurrentLevel");
    QCOMPARE(badge->label(), level);
    QCOMPARE(badge->color(), color);
    QCOMPARE(erpChild<QLabel>(card, "budgetCurrentFigures")->text(), figures);
    QCOMPARE(erpChild<QLabel>(card, "budgetCurrentRate")->text(), rate);
    auto *remaining = erpChild<QLabel>(card, "budgetCurrentLeft");
    QCOMPARE(remaining->text(), left);
    // The remaining text takes the colour of the level, the same as the badge.
    QCOMPARE(remaining->palette().color(QPalette::WindowText), color);
}

void TestPurchaseBudgetsPage::rowCells_data()
{
    QTest::addColumn<int>("year");
    QTest::addColumn<int>("month");
    QTest::addColumn<QString>("used");
    QTest::addColumn<bool>("usedRed");
    QTest::addColumn<QString>("progress");
    QTest::addColumn<QString>("balance");
    QTest::addColumn<bool>("balanceRed");
    const QDate last = kToday.addMonths(-1);
    // 19579 / 24000 is 81.58 percent, rounded to 82, and 24000 - 19579 leaves 4,421.00.
    QTest::newRow("this month, close") << kToday.year() << kToday.month() << "19,579.00" << false << "82%"
                                       << "4,421.00" << false;
    // Over budget: the percentage is not capped while the bar is full.
    QTest::newRow("overspent") << last.year() << last.month() << "1,350.00" << true << "135%"
                               << "超 350.00" << true;
    // With a zero budget there is no percentage to work out, so a text stands in its place. Red
    // depends on spending: 0 stays plain, while 120.50 in the next case counts as overspent in
    // full.
    QTest::newRow("no budget, nothing spent") << kToday.year() - 1 << kToday.month() << "0.00" << false << "未设预算"
                                              << "0.00" << false;
    QTest::newRow("no budget, something spent") << 2019 << 3 << "120.50" << true << "未设预算（已花）"
                                                << "超 120.50" << true;
}

void TestPurchaseBudgetsPage::rowCells()
{
    QFETCH(int, year);
    QFETCH(int, month);
    QFETCH(QString, used);
    QFETCH(bool, usedRed);
    QFETCH(QString, progress);
    QFETCH(QString, balance);
    QFETCH(bool, balanceRed);
    makePage();
    QTRY_COMPARE_WITH_TIMEOUT(view(), ErpPagedView::rows, 3000);
    ErpDataTable<PurchaseBudget> *table = m_page->table();
    // Found by period, since each data row describes one of the seeded months.
    const int row = rowOfMonth(year, month);
    QVERIFY(row >= 0);
    const QColor red = ErpTheme::semantic().dangerColor;
    QCOMPARE(table->cellAt(row, 2).text, used);
    // Compares "is red" with the expected flag, so a plain cell may have any colour but red.
    QCOMPARE(table->cellAt(row, 2).color == red, usedRed);
    QCOMPARE(table->cellAt(row, 3).text, progress);
    QCOMPARE(table->cellAt(row, 4).text, balance);
    QCOMPARE(table->cellAt(row, 4).color == red, balanceRed);
}

void TestPurchaseBudgetsPage::filtersReadTheListOnly()
{
    makePage();
    // The status face means both first reads are over. Clearing the log earlier could let the
    // first status read slip into the count checked at the end.
    QTRY_COMPARE_WITH_TIMEOUT(m_page->currentCardFace(), QStringLiteral("status"), 3000);
    m_f->server.clearLog();
    auto *year = erpChild<QComboBox>(m_page, "budgetYear");
    auto *month = erpChild<QComboBox>(m_page, "budgetMonth");
    // One entry for all years and six years, from this one back to five years ago.
    QCOMPARE(year->count(), 7);
    QCOMPARE(year->itemText(0), QStringLiteral("全部年份"));
    QCOMPARE(year->itemText(1), QStringLiteral("%1 年").arg(kToday.year()));
    QCOMPARE(year->itemText(6), QStringLiteral("%1 年").arg(kToday.year() - 5));
    // One entry for all months and then the twelve, so an index equals its month number.
    QCOMPARE(month->count(), 13);
    QCOMPARE(month->itemText(12), QStringLiteral("12 月"));
    auto *clear = erpChild<QPushButton>(m_page, "budgetClearFilters");
    QVERIFY(!clear->isVisible());

    // A month without a year is kept and shown, not sent.
    choose(month, 3);
    QTRY_COMPARE_WITH_TIMEOUT(m_f->server.count("/purchase-budgets"), 1, 2000);
    // The whole query is compared, which also proves that no month was sent.
    QCOMPARE(m_f->server.requestsTo("/purchase-budgets").last().query,
             (QMap<QString, QString>{{"page", "1"}, {"per_page", "20"}}));
    QTRY_VERIFY_WITH_TIMEOUT(clear->isVisible(), 2000);
    QCOMPARE(month->currentText(), QStringLiteral("3 月"));

    QTest::mouseClick(erpChild<QPushButton>(m_page, "budgetThisYear"), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(m_f->server.count("/purchase-budgets"), 2, 2000);
    QCOMPARE(m_f->server.requestsTo("/purchase-budgets").last().query.value("year"), QString::number(kToday.year()));
    QVERIFY(!m_f->server.requestsTo("/purchase-budgets").last().query.contains("month"));
    // The button's effect must show in the boxes as well: this year is chosen and the earlier
    // month is dropped.
    QCOMPARE(year->currentIndex(), 1);
    QCOMPARE(month->currentIndex(), 0);

    // A year is set now, so this time the month is sent.
    choose(month, kToday.month());
    QTRY_COMPARE_WITH_TIMEOUT(m_f->server.count("/purchase-budgets"), 3, 2000);
    QCOMPARE(m_f->server.requestsTo("/purchase-budgets").last().query.value("month"), QString::number(kToday.month()));
    // Only the current month's row matches; the row of the same month last year is left out by the
    // year.
    QTRY_COMPARE_WITH_TIMEOUT(m_page->table()->rowCount(), 1, 2000);

    QTest::mouseClick(erpChild<QPushButton>(m_page, "budgetRefresh"), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(m_f->server.count("/purchase-budgets"), 4, 2000);
    QTest::mouseClick(clear, Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(m_f->server.count("/purchase-budgets"), 5, 2000);
    QCOMPARE(year->currentIndex(), 0);
    QCOMPARE(month->currentIndex(), 0);
    // Leaves time for a stray status read to arrive before the count is taken.
    QTest::qWait(100);
    QCOMPARE(m_f->server.count("/purchase-budgets/current-status"), 0);
}

void TestPurchaseBudgetsPage::emptyStatesAndTheirActions()
{
    // Emptied before the page is shown, so the first read already finds nothing.
    m_budgets.rows.clear();
    makePage();
    QTRY_COMPARE_WITH_TIMEOUT(view(), ErpPagedView::empty, 3000);
    auto *empty = erpChild<ErpEmptyState>(m_page, "budgetEmpty");
    QCOMPARE(empty->title(), QStringLiteral("还没有设置采购预算"));
    QCOMPARE(empty->message(), QStringLiteral("按月设定采购额度，超支前就能收到提醒"));
    QCOMPARE(empty->actionButton()->text(), QStringLiteral("设置预算"));
    QTest::mouseClick(empty->actionButton(), Qt::LeftButton);
    BudgetEditorDialog *editor = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((editor = erpShownDialog<BudgetEditorDialog>()) != nullptr, 2000);
    editor->reject();
    // Waits for the editor to go before the test moves on to the filters.
    QTRY_VERIFY_WITH_TIMEOUT(!erpShownDialog<BudgetEditorDialog>(), 2000);

    choose(erpChild<QComboBox>(m_page, "budgetMonth"), 2);
    // With a filter set, the same empty widget changes its text and its button, which now clears
    // the filters instead of opening the editor.
    QTRY_COMPARE_WITH_TIMEOUT(empty->title(), QStringLiteral("没有符合条件的预算"), 2000);
    QCOMPARE(empty->message(), QStringLiteral("换个年份或月份看看"));
    QCOMPARE(empty->actionButton()->text(), QStringLiteral("清空筛选"));
    // The new title alone does not show that the read has ended, so the click waits for that.
    QTRY_VERIFY_WITH_TIMEOUT(!m_page->controller()->loading(), 2000);
    QTest::mouseClick(empty->actionButton(), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(empty->title(), QStringLiteral("还没有设置采购预算"), 2000);
    // The button must have dropped the month itself, not merely changed the text.
    QVERIFY(!m_page->controller()->month());
}

void TestPurchaseBudgetsPage::removalAsksThenReadsListAndCard()
{
    makePage();
    QTRY_COMPARE_WITH_TIMEOUT(m_page->currentCardFace(), QStringLiteral("status"), 3000);
    m_f->server.clearLog();
    const QDate last = kToday.addMonths(-1);
    ErpConfirmDialog *dialog = askRemoval(rowOfMonth(last.year(), last.month()));
    QVERIFY(dialog);
    QCOMPARE(dialog->messageLabel()->text(),
             QStringLiteral(
                 "删除「%1 年 %2 月」的预算设置。\n\n已经发生的采购记录和已用金额不会受影响，只是不再有预算上限约束。")
                 .arg(last.year())
                 .arg(last.month()));
    QCOMPARE(dialog->confirmButton()->text(), QStringLiteral("删除"));
    // "取消" first: nothing is sent.
    QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!erpShownDialog<ErpConfirmDialog>(), 2000);
    // Gives a request sent by mistake time to reach the server before the log is checked.
    QTest::qWait(50);
    QVERIFY(m_f->server.requests().isEmpty());

    // The cancelled dialog is closed, so the question is asked afresh and the pointer replaced.
    QVERIFY((dialog = askRemoval(rowOfMonth(last.year(), last.month()))));
    // Raised only now, so the first load stays quick and the card's reread lasts long enough to be
    // seen.
    m_statusDelayMs = 600;
    QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(m_page->currentCardFace(), QStringLiteral("reading"), 2000);
    QTRY_COMPARE_WITH_TIMEOUT(m_page->currentCardFace(), QStringLiteral("status"), 3000);
    QStringList trail;
    for (const FakeRequest &r : m_f->server.requests())
        trail << r.method + " " + r.path;
    // Last month's row has id 2. The list is read again before the status, as on the first load.
    QCOMPARE(trail, (QStringList{"DELETE /purchase-budgets/2", "GET /purchase-budgets",
                                 "GET /purchase-budgets/current-status"}));
    QCOMPARE(m_page->table()->rowCount(), 3);
    QVERIFY(!toasts()->isShowing()); // the table and the card say it
}

void TestPurchaseBudgetsPage::failedRemovalSaysWhy()
{
    // The server refuses the removal with a message, and that same text must appear in the toast.
    m_deleteStatus = 422;
    makePage();
    QTRY_COMPARE_WITH_TIMEOUT(view(), ErpPagedView::rows, 3000);
    ErpConfirmDialog *dialog = askRemoval(0);
    QVERIFY(dialog);
    QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(toasts()->isShowing(), 3000);
    QCOMPARE(toasts()->currentText(), QStringLiteral("本月预算已锁定，不能删除"));
    QCOMPARE(toasts()->currentKind(), std::nullopt); // a snack bar
    QCOMPARE(m_page->table()->rowCount(), 4);
}

void TestPurchaseBudgetsPage::savedBudgetShowsInTableAndCardBeforeTheDialogCloses()
{
    makePage();
    QTRY_COMPARE_WITH_TIMEOUT(m_page->currentCardFace(), QStringLiteral("status"), 3000);
    clickAction(0, 0); // "修改预算" of this month
    BudgetEditorDialog *editor = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((editor = erpShownDialog<BudgetEditorDialog>()) != nullptr, 2000);
    QVERIFY(editor->lockPeriod());
    auto *amount = erpChild<QLineEdit>(editor, "budgetEditorAmount");
    // The field shows the amount with two decimals and no thousands separator, so it can be edited
    // as it is.
    QCOMPARE(amount->text(), QStringLiteral("24000.00"));
    amount->setText("30000");
    // The POST handler does not touch the status, so the figures of the reread are put in place
    // before saving: 30000 - 19579 is 10421.
    m_status = statusJson(true, 30000, 19579, 10421, 65.3);
    m_statusDelayMs = 800;
    // Becomes null once the dialog is deleted, so the checks below never touch a destroyed object.
    QPointer<BudgetEditorDialog> guard(editor);
    QTest::keyClick(amount, Qt::Key_Return);
    // The first status read belongs to the page load, the second to the save. The second answer is
    // held back, so the dialog must still be open.
    QTRY_COMPARE_WITH_TIMEOUT(m_f->server.count("/purchase-budgets/current-status"), 2, 2000);
    QVERIFY(guard && guard->isVisible()); // still waiting on the card
    // The dialog has to be deleted, not just hidden.
    QTRY_VERIFY_WITH_TIMEOUT(!guard, 3000);
    // Closed: the snack bar stands over the new figures.
    QTRY_VERIFY_WITH_TIMEOUT(toasts()->isShowing(), 2000);
    QCOMPARE(toasts()->currentText(), QStringLiteral("预算已保存"));
    QCOMPARE(m_page->currentCardFace(), QStringLiteral("status"));
    QCOMPARE(erpChild<QLabel>(m_page, "budgetCurrentFigures")->text(),
             QStringLiteral("已用 19,579.00 / 预算 30,000.00"));
    // The handler updated the row in place, so it is still row 0, and column 1 shows the amount
    // with separators.
    QCOMPARE(m_page->table()->cellAt(0, 1).text, QStringLiteral("30,000.00"));
    const QList<FakeRequest> posts = m_f->server.requestsTo("/purchase-budgets", "POST");
    QCOMPARE(posts.size(), 1);
    // The typed text is sent as a number, with the period taken from the row.
    QCOMPARE(posts.at(0).json(),
             (QJsonObject{{"year", kToday.year()}, {"month", kToday.month()}, {"budget_amount", 30000}}));
}

void TestPurchaseBudgetsPage::pageGoneBeforeTheRemovalAnswers()
{
    // Leaves time to destroy the page while the removal is still unanswered.
    m_deleteDelayMs = 300;
    makePage();
    QTRY_COMPARE_WITH_TIMEOUT(view(), ErpPagedView::rows, 3000);
    ErpConfirmDialog *dialog = askRemoval(0);
    QVERIFY(dialog);
    QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
    // Waits until the request has reached the server; otherwise the page could go before anything
    // was sent.
    QTRY_COMPARE_WITH_TIMEOUT(m_f->server.count("/purchase-budgets/1", "DELETE"), 1, 2000);
    m_page = nullptr;
    // Destroys the page with its window, while the fixture's server stays to deliver the answer.
    m_f->window.reset();
    // Longer than the 300 ms delay, so the answer has arrived by the time of the check.
    QTest::qWait(500); // the late answer touches nothing
    // The only list read is the first load: a page that is gone must not read again after its
    // removal succeeds.
    QCOMPARE(m_f->server.count("/purchase-budgets", "GET"), 1);
}

// Widgets need a full QApplication, which this macro creates. The moc file is included below
// because the Q_OBJECT class is declared in this source file.
QTEST_MAIN(TestPurchaseBudgetsPage)
#include "tst_purchase_budgets_page.moc"
