#pragma once

#include "app/models/pos_ops.h"
#include "app/screens/list/erp_data_table.h"
#include "erp_ui/layout/erp_page.h"

#include <QCoroTask>

class ErpApiClient;
class ErpBanner;
class ErpPagedListBody;
class ErpSession;
class ListPageScaffold;
class PosHoldController;
class QTimer;

// "pos.hold": the orders cashiers parked in the till application, orders held an hour or more tinted, and
// giving one up after a question. The page reads the list again every 15 seconds from its creation, also while
// another page is shown; a tick does not wait for a slow answer.
class PosHoldPage : public ErpPage
{
    Q_OBJECT
public:
    PosHoldPage(ErpApiClient &api, ErpSession &session, QWidget *parent = nullptr);
    ~PosHoldPage() override;

    PosHoldController *controller() const { return m_controller; }
    ErpDataTable<PosHold> *table() const { return m_table; }
    ErpPagedListBody *listBody() const { return m_body; }
    QTimer *pollTimer() const { return m_timer; }

    // "59 分钟", "1 小时", "2 小时 15 分".
    static QString durationLabel(int minutes);
    // Whole quantities without decimals, others in their shortest form.
    static QString quantityText(double quantity);
    // The lines of an order as the "商品" column shows them; "—" without lines.
    static QString itemsText(const PosHold &hold);
    // The three lines of the question before giving an order up.
    static QString releaseQuestion(const PosHold &hold);

private:
    QWidget *buildBody();
    void rebuild();
    QCoro::Task<void> confirmRelease(PosHold hold);

    PosHoldController *m_controller;
    QTimer *m_timer;
    ListPageScaffold *m_parts = nullptr;
    ErpBanner *m_reloadFailed = nullptr;
    ErpDataTable<PosHold> *m_table = nullptr;
    ErpPagedListBody *m_body = nullptr;
};
