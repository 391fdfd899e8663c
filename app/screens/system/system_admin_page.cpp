/*
 * Builds a three-tab administration page and turns the session's grants into visible tabs and
 * first reads. The page owns three controllers and lends them by reference to the tab views, which
 * are made later. Control runs through applyAccess: once in the constructor for visibility alone,
 * again after the first event loop turn when loading is allowed, and on each session change. The
 * started flags remember which controllers have been told to load, so a grant that arrives late
 * starts just what is still missing.
 */
#include "system_admin_page.h"

#include "app/screens/list/list_refresh_group.h"
#include "app/screens/shared/nav_registry.h"
#include "app/screens/system/system_roles_tab.h"
#include "app/screens/system/system_settings_tab.h"
#include "app/screens/system/system_users_tab.h"
#include "app/state/system/system_controllers.h"
#include "erp_core/state/erp_session.h"
#include "erp_ui/components/erp_empty_state.h"
#include "erp_ui/components/erp_tab_view.h"
#include "erp_ui/layout/erp_layout_util.h"
#include "erp_ui/tokens/erp_icons.h"

#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

SystemAdminPage::SystemAdminPage(ErpApiClient &api, ErpSession &session, int initialTab, QWidget *parent)
    : ErpPage(QStringLiteral("系统管理"), QStringLiteral("设置"), parent)
    , m_session(session)
    , m_users(new SystemUserListController(api, this))
    , m_roles(new RoleController(api, this))
    , m_settings(new SettingsController(api, this))
{
    setObjectName(QStringLiteral("systemAdminPage"));
    setBreadcrumbs({QStringLiteral("首页"), QStringLiteral("系统管理")});
    // "刷新" (and F5) reads the granted lists again, whichever tab is shown.
    auto *refresh = new ListRefreshGroup(QStringLiteral("systemRefresh"), this);
    // Each predicate reads its started flag at the time it is called, so a list granted later
    // counts from then on without being registered again.
    refresh->add(m_users, [this] { return m_usersStarted; });
    refresh->add(m_roles, [this] { return m_rolesStarted; });
    refresh->add(m_settings, [this] { return m_settingsStarted; });
    m_refresh = refresh->button();
    setActions({m_refresh});

    auto *body = new QWidget(this);
    auto *col = new QVBoxLayout(body);
    col->setContentsMargins(0, 12, 0, 0);
    col->setSpacing(0);
    m_tabs = new ErpTabView(QStringLiteral("system"), body);
    // A tab's view is made when it is first shown; its controller loads from the start all the same.
    m_tabs->addTab(QStringLiteral("用户管理"), [this, &api] { return new SystemUsersTab(api, *m_users, *m_roles); });
    // The users tab is given this same role controller, so both tabs work on one list of roles.
    m_tabs->addTab(QStringLiteral("角色权限"), [this] { return new SystemRolesTab(*m_roles); });
    m_tabs->addTab(QStringLiteral("系统设置"), [this] { return new SystemSettingsTab(*m_settings); });
    m_tabs->setCurrentIndex(clampTab(initialTab));
    col->addWidget(m_tabs, 1);
    m_noAccess = new ErpEmptyState(QStringLiteral("没有可用的系统管理功能"),
                                   QStringLiteral("当前账号没有用户、角色或系统设置的权限"),
                                   ErpIcons::icon(QStringLiteral("lock"), ErpTheme::semantic().textFaint, 40), body);
    m_noAccess->setObjectName(QStringLiteral("systemNoAccess"));
    m_noAccess->hide();
    col->addWidget(m_noAccess, 1);
    setBody(body);
    setBodyScrollsWhenShort(true);

    connect(&m_session, &ErpSession::changed, this, &SystemAdminPage::applyAccess);
    // m_loadsAllowed is still false here, so this call settles what is visible and starts no read.
    applyAccess();
    // Every page the shell creates loads at once, shown or not; the lists start after the first turn.
    QTimer::singleShot(0, this, [this] {
        m_loadsAllowed = true;
        applyAccess();
    });
}

SystemAdminPage::~SystemAdminPage()
{
    // The controllers are children of the page and are deleted by the QObject base after this
    // body, so they are disposed while they still exist.
    m_users->dispose();
    m_roles->dispose();
    m_settings->dispose();
}

SystemUsersTab *SystemAdminPage::usersView() const
{
    // The cast relies on the tabs having been added in the order of the Tab enum: index 0 was
    // given the factory that makes a SystemUsersTab.
    return static_cast<SystemUsersTab *>(m_tabs->view(usersTab));
}

SystemRolesTab *SystemAdminPage::rolesView() const
{
    return static_cast<SystemRolesTab *>(m_tabs->view(rolesTab));
}

SystemSettingsTab *SystemAdminPage::settingsView() const
{
    return static_cast<SystemSettingsTab *>(m_tabs->view(settingsTab));
}

int SystemAdminPage::clampTab(int tab)
{
    // An index outside the tabs goes to the nearest end: -1 gives 0 and 7 gives 2.
    return std::clamp(tab, 0, kTabCount - 1);
}

QString SystemAdminPage::menuKeyOf(Tab tab)
{
    // settingsTab leaves the switch for the last return, which gives every path a value.
    switch (tab) {
    case usersTab: return QStringLiteral("system.users");
    case rolesTab: return QStringLiteral("system.roles");
    case settingsTab: break;
    }
    return QStringLiteral("system.settings");
}

void SystemAdminPage::applyAccess()
{
    for (int i = 0; i < kTabCount; ++i)
        m_granted[i] = quarnMenuGrants(m_session, menuKeyOf(Tab(i)));
    const bool any = m_tabs->setTabsShown(m_granted);
    erpSetShown(m_tabs, any);
    erpSetShown(m_noAccess, !any);
    erpSetShown(m_refresh, any);
    if (!m_loadsAllowed)
        return;
    if (m_granted[usersTab] && !m_usersStarted) {
        // The flag is set before load() and is not cleared again, so a session change during the
        // read, or a grant withdrawn and given back, starts no second first read.
        m_usersStarted = true;
        m_users->load();
    }
    // The users tab's editor offers the roles, so they are read for either tab.
    if ((m_granted[usersTab] || m_granted[rolesTab]) && !m_rolesStarted) {
        m_rolesStarted = true;
        m_roles->load();
    }
    if (m_granted[settingsTab] && !m_settingsStarted) {
        m_settingsStarted = true;
        m_settings->load();
    }
}
