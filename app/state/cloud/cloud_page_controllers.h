#pragma once

#include "app/models/cloud_market_extra.h"
#include "app/models/cloud_reviews.h"
#include "app/state/cloud/cloud_list_controller.h"
#include "app/state/list/row_action_guard.h"
#include "erp_core/api/api_result.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>

#include <optional>

class ErpApiClient;

// What a market page reads beside its list (the coupons to receive, the orders awaiting a review, the shop): one
// GET of a path whose newest request is the one shown. A read asked while one runs supersedes it, so the answer of
// an older read is dropped whenever it comes; a failed read keeps what was taken before and says itself in error().
class CloudNewestRead : public QObject
{
    Q_OBJECT
public:
    bool loading() const { return m_loading; }
    std::optional<QString> error() const { return m_error; }

    // Reads the path anew. Answers when this read has ended, taken or superseded.
    QCoro::Task<void> load();

Q_SIGNALS:
    // A read started, or its answer (or failure) was taken.
    void changed();
    // A successful answer was taken; the changed() that follows carries it.
    void taken();
    // A read failed; the changed() before carries the error, and what was taken before is held.
    void failed(const QString &message);

protected:
    // errorWhileReading: whether a failure stays in error() while the next read runs.
    CloudNewestRead(ErpApiClient &api, QString path, bool errorWhileReading, QObject *parent);
    ErpApiClient &api() const { return m_api; }
    // The answer as taken: a record read refuses an answer that holds no record.
    virtual ApiResult checked(const ApiResult &answer) const { return answer; }
    virtual void take(const QJsonObject &value) = 0;

    bool m_loading = false;

private:
    ErpApiClient &m_api;
    QString m_path;
    bool m_errorWhileReading;
    std::optional<QString> m_error;
    quint64 m_seq = 0;
};

// "cloud.coupons" and "cloud.shopCoupons" beside their list: the coupons shops offer (each named by its
// "coupon_id"), and the coupon writes. The writes answer the client's result; the page reads again after them.
class CloudCouponsController : public CloudNewestRead
{
    Q_OBJECT
public:
    CloudCouponsController(ErpApiClient &api, QObject *parent);

    QList<CloudCouponItem> offers() const { return m_offers; }

    QCoro::Task<ApiResult> receive(qint64 couponId);
    QCoro::Task<ApiResult> toggle(qint64 couponId);
    QCoro::Task<ApiResult> create(QJsonObject body);

protected:
    void take(const QJsonObject &value) override;

private:
    QList<CloudCouponItem> m_offers;
};

// "cloud.reviews" beside its list: the completed orders that await a review, and the review posted for one.
class CloudPendingReviewsController : public CloudNewestRead
{
    Q_OBJECT
public:
    CloudPendingReviewsController(ErpApiClient &api, QObject *parent);

    QList<CloudPendingReview> pending() const { return m_pending; }

    QCoro::Task<ApiResult> post(QJsonObject review);

protected:
    void take(const QJsonObject &value) override;

private:
    QList<CloudPendingReview> m_pending;
};

// "cloud.shop": the store's shop, read as one record (an answer without it is a format failure, never a blank
// shop to save over), and its introduction saved. Loading from its creation: the page waits for the first read.
class CloudShopController : public CloudNewestRead
{
    Q_OBJECT
public:
    CloudShopController(ErpApiClient &api, QObject *parent);

    std::optional<CloudShopInfo> shop() const { return m_shop; }

    QCoro::Task<ApiResult> save(QString intro);

protected:
    ApiResult checked(const ApiResult &answer) const override;
    void take(const QJsonObject &value) override;

private:
    std::optional<CloudShopInfo> m_shop;
};

// "cloud.favorites": a favourite put into the cart in its minimum order quantity (1 without one), and removed.
class CloudFavoritesController : public QObject
{
    Q_OBJECT
public:
    CloudFavoritesController(ErpApiClient &api, QObject *parent);

    QCoro::Task<ApiResult> addToCart(qint64 cloudProductId, double minOrderQty);
    QCoro::Task<ApiResult> remove(qint64 favoriteId);

private:
    ErpApiClient &m_api;
};

// "cloud.freight": the shop's freight templates, read in one request (neither the page nor the status is theirs),
// created or changed, and deleted.
class CloudFreightController : public QObject
{
    Q_OBJECT
public:
    CloudFreightController(ErpApiClient &api, QObject *parent);

    static CloudListBase::Fetch fetch(ErpApiClient &api);

    // The template id names an existing template (PUT), none a new one (POST).
    QCoro::Task<ApiResult> save(std::optional<qint64> id, QJsonObject body);
    QCoro::Task<ApiResult> remove(qint64 id);

private:
    ErpApiClient &m_api;
};

// One step of a market card (accept, ship, decide, cancel, reply…): the POST of body to path sent once through the
// card's guard, which keeps the row busy and reads the list again after it (RowActionGuard::runAnswer).
QCoro::Task<RowActionGuard::Answer> cloudCardStep(RowActionGuard &guard, ErpApiClient &api, qint64 id, QString path,
                                                  QJsonObject body, QString busy, QString readAgain);
