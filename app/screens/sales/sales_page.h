#pragma once

#include "app/models/sale.h"
#include "erp_ui/layout/erp_page.h"

#include <QCoroTask>

class ErpApiClient;
class ErpFlowLayout;
class ErpPagedListBody;
class ErpSession;
class ListPageScaffold;
class SaleListController;
class SaleTable;
class QComboBox;
class QPushButton;
class QToolButton;

// "sales.orders": the store's sales, 20 a page, with a keyword, a status filter (profit-counting sales
// first) and a date range, four figures, the table, a CSV export of the loaded rows, the detail of one sale
// and the order entry for a new one. The list is read again whenever the detail or the order entry closes.
class SalesPage : public ErpPage
{
    Q_OBJECT
public:
    SalesPage(ErpApiClient &api, ErpSession &session, QWidget *parent = nullptr);
    ~SalesPage() override;

    SaleListController *controller() const { return m_controller; }
    ErpPagedListBody *listBody() const { return m_body; }
    SaleTable *table() const { return m_table; }

    // The date button's text: "全部日期", "截至 03-05", "03-01 起" or "03-01 ~ 03-05".
    static QString dateLabel(std::optional<QDate> start, std::optional<QDate> end);
    // The days the picker offers: from 1 January 2020 to tomorrow.
    static QDate firstPickableDay();
    static QDate lastPickableDay();

private:
    void addFilters(ErpFlowLayout *flow, QWidget *toolbar);
    void rebuild();
    QCoro::Task<void> pickDates();
    QCoro::Task<void> openSale(Sale sale);
    QCoro::Task<void> openOrderEntry();
    void exportCsv();

    ErpApiClient &m_api;
    ErpSession &m_session;
    SaleListController *m_controller;

    ListPageScaffold *m_parts = nullptr;
    QComboBox *m_status = nullptr;
    QPushButton *m_dates = nullptr;
    QToolButton *m_clearDates = nullptr;
    SaleTable *m_table = nullptr;
    ErpPagedListBody *m_body = nullptr;
    bool m_datesOpen = false;
};
