/*
 * Drives the system administration page, with its users, roles and settings tabs and their
 * editors, against an in-process fake server and checks both what is on screen and which requests
 * were sent. Before a test runs, default routes are installed whose handlers read the fixture
 * members when a request comes in, so a test can change a member midway and the following read
 * answers differently. A test adds or replaces the routes it needs, signs in with a set of
 * permissions and then builds the page, which starts reading as soon as it exists. That order
 * matters: permissions and first answers must be in place before the page is made. Results arrive
 * through the event loop, so expected changes are polled for, while a short fixed wait comes
 * before checks that nothing more happened.
 */
#include "app/screens/list/master_form_dialog.h"
#include "app/screens/system/role_editor_dialog.h"
#include "app/screens/system/settings_group_page.h"
#include "app/screens/system/system_admin_page.h"
#include "app/screens/system/system_roles_tab.h"
#include "app/screens/system/system_settings_tab.h"
#include "app/screens/system/system_users_tab.h"
#include "app/screens/system/user_editor_dialog.h"
#include "app/state/system/system_controllers.h"
#include "erp_ui/components/erp_banner.h"
#include "erp_ui/components/erp_chip.h"
#include "erp_ui/components/erp_dialog_frame.h"
#include "erp_ui/components/erp_empty_state.h"
#include "erp_ui/components/erp_error_card.h"
#include "erp_ui/components/erp_paged_list.h"
#include "erp_ui/components/erp_segmented_button.h"
#include "erp_ui/components/erp_stat_card.h"
#include "erp_ui/components/erp_tab_view.h"
#include "erp_ui/layout/erp_page_route.h"
#include "fake_paged_resource.h"
#include "session_fixture.h"
#include "table_actions.h"
#include "toast_probe.h"
#include "widget_finders.h"
#include "widget_input.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QtTest>

#include <memory>

// Qt Test runs the private slots as tests, pairs a slot with the one of the same name ending in
// _data for its rows, and calls init() and cleanup() around each row. No state is meant to pass
// from one test or row to the next.
class TestSystemAdminPage : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void initialTabIsThePartsTab_data();
    void initialTabIsThePartsTab();
    void eachTabShowsAndLoadsOnlyWithItsEntry_data();
    void eachTabShowsAndLoadsOnlyWithItsEntry();
    void threeInstancesAreIndependent();
    void aTabIsMadeWhenFirstShown();
    void usersTableAndFigures();
    void usersEmptyStates();
    void userRemovalAsksAndSaysARefusal();
    void userEditorOptionsAndRoles();
    void userEditorChecksAndKeepsARefusal();
    void userEditorSaysRolesThatDidNotRead();
    void userKeepsADepartmentNoLongerOffered_data();
    void userKeepsADepartmentNoLongerOffered();
    void editorsConfirmInTheirTab();
    void rolesTabFacesAndTable();
    void roleRemoval();
    void settingsTabFaces_data();
    void settingsTabFaces();
    void settingsGroupOpensAndConfirms();

private:
    // The default grants the three entries the tabs depend on. Tests about access pass a shorter
    // list instead.
    void signIn(const QJsonArray &permissions = QJsonArray{"admin.settings", "admin.users", "admin.roles"});
    SystemAdminPage *makePage(int tab = 0, QWidget *holder = nullptr);
    ErpConfirmDialog *waitForQuestion();
    static QJsonObject user(int id, const QString &name, bool enabled, const QJsonArray &roles = {},
                            const QJsonValue &department = QJsonValue());

    // Owns the fake server, the api and the session. Pages hold on to the last two, so this has to
    // outlive m_window.
    std::unique_ptr<SessionFixture> m_f;
    std::unique_ptr<QWidget> m_window;
    // Backs GET /system/users. Handlers for POST and DELETE edit its rows, which is how a later
    // read shows a user as added or gone.
    FakePagedResource m_users;
    QJsonArray m_roles;
    QJsonObject m_settings;
    QJsonObject m_options;
    // Any value other than 200 makes the matching route answer an error with that status. The
    // route looks at it per request, so it can be switched between two reads.
    int m_optionsStatus = 200;
    int m_rolesStatus = 200;
    // The page made last, not owned here: its parent widget deletes it. With several pages in one
    // window it points at the newest.
    SystemAdminPage *m_page = nullptr;
};

QJsonObject TestSystemAdminPage::user(int id, const QString &name, bool enabled, const QJsonArray &roles,
                                      const QJsonValue &department)
{
    // The phone number is 1389911 followed by the id padded to four digits, so id 1 gives
    // 13899110001, the number the removal question is later expected to quote. A department left
    // out becomes JSON null.
    return QJsonObject{{"id", id},
                       {"name", name},
                       {"phone", QStringLiteral("1389911%1").arg(id, 4, 10, QChar('0'))},
                       {"email", "a@b.cn"},
                       {"status", enabled},
                       {"roles", roles},
                       {"department", department}};
}

