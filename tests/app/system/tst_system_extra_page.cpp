// The operations page: its four tabs per entry and per permission, and each tab's list, questions and editor.
#include "app/screens/list/master_form_dialog.h"
#include "app/screens/system/backups_tab.h"
#include "app/screens/system/department_dialog.h"
#include "app/screens/system/departments_tab.h"
#include "app/screens/system/operation_logs_tab.h"
#include "app/screens/system/print_template_dialog.h"
#include "app/screens/system/print_templates_tab.h"
#include "app/screens/system/system_extra_page.h"
#include "app/state/system/system_extra_controllers.h"
#include "erp_ui/components/erp_banner.h"
#include "erp_ui/components/erp_chip.h"
#include "erp_ui/components/erp_dialog_frame.h"
#include "erp_ui/components/erp_empty_state.h"
#include "erp_ui/components/erp_error_card.h"
#include "erp_ui/components/erp_field.h"
#include "erp_ui/components/erp_paged_list.h"
#include "erp_ui/components/erp_tab_view.h"
#include "fake_paged_resource.h"
#include "session_fixture.h"
#include "table_actions.h"
#include "toast_probe.h"
#include "widget_finders.h"
#include "widget_input.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QtTest>

#include <memory>

namespace {
// The full set of permissions, in no particular relation to the order of the tabs; compare the
// next list, which is in tab order.
const QJsonArray kAll{"admin.settings", "admin.logs", "admin.departments", "admin.backup"};
// The read route of each tab, indexed by tab number, so kPaths[i] is the request that showing tab
// i must cause.
const QStringList kPaths{"/system/logs", "/departments", "/system/print-templates", "/backups"};
} // namespace

// Runs the real page in a shown window, with a signed-in session over a fake server. Each test
// follows the same order: adjust the stored records or routes, signIn(), makePage(), then act
// through the widgets and compare the texts, the toasts and the requests received. The routes
// answer from the fields below at each request, so a change to a field shows after the next read.
class TestSystemExtraPage : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void initialTabIsThePartsTab_data();
    void initialTabIsThePartsTab();
    void eachTabLoadsOnItsShowing();
    void tabsPerPermission_data();
    void tabsPerPermission();
    void fourInstancesAreIndependent();
    void logTabFiltersAndColumns();
    void departmentsCountsSearchAndRemoval();
    void departmentDialogKeepsItsInputUntilSaved();
    void templatesTableAndRemoval();
    void newTemplateDuringTheFirstLoadWaitsForIt();
    void templateOptionsMissing();
    void templateDialogBody();
    void templateDialogKeepsItsInputUntilSaved();
    void backupCreatingStateAndRows();
    void dialogSaveWithoutAClearAnswerIsNotOfferedAgain_data();
    void dialogSaveWithoutAClearAnswerIsNotOfferedAgain();
    void dotIdsNeverSteerTheDelete_data();
    void dotIdsNeverSteerTheDelete();

private:
    // Has to come before makePage(), as the permissions decide which tabs the new page offers.
    void signIn(const QJsonArray &permissions = kAll);
    // Without a holder the page gets a window of its own; with one, several pages can share it.
    SystemExtraPage *makePage(int tab, QWidget *holder = nullptr);
    ErpConfirmDialog *waitForQuestion();

    // Owns the server, client and session the pages refer to, so it has to outlive the window.
    std::unique_ptr<SessionFixture> m_f;
    std::unique_ptr<QWidget> m_window;
    // The log records of the fake server; its route filters and pages them.
    FakePagedResource m_logs;
    QJsonArray m_departments;
    // The whole answer of the template route, rows and choices together, so a test can take a part
    // of it away.
    QJsonObject m_templates;
    QJsonArray m_backups;
    // The page made last. It belongs to its holder and is not deleted through this pointer.
    SystemExtraPage *m_page = nullptr;
};

// Builds a new session and puts all stored records back, since the test object is shared by all
// tests and data rows.
void TestSystemExtraPage::init()
{
    m_f = std::make_unique<SessionFixture>();
    m_logs = FakePagedResource{};
    // Odd ids are "sales" (13 rows), even ids "stock" (12). Row 1 alone has an action and row 2
    // has neither user nor address, for the cells that are joined or filled in.
    for (int i = 1; i <= 25; ++i)
        m_logs.rows.append(QJsonObject{{"id", i},
                                       {"user_name", i == 2 ? "" : "马建国"},
                                       {"module", i % 2 ? "sales" : "stock"},
                                       {"action", i == 1 ? "create" : ""},
                                       {"description", QStringLiteral("操作 %1").arg(i)},
                                       {"ip", i == 2 ? "" : "10.0.8.35"},
                                       {"created_at", "2026-12-26 09:30:00"}});
    // The module filter runs before paging, so the total in the answer counts only matching rows.
    // The keyword is not applied here; tests look for it in the request.
    m_f->server.on("GET", "/system/logs", [this](const FakeRequest &r) {
        QList<QJsonObject> rows;
        for (const QJsonObject &row : std::as_const(m_logs.rows))
            if (!r.query.contains("module") || row.value("module").toString() == r.query.value("module"))
                rows.append(row);
        QJsonObject answer = FakePagedResource::page(r, rows);
        // The filter box takes its choices from the answer to the list itself.
        answer.insert("modules", QJsonArray{QJsonObject{{"value", "sales"}, {"label", "销售"}},
                                            QJsonObject{{"value", "stock"}, {"label", "库存"}}});
        return FakeResponse::json(answer);
    });
    // The status comes in three forms, 1, "on" and missing, and only the first department has
    // staff.
    m_departments = QJsonArray{
        QJsonObject{{"id", 1}, {"name", "仓储物流部"}, {"description", "收发货"}, {"status", 1}, {"users_count", 3}},
        QJsonObject{{"id", 2}, {"name", "市场部"}, {"description", "对接仓储的推广"}, {"status", "on"}},
        QJsonObject{{"id", 3}, {"name", "南门临时店"}}};
    m_f->server.on("GET", "/departments", [this](const FakeRequest &) {
        return FakeResponse::json(QJsonObject{{"data", m_departments}});
    });
    // Covers the cases that decide what a row offers: built in, built in but editable, an ordinary
    // one with all fields, one without a label for its document type, and one whose "can_edit" is
    // null.
    const QJsonArray templates{
        QJsonObject{{"id", 1}, {"name", "80mm 小票（平台）"}, {"is_builtin", true}, {"document_type", "sale_receipt"}},
        QJsonObject{{"id", 2}, {"name", "A4 销售单（平台）"}, {"is_builtin", true}, {"can_edit", true}},
        QJsonObject{{"id", 10},
                    {"name", "天山 58mm"},
                    {"document_type", "sale_receipt"},
                    {"document_label", "销售小票"},
                    {"paper_size", "58mm"},
                    {"printer_type", "thermal"},
                    {"is_default", true},
                    {"copies", 0}},
        QJsonObject{{"id", 11}, {"name", "调拨单"}, {"document_type", "transfer"}},
        QJsonObject{{"id", 12}, {"name", "盘点单"}, {"can_edit", QJsonValue()}}};
    m_templates =
        QJsonObject{{"data", templates},
                    {"document_types", QJsonArray{QJsonObject{{"value", "sale_receipt"}, {"label", "销售小票"}},
                                                  QJsonObject{{"value", "transfer"}, {"label", "调拨单"}}}},
                    {"paper_sizes", QJsonArray{QJsonObject{{"value", "58mm"}, {"label", "58mm 热敏"}}}},
                    {"printer_types", QJsonArray{QJsonObject{{"value", "thermal"}, {"label", "热敏小票机"}}}}};
    m_f->server.on("GET", "/system/print-templates",
                   [this](const FakeRequest &) { return FakeResponse::json(m_templates); });
    // The first row names its file by "filename", the second by "name" only, and neither has an
    // "id".
    m_backups = QJsonArray{QJsonObject{{"filename", "a.sql.gz"}, {"size", 1048576}, {"created_at", "2026-12-20 03:00"}},
                           QJsonObject{{"name", "没有编号.zip"}, {"size", 512}}};
    m_f->server.on("GET", "/backups", [this](const FakeRequest &) {
        return FakeResponse::json(QJsonObject{{"data", m_backups}});
    });
}

