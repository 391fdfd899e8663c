#pragma once

#include "app/screens/list/erp_data_table.h"
#include "app/screens/list/list_page_scaffold.h"
#include "app/state/crm/crm_extra_controller.h"
#include "erp_ui/layout/erp_page.h"

class ErpApiClient;
class ErpPagedListBody;
class ErpSession;
class ErpTabView;
class QAbstractScrollArea;

// "crm.performance" (业绩管理): how far the staff have come against their sales targets, and how they rank by
// sales, in the server's order. Read only.
class CrmPerformancePage : public ErpPage
{
    Q_OBJECT
public:
    CrmPerformancePage(ErpApiClient &api, ErpSession &session, QWidget *parent = nullptr);

    CrmExtraController *controller() const { return m_controller; }
    ErpTabView *tabs() const { return m_tabs; }
    // A tab's parts, its tab made now when it has not been shown yet.
    ErpDataTable<crm_extra::PerformanceTarget> *targetTable();
    ErpDataTable<crm_extra::SalesRankingRow> *rankingTable();
    ErpPagedListBody *targetBody();
    ErpPagedListBody *rankingBody();

    // Green from 100 %, amber from 60 %, else red: judged on the unrounded rate.
    static QColor rateColor(double rate);

private:
    void rebuild();
    // A tab's view over its table: its frame (a cap note and the empty texts of config) and body.
    QWidget *listTab(ListPageScaffold **parts, ErpPagedListBody **body, QAbstractScrollArea *table,
                     ListPageConfig config, const std::function<void()> &sync);
    void syncTargets(bool sayStale);
    void syncRanking(bool sayStale);

    CrmExtraController *m_controller;
    ListPageScaffold *m_parts = nullptr;
    ErpTabView *m_tabs = nullptr;
    ListPageScaffold *m_targetParts = nullptr;
    ListPageScaffold *m_rankingParts = nullptr;
    ErpDataTable<crm_extra::PerformanceTarget> *m_targetTable = nullptr;
    ErpDataTable<crm_extra::SalesRankingRow> *m_rankingTable = nullptr;
    ErpPagedListBody *m_targetBody = nullptr;
    ErpPagedListBody *m_rankingBody = nullptr;
};
