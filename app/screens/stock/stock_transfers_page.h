#pragma once

#include "app/models/stock_transfer.h"
#include "erp_ui/layout/erp_page.h"

#include <QCoroTask>

class ErpApiClient;
class ErpFlowLayout;
class ErpPagedListBody;
class ErpSession;
class ListIdFilterBox;
class ListPageScaffold;
class QLabel;
class QPushButton;
class TransferListController;
class TransferTable;

// "stock.transfers": the transfer orders between the store's warehouses, server-paged and narrowed by status and
// source warehouse; three figures over the loaded orders (or, without two warehouses, a hint in their place);
// confirming (after a question) or cancelling (at once) a pending order; and the dialog of a new order. The
// list is not read again after a new order: it shows up with the next refresh. Created once by the shell.
class StockTransfersPage : public ErpPage
{
    Q_OBJECT
public:
    StockTransfersPage(ErpApiClient &api, ErpSession &session, QWidget *parent = nullptr);
    ~StockTransfersPage() override;

    TransferListController *controller() const { return m_controller; }
    ErpPagedListBody *listBody() const { return m_body; }
    TransferTable *table() const { return m_table; }

    // The question before a confirm: the pieces whole and without group separators, the two warehouses.
    static QString confirmQuestion(const StockTransfer &order);

private:
    void addFilters(ErpFlowLayout *flow, QWidget *toolbar);
    QWidget *buildHint();
    void rebuild();
    void openCreate();
    QCoro::Task<void> confirmOrder(StockTransfer order);
    void cancelOrder(const StockTransfer &order);

    ErpApiClient &m_api;
    TransferListController *m_controller;

    ListPageScaffold *m_parts = nullptr;
    QPushButton *m_create = nullptr;
    ListIdFilterBox *m_from = nullptr;
    ListIdFilterBox *m_status = nullptr;
    QWidget *m_hint = nullptr;
    QLabel *m_hintText = nullptr;

    TransferTable *m_table = nullptr;
    ErpPagedListBody *m_body = nullptr;
};