void TestSystemExtraPage::cleanup()
{
    // The timing is static and would carry over from one test to the next, so it is put back to
    // its default.
    BackupController::setTiming({});
    // The window goes before the session, as the pages in it hold references to the session and
    // its client. The pointer to the page is cleared because the page dies with the window.
    m_window.reset();
    m_page = nullptr;
    m_f.reset();
}

void TestSystemExtraPage::signIn(const QJsonArray &permissions)
{
    // The session learns its permissions from this answer, so the route has to be in place before
    // signing in.
    m_f->server.onJson("GET", "/desktop/bootstrap",
                       QJsonObject{{"data", QJsonObject{{"permissions", QJsonObject{{"names", permissions}}}}}});
    QVERIFY(m_f->signIn());
}

// Makes, shows and remembers a page that opens on the given tab. The number is passed on
// unchecked, since the range is the page's own concern.
SystemExtraPage *TestSystemExtraPage::makePage(int tab, QWidget *holder)
{
    if (!holder) {
        m_window = std::make_unique<QWidget>();
        m_window->resize(1280, 800);
        holder = m_window.get();
        // Toasts need a host in the window. It is made only with the window, so a caller that
        // brings its own holder adds one itself.
        new ErpToastHost(holder);
    }
    // A second page in the same holder joins the layout already there, as a widget can have only
    // one.
    auto *layout = holder->layout() ? holder->layout() : new QVBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *page = new SystemExtraPage(*m_f->api, *m_f->session, tab, holder);
    layout->addWidget(page);
    // The page has to be shown, since a tab reads its data on being shown.
    holder->show();
    m_page = page;
    return page;
}

// The question opens some time after the click, so this polls for up to 3 seconds. It returns null
// if none came, and callers check that before using it.
ErpConfirmDialog *TestSystemExtraPage::waitForQuestion()
{
    ErpConfirmDialog *dialog = nullptr;
    (void)QTest::qWaitFor([&dialog] { return (dialog = erpShownDialog<ErpConfirmDialog>()) != nullptr; }, 3000);
    return dialog;
}

// Numbers outside the tabs are drawn to the nearest end: -2 gives the first tab and 9 the last,
// which is 3.
void TestSystemExtraPage::initialTabIsThePartsTab_data()
{
    QTest::addColumn<int>("asked");
    QTest::addColumn<int>("shown");
    QTest::newRow("-2") << -2 << 0;
    QTest::newRow("1") << 1 << 1;
    QTest::newRow("2") << 2 << 2;
    QTest::newRow("9") << 9 << 3;
}

void TestSystemExtraPage::initialTabIsThePartsTab()
{
    QFETCH(int, asked);
    QFETCH(int, shown);
    signIn();
    makePage(asked);
    QCOMPARE(m_page->tabs()->currentIndex(), shown);
    QCOMPARE(m_page->tabs()->tabBar()->tabText(shown),
             (QStringList{"操作日志", "部门", "打印模板", "数据备份"}).at(shown));
    // The tab on show has read its own route, once.
    QTRY_COMPARE(m_f->server.count(kPaths[shown]), 1);
}

// A tab reads on its first showing. Shown again, it reads once more only when its list came back
// empty, as for the departments here, except for the logs, which hold rows.
void TestSystemExtraPage::eachTabLoadsOnItsShowing()
{
    signIn();
    // Leaves the department list empty, which is the case that is read again.
    m_departments = QJsonArray{};
    // Starting at the last tab shows that the three before it are not touched on the way.
    makePage(SystemExtraPage::backupsTab);
    QTRY_VERIFY(m_page->backupsController()->loaded());
    // Gives unwanted reads time to arrive before their absence is checked.
    QTest::qWait(50);
    // Only the tab shown first: the others are neither read nor built.
    for (const QString &path : kPaths.mid(0, 3))
        QCOMPARE(m_f->server.count(path), 0);
    QVERIFY(!m_page->logsView() && !m_page->departmentsView() && !m_page->printView());

    m_page->showTab(SystemExtraPage::logsTab);
    QTRY_VERIFY(m_page->logsController()->loaded());
    QVERIFY(m_page->logsView());
    m_page->showTab(SystemExtraPage::departmentsTab);
    QTRY_VERIFY(m_page->departmentsController()->loaded());
    m_page->showTab(SystemExtraPage::logsTab);
    m_page->showTab(SystemExtraPage::departmentsTab); // still empty: read again
    // One read for each of the two showings.
    QTRY_COMPARE(m_f->server.count("/departments"), 2);
    QTRY_VERIFY(!m_page->departmentsController()->loading());
    m_page->showTab(SystemExtraPage::backupsTab); // holds rows: not read again
    m_page->showTab(SystemExtraPage::logsTab);    // loaded once: not read again
    QTest::qWait(50);
    // Still one read each, although both tabs were shown more than once.
    QCOMPARE(m_f->server.count("/system/logs"), 1);
    QCOMPARE(m_f->server.count("/backups"), 1);
}

