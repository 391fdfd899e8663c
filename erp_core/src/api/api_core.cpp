#include "api_core.h"

#include "erp_core/util/coro_util.h"

#include <QCoreApplication>
#include <QCoroFuture>
#include <QCoroSignal>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QtConcurrent/QtConcurrentRun>

#include <utility>

// One line per send (method, path, status or failure, duration, attempt); never headers, bodies, queries or
// the token. Off unless asked for: QT_LOGGING_RULES="erp.api.debug=true".
Q_LOGGING_CATEGORY(lcErpApi, "erp.api", QtWarningMsg)

namespace {

// Answers at least this large are decoded on a worker thread, so the window keeps drawing meanwhile.
constexpr qsizetype kDecodeAwayFromWindowBytes = 256 * 1024;

QString ensureLeadingSlash(const QString &path)
{
    return path.startsWith(QLatin1Char('/')) ? path : QLatin1Char('/') + path;
}

// Whether every segment of the path reaches the server as the segment it is. The network stack reads "%2E" as
// "." and drops "." and ".." segments with what they point at, so a record whose id is ".." would be sent to
// the collection above it ("/backups/.." is "/"): such a path, and one with an empty segment (a record without
// an id: "/backups/" is the whole collection), is refused before anything is sent.
bool segmentsStayAsSent(const QString &path)
{
    const QStringList segments = ensureLeadingSlash(path).section(QLatin1Char('?'), 0, 0).split(QLatin1Char('/'));
    for (qsizetype i = 1; i < segments.size(); ++i) {
        const QString decoded = QUrl::fromPercentEncoding(segments.at(i).toUtf8());
        if (decoded.isEmpty() || decoded == QLatin1String(".") || decoded == QLatin1String(".."))
            return false;
    }
    return true;
}

// application/x-www-form-urlencoded, UTF-8: space as "+", everything but unreserved characters escaped.
QByteArray formEncode(const QString &text)
{
    QByteArray out = QUrl::toPercentEncoding(text, QByteArray(), QByteArray());
    out.replace("%20", "+");
    return out;
}

// Socket-level failures (also proxies): the ones worth sending again.
bool isSocketFailure(QNetworkReply::NetworkError e)
{
    switch (e) {
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::TimeoutError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::UnknownNetworkError:
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyConnectionClosedError:
    case QNetworkReply::ProxyNotFoundError:
    case QNetworkReply::ProxyTimeoutError:
    case QNetworkReply::UnknownProxyError: return true;
    default: return false;
    }
}

bool isTransportError(QNetworkReply::NetworkError e)
{
    return e != QNetworkReply::NoError && int(e) < 200;
}

QByteArray verbOf(erp_detail::ApiCore::Method m)
{
    switch (m) {
    case erp_detail::ApiCore::Method::Get: return "GET";
    case erp_detail::ApiCore::Method::Post: return "POST";
    case erp_detail::ApiCore::Method::Put: return "PUT";
    case erp_detail::ApiCore::Method::Delete: return "DELETE";
    }
    return "GET";
}

// The body of a request, readable once. The network stack sends a request again by itself when a connection
// drops before the answer (a POST then reaches the server twice, a GET more often than its retries allow); it
// rewinds the body to do so, and this body refuses once any of it was read, so such a send fails instead. A
// request without a body carries an empty one that never rewinds (on the wire: "Content-Length: 0"): whether it
// was written cannot be told, so it is never sent again by the stack; the client's own retries do that.
class OnceBody : public QIODevice
{
public:
    explicit OnceBody(QByteArray data)
        : m_data(std::move(data))
    {
        open(QIODevice::ReadOnly);
    }
    bool isSequential() const override { return false; }
    qint64 size() const override { return m_data.size(); }
    bool reset() override { return !m_data.isEmpty() && !m_read && QIODevice::reset(); }

protected:
    qint64 readData(char *out, qint64 max) override
    {
        const qint64 n = qBound<qint64>(0, qint64(m_data.size()) - pos(), max);
        if (n > 0) {
            memcpy(out, m_data.constData() + pos(), size_t(n));
            m_read = true;
        }
        return n;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QByteArray m_data;
    bool m_read = false;
};

} // namespace

namespace erp_detail {

SendRelay::SendRelay(QObject *parent)
    : QObject(parent)
{
    // A precise timer: a coarse one ends a 30 s limit up to 1.5 s early.
    m_timer.setTimerType(Qt::PreciseTimer);
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, [this] { finish(End::timedOut); });
}

void SendRelay::watch(QNetworkReply *reply, std::chrono::milliseconds limit, qint64 maxBytes,
                      std::function<void()> onEnd)
{
    m_reply = reply;
    m_maxBytes = maxBytes;
    m_onEnd = std::move(onEnd);
    connect(reply, &QNetworkReply::finished, this, [this] { finish(End::answered); });
    connect(reply, &QObject::destroyed, this, [this] { finish(End::gone); });
    connect(reply, &QNetworkReply::metaDataChanged, this, [this] {
        if (!m_reply)
            return;
        const QVariant length = m_reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid())
            checkSize(length.toLongLong());
    });
    connect(reply, &QNetworkReply::downloadProgress, this, [this](qint64 received, qint64) { checkSize(received); });
    m_clock.start();
    m_timer.start(limit);
}

