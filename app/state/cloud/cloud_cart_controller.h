#pragma once

#include "app/models/cloud_market.h"
#include "app/state/list/paginated_list_controller.h"

#include <QHash>
#include <QJsonObject>

#include <optional>

// The store's server-side cart, read whole in one answer (its lines and "total_amount"), and its changes: a line's
// quantity, a line's removal and the checkout into market orders. Reads are numbered: one asked for while another
// runs supersedes it, so only the newest answer is taken; a failed read keeps the lines held. A changed line is busy
// from its change until a cart read after it has landed, so a second press steps from the new quantity.
class CloudCartController : public PaginatedListController<CloudCartItem>
{
    Q_OBJECT
public:
    explicit CloudCartController(ErpApiClient &api, QObject *parent = nullptr);

    QList<CloudCartItem> lines() const { return items(); }
    double total() const { return m_total; }
    // The failure of the last read that landed, kept while a read after it runs (none once one succeeded).
    std::optional<QString> lastError() const { return m_lastError; }
    bool isLineBusy(qint64 id) const { return m_busy.contains(id); }

    // The line's quantity set (above 0; else the line removed) or the line removed, sent once. Accepted, or with an
    // outcome left open, the cart is read again and the line stays busy until that read has landed; refused, the
    // line is free at once. Answers the write's result, none when the line was busy already (nothing sent).
    QCoro::Task<std::optional<ApiResult>> setQuantity(CloudCartItem line, double quantity);
    QCoro::Task<std::optional<ApiResult>> remove(CloudCartItem line);
    // The lines checked out into market orders for the receiver given, sent once.
    QCoro::Task<ApiResult> checkout(QJsonObject receiver);

protected:
    QCoro::Task<ApiResult> fetchPage(int page) override;
    QList<CloudCartItem> parseItem(const QJsonObject &body) const override;
    qint64 idOf(const CloudCartItem &line) const override { return line.id; }
    // One answer holds the whole cart.
    ApiPagination parsePagination(const QJsonObject &) const override { return {}; }
    void takeFirstPage(const QJsonObject &body) override;

private:
    QCoro::Task<std::optional<ApiResult>> changeLine(qint64 id, QString path, QJsonObject body);
    // A read has landed: the lines whose change it followed are free.
    void freeSettled();

    double m_total = 0;
    std::optional<QString> m_lastError;
    // Lines whose change runs (false) or whose change waits for the cart read after it (true).
    QHash<qint64, bool> m_busy;
};
