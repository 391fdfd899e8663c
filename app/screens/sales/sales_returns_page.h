#pragma once

#include "erp_ui/layout/erp_page.h"

#include <QCoroTask>

class ErpApiClient;
class ErpPagedListBody;
class ErpSession;
class ErpStatCard;
class QLineEdit;
class QPushButton;
class SalesReturnListController;
class SalesReturnTable;
class ListFigureRow;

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
    QWidget *buildToolbar();
    QWidget *buildBody();
    void rebuild();
    void clearFiltersAndField();
    QCoro::Task<void> pickRange();

    SalesReturnListController *m_controller;

    QPushButton *m_refresh = nullptr;
    QLineEdit *m_search = nullptr;
    QPushButton *m_dates = nullptr;
    QPushButton *m_clearFilters = nullptr;

    ListFigureRow *m_summary = nullptr;
    ErpStatCard *m_statCount = nullptr;
    ErpStatCard *m_statTotal = nullptr;
    ErpStatCard *m_statDebt = nullptr;

    SalesReturnTable *m_table = nullptr;
    ErpPagedListBody *m_body = nullptr;
    bool m_pickingRange = false;
};
