/*
 * Runs the polling loop as one coroutine that sleeps, asks and tests the answer in turn. The
 * object may be destroyed during either wait, so a QPointer is checked after each one before a
 * member is touched. A stop lasts for the object's life, since nothing clears m_stopped.
 */
#include "cloud_pay_status_poll.h"

#include "app/models/cloud_market.h"
#include "erp_core/api/erp_api_client.h"
#include "erp_core/util/coro_util.h"
#include "erp_core/util/erp_log.h"

#include <QPointer>

CloudPayStatusPoll::CloudPayStatusPoll(ErpApiClient &api, qint64 orderId, QObject *parent)
    : QObject(parent)
    , m_api(api)
    , m_orderId(orderId)
{
}

// With maxAttempts 0 or less it neither sleeps nor sends, and answers false.
QCoro::Task<bool> CloudPayStatusPoll::run(std::chrono::milliseconds interval, int maxAttempts)
{
    QPointer<CloudPayStatusPoll> self(this);
    m_polling = true;
    const QString path =
        QStringLiteral("/cloud-market/orders/") + QString::number(m_orderId) + QStringLiteral("/pay-status");
    bool paid = false;
    for (int attempt = 0; attempt < maxAttempts && !paid; ++attempt) {
        co_await erpSleep(interval);
        if (!self || m_stopped)
            break;
        ++m_attempts;
        const ApiResult result = co_await m_api.get(path);
        // An answer that arrives after stop() is dropped before it is read, so paid stays false.
        if (!self || m_stopped)
            break;
        // A failed request is one attempt more; polling goes on.
        paid = result.ok() && cloud::isPaidAnswer(result.value());
        qCDebug(lcErpPayment).nospace() << "market order pay status, attempt " << m_attempts << ": "
                                        << (paid          ? "paid"
                                            : result.ok() ? "not paid yet"
                                                          : "no answer");
    }
    if (!self)
        co_return false;
    m_polling = false;
    const bool answer = paid && !m_stopped;
    co_return answer;
}
