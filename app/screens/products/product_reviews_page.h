#pragma once

#include "app/models/product_review.h"
#include "erp_ui/layout/erp_page.h"

#include <QCoroTask>
#include <QList>
#include <QSet>

#include <optional>

class CardListView;
class ErpApiClient;
class ErpSession;
class ErpErrorCard;
class QLabel;
class QPushButton;
class QStackedWidget;

// "basic.productReviews": the customers' reviews of the store's products, page by page, filtered by status and
// stars, with the average rating; a review that the server allows is switched between shown and hidden. The
// page holds its records itself and asks the server directly.
//
// Names: "reviewRefresh", "reviewAverage", "reviewCount", "reviewStatus<All|Pending|Approved|Rejected>",
// "reviewRating<1..5>", "reviewArea" (the stack), "reviewSkeleton", "reviewError", "reviewList", "reviewEmpty".
class ProductReviewsPage : public ErpPage
{
    Q_OBJECT
public:
    // The next page is asked for this close to the end of the list.
    static constexpr int kLoadMoreDistance = 300;
    static constexpr int kPerPage = 20;

    ProductReviewsPage(ErpApiClient &api, ErpSession &session, QWidget *parent = nullptr);

    const QList<product_reviews::ReviewRow> &rows() const { return m_rows; }
    bool isLoading() const { return m_loading; }
    int nextPage() const { return m_page; }
    qint64 lastPage() const { return m_lastPage; }
    QString statusFilter() const { return m_status; }
    std::optional<int> ratingFilter() const { return m_rating; }
    bool isToggling(qint64 id) const { return m_toggling.contains(id); }
    CardListView *list() const { return m_list; }
    // The face the list area shows: "skeleton", "error", "list" or "empty".
    QString areaState() const;

    // A new page 1 with the current filters; a load still running is superseded.
    QCoro::Task<void> reload() { return load(true); }

private:
    QCoro::Task<void> load(bool reset);
    QCoro::Task<void> toggle(product_reviews::ReviewRow row);
    void setStatus(const QString &status);
    void setRating(std::optional<int> rating);
    void onScroll();
    void rebuild();
    QWidget *buildChips();

    ErpApiClient &m_api;
    QList<product_reviews::ReviewRow> m_rows;
    bool m_loading = false;
    bool m_firstLoad = true;
    std::optional<QString> m_error;
    int m_page = 1;
    qint64 m_lastPage = 1;
    double m_avg = 0;
    qint64 m_count = 0;
    QString m_status;
    std::optional<int> m_rating;
    quint64 m_seq = 0;
    QSet<qint64> m_toggling;

    QPushButton *m_refresh = nullptr;
    QLabel *m_average = nullptr;
    QLabel *m_countLabel = nullptr;
    QList<QPair<QString, QPushButton *>> m_statusChips;
    QList<QPair<int, QPushButton *>> m_ratingChips;
    QStackedWidget *m_area = nullptr;
    QWidget *m_skeleton = nullptr;
    ErpErrorCard *m_errorCard = nullptr;
    QWidget *m_listCard = nullptr;
    CardListView *m_list = nullptr;
    QWidget *m_empty = nullptr;
};
