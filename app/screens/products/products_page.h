#pragma once

#include "app/models/product.h"
#include "erp_ui/layout/erp_page.h"

#include <optional>

class ErpApiClient;
class ErpPagedListBody;
class ErpSegmentedButton;
class ErpSession;
class ListPageScaffold;
class ProductListController;
class QAction;
class QComboBox;
class QLineEdit;
class QPushButton;
class QToolButton;
template <typename T> class ErpDataTable;

// "basic.products": the catalogue as a searchable, filterable, server-paged table with a stock-level summary,
// the product editor (only while a concrete store is current), the detail card, the stock adjustment of one
// product, a CSV export of the loaded rows and a note on bulk import. Created once by the shell; it keeps
// what it loaded until it refreshes.
class ProductsPage : public ErpPage
{
    Q_OBJECT
public:
    ProductsPage(ErpApiClient &api, ErpSession &session, QWidget *parent = nullptr);
    ~ProductsPage() override;

    ProductListController *controller() const { return m_controller; }
    ErpPagedListBody *listBody() const { return m_body; }
    ErpDataTable<Product> *table() const { return m_table; }
    // Below the wide breakpoint the summary stands in two rows of two and the toolbar is stacked.
    bool isNarrow() const { return m_narrow; }
    // The toolbar is stacked also in a wide window whose page is too narrow for its one row (a rail open).
    bool isToolbarStacked() const { return m_stacked; }

protected:
    void resizeEvent(QResizeEvent *e) override;
    void showEvent(QShowEvent *e) override;

private:
    QWidget *buildToolbar();
    QWidget *buildBody();
    void placeToolbar();
    void placeSummary();
    void applyWidth();
    int oneRowToolbarWidth() const;
    void rebuild();
    void refreshCategories();
    void showImportHint();

    void openForm(std::optional<Product> product);
    void openDetail(const Product &product);
    void openAdjustStock(const Product &product);
    void exportCsv();

    ErpApiClient &m_api;
    ErpSession &m_session;
    ProductListController *m_controller;
    ListPageScaffold *m_parts = nullptr;
    bool m_narrow = false;
    bool m_stacked = false;
    bool m_placed = false;

    QWidget *m_toolbar = nullptr;
    QLineEdit *m_search = nullptr;
    QAction *m_searchClear = nullptr;
    QComboBox *m_category = nullptr;
    QList<ProductCategory> m_shownCategories;
    ErpSegmentedButton *m_status = nullptr;
    QPushButton *m_clearFilters = nullptr;
    QToolButton *m_refresh = nullptr;

    ErpDataTable<Product> *m_table = nullptr;
    ErpPagedListBody *m_body = nullptr;
};
