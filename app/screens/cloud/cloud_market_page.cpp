/*
 * Hosts three market tabs but keeps a view for just the one in front. showTab builds a view into
 * the tab's fixed slot and discards the one before, so a tab starts anew on each visit. The
 * products and cart tabs report the cart count to the page, which holds it across switches and
 * shows it as a pill on the cart tab. A checkout in the cart leads on to the orders tab.
 */
#include "cloud_market_page.h"

#include "app/screens/cloud/cloud_cart_tab.h"
#include "app/screens/cloud/cloud_orders_tab.h"
#include "app/screens/cloud/cloud_products_tab.h"
#include "app/screens/list/list_page_parts.h"
#include "app/state/cloud/cloud_product_list_controller.h"
#include "erp_ui/components/erp_tab_view.h"
#include "erp_ui/layout/erp_layout_util.h"
#include "erp_ui/tokens/erp_text.h"
#include "erp_ui/tokens/erp_theme.h"

#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QTabBar>
#include <QTimer>
#include <QVBoxLayout>

CloudMarketPage::CloudMarketPage(ErpApiClient &api, ErpSession &, int initialTab, QWidget *parent)
    : ErpPage(QStringLiteral("云市场采购"), QString(), parent)
    , m_api(api)
{
    setObjectName(QStringLiteral("cloudMarketPage"));
    setBreadcrumbs({QStringLiteral("首页"), QStringLiteral("采购管理"), QStringLiteral("云市场采购")});
    QPushButton *refresh = list_parts::refreshButton(QStringLiteral("cloudMarketRefresh"), this);
    connect(refresh, &QPushButton::clicked, this, &CloudMarketPage::reloadTab);
    setActions({refresh});
    // The shortcut works while the focus is on this page or one of its children, so it does not
    // fire for other pages in the same window.
    new QShortcut(QKeySequence::Refresh, this, this, &CloudMarketPage::reloadTab, Qt::WidgetWithChildrenShortcut);
    m_tabs = new ErpTabView(QStringLiteral("cloudMarket"), this);
    for (const QString &label : {QStringLiteral("选商品"), QStringLiteral("购物车"), QStringLiteral("我的订单")}) {
        // The slot stays in the tab view for good as an empty holder; showTab swaps the contents
        // inside it.
        auto *slot = new QWidget;
        auto *col = new QVBoxLayout(slot);
        col->setContentsMargins(0, 0, 0, 0);
        m_slots << slot;
        m_tabs->addTab(label, slot);
    }
    m_pill = new QLabel;
    m_pill->setObjectName(QStringLiteral("cloudMarketCartCount"));
    m_pill->setFont(ErpText::micro().withWeight(600).font());
    m_pill->setAlignment(Qt::AlignCenter);
    m_pill->setStyleSheet(QStringLiteral("QLabel { color: white; background: %1; border-radius: 9px; padding: 0 6px; }")
                              .arg(ErpTheme::semantic().dangerColor.name()));
    m_pill->setFixedHeight(18);
    // On the tab only while there is a count: a tab bar keeps room for a hidden button, which left "购物车" with an
    // empty gap on the instance that has not read the cart.
    m_pill->setParent(m_tabs->tabBar());
    m_pill->hide();
    // The index is set before the signal is connected, and showTab is then called once by hand.
    // Connected earlier, a start on another tab could build its view twice; without the call, a
    // start on the first tab would build none.
    m_tabs->setCurrentIndex(ErpTabView::clamp(initialTab, m_tabs->count()));
    connect(m_tabs, &ErpTabView::currentChanged, this, &CloudMarketPage::showTab);
    setBody(m_tabs);
    showTab(m_tabs->currentIndex());
}

int CloudMarketPage::currentTab() const
{
    return m_tabs->currentIndex();
}

void CloudMarketPage::setCurrentTab(int tab)
{
    m_tabs->setCurrentIndex(ErpTabView::clamp(tab, m_tabs->count()));
}

void CloudMarketPage::showTab(int index)
{
    if (index < 0 || index >= m_slots.size())
        return;
    // The tab left is not kept: it goes with its requests, and comes back afresh.
    if (m_view) {
        // deleteLater waits for the event loop, so the old view is hidden at once and does not
        // show beside its successor in the meantime.
        m_view->hide();
        m_view->deleteLater();
    }
    QWidget *view = nullptr;
    switch (index) {
    case productsTab: {
        auto *products = new CloudProductsTab(m_api);
        connect(products, &CloudProductsTab::cartCountChanged, this, &CloudMarketPage::setCartCount);
        view = products;
        break;
    }
    case cartTab: {
        auto *cart = new CloudCartTab(m_api);
        connect(cart, &CloudCartTab::cartCountChanged, this, &CloudMarketPage::setCartCount);
        // Queued: the cart tab that asks goes with the switch.
        connect(
            cart, &CloudCartTab::checkedOut, this, [this] { setCurrentTab(ordersTab); }, Qt::QueuedConnection);
        view = cart;
        break;
    }
    default: view = new CloudOrdersTab(m_api); break;
    }
    // The view is created without a parent; adding it to the layout makes the slot its owner.
    m_slots.at(index)->layout()->addWidget(view);
    m_view = view;
}

// The tabs share no reload method, so the type of the current view decides the call. With no view,
// every cast gives null and nothing happens.
void CloudMarketPage::reloadTab()
{
    if (auto *products = qobject_cast<CloudProductsTab *>(m_view.data()))
        products->controller().refresh();
    else if (auto *cart = qobject_cast<CloudCartTab *>(m_view.data()))
        cart->load();
    else if (auto *orders = qobject_cast<CloudOrdersTab *>(m_view.data()))
        orders->load();
}

void CloudMarketPage::setCartCount(int count)
{
    m_cartCount = qMax(0, count);
    m_pill->setText(QString::number(m_cartCount));
    // At a height of 18 and a radius of 9, a minimum width of 18 keeps a single digit round;
    // longer numbers may widen it.
    m_pill->setMinimumWidth(18);
    QTabBar *bar = m_tabs->tabBar();
    const bool shown = m_cartCount > 0;
    // The tab bar is touched only when the pill has to come or go. From 0 to 3 it is put on, from
    // 3 to 5 just the text changes, and from 5 to 0 it is taken off.
    if (shown != (bar->tabButton(cartTab, QTabBar::RightSide) == m_pill)) {
        bar->setTabButton(cartTab, QTabBar::RightSide, shown ? m_pill : nullptr);
        m_pill->hide(); // the bar shows its buttons at once; with the page, below
    }
    erpSetShown(m_pill, shown);
    bar->update();
}
