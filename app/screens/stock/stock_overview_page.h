#pragma once

#include "app/screens/shared/stock_adjust_dialog.h"
#include "erp_ui/layout/erp_page.h"

#include <optional>

class ErpApiClient;
class ErpFlowLayout;
class ErpPagedListBody;
class ErpSegmentedButton;
class ErpSession;
class ListIdFilterBox;
class ListPageScaffold;
class QPushButton;
class StockListController;
class StockTable;

// "stock.overview": what the server holds in stock, one row per product and warehouse, server-paged and
// narrowed by keyword and warehouse; a view of the loaded rows (all, negative, zero), four figures over the
// loaded rows, and from every row its product's ledger or an adjustment of its stock in that warehouse.
// Created once by the shell; it keeps what it loaded until it refreshes.
class StockOverviewPage : public ErpPage
{
    Q_OBJECT
public:
    StockOverviewPage(ErpApiClient &api, ErpSession &session, QWidget *parent = nullptr);
    ~StockOverviewPage() override;

    StockListController *controller() const { return m_controller; }
    ErpPagedListBody *listBody() const { return m_body; }
    StockTable *table() const { return m_table; }

private:
    void addFilters(ErpFlowLayout *flow, QWidget *toolbar);
    void rebuild();
    void openAdjust(std::optional<StockRow> row);
    void openLogs(const StockRow &row);

    ErpApiClient &m_api;
    ErpSession &m_session;
    StockListController *m_controller;

    ListPageScaffold *m_parts = nullptr;
    QPushButton *m_adjust = nullptr;
    ListIdFilterBox *m_warehouse = nullptr;
    ErpSegmentedButton *m_view = nullptr;
    StockTable *m_table = nullptr;
    int m_tableView = 0; // the view the table's rows were picked for
    ErpPagedListBody *m_body = nullptr;
};
