#pragma once

// The shared state and send machinery behind every ErpApiClient (the shared one and its lanes).

#include "erp_api_client.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QTimer>

class QNetworkAccessManager;
class QNetworkReply;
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

// A request's place in the queue: decided() says it may be sent now, or (granted false) never.
class PlaceTicket : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    bool granted = false;
Q_SIGNALS:
    void decided();
};

// Watches one send: its answer, its time limit on a precise timer, and the size of what arrives.
class SendRelay : public QObject
{
    Q_OBJECT
public:
    enum class End { none, answered, timedOut, tooLarge, gone };

    explicit SendRelay(QObject *parent = nullptr);
    void watch(QNetworkReply *reply, std::chrono::milliseconds limit, qint64 maxBytes);
    End end() const { return m_end; }

Q_SIGNALS:
    void done();

private:
    void finish(End end);
    void checkSize(qint64 bytes);

    QPointer<QNetworkReply> m_reply;
    QTimer m_timer;
    End m_end = End::none;
    qint64 m_maxBytes = 0;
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

private:
    struct SendOutcome {
        ApiResult result;
        bool retryable = false; // a time-out, a socket failure or a 5xx
    };
    struct Waiter {
        quint64 order;
        QString lane;
        bool fromLane;
        QPointer<QObject> origin;
        QPointer<PlaceTicket> ticket;
    };

    QCoro::Task<SendOutcome> sendOnce(Send send, int attempt);
    QCoro::Task<bool> takePlace(Send send);
    void leavePlace();
    void grantPlaces();
    QCoro::Task<std::optional<QString>> awaitRenewal();
    QCoro::Task<void> runRenewal(QPointer<TokenRenewal> renewal);
    void applyHeaders(QNetworkRequest &request) const;

    QNetworkAccessManager *m_nam = nullptr;
    QPointer<TokenRenewal> m_refreshing;
    QList<Waiter> m_queue;
    int m_inFlight = 0;
    quint64 m_nextOrder = 0;
    bool m_granting = false;
    bool m_closing = false;
};

} // namespace erp_detail