// Builds the default server content for one test run. The counts expected throughout the tests
// come from these rows, so adding or reordering one here changes many expectations.
void TestSystemAdminPage::init()
{
    m_f = std::make_unique<SessionFixture>();
    m_users = FakePagedResource{};
    // Two enabled users and one disabled give the figures 3, 2 and 1. Only the first has a role
    // and a department, which leaves the others to show the texts for missing values.
    m_users.rows = {user(1, "阿依古丽", true, QJsonArray{QJsonObject{{"id", 1}, {"name", "超级管理员"}}},
                         QJsonObject{{"id", 1}, {"name", "门店运营部"}}),
                    user(2, "古丽娜尔", false), user(3, "马建国", true)};
    // An empty phone on the third user is what the table has to show as a dash.
    m_users.rows[2].insert("phone", "");
    // Stands in for the server's filtering. A status of "1" or "0" keeps the enabled or the
    // disabled users, and another value such as "all" drops nobody. The search looks at the name
    // only.
    m_users.filter = [](const QJsonObject &row, const FakeRequest &r) {
        const QString status = r.query.value("status");
        if (status == "1" && !row.value("status").toBool())
            return false;
        if (status == "0" && row.value("status").toBool())
            return false;
        return !r.query.contains("search") || row.value("name").toString().contains(r.query.value("search"));
    };
    m_users.install(m_f->server, "/system/users");
    // The three roles cover the action states: a system role without edit or delete rights, a role
    // that can be edited but has 2 users and no delete right, and one that can be both edited and
    // deleted. The last has an empty name, so only its display name can be shown.
    m_roles = QJsonArray{
        QJsonObject{{"id", 1},
                    {"name", "super_admin"},
                    {"display_name", "超级管理员"},
                    {"is_system", true},
                    {"users_count", 1}},
        QJsonObject{{"id", 3}, {"name", "cashier"}, {"display_name", "收银员"}, {"users_count", 2}, {"can_edit", true}},
        QJsonObject{{"id", 4}, {"name", ""}, {"display_name", "夜班"}, {"can_edit", true}, {"can_delete", true}}};
    m_rolesStatus = 200;
    m_f->server.on("GET", "/system/roles", [this](const FakeRequest &) {
        // Checked inside the handler, not when the route is installed, so a retry can succeed
        // after an earlier refusal without a new route.
        if (m_rolesStatus != 200)
            return FakeResponse::json(QJsonObject{{"message", "没有查看角色的权限"}}, m_rolesStatus);
        return FakeResponse::json(QJsonObject{{"data", m_roles}});
    });
    // Mixes two shapes in one answer: a group carrying its items, and a single flat entry that
    // names its own group. Read together they make 3 settings in 2 groups, one of them overridden.
    m_settings = QJsonObject{
        {"data",
         QJsonArray{
             QJsonObject{
                 {"group", "pos"},
                 {"items", QJsonArray{QJsonObject{{"key", "receipt_copies"}, {"value", 2}, {"overridden", true}},
                                      QJsonObject{{"key", "enable_scale"}, {"value", "true"}}}}},
             QJsonObject{{"group", "general"}, {"key", "store_name"}, {"value", "天山"}, {"label", "门店名称"}}}}};
    m_f->server.on("GET", "/system/settings", [this](const FakeRequest &) { return FakeResponse::json(m_settings); });
    // Holds two oddities on purpose: a department with value 0, and positions that are a string
    // instead of a list. One usable department, value 3, remains.
    m_options = QJsonObject{{"departments", QJsonArray{QJsonObject{{"value", 0}, {"label", "无"}},
                                                       QJsonObject{{"value", 3}, {"label", "财务部"}}}},
                            {"positions", "not a list"}};
    m_optionsStatus = 200;
    m_f->server.on("GET", "/system/user-options", [this](const FakeRequest &) {
        if (m_optionsStatus != 200)
            return FakeResponse::json(QJsonObject{{"message", "x"}}, m_optionsStatus);
        return FakeResponse::json(m_options);
    });
}

void TestSystemAdminPage::cleanup()
{
    // The window goes first because its pages were built with references to the fixture's api and
    // session. Resetting m_f before it would leave them dangling while the widgets are being
    // destroyed.
    m_window.reset();
    m_page = nullptr;
    m_f.reset();
}

void TestSystemAdminPage::signIn(const QJsonArray &permissions)
{
    // The bootstrap answer carries the permission names, so it has to be installed before the
    // sign-in below.
    m_f->server.onJson("GET", "/desktop/bootstrap",
                       QJsonObject{{"data", QJsonObject{{"permissions", QJsonObject{{"names", permissions}}}}}});
    // QVERIFY returns from this helper only. A failed sign-in is recorded as a failure, yet the
    // calling test goes on to its next line.
    QVERIFY(m_f->signIn());
}

// Without a holder a fresh window replaces the previous one, deleting it and the pages in it. With
// a holder the page joins whatever the holder already contains, and the caller must have given it
// a toast host.
SystemAdminPage *TestSystemAdminPage::makePage(int tab, QWidget *holder)
{
    if (!holder) {
        m_window = std::make_unique<QWidget>();
        m_window->resize(1280, 800);
        holder = m_window.get();
        // The host is a child of the window and is found from the page later, when tests read the
        // last toast.
        new ErpToastHost(holder);
    }
    // A widget can have only one layout, so a second page put into the same holder has to reuse
    // the first page's.
    auto *layout = holder->layout() ? holder->layout() : new QVBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *page = new SystemAdminPage(*m_f->api, *m_f->session, tab, holder);
    layout->addWidget(page);
    holder->show();
    m_page = page;
    return page;
}

namespace {
// Matches the whole text of a label anywhere below the scope, visible or not. Part of a longer
// text does not count.
bool showsText(const QWidget *scope, const QString &text)
{
    for (const QLabel *l : scope->findChildren<QLabel *>())
        if (l->text() == text)
            return true;
    return false;
}
} // namespace

ErpConfirmDialog *TestSystemAdminPage::waitForQuestion()
{
    // The predicate stores what it finds, so the pointer itself tells the outcome and the result
    // of the wait can be dropped. After 3 seconds without a question it is still null, which
    // callers check before using it.
    ErpConfirmDialog *dialog = nullptr;
    (void)QTest::qWaitFor([&dialog] { return (dialog = erpShownDialog<ErpConfirmDialog>()) != nullptr; }, 3000);
    return dialog;
}

void TestSystemAdminPage::initialTabIsThePartsTab_data()
{
    QTest::addColumn<int>("asked");
    QTest::addColumn<QJsonArray>("permissions");
    QTest::addColumn<int>("shown");
    const QJsonArray all{"admin.settings", "admin.users", "admin.roles"};
    // Out-of-range requests go to the nearest end: -1 opens tab 0 and 7 opens tab 2, the last.
    QTest::newRow("-1") << -1 << all << 0;
    QTest::newRow("1") << 1 << all << 1;
    QTest::newRow("7") << 7 << all << 2;
    // Without the users entry the roles tab is still tab 1, not the first one shown.
    QTest::newRow("roles without users") << 1 << QJsonArray{"admin.settings", "admin.roles"} << 1;
    // A tab that is not granted gives way to one that is: asking for 0 lands on 1 here, and in the
    // next row asking for 1 lands on 2.
    QTest::newRow("users not granted") << 0 << QJsonArray{"admin.settings", "admin.roles"} << 1;
    QTest::newRow("settings only") << 1 << QJsonArray{"admin.settings"} << 2;
}

void TestSystemAdminPage::initialTabIsThePartsTab()
{
    QFETCH(int, asked);
    QFETCH(QJsonArray, permissions);
    QFETCH(int, shown);
    signIn(permissions);
    makePage(asked);
    QCOMPARE(m_page->tabs()->currentIndex(), shown);
    // The title is looked up by the fixed index, which shows that hidden tabs keep their places
    // instead of moving the later ones down.
    QCOMPARE(m_page->tabs()->tabBar()->tabText(shown), (QStringList{"用户管理", "角色权限", "系统设置"}).at(shown));
    QVERIFY(m_page->tabs()->isTabVisible(shown));
    // Settings are granted in all of these rows, so this read is always expected.
    QTRY_VERIFY(m_page->settingsController()->loaded());
}

