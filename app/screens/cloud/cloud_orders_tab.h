#pragma once

#include "app/models/cloud_market.h"

#include <QCoroTask>
#include <QRect>
#include <QWidget>

#include <optional>

class CardListView;
class CloudOrderListController;
class ErpApiClient;
class ErpPagedListBody;
class ListPageScaffold;

// "我的订单" of the market page: the store's market purchase orders, read whole. An order the server marks payable
// offers "去支付": one payment code is asked for, and its QR dialog watches the payment; the list is read again once
// the dialog has closed. An order's "去支付" is disabled from the press until its dialog has closed, so one code and
// one dialog stand for an order at a time. Built each time the tab is shown; loads at once. The reads and the code's
// request are CloudOrderListController's; the tab stands on the list frame's body of cards.
//
// Names: "cloudOrderCards" and the list body's ("cloudOrderBody", "cloudOrderError", "cloudOrderRetry",
// "cloudOrderEmpty", …).
class CloudOrdersTab : public QWidget
{
    Q_OBJECT
public:
    explicit CloudOrdersTab(ErpApiClient &api, QWidget *parent = nullptr);
    ~CloudOrdersTab() override;

    CloudOrderListController &controller() const { return *m_list; }
    QList<CloudOrderItem> orders() const;
    bool isLoading() const;
    std::optional<QString> error() const;
    bool isPaying(qint64 orderId) const;
    CardListView *cards() const { return m_cards; }
    ErpPagedListBody *listBody() const { return m_body; }

    // The orders read anew; answers when that read has landed (or was superseded).
    QCoro::Task<void> load();

    struct CardLayout {
        QRect orderNo;
        QRect pill;
        QRect meta;
        QRect amount;
        QRect pay; // empty when the order cannot be paid
        int height = 0;
    };
    static CardLayout layoutOf(const CloudOrderItem &order, const QRect &rect);

private:
    void sync();
    void paintCard(QPainter &p, const QRect &rect, const CloudOrderItem &order, int hovered);
    QCoro::Task<void> pay(CloudOrderItem order);

    ErpApiClient &m_api;
    CloudOrderListController *m_list;
    ListPageScaffold *m_parts = nullptr;
    CardListView *m_cards = nullptr;
    ErpPagedListBody *m_body = nullptr;
};
