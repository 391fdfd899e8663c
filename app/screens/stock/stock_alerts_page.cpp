/*
 * Shows the stock alerts in three tabs and loads the lists behind them as far as the session
 * allows. The page owns one controller per tab and hands it to the tab's widgets, which are made
 * later. applyAccess() is the centre: run at construction, after the first event loop turn and on
 * every session change, it reads the grants, picks and hides tabs and starts lists not yet
 * started. Each change of a list leads to rebuild(), which renews the tab titles and the refresh
 * button.
 */
#include "stock_alerts_page.h"

#include "app/screens/list/list_page_parts.h"
#include "app/screens/shared/nav_registry.h"
#include "app/screens/stock/alert_rules_tab.h"
#include "app/screens/stock/expiry_tab.h"
#include "app/screens/stock/low_stock_tab.h"
#include "app/state/stock/alert_rule_list_controller.h"
#include "app/state/stock/expiry_controller.h"
#include "app/state/stock/low_stock_controller.h"
#include "erp_core/state/erp_session.h"
#include "erp_ui/components/erp_tab_view.h"
#include "erp_ui/tokens/erp_style.h"

#include <QPushButton>
#include <QTabBar>
#include <QTimer>
#include <QVBoxLayout>

StockAlertsPage::StockAlertsPage(ErpApiClient &api, ErpSession &session, int initialTab, QWidget *parent)
    : ErpPage(QStringLiteral("库存预警"), QStringLiteral("库存管理"), parent)
    , m_session(session)
    , m_low(new LowStockController(api, this))
    , m_expiry(new ExpiryController(api, this))
    , m_rules(new AlertRuleListController(api, this))
{
    setObjectName(QStringLiteral("stockAlertsPage"));
    setBreadcrumbs({QStringLiteral("首页"), QStringLiteral("库存管理"), QStringLiteral("预警与效期")});

    m_refresh = list_parts::refreshButton(QStringLiteral("stockAlertRefresh"), this, ListLook::stock);
    connect(m_refresh, &QPushButton::clicked, this, &StockAlertsPage::refreshAll);
    setActions({m_refresh});

    m_tabs = new ErpTabView(QStringLiteral("stockAlert"), this);
    // Each tab's widgets are made when it is first opened; its list is the page's and loads at once.
    m_tabs->addTab(QString(), [this] { return new LowStockTab(*m_low); });
    m_tabs->addTab(QString(), [this] { return new ExpiryTab(*m_expiry); });
    // The factory runs after the constructor may have returned, so it carries a pointer of its own
    // instead of a reference to the parameter.
    ErpApiClient *client = &api;
    m_tabs->addTab(QString(), [this, client] { return new AlertRulesTab(*client, *m_rules); });
    m_tabs->setCurrentIndex(clampTab(initialTab));
    // The tabs stand in the page's toolbar, above the body that scrolls, as plain tabs.
    m_tabBar = m_tabs->tabBar();
    m_tabBar->setDocumentMode(false);
    m_tabBar->setUsesScrollButtons(false);
    setToolbar(m_tabBar);
    setBody(m_tabs);
    setBodyScrollsWhenShort(true);

    for (int i = 0; i < kTabCount; ++i)
        connect(listOf(i), &PaginatedListBase::changed, this, &StockAlertsPage::rebuild);
    connect(&m_session, &ErpSession::changed, this, &StockAlertsPage::applyAccess);
    // This first call only settles which tabs show; m_loadsAllowed is still false, so no list is
    // read until the timer below calls again.
    applyAccess();
    // Every page the shell creates loads at once, shown or not; the lists start after the first turn.
    QTimer::singleShot(0, this, [this] {
        m_loadsAllowed = true;
        applyAccess();
    });
}

// The controllers are children of the page and are deleted later by the QObject base, so they are
// still alive to be disposed of here.
StockAlertsPage::~StockAlertsPage()
{
    m_low->dispose();
    m_expiry->dispose();
    m_rules->dispose();
}

QWidget *StockAlertsPage::tabView(Tab tab)
{
    return m_tabs->view(tab);
}

int StockAlertsPage::clampTab(int tab)
{
    return ErpTabView::clamp(tab, kTabCount);
}

QString StockAlertsPage::menuKeyOf(Tab tab)
{
    switch (tab) {
    case lowTab: return QStringLiteral("stock.low");
    case expiryTab: return QStringLiteral("stock.expiry");
    case rulesTab: break;
    }
    return QStringLiteral("stock.alertRules");
}

PaginatedListBase *StockAlertsPage::listOf(int tab) const
{
    // The signature takes an int for the loops over kTabCount; any value other than the first two
    // tabs gives the rules list.
    switch (tab) {
    case lowTab: return m_low;
    case expiryTab: return m_expiry;
    default: return m_rules;
    }
}

void StockAlertsPage::applyAccess()
{
    for (int i = 0; i < kTabCount; ++i)
        m_granted[i] = quarnMenuGrants(m_session, menuKeyOf(Tab(i)));
    // A tab that is not granted is never the one shown: the first granted one stands in.
    if (!m_granted[m_tabBar->currentIndex()])
        for (int i = 0; i < kTabCount; ++i)
            if (m_granted[i]) {
                // Moved before the tabs are hidden, since QTabBar would pick a neighbour itself
                // when its current tab disappears. If only expiry is granted while tab 0 is
                // current, this selects 1.
                m_tabBar->setCurrentIndex(i);
                break;
            }
    for (int i = 0; i < kTabCount; ++i)
        m_tabBar->setTabVisible(i, m_granted[i]);
    if (m_loadsAllowed)
        for (int i = 0; i < kTabCount; ++i)
            if (m_granted[i] && !m_started[i]) {
                // Set before load(), so a nested call cannot start the list twice. It is never
                // reset: a grant withdrawn and given back does not load again here.
                m_started[i] = true;
                listOf(i)->load();
            }
    rebuild();
}

void StockAlertsPage::rebuild()
{
    bool loading = false;
    // Lists without a grant are left out, so they cannot hold the refresh button disabled.
    for (int i = 0; i < kTabCount; ++i)
        loading = loading || (m_granted[i] && listOf(i)->loading());
    m_refresh->setEnabled(!loading);

    m_tabBar->setTabText(lowTab, m_low->loaded() ? QStringLiteral("库存不足（%1）").arg(m_low->total())
                                                 : QStringLiteral("库存不足"));
    const ExpirySummary s = m_expiry->summary();
    // The figure joins both groups: 3 batches near expiry and 2 expired show as 5.
    m_tabBar->setTabText(expiryTab, s.hasAlert() ? QStringLiteral("临期效期（%1）").arg(s.nearExpiry + s.expired)
                                                 : QStringLiteral("临期效期"));
    m_tabBar->setTabText(rulesTab, QStringLiteral("预警规则"));
}

// Lists that are already loading are passed over, as are those without a grant.
void StockAlertsPage::refreshAll()
{
    for (int i = 0; i < kTabCount; ++i)
        if (m_granted[i] && !listOf(i)->loading())
            listOf(i)->refresh();
}
