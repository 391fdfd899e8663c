#pragma once

#include "app/models/h5_order.h"
#include "app/screens/list/erp_data_table.h"
#include "erp_ui/layout/erp_page.h"

class ErpApiClient;
class ErpPagedListBody;
class ErpSession;
class ErpStatCard;
class H5OrderListController;
class QComboBox;
class QLineEdit;
class QPushButton;
class ListPageScaffold;

// The online-shop orders as their page lists them; rows have no action.
class H5OrderTable : public ErpDataTable<H5OrderRow>
{
public:
    enum Column { Number, Customer, Address, Amount, Status, Created };

    explicit H5OrderTable(QWidget *parent = nullptr);
    static QList<ErpColumn<H5OrderRow>> columns();
};

// "sales.h5": the orders customers placed in the mini-program or the H5 shop of the current store, 20 a page,
// narrowed by a keyword and a status, with the server's count and the pending orders among those loaded. It only
// shows orders. Created once by the shell.
class H5OrdersPage : public ErpPage
{
    Q_OBJECT
public:
    H5OrdersPage(ErpApiClient &api, ErpSession &session, QWidget *parent = nullptr);
    ~H5OrdersPage() override;

    H5OrderListController *controller() const { return m_controller; }
    ErpPagedListBody *listBody() const { return m_body; }
    H5OrderTable *table() const { return m_table; }

private:
    H5OrderListController *m_controller;

    ListPageScaffold *m_parts = nullptr;
    QComboBox *m_status = nullptr;

    H5OrderTable *m_table = nullptr;
    ErpPagedListBody *m_body = nullptr;
};
