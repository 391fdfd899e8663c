#pragma once

#include "app/models/product_batch.h"
#include "app/screens/list/erp_data_table.h"
#include "erp_ui/layout/erp_page.h"

class BatchController;
class ErpApiClient;
class ErpPagedListBody;
class ErpSession;
class ListPageScaffold;
class QLabel;
class QLineEdit;

// "batch.batches": the store's product batches with their production and expiry dates, read whole (the first
// 200; the page says so when the server holds more), counted by expiry band and searched locally.
class BatchPage : public ErpPage
{
    Q_OBJECT
public:
    BatchPage(ErpApiClient &api, ErpSession &session, QWidget *parent = nullptr);

    BatchController *controller() const { return m_controller; }
    ErpDataTable<ProductBatchRow> *table() const { return m_table; }
    ErpPagedListBody *listBody() const { return m_body; }

    static QList<ErpColumn<ProductBatchRow>> columns();
    static QColor bandColor(BatchExpiryBand band);

private:
    void rebuild();

    BatchController *m_controller;
    ListPageScaffold *m_parts;
    QLineEdit *m_search;
    QLabel *m_capped;
    ErpDataTable<ProductBatchRow> *m_table;
    ErpPagedListBody *m_body;
};
