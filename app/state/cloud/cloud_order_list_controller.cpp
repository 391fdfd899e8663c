/*
 * Reads the purchase orders as one list and guards the request for a payment code, so that an
 * order has one payment under way at a time. askPayCode() puts the order into m_paying, and a
 * refusal takes it out again. After a success the caller has to call endPayment(), or the order
 * stays paying.
 */
#include "cloud_order_list_controller.h"

#include "app/models/cloud_readers.h"

#include <QPointer>

CloudOrderListController::CloudOrderListController(ErpApiClient &api, QObject *parent)
    : PaginatedListController(api, parent)
{
    // Told before the change that shows the answer.
    connect(this, &PaginatedListBase::rowsReset, this, [this] { m_lastError.reset(); });
    connect(this, &PaginatedListBase::loadFailed, this, [this](const QString &message) { m_lastError = message; });
}

QCoro::Task<ApiResult> CloudOrderListController::fetchPage(int)
{
    return api().get(QStringLiteral("/cloud-market/orders"));
}

QList<CloudOrderItem> CloudOrderListController::parseItem(const QJsonObject &body) const
{
    QList<CloudOrderItem> orders;
    for (const QJsonObject &o : cloud::itemsOf(body))
        orders.append(CloudOrderItem::fromJson(o));
    return orders;
}

QCoro::Task<CloudOrderListController::PayCode> CloudOrderListController::askPayCode(qint64 orderId)
{
    QPointer<CloudOrderListController> self(this);
    PayCode answer;
    if (m_paying.contains(orderId) || isDisposed())
        co_return answer;
    answer.sent = true;
    // Marked before the request is awaited, so a second press during the wait finds the order and
    // returns with sent still false.
    m_paying.insert(orderId);
    notify();
    const QString path = QStringLiteral("/cloud-market/orders/") + QString::number(orderId) + QStringLiteral("/native");
    const QJsonObject none;
    const ApiResult result = co_await api().post(path, none);
    if (!self)
        co_return answer;
    if (!result.ok()) {
        m_paying.remove(orderId);
        notify();
        answer.failure = result.userMessage();
        co_return answer;
    }
    answer.code = cloud::payCodeOf(result.value());
    // True when a code was found though "qr_svg" is no string, which means it came from
    // "qr_data_url". An answer with neither leaves code empty and this false, and the order is
    // still paying.
    answer.dataAddress = answer.code && !result.value().value(QStringLiteral("qr_svg")).isString();
    co_return answer;
}

// The order is freed before the optional read, so it can be paid again even if that read fails.
// Removing an order that is not in the set does nothing.
QCoro::Task<void> CloudOrderListController::endPayment(qint64 orderId, bool readAgain)
{
    m_paying.remove(orderId);
    if (!readAgain) {
        notify();
        co_return;
    }
    co_await refresh();
}