void TestSystemExtraPage::tabsPerPermission_data()
{
    QTest::addColumn<QJsonArray>("permissions");
    QTest::addColumn<int>("asked");
    QTest::addColumn<QList<bool>>("visible");
    QTest::addColumn<int>("current");
    QTest::newRow("all") << kAll << 1 << QList<bool>{true, true, true, true} << 1;
    // The print templates are "admin.settings", the group's own permission.
    QTest::newRow("group only") << QJsonArray{"admin.settings"} << 3 << QList<bool>{false, false, true, false} << 2;
    QTest::newRow("logs and backups") << QJsonArray{"admin.settings", "admin.logs", "admin.backup"} << 1
                                      << QList<bool>{true, false, true, true} << 0;
    // The three other permissions open nothing without the group's own one, so no tab is left and
    // -1 stands for no current tab.
    QTest::newRow("no group") << QJsonArray{"admin.logs", "admin.departments", "admin.backup"} << 0
                              << QList<bool>{false, false, false, false} << -1;
}

// Each tab shows and reads only with its own entry: a user who reaches the page through one entry does not see,
// nor read, the other three.
void TestSystemExtraPage::tabsPerPermission()
{
    QFETCH(QJsonArray, permissions);
    QFETCH(int, asked);
    QFETCH(QList<bool>, visible);
    QFETCH(int, current);
    signIn(permissions);
    makePage(asked);
    QTest::qWait(20); // the page's first turn
    for (int i = 0; i < SystemExtraPage::kTabCount; ++i) {
        QCOMPARE(m_page->tabs()->isTabVisible(i), visible[i]);
        // Asking for a hidden tab must not make it load, so every tab is asked for, whether
        // visible or not.
        m_page->showTab(SystemExtraPage::Tab(i));
    }
    QTest::qWait(100);
    // Reads and visibility have to agree in both directions: a visible tab has read, a hidden one
    // has sent nothing.
    for (int i = 0; i < SystemExtraPage::kTabCount; ++i)
        QCOMPARE(m_f->server.count(kPaths[i]) > 0, visible[i]);
    // With a tab to show, the current one must be among those the user can see, even if the tab
    // asked for is hidden, as in the row that asks for 1 without the department permission.
    if (current >= 0)
        QVERIFY(m_page->tabs()->isTabVisible(m_page->tabs()->currentIndex()));
    // The notice of missing access appears exactly when no tab is left.
    QCOMPARE(erpShownIn(erpChild<ErpEmptyState>(m_page, "systemExtraNoAccess"), m_page), current < 0);
}

// Several pages may be open at once. Each has controllers and a current tab of its own, so moving
// one neither feeds nor moves the others.
void TestSystemExtraPage::fourInstancesAreIndependent()
{
    signIn();
    m_window = std::make_unique<QWidget>();
    m_window->resize(1280, 800);
    // The pages share this window, and makePage() adds no toast host to a holder it was given.
    new ErpToastHost(m_window.get());
    QList<SystemExtraPage *> pages;
    for (int tab = 0; tab < 4; ++tab)
        pages << makePage(tab, m_window.get());
    QTRY_VERIFY(pages[0]->logsController()->loaded() && pages[1]->departmentsController()->loaded() &&
                pages[2]->printController()->loaded() && pages[3]->backupsController()->loaded());
    QTest::qWait(50);
    // Four pages, each on a different tab, make one read per route.
    for (const QString &path : kPaths)
        QCOMPARE(m_f->server.count(path), 1);
    // The first page reads the backups itself, although the fourth already holds them: the count
    // goes to 2.
    pages[0]->showTab(SystemExtraPage::backupsTab);
    QTRY_VERIFY(pages[0]->backupsController()->loaded());
    QCOMPARE(m_f->server.count("/backups"), 2);
    QCOMPARE(pages[3]->tabs()->currentIndex(), 3);
}

