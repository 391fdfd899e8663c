#pragma once

#include "app/models/stock_check.h"
#include "erp_ui/layout/erp_page.h"

template <typename T> class ErpDataTable;
class ErpApiClient;
class ErpFlowLayout;
class ErpPagedListBody;
class ErpSession;
class ErpTintBox;
class ListIdFilterBox;
class ListPageScaffold;
class QComboBox;
class QLabel;
class StockCheckController;

// "stock.checks": the stock counts as a server-paged table narrowed by warehouse and status, four figures over
// what is loaded, a notice while counts hold warehouses frozen, the create dialog and, from a row, the count's
// detail with its workflow. Created once by the shell; it reloads only when asked, after a filter change, and
// after a dialog that changed a count.
class StockChecksPage : public ErpPage
{
    Q_OBJECT
public:
    StockChecksPage(ErpApiClient &api, ErpSession &session, QWidget *parent = nullptr);
    ~StockChecksPage() override;

    StockCheckController *controller() const { return m_controller; }
    ErpPagedListBody *listBody() const { return m_body; }

private:
    void addFilters(ErpFlowLayout *flow, QWidget *bar);
    QWidget *buildFrozenNotice();
    void rebuild();
    void openCreate();
    void openDetail(const StockCheckRow &row);

    ErpApiClient &m_api;
    StockCheckController *m_controller;

    ListPageScaffold *m_parts = nullptr;
    ListIdFilterBox *m_warehouse = nullptr;
    QComboBox *m_status = nullptr;
    ErpTintBox *m_frozenNotice = nullptr;
    QLabel *m_frozenText = nullptr;

    ErpDataTable<StockCheckRow> *m_table = nullptr;
    ErpPagedListBody *m_body = nullptr;
};
