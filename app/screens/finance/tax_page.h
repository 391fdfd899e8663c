#pragma once

#include "app/models/tax_invoice.h"
#include "app/screens/finance/finance_book_page.h"
#include "app/screens/list/erp_data_table.h"

class ErpApiClient;
class ErpSession;
class TaxController;

// "finance.taxes": the input and output invoices (the first 200; the page says so when the server holds more),
// narrowed by type and by a keyword over number, code and partner, under the period's tax summary: input tax,
// output tax and what is payable or carried forward. Only read here. A summary that could not be read is said in
// its cards, never shown as zeros.
class TaxPage : public FinanceBookPage
{
    Q_OBJECT
public:
    TaxPage(ErpApiClient &api, ErpSession &session, QWidget *parent = nullptr);

    TaxController *controller() const { return m_controller; }
    ErpDataTable<TaxInvoice> *table() const { return m_table; }

protected:
    void rebuild() override;

private:
    QList<ErpColumn<TaxInvoice>> columns();

    TaxController *m_controller;
    ErpDataTable<TaxInvoice> *m_table = nullptr;
};
