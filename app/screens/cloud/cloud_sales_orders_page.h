#pragma once

#include "app/models/cloud_market_extra.h"
#include "app/screens/list/cloud_list_scaffold.h"
#include "app/state/list/row_action_guard.h"

#include <QCoroTask>

class ErpApiClient;
class ErpSession;
class QLabel;

// The colours of the sales orders' states, the page's own: amber waiting, blue taken, teal shipped, green done,
// grey for any other.
QColor cloudSalesOrderColor(const QString &status);

// "cloud.salesOrders", "云市场销售订单": the orders other businesses placed with the store's shop, by status group,
// with the number waiting for the seller beside the title; an order is accepted after a question and shipped with a
// courier and a tracking number. Its list is its own (its colours, its empty face, the waiting count of each answer),
// drawn through the market's list frame, so a chip chosen while a load runs supersedes it and the reload after a step
// is not dropped. A card whose step runs keeps its buttons off until the list read after it has landed.
//
// Names: those of the frame with the area "cloudSalesOrder"; "cloudSalesOrderWaiting" (the pill); the question
// "cloudSalesOrderAcceptAsk".
class CloudSalesOrdersPage : public CloudListScaffold<CloudSalesOrder>
{
    Q_OBJECT
public:
    static constexpr int kPerPage = 20;
    static constexpr int kShownLines = 3;

    CloudSalesOrdersPage(ErpApiClient &api, ErpSession &session, QWidget *parent = nullptr);

    int waitingCount() const { return m_waiting; }
    QLabel *waitingPill() const { return m_pill; }
    bool isBusy(qint64 id) const { return m_guard.isBusy(id); }

    struct CardLayout {
        QRect number;
        QRect tag;
        QRect buyer;
        QRect amount;
        QList<QRect> lines; // kShownLines at most
        QRect more;         // "共 N 种商品", empty for kShownLines or fewer
        QRect receiver;     // empty when the box does not show
        QRect express;
        QRect created;
        QRect accept; // empty when it cannot be accepted
        QRect ship;   // empty when it cannot be shipped
        int height = 0;
    };
    static CardLayout layoutOf(const CloudSalesOrder &order, const QRect &rect);

    QCoro::Task<void> accept(CloudSalesOrder order);
    QCoro::Task<void> ship(CloudSalesOrder order);

private:
    static Config config(CloudSalesOrdersPage *self, ErpApiClient &api);
    void paintCard(QPainter &p, const QRect &rect, const CloudSalesOrder &order, int hovered);
    QList<CardButton> buttonsOf(const CloudSalesOrder &order, const QRect &rect);

    ErpApiClient &m_api;
    RowActionGuard m_guard;
    QLabel *m_pill = nullptr;
    int m_waiting = 0;
};
