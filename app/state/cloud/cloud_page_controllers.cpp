/*
 * Holds the reads and writes that market pages need beside their main list.
 * CloudNewestRead::load() runs the shared read: it numbers the request, drops a superseded answer,
 * passes the rest through checked() and hands a success to the subclass's take(). The writes
 * return the client's result and change nothing held here, so new data shows only after another
 * load(). The favourites and freight classes keep no data and only shape requests, and
 * cloudCardStep() sends a card's write through a row guard.
 */
#include "cloud_page_controllers.h"

#include "app/models/cloud_readers.h"
#include "erp_core/api/erp_api_client.h"

#include <QPointer>

CloudNewestRead::CloudNewestRead(ErpApiClient &api, QString path, bool errorWhileReading, QObject *parent)
    : QObject(parent)
    , m_api(api)
    , m_path(std::move(path))
    , m_errorWhileReading(errorWhileReading)
{
}

QCoro::Task<void> CloudNewestRead::load()
{
    QPointer<CloudNewestRead> self(this);
    const quint64 seq = ++m_seq;
    m_loading = true;
    // Without errorWhileReading the old failure disappears as soon as a new read starts; with it,
    // the failure stays until that read's answer replaces or clears it.
    if (!m_errorWhileReading)
        m_error.reset();
    Q_EMIT changed();
    const ApiResult answer = co_await m_api.get(m_path);
    // The newest read is the one shown.
    if (!self || seq != m_seq)
        co_return;
    // Checked before success is decided, so an answer the subclass refuses follows the failure
    // path and never reaches take().
    const ApiResult result = checked(answer);
    m_loading = false;
    if (!result.ok()) {
        m_error = result.userMessage();
        // Copied because a slot on changed() may start another load(), which can reset m_error
        // before failed() is emitted.
        const QString message = *m_error;
        Q_EMIT changed();
        Q_EMIT failed(message);
        co_return;
    }
    m_error.reset();
    // The data is stored before either signal, so a slot on taken() or changed() already reads the
    // new values.
    take(result.value());
    Q_EMIT taken();
    Q_EMIT changed();
}

CloudCouponsController::CloudCouponsController(ErpApiClient &api, QObject *parent)
    : CloudNewestRead(api, QStringLiteral("/cloud-market/coupons/available"), true, parent)
{
}

void CloudCouponsController::take(const QJsonObject &value)
{
    m_offers.clear();
    // Each object is a copy, since its "id" is overwritten before parsing. An offer with id 5 and
    // coupon_id 12 is parsed with id 12, the number receive() posts.
    for (QJsonObject o : cloud::itemsOf(value)) {
        // An offer is named by the coupon it hands out.
        o.insert(QStringLiteral("id"), o.value(QStringLiteral("coupon_id")));
        m_offers.append(CloudCouponItem::fromJson(o));
    }
}

QCoro::Task<ApiResult> CloudCouponsController::receive(qint64 couponId)
{
    return api().post(QStringLiteral("/cloud-market/coupons/receive"),
                      QJsonObject{{QStringLiteral("coupon_id"), couponId}});
}

QCoro::Task<ApiResult> CloudCouponsController::toggle(qint64 couponId)
{
    return api().post(QStringLiteral("/cloud-market/shop-coupons/%1/toggle").arg(couponId), QJsonObject{});
}

QCoro::Task<ApiResult> CloudCouponsController::create(QJsonObject body)
{
    return api().post(QStringLiteral("/cloud-market/shop-coupons"), std::move(body));
}

CloudPendingReviewsController::CloudPendingReviewsController(ErpApiClient &api, QObject *parent)
    : CloudNewestRead(api, QStringLiteral("/cloud-market/reviews/pending"), true, parent)
{
}

void CloudPendingReviewsController::take(const QJsonObject &value)
{
    m_pending.clear();
    for (const QJsonObject &o : cloud::itemsOf(value))
        m_pending.append(CloudPendingReview::fromJson(o));
}

QCoro::Task<ApiResult> CloudPendingReviewsController::post(QJsonObject review)
{
    return api().post(QStringLiteral("/cloud-market/reviews"), std::move(review));
}

