#pragma once

#include "app/models/product_review.h"
#include "app/state/list/paginated_list_controller.h"

#include <optional>

// The customers' reviews of the store's products, 20 a page, narrowed by a status and a number of stars, with the
// average rating and the count that come with every page.
class ProductReviewListController : public PaginatedListController<product_reviews::ReviewRow>
{
    Q_OBJECT
public:
    static constexpr int kPerPage = 20;

    explicit ProductReviewListController(ErpApiClient &api, QObject *parent = nullptr);

    // The server's figures of the newest page read (0 until one was).
    double averageRating() const { return m_average; }
    qint64 reviewCount() const { return total(); }

    // "" for every status; another value reloads at once, the same one answers false and does nothing.
    QString status() const { return m_status; }
    bool setStatus(const QString &status);
    std::optional<int> rating() const { return m_rating; }
    bool setRating(std::optional<int> rating);

    // A review switched between shown and hidden, sent once; the page reads the list again after it.
    QCoro::Task<ApiResult> toggle(qint64 id);

protected:
    QCoro::Task<ApiResult> fetchPage(int page) override;
    QList<product_reviews::ReviewRow> parseItem(const QJsonObject &body) const override;
    qint64 idOf(const product_reviews::ReviewRow &item) const override { return item.id; }
    ApiPagination parsePagination(const QJsonObject &body) const override;
    void takeFirstPage(const QJsonObject &body) override;
    int takeNextPage(const QJsonObject &body) override;

private:
    void takeFigures(const QJsonObject &body);

    QString m_status;
    std::optional<int> m_rating;
    double m_average = 0;
};