// The filters travel to the server and the total follows its answer, while the table shows the
// page loaded so far: 20 rows of 25.
void TestSystemExtraPage::logTabFiltersAndColumns()
{
    signIn();
    makePage(SystemExtraPage::logsTab);
    OperationLogsTab *tab = m_page->logsView();
    QTRY_COMPARE(tab->listBody()->view(), ErpPagedView::rows);
    QCOMPARE(tab->totalLabel()->text(), QStringLiteral("共 25 条"));
    QCOMPARE(tab->table()->rowCount(), 20);
    // The count sits on the middle line of the controls beside it, within a pixel.
    const auto middle = [tab](const QWidget *w) { return w->mapTo(tab, w->rect().center()).y(); };
    QVERIFY(tab->totalLabel()->isVisible());
    QVERIFY2(qAbs(middle(tab->totalLabel()) - middle(tab->searchField())) <= 1,
             qPrintable(
                 QStringLiteral("count %1, search %2").arg(middle(tab->totalLabel())).arg(middle(tab->searchField()))));
    QVERIFY(qAbs(middle(tab->moduleBox()) - middle(tab->searchField())) <= 1);
    // Module and action are joined with a dot. Row 2 has neither user nor address and shows the
    // system as its user and a dash for the address.
    QCOMPARE(tab->table()->model()->index(0, 2).data().toString(), QStringLiteral("sales.create"));
    QCOMPARE(tab->table()->model()->index(1, 1).data().toString(), QStringLiteral("系统"));
    QCOMPARE(tab->table()->model()->index(1, 4).data().toString(), QStringLiteral("—"));
    QComboBox *module = tab->moduleBox();
    // The entry for all modules comes first, followed by the two the answer named.
    QCOMPARE(module->count(), 3);
    QCOMPARE(module->itemText(0), QStringLiteral("全部模块"));
    QCOMPARE(module->itemText(2), QStringLiteral("库存"));
    // There is nothing to clear yet, so the button stays hidden until a filter is set.
    QVERIFY(!erpShownIn(tab->clearButton(), tab));

    // Entry 2 is "stock", the even ids from 2 to 24, hence the total of 12.
    erpChoose(module, 2);
    QTRY_VERIFY(!m_page->logsController()->loading());
    QCOMPARE(m_f->server.requests().last().query.value("module"), QStringLiteral("stock"));
    QCOMPARE(tab->totalLabel()->text(), QStringLiteral("共 12 条"));
    QVERIFY(erpShownIn(tab->clearButton(), tab));
    erpTypeText(tab->searchField(), QStringLiteral("调价"));
    // Wait for the request itself first: loading() alone might still be false right after the
    // typing.
    QTRY_COMPARE(m_f->server.requests().last().query.value("keyword"), QStringLiteral("调价"));
    QTRY_VERIFY(!m_page->logsController()->loading());

    // Resets both controls along with the query.
    tab->clearButton()->click();
    QTRY_VERIFY(!m_page->logsController()->loading());
    QVERIFY(tab->searchField()->text().isEmpty());
    QCOMPARE(module->currentIndex(), 0);
    // Cleared filters leave the query altogether; they are not sent as empty values.
    QCOMPARE(m_f->server.requests().last().query.keys(), (QStringList{"page", "per_page"}));
    QVERIFY(!erpShownIn(tab->clearButton(), tab));

    // Nothing for the filters: the empty state, also under a filter.
    m_logs.rows.clear();
    ERP_AWAIT(m_page->logsController()->refresh());
    QCOMPARE(tab->listBody()->view(), ErpPagedView::empty);
    QCOMPARE(tab->listBody()->emptyState()->title(), QStringLiteral("还没有操作日志"));
}

// The search works on the rows held here and leaves the totals alone, and a deletion has to pass
// two gates: no staff in the department, then a confirmed question.
void TestSystemExtraPage::departmentsCountsSearchAndRemoval()
{
    signIn();
    // Index 1 is department 2, so the row is gone from the list read after the deletion.
    m_f->server.on("DELETE", "/departments/2", [this](const FakeRequest &) {
        m_departments.removeAt(1);
        return FakeResponse::json(QJsonObject{{"message", "ok"}});
    });
    makePage(SystemExtraPage::departmentsTab);
    DepartmentsTab *tab = m_page->departmentsView();
    QTRY_COMPARE(tab->table()->rowCount(), 3);
    // 1 and "on" count as enabled, a missing status as disabled: 2 of 3.
    QCOMPARE(tab->countLabel()->text(), QStringLiteral("3 个部门 · 2 个启用"));
    // A missing description shows as a dash.
    QCOMPARE(tab->table()->model()->index(2, 1).data().toString(), QStringLiteral("—"));
    QCOMPARE(tab->table()->model()->index(2, 3).data().toString(), QStringLiteral("停用"));
    QCOMPARE(tab->table()->model()->index(1, 3).data().toString(), QStringLiteral("启用"));

    // Found in the name of the first department and in the description of the second, hence 2
    // rows.
    tab->searchField()->setText(QStringLiteral("仓储"));
    QCOMPARE(tab->table()->rowCount(), 2);
    QCOMPARE(tab->countLabel()->text(), QStringLiteral("3 个部门 · 2 个启用"));
    tab->searchField()->setText(QStringLiteral("无此部门"));
    QCOMPARE(tab->table()->rowCount(), 0);
    QCOMPARE(tab->listBody()->view(), ErpPagedView::rows); // the table without rows, not the empty state
    tab->searchField()->clear();

    // With staff: refused here, nothing asked or sent.
    erpClickTableAction(tab->table(), 0, DepartmentsTab::kActionColumn, 1);
    // The number in the message is the department's "users_count".
    QTRY_COMPARE(ToastProbe::lastText(m_page), QStringLiteral("「仓储物流部」下还有 3 名员工，请先调到其他部门"));
    QVERIFY(!erpShownDialog<ErpConfirmDialog>());
    // Asked first; cancelled: nothing sent.
    erpClickTableAction(tab->table(), 1, DepartmentsTab::kActionColumn, 1);
    ErpConfirmDialog *ask = waitForQuestion();
    QVERIFY(ask);
    QCOMPARE(ask->messageLabel()->text(), QStringLiteral("确定删除「市场部」？历史单据里的部门名会保留。"));
    ask->cancelButton()->click();
    // Gives a request sent in spite of the cancelling time to show up.
    QTest::qWait(50);
    QCOMPARE(m_f->server.count("/departments/2", "DELETE"), 0);
    // The question was closed, so a new click has to open a new one.
    erpClickTableAction(tab->table(), 1, DepartmentsTab::kActionColumn, 1);
    ask = waitForQuestion();
    QVERIFY(ask);
    ask->confirmButton()->click();
    QTRY_COMPARE(ToastProbe::lastText(m_page), QStringLiteral("部门已删除"));
    // Checked without waiting: the table is already up to date when the toast appears.
    QCOMPARE(tab->table()->rowCount(), 2);

    // Nothing at all: the empty state offers the editor.
    m_departments = QJsonArray{};
    // The list has to be read again before the tab can know that the server has no departments
    // left.
    ERP_AWAIT(m_page->departmentsController()->load());
    QCOMPARE(tab->listBody()->view(), ErpPagedView::empty);
    QCOMPARE(tab->listBody()->emptyState()->title(), QStringLiteral("还没有部门"));
}

