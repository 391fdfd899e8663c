#pragma once

#include "erp_ui/layout/erp_page.h"
#include "app/models/product.h"

#include <QCoroTask>
#include <QPointer>

#include <optional>

class ErpApiClient;
class ErpEmptyState;
class ErpSegmentedButton;
class ErpSession;
class ErpStatCard;
class ProductListController;
class ProductTable;
class QAction;
class QComboBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QToolButton;

// "basic.products": the catalogue as a searchable, filterable, server-paged table with a stock-level summary,
// the product editor (only while a concrete store is current), the detail card, the stock adjustment of one
// product, a CSV export of the loaded rows and a note on bulk import. Created once by the shell; it keeps
// what it loaded until it refreshes.
class ProductsPage : public ErpPage
{
    Q_OBJECT
public:
    // Within this many pixels of the end of the list the next page is asked for.
    static constexpr int kLoadMoreThreshold = 240;
    // Narrower windows stack the toolbar and put the summary in two rows.
    static constexpr int kNarrowBelow = 900;

    ProductsPage(ErpApiClient &api, ErpSession &session, QWidget *parent = nullptr);
    ~ProductsPage() override;

    ProductListController *controller() const { return m_controller; }
    bool isNarrow() const { return m_narrow; }

protected:
    void resizeEvent(QResizeEvent *e) override;
    void showEvent(QShowEvent *e) override;

private:
    QWidget *buildToolbar();
    QWidget *buildBody();
    void placeToolbar();
    void placeSummary();
    void applyWidth();
    void rebuild();
    void refreshCategories();
    void clearFiltersAndField();
    void onScroll(int value);
    void showImportHint();

    QCoro::Task<void> openForm(std::optional<Product> product);
    QCoro::Task<void> openDetail(Product product);
    QCoro::Task<void> openAdjustStock(Product product);
    QCoro::Task<void> exportCsv();

    ErpApiClient &m_api;
    ErpSession &m_session;
    ProductListController *m_controller;
    bool m_narrow = false;
    bool m_placed = false;

    QWidget *m_toolbar = nullptr;
    QLineEdit *m_search = nullptr;
    QAction *m_searchClear = nullptr;
    QComboBox *m_category = nullptr;
    QList<ProductCategory> m_shownCategories;
    ErpSegmentedButton *m_status = nullptr;
    QPushButton *m_clearFilters = nullptr;
    QToolButton *m_refresh = nullptr;

    QWidget *m_summary = nullptr;
    QGridLayout *m_summaryGrid = nullptr;
    ErpStatCard *m_statTotal = nullptr;
    ErpStatCard *m_statNormal = nullptr;
    ErpStatCard *m_statLow = nullptr;
    ErpStatCard *m_statOut = nullptr;

    QStackedWidget *m_stack = nullptr;
    QWidget *m_skeleton = nullptr;
    QWidget *m_errorPanel = nullptr;
    QLabel *m_errorText = nullptr;
    ErpEmptyState *m_empty = nullptr;
    QWidget *m_tablePanel = nullptr;
    ProductTable *m_table = nullptr;
    QProgressBar *m_moreBar = nullptr;

    QWidget *m_footer = nullptr;
    QLabel *m_footerText = nullptr;
    QPushButton *m_loadMore = nullptr;
    QLabel *m_allLoaded = nullptr;
};
