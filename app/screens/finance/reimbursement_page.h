#pragma once

#include "app/models/reimbursement.h"
#include "app/screens/list/erp_data_table.h"
#include "erp_ui/layout/erp_page.h"

#include <QCoroTask>

class ErpApiClient;
class ErpPagedListBody;
class ErpSession;
class ListPageScaffold;
class QPushButton;
class ReimbursementController;

// "finance.reimbursements": the employees' expense claims, read whole (the first 200; the page says so when the
// server holds more), narrowed by status; figures over every claim held. Claims are submitted here, and pending
// ones approved (without a question) or rejected with a reason. Paid claims come from elsewhere and are only shown.
class ReimbursementPage : public ErpPage
{
    Q_OBJECT
public:
    ReimbursementPage(ErpApiClient &api, ErpSession &session, QWidget *parent = nullptr);

    ListPageScaffold *parts() const { return m_parts; }
    QPushButton *addButton() const { return m_add; }
    ErpPagedListBody *listBody() const { return m_body; }

    ReimbursementController *controller() const { return m_controller; }
    ErpDataTable<Reimbursement> *table() const { return m_table; }

    QCoro::Task<void> create();
    QCoro::Task<void> approve(Reimbursement claim);
    QCoro::Task<void> reject(Reimbursement claim);

    static constexpr int kActionColumn = 6;

private:
    void rebuild();
    QList<ErpColumn<Reimbursement>> columns();

    ReimbursementController *m_controller;
    ErpDataTable<Reimbursement> *m_table = nullptr;
    ListPageScaffold *m_parts = nullptr;
    ErpPagedListBody *m_body = nullptr;
    QPushButton *m_add = nullptr;
    bool m_dialogOpen = false;
};
