#pragma once

#include "app/screens/crm/crm_extra_parts.h"
#include "app/screens/list/erp_data_table.h"
#include "erp_ui/layout/erp_page.h"

class ErpApiClient;
class ErpBanner;
class ErpSession;
class ErpStatCard;
class ErpTabView;
class QPushButton;

// "crm.performance" (业绩管理): how far the staff have come against their sales targets, and how they rank by
// sales, in the server's order. Read only.
class CrmPerformancePage : public ErpPage
{
    Q_OBJECT
public:
    CrmPerformancePage(ErpApiClient &api, ErpSession &session, QWidget *parent = nullptr);

    CrmExtraController *controller() const { return m_controller; }
    ErpTabView *tabs() const { return m_tabs; }
    ErpDataTable<crm_extra::PerformanceTarget> *targetTable() const { return m_targetTable; }
    ErpDataTable<crm_extra::SalesRankingRow> *rankingTable() const { return m_rankingTable; }
    ErpPagedListBody *targetBody() const { return m_targetBody; }
    ErpPagedListBody *rankingBody() const { return m_rankingBody; }

    // Green from 100 %, amber from 60 %, else red: judged on the unrounded rate.
    static QColor rateColor(double rate);

private:
    void rebuild();

    CrmExtraController *m_controller;
    QPushButton *m_refresh = nullptr;
    ErpStatCard *m_statTarget = nullptr;
    ErpStatCard *m_statAchieved = nullptr;
    ErpStatCard *m_statRate = nullptr;
    ErpTabView *m_tabs = nullptr;
    ErpBanner *m_targetCap = nullptr;
    ErpBanner *m_rankingCap = nullptr;
    ErpDataTable<crm_extra::PerformanceTarget> *m_targetTable = nullptr;
    ErpDataTable<crm_extra::SalesRankingRow> *m_rankingTable = nullptr;
    ErpPagedListBody *m_targetBody = nullptr;
    ErpPagedListBody *m_rankingBody = nullptr;
};
