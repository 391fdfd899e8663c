#pragma once

#include "app/models/product_review.h"
#include "erp_ui/layout/erp_page.h"

#include <QCoroTask>
#include <QList>
#include <QSet>

class CardListView;
class ErpApiClient;
class ErpPagedListBody;
class ErpSession;
class ListPageScaffold;
class ProductReviewListController;
class QLabel;
class QPushButton;

// "basic.productReviews": the customers' reviews of the store's products, page by page as the list scrolls
// (a ProductReviewListController in an ErpPagedListBody of cards), filtered by status and stars, with the average
// rating; a review that the server allows is switched between shown and hidden.
//
// Names: "reviewRefresh", "reviewAverage", "reviewCount", "reviewStatus<All|Pending|Approved|Rejected>",
// "reviewRating<1..5>", "reviewList", and the list body's "reviewBody", "reviewSkeleton", "reviewError",
// "reviewRetry", "reviewEmpty".
class ProductReviewsPage : public ErpPage
{
    Q_OBJECT
public:
    // The next page is asked for this close to the end of the list.
    static constexpr int kLoadMoreDistance = 300;

    ProductReviewsPage(ErpApiClient &api, ErpSession &session, QWidget *parent = nullptr);
    ~ProductReviewsPage() override;

    QList<product_reviews::ReviewRow> rows() const;
    bool isLoading() const;
    int nextPage() const;
    qint64 lastPage() const;
    QString statusFilter() const;
    bool isToggling(qint64 id) const { return m_toggling.contains(id); }
    CardListView *list() const { return m_list; }
    // The face the list area shows: "skeleton", "error", "list" or "empty".
    QString areaState() const;

private:
    QCoro::Task<void> toggle(product_reviews::ReviewRow row);
    void rebuild();
    QWidget *buildChips();

    ProductReviewListController *m_controller;
    ListPageScaffold *m_parts = nullptr;
    QSet<qint64> m_toggling;

    QLabel *m_average = nullptr;
    QLabel *m_countLabel = nullptr;
    QList<QPair<QString, QPushButton *>> m_statusChips;
    QList<QPair<int, QPushButton *>> m_ratingChips;
    CardListView *m_list = nullptr;
    ErpPagedListBody *m_body = nullptr;
};
