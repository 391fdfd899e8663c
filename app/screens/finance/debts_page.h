#pragma once

#include "app/models/debt.h"
#include "erp_ui/layout/erp_page.h"

#include <QCoroTask>

class DebtListController;
class DebtTable;
class ErpApiClient;
class ErpPagedListBody;
class ErpSegmentedButton;
class ErpSession;
class ListPageScaffold;
struct ListPageConfig;

// "finance.receivables" and "finance.payables": what customers still owe, or what is still owed to suppliers,
// page by page with a search and a status filter, four figures over every debt of the side, and the
// registration of a whole or partial payment of a row. Each side is its own page with its own list.
class DebtsPage : public ErpPage
{
    Q_OBJECT
public:
    DebtsPage(ErpApiClient &api, ErpSession &session, bool isReceivable, QWidget *parent = nullptr);
    ~DebtsPage() override;

    bool isReceivable() const { return m_receivable; }
    DebtListController *controller() const { return m_controller; }
    DebtTable *table() const { return m_table; }
    ErpPagedListBody *listBody() const { return m_body; }

    // Opens the settlement of a row; after a registered payment the list is read again, then the toast.
    QCoro::Task<void> openSettle(DebtRow row);

private:
    ListPageConfig config();
    void rebuild();

    bool m_receivable;
    DebtListController *m_controller;
    bool m_settling = false;

    ListPageScaffold *m_parts = nullptr;
    ErpSegmentedButton *m_status = nullptr;
    DebtTable *m_table = nullptr;
    ErpPagedListBody *m_body = nullptr;
};
