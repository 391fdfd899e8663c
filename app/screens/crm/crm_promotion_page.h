#pragma once

#include "app/screens/list/erp_data_table.h"
#include "app/state/crm/crm_extra_controller.h"
#include "erp_ui/layout/erp_page.h"

class ErpApiClient;
class ErpPagedListBody;
class ErpSession;
class ListPageScaffold;

// "crm.promotions" (促销活动): the store's promotions, created outside the console, with their type, value,
// period, use count and whether they run, have ended or are yet to start. Read only.
class CrmPromotionPage : public ErpPage
{
    Q_OBJECT
public:
    CrmPromotionPage(ErpApiClient &api, ErpSession &session, QWidget *parent = nullptr);

    CrmExtraController *controller() const { return m_controller; }
    ErpDataTable<crm_extra::CrmPromotion> *table() const { return m_table; }
    ErpPagedListBody *listBody() const { return m_body; }
    void setClock(crm_extra::Clock clock);

    // 优惠值 by the promotion's type: an amount off (满减) "¥30.00", a rate (折扣) "9.5 折" (a rate in percent, 95,
    // alike); a type not known, or a rate outside 0..10, the number alone.
    static QString discountText(const crm_extra::CrmPromotion &p);
    // The first ten characters of a time ("2025-03-01 10:00:00" → "2025-03-01"), a shorter text unchanged.
    static QString dayOf(const QString &text);

private:
    void rebuild();

    CrmExtraController *m_controller;
    crm_extra::Clock m_clock = crm_extra::systemNow;
    QDateTime m_now;
    ListPageScaffold *m_parts = nullptr;
    ErpDataTable<crm_extra::CrmPromotion> *m_table = nullptr;
    ErpPagedListBody *m_body = nullptr;
};
