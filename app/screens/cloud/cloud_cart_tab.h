#pragma once

#include "app/models/cloud_market.h"

#include <QCoroTask>
#include <QRect>
#include <QStringList>
#include <QWidget>

#include <optional>

class CardListView;
class CloudCartController;
class ErpApiClient;
class ErpMoney;
class ErpPagedListBody;
class ListPageScaffold;
class QLabel;
class QPushButton;

// "购物车" of the market page: the store's server-side cart line by line, each line's quantity stepped by 1 or the
// line removed, and the checkout into market orders after the receiver is given. Built each time the tab is shown;
// loads at once, and again after every change. Loads are numbered: only the newest answer is shown. A line is
// disabled from its change until the cart read after it has landed, so a second press steps from the new quantity.
// The reads and changes are CloudCartController's; the tab stands on the list frame's body of cards.
//
// Names: "cloudCartCards", "cloudCartBar", "cloudCartTotal", "cloudCartError", "cloudCartCheckout" and the list
// body's ("cloudCartBody", "cloudCartEmpty", "cloudCartError…", "cloudCartRetry").
class CloudCartTab : public QWidget
{
    Q_OBJECT
public:
    explicit CloudCartTab(ErpApiClient &api, QWidget *parent = nullptr);
    ~CloudCartTab() override;

    CloudCartController &controller() const { return *m_list; }
    QList<CloudCartItem> lines() const;
    double total() const;
    bool isLoading() const;
    std::optional<QString> error() const;
    bool isSubmitting() const { return m_submitting; }
    bool isLineBusy(qint64 id) const;
    CardListView *cards() const { return m_cards; }
    ErpPagedListBody *listBody() const { return m_body; }
    QPushButton *checkoutButton() const { return m_checkout; }

    // The cart read anew; answers when that read has landed (or was superseded).
    QCoro::Task<void> load();

    struct RowLayout {
        QStringList nameLines;
        QRect name;
        QRect remove;
        QRect meta;
        QRect reason;
        QRect price;
        QRect minus;
        QRect quantity;
        QRect plus;
        QRect subtotal;
        int height = 0;
    };
    static RowLayout layoutOf(const CloudCartItem &line, const QRect &rect);

Q_SIGNALS:
    void cartCountChanged(int count);
    void checkedOut();

private:
    void sync();
    void paintRow(QPainter &p, const QRect &rect, const CloudCartItem &line, int hovered);
    // A change of one line (the controller's); a refusal, or an outcome left open, in a toast.
    QCoro::Task<void> changeLine(CloudCartItem line, std::optional<double> quantity);
    QCoro::Task<void> checkout();

    CloudCartController *m_list;
    ListPageScaffold *m_parts = nullptr;
    bool m_submitting = false;

    CardListView *m_cards = nullptr;
    ErpPagedListBody *m_body = nullptr;
    QWidget *m_bar = nullptr;
    ErpMoney *m_totalView = nullptr;
    QLabel *m_errorText = nullptr;
    QPushButton *m_checkout = nullptr;
};
