#pragma once

#include "app/models/purchase.h"
#include "erp_ui/layout/erp_page.h"

#include <QCoroTask>
#include <QSet>

struct ApiResult;
class ErpApiClient;
class ErpFlowLayout;
class ErpPagedListBody;
class ErpSession;
class ListPageScaffold;
class PurchaseListController;
class PurchaseTable;
class QComboBox;
class QPushButton;
class QToolButton;

// "purchases.orders": the store's purchase orders, searchable and filtered by status and dates, four totals of
// the loaded rows, and per row confirming the goods' arrival and cancelling. New purchases are entered on the
// order-entry page, which this page opens. Confirm and cancel are sent once; the row stays busy until the list
// has been read again, and an outcome the network left open is said and looked up by that reading.
class PurchasesPage : public ErpPage
{
    Q_OBJECT
public:
    PurchasesPage(ErpApiClient &api, ErpSession &session, QWidget *parent = nullptr);
    ~PurchasesPage() override;

    PurchaseListController *controller() const { return m_controller; }
    PurchaseTable *table() const { return m_table; }
    ErpPagedListBody *listBody() const { return m_body; }
    QSet<qint64> busy() const { return m_busy; }

    // The date button's text: "全部日期", or both days as "MM-dd" joined by " ~ ".
    static QString rangeLabel(const std::optional<std::pair<QDate, QDate>> &range);

private:
    void addFilters(ErpFlowLayout *flow, QWidget *toolbar);
    void rebuild();
    void setBusy(qint64 id, bool busy);

    QCoro::Task<void> pickRange();
    QCoro::Task<void> confirmFlow(Purchase purchase);
    QCoro::Task<void> cancelFlow(Purchase purchase);
    // After a confirm or cancel ("入库", "已入库") answered: the refresh, the busy mark and the message, in that order.
    QCoro::Task<void> settle(Purchase purchase, ApiResult result, QString action, QString done);
    QCoro::Task<void> createPurchase();

    ErpApiClient &m_api;
    ErpSession &m_session;
    PurchaseListController *m_controller;
    QSet<qint64> m_busy;

    ListPageScaffold *m_parts = nullptr;
    QComboBox *m_status = nullptr;
    QPushButton *m_dateButton = nullptr;
    QToolButton *m_dateClear = nullptr;

    PurchaseTable *m_table = nullptr;
    ErpPagedListBody *m_body = nullptr;
};