// The rolesRead column is separate from roles because the two differ in one row: the users tab
// needs the list of roles even where the roles tab is hidden.
void TestSystemAdminPage::eachTabShowsAndLoadsOnlyWithItsEntry_data()
{
    QTest::addColumn<QJsonArray>("permissions");
    QTest::addColumn<bool>("users");
    QTest::addColumn<bool>("roles");
    QTest::addColumn<bool>("settings");
    QTest::addColumn<bool>("rolesRead");
    QTest::newRow("all") << QJsonArray{"admin.settings", "admin.users", "admin.roles"} << true << true << true << true;
    // The users tab's editor offers the roles: they are read although their tab is not shown.
    QTest::newRow("users without roles") << QJsonArray{"admin.settings", "admin.users"} << true << false << true
                                         << true;
    QTest::newRow("roles only") << QJsonArray{"admin.settings", "admin.roles"} << false << true << true << true;
    QTest::newRow("settings only") << QJsonArray{"admin.settings"} << false << false << true << false;
    // The menu group itself needs "admin.settings".
    QTest::newRow("no group") << QJsonArray{"admin.users", "admin.roles"} << false << false << false << false;
}

void TestSystemAdminPage::eachTabShowsAndLoadsOnlyWithItsEntry()
{
    QFETCH(QJsonArray, permissions);
    QFETCH(bool, users);
    QFETCH(bool, roles);
    QFETCH(bool, settings);
    QFETCH(bool, rolesRead);
    signIn(permissions);
    // The roles tab is asked for in every row, including those that do not grant it, so the
    // request for a tab must not make it visible or load it.
    makePage(SystemAdminPage::rolesTab);
    // Only the reads a row expects can be waited for. Waiting for one that is not granted would
    // run into the timeout.
    if (settings)
        QTRY_VERIFY(m_page->settingsController()->loaded());
    if (users)
        QTRY_VERIFY(m_page->usersController()->loaded());
    if (rolesRead)
        QTRY_VERIFY(m_page->rolesController()->loaded());
    // Without this pause the checks for 0 requests could pass merely because an unwanted request
    // had not arrived yet.
    QTest::qWait(100); // anything else asked for has landed
    QCOMPARE(m_page->isTabShown(SystemAdminPage::usersTab), users);
    QCOMPARE(m_page->tabs()->isTabVisible(SystemAdminPage::usersTab), users);
    QCOMPARE(m_page->tabs()->isTabVisible(SystemAdminPage::rolesTab), roles);
    QCOMPARE(m_page->tabs()->isTabVisible(SystemAdminPage::settingsTab), settings);
    QCOMPARE(m_f->server.count("/system/users"), users ? 1 : 0);
    QCOMPARE(m_f->server.count("/system/roles"), rolesRead ? 1 : 0);
    QCOMPARE(m_f->server.count("/system/settings"), settings ? 1 : 0);
    // The note about missing access has to show exactly when none of the three tabs does, which is
    // the "no group" row.
    QCOMPARE(erpShownIn(erpChild<ErpEmptyState>(m_page, "systemNoAccess"), m_page), !users && !roles && !settings);
}

void TestSystemAdminPage::threeInstancesAreIndependent()
{
    signIn();
    m_window = std::make_unique<QWidget>();
    m_window->resize(1280, 800);
    // makePage() adds a toast host only to a window it creates itself, so the shared one gets its
    // host here.
    new ErpToastHost(m_window.get());
    QList<SystemAdminPage *> pages;
    for (int tab = 0; tab < 3; ++tab)
        pages << makePage(tab, m_window.get());
    // Each page has controllers of its own, so three pages make three reads of each list and none
    // is shared.
    for (SystemAdminPage *p : pages)
        QTRY_VERIFY(p->usersController()->loaded() && p->rolesController()->loaded() &&
                    p->settingsController()->loaded());
    QCOMPARE(m_f->server.count("/system/users"), 3);
    QCOMPARE(m_f->server.count("/system/roles"), 3);
    QCOMPARE(m_f->server.count("/system/settings"), 3);
    QCOMPARE(pages[0]->tabs()->currentIndex(), 0);
    QCOMPARE(pages[2]->tabs()->currentIndex(), 2);

    // A user saved in one instance shows there only, until the others read again.
    m_f->server.on("POST", "/users", [this](const FakeRequest &r) {
        // The new row goes into the shared server data, so the saving page gets 4 users when it
        // reads again. The other two still hold the 3 they read before.
        m_users.rows.prepend(user(9, r.json().value("name").toString(), true));
        return FakeResponse::json(QJsonObject{{"data", QJsonObject{{"id", 9}}}}, 201);
    });
    SystemUserListController::UserInput in;
    in.name = "努尔兰";
    QVERIFY(ERP_AWAIT(pages[1]->usersController()->saveUser(in)).ok());
    QCOMPARE(pages[1]->usersController()->count(), 4);
    QCOMPARE(pages[0]->usersController()->count(), 3);
    QCOMPARE(pages[2]->usersController()->count(), 3);
}

void TestSystemAdminPage::aTabIsMadeWhenFirstShown()
{
    signIn();
    makePage(SystemAdminPage::usersTab);
    QTRY_VERIFY(m_page->usersController()->loaded() && m_page->rolesController()->loaded() &&
                m_page->settingsController()->loaded());
    // Every granted tab's list is read at once; only the shown tab's view exists.
    QVERIFY(m_page->tabs()->builtView(SystemAdminPage::usersTab));
    QVERIFY(!m_page->tabs()->builtView(SystemAdminPage::rolesTab));
    QVERIFY(!m_page->tabs()->builtView(SystemAdminPage::settingsTab));
    // The view is built during this call, so it can be fetched on the next line without waiting.
    m_page->tabs()->setCurrentIndex(SystemAdminPage::settingsTab);
    auto *settings = qobject_cast<SystemSettingsTab *>(m_page->tabs()->builtView(SystemAdminPage::settingsTab));
    QVERIFY(settings && settings->isVisible());
    QCOMPARE(settings->face(), SystemSettingsTab::Face::content);
    QCOMPARE(settings->groupRows().size(), 2);
    // Still 1 after the tab was opened: the new view takes what the controller had already read
    // instead of asking again.
    QCOMPARE(m_f->server.count("/system/settings"), 1);
    QVERIFY(!m_page->tabs()->builtView(SystemAdminPage::rolesTab));
}

