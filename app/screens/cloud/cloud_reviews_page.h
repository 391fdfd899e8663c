#pragma once

#include "app/models/cloud_reviews.h"
#include "app/screens/list/cloud_list_scaffold.h"
#include "app/state/list/row_action_guard.h"

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QWidget>

#include <optional>

class CloudPendingReviewsController;
class ErpApiClient;
class ErpBusyRing;
class ErpSession;
class FormOutcome;
class QLabel;
class QPushButton;
class QVBoxLayout;
class RemoteImageCache;

namespace cloud_review {
class Stars;
struct ReviewFormResult;
} // namespace cloud_review

// "cloud.reviews" (the buyer: "我的评价", the reviews the store wrote, with its completed orders that await a review
// above them) and "cloud.customerReviews" (the seller: "客户评价", the reviews buyers wrote about the store's shop,
// with their average score, each answered through "回复" where the record allows it), on the market's list frame.
//
// A review posted or a reply sent keeps its "去评价" or "回复" off until its request has ended and the lists read
// after it have landed; the dialogs stay open while they send and keep what was typed when the server refuses.
//
// Names: those of the frame with the area "cloudReview" (buyer) or "cloudSellerReview" (seller); in the header
// "cloudReviewSummary" (its "cloudReviewSummaryScore", "cloudReviewSummaryStars", "cloudReviewSummaryCount"),
// "cloudReviewPending" (its "cloudReviewPendingTitle" and one "cloudReviewPendingRow_<orderId>" per order shown,
// with "cloudReviewWrite_<orderId>"), "cloudReviewPendingRing", "cloudReviewPendingError" (its
// "cloudReviewPendingErrorText" and "cloudReviewPendingRetry").
class CloudReviewsPage : public CloudListScaffold<CloudReviewItem>
{
    Q_OBJECT
public:
    static constexpr int kPerPage = 20;
    static constexpr int kPendingShown = 5;
    static constexpr int kPicture = 64;

    CloudReviewsPage(bool sellerView, ErpApiClient &api, ErpSession &session, QWidget *parent = nullptr);

    bool sellerView() const { return m_seller; }
    double averageScore() const { return m_average; }
    qint64 reviewCount() const { return m_count; }
    QList<CloudPendingReview> pending() const;
    bool pendingLoading() const;
    std::optional<QString> pendingError() const;
    bool isWriting(qint64 orderId) const { return m_writing.contains(orderId) || m_settling.contains(orderId); }
    bool isReplying(qint64 reviewId) const { return m_guard.isBusy(reviewId); }
    RemoteImageCache *images() const { return m_images; }

    struct CardLayout {
        QPoint stars;
        QRect party;
        QRect hidden;  // the "已隐藏" pill, empty when not hidden
        QRect content; // empty without content
        QStringList contentLines;
        QList<QRect> pictures;
        QRect replyBox; // empty without a reply
        QStringList replyLines;
        QRect created;
        QRect reply; // the "回复" button, empty when it cannot reply
        int height = 0;
    };
    static CardLayout layoutOf(const CloudReviewItem &item, const QRect &rect);
    // The other party: the buyer in the seller's view, the seller in the buyer's; "-" for none.
    QString partyText(const CloudReviewItem &item) const;

    QCoro::Task<void> loadPending();
    QCoro::Task<void> writeReview(CloudPendingReview order);
    QCoro::Task<void> reply(CloudReviewItem review);

private:
    static Config config(CloudReviewsPage *self, bool seller, ErpApiClient &api);
    void takeSummary(const CloudPage &page);
    void paintCard(QPainter &p, const QRect &rect, const CloudReviewItem &item, int hovered);
    QList<CardButton> buttonsOf(const CloudReviewItem &item, const QRect &rect);
    void buildHeader();
    void syncHeader();
    void takePending();
    QCoro::Task<FormOutcome> sendReview(cloud_review::ReviewFormResult result);
    static QCoro::Task<FormOutcome> sendReviewFrom(QPointer<CloudReviewsPage> self,
                                                   cloud_review::ReviewFormResult result);
    static QCoro::Task<FormOutcome> sendReply(QPointer<CloudReviewsPage> self, qint64 id, QString text);

    bool m_seller;
    ErpApiClient &m_api;
    RowActionGuard m_guard;
    RemoteImageCache *m_images;
    double m_average = 0;
    qint64 m_count = 0;
    CloudPendingReviewsController *m_pendingRead;
    QSet<qint64> m_writing;  // orders whose review dialog is open or whose review is on its way
    QSet<qint64> m_settling; // orders reviewed, until the pending orders are read again
    QWidget *m_summary = nullptr;
    QLabel *m_summaryScore = nullptr;
    cloud_review::Stars *m_summaryStars = nullptr;
    QLabel *m_summaryCount = nullptr;
    QWidget *m_pendingBox = nullptr;
    QLabel *m_pendingTitle = nullptr;
    QVBoxLayout *m_pendingRows = nullptr;
    ErpBusyRing *m_pendingRing = nullptr;
    QWidget *m_pendingErrorRow = nullptr;
    QLabel *m_pendingErrorText = nullptr;
};
