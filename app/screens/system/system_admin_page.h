#pragma once

#include "erp_ui/layout/erp_page.h"

#include <array>

class ErpApiClient;
class ErpEmptyState;
class ErpSession;
class ErpTabView;
class RoleController;
class SettingsController;
class SystemRolesTab;
class SystemSettingsTab;
class SystemUserListController;
class SystemUsersTab;

// "system.users", "system.roles", "system.settings": the administration page with the staff accounts, the roles
// and their permissions, and the business's settings by group. The shell creates one page per entry, each with its
// own controllers; they differ only in the tab shown first. A tab is shown and read only while the session grants
// its own entry; the roles are also read for the users tab, whose editor offers them.
class SystemAdminPage : public ErpPage
{
    Q_OBJECT
public:
    enum Tab { usersTab = 0, rolesTab = 1, settingsTab = 2 };
    static constexpr int kTabCount = 3;

    SystemAdminPage(ErpApiClient &api, ErpSession &session, int initialTab, QWidget *parent = nullptr);
    ~SystemAdminPage() override;

    static int clampTab(int tab);
    static QString menuKeyOf(Tab tab);

    SystemUserListController *usersController() const { return m_users; }
    RoleController *rolesController() const { return m_roles; }
    SettingsController *settingsController() const { return m_settings; }
    ErpTabView *tabs() const { return m_tabs; }
    // A tab's view, made now when its tab has not been shown yet.
    SystemUsersTab *usersView() const;
    SystemRolesTab *rolesView() const;
    SystemSettingsTab *settingsView() const;
    bool isTabShown(Tab tab) const { return m_granted[tab]; }

private:
    void applyAccess();

    ErpSession &m_session;
    SystemUserListController *m_users;
    RoleController *m_roles;
    SettingsController *m_settings;
    ErpTabView *m_tabs = nullptr;
    ErpEmptyState *m_noAccess = nullptr;
    QWidget *m_refresh = nullptr; // with no tab granted there is nothing to read
    std::array<bool, kTabCount> m_granted{};
    bool m_loadsAllowed = false;
    bool m_usersStarted = false;
    bool m_rolesStarted = false;
    bool m_settingsStarted = false;
};
