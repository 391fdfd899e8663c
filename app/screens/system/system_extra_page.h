#pragma once

#include "erp_ui/layout/erp_page.h"

#include <array>

class BackupController;
class BackupsTab;
class DepartmentController;
class DepartmentsTab;
class ErpApiClient;
class ErpEmptyState;
class ErpSession;
class ErpTabView;
class OperationLogController;
class OperationLogsTab;
class PrintTemplateController;
class PrintTemplatesTab;

// "system.logs", "system.departments", "system.print", "system.backups": the second administration page, with the
// operation log, the departments, the print templates and the backups. The shell creates one page per entry, each
// with its own controllers; they differ only in the tab shown first. A tab is shown only while the session grants
// its own entry; it is built and its list read when it is first shown, not before.
class SystemExtraPage : public ErpPage
{
    Q_OBJECT
public:
    enum Tab { logsTab = 0, departmentsTab = 1, printTab = 2, backupsTab = 3 };
    static constexpr int kTabCount = 4;

    SystemExtraPage(ErpApiClient &api, ErpSession &session, int initialTab, QWidget *parent = nullptr);
    ~SystemExtraPage() override;

    static int clampTab(int tab);
    static QString menuKeyOf(Tab tab);

    OperationLogController *logsController() const { return m_logs; }
    DepartmentController *departmentsController() const { return m_depts; }
    PrintTemplateController *printController() const { return m_prints; }
    BackupController *backupsController() const { return m_backups; }
    ErpTabView *tabs() const { return m_tabs; }
    // The views, none until their tab has been shown.
    OperationLogsTab *logsView() const { return m_logsView; }
    DepartmentsTab *departmentsView() const { return m_deptsView; }
    PrintTemplatesTab *printView() const { return m_printView; }
    BackupsTab *backupsView() const { return m_backupsView; }
    bool isTabShown(Tab tab) const { return m_granted[tab]; }
    // Shows a tab (when granted), as the tab bar does.
    void showTab(Tab tab);

private:
    void applyAccess();
    void onTabChanged(int index);
    void ensureView(int index);
    // Reads the list of a tab on its showing: the log until it has loaded once, the others while they hold nothing.
    void loadTab(int index);

    ErpApiClient &m_api;
    ErpSession &m_session;
    OperationLogController *m_logs;
    DepartmentController *m_depts;
    PrintTemplateController *m_prints;
    BackupController *m_backups;
    ErpTabView *m_tabs = nullptr;
    std::array<QWidget *, kTabCount> m_slots{};
    OperationLogsTab *m_logsView = nullptr;
    DepartmentsTab *m_deptsView = nullptr;
    PrintTemplatesTab *m_printView = nullptr;
    BackupsTab *m_backupsView = nullptr;
    ErpEmptyState *m_noAccess = nullptr;
    std::array<bool, kTabCount> m_granted{};
    bool m_loadsAllowed = false;
};
