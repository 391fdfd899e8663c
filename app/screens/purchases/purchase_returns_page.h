#pragma once

#include "app/models/purchase_return.h"
#include "app/screens/list/erp_data_table.h"
#include "erp_ui/layout/erp_page.h"

#include <QCoroTask>

class ErpApiClient;
class ErpFlowLayout;
class ErpPagedListBody;
class ErpSession;
class ListIdFilterBox;
class ListPageScaffold;
class PurchaseReturnListController;
class QPushButton;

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
    void addFilters(ErpFlowLayout *flow, QWidget *toolbar);
    QCoro::Task<void> pickRange();

    ErpApiClient &m_api;
    PurchaseReturnListController *m_controller;

    ListPageScaffold *m_parts = nullptr;
    QPushButton *m_create = nullptr;
    ListIdFilterBox *m_supplier = nullptr;
    ListIdFilterBox *m_status = nullptr;
    QPushButton *m_range = nullptr;

    ErpDataTable<PurchaseReturnRow> *m_table = nullptr;
    ErpPagedListBody *m_body = nullptr;
};
