#pragma once

#include <QAbstractHttpServer>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <memory>

class ErpApiClient;

// One request as the fake server saw it.
struct FakeRequest {
    QString method;               // "GET", "POST", ...
    QString path;                 // below "/api", percent-decoded
    QString rawPath;              // below "/api", as sent on the wire
    QMap<QString, QString> query; // form-decoded ("+" is a space)
    QByteArray rawQuery;
    QMap<QByteArray, QByteArray> headers; // lower-case names
    QByteArray body;
    qint64 atMs = 0; // on the server's clock

    QByteArray header(const QByteArray &name) const { return headers.value(name.toLower()); }
    QJsonObject json() const { return QJsonDocument::fromJson(body).object(); }
    // The query's keys in the order they came on the wire.
    QStringList wireKeys() const
    {
        QStringList keys;
        if (!rawQuery.isEmpty())
            for (const QByteArray &pair : rawQuery.split('&'))
                keys << QUrl::fromPercentEncoding(pair.left(pair.indexOf('=')).replace('+', ' '));
        return keys;
    }
    // The query's filters as "key=value" in key order: every key but the paging ("page", "per_page").
    QStringList filterPairs() const { return queryPairs({QStringLiteral("page"), QStringLiteral("per_page")}); }
    // The query as "key=value" in key order, leaving out the given keys (the paging, say).
    QStringList queryPairs(const QStringList &except = {}) const
    {
        QStringList pairs;
        for (auto it = query.cbegin(); it != query.cend(); ++it)
            if (!except.contains(it.key()))
                pairs << it.key() + QLatin1Char('=') + it.value();
        return pairs;
    }
};

// Holds the answers given to it (FakeResponse::heldBy) until it is opened, so that a test decides which of two
// requests running at once is answered last.
class FakeGate : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    bool isOpen() const { return m_open; }
    void open()
    {
        if (m_open)
            return;
        m_open = true;
        Q_EMIT opened();
    }

Q_SIGNALS:
    void opened();

private:
    bool m_open = false;
};

struct FakeResponse {
    int status = 200;
    QByteArray body;
    QByteArray contentType = "application/json";
    int delayMs = 0;
    bool neverAnswer = false;
    bool dropMidBody = false;                     // sends the headers and half the body, then closes
    bool dropUnanswered = false;                  // closes the connection without a byte of answer
    bool closeAfterAnswer = false;                // answers, then closes the kept-alive connection while it is idle
    QList<QPair<QByteArray, QByteArray>> headers; // more header lines ("Location", …)

    static FakeResponse json(const QJsonValue &value, int status = 200);
    static FakeResponse raw(QByteArray body, QByteArray contentType, int status = 200);
    static FakeResponse empty(int status = 200);
    static FakeResponse redirect(int status, const QString &location);
    static FakeResponse dropped();
    // Never answered: the client's time limit ends the request.
    static FakeResponse silent()
    {
        FakeResponse never;
        never.neverAnswer = true;
        return never;
    }
    FakeResponse &delayed(int ms)
    {
        delayMs = ms;
        return *this;
    }
    // Answered once gate is open (at once when it is already).
    FakeResponse &heldBy(FakeGate *gate)
    {
        heldUntil = gate;
        return *this;
    }
    QPointer<FakeGate> heldUntil;
};

// A stand-in for the suite's server on 127.0.0.1 and a free port. Routes match the method and the
// path below "/api" (exactly, or by prefix when the pattern ends in "*"); later routes win.
class FakeServer : public QAbstractHttpServer
{
    Q_OBJECT
public:
    using Handler = std::function<FakeResponse(const FakeRequest &)>;

    explicit FakeServer(QObject *parent = nullptr, quint16 port = 0);
    ~FakeServer() override;

    quint16 port() const { return m_port; }
    QString baseUrl() const;

    void on(const QString &method, const QString &path, Handler handler);
    void onJson(const QString &method, const QString &path, const QJsonValue &value, int status = 200);
    void clearRoutes();

    QList<FakeRequest> requests() const { return m_log; }
    QList<FakeRequest> requestsTo(const QString &path, const QString &method = QString()) const;
    int count(const QString &path, const QString &method = QString()) const { return requestsTo(path, method).size(); }
    void clearLog() { m_log.clear(); }
    qint64 nowMs() const { return m_clock.elapsed(); }
    // Added to every answer, as a distant server would (the start-up benchmark).
    void setAnswerDelay(int ms) { m_answerDelayMs = ms; }

    // Answers a request as a route would, without the wire and without the log (a replay of earlier writes).
    FakeResponse dispatch(const FakeRequest &request) const;
    // Told of every request a route answered over the wire, with its answer.
    void setAnswered(std::function<void(const FakeRequest &, const FakeResponse &)> answered)
    {
        m_answered = std::move(answered);
    }

    // A client pointed at this server, with time limits for tests.
    std::unique_ptr<ErpApiClient> makeClient(int sendLimitMs = 2000, int retryBaseMs = 600) const;

protected:
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override;
    void missingHandler(const QHttpServerRequest &request, QTcpSocket *socket) override;

private:
    struct Route {
        QString method;
        QString pattern;
        Handler handler;
    };
    void respond(QTcpSocket *socket, const FakeResponse &response);
    const Handler *handlerFor(const FakeRequest &r) const;

    QList<Route> m_routes;
    QList<FakeRequest> m_log;
    QElapsedTimer m_clock;
    quint16 m_port = 0;
    int m_answerDelayMs = 0;
    std::function<void(const FakeRequest &, const FakeResponse &)> m_answered;
};

// ERP_AWAIT(task): waits for a QCoro task inside a Qt Test with a real bound (erp_test_await.h).
#include "erp_test_await.h"
