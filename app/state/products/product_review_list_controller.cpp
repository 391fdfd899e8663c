/*
 * Lists product reviews page by page under a status and a rating filter, and keeps the average
 * rating beside the rows. ReviewPage reads the rows, the paging and the average from the same
 * body; the two take overrides let the base handle the page first and then update the average.
 */
#include "product_review_list_controller.h"

using product_reviews::ReviewPage;
using product_reviews::ReviewRow;

ProductReviewListController::ProductReviewListController(ErpApiClient &api, QObject *parent)
    : PaginatedListController<ReviewRow>(api, parent)
{
}

QCoro::Task<ApiResult> ProductReviewListController::toggle(qint64 id)
{
    // With no body the request names no target state; it is sent once, since a repeat could undo
    // the first.
    return api().post(QStringLiteral("/product-reviews/") + QString::number(id) + QStringLiteral("/toggle"),
                      std::nullopt, false);
}

bool ProductReviewListController::setStatus(const QString &status)
{
    if (status == m_status)
        return false;
    m_status = status;
    refresh();
    // Tells the caller that a reload was started; false means the filter was already in force.
    return true;
}

bool ProductReviewListController::setRating(std::optional<int> rating)
{
    if (rating == m_rating)
        return false;
    m_rating = rating;
    refresh();
    return true;
}

QCoro::Task<ApiResult> ProductReviewListController::fetchPage(int page)
{
    ApiQuery query;
    query.insert(QStringLiteral("page"), QString::number(page));
    query.insert(QStringLiteral("per_page"), QString::number(kPerPage));
    if (!m_status.isEmpty())
        query.insert(QStringLiteral("status"), m_status);
    if (m_rating)
        query.insert(QStringLiteral("rating"), QString::number(*m_rating));
    return api().get(QStringLiteral("/product-reviews"), query);
}

QList<ReviewRow> ProductReviewListController::parseItem(const QJsonObject &body) const
{
    return ReviewPage::fromBody(body).items;
}

ApiPagination ProductReviewListController::parsePagination(const QJsonObject &body) const
{
    const ReviewPage page = ReviewPage::fromBody(body);
    ApiPagination paging;
    paging.lastPage = int(page.lastPage);
    // The review count stands as the list's total.
    paging.total = int(page.reviewCount);
    return paging;
}

void ProductReviewListController::takeFirstPage(const QJsonObject &body)
{
    PaginatedListController::takeFirstPage(body);
    takeFigures(body);
}

int ProductReviewListController::takeNextPage(const QJsonObject &body)
{
    // The base's count of added rows is passed on unchanged.
    const int added = PaginatedListController::takeNextPage(body);
    takeFigures(body);
    return added;
}

void ProductReviewListController::takeFigures(const QJsonObject &body)
{
    // Overwritten by each page taken, so the latest answer's average stands.
    m_average = ReviewPage::fromBody(body).avgRating;
}
