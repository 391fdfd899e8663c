#include "stock_alerts_page.h"

#include "app/screens/nav_registry.h"
#include "app/screens/stock/alert_rules_tab.h"
#include "app/screens/stock/expiry_tab.h"
#include "app/screens/stock/low_stock_tab.h"
#include "app/state/alert_rule_list_controller.h"
#include "app/state/expiry_controller.h"
#include "app/state/low_stock_controller.h"
#include "erp_core/state/erp_session.h"
#include "erp_ui/components/erp_view_stack.h"
#include "erp_ui/tokens/erp_style.h"

#include <QPushButton>
#include <QTabBar>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

StockAlertsPage::StockAlertsPage(ErpApiClient &api, ErpSession &session, int initialTab, QWidget *parent)
    : ErpPage(QStringLiteral("库存预警"), QStringLiteral("库存管理"), parent)
    , m_session(session)
    , m_low(new LowStockController(api, this))
    , m_expiry(new ExpiryController(api, this))
    , m_rules(new AlertRuleListController(api, this))
{
    setObjectName(QStringLiteral("stockAlertsPage"));
    setBreadcrumbs({QStringLiteral("首页"), QStringLiteral("库存管理"), QStringLiteral("预警与效期")});

    m_refresh = erpButton(QStringLiteral("刷新"), QStringLiteral("refresh"), ErpButtonKind::outlined, this);
    m_refresh->setObjectName(QStringLiteral("stockAlertRefresh"));
    connect(m_refresh, &QPushButton::clicked, this, &StockAlertsPage::refreshAll);
    setActions({m_refresh});

    m_tabBar = new QTabBar(this);
    m_tabBar->setObjectName(QStringLiteral("stockAlertTabs"));
    m_tabBar->setExpanding(false);
    m_tabBar->setUsesScrollButtons(false);
    for (int i = 0; i < kTabCount; ++i)
        m_tabBar->addTab(QString());
    setToolbar(m_tabBar);

    m_stack = new ErpViewStack(this);
    m_stack->addView([this] { return new LowStockTab(*m_low); });
    m_stack->addView([this] { return new ExpiryTab(*m_expiry); });
    ErpApiClient *client = &api;
    m_stack->addView([this, client] { return new AlertRulesTab(*client, *m_rules); });
    setBody(m_stack);
    setBodyScrollsWhenShort(true);

    const int first = clampTab(initialTab);
    m_tabBar->setCurrentIndex(first);
    m_stack->setCurrentIndex(first);
    connect(m_tabBar, &QTabBar::currentChanged, m_stack, &ErpViewStack::setCurrentIndex);

    for (int i = 0; i < kTabCount; ++i)
        connect(listOf(i), &PaginatedListBase::changed, this, &StockAlertsPage::rebuild);
    connect(&m_session, &ErpSession::changed, this, &StockAlertsPage::applyAccess);
    applyAccess();
    // Every page the shell creates loads at once, shown or not; the lists start after the first turn.
    QTimer::singleShot(0, this, [this] {
        m_loadsAllowed = true;
        applyAccess();
    });
}

StockAlertsPage::~StockAlertsPage()
{
    m_low->dispose();
    m_expiry->dispose();
    m_rules->dispose();
}

QWidget *StockAlertsPage::tabView(Tab tab)
{
    return m_stack->view(tab);
}

int StockAlertsPage::clampTab(int tab)
{
    return std::clamp(tab, 0, kTabCount - 1);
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
                m_tabBar->setCurrentIndex(i);
                break;
            }
    for (int i = 0; i < kTabCount; ++i)
        m_tabBar->setTabVisible(i, m_granted[i]);
    if (m_loadsAllowed)
        for (int i = 0; i < kTabCount; ++i)
            if (m_granted[i] && !m_started[i]) {
                m_started[i] = true;
                listOf(i)->load();
            }
    rebuild();
}

void StockAlertsPage::rebuild()
{
    bool loading = false;
    for (int i = 0; i < kTabCount; ++i)
        loading = loading || (m_granted[i] && listOf(i)->loading());
    m_refresh->setEnabled(!loading);

    m_tabBar->setTabText(lowTab, m_low->loaded() ? QStringLiteral("库存不足（%1）").arg(m_low->total())
                                                 : QStringLiteral("库存不足"));
    const ExpirySummary s = m_expiry->summary();
    m_tabBar->setTabText(expiryTab, s.hasAlert() ? QStringLiteral("临期效期（%1）").arg(s.nearExpiry + s.expired)
                                                 : QStringLiteral("临期效期"));
    m_tabBar->setTabText(rulesTab, QStringLiteral("预警规则"));
}

void StockAlertsPage::refreshAll()
{
    for (int i = 0; i < kTabCount; ++i)
        if (m_granted[i] && !listOf(i)->loading())
            listOf(i)->refresh();
}