void SendRelay::cancel()
{
    if (m_end != End::none)
        return;
    m_end = End::cancelled;
    emit done();
}

void SendRelay::checkSize(qint64 bytes)
{
    if (m_end == End::none && bytes > m_maxBytes)
        finish(End::tooLarge);
}

void SendRelay::finish(End end)
{
    if (m_end != End::none)
        return;
    m_end = end;
    m_timer.stop();
    if (m_reply && (end == End::timedOut || end == End::tooLarge)) {
        // Abandoned: a late answer must change nothing. Closing it also frees its connection.
        QObject::disconnect(m_reply, nullptr, this, nullptr);
        m_reply->abort();
    }
    // The place is given to the next request at once, not when this one's waiter next runs.
    if (m_onEnd && end != End::gone)
        std::exchange(m_onEnd, {})();
    emit done();
}

ApiCore::ApiCore(QString url)
    : baseUrl(std::move(url))
    , m_nam(new QNetworkAccessManager(this))
{
    // A redirect is an answer like any other ("HTTP 3xx"): following one would carry the token, the store and
    // a sign-in's password to whatever host "Location" names.
    m_nam->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
}

ApiCore::~ApiCore()
{
    // Requests still waiting for a place end now; those on the network end with the manager.
    m_closing = true;
    grantPlaces();
}

QUrl ApiCore::buildUrl(const QString &path, const ApiQuery &query) const
{
    QUrl url(baseUrl + ensureLeadingSlash(path), QUrl::TolerantMode);
    QByteArray encodedQuery;
    for (auto it = query.cbegin(); it != query.cend(); ++it) {
        if (it.value().isEmpty())
            continue;
        if (!encodedQuery.isEmpty())
            encodedQuery += '&';
        encodedQuery += formEncode(it.key()) + '=' + formEncode(it.value());
    }
    if (encodedQuery.isEmpty())
        return url;
    QByteArray full = url.toEncoded(QUrl::RemoveQuery | QUrl::RemoveFragment);
    full += '?' + encodedQuery;
    return QUrl::fromEncoded(full, QUrl::StrictMode);
}

void ApiCore::applyHeaders(QNetworkRequest &request) const
{
    request.setRawHeader("Accept", "application/json");
    request.setRawHeader("Content-Type", "application/json");
    if (token && !token->isEmpty())
        request.setRawHeader("Authorization", "Bearer " + token->toUtf8());
    if (storeId)
        request.setRawHeader("X-Store-Id", QByteArray::number(*storeId));
}

QCoro::Task<ApiResult> ApiCore::execute(Send send, bool retry)
{
    QPointer<ApiCore> self(this);
    if (!segmentsStayAsSent(send.path)) {
        qCDebug(lcErpApi).noquote().nospace()
            << verbOf(send.method) << ' ' << ensureLeadingSlash(send.path).section(QLatin1Char('?'), 0, 0)
            << " refused: a path segment would not reach the server as given";
        co_return ApiResult::failure(ApiErrorKind::validation, QStringLiteral("记录编号无效，请求未发送"));
    }
    send.order = ++m_nextOrder; // a retry keeps its place among the waiting requests
    int attempt = 0;
    bool renewed = false;
    for (;;) {
        SendOutcome outcome = co_await sendOnce(send, attempt);
        if (!self)
            co_return outcome.result;
        ApiResult &result = outcome.result;
        if (!result.ok() && result.error->kind == ApiErrorKind::unauthorized && !renewed && !send.isRefresh &&
            onRefreshToken) {
            const std::optional<QString> fresh = co_await awaitRenewal();
            if (!self)
                co_return result;
            if (!fresh) {
                if (onUnauthorized)
                    onUnauthorized();
                co_return result;
            }
            token = fresh;
            renewed = true;
            continue;
        }
        if (result.ok() || !retry) {
            noteWrite(send, outcome);
            co_return result;
        }
        if (outcome.retryable && attempt < 2) {
            const auto wait = timing.retryBase * (1 << attempt);
            ++attempt;
            co_await erpSleep(wait);
            if (!self)
                co_return result;
            continue;
        }
        noteWrite(send, outcome);
        co_return result;
    }
}

void ApiCore::noteWrite(const Send &send, const SendOutcome &outcome)
{
    if (send.method == Method::Get || send.isRefresh || !(outcome.result.ok() || outcome.retryable))
        return;
    ++m_acceptedWrites;
}