// A refused save keeps the dialog open with what was typed and the server's word in it, instead of closing first
// and losing the input; only a taken one closes it and says so in the tab.
void TestSystemExtraPage::departmentDialogKeepsItsInputUntilSaved()
{
    signIn();
    // Counts what reached the server. The first save is refused and the second taken, so one
    // dialog goes through both.
    int posts = 0;
    m_f->server.on("POST", "/departments", [&posts](const FakeRequest &) {
        if (++posts == 1)
            return FakeResponse::json(QJsonObject{{"message", "已有同名部门"}}, 422);
        return FakeResponse::json(QJsonObject{{"data", QJsonObject{{"id", 8}}}}, 201);
    });
    makePage(SystemExtraPage::departmentsTab);
    DepartmentsTab *tab = m_page->departmentsView();
    QTRY_COMPARE(tab->table()->rowCount(), 3);
    tab->createButton()->click();
    DepartmentDialog *dialog = nullptr;
    QTRY_VERIFY((dialog = erpShownDialog<DepartmentDialog>()) != nullptr);
    QCOMPARE(dialog->titleLabel()->text(), QStringLiteral("新建部门"));
    QVERIFY(dialog->statusRow()->isOn());
    // A name of blanks alone is refused by the dialog before anything is sent, so the message is
    // there without waiting.
    dialog->nameInput()->setText(QStringLiteral("   "));
    dialog->submitButton()->click();
    QCOMPARE(dialog->banner()->text(), QStringLiteral("请填写部门名称"));
    QCOMPARE(posts, 0);

    dialog->nameInput()->setText(QStringLiteral(" 市场部 "));
    dialog->descriptionInput()->setPlainText(QStringLiteral("会员活动"));
    dialog->submitButton()->click();
    QTRY_COMPARE(dialog->banner()->text(), QStringLiteral("已有同名部门"));
    QVERIFY(dialog->isVisible());
    // The field keeps the blanks as typed, while the body below carries the trimmed name.
    QCOMPARE(dialog->nameInput()->text(), QStringLiteral(" 市场部 "));
    // The refusal is told in the dialog only; a toast would speak of a save that did not happen.
    QVERIFY(ToastProbe::lastText(m_page).isEmpty());
    QCOMPARE(m_f->server.requestsTo("/departments", "POST").value(0).json(),
             (QJsonObject{{"name", "市场部"}, {"description", "会员活动"}, {"status", true}}));

    // Pressed again with nothing retyped: the refused attempt left the input and the button
    // usable.
    dialog->submitButton()->click();
    QTRY_VERIFY(!erpShownDialog<DepartmentDialog>());
    QTRY_COMPARE(ToastProbe::lastText(m_page), QStringLiteral("部门已保存"));
    // The first load and the read after the accepted save. Neither the blank name nor the refusal
    // caused one.
    QCOMPARE(m_f->server.count("/departments", "GET"), 2);

    // Editing sends the same keys with PUT to the department.
    m_f->server.onJson("PUT", "/departments/3", QJsonObject{{"message", "ok"}});
    // Department 3 has neither description nor status, so the editor starts with an empty text and
    // the switch off, and sends them as "" and false.
    tab->edit(m_page->departmentsController()->departments().at(2));
    QTRY_VERIFY((dialog = erpShownDialog<DepartmentDialog>()) != nullptr);
    QCOMPARE(dialog->titleLabel()->text(), QStringLiteral("编辑部门"));
    QVERIFY(!dialog->statusRow()->isOn());
    dialog->submitButton()->click();
    QTRY_VERIFY(!erpShownDialog<DepartmentDialog>());
    QCOMPARE(m_f->server.requestsTo("/departments/3", "PUT").value(0).json(),
             (QJsonObject{{"name", "南门临时店"}, {"description", ""}, {"status", false}}));
}

// What a template row shows and offers depends on who owns it and on "can_edit". Here a deletion
// the server refuses leaves the list unread.
void TestSystemExtraPage::templatesTableAndRemoval()
{
    signIn();
    m_f->server.onJson("DELETE", "/system/print-templates/10", QJsonObject{{"message", "模板正在使用"}}, 422);
    makePage(SystemExtraPage::printTab);
    PrintTemplatesTab *tab = m_page->printView();
    QTRY_COMPARE(tab->table()->rowCount(), 5);
    // Built-in templates are counted as such even if the server lets one be edited, as with
    // template 2.
    QCOMPARE(tab->countLabel()->text(), QStringLiteral("5 个模板 · 2 个平台内置（只读）"));
    ErpDataTable<PrintTemplate> *t = tab->table();
    const int ops = PrintTemplatesTab::kActionColumn;
    QCOMPARE(t->model()->index(0, 4).data().toString(), QStringLiteral("平台内置"));
    // A template that cannot be changed has a text in place of its buttons and explains itself in
    // the tooltip.
    QCOMPARE(t->model()->index(0, ops).data().toString(), QStringLiteral("只读"));
    QCOMPARE(t->cellAt(0, ops).toolTip, QStringLiteral("平台内置模板对所有企业生效，只能在平台后台修改"));
    QCOMPARE(t->model()->index(1, 4).data().toString(), QStringLiteral("平台内置"));
    QCOMPARE(t->cellAt(1, ops).actions.size(), 2); // the server lets this one be edited
    // The mark for the default template is part of the name cell, so it follows the name in the
    // cell's text. The question further down uses the bare name.
    QCOMPARE(t->model()->index(2, 0).data().toString(), QStringLiteral("天山 58mm 默认"));
    QCOMPARE(t->model()->index(2, 1).data().toString(), QStringLiteral("销售小票"));
    QCOMPARE(t->model()->index(3, 1).data().toString(), QStringLiteral("transfer")); // no label: the code
    // The record says 0 copies, but the table shows at least 1.
    QCOMPARE(t->model()->index(2, 3).data().toString(), QStringLiteral("1"));
    QCOMPARE(t->model()->index(3, 4).data().toString(), QStringLiteral("本店"));
    QCOMPARE(t->model()->index(4, ops).data().toString(), QStringLiteral("只读")); // "can_edit" null

    // This row has no "can_edit" key and is not built in, so it has its actions; a key that is
    // present but null, as in the last row, makes a template read-only.
    erpClickTableAction(t, 2, ops, 1);
    ErpConfirmDialog *ask = waitForQuestion();
    QVERIFY(ask);
    QCOMPARE(ask->messageLabel()->text(), QStringLiteral("确定删除「天山 58mm」？删除后该单据会回落到默认模板。"));
    // Dismissing the question has the same effect as its cancel button.
    ask->reject();
    QTest::qWait(50);
    QCOMPARE(m_f->server.count("/system/print-templates/10", "DELETE"), 0);
    erpClickTableAction(t, 2, ops, 1);
    ask = waitForQuestion();
    QVERIFY(ask);
    ask->confirmButton()->click();
    QTRY_COMPARE(ToastProbe::lastText(m_page), QStringLiteral("模板正在使用"));
    // Still the first read alone, because the refused deletion changed nothing.
    QCOMPARE(m_f->server.count("/system/print-templates", "GET"), 1);
}

