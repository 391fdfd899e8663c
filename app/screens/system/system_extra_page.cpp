/*
 * Builds a four-tab administration page whose views and lists come into being tab by tab. Each tab
 * starts as an empty slot; ensureView puts the real view into it, and loadTab asks the matching
 * controller to read. Both check m_granted, which applyAccess fills from the session, so
 * applyAccess has to run before them. A tab change runs ensureView and then loadTab, while the
 * constructor does the same for the starting tab but holds the read back until the first event
 * loop turn.
 */
#include "system_extra_page.h"

#include "app/screens/shared/nav_registry.h"
#include "app/screens/system/backups_tab.h"
#include "app/screens/system/departments_tab.h"
#include "app/screens/system/operation_logs_tab.h"
#include "app/screens/system/print_templates_tab.h"
#include "app/state/system/system_extra_controllers.h"
#include "erp_core/state/erp_session.h"
#include "erp_ui/components/erp_empty_state.h"
#include "erp_ui/components/erp_tab_view.h"
#include "erp_ui/tokens/erp_icons.h"
#include "erp_ui/tokens/erp_theme.h"

#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

SystemExtraPage::SystemExtraPage(ErpApiClient &api, ErpSession &session, int initialTab, QWidget *parent)
    : ErpPage(QStringLiteral("系统管理"), QStringLiteral("运维与配置"), parent)
    , m_api(api)
    , m_session(session)
    , m_logs(new OperationLogController(api, this))
    , m_depts(new DepartmentController(api, this))
    , m_prints(new PrintTemplateController(api, this))
    , m_backups(new BackupController(api, this))
{
    setObjectName(QStringLiteral("systemExtraPage"));
    setBreadcrumbs({QStringLiteral("首页"), QStringLiteral("系统管理")});

    auto *body = new QWidget(this);
    auto *col = new QVBoxLayout(body);
    col->setContentsMargins(0, 8, 0, 0);
    col->setSpacing(0);
    m_tabs = new ErpTabView(QStringLiteral("systemExtra"), body);
    const QStringList labels{QStringLiteral("操作日志"), QStringLiteral("部门"), QStringLiteral("打印模板"),
                             QStringLiteral("数据备份")};
    // Labels, slots, grants and tabs share one index, the value of the Tab enum, so the order of
    // the labels above must follow that enum.
    for (int i = 0; i < kTabCount; ++i) {
        auto *slot = new QWidget;
        auto *slotCol = new QVBoxLayout(slot);
        slotCol->setContentsMargins(0, 12, 0, 0);
        m_slots[i] = slot;
        m_tabs->addTab(labels[i], slot);
    }
    // This comes before currentChanged is connected, so it does not reach onTabChanged; the
    // constructor builds the starting view itself further down.
    m_tabs->setCurrentIndex(clampTab(initialTab));
    col->addWidget(m_tabs, 1);
    m_noAccess = new ErpEmptyState(QStringLiteral("没有可用的运维功能"),
                                   QStringLiteral("当前账号没有操作日志、部门、打印模板或数据备份的权限"),
                                   ErpIcons::icon(QStringLiteral("lock"), ErpTheme::semantic().textFaint, 40), body);
    m_noAccess->setObjectName(QStringLiteral("systemExtraNoAccess"));
    m_noAccess->hide();
    col->addWidget(m_noAccess, 1);
    setBody(body);
    setBodyScrollsWhenShort(true);

    connect(&m_session, &ErpSession::changed, this, &SystemExtraPage::applyAccess);
    connect(m_tabs, &ErpTabView::currentChanged, this, &SystemExtraPage::onTabChanged);
    applyAccess();
    // The grants must be known by now, since ensureView passes over a tab that is not granted.
    ensureView(m_tabs->currentIndex());
    // Only the tab shown first reads its list, after the first turn; the others read theirs when first shown.
    QTimer::singleShot(0, this, [this] {
        m_loadsAllowed = true;
        loadTab(m_tabs->currentIndex());
    });
}

SystemExtraPage::~SystemExtraPage()
{
    // The controllers are deleted as children after this body, so dispose() still reaches living
    // objects.
    m_logs->dispose();
    m_depts->dispose();
    m_prints->dispose();
    m_backups->dispose();
}

int SystemExtraPage::clampTab(int tab)
{
    // With four tabs the range is 0 to 3: 9 becomes 3 and -1 becomes 0.
    return std::clamp(tab, 0, kTabCount - 1);
}

QString SystemExtraPage::menuKeyOf(Tab tab)
{
    switch (tab) {
    case logsTab: return QStringLiteral("system.logs");
    case departmentsTab: return QStringLiteral("system.departments");
    case printTab: return QStringLiteral("system.print");
    case backupsTab: break;
    }
    return QStringLiteral("system.backups");
}

void SystemExtraPage::showTab(Tab tab)
{
    // The change goes through the tab view, so its currentChanged signal brings about the same
    // building and reading as a click.
    m_tabs->setCurrentIndex(tab);
}

void SystemExtraPage::applyAccess()
{
    // This settles visibility and the grants only; views and reads are left to ensureView and
    // loadTab.
    for (int i = 0; i < kTabCount; ++i)
        m_granted[i] = quarnMenuGrants(m_session, menuKeyOf(Tab(i)));
    const bool any = m_tabs->setTabsShown(m_granted);
    m_tabs->setVisible(any);
    m_noAccess->setVisible(!any);
}

void SystemExtraPage::onTabChanged(int index)
{
    ensureView(index);
    loadTab(index);
}

void SystemExtraPage::ensureView(int index)
{
    // The range check comes first because the index is used on m_granted, and a tab view may
    // report -1 when it has no current tab.
    if (index < 0 || index >= kTabCount || !m_granted[index])
        return;
    // Stays null when the tab's view already exists, so a view is put into its slot once and is
    // kept on later visits.
    QWidget *view = nullptr;
    switch (Tab(index)) {
    case logsTab:
        if (!m_logsView)
            view = m_logsView = new OperationLogsTab(*m_logs);
        break;
    case departmentsTab:
        if (!m_deptsView)
            view = m_deptsView = new DepartmentsTab(*m_depts);
        break;
    case printTab:
        if (!m_printView)
            view = m_printView = new PrintTemplatesTab(*m_prints);
        break;
    case backupsTab:
        if (!m_backupsView)
            view = m_backupsView = new BackupsTab(*m_backups);
        break;
    }
    if (view)
        m_slots[index]->layout()->addWidget(view);
}

void SystemExtraPage::loadTab(int index)
{
    if (!m_loadsAllowed || index < 0 || index >= kTabCount || !m_granted[index])
        return;
    switch (Tab(index)) {
    case logsTab:
        // The log is judged by its load state, so a log that was read and came back empty is not
        // read again.
        if (!m_logs->loaded() && !m_logs->loading())
            m_logs->load();
        break;
    case departmentsTab:
        // Here the held rows decide: a department list that came back empty is read again on the
        // next showing, while one holding 5 rows is left as it is. The two cases below work the
        // same way.
        if (m_depts->heldCount() == 0)
            m_depts->load();
        break;
    case printTab:
        if (m_prints->heldCount() == 0)
            m_prints->load();
        break;
    case backupsTab:
        if (m_backups->heldCount() == 0)
            m_backups->load();
        break;
    }
}
