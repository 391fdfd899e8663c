#pragma once

// The shared state and send machinery behind every ErpApiClient (the shared one and its lanes).

#include "erp_api_client.h"

#include <QElapsedTimer>
#include <QList>
#include <QNetworkReply>
#include <QObject>
#include <QPointer>
#include <QTimer>

class QNetworkAccessManager;
class QNetworkRequest;

namespace erp_detail {

// The one renewal in progress; every request that met a 401 waits on it.
class TokenRenewal : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    bool done = false;
    std::optional<QString> token;
Q_SIGNALS:
    void finished();
};

// Watches one send: its answer, its time limit on a precise timer, and the size of what arrives. A request
// that waits for a place holds its relay already; the send starts on it when the place is granted.
class SendRelay : public QObject
{
    Q_OBJECT
public:
    enum class End { none, answered, timedOut, tooLarge, gone, cancelled };

    explicit SendRelay(QObject *parent = nullptr);
    // Starts watching; onEnd runs once when the send ends (and the network's place is free again).
    void watch(QNetworkReply *reply, std::chrono::milliseconds limit, qint64 maxBytes, std::function<void()> onEnd);
    // Ends a request that was never sent.
    void cancel();
    End end() const { return m_end; }
    QNetworkReply *reply() const { return m_reply; }
    qint64 elapsedMs() const { return m_clock.isValid() ? m_clock.elapsed() : 0; }

Q_SIGNALS:
    void done();

private:
    void finish(End end);
    void checkSize(qint64 bytes);

    QPointer<QNetworkReply> m_reply;
    QTimer m_timer;
    QElapsedTimer m_clock;
    End m_end = End::none;
    qint64 m_maxBytes = 0;
    std::function<void()> m_onEnd;
};

class ApiCore : public QObject
{
    Q_OBJECT
public:
    enum class Method { Get, Post, Put, Delete };
    struct Send {
        Method method;
        QString path;
        ApiQuery query;
        std::optional<QJsonObject> body;
        std::chrono::milliseconds limit;
        bool isRefresh = false;
        QString lane;
        bool fromLane = false;
        QPointer<QObject> origin; // the lane that asked; its requests are dropped once it is gone
        quint64 order = 0;
    };

    explicit ApiCore(QString baseUrl);
    ~ApiCore() override;

    QCoro::Task<ApiResult> execute(Send send, bool retry);

    QString baseUrl;
    std::optional<QString> token;
    std::optional<qint64> storeId;
    ErpApiClient::RefreshHook onRefreshToken;
    ErpApiClient::UnauthorizedHook onUnauthorized;
    ErpApiClient::Timing timing;
    QString shownLane;

    QUrl buildUrl(const QString &path, const ApiQuery &query) const;
    int inFlight() const { return m_inFlight; }
    int waiting() const { return int(m_queue.size()); }
    quint64 acceptedWrites() const { return m_acceptedWrites; }

private:
    struct SendOutcome {
        ApiResult result;
        bool retryable = false; // a time-out, a socket failure or a 5xx
    };
    struct Waiter {
        Send send;
        QPointer<SendRelay> relay;
    };

    QCoro::Task<SendOutcome> sendOnce(Send send, int attempt);
    // A write's last answer: one the server took, or one whose outcome is unknown (it may have been taken).
    void noteWrite(const Send &send, const SendOutcome &outcome);
    void startSend(const Send &send, SendRelay &relay, bool holdsPlace);
    void leavePlace();
    void grantPlaces();
    QCoro::Task<std::optional<QString>> awaitRenewal();
    QCoro::Task<void> runRenewal(QPointer<TokenRenewal> renewal);
    void applyHeaders(QNetworkRequest &request) const;

    QNetworkAccessManager *m_nam = nullptr;
    QNetworkAccessManager *m_renewalNam = nullptr; // connections of its own: the renewal never waits for one
    QPointer<TokenRenewal> m_refreshing;
    QList<Waiter> m_queue;
    int m_inFlight = 0;
    quint64 m_nextOrder = 0;
    quint64 m_acceptedWrites = 0;
    bool m_granting = false;
    bool m_closing = false;
};

} // namespace erp_detail
