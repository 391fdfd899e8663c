#pragma once

#include "app/models/tax_invoice.h"
#include "app/screens/list/erp_data_table.h"
#include "erp_ui/layout/erp_page.h"

class ErpApiClient;
class ErpPagedListBody;
class ErpSession;
class ListPageScaffold;
class QPushButton;
class TaxController;

// "finance.taxes": the input and output invoices (the first 200; the page says so when the server holds more),
// narrowed by type and by a keyword over number, code and partner, under the period's tax summary: input tax,
// output tax and what is payable or carried forward. Only read here. A summary that could not be read is said in
// its cards, never shown as zeros.
class TaxPage : public ErpPage
{
    Q_OBJECT
public:
    TaxPage(ErpApiClient &api, ErpSession &session, QWidget *parent = nullptr);

    ListPageScaffold *parts() const { return m_parts; }
    ErpPagedListBody *listBody() const { return m_body; }

    TaxController *controller() const { return m_controller; }
    ErpDataTable<TaxInvoice> *table() const { return m_table; }

private:
    void rebuild();
    QList<ErpColumn<TaxInvoice>> columns();

    TaxController *m_controller;
    ErpDataTable<TaxInvoice> *m_table = nullptr;
    ListPageScaffold *m_parts = nullptr;
    ErpPagedListBody *m_body = nullptr;
};
