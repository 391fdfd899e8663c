#pragma once

#include "erp_ui/layout/erp_page.h"

#include <QPointer>

class ErpApiClient;
class ErpSession;
class ErpTabView;
class QLabel;

// "purchases.cloud" and "cloud.orders", "云市场采购": the buyer's side of the market in three tabs, "选商品",
// "购物车" (with a pill of the cart's count while above 0) and "我的订单". A tab is built afresh each time it is
// shown and loads at once, so the cart and the orders are current whenever they are seen; a checkout moves the page
// to "我的订单". The page opens on its initial tab, held to 0..2.
//
// Names: "cloudMarketPage", "cloudMarketRefresh", "cloudMarketTabBar", "cloudMarketCartCount" (the pill), and the
// tabs' own.
class CloudMarketPage : public ErpPage
{
    Q_OBJECT
public:
    enum Tab { productsTab = 0, cartTab = 1, ordersTab = 2 };

    CloudMarketPage(ErpApiClient &api, ErpSession &session, int initialTab, QWidget *parent = nullptr);

    int currentTab() const;
    void setCurrentTab(int tab);
    int cartCount() const { return m_cartCount; }
    // Reads the shown tab again (the desktop's pull-down): "刷新" and F5.
    void reloadTab();
    // The view of the tab shown (a CloudProductsTab, CloudCartTab or CloudOrdersTab).
    QWidget *currentView() const { return m_view; }
    ErpTabView *tabs() const { return m_tabs; }

private:
    void showTab(int index);
    void setCartCount(int count);

    ErpApiClient &m_api;
    ErpTabView *m_tabs = nullptr;
    QList<QWidget *> m_slots;
    QPointer<QWidget> m_view;
    QLabel *m_pill = nullptr;
    int m_cartCount = 0;
};