void TestSystemAdminPage::usersTableAndFigures()
{
    signIn();
    makePage();
    SystemUsersTab *tab = m_page->usersView();
    // Waits for the list to switch to its rows, since the table is empty until the first answer is
    // in.
    QTRY_COMPARE(tab->listBody()->view(), ErpPagedView::rows);
    ErpDataTable<SystemUser> *table = tab->table();
    QCOMPARE(table->rowCount(), 3);
    // One cell holds two lines, the name and under it the department, joined by a line break.
    QCOMPARE(table->model()->index(0, 0).data().toString(), QStringLiteral("阿依古丽\n门店运营部"));
    QCOMPARE(table->model()->index(2, 1).data().toString(), QStringLiteral("—")); // no phone
    QCOMPARE(table->cellAt(2, 1).color, ErpTheme::semantic().dangerColor);
    QCOMPARE(table->model()->index(0, 3).data().toString(), QStringLiteral("超级管理员"));
    QCOMPARE(table->model()->index(1, 3).data().toString(), QStringLiteral("未分配"));
    QCOMPARE(table->model()->index(1, 4).data().toString(), QStringLiteral("停用"));
    QCOMPARE(erpChild<ErpStatCard>(tab, "systemUserTotal")->value(), QStringLiteral("3"));
    QCOMPARE(erpChild<ErpStatCard>(tab, "systemUserEnabled")->value(), QStringLiteral("2"));
    QCOMPARE(erpChild<ErpStatCard>(tab, "systemUserDisabled")->value(), QStringLiteral("1"));
    // QColor::fromRgba() takes the alpha in the top byte, so the leading FF means fully opaque.
    QCOMPARE(erpChild<ErpStatCard>(tab, "systemUserDisabled")->accent(), QColor::fromRgba(0xFFB45309));

    // The status segment reads again once; the same segment again sends nothing.
    m_f->server.clearLog();
    auto *status = erpChild<ErpSegmentedButton>(tab, "systemUserStatus");
    status->segment(1)->click();
    status->segment(1)->click();
    QTRY_VERIFY(!m_page->usersController()->loading());
    // Loading may already be over while a second request is still to come. The pause gives it time
    // to show up in the count.
    QTest::qWait(50);
    QCOMPARE(m_f->server.count("/system/users"), 1);
    QCOMPARE(m_f->server.requests().value(0).query.value("status"), QStringLiteral("1"));
    // Status "1" leaves the two enabled users of the three.
    QCOMPARE(table->rowCount(), 2);
    // Enter in the search starts nothing of its own.
    auto *search = erpChild<QLineEdit>(tab, "systemUserSearch");
    search->setFocus();
    QTest::keyClick(search, Qt::Key_Return);
    // Long enough for a search that is sent with a delay to reach the server, if Enter had started
    // one.
    QTest::qWait(400);
    QCOMPARE(m_f->server.count("/system/users"), 1);
}

void TestSystemAdminPage::usersEmptyStates()
{
    signIn();
    // Emptied before the page exists, because the page reads the users as soon as it is made.
    m_users.rows.clear();
    makePage();
    SystemUsersTab *tab = m_page->usersView();
    QTRY_COMPARE(tab->listBody()->view(), ErpPagedView::empty);
    ErpEmptyState *empty = tab->listBody()->emptyState();
    QCOMPARE(empty->title(), QStringLiteral("还没有添加员工账号"));
    // No rows come back with or without a filter, so only the filter decides which text is shown:
    // no accounts yet, or nothing that matches.
    erpChild<ErpSegmentedButton>(tab, "systemUserStatus")->segment(2)->click();
    QTRY_VERIFY(!m_page->usersController()->loading());
    QCOMPARE(empty->title(), QStringLiteral("没有符合条件的用户"));
    empty->actionButton()->click(); // "清空筛选"
    QTRY_VERIFY(!m_page->usersController()->hasFilter() && !m_page->usersController()->loading());
    // Clearing sends the status as "all" instead of leaving it out, and the fake filter lets that
    // value through.
    QCOMPARE(m_f->server.requests().last().query.value("status"), QStringLiteral("all"));
    QCOMPARE(empty->title(), QStringLiteral("还没有添加员工账号"));
    QCOMPARE(erpChild<ErpSegmentedButton>(tab, "systemUserStatus")->selectedIndex(), 0);
}

void TestSystemAdminPage::userRemovalAsksAndSaysARefusal()
{
    signIn();
    // The two users cover both outcomes: the first is refused with a message, the third is really
    // taken out of the rows, where it stands at index 2.
    m_f->server.onJson("DELETE", "/users/1", QJsonObject{{"message", "不能删除企业所有者的账号"}}, 403);
    m_f->server.on("DELETE", "/users/3", [this](const FakeRequest &) {
        m_users.rows.removeAt(2);
        return FakeResponse::json(QJsonObject{{"message", "已删除"}});
    });
    makePage();
    SystemUsersTab *tab = m_page->usersView();
    QTRY_COMPARE(tab->table()->rowCount(), 3);

    // Row 0, and action 1 of the action column, which is the removal.
    erpClickTableAction(tab->table(), 0, SystemUsersTab::kActionColumn, 1);
    ErpConfirmDialog *ask = waitForQuestion();
    QVERIFY(ask);
    QVERIFY(showsText(ask, QStringLiteral("删除这个用户？")));
    QCOMPARE(ask->messageLabel()->text(),
             QStringLiteral(
                 "将删除「阿依古丽」（13899110001）的登录账号。\n\n该用户经手过的单据不会删除，但将无法再登录系统。"));
    ask->confirmButton()->click();
    // The server's own words are shown for a refusal. The row stays, and the count of 1 below says
    // the list was not read again for it.
    QTRY_COMPARE(ToastProbe::lastText(m_page), QStringLiteral("不能删除企业所有者的账号"));
    QCOMPARE(tab->table()->rowCount(), 3);
    QCOMPARE(m_f->server.count("/system/users"), 1);

    // Dismissed: nothing is sent.
    erpClickTableAction(tab->table(), 2, SystemUsersTab::kActionColumn, 1);
    ask = waitForQuestion();
    QVERIFY(ask);
    ask->cancelButton()->click();
    QTest::qWait(50);
    QCOMPARE(m_f->server.count("/users/3", "DELETE"), 0);

    erpClickTableAction(tab->table(), 2, SystemUsersTab::kActionColumn, 1);
    ask = waitForQuestion();
    QVERIFY(ask);
    ask->confirmButton()->click();
    QTRY_COMPARE(tab->table()->rowCount(), 2);
    // Two reads in total: the one at the start and one after the successful removal. The refused
    // and the dismissed attempts added none.
    QCOMPARE(m_f->server.count("/system/users"), 2);
    QCOMPARE(m_f->server.requestsTo("/system/users").last().query.value("page"), QStringLiteral("1"));
}