QCoro::Task<std::optional<QString>> ApiCore::awaitRenewal()
{
    QPointer<ApiCore> self(this);
    QPointer<TokenRenewal> renewal = m_refreshing;
    if (!renewal) {
        renewal = new TokenRenewal(this);
        m_refreshing = renewal;
        runRenewal(renewal); // runs until its first suspension, then on its own
    }
    if (renewal && !renewal->done)
        co_await qCoro(renewal.data(), &TokenRenewal::finished, std::chrono::milliseconds(-1));
    if (!self || !renewal)
        co_return std::nullopt;
    // A copy: QCoro 0.8 moves from any lvalue given to co_return, and every waiter reads this token.
    std::optional<QString> fresh = renewal->token;
    co_return fresh;
}

QCoro::Task<void> ApiCore::runRenewal(QPointer<TokenRenewal> renewal)
{
    QPointer<ApiCore> self(this);
    ErpApiClient::RefreshHook hook = onRefreshToken;
    std::optional<QString> fresh;
    if (hook)
        fresh = co_await hook();
    if (fresh && fresh->isEmpty())
        fresh.reset();
    if (!self || !renewal)
        co_return;
    renewal->token = fresh;
    renewal->done = true;
    emit renewal->finished();
    // Its waiters resume a moment later (QCoro delivers the signal queued); until then a 401 that arrives
    // joins this finished renewal instead of starting another with the token they are about to drop.
    // Deleting it ends it as the one in progress, so a later expiry starts a new renewal.
    renewal->deleteLater();
}

void ApiCore::leavePlace()
{
    --m_inFlight;
    grantPlaces();
}

void ApiCore::grantPlaces()
{
    if (m_granting)
        return; // the loop below is running further up the stack and sees every change
    QPointer<ApiCore> self(this);
    m_granting = true;
    while (!m_queue.isEmpty() && (m_closing || m_inFlight < ErpApiClient::maxInFlight)) {
        // The requests of the shared client and of the page on screen first, then the other pages'; each in
        // the order they were made. Requests of a page that is gone leave without being sent.
        qsizetype best = -1;
        int bestRank = 0;
        for (qsizetype i = 0; i < m_queue.size(); ++i) {
            const Waiter &w = m_queue.at(i);
            if (m_closing || !w.relay || (w.send.fromLane && !w.send.origin)) {
                best = i;
                break;
            }
            const int rank = (!w.send.fromLane || w.send.lane == shownLane) ? 0 : 1;
            if (best < 0 || rank < bestRank || (rank == bestRank && w.send.order < m_queue.at(best).send.order)) {
                best = i;
                bestRank = rank;
            }
        }
        const Waiter w = m_queue.takeAt(best);
        if (!w.relay)
            continue;
        if (m_closing || (w.send.fromLane && !w.send.origin)) {
            w.relay->cancel();
            continue;
        }
        ++m_inFlight;
        startSend(w.send, *w.relay, true);
        if (!self)
            return;
    }
    m_granting = false;
}

