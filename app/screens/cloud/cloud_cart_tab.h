#pragma once

#include "app/models/cloud_market.h"

#include <QCoroTask>
#include <QHash>
#include <QRect>
#include <QStringList>
#include <QWidget>

#include <optional>

class CardListView;
class ErpApiClient;
class ErpMoney;
class ErpPagedListBody;
class QLabel;
class QPushButton;

// "购物车" of the market page: the store's server-side cart line by line, each line's quantity stepped by 1 or the
// line removed, and the checkout into market orders after the receiver is given. Built each time the tab is shown;
// loads at once, and again after every change. Loads are numbered: only the newest answer is shown. A line is
// disabled from its change until the cart read after it has landed, so a second press steps from the new quantity.
//
// Names: "cloudCartCards", "cloudCartBar", "cloudCartTotal", "cloudCartError", "cloudCartCheckout" and the list
// body's ("cloudCartBody", "cloudCartEmpty", "cloudCartError…", "cloudCartRetry").
class CloudCartTab : public QWidget
{
    Q_OBJECT
public:
    explicit CloudCartTab(ErpApiClient &api, QWidget *parent = nullptr);

    const QList<CloudCartItem> &lines() const { return m_lines; }
    double total() const { return m_total; }
    bool isLoading() const { return m_loading; }
    std::optional<QString> error() const { return m_error; }
    bool isSubmitting() const { return m_submitting; }
    bool isLineBusy(qint64 id) const { return m_busy.contains(id); }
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
    void freeSettled(quint64 seq);
    void paintRow(QPainter &p, const QRect &rect, const CloudCartItem &line, int hovered);
    QCoro::Task<void> updateQty(CloudCartItem line, double quantity);
    QCoro::Task<void> remove(CloudCartItem line);
    QCoro::Task<void> checkout();
    // A change of one line sent once: the line busy until the cart read after it; a refusal in a toast.
    QCoro::Task<void> changeLine(qint64 id, QString path, QJsonObject body);

    ErpApiClient &m_api;
    QList<CloudCartItem> m_lines;
    double m_total = 0;
    bool m_loading = false;
    bool m_loaded = false;
    std::optional<QString> m_error;
    bool m_submitting = false;
    quint64 m_seq = 0;
    // Lines whose change runs (0) or waits for the cart read numbered at least so (then freed when it lands).
    QHash<qint64, quint64> m_busy;

    CardListView *m_cards = nullptr;
    ErpPagedListBody *m_body = nullptr;
    QWidget *m_bar = nullptr;
    ErpMoney *m_totalView = nullptr;
    QLabel *m_errorText = nullptr;
    QPushButton *m_checkout = nullptr;
};
