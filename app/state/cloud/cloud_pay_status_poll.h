#pragma once

#include <QCoroTask>
#include <QObject>

#include <chrono>

class ErpApiClient;

// Whether one market order has been paid, asked of the server again and again while its payment code is shown
// ("/cloud-market/orders/<id>/pay-status"): one request at a time, each after an interval, until the answer says
// paid, the attempts run out or the code is closed (stop()). A failed request is one attempt more; polling goes on.
// Each answer is written to erp.payment.
class CloudPayStatusPoll : public QObject
{
    Q_OBJECT
public:
    CloudPayStatusPoll(ErpApiClient &api, qint64 orderId, QObject *parent);

    // Status requests sent so far.
    int attempts() const { return m_attempts; }
    bool isPolling() const { return m_polling; }

    // Answers true once an answer says paid; false when the attempts ran out, or after stop() or the poll's end.
    QCoro::Task<bool> run(std::chrono::milliseconds interval, int maxAttempts);
    // No request after this one, and no answer taken.
    void stop() { m_stopped = true; }

private:
    ErpApiClient &m_api;
    qint64 m_orderId;
    int m_attempts = 0;
    bool m_polling = false;
    bool m_stopped = false;
};
