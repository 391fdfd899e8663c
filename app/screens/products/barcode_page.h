#pragma once

#include "erp_ui/layout/erp_page.h"

class BarcodeListController;
class ErpApiClient;
class ErpPagedListBody;
class ErpSession;
class ListPageScaffold;
class QComboBox;
class QLineEdit;
template <typename T> class ErpDataTable;
struct BarcodeProductRow;

// "stock.barcodes": how far the catalogue is covered by barcodes (four totals) and the products with their
// barcodes, 30 a page, filtered by coverage and keyword; a product's barcodes in a dialog. Changes nothing:
// barcodes are made in the web console.
//
// Names: "barcodeRefresh", "barcodeSearch", "barcodeCoverage", "barcodeClearFilters", "barcodeStats",
// "barcodeProductsCard", "barcodeCoverageCard", "barcodeMissingCard", "barcodeCodesCard", "barcodeTable" and
// the list body's "barcode…" parts.
class BarcodePage : public ErpPage
{
    Q_OBJECT
public:
    BarcodePage(ErpApiClient &api, ErpSession &session, QWidget *parent = nullptr);
    ~BarcodePage() override;

    BarcodeListController *controller() const { return m_controller; }
    ErpPagedListBody *listBody() const { return m_body; }
    ErpDataTable<BarcodeProductRow> *table() const { return m_table; }

private:
    void rebuild();
    void clearFilters();
    void showCodes(const BarcodeProductRow &row);

    BarcodeListController *m_controller;
    ListPageScaffold *m_parts = nullptr;
    QLineEdit *m_search = nullptr;
    QComboBox *m_coverage = nullptr;
    ErpDataTable<BarcodeProductRow> *m_table = nullptr;
    ErpPagedListBody *m_body = nullptr;
};
