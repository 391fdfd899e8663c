/*
 * Answers HTTP requests on the loopback address from routes a test sets, and logs them for later
 * checks. handleRequest() turns a request into a FakeRequest, logs it, finds its handler and then
 * answers at once, after a delay, when a gate opens, or not at all. respond() writes the bytes to
 * the socket itself, which is what lets it break an answer off halfway. dispatch() uses the same
 * route lookup without a socket.
 */
#include "fake_server.h"

#include "erp_core/api/erp_api_client.h"

#include <QHttpServerRequest>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

namespace {
QString methodName(QHttpServerRequest::Method m)
{
    switch (m) {
    case QHttpServerRequest::Method::Get: return QStringLiteral("GET");
    case QHttpServerRequest::Method::Put: return QStringLiteral("PUT");
    case QHttpServerRequest::Method::Delete: return QStringLiteral("DELETE");
    case QHttpServerRequest::Method::Post: return QStringLiteral("POST");
    case QHttpServerRequest::Method::Head: return QStringLiteral("HEAD");
    case QHttpServerRequest::Method::Options: return QStringLiteral("OPTIONS");
    case QHttpServerRequest::Method::Patch: return QStringLiteral("PATCH");
    default: return QStringLiteral("OTHER");
    }
}

// Plus signs must become spaces before percent-decoding: "a%2Bb+c" gives "a+b c", while the other
// order would lose the encoded plus.
QString formDecode(QByteArray part)
{
    part.replace('+', ' ');
    return QString::fromUtf8(QByteArray::fromPercentEncoding(part));
}

QByteArray reason(int status)
{
    switch (status) {
    case 200: return "OK";
    case 201: return "Created";
    case 204: return "No Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 307: return "Temporary Redirect";
    case 308: return "Permanent Redirect";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 422: return "Unprocessable Entity";
    case 429: return "Too Many Requests";
    case 500: return "Internal Server Error";
    case 503: return "Service Unavailable";
    default: return "Status";
    }
}
} // namespace

FakeResponse FakeResponse::json(const QJsonValue &value, int status)
{
    FakeResponse r;
    r.status = status;
    // Only objects and arrays are written out; a string, number or null leaves the body as a new
    // FakeResponse has it.
    if (value.isObject())
        r.body = QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
    else if (value.isArray())
        r.body = QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact);
    return r;
}

FakeResponse FakeResponse::raw(QByteArray body, QByteArray contentType, int status)
{
    FakeResponse r;
    r.status = status;
    r.body = std::move(body);
    r.contentType = std::move(contentType);
    return r;
}

FakeResponse FakeResponse::empty(int status)
{
    FakeResponse r;
    r.status = status;
    return r;
}

FakeResponse FakeResponse::redirect(int status, const QString &location)
{
    FakeResponse r = empty(status);
    r.headers.append({"Location", location.toUtf8()});
    return r;
}

FakeResponse FakeResponse::dropped()
{
    FakeResponse r;
    r.dropUnanswered = true;
    return r;
}

FakeServer::FakeServer(QObject *parent, quint16 port)
    : QAbstractHttpServer(parent)
{
    m_clock.start();
    // listen() returns the port really bound, so port 0 (the system picks a free one) still gives
    // a usable baseUrl().
    m_port = listen(QHostAddress::LocalHost, port);
}

FakeServer::~FakeServer() = default;

QString FakeServer::baseUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1/api").arg(m_port);
}

void FakeServer::on(const QString &method, const QString &path, Handler handler)
{
    // Upper-cased here because handlerFor() compares methods exactly.
    m_routes.append(Route{method.toUpper(), path, std::move(handler)});
}

void FakeServer::onJson(const QString &method, const QString &path, const QJsonValue &value, int status)
{
    on(method, path, [value, status](const FakeRequest &) { return FakeResponse::json(value, status); });
}

void FakeServer::clearRoutes()
{
    m_routes.clear();
}

QList<FakeRequest> FakeServer::requestsTo(const QString &path, const QString &method) const
{
    QList<FakeRequest> out;
    // Compares the whole decoded path, without wildcards or the query; an empty method matches
    // every method.
    for (const FakeRequest &r : m_log)
        if (r.path == path && (method.isEmpty() || r.method == method.toUpper()))
            out << r;
    return out;
}

std::unique_ptr<ErpApiClient> FakeServer::makeClient(int sendLimitMs, int retryBaseMs) const
{
    auto client = std::make_unique<ErpApiClient>(baseUrl());
    ErpApiClient::Timing t;
    t.sendLimit = std::chrono::milliseconds(sendLimitMs);
    t.retryBase = std::chrono::milliseconds(retryBaseMs);
    client->setTiming(t);
    return client;
}

