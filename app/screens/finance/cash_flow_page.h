#pragma once

#include "app/models/cash_flow.h"
#include "app/screens/finance/finance_book_page.h"
#include "app/screens/list/erp_data_table.h"

#include <QCoroTask>

class CashFlowController;
class ErpApiClient;
class ErpSession;

// "finance.cashFlow": the book of money movements, read whole (the first 200; the page says so when the server
// holds more), narrowed by type and summed over what it shows; manual entries added through "记一笔" and
// removed after a question. Automatic entries belong to their documents and offer no removal.
class CashFlowPage : public FinanceBookPage
{
    Q_OBJECT
public:
    CashFlowPage(ErpApiClient &api, ErpSession &session, QWidget *parent = nullptr);

    CashFlowController *controller() const { return m_controller; }
    ErpDataTable<CashFlowRow> *table() const { return m_table; }

    // The entry dialog; after a saved entry "已记入流水".
    QCoro::Task<void> create();
    // The question, then the removal of a manual row; "已删除" or the refusal.
    QCoro::Task<void> remove(CashFlowRow row);

    static constexpr int kActionColumn = 7;

protected:
    void rebuild() override;

private:
    QList<ErpColumn<CashFlowRow>> columns();

    CashFlowController *m_controller;
    ErpDataTable<CashFlowRow> *m_table = nullptr;
    bool m_creating = false;
};