QCoro::Task<ApiCore::SendOutcome> ApiCore::sendOnce(Send send, int attempt)
{
    QPointer<ApiCore> self(this);
    SendRelay relay;
    if (send.isRefresh) {
        startSend(send, relay, false);
    } else if (m_closing) {
        co_return SendOutcome{ApiResult::failure(ApiErrorKind::network, QStringLiteral("请求已取消")), false};
    } else if (m_inFlight < ErpApiClient::maxInFlight && m_queue.isEmpty()) {
        ++m_inFlight;
        startSend(send, relay, true);
    } else {
        m_queue.append(Waiter{send, QPointer<SendRelay>(&relay)});
    }
    // A send that failed as it started has ended already.
    if (relay.end() == SendRelay::End::none)
        co_await qCoro(&relay, &SendRelay::done);
    if (!self) // the manager went away with its replies
        co_return SendOutcome{ApiResult::failure(ApiErrorKind::network, QStringLiteral("连接已关闭")), false};
    if (relay.end() == SendRelay::End::cancelled)
        co_return SendOutcome{ApiResult::failure(ApiErrorKind::network, QStringLiteral("请求已取消")), false};

    const QString logPath = ensureLeadingSlash(send.path).section(QLatin1Char('?'), 0, 0);
    const auto logSend = [&](const QString &what) {
        qCDebug(lcErpApi).noquote().nospace() << verbOf(send.method) << ' ' << logPath << ' ' << what << ' '
                                              << relay.elapsedMs() << " ms attempt " << (attempt + 1);
    };
    QNetworkReply *reply = relay.reply();
    if (!reply || relay.end() == SendRelay::End::gone) {
        logSend(QStringLiteral("network"));
        co_return SendOutcome{ApiResult::failure(ApiErrorKind::network, QStringLiteral("连接已关闭")), false};
    }
    reply->deleteLater();
    if (relay.end() == SendRelay::End::timedOut) {
        logSend(QStringLiteral("timeout"));
        co_return SendOutcome{ApiResult::failure(ApiErrorKind::timeout, QStringLiteral("请求超时")), true};
    }
    if (relay.end() == SendRelay::End::tooLarge) {
        logSend(QStringLiteral("too-large"));
        co_return SendOutcome{
            ApiResult::failure(ApiErrorKind::unknown,
                               QStringLiteral("服务器返回的数据超过 %1 MB，已停止接收；请缩小查询范围后重试")
                                   .arg(ErpApiClient::maxAnswerBytes / (1024 * 1024))),
            false};
    }

    const QNetworkReply::NetworkError err = reply->error();
    const QVariant statusAttr = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const int statusSeen = statusAttr.isValid() ? statusAttr.toInt() : 0;
    if (err == QNetworkReply::ContentReSendError && statusSeen != 307 && statusSeen != 308) {
        // The connection dropped before the whole answer and the network stack was refused its own re-send.
        // (After a 307 or 308 the stack was only getting ready to follow it: that status is the answer.)
        logSend(QStringLiteral("network"));
        co_return SendOutcome{
            ApiResult::failure(ApiErrorKind::network, QStringLiteral("连接在应答前断开（Connection closed）")), true};
    }
    if (isTransportError(err) || !statusAttr.isValid()) {
        const QString message = reply->errorString();
        logSend(QStringLiteral("network"));
        co_return SendOutcome{ApiResult::failure(ApiErrorKind::network, message), isSocketFailure(err)};
    }
    const int status = statusAttr.toInt();
    const QByteArray contentType = reply->header(QNetworkRequest::ContentTypeHeader).toByteArray();
    const QByteArray raw = reply->readAll();
    logSend(QString::number(status));

    const bool read = send.method == Method::Get;
    ApiResult result;
    if (raw.size() >= kDecodeAwayFromWindowBytes) {
        result = co_await QtConcurrent::run(&ErpApiClient::decodeAnswer, status, contentType, raw, read);
        if (!self)
            co_return SendOutcome{result, false};
    } else {
        result = ErpApiClient::decodeAnswer(status, contentType, raw, read);
    }
    const bool retryable = !result.ok() && result.error->kind == ApiErrorKind::server;
    co_return SendOutcome{std::move(result), retryable};
}

void ApiCore::startSend(const Send &send, SendRelay &relay, bool holdsPlace)
{
    // Address and headers are built at the moment of each send, so a re-send carries the new token.
    QNetworkRequest request(buildUrl(send.path, send.query));
    applyHeaders(request);
    // HTTP/2 stays off. Over HTTPS the network stack would choose it by itself, and then every request shares
    // one connection whose loss fails them all at once, while the guarantees kept here (a request reaches the
    // server at most as often as it is sent, the renewal never waits, a limit starts at the send) are built on,
    // and tested against, the one-request-per-connection exchange of HTTP/1.1. Six requests at a time carry
    // the sign-in burst of every page well enough (see the start-up benchmark).
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);

    QByteArray payload;
    if (send.method == Method::Post || send.method == Method::Put)
        payload = send.body ? QJsonDocument(*send.body).toJson(QJsonDocument::Compact) : QByteArray("{}");
    auto *body = new OnceBody(payload);
    if (send.isRefresh && !m_renewalNam) {
        m_renewalNam = new QNetworkAccessManager(this);
        m_renewalNam->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    }
    QNetworkAccessManager *nam = send.isRefresh ? m_renewalNam : m_nam;
    QNetworkReply *reply = nam->sendCustomRequest(request, verbOf(send.method), body);
    body->setParent(reply);
    std::function<void()> onEnd;
    if (holdsPlace) {
        QPointer<ApiCore> self(this);
        onEnd = [self] {
            if (self)
                self->leavePlace();
        };
    }
    relay.watch(reply, send.limit, ErpApiClient::maxAnswerBytes, std::move(onEnd));
    // The network stack starts a request that carries a body (every one here does; a read carries an empty one)
    // on a later turn of the window's event loop. The page on screen is made inside a long event (the shell's
    // build, its first layout and paint follow): its reads, and the session's, would reach the server only once
    // those end, and their answers would come that much later. They start now (a write's body is still read on a
    // turn of the loop); the time limit runs from here, as before. Hidden pages' requests keep the later turn, so
    // that their answers come spread between the slices that build the pages rather than piled into one turn.
    // Watched first, so that a send failing as it starts is seen.
    if (!send.fromLane || send.lane == shownLane)
        QCoreApplication::sendPostedEvents(reply, QEvent::MetaCall);
}

} // namespace erp_detail
