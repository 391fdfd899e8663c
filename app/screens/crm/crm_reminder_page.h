#pragma once

#include "app/screens/list/erp_data_table.h"
#include "app/state/crm/crm_extra_controller.h"
#include "erp_ui/layout/erp_page.h"

class ErpApiClient;
class ErpPagedListBody;
class ErpSession;
class ListPageScaffold;

// "crm.reminders" (客户跟进): the recorded follow-ups with those whose next follow-up is due first, so that the
// owner sees whom to contact. Read only.
class CrmReminderPage : public ErpPage
{
    Q_OBJECT
public:
    CrmReminderPage(ErpApiClient &api, ErpSession &session, QWidget *parent = nullptr);

    CrmExtraController *controller() const { return m_controller; }
    ErpDataTable<crm_extra::CrmFollowUp> *table() const { return m_table; }
    ErpPagedListBody *listBody() const { return m_body; }
    // The clock "due" is judged by; the page is drawn again with it.
    void setClock(crm_extra::Clock clock);

    // Due ones first, each part in the order given.
    static QList<crm_extra::CrmFollowUp> ordered(const QList<crm_extra::CrmFollowUp> &rows, const QDateTime &now);

private:
    void rebuild();
    // The follow-ups due at the page's last "now".
    int dueCount() const;

    CrmExtraController *m_controller;
    crm_extra::Clock m_clock = crm_extra::systemNow;
    QDateTime m_now;
    ListPageScaffold *m_parts = nullptr;
    ErpDataTable<crm_extra::CrmFollowUp> *m_table = nullptr;
    ErpPagedListBody *m_body = nullptr;
};