bool FakeServer::handleRequest(const QHttpServerRequest &request, QTcpSocket *socket)
{
    FakeRequest r;
    r.method = methodName(request.method());
    QString raw = request.url().path(QUrl::FullyEncoded);
    // Routes and the log leave out the prefix that baseUrl() adds: "/api/products" is matched as
    // "/products".
    if (raw.startsWith(QLatin1String("/api")))
        raw = raw.mid(4);
    // The encoded form is kept beside the decoded one because "/items/a%2Fb" and "/items/a/b" are
    // the same once decoded.
    r.rawPath = raw;
    r.path = QUrl::fromPercentEncoding(raw.toUtf8());
    r.rawQuery = request.url().query(QUrl::FullyEncoded).toUtf8();
    // Split before decoding, so an encoded "&" or "=" stays inside its value: "q=a%26b" is one
    // pair with the value "a&b".
    for (const QByteArray &pair : r.rawQuery.split('&')) {
        if (pair.isEmpty())
            continue;
        const qsizetype eq = pair.indexOf('=');
        if (eq < 0)
            r.query.insert(formDecode(pair), QString());
        else
            r.query.insert(formDecode(pair.left(eq)), formDecode(pair.mid(eq + 1)));
    }
    for (const auto &h : request.headers())
        r.headers.insert(h.first.toLower(), h.second);
    r.body = request.body();
    r.atMs = m_clock.elapsed();
    // Logged before the route lookup, so requests without a route or an answer count too.
    m_log.append(r);

    const Handler *handler = handlerFor(r);
    if (!handler) {
        respond(socket, FakeResponse::json(QJsonObject{{QStringLiteral("message"), QStringLiteral("no route")}}, 404));
        return true;
    }
    const FakeResponse response = (*handler)(r);
    // Runs before any byte is sent, also for answers that are then held, delayed or never given.
    if (m_answered)
        m_answered(r, response);
    // The socket stays open and silent, so the client has to run into its own time limit. True
    // still tells the base class that the request was taken.
    if (response.neverAnswer)
        return true;
    // A closed gate takes the place of the delays: the answer goes out as soon as it opens. With a
    // gate already open, the delays below apply. The QPointer covers a socket deleted during the
    // wait, and the single-shot connection keeps a second opening from answering twice.
    if (response.heldUntil && !response.heldUntil->isOpen()) {
        QPointer<QTcpSocket> guard(socket);
        FakeResponse held = response;
        held.heldUntil = nullptr;
        connect(
            response.heldUntil, &FakeGate::opened, this,
            [this, guard, held] {
                if (guard)
                    respond(guard, held);
            },
            Qt::SingleShotConnection);
        return true;
    }
    // The two delays add up: 50 ms on the response and 100 ms on the server make 150 ms.
    const int delayMs = response.delayMs + m_answerDelayMs;
    if (delayMs > 0) {
        QPointer<QTcpSocket> guard(socket);
        QTimer::singleShot(delayMs, this, [this, guard, response] {
            if (guard)
                respond(guard, response);
        });
    } else {
        respond(socket, response);
    }
    return true;
}

// Searches from the newest route back, so a test overrides a route by adding another. The result
// points into m_routes and is good only until on() or clearRoutes() changes them.
const FakeServer::Handler *FakeServer::handlerFor(const FakeRequest &r) const
{
    for (qsizetype i = m_routes.size() - 1; i >= 0; --i) {
        const Route &route = m_routes[i];
        if (route.method != r.method)
            continue;
        const bool match = route.pattern.endsWith(QLatin1Char('*'))
                               ? r.rawPath.startsWith(route.pattern.chopped(1))
                               : (r.rawPath == route.pattern || r.path == route.pattern);
        if (match)
            return &route.handler;
    }
    return nullptr;
}

// Returns the handler's response untouched: nothing is logged, and delays, gates and drops are
// left to the caller.
FakeResponse FakeServer::dispatch(const FakeRequest &request) const
{
    const Handler *handler = handlerFor(request);
    if (!handler)
        return FakeResponse::json(QJsonObject{{QStringLiteral("message"), QStringLiteral("no route")}}, 404);
    return (*handler)(request);
}

void FakeServer::missingHandler(const QHttpServerRequest &, QTcpSocket *socket)
{
    respond(socket, FakeResponse::empty(404));
}

void FakeServer::respond(QTcpSocket *socket, const FakeResponse &response)
{
    // After a delay or a gate the socket object may still exist although the client has gone.
    if (socket->state() != QAbstractSocket::ConnectedState)
        return;
    if (response.dropUnanswered) {
        socket->abort();
        return;
    }
    QByteArray head = "HTTP/1.1 " + QByteArray::number(response.status) + ' ' + reason(response.status) + "\r\n";
    if (!response.contentType.isEmpty())
        head += "Content-Type: " + response.contentType + "\r\n";
    for (const auto &[name, value] : response.headers)
        head += name + ": " + value + "\r\n";
    // States the full length even when the body is cut: of 10 bytes promised, dropMidBody sends 5,
    // so the client can tell that the answer is incomplete.
    head += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
    head += "Connection: keep-alive\r\n\r\n";
    if (response.dropMidBody) {
        socket->write(head + response.body.left(response.body.size() / 2));
        // abort() discards unsent data, so the half body is pushed out first.
        socket->flush();
        socket->abort();
        return;
    }
    socket->write(head + response.body);
    if (response.closeAfterAnswer) {
        QPointer<QTcpSocket> guard(socket);
        // The short wait lets the answer leave before the connection closes; with the socket as
        // context, the timer does not fire once it is deleted.
        QTimer::singleShot(20, socket, [guard] {
            if (guard)
                guard->disconnectFromHost();
        });
    }
}