void TestSystemAdminPage::userEditorOptionsAndRoles()
{
    signIn();
    makePage();
    QTRY_VERIFY(m_page->rolesController()->loaded() && m_page->usersController()->loaded());
    // Passing no user opens the editor for a new one, as the title checked further down confirms.
    m_page->usersView()->openEditor(std::nullopt);
    UserEditorDialog *dialog = nullptr;
    QTRY_VERIFY((dialog = erpShownDialog<UserEditorDialog>()) != nullptr);
    QTRY_VERIFY(!dialog->optionsLoading());
    // Value 0 is dropped; positions that are not a list offer none.
    QCOMPARE(dialog->departmentOptions().size(), 1);
    // One more than the options, because the entry for "not assigned" comes first. For positions
    // that entry is the only one.
    QCOMPARE(dialog->departmentBox()->count(), 2);
    QCOMPARE(dialog->departmentBox()->itemText(0), QStringLiteral("未分配"));
    QCOMPARE(dialog->positionBox()->count(), 1);
    QVERIFY(!erpShownIn(dialog->noDepartmentsNote(), dialog));
    QCOMPARE(dialog->roleChips().size(), 3); // system roles included
    QVERIFY(!dialog->noRolesNote());
    QCOMPARE(dialog->titleLabel()->text(), QStringLiteral("新增用户"));
    dialog->cancelButton()->click();
    // The first dialog must be gone before the second part, where another editor is made.
    QTRY_VERIFY(!erpShownDialog<UserEditorDialog>());

    // No roles exist (a read that answered none): the note in place of the chips.
    m_optionsStatus = 500;
    m_roles = QJsonArray{};
    // The controller still holds the three roles read earlier, so emptying m_roles takes effect
    // only with this new read.
    ERP_AWAIT(m_page->rolesController()->loadOrJoin());
    QVERIFY(m_page->rolesController()->roles().isEmpty());
    // Made directly and not through the tab, so nothing else deletes it. The test does that itself
    // at the end.
    auto *bare =
        new UserEditorDialog(*m_f->api, *m_page->usersController(), *m_page->rolesController(), std::nullopt, m_page);
    bare->open();
    QTRY_VERIFY(!bare->optionsLoading());
    QVERIFY(bare->noRolesNote() && erpShownIn(bare->noRolesNote(), bare));
    QVERIFY(erpShownIn(bare->noDepartmentsNote(), bare));
    QCOMPARE(bare->departmentBox()->count(), 1);
    bare->reject();
    delete bare;
}

void TestSystemAdminPage::userEditorChecksAndKeepsARefusal()
{
    signIn();
    m_f->server.onJson("POST", "/users", QJsonObject{{"message", "手机号已被其他员工使用"}}, 422);
    makePage();
    QTRY_VERIFY(m_page->rolesController()->loaded());
    auto *dialog =
        new UserEditorDialog(*m_f->api, *m_page->usersController(), *m_page->rolesController(), std::nullopt, m_page);
    dialog->open();
    // Gives an empty text while the banner is hidden, so a message left in a hidden banner cannot
    // satisfy a check.
    const auto refusal = [dialog] { return dialog->banner()->isShowing() ? dialog->banner()->text() : QString(); };
    // Blanks alone count as no name. The checks then go on in order: once the name is filled in,
    // the email is missed, and after that the five-character password is refused.
    dialog->nameInput()->setText("   ");
    dialog->submitButton()->click();
    QCOMPARE(refusal(), QStringLiteral("请填写姓名"));
    dialog->nameInput()->setText("热依拉");
    dialog->phoneInput()->setText("13899110003");
    dialog->submitButton()->click();
    QCOMPARE(refusal(), QStringLiteral("请填写邮箱"));
    dialog->emailInput()->setText("r@x.cn");
    dialog->passwordInput()->setText("12345");
    dialog->submitButton()->click();
    QCOMPARE(refusal(), QStringLiteral("初始密码至少 6 位"));
    // The three refusals came from the dialog itself: nothing has been sent to the server so far.
    QCOMPARE(m_f->server.count("/users"), 0);

    dialog->passwordInput()->setText("      "); // six blanks, sent as typed
    dialog->roleChips().at(1)->click();
    dialog->statusRow()->toggle()->setChecked(false);
    dialog->submitButton()->click();
    QTRY_COMPARE(refusal(), QStringLiteral("手机号已被其他员工使用"));
    QVERIFY(dialog->isVisible());
    QCOMPARE(dialog->nameInput()->text(), QStringLiteral("热依拉"));
    const QJsonObject sent = m_f->server.requestsTo("/users", "POST").value(0).json();
    QCOMPARE(sent.value("password").toString(), QStringLiteral("      "));
    QCOMPARE(sent.value("status"), QJsonValue(false));
    // Chip 1 belongs to the second role in the list, whose id is 3. The body carries ids, not
    // positions.
    QCOMPARE(sent.value("roles").toArray(), (QJsonArray{3}));
    // A default QJsonValue is null, while a missing key reads as undefined and would not be equal.
    // The key therefore has to be sent, with null for no department.
    QCOMPARE(sent.value("department_id"), QJsonValue());
    dialog->reject();
    delete dialog;

    // An edited user: an empty password is not sent, five characters are refused.
    m_f->server.onJson("PUT", "/users/2", QJsonObject{{"message", "ok"}});
    SystemUser existing = m_page->usersController()->at(1);
    auto *edit =
        new UserEditorDialog(*m_f->api, *m_page->usersController(), *m_page->rolesController(), existing, m_page);
    edit->open();
    edit->emailInput()->setText("g@x.cn");
    edit->passwordInput()->setText("abcde");
    edit->submitButton()->click();
    QCOMPARE(edit->banner()->text(), QStringLiteral("新密码至少 6 位，或留空表示不修改"));
    edit->passwordInput()->clear();
    // The spy is connected before the click, so the signal cannot be missed. It also shows that
    // the dialog closes itself once the save succeeds.
    QSignalSpy finished(edit, &QDialog::finished);
    edit->submitButton()->click();
    QTRY_COMPARE(finished.size(), 1);
    QCOMPARE(edit->result(), int(QDialog::Accepted));
    // The key must be absent altogether: an empty string sent along would be a value for the
    // password.
    QVERIFY(!m_f->server.requestsTo("/users/2", "PUT").value(0).json().contains("password"));
    delete edit;
}