// "新建模板" pressed while the first read is on its way waits for it and opens the editor, rather than returning at
// once and saying the choices failed.
void TestSystemExtraPage::newTemplateDuringTheFirstLoadWaitsForIt()
{
    signIn();
    // Holds the first read open for 400 ms, so the button is pressed while the choices are still
    // unknown.
    m_f->server.on("GET", "/system/print-templates",
                   [this](const FakeRequest &) { return FakeResponse::json(m_templates).delayed(400); });
    makePage(SystemExtraPage::printTab);
    PrintTemplatesTab *tab = m_page->printView();
    QTRY_VERIFY(m_page->printController()->loading());
    tab->createButton()->click();
    PrintTemplateDialog *dialog = nullptr;
    QTRY_VERIFY((dialog = erpShownDialog<PrintTemplateDialog>()) != nullptr);
    QVERIFY(ToastProbe::lastText(m_page).isEmpty());
    // The press waits for the read already running and does not send a second one.
    QCOMPARE(m_f->server.count("/system/print-templates"), 1);
    // A new template starts with the first document type on offer.
    QCOMPARE(dialog->documentTypeBox()->currentText(), QStringLiteral("销售小票"));
    dialog->reject();
}

// Without document types no template can be put together, so the editor must stay closed and the
// user is told why.
void TestSystemExtraPage::templateOptionsMissing()
{
    signIn();
    m_templates.remove("document_types");
    // The rows move one level down, along with a choice of document type. That choice does not
    // count: the editor still reports the options as missing.
    m_templates.insert("data", QJsonObject{{"data", m_templates.value("data")},
                                           {"document_types", QJsonArray{QJsonObject{{"value", "a"}}}}});
    makePage(SystemExtraPage::printTab);
    PrintTemplatesTab *tab = m_page->printView();
    // The read as such succeeded; it is only the choices that are lacking.
    QTRY_VERIFY(m_page->printController()->loaded());
    tab->createButton()->click();
    QTRY_COMPARE(ToastProbe::lastText(m_page), QStringLiteral("打印选项加载失败，请稍后重试"));
    QVERIFY(!erpShownDialog<PrintTemplateDialog>());
    QCOMPARE(m_f->server.count("/system/print-templates"), 2); // read once more first
}

// Checks how the editor turns its fields into a request: first the number parsers by themselves,
// then a new template, then a stored one with codes that are no longer offered.
void TestSystemExtraPage::templateDialogBody()
{
    // Copies stay within 1 to 9: "0" is raised to 1 and "15" cut to 9. Text that is not a whole
    // number gives 1, so "3.5" does not become 3, while blanks around a number do no harm.
    QCOMPARE(PrintTemplateDialog::copiesOf("0"), 1);
    QCOMPARE(PrintTemplateDialog::copiesOf("15"), 9);
    QCOMPARE(PrintTemplateDialog::copiesOf("abc"), 1);
    QCOMPARE(PrintTemplateDialog::copiesOf("3.5"), 1);
    QCOMPARE(PrintTemplateDialog::copiesOf(" 4 "), 4);
    // The scale stays within 0.6 to 2.0 and is rounded to two places, 1.257 to 1.26. Unreadable
    // text gives 1.0.
    QCOMPARE(PrintTemplateDialog::fontScaleOf("0.5"), 0.6);
    QCOMPARE(PrintTemplateDialog::fontScaleOf("3"), 2.0);
    QCOMPARE(PrintTemplateDialog::fontScaleOf("1.257"), 1.26);
    QCOMPARE(PrintTemplateDialog::fontScaleOf("abc"), 1.0);
    // Number parsers may accept "nan", and it compares false with both limits, so limiting the
    // range alone would let it through.
    QCOMPARE(PrintTemplateDialog::fontScaleOf("nan"), 1.0);

    signIn();
    makePage(SystemExtraPage::printTab);
    QTRY_VERIFY(m_page->printController()->loaded());
    PrintTemplateController &c = *m_page->printController();
    // A new one while the paper list is empty starts without a paper.
    PrintTemplateOptions options = c.options();
    // Changes a copy; the controller's own options stay complete for the second editor below.
    options.paperSizes.clear();
    auto *fresh = new PrintTemplateDialog(c, std::nullopt, options, m_page);
    // open() returns at once, so the test can go on to work the fields.
    fresh->open();
    fresh->nameInput()->setText(QStringLiteral("   "));
    // The name is checked before the choices, so only one message shows at a time.
    fresh->submitButton()->click();
    QCOMPARE(fresh->banner()->text(), QStringLiteral("请填写模板名称"));
    fresh->nameInput()->setText(QStringLiteral("A4 销售单"));
    fresh->submitButton()->click();
    // With the paper list emptied there is nothing to choose, so the check stops here although the
    // name is now filled in.
    QCOMPARE(fresh->banner()->text(), QStringLiteral("单据类型 / 纸张 / 打印方式都必须选择"));
    QCOMPARE(fresh->body().value("copies").toInt(), 1);
    QCOMPARE(fresh->body().value("font_scale").toDouble(), 1.0);
    // The watermark text travels only while the watermark is on.
    fresh->watermarkInput()->setText(QStringLiteral(" 内部 "));
    // Compared with null on purpose: the key has to be there, since a missing key would give an
    // undefined value, which is not equal to null.
    QCOMPARE(fresh->body().value("watermark_text"), QJsonValue());
    // Chip 5 switches the watermark, and its text field appears and vanishes with it.
    fresh->flagChips().at(5)->click();
    QVERIFY(erpShownIn(fresh->watermarkField(), fresh));
    // Sent trimmed, though the field itself keeps the blanks.
    QCOMPARE(fresh->body().value("watermark_text").toString(), QStringLiteral("内部"));
    fresh->flagChips().at(5)->click();
    QVERIFY(!erpShownIn(fresh->watermarkField(), fresh));
    // Switching the watermark off hides the text without losing it, so it is back when the chip is
    // switched on again.
    QCOMPARE(fresh->watermarkInput()->text(), QStringLiteral(" 内部 "));
    fresh->reject();
    delete fresh;

    // A stored code not among the choices shows none and goes back unchanged.
    PrintTemplate stored = c.templates().at(3);
    // Works on a copy of template 11, giving it two codes the server does not list among its
    // choices.
    stored.printerType = QStringLiteral("legacy");
    stored.paperSize = QStringLiteral("A6");
    auto *edit = new PrintTemplateDialog(c, stored, c.options(), m_page);
    edit->open();
    QCOMPARE(edit->titleLabel()->text(), QStringLiteral("编辑打印模板"));
    // No entry is selected. Falling back to the first one would change the paper of a template
    // that was only opened.
    QCOMPARE(edit->paperSizeBox()->currentIndex(), -1);
    // The record has no scale, so the field shows the default with two decimals.
    QCOMPARE(edit->fontScaleInput()->text(), QStringLiteral("1.00"));
    const QJsonObject body = edit->body();
    // With nothing selected, the body takes the stored code and not the empty choice.
    QCOMPARE(body.value("paper_size").toString(), QStringLiteral("A6"));
    QCOMPARE(body.value("printer_type").toString(), QStringLiteral("legacy"));
    QCOMPARE(body.value("document_type").toString(), QStringLiteral("transfer"));
    QVERIFY(!edit->check());
    edit->reject();
    delete edit;
}

