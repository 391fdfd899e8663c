#pragma once

#include "app/models/cash_flow.h"
#include "app/screens/list/erp_data_table.h"
#include "erp_ui/layout/erp_page.h"

#include <QCoroTask>

class CashFlowController;
class ErpApiClient;
class ErpPagedListBody;
class ErpSession;
class ListPageScaffold;
class QPushButton;

// "finance.cashFlow": the book of money movements, read whole (the first 200; the page says so when the server
// holds more), narrowed by type and summed over what it shows; manual entries added through "记一笔" and
// removed after a question. Automatic entries belong to their documents and offer no removal.
class CashFlowPage : public ErpPage
{
    Q_OBJECT
public:
    CashFlowPage(ErpApiClient &api, ErpSession &session, QWidget *parent = nullptr);

    ListPageScaffold *parts() const { return m_parts; }
    QPushButton *addButton() const { return m_add; }
    ErpPagedListBody *listBody() const { return m_body; }

    CashFlowController *controller() const { return m_controller; }
    ErpDataTable<CashFlowRow> *table() const { return m_table; }

    // The entry dialog; after a saved entry "已记入流水".
    QCoro::Task<void> create();
    // The question, then the removal of a manual row; "已删除" or the refusal.
    QCoro::Task<void> remove(CashFlowRow row);

    static constexpr int kActionColumn = 7;

private:
    void rebuild();
    QList<ErpColumn<CashFlowRow>> columns();

    CashFlowController *m_controller;
    ErpDataTable<CashFlowRow> *m_table = nullptr;
    ListPageScaffold *m_parts = nullptr;
    ErpPagedListBody *m_body = nullptr;
    QPushButton *m_add = nullptr;
    bool m_creating = false;
};