void TestSystemAdminPage::userEditorSaysRolesThatDidNotRead()
{
    signIn();
    // Set before the page is made, so the very first read of the roles is refused.
    m_rolesStatus = 403;
    m_f->server.onJson("PUT", "/users/1", QJsonObject{{"message", "ok"}});
    makePage();
    QTRY_VERIFY(m_page->usersController()->loaded() && m_page->rolesController()->error().has_value());
    m_page->usersView()->openEditor(m_page->usersController()->at(0));
    UserEditorDialog *dialog = nullptr;
    QTRY_VERIFY((dialog = erpShownDialog<UserEditorDialog>()) != nullptr);
    // A refused read is no "no roles exist", and points at no page the user may not see.
    QVERIFY(!dialog->noRolesNote());
    QVERIFY(dialog->roleChips().isEmpty());
    QVERIFY(dialog->rolesUnreadNote() && erpShownIn(dialog->rolesUnreadNote(), dialog));
    QCOMPARE(dialog->rolesUnreadNote()->text(),
             QStringLiteral("角色列表未能读取：没有查看角色的权限（保存时保留该用户现有的角色）"));
    QVERIFY(dialog->rolesRetryButton() && erpShownIn(dialog->rolesRetryButton(), dialog));
    // A save keeps the user's roles as they are.
    QSignalSpy finished(dialog, &QDialog::finished);
    dialog->submitButton()->click();
    QTRY_COMPARE(finished.size(), 1);
    QCOMPARE(m_f->server.requestsTo("/users/1", "PUT").value(0).json().value("roles").toArray(), (QJsonArray{1}));
    QTRY_VERIFY(!erpShownDialog<UserEditorDialog>()); // the tab's ask deletes it

    // "重试" reads the roles again; once they read, the chips stand in the note's place, the user's own checked.
    m_page->usersView()->openEditor(m_page->usersController()->at(0));
    QTRY_VERIFY((dialog = erpShownDialog<UserEditorDialog>()) != nullptr);
    QVERIFY(dialog->rolesRetryButton());
    // Switched back only after the dialog is up with its retry button, so the read started by the
    // click is the first one that can succeed.
    m_rolesStatus = 200;
    QTest::mouseClick(dialog->rolesRetryButton(), Qt::LeftButton);
    QTRY_COMPARE(dialog->roleChips().size(), 3);
    QVERIFY(!dialog->rolesUnreadNote() && !dialog->noRolesNote());
    // Role 1 is the user's own and comes first in the list. The second chip stays unchecked, so
    // the retry did not simply check everything.
    QVERIFY(dialog->roleChips().at(0)->isChecked());
    QVERIFY(!dialog->roleChips().at(1)->isChecked());
    dialog->reject();
}

void TestSystemAdminPage::userKeepsADepartmentNoLongerOffered_data()
{
    // Both rows expect the same result. Either the options arrive without department 9, or they do
    // not arrive at all.
    QTest::addColumn<int>("optionsStatus");
    QTest::newRow("options without it") << 200;
    QTest::newRow("options failed") << 500;
}

void TestSystemAdminPage::userKeepsADepartmentNoLongerOffered()
{
    QFETCH(int, optionsStatus);
    signIn();
    m_optionsStatus = optionsStatus;
    // Department 9 is not among the offered ones, where 3 is the only usable value, so its name
    // can come only from the user's row.
    m_users.rows = {user(5, "帕提古丽", true, {}, QJsonObject{{"id", 9}, {"name", "南门临时店"}})};
    m_f->server.onJson("PUT", "/users/5", QJsonObject{{"message", "ok"}});
    makePage();
    QTRY_COMPARE(m_page->usersView()->table()->rowCount(), 1);
    auto *dialog = new UserEditorDialog(*m_f->api, *m_page->usersController(), *m_page->rolesController(),
                                        m_page->usersController()->at(0), m_page);
    dialog->open();
    QTRY_VERIFY(!dialog->optionsLoading());
    // Shown by the user's own name for it, and kept.
    QCOMPARE(dialog->departmentBox()->currentText(), QStringLiteral("南门临时店"));
    // value_or(0) turns "nothing chosen" into 0, which fails the comparison with 9 instead of
    // reading an empty optional.
    QCOMPARE(dialog->chosenDepartment().value_or(0), 9);
    QSignalSpy finished(dialog, &QDialog::finished);
    dialog->submitButton()->click();
    QTRY_COMPARE(finished.size(), 1);
    QCOMPARE(m_f->server.requestsTo("/users/5", "PUT").value(0).json().value("department_id").toInteger(), 9);
    delete dialog;

    // Choosing "未分配" is the user's own choice: then null is sent.
    auto *again = new UserEditorDialog(*m_f->api, *m_page->usersController(), *m_page->rolesController(),
                                       m_page->usersController()->at(0), m_page);
    again->open();
    QTRY_VERIFY(!again->optionsLoading());
    erpChoose(again->departmentBox(), 0);
    QSignalSpy done(again, &QDialog::finished);
    again->submitButton()->click();
    QTRY_COMPARE(done.size(), 1);
    // Index 1 is the second PUT in the log. The first one, from the dialog before, carried 9.
    QCOMPARE(m_f->server.requestsTo("/users/5", "PUT").value(1).json().value("department_id"), QJsonValue());
    delete again;
}

void TestSystemAdminPage::editorsConfirmInTheirTab()
{
    signIn();
    m_f->server.onJson("PUT", "/users/1", QJsonObject{{"message", "ok"}});
    // A single group with a single checked permission is enough for the role editor to become
    // ready.
    m_f->server.onJson(
        "GET", "/system/permissions",
        QJsonObject{{"data", QJsonObject{{"groups", QJsonArray{QJsonObject{{"key", "general"}}}},
                                         {"items", QJsonArray{QJsonObject{{"id", 1}, {"checked", true}}}}}}});
    m_f->server.onJson("POST", "/roles", QJsonObject{{"data", QJsonObject{{"id", 20}}}}, 201);
    makePage();
    QTRY_VERIFY(m_page->usersController()->loaded() && m_page->rolesController()->loaded());

    m_page->usersView()->openEditor(m_page->usersController()->at(0));
    UserEditorDialog *users = nullptr;
    QTRY_VERIFY((users = erpShownDialog<UserEditorDialog>()) != nullptr);
    QCOMPARE(users->chosenRoles(), (QList<qint64>{1}));
    users->submitButton()->click();
    QTRY_COMPARE(ToastProbe::lastText(m_page), QStringLiteral("用户已更新"));
    QTRY_VERIFY(!erpShownDialog<UserEditorDialog>());

    // A role the server keeps from editing opens no editor.
    m_page->rolesView()->openEditor(m_page->rolesController()->roles().at(0));
    QTest::qWait(50);
    QVERIFY(!erpShownDialog<RoleEditorDialog>());
    m_page->rolesView()->openEditor(std::nullopt);
    RoleEditorDialog *roles = nullptr;
    QTRY_VERIFY((roles = erpShownDialog<RoleEditorDialog>()) != nullptr);
    // Submitting is enabled only after a while, and click() on a disabled button does nothing, so
    // the wait has to come first.
    QTRY_VERIFY(roles->submitButton()->isEnabled());
    roles->nameInput()->setText(QStringLiteral("促销员"));
    roles->submitButton()->click();
    QTRY_COMPARE(ToastProbe::lastText(m_page), QStringLiteral("角色已创建"));
}

