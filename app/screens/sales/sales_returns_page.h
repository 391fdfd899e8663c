#pragma once

#include "erp_ui/layout/erp_page.h"

#include <QCoroTask>

class ErpApiClient;
class ErpPagedListBody;
class ErpSession;
class QPushButton;
class SalesReturnListController;
class SalesReturnTable;
class ListPageScaffold;

// "sales.returns": the sales returns the server records, 20 a page, narrowed by a keyword and a range of return
// days, with the server's three figures for the same filter. It only reads. Created once by the shell.
class SalesReturnsPage : public ErpPage
{
    Q_OBJECT
public:
    SalesReturnsPage(ErpApiClient &api, ErpSession &session, QWidget *parent = nullptr);
    ~SalesReturnsPage() override;

    SalesReturnListController *controller() const { return m_controller; }
    ErpPagedListBody *listBody() const { return m_body; }
    SalesReturnTable *table() const { return m_table; }

private:
    QCoro::Task<void> pickRange();

    SalesReturnListController *m_controller;
    ListPageScaffold *m_parts = nullptr;
    QPushButton *m_dates = nullptr;
    SalesReturnTable *m_table = nullptr;
    ErpPagedListBody *m_body = nullptr;
    bool m_pickingRange = false;
};
