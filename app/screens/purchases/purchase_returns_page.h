#pragma once

#include "app/models/purchase_return.h"
#include "app/screens/list/erp_data_table.h"
#include "erp_ui/layout/erp_page.h"

#include <QCoroTask>

class ErpApiClient;
class ErpPagedListBody;
class ErpSession;
class ErpStatCard;
class PurchaseReturnListController;
class QPushButton;
class ListFigureRow;
class ListIdFilterBox;

// "purchases.returns": the store's purchase returns, server-paged and narrowed by supplier, status and dates,
// four figures over the loaded rows, and the full page on which a new return is entered against a completed
// purchase. The list is read again whenever that page closes, whatever happened on it.
class PurchaseReturnsPage : public ErpPage
{
    Q_OBJECT
public:
    PurchaseReturnsPage(ErpApiClient &api, ErpSession &session, QWidget *parent = nullptr);
    ~PurchaseReturnsPage() override;

    PurchaseReturnListController *controller() const { return m_controller; }
    ErpPagedListBody *listBody() const { return m_body; }
    ErpDataTable<PurchaseReturnRow> *table() const { return m_table; }

    static QList<ErpColumn<PurchaseReturnRow>> columns();
    // The badge's colour: muted for a draft, success for completed, faint otherwise.
    static QColor statusColor(PurchaseReturnStatus status);

    // Pushes the create page and reads the list again once it has gone.
    QCoro::Task<void> openCreate();

private:
    QWidget *buildToolbar();
    QWidget *buildBody();
    void rebuild();
    QCoro::Task<void> pickRange();

    ErpApiClient &m_api;
    PurchaseReturnListController *m_controller;

    QPushButton *m_refresh = nullptr;
    QPushButton *m_create = nullptr;
    ListIdFilterBox *m_supplier = nullptr;
    ListIdFilterBox *m_status = nullptr;
    QPushButton *m_range = nullptr;
    QPushButton *m_clearFilters = nullptr;

    ListFigureRow *m_summary = nullptr;
    ErpStatCard *m_statTotal = nullptr;
    ErpStatCard *m_statCompleted = nullptr;
    ErpStatCard *m_statAmount = nullptr;
    ErpStatCard *m_statOffset = nullptr;

    ErpDataTable<PurchaseReturnRow> *m_table = nullptr;
    ErpPagedListBody *m_body = nullptr;
};
