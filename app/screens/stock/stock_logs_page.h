#pragma once

#include "app/models/stock_log.h"
#include "erp_ui/layout/erp_page.h"

#include <QCoroTask>

#include <optional>

class ErpApiClient;
class ErpFlowLayout;
class ErpPagedListBody;
class ErpSegmentedButton;
class ErpSession;
class QPushButton;
class StockLogController;
class ListIdFilterBox;
class ListPageScaffold;
template <typename T> class ErpDataTable;
template <typename T> struct ErpColumn;

// The stock ledger: movements in the server's order, server-paged, filtered by warehouse, kind and a date
// range, with figures over the movements loaded so far. "stock.logs" over all products (created by the
// shell), or one product's ledger pushed over the shell from a stock row; that one carries its product in
// every request, and no clearing removes it.
class StockLogsPage : public ErpPage
{
    Q_OBJECT
public:
    StockLogsPage(ErpApiClient &api, ErpSession &session, QWidget *parent = nullptr);
    StockLogsPage(ErpApiClient &api, ErpSession &session, qint64 productId, const QString &productName,
                  QWidget *parent = nullptr);
    ~StockLogsPage() override;

    StockLogController *controller() const { return m_controller; }
    ErpPagedListBody *listBody() const { return m_body; }
    ErpDataTable<StockLogRow> *table() const { return m_table; }

    // The movements table's columns.
    static QList<ErpColumn<StockLogRow>> columns();
    // The badge and quantity colour of a kind.
    static QColor typeColor(StockLogType type);

private:
    StockLogsPage(ErpApiClient &api, std::optional<qint64> productId, const QString &productName, QWidget *parent);
    void addFilters(ErpFlowLayout *flow, QWidget *toolbar);
    void rebuild();
    QCoro::Task<void> pickRange();

    StockLogController *m_controller;

    ListPageScaffold *m_parts = nullptr;
    ListIdFilterBox *m_warehouse = nullptr;
    ErpSegmentedButton *m_type = nullptr;
    QPushButton *m_range = nullptr;

    ErpDataTable<StockLogRow> *m_table = nullptr;
    ErpPagedListBody *m_body = nullptr;
};
