/*
 * Reads the market cart as one list and sends changes to its lines, with m_busy tying the two
 * together. changeLine() marks a line before its POST, and the next read that lands, good or
 * failed, frees it through the signals connected in the constructor. setQuantity() and remove()
 * build a body and a path and share changeLine(), while checkout() posts directly and leaves
 * m_busy alone.
 */
#include "cloud_cart_controller.h"

#include "app/models/cloud_readers.h"

#include <QPointer>

CloudCartController::CloudCartController(ErpApiClient &api, QObject *parent)
    : PaginatedListController(api, parent)
{
    // Told before the change that shows the answer.
    connect(this, &PaginatedListBase::rowsReset, this, [this] {
        m_lastError.reset();
        freeSettled();
    });
    connect(this, &PaginatedListBase::loadFailed, this, [this](const QString &message) {
        m_lastError = message;
        freeSettled();
    });
}

QCoro::Task<ApiResult> CloudCartController::fetchPage(int)
{
    return api().get(QStringLiteral("/cloud-market/cart"));
}

QList<CloudCartItem> CloudCartController::parseItem(const QJsonObject &body) const
{
    return CloudCart::fromBody(body).items;
}

void CloudCartController::takeFirstPage(const QJsonObject &body)
{
    PaginatedListController::takeFirstPage(body);
    // Taken from the same body as the rows, so the total and the lines describe one state of the
    // cart.
    m_total = CloudCart::fromBody(body).totalAmount;
}

void CloudCartController::freeSettled()
{
    // Only the newest read lands, and every change that waits started its read before it: all of them are done.
    for (auto it = m_busy.begin(); it != m_busy.end();)
        it = it.value() ? m_busy.erase(it) : std::next(it);
}

QCoro::Task<std::optional<ApiResult>> CloudCartController::changeLine(qint64 id, QString path, QJsonObject body)
{
    QPointer<CloudCartController> self(this);
    if (m_busy.contains(id) || isDisposed())
        co_return std::nullopt;
    m_busy.insert(id, false);
    notify();
    ApiResult result = co_await api().post(path, body);
    if (!self || isDisposed())
        co_return result;
    // The mark must be true before refresh() starts, or the read's answer would leave the line
    // busy. The read is not awaited, so the caller gets the write's answer at once.
    if (result.ok() || result.error->outcomeUnknown()) {
        // It may have been changed either way: the line waits for the cart read after the change.
        m_busy.insert(id, true);
        refresh();
        co_return result;
    }
    m_busy.remove(id);
    notify();
    co_return result;
}

QCoro::Task<std::optional<ApiResult>> CloudCartController::setQuantity(CloudCartItem line, double quantity)
{
    // Written as a negation so that NaN removes the line too, as 0 and -2 do; quantity <= 0 would
    // let it through.
    if (!(quantity > 0))
        return remove(line);
    const QJsonObject body{{QStringLiteral("cloud_cart_id"), line.id}, {QStringLiteral("quantity"), quantity}};
    return changeLine(line.id, QStringLiteral("/cloud-market/cart/update"), body);
}

QCoro::Task<std::optional<ApiResult>> CloudCartController::remove(CloudCartItem line)
{
    const QJsonObject body{{QStringLiteral("cloud_cart_id"), line.id}};
    return changeLine(line.id, QStringLiteral("/cloud-market/cart/remove"), body);
}

QCoro::Task<ApiResult> CloudCartController::checkout(QJsonObject receiver)
{
    return api().post(QStringLiteral("/cloud-market/checkout"), receiver);
}