void TestSystemAdminPage::rolesTabFacesAndTable()
{
    signIn();
    // Replaces the default route before the page is made, so the first read fails. It answers
    // whatever m_rolesStatus says.
    m_f->server.on("GET", "/system/roles", [](const FakeRequest &) {
        return FakeResponse::json(QJsonObject{{"message", "x"}}, 503);
    });
    makePage(SystemAdminPage::rolesTab);
    SystemRolesTab *tab = m_page->rolesView();
    // No event loop has run since the page was made, so the read cannot have been answered and the
    // placeholder is still up.
    QCOMPARE(tab->face(), SystemRolesTab::Face::skeleton);
    QTRY_COMPARE(tab->face(), SystemRolesTab::Face::error);
    // The server's message was just "x". For a 503 a fixed text is shown in its place.
    QCOMPARE(tab->errorCard()->message(), QStringLiteral("服务暂时不可用，请稍后重试"));

    m_f->server.on("GET", "/system/roles", [this](const FakeRequest &) {
        return FakeResponse::json(QJsonObject{{"data", m_roles}});
    });
    erpChild<QPushButton>(tab->errorCard(), "erpErrorRetry")->click();
    QTRY_COMPARE(tab->face(), SystemRolesTab::Face::content);
    ErpDataTable<SystemRole> *table = tab->table();
    QCOMPARE(table->rowCount(), 3);
    // A system role has a mark after its display name, and its name is on the second line. The
    // third role has an empty name, so its cell has no second line.
    QCOMPARE(table->model()->index(0, 0).data().toString(), QStringLiteral("超级管理员 系统\nsuper_admin"));
    QCOMPARE(table->model()->index(2, 0).data().toString(), QStringLiteral("夜班"));
    QCOMPARE(table->model()->index(1, 2).data().toString(), QStringLiteral("—"));
    QCOMPARE(erpChild<ErpStatCard>(tab, "systemRoleTotal")->value(), QStringLiteral("3"));
    // Counts the roles that are not system ones: 2 of the 3.
    QCOMPARE(erpChild<ErpStatCard>(tab, "systemRoleCustom")->value(), QStringLiteral("2"));
    const ErpCell system = table->cellAt(0, SystemRolesTab::kActionColumn);
    QVERIFY(!system.actions.at(0).enabled); // can_edit false
    QVERIFY(!system.actions.at(1).enabled);
    QCOMPARE(system.actions.at(1).toolTip, QStringLiteral("系统内置角色不能删除"));
    // A disabled removal explains itself: here the 2 users of the role are the reason, while a
    // system role gives its own.
    QCOMPARE(table->cellAt(1, SystemRolesTab::kActionColumn).actions.at(1).toolTip,
             QStringLiteral("还有 2 个用户使用此角色"));
    QVERIFY(table->cellAt(2, SystemRolesTab::kActionColumn).actions.at(1).enabled);
    QCOMPARE(table->cellAt(2, SystemRolesTab::kActionColumn).actions.at(1).toolTip, QStringLiteral("删除"));

    auto *search = erpChild<QLineEdit>(tab, "systemRoleSearch");
    // Blanks around the text and letter case are ignored, so this finds "cashier". The row count
    // is right on the next line because the filtering works on the roles already read.
    search->setText(QStringLiteral(" CASH "));
    QCOMPARE(table->rowCount(), 1);
    search->setText(QStringLiteral("无此角色"));
    QVERIFY(erpShownIn(tab->emptyState(), tab));
    QCOMPARE(tab->emptyState()->title(), QStringLiteral("没有匹配的角色"));
    QCOMPARE(erpChild<ErpStatCard>(tab, "systemRoleTotal")->value(), QStringLiteral("3")); // all, not the filtered

    // A failed reload keeps the rows and says why.
    search->clear();
    m_f->server.onJson("GET", "/system/roles", QJsonObject{{"message", "x"}}, 503);
    ERP_AWAIT(m_page->rolesController()->load());
    QCOMPARE(tab->face(), SystemRolesTab::Face::content);
    QCOMPARE(table->rowCount(), 3);
    QCOMPARE(ToastProbe::lastText(m_page), QStringLiteral("服务暂时不可用，请稍后重试"));
    m_f->server.on("GET", "/system/roles", [this](const FakeRequest &) {
        return FakeResponse::json(QJsonObject{{"data", m_roles}});
    });

    // No roles at all, nothing typed.
    m_roles = QJsonArray{};
    ERP_AWAIT(m_page->rolesController()->load());
    QVERIFY(erpShownIn(tab->emptyState(), tab));
    QCOMPARE(erpChild<ErpStatCard>(tab, "systemRoleTotal")->value(), QStringLiteral("0"));

    // Read again, the empty list keeps its figures, search and note: no skeleton takes their place.
    FakeGate gate;
    m_f->server.on("GET", "/system/roles", [&gate](const FakeRequest &) {
        return FakeResponse::json(QJsonObject{{"data", QJsonArray{}}}).heldBy(&gate);
    });
    // A QCoro task starts running when it is called, so the controller is already loading on the
    // next line. It is kept in a variable so that it can be awaited after the gate opens.
    QCoro::Task<void> again = m_page->rolesController()->load();
    QVERIFY(m_page->rolesController()->loading());
    QCOMPARE(tab->face(), SystemRolesTab::Face::content);
    gate.open();
    // A task can only be moved, not copied, so it is handed over to the wait.
    ERP_AWAIT(std::move(again));
    QCOMPARE(tab->face(), SystemRolesTab::Face::content);
    // The route before this one refers to the local gate. Replacing it keeps the server, which
    // lives on until cleanup(), from holding a reference to something gone.
    m_f->server.on("GET", "/system/roles", [this](const FakeRequest &) {
        return FakeResponse::json(QJsonObject{{"data", m_roles}});
    });
}