// As with the departments, a refused save leaves the dialog open with its input, and only an
// accepted one closes it and raises the toast.
void TestSystemExtraPage::templateDialogKeepsItsInputUntilSaved()
{
    signIn();
    int posts = 0;
    m_f->server.on("POST", "/system/print-templates", [&posts](const FakeRequest &) {
        if (++posts == 1)
            return FakeResponse::json(QJsonObject{{"message", "同一单据只能有一个默认模板"}}, 422);
        return FakeResponse::json(QJsonObject{{"message", "ok"}});
    });
    makePage(SystemExtraPage::printTab);
    PrintTemplatesTab *tab = m_page->printView();
    QTRY_COMPARE(tab->table()->rowCount(), 5);
    // Action 0 of the row opens the editor, here for template 10.
    erpClickTableAction(tab->table(), 2, PrintTemplatesTab::kActionColumn, 0);
    PrintTemplateDialog *dialog = nullptr;
    QTRY_VERIFY((dialog = erpShownDialog<PrintTemplateDialog>()) != nullptr);
    dialog->copiesInput()->setText(QStringLiteral("15"));
    dialog->submitButton()->click();
    QTRY_COMPARE(dialog->banner()->text(), QStringLiteral("同一单据只能有一个默认模板"));
    QVERIFY(dialog->isVisible());
    // The field still says 15 after the refusal, while the body checked below carries the limited
    // value 9.
    QCOMPARE(dialog->copiesInput()->text(), QStringLiteral("15"));
    QVERIFY(ToastProbe::lastText(m_page).isEmpty());
    const QJsonObject sent = m_f->server.requestsTo("/system/print-templates", "POST").value(0).json();
    // An existing template is saved by POST with its id in the body, unlike a department, which is
    // saved by PUT to its own path.
    QCOMPARE(sent.value("id").toInteger(), 10);
    QCOMPARE(sent.value("copies").toInt(), 9);
    QCOMPARE(sent.value("is_default"), QJsonValue(true));
    dialog->submitButton()->click();
    QTRY_VERIFY(!erpShownDialog<PrintTemplateDialog>());
    QTRY_COMPARE(ToastProbe::lastText(m_page), QStringLiteral("模板已保存"));
}

// Follows a backup from the empty list through the running state to its row, then checks which
// rows can be deleted and how the id travels in the path.
void TestSystemExtraPage::backupCreatingStateAndRows()
{
    signIn();
    m_backups = QJsonArray{};
    // Stores the backup at once but answers after 500 ms, which leaves time to look at the widgets
    // while the creation is running.
    m_f->server.on("POST", "/backups", [this](const FakeRequest &) {
        m_backups.append(QJsonObject{{"id", "tianshan 1#.sql"}, {"filename", "tianshan 1#.sql"}, {"size", 1536}});
        return FakeResponse::json(QJsonObject{{"message", "ok"}}).delayed(500);
    });
    m_f->server.onJson("DELETE", "/backups/*", QJsonObject{{"message", "备份正在使用"}}, 409);
    makePage(SystemExtraPage::backupsTab);
    BackupsTab *tab = m_page->backupsView();
    QTRY_COMPARE(tab->listBody()->view(), ErpPagedView::empty);
    QCOMPARE(tab->summaryLabel()->text(), QStringLiteral("0 个备份 · 合计 0 KB"));
    QPushButton *emptyAction = tab->listBody()->emptyState()->actionButton();
    QCOMPARE(emptyAction->text(), QStringLiteral("立即备份"));

    emptyAction->click();
    // From here until the answer comes, both buttons that start a backup have to be blocked, or a
    // second one could be started.
    QTRY_VERIFY(m_page->backupsController()->creating());
    QVERIFY(!tab->createButton()->isEnabled());
    QCOMPARE(tab->createButton()->text(), QStringLiteral("备份中…"));
    QVERIFY(!emptyAction->isEnabled());
    QVERIFY(erpShownIn(tab->creatingNotice(), tab));
    tab->createButton()->click(); // disabled: nothing
    QTRY_COMPARE(ToastProbe::lastText(m_page), QStringLiteral("备份已完成"));
    // Two clicks, one request.
    QCOMPARE(m_f->server.count("/backups", "POST"), 1);
    QVERIFY(tab->createButton()->isEnabled());
    QVERIFY(!erpShownIn(tab->creatingNotice(), tab));
    QCOMPARE(tab->table()->rowCount(), 1);
    // 1536 bytes are 1.5 KB, shown rounded as 2 KB.
    QCOMPARE(tab->summaryLabel()->text(), QStringLiteral("1 个备份 · 合计 2 KB"));

    // A row without an id offers no deletion (it would name the collection).
    m_backups.append(QJsonObject{{"name", "没有编号.zip"}});
    ERP_AWAIT(m_page->backupsController()->load());
    QCOMPARE(tab->table()->rowCount(), 2);
    // The deletion is still listed as an action but disabled; the row with an id keeps it enabled.
    QVERIFY(!tab->table()->cellAt(1, BackupsTab::kActionColumn).actions.at(0).enabled);
    QVERIFY(tab->table()->cellAt(0, BackupsTab::kActionColumn).actions.at(0).enabled);

    erpClickTableAction(tab->table(), 0, BackupsTab::kActionColumn, 0);
    ErpConfirmDialog *ask = waitForQuestion();
    QVERIFY(ask);
    // The question names the file as it is, without the encoding used for the path.
    QCOMPARE(ask->messageLabel()->text(), QStringLiteral("确定删除 tianshan 1#.sql？删除后不可恢复。"));
    ask->confirmButton()->click();
    QTRY_COMPARE(ToastProbe::lastText(m_page), QStringLiteral("备份正在使用"));
    // The blank becomes %20 and the "#" becomes %23; a bare "#" would start the fragment and cut
    // the path short. That this is the last request also shows that no read follows the refusal.
    QCOMPARE(m_f->server.requests().last().rawPath, QStringLiteral("/backups/tianshan%201%23.sql"));
    QCOMPARE(tab->table()->rowCount(), 2);
}

