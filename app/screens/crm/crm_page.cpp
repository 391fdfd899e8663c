/*
 * Wires three list controllers to a refresh group and a tab view, so one controller serves both
 * the page-wide reload and the view of its tab. Loading goes through the controllers, not the
 * views, which lets data arrive before a view exists. The follow-ups controller also drives the
 * text of its own tab through its changed signal.
 */
#include "crm_page.h"

#include "app/screens/crm/crm_follow_up_tab.h"
#include "app/screens/crm/crm_opportunity_tab.h"
#include "app/screens/crm/crm_segment_tab.h"
#include "app/screens/list/list_refresh_group.h"
#include "app/state/crm/crm_center_controllers.h"
#include "erp_ui/components/erp_tab_view.h"

#include <QPushButton>
#include <QTabBar>
#include <QTimer>
#include <QVBoxLayout>

using namespace crm_center;

CrmPage::CrmPage(ErpApiClient &api, ErpSession &session, QWidget *parent)
    : CrmPage(api, session, followUpsTab, parent)
{
}

CrmPage::CrmPage(ErpApiClient &api, ErpSession &, int initialTab, QWidget *parent)
    : ErpPage(QStringLiteral("客户关系"), QStringLiteral("CRM"), parent)
    , m_followUps(new FollowUpListController(api, this))
    , m_opps(new OpportunityListController(api, this))
    , m_segments(new SegmentController(api, this))
{
    setObjectName(QStringLiteral("crmPage"));
    setBreadcrumbs({QStringLiteral("首页"), QStringLiteral("客户关系")});
    // "刷新" (and F5) reads the three lists again, whichever tab is shown.
    auto *refresh = new ListRefreshGroup(QStringLiteral("crmRefresh"), this);
    refresh->add(m_followUps);
    refresh->add(m_opps);
    refresh->add(m_segments);
    setActions({refresh->button()});

    auto *body = new QWidget(this);
    auto *col = new QVBoxLayout(body);
    col->setContentsMargins(0, 12, 0, 0);
    col->setSpacing(0);
    m_tabs = new ErpTabView(QStringLiteral("crm"), body);
    // The tabs must be added in the order of the Tab enum, since its values serve as their
    // indexes. The label is asked for here, before the first load, so it starts without a count.
    m_tabs->addTab(followUpTabLabel(), [this] { return m_followUpView = new CrmFollowUpTab(*m_followUps); });
    m_tabs->addTab(QStringLiteral("商机与业绩"),
                       [this] { return m_opportunityView = new CrmOpportunityTab(*m_opps); });
    m_tabs->addTab(QStringLiteral("客户分群"), [this] { return m_segmentView = new CrmSegmentTab(*m_segments); });
    // Clamped against the three tabs just added, so it has to follow the last addTab.
    m_tabs->setCurrentIndex(ErpTabView::clamp(initialTab, 3));
    col->addWidget(m_tabs, 1);
    setBody(body);
    setBodyScrollsWhenShort(true);

    // Connected after m_tabs is set, because the slot writes to its tab bar.
    connect(m_followUps, &PaginatedListBase::changed, this, &CrmPage::updateFollowUpLabel);
    // Every page the shell creates loads at once, shown or not: the three lists together.
    QTimer::singleShot(0, this, [this] {
        m_followUps->load();
        m_opps->load();
        m_segments->load();
    });
}

CrmPage::~CrmPage()
{
    // The controllers are children of the page and are deleted later by the QObject base, so they
    // still exist here to be disposed.
    m_followUps->dispose();
    m_opps->dispose();
    m_segments->dispose();
}

QString CrmPage::followUpTabLabel() const
{
    // An unloaded list counts as zero, which gives the plain label.
    const int due = m_followUps->loaded() ? m_followUps->dueTodayCount() : 0;
    if (due == 0)
        return QStringLiteral("跟进记录");
    return QStringLiteral("跟进记录（今日 %1）").arg(due);
}

void CrmPage::updateFollowUpLabel()
{
    m_tabs->tabBar()->setTabText(followUpsTab, followUpTabLabel());
}
