/*
 * Hosts the member levels and the point products as two tabs, each shown only if the session
 * grants its menu key. The page owns both list controllers and hands them to the tabs by
 * reference. applyAccess() is the centre: it runs at construction, on every session change and
 * once after the first event loop turn, setting what is visible and starting each granted list's
 * first load once.
 */
#include "member_page.h"

#include "app/screens/list/list_refresh_group.h"
#include "app/screens/members/member_levels_tab.h"
#include "app/screens/members/point_products_tab.h"
#include "app/screens/shared/nav_registry.h"
#include "app/state/members/membership_controllers.h"
#include "erp_core/state/erp_session.h"
#include "erp_ui/components/erp_empty_state.h"
#include "erp_ui/components/erp_tab_view.h"
#include "erp_ui/layout/erp_layout_util.h"
#include "erp_ui/tokens/erp_icons.h"

#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

MemberPage::MemberPage(ErpApiClient &api, ErpSession &session, int initialTab, QWidget *parent)
    : ErpPage(QStringLiteral("会员与积分"), QStringLiteral("会员管理"), parent)
    , m_session(session)
    , m_levels(new MemberLevelController(api, this))
    , m_points(new PointProductListController(api, this))
{
    setObjectName(QStringLiteral("memberPage"));
    setBreadcrumbs({QStringLiteral("首页"), QStringLiteral("会员管理")});
    // "刷新" (and F5) reads both granted lists again, whichever tab is shown.
    auto *refresh = new ListRefreshGroup(QStringLiteral("memberRefresh"), this);
    // The condition is evaluated when the group asks, not now: it turns true once applyAccess()
    // has started that list's first load.
    refresh->add(m_levels, [this] { return m_levelsStarted; });
    refresh->add(m_points, [this] { return m_pointsStarted; });
    m_refresh = refresh->button();
    setActions({m_refresh});

    auto *body = new QWidget(this);
    auto *col = new QVBoxLayout(body);
    col->setContentsMargins(0, 12, 0, 0);
    col->setSpacing(0);
    m_tabs = new ErpTabView(QStringLiteral("member"), body);
    m_levelsView = new MemberLevelsTab(*m_levels);
    m_pointsView = new PointProductsTab(api, *m_points);
    m_tabs->addTab(QStringLiteral("会员等级"), m_levelsView);
    m_tabs->addTab(QStringLiteral("积分商品"), m_pointsView);
    m_tabs->setCurrentIndex(clampTab(initialTab));
    col->addWidget(m_tabs, 1);
    m_noAccess =
        new ErpEmptyState(QStringLiteral("没有可用的会员功能"), QStringLiteral("当前账号没有会员等级或积分商品的权限"),
                          ErpIcons::icon(QStringLiteral("lock"), ErpTheme::semantic().textFaint, 40), body);
    m_noAccess->setObjectName(QStringLiteral("memberNoAccess"));
    m_noAccess->hide();
    col->addWidget(m_noAccess, 1);
    setBody(body);
    setBodyScrollsWhenShort(true);

    connect(&m_session, &ErpSession::changed, this, &MemberPage::applyAccess);
    applyAccess();
    // Both lists are read after the first turn, together, whichever tab shows first.
    QTimer::singleShot(0, this, [this] {
        // The first applyAccess() above only arranges the tabs. With this flag set, the second
        // call may also start the loads.
        m_loadsAllowed = true;
        applyAccess();
    });
}

// Child objects are deleted by the base class destructor after this body, so both controllers
// still exist when they are disposed.
MemberPage::~MemberPage()
{
    m_levels->dispose();
    m_points->dispose();
}

int MemberPage::clampTab(int tab)
{
    // A tab number from outside is brought into range: -1 becomes 0, and a number past the end
    // becomes the last tab.
    return std::clamp(tab, 0, kTabCount - 1);
}

QString MemberPage::menuKeyOf(Tab tab)
{
    // Everything but levelsTab gets the point products key, so a further tab would need a case of
    // its own.
    return tab == levelsTab ? QStringLiteral("basic.memberLevels") : QStringLiteral("basic.pointProducts");
}

void MemberPage::applyAccess()
{
    // The loop index is cast to Tab, so the enum's order has to match the order in which the tabs
    // were added.
    for (int i = 0; i < kTabCount; ++i)
        m_granted[i] = quarnMenuGrants(m_session, menuKeyOf(Tab(i)));
    const bool any = m_tabs->setTabsShown(m_granted);
    m_tabs->setVisible(any);
    m_noAccess->setVisible(!any);
    erpSetShown(m_refresh, any);
    if (!m_loadsAllowed)
        return;
    // The flag is set before load(), so a session change arriving during the call cannot start a
    // second one. A list granted only later gets its first load on the change that grants it.
    if (m_granted[levelsTab] && !m_levelsStarted) {
        m_levelsStarted = true;
        m_levels->load();
    }
    if (m_granted[pointsTab] && !m_pointsStarted) {
        m_pointsStarted = true;
        m_points->load();
    }
}