CloudShopController::CloudShopController(ErpApiClient &api, QObject *parent)
    : CloudNewestRead(api, QStringLiteral("/cloud-market/shop"), false, parent)
{
    m_loading = true;
}

ApiResult CloudShopController::checked(const ApiResult &answer) const
{
    // Settings that never read (an empty or wrong-shaped answer) are no blank introduction to save over.
    return apiRecord(answer);
}

// m_shop stays empty until a first record is taken, and a later failed read leaves the last one in
// place.
void CloudShopController::take(const QJsonObject &value)
{
    m_shop = CloudShopInfo::fromJson(value);
}

QCoro::Task<ApiResult> CloudShopController::save(QString intro)
{
    return api().put(QStringLiteral("/cloud-market/shop"), QJsonObject{{QStringLiteral("intro"), intro}});
}

CloudFavoritesController::CloudFavoritesController(ErpApiClient &api, QObject *parent)
    : QObject(parent)
    , m_api(api)
{
}

QCoro::Task<ApiResult> CloudFavoritesController::addToCart(qint64 cloudProductId, double minOrderQty)
{
    QJsonObject body{{QStringLiteral("cloud_product_id"), cloudProductId}};
    // A minimum of 0, a negative one or NaN falls to the else branch and orders 1. A minimum of
    // 2.5 is sent as 2.5, without rounding.
    if (minOrderQty > 0)
        body.insert(QStringLiteral("quantity"), minOrderQty);
    else
        body.insert(QStringLiteral("quantity"), 1);
    return m_api.post(QStringLiteral("/cloud-market/cart"), body);
}

QCoro::Task<ApiResult> CloudFavoritesController::remove(qint64 favoriteId)
{
    return m_api.post(QStringLiteral("/cloud-market/favorites/remove"),
                      QJsonObject{{QStringLiteral("id"), favoriteId}});
}

CloudFreightController::CloudFreightController(ErpApiClient &api, QObject *parent)
    : QObject(parent)
    , m_api(api)
{
}

// Made for CloudListBase::setFetch(). Page and status are ignored, so each call asks for the same
// whole list. The lambda keeps a bare pointer, so the client must outlive the list that uses it.
CloudListBase::Fetch CloudFreightController::fetch(ErpApiClient &api)
{
    ErpApiClient *client = &api;
    return [client](int, const QString &) { return client->get(QStringLiteral("/cloud-market/freight-templates")); };
}

QCoro::Task<ApiResult> CloudFreightController::save(std::optional<qint64> id, QJsonObject body)
{
    // The presence of an id decides, not its value: 7 is a PUT to the path ending in /7, no id is
    // a POST, and an id of 0 would still be a PUT.
    if (id)
        return m_api.put(QStringLiteral("/cloud-market/freight-templates/") + QString::number(*id), std::move(body));
    return m_api.post(QStringLiteral("/cloud-market/freight-templates"), std::move(body));
}

QCoro::Task<ApiResult> CloudFreightController::remove(qint64 id)
{
    return m_api.del(QStringLiteral("/cloud-market/freight-templates/") + QString::number(id));
}

// Path, body and texts are taken by value so that they live in this coroutine's frame while it
// waits. The guard and the client are references and must stay alive until the guard's call has
// ended.
QCoro::Task<RowActionGuard::Answer> cloudCardStep(RowActionGuard &guard, ErpApiClient &api, qint64 id, QString path,
                                                  QJsonObject body, QString busy, QString readAgain)
{
    // No coroutine of its own: the client's post keeps its copies of the path and the body in its own frame, so
    // nothing the guard's call runs reads a capture after a suspension.
    ErpApiClient *client = &api;
    const std::function<QCoro::Task<ApiResult>()> send = [client, path, body] { return client->post(path, body); };
    // Awaited rather than returned as a task, which keeps send alive in this frame until the guard
    // has answered.
    const RowActionGuard::Answer answer = co_await guard.runAnswer(id, send, std::move(busy), std::move(readAgain));
    co_return answer;
}
