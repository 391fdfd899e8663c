#pragma once

#include "erp_ui/layout/erp_page.h"

#include <array>

class AlertRuleListController;
class ErpApiClient;
class ErpSession;
class ErpTabView;
class ExpiryController;
class LowStockController;
class PaginatedListBase;
class QPushButton;
class QTabBar;

// "stock.low", "stock.expiry", "stock.alertRules": the stock alerts in three tabs, products short of stock, batches
// near or past expiry, and the alert rules. The shell creates one page per entry, each with its own three lists;
// they differ only in the tab shown first. A tab is shown and its list read only while the session grants the
// tab's own menu entry.
class StockAlertsPage : public ErpPage
{
    Q_OBJECT
public:
    enum Tab { lowTab = 0, expiryTab = 1, rulesTab = 2 };
    static constexpr int kTabCount = 3;

    StockAlertsPage(ErpApiClient &api, ErpSession &session, int initialTab, QWidget *parent = nullptr);
    ~StockAlertsPage() override;

    // The tab asked for, held to 0..2.
    static int clampTab(int tab);
    // The menu entry whose grant shows the tab.
    static QString menuKeyOf(Tab tab);

    LowStockController *lowController() const { return m_low; }
    ExpiryController *expiryController() const { return m_expiry; }
    AlertRuleListController *rulesController() const { return m_rules; }
    QTabBar *tabBar() const { return m_tabBar; }
    QWidget *tabView(Tab tab) const { return m_views[tab]; }
    bool isTabShown(Tab tab) const { return m_granted[tab]; }
    QPushButton *refreshButton() const { return m_refresh; }

private:
    PaginatedListBase *listOf(int tab) const;
    // Shows the granted tabs and starts the first load of a newly granted one.
    void applyAccess();
    void rebuild();
    void refreshAll();

    ErpSession &m_session;
    LowStockController *m_low;
    ExpiryController *m_expiry;
    AlertRuleListController *m_rules;
    std::array<bool, kTabCount> m_granted{};
    std::array<bool, kTabCount> m_started{};
    bool m_loadsAllowed = false;
    std::array<QWidget *, kTabCount> m_views{};
    QTabBar *m_tabBar = nullptr;
    ErpTabView *m_tabs = nullptr;
    QPushButton *m_refresh = nullptr;
};
