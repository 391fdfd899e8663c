#pragma once

#include "erp_ui/layout/erp_page.h"

class ErpApiClient;
class ErpSession;
class ErpTabView;
class CrmFollowUpTab;
class CrmOpportunityTab;
class CrmSegmentTab;

namespace crm_center {
class FollowUpListController;
class OpportunityListController;
class SegmentController;
} // namespace crm_center

// "crm.center": the follow-ups, the opportunities and the segments, in three tabs. The page owns the three
// controllers and starts their first loads together, whatever tab is shown; a tab's view is built when it is first
// shown. The follow-ups tab's label counts the follow-ups due today.
class CrmPage : public ErpPage
{
    Q_OBJECT
public:
    enum Tab { followUpsTab = 0, opportunitiesTab = 1, segmentsTab = 2 };

    CrmPage(ErpApiClient &api, ErpSession &session, int initialTab, QWidget *parent = nullptr);
    CrmPage(ErpApiClient &api, ErpSession &session, QWidget *parent = nullptr);
    ~CrmPage() override;

    crm_center::FollowUpListController *followUps() const { return m_followUps; }
    crm_center::OpportunityListController *opportunities() const { return m_opps; }
    crm_center::SegmentController *segments() const { return m_segments; }
    ErpTabView *tabs() const { return m_tabs; }
    // The tabs' views, once built.
    CrmFollowUpTab *followUpView() const { return m_followUpView; }
    CrmOpportunityTab *opportunityView() const { return m_opportunityView; }
    CrmSegmentTab *segmentView() const { return m_segmentView; }

    // "跟进记录", or "跟进记录（今日 N）" once loaded with follow-ups due today.
    QString followUpTabLabel() const;

private:
    void updateFollowUpLabel();

    crm_center::FollowUpListController *m_followUps;
    crm_center::OpportunityListController *m_opps;
    crm_center::SegmentController *m_segments;
    ErpTabView *m_tabs = nullptr;
    CrmFollowUpTab *m_followUpView = nullptr;
    CrmOpportunityTab *m_opportunityView = nullptr;
    CrmSegmentTab *m_segmentView = nullptr;
};
