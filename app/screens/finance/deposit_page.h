#pragma once

#include "app/models/deposit.h"
#include "app/screens/list/erp_data_table.h"
#include "erp_ui/layout/erp_page.h"

#include <QCoroTask>

class DepositController;
class ErpApiClient;
class ErpPagedListBody;
class ErpSession;
class ListPageScaffold;
class QPushButton;

// "finance.deposits": the deposits held from customers and paid to suppliers, read whole (the first 200; the
// page says so when the server holds more) and narrowed by party type; the figures count every deposit held. A
// usable deposit (active, with a balance) offers "抵扣", an offset against its balance in a dialog that stays
// until the server takes it.
class DepositPage : public ErpPage
{
    Q_OBJECT
public:
    DepositPage(ErpApiClient &api, ErpSession &session, QWidget *parent = nullptr);

    ListPageScaffold *parts() const { return m_parts; }
    ErpPagedListBody *listBody() const { return m_body; }

    DepositController *controller() const { return m_controller; }
    ErpDataTable<Deposit> *table() const { return m_table; }

    // The use dialog for a deposit; after an offset the server took, "已抵扣 " and the amount.
    QCoro::Task<void> use(Deposit deposit);

    static constexpr int kActionColumn = 6;

private:
    void rebuild();
    QList<ErpColumn<Deposit>> columns();

    DepositController *m_controller;
    ErpDataTable<Deposit> *m_table = nullptr;
    ListPageScaffold *m_parts = nullptr;
    ErpPagedListBody *m_body = nullptr;
    bool m_dialogOpen = false;
};