void TestSystemExtraPage::dialogSaveWithoutAClearAnswerIsNotOfferedAgain_data()
{
    QTest::addColumn<bool>("department"); // else a print template
    QTest::addColumn<QString>("failure");
    QTest::newRow("department, 500") << true << "500";
    QTest::newRow("department, dropped") << true << "drop";
    QTest::newRow("template, 500") << false << "500";
}

// After a failure that leaves the outcome open, saving again could store the record twice. The
// dialog therefore says the outcome is unknown, refreshes the list behind it and blocks its own
// save button.
void TestSystemExtraPage::dialogSaveWithoutAClearAnswerIsNotOfferedAgain()
{
    QFETCH(bool, department);
    QFETCH(QString, failure);
    signIn();
    // The server stores the record, then its answer fails.
    const QString path = department ? "/departments" : "/system/print-templates";
    m_f->server.on("POST", path, [this, department, failure](const FakeRequest &) {
        // Only the department is really added to the stored records, so only its table can show a
        // new row afterwards.
        if (department)
            m_departments.append(QJsonObject{{"id", 8}, {"name", "会员部"}});
        if (failure == "drop")
            return FakeResponse::dropped();
        return FakeResponse::json(QJsonObject{{"message", "Server Error"}}, 500);
    });
    makePage(department ? SystemExtraPage::departmentsTab : SystemExtraPage::printTab);
    // Held as the common frame type, so the steps after opening are the same for both editors.
    ErpDialogFrame *dialog = nullptr;
    if (department) {
        DepartmentsTab *tab = m_page->departmentsView();
        QTRY_COMPARE(tab->table()->rowCount(), 3);
        tab->createButton()->click();
        DepartmentDialog *d = nullptr;
        QTRY_VERIFY((d = erpShownDialog<DepartmentDialog>()) != nullptr);
        d->nameInput()->setText(QStringLiteral("会员部"));
        dialog = d;
    } else {
        PrintTemplatesTab *tab = m_page->printView();
        QTRY_COMPARE(tab->table()->rowCount(), 5);
        // For templates the editor is opened on an existing row, whose save is a POST as well.
        erpClickTableAction(tab->table(), 2, PrintTemplatesTab::kActionColumn, 0);
        QTRY_VERIFY((dialog = erpShownDialog<PrintTemplateDialog>()) != nullptr);
    }
    dialog->submitButton()->click();
    QTRY_VERIFY(dialog->banner()->text().contains(QStringLiteral("不确定操作是否成功")));
    QVERIFY2(dialog->banner()->text().contains(department ? "已刷新部门列表" : "已刷新打印模板"),
             qPrintable(dialog->banner()->text()));
    // Answered once the list was read again: it shows what the server holds.
    QCOMPARE(m_f->server.count(path, "GET"), 2);
    // Three departments to begin with and the one the server kept in spite of its failed answer:
    // 4.
    if (department)
        QCOMPARE(m_page->departmentsView()->table()->rowCount(), 4);
    // The same save is not offered again: a second press sends nothing.
    QVERIFY(dialog->isVisible());
    QVERIFY(!dialog->submitButton()->isEnabled());
    dialog->submitButton()->click();
    // Time for a second POST to arrive, if the press had sent one.
    QTest::qWait(100);
    QCOMPARE(m_f->server.count(path, "POST"), 1);
    // Closing stays possible.
    QVERIFY(dialog->cancelButton()->isEnabled());
    dialog->cancelButton()->click();
    QTRY_VERIFY(!dialog->isVisible());
}

// Both ids are path segments with a meaning of their own: a URL resolves "." to the current level
// and ".." to the one above.
void TestSystemExtraPage::dotIdsNeverSteerTheDelete_data()
{
    QTest::addColumn<QString>("id");
    QTest::newRow("..") << "..";
    QTest::newRow(".") << ".";
}

void TestSystemExtraPage::dotIdsNeverSteerTheDelete()
{
    // Sent as it is, ".." would delete "/api" and "." the whole collection "/api/backups/".
    QFETCH(QString, id);
    signIn();
    m_backups = QJsonArray{QJsonObject{{"id", id}, {"filename", "odd.sql"}, {"size", 10}}};
    // Would answer "ok" to a deletion that got through, so the error text expected below can only
    // come from the client side.
    m_f->server.onJson("DELETE", "/backups/*", QJsonObject{{"message", "ok"}});
    makePage(SystemExtraPage::backupsTab);
    BackupsTab *tab = m_page->backupsView();
    QTRY_COMPARE(tab->table()->rowCount(), 1);
    // Forgets the sign-in and the first read, so the 0 below covers everything from the click on.
    m_f->server.clearLog();
    erpClickTableAction(tab->table(), 0, BackupsTab::kActionColumn, 0);
    ErpConfirmDialog *ask = waitForQuestion();
    QVERIFY(ask);
    // The question is asked as for any other row; the id is turned down only after the user
    // confirms.
    ask->confirmButton()->click();
    QTRY_COMPARE(ToastProbe::lastText(m_page), QStringLiteral("记录编号无效，请求未发送"));
    QCOMPARE(m_f->server.requests().size(), 0); // nothing went out, not even a read
    // The row stays, since nothing was deleted.
    QCOMPARE(tab->table()->rowCount(), 1);
}

QTEST_MAIN(TestSystemExtraPage)
#include "tst_system_extra_page.moc"
