#pragma once

#include "app/models/cloud_market.h"
#include "app/state/list/paginated_list_controller.h"

#include <QSet>

#include <optional>

// The store's market purchase orders, read whole in one answer, and the payment code of an order. Reads are
// numbered: one asked for while another runs supersedes it, so only the newest answer is taken. An order is paying
// from the request for its code until its payment is over (endPayment), so one code and one dialog stand for an
// order at a time.
class CloudOrderListController : public PaginatedListController<CloudOrderItem>
{
    Q_OBJECT
public:
    explicit CloudOrderListController(ErpApiClient &api, QObject *parent = nullptr);

    // The failure of the last read that landed, kept while a read after it runs (none once one succeeded).
    std::optional<QString> lastError() const { return m_lastError; }
    bool isPaying(qint64 orderId) const { return m_paying.contains(orderId); }

    struct PayCode {
        bool sent = false;              // false: the order was paying already, nothing was sent
        std::optional<QString> failure; // the refusal's message (the order is free again)
        std::optional<QString> code;    // "qr_svg", else "qr_data_url"; none: the answer held neither
        bool dataAddress = false;       // the code is a data address, to be decoded before it is shown
    };
    // A payment code of the order asked for once; the order stays paying unless refused.
    QCoro::Task<PayCode> askPayCode(qint64 orderId);
    // The order's payment is over (its dialog closed, or its code could not be shown): the order is free again and,
    // with readAgain, the orders are read anew (answered once that read has ended).
    QCoro::Task<void> endPayment(qint64 orderId, bool readAgain);

protected:
    QCoro::Task<ApiResult> fetchPage(int page) override;
    QList<CloudOrderItem> parseItem(const QJsonObject &body) const override;
    qint64 idOf(const CloudOrderItem &order) const override { return order.id; }
    // One answer holds every order.
    ApiPagination parsePagination(const QJsonObject &) const override { return {}; }

private:
    std::optional<QString> m_lastError;
    QSet<qint64> m_paying;
};