void TestSystemAdminPage::roleRemoval()
{
    signIn();
    int deletes = 0;
    m_f->server.on("DELETE", "/roles/4", [this, &deletes](const FakeRequest &) {
        // The first removal is refused and the second goes through, so one route serves both
        // halves of the test.
        if (++deletes == 1)
            return FakeResponse::json(QJsonObject{{"message", "角色正在使用"}}, 422);
        m_roles.removeAt(2);
        return FakeResponse::json(QJsonObject{{"message", "已删除"}});
    });
    makePage(SystemAdminPage::rolesTab);
    SystemRolesTab *tab = m_page->rolesView();
    QTRY_COMPARE(tab->table()->rowCount(), 3);
    erpClickTableAction(tab->table(), 2, SystemRolesTab::kActionColumn, 1);
    ErpConfirmDialog *ask = waitForQuestion();
    QVERIFY(ask);
    QVERIFY(showsText(ask, QStringLiteral("删除这个角色？")));
    QCOMPARE(ask->messageLabel()->text(), QStringLiteral("将删除角色「夜班」。此操作不可撤销。"));
    ask->confirmButton()->click();
    QTRY_COMPARE(ToastProbe::lastText(m_page), QStringLiteral("角色正在使用"));
    QCOMPARE(tab->table()->rowCount(), 3);
    // A refused removal leaves the list alone and does not read it again. After the accepted one
    // the count goes to 2.
    QCOMPARE(m_f->server.count("/system/roles"), 1);

    erpClickTableAction(tab->table(), 2, SystemRolesTab::kActionColumn, 1);
    ask = waitForQuestion();
    QVERIFY(ask);
    ask->confirmButton()->click();
    QTRY_COMPARE(tab->table()->rowCount(), 2);
    QCOMPARE(m_f->server.count("/system/roles"), 2);
}

void TestSystemAdminPage::settingsTabFaces_data()
{
    // The expected face travels as an int, so the test data needs no registered type for the enum.
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("face");
    // An empty body stands for the default route from init(), which answers with two groups.
    QTest::newRow("groups") << 200 << QByteArray() << int(SystemSettingsTab::Face::content);
    QTest::newRow("failed") << 500 << QByteArray(R"({"message":"x"})") << int(SystemSettingsTab::Face::error);
    // Valid JSON whose groups are a number. It counts as nothing to show, not as a failure.
    QTest::newRow("unknown shape: empty")
        << 200 << QByteArray(R"({"data":{"groups":7}})") << int(SystemSettingsTab::Face::empty);
}

void TestSystemAdminPage::settingsTabFaces()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(int, face);
    signIn();
    if (!body.isEmpty())
        m_f->server.on("GET", "/system/settings", [status, body](const FakeRequest &) {
            return FakeResponse::raw(body, "application/json", status);
        });
    makePage(SystemAdminPage::settingsTab);
    SystemSettingsTab *tab = m_page->settingsView();
    QCOMPARE(tab->face(), SystemSettingsTab::Face::skeleton);
    // Not loading is also true before the read has begun, so the request count is checked with it
    // to be sure that one was sent.
    QTRY_VERIFY(!m_page->settingsController()->loading() && m_f->server.count("/system/settings") >= 1);
    QTRY_COMPARE(int(tab->face()), face);
    // The remaining checks need groups on screen, so the failed and the empty rows end here.
    if (face != int(SystemSettingsTab::Face::content))
        return;
    QCOMPARE(tab->groupRows().size(), 2);
    // The server listed "pos" first, yet "general" is the first row: the page puts the groups in
    // an order of its own.
    QCOMPARE(tab->groupRows().at(0)->group().key, QStringLiteral("general"));
    QCOMPARE(tab->groupRows().at(1)->badgeText(), QStringLiteral("已改 1"));
    // The second line gives the number of settings and the group's key. The badge counts the
    // overridden ones, here receipt_copies alone, and stays empty for a group that has none.
    QCOMPARE(tab->groupRows().at(1)->secondLine(), QStringLiteral("2 项参数 · pos"));
    QVERIFY(tab->groupRows().at(0)->badgeText().isEmpty());
    // 2 settings in "pos" and 1 in "general" make 3.
    QCOMPARE(tab->totalCard()->value(), QStringLiteral("3"));
    QCOMPARE(tab->totalCard()->suffix(), QStringLiteral("2 个分组"));
    QCOMPARE(tab->overriddenCard()->value(), QStringLiteral("1"));
    QCOMPARE(tab->overriddenCard()->accent(), QColor::fromRgba(0xFF0369A1));

    // A failed reload keeps the groups on screen.
    m_f->server.onJson("GET", "/system/settings", QJsonObject{{"message", "x"}}, 500);
    // ERP_AWAIT returns once the reload is over, so the face and the toast can be compared at once
    // without polling.
    ERP_AWAIT(m_page->settingsController()->load());
    QCOMPARE(tab->face(), SystemSettingsTab::Face::content);
    QCOMPARE(tab->groupRows().size(), 2);
    QCOMPARE(ToastProbe::lastText(m_page), QStringLiteral("服务暂时不可用，请稍后重试"));
}

void TestSystemAdminPage::settingsGroupOpensAndConfirms()
{
    signIn();
    m_f->server.on("POST", "/system/settings", [this](const FakeRequest &) {
        return FakeResponse::json(QJsonObject{{"message", "ok"}});
    });
    makePage(SystemAdminPage::settingsTab);
    SystemSettingsTab *tab = m_page->settingsView();
    QTRY_COMPARE(tab->groupRows().size(), 2);
    // Row 1 is the "pos" group. Its page is then searched for below the window and not below the
    // tab, since it opens over the whole page.
    tab->groupRows().at(1)->click();
    SettingsGroupPage *page = nullptr;
    QTRY_VERIFY((page = m_window->findChild<SettingsGroupPage *>()) != nullptr && page->isVisible());
    QCOMPARE(erpChild<QLabel>(page, "settingsGroupTitle")->text(), QStringLiteral("收银设置"));
    // The stored value is 2, so typing 3 makes a real change to save.
    page->inputOf("receipt_copies")->setText("3");
    page->saveButton()->click();
    QTRY_COMPARE(ToastProbe::lastText(m_page), QStringLiteral("收银设置 已保存"));
    // A successful save closes the page as well: no route is left over the window by the time the
    // toast is read.
    QCOMPARE(ErpPageRoute::routesOver(m_window.get()).size(), 0);

    // Left without a change: no snack bar.
    m_f->toasts(); // (the fixture's own window is not this one)
    // The toast of the save is still the last one. Showing an empty one for a millisecond clears
    // it, so a text found after leaving the second group could only be new.
    ErpToastHost::of(m_page)->showSnack(QString(), {.duration = std::chrono::milliseconds(1)});
    QTRY_VERIFY(ToastProbe::lastText(m_page).isEmpty());
    tab->groupRows().at(0)->click();
    QTRY_VERIFY(ErpPageRoute::routesOver(m_window.get()).size() == 1);
    ErpPageRoute::routesOver(m_window.get()).at(0)->backButton()->click();
    QTRY_COMPARE(ErpPageRoute::routesOver(m_window.get()).size(), 0);
    // Gives a late toast time to appear before its absence is checked.
    QTest::qWait(50);
    QVERIFY(ToastProbe::lastText(m_page).isEmpty());
}

// The test class is declared in this source file and not in a header, so the code moc generates
// for it has to be included at the end.
QTEST_MAIN(TestSystemAdminPage)
#include "tst_system_admin_page.moc"
