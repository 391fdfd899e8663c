#include "erp_api_client.h"

#include "erp_core/util/coro_util.h"

#include <QCoroNetworkReply>
#include <QCoroSignal>
#include <QCoroTimer>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QStringDecoder>
#include <QTimer>

#include <cmath>

namespace {

QString ensureLeadingSlash(const QString &path)
{
    return path.startsWith(QLatin1Char('/')) ? path : QLatin1Char('/') + path;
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
    case QNetworkReply::UnknownProxyError:
        return true;
    default:
        return false;
    }
}

bool isTransportError(QNetworkReply::NetworkError e)
{
    return e != QNetworkReply::NoError && int(e) < 200;
}

ApiErrorKind kindForStatus(int status)
{
    switch (status) {
    case 401: return ApiErrorKind::unauthorized;
    case 403: return ApiErrorKind::forbidden;
    case 404: return ApiErrorKind::notFound;
    case 419:
    case 422: return ApiErrorKind::validation;
    case 429: return ApiErrorKind::rateLimited;
    default: break;
    }
    return status >= 500 ? ApiErrorKind::server : ApiErrorKind::unknown;
}

// The text form of a JSON value as messages and field errors need it.
QString valueText(const QJsonValue &v)
{
    switch (v.type()) {
    case QJsonValue::String: return v.toString();
    case QJsonValue::Bool: return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Double: {
        const double d = v.toDouble();
        if (std::trunc(d) == d && std::fabs(d) < 1e15)
            return QString::number(qint64(d));
        return QString::number(d, 'g', QLocale::FloatingPointShortest);
    }
    case QJsonValue::Null: return QStringLiteral("null");
    case QJsonValue::Array: return QString::fromUtf8(QJsonDocument(v.toArray()).toJson(QJsonDocument::Compact));
    case QJsonValue::Object: return QString::fromUtf8(QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact));
    case QJsonValue::Undefined: break;
    }
    return QString();
}

struct DecodedText {
    QString text;
    bool ok = true;
    QString error;
};

DecodedText decodeBody(const QByteArray &contentType, const QByteArray &body)
{
    QByteArray mime;
    QByteArray charset;
    const QList<QByteArray> parts = contentType.split(';');
    if (!parts.isEmpty())
        mime = parts.first().trimmed().toLower();
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const QByteArray p = parts[i].trimmed();
        const qsizetype eq = p.indexOf('=');
        if (eq > 0 && p.left(eq).trimmed().toLower() == "charset") {
            charset = p.mid(eq + 1).trimmed();
            if (charset.size() >= 2 && charset.startsWith('"') && charset.endsWith('"'))
                charset = charset.mid(1, charset.size() - 2);
        }
    }
    std::optional<QStringDecoder> decoder;
    if (!charset.isEmpty()) {
        QStringDecoder named(charset.constData(), QStringConverter::Flag::Stateless);
        if (named.isValid())
            decoder.emplace(std::move(named));
    } else if (mime == "application/json") {
        decoder.emplace(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    }
    if (!decoder)
        decoder.emplace(QStringConverter::Latin1, QStringConverter::Flag::Stateless);
    DecodedText out;
    out.text = (*decoder)(body);
    if (decoder->hasError()) {
        out.ok = false;
        out.error = QStringLiteral("FormatException: 响应内容无法按 %1 解码")
                        .arg(charset.isEmpty() ? QStringLiteral("UTF-8") : QString::fromLatin1(charset));
    }
    return out;
}

} // namespace

ErpApiClient::ErpApiClient(QString baseUrl, QObject *parent)
    : QObject(parent)
    , m_nam(new QNetworkAccessManager(this))
{
    setBaseUrl(baseUrl);
    // Redirects to another scheme would carry the token elsewhere; keep Qt's safe default explicitly.
    m_nam->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
}

ErpApiClient::~ErpApiClient() = default;

void ErpApiClient::setBaseUrl(const QString &url)
{
    m_baseUrl = url.endsWith(QLatin1Char('/')) ? url.chopped(1) : url;
}

QString ErpApiClient::encodePathSegment(const QString &segment)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(segment, "!~*'()"));
}

QUrl ErpApiClient::buildUrl(const QString &path, const ApiQuery &query) const
{
    QUrl url(m_baseUrl + ensureLeadingSlash(path), QUrl::TolerantMode);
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

void ErpApiClient::applyHeaders(QNetworkRequest &request) const
{
    request.setRawHeader("Accept", "application/json");
    request.setRawHeader("Content-Type", "application/json");
    if (m_token && !m_token->isEmpty())
        request.setRawHeader("Authorization", "Bearer " + m_token->toUtf8());
    if (m_storeId)
        request.setRawHeader("X-Store-Id", QByteArray::number(*m_storeId));
}

QCoro::Task<ApiResult> ErpApiClient::get(QString path, ApiQuery query)
{
    return execute(Send{Method::Get, std::move(path), std::move(query), std::nullopt, m_timing.sendLimit}, true);
}

QCoro::Task<ApiResult> ErpApiClient::post(QString path, std::optional<QJsonObject> body, bool idempotent,
                                          std::optional<std::chrono::milliseconds> timeout)
{
    Send s{Method::Post, std::move(path), {}, std::move(body), timeout.value_or(m_timing.sendLimit)};
    // The renewal itself must never wait on a renewal.
    s.isRefresh = ensureLeadingSlash(s.path) == QLatin1String("/refresh");
    return execute(std::move(s), idempotent);
}

QCoro::Task<ApiResult> ErpApiClient::put(QString path, std::optional<QJsonObject> body, bool idempotent)
{
    return execute(Send{Method::Put, std::move(path), {}, std::move(body), m_timing.sendLimit}, idempotent);
}

QCoro::Task<ApiResult> ErpApiClient::del(QString path)
{
    return execute(Send{Method::Delete, std::move(path), {}, std::nullopt, m_timing.sendLimit}, true);
}

QCoro::Task<ApiResult> ErpApiClient::execute(Send send, bool retry)
{
    QPointer<ErpApiClient> self(this);
    int attempt = 0;
    bool renewed = false;
    for (;;) {
        SendOutcome outcome = co_await sendOnce(send);
        if (!self)
            co_return outcome.result;
        ApiResult &result = outcome.result;
        if (!result.ok() && result.error->kind == ApiErrorKind::unauthorized && !renewed && !send.isRefresh
            && m_onRefreshToken) {
            const std::optional<QString> fresh = co_await awaitRenewal();
            if (!self)
                co_return result;
            if (!fresh) {
                if (m_onUnauthorized)
                    m_onUnauthorized();
                co_return result;
            }
            m_token = fresh;
            renewed = true;
            continue;
        }
        if (result.ok() || !retry)
            co_return result;
        if (outcome.retryable && attempt < 2) {
            const auto wait = m_timing.retryBase * (1 << attempt);
            ++attempt;
            co_await erpSleep(wait);
            if (!self)
                co_return result;
            continue;
        }
        co_return result;
    }
}

QCoro::Task<std::optional<QString>> ErpApiClient::awaitRenewal()
{
    QPointer<ErpApiClient> self(this);
    QPointer<erp_detail::TokenRenewal> renewal = m_refreshing;
    if (!renewal) {
        renewal = new erp_detail::TokenRenewal(this);
        m_refreshing = renewal;
        runRenewal(renewal); // runs until its first suspension, then on its own
    }
    if (renewal && !renewal->done)
        co_await qCoro(renewal.data(), &erp_detail::TokenRenewal::finished, std::chrono::milliseconds(-1));
    if (!self || !renewal)
        co_return std::nullopt;
    // A copy: QCoro 0.8 moves from any lvalue given to co_return, and every waiter reads this token.
    std::optional<QString> token = renewal->token;
    co_return token;
}

QCoro::Task<void> ErpApiClient::runRenewal(QPointer<erp_detail::TokenRenewal> renewal)
{
    QPointer<ErpApiClient> self(this);
    RefreshHook hook = m_onRefreshToken;
    std::optional<QString> token;
    if (hook)
        token = co_await hook();
    if (token && token->isEmpty())
        token.reset();
    if (self && m_refreshing == renewal)
        m_refreshing.clear();
    if (!renewal)
        co_return;
    renewal->token = token;
    renewal->done = true;
    emit renewal->finished();
    renewal->deleteLater();
}

QCoro::Task<ErpApiClient::SendOutcome> ErpApiClient::sendOnce(Send send)
{
    // Address and headers are built at the moment of each send, so a re-send carries the new token.
    QNetworkRequest request(buildUrl(send.path, send.query));
    applyHeaders(request);
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);

    QByteArray payload;
    if (send.method == Method::Post || send.method == Method::Put)
        payload = send.body ? QJsonDocument(*send.body).toJson(QJsonDocument::Compact) : QByteArray("{}");

    QNetworkReply *reply = nullptr;
    switch (send.method) {
    case Method::Get: reply = m_nam->get(request); break;
    case Method::Post: reply = m_nam->post(request, payload); break;
    case Method::Put: reply = m_nam->put(request, payload); break;
    case Method::Delete: reply = m_nam->deleteResource(request); break;
    }
    QPointer<QNetworkReply> guard(reply);
    const auto finished = co_await qCoro(reply, &QNetworkReply::finished, send.limit);
    if (!guard) // the manager went away with its replies
        co_return SendOutcome{ApiResult::failure(ApiErrorKind::network, QStringLiteral("连接已关闭")), false};
    if (!finished) {
        // Abandoned: its late answer must change nothing. Closing it also frees the connection slot.
        QObject::disconnect(reply, nullptr, this, nullptr);
        reply->abort();
        reply->deleteLater();
        co_return SendOutcome{ApiResult::failure(ApiErrorKind::timeout, QStringLiteral("请求超时")), true};
    }
    reply->deleteLater();

    const QNetworkReply::NetworkError err = reply->error();
    const QVariant statusAttr = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (isTransportError(err) || !statusAttr.isValid()) {
        const bool socket = isSocketFailure(err);
        QString message = reply->errorString();
        co_return SendOutcome{ApiResult::failure(ApiErrorKind::network, message), socket};
    }
    const int status = statusAttr.toInt();
    ApiResult result = decodeAnswer(status, reply->header(QNetworkRequest::ContentTypeHeader).toByteArray(),
                                    reply->readAll());
    const bool retryable = !result.ok() && result.error->kind == ApiErrorKind::server;
    co_return SendOutcome{std::move(result), retryable};
}

ApiResult ErpApiClient::decodeAnswer(int status, const QByteArray &contentType, const QByteArray &body)
{
    const DecodedText decoded = decodeBody(contentType, body);
    if (!decoded.ok)
        return ApiResult::failure(ApiErrorKind::unknown, decoded.error);

    std::optional<QJsonObject> json;
    if (!decoded.text.isEmpty()) {
        QJsonParseError perr;
        const QJsonDocument doc = QJsonDocument::fromJson(decoded.text.toUtf8(), &perr);
        if (perr.error == QJsonParseError::NoError) {
            if (doc.isObject())
                json = doc.object();
            else if (doc.isArray())
                json = QJsonObject{{QStringLiteral("data"), doc.array()}};
        }
    }
    if (status >= 200 && status <= 299)
        return ApiResult::success(json.value_or(QJsonObject{}));

    ApiException e;
    e.message = extractMessage(json, status);
    e.statusCode = status;
    if (status == 422 && json) {
        e.kind = ApiErrorKind::validation;
        e.fieldErrors = extractFieldErrors(*json);
    } else {
        e.kind = kindForStatus(status);
    }
    return ApiResult::failure(std::move(e));
}

QString ErpApiClient::extractMessage(const std::optional<QJsonObject> &json, int status)
{
    if (json) {
        QJsonValue m = json->value(QStringLiteral("message"));
        if (m.isUndefined() || m.isNull())
            m = json->value(QStringLiteral("error"));
        if (m.isString() && !m.toString().trimmed().isEmpty())
            return m.toString();
        const QJsonValue errors = json->value(QStringLiteral("errors"));
        if (errors.isObject() && !errors.toObject().isEmpty()) {
            const QJsonObject eo = errors.toObject();
            const QJsonValue first = eo.begin().value();
            if (first.isArray() && !first.toArray().isEmpty())
                return valueText(first.toArray().first());
            if (first.isString())
                return first.toString();
        }
    }
    if (status == 403)
        return QStringLiteral("没有操作权限（可能订阅已到期）");
    return QStringLiteral("HTTP ") + QString::number(status);
}

std::optional<QMap<QString, QStringList>> ErpApiClient::extractFieldErrors(const QJsonObject &json)
{
    const QJsonValue errors = json.value(QStringLiteral("errors"));
    if (!errors.isObject())
        return std::nullopt;
    QMap<QString, QStringList> out;
    const QJsonObject eo = errors.toObject();
    for (auto it = eo.begin(); it != eo.end(); ++it) {
        if (it.value().isArray()) {
            QStringList texts;
            for (const QJsonValue &v : it.value().toArray())
                texts << valueText(v);
            out.insert(it.key(), texts);
        } else if (it.value().isString()) {
            out.insert(it.key(), QStringList{it.value().toString()});
        }
    }
    if (out.isEmpty())
        return std::nullopt;
    return out;
}

QList<QJsonObject> ErpApiClient::extractList(const QJsonObject &body)
{
    QJsonValue d = body.value(QStringLiteral("data"));
    if (d.isUndefined() || d.isNull())
        d = body;
    auto objectsOf = [](const QJsonArray &arr) {
        QList<QJsonObject> out;
        out.reserve(arr.size());
        for (const QJsonValue &v : arr)
            if (v.isObject())
                out << v.toObject();
        return out;
    };
    if (d.isArray())
        return objectsOf(d.toArray());
    if (d.isObject()) {
        const QJsonObject o = d.toObject();
        QJsonValue inner;
        for (const char *key : {"data", "items", "list"}) {
            const QJsonValue v = o.value(QLatin1String(key));
            if (!v.isUndefined() && !v.isNull()) {
                inner = v;
                break;
            }
        }
        if (inner.isArray())
            return objectsOf(inner.toArray());
    }
    return {};
}

ApiPagination ErpApiClient::extractPagination(const QJsonObject &body)
{
    const QJsonValue data = body.value(QStringLiteral("data"));
    const QJsonObject m = data.isObject() ? data.toObject() : body;
    QJsonValue meta = m.value(QStringLiteral("meta"));
    if (meta.isUndefined() || meta.isNull())
        meta = m;
    ApiPagination p;
    if (!meta.isObject())
        return p;
    const QJsonObject mo = meta.toObject();
    // Numbers only; numeric texts keep the defaults.
    auto num = [&mo](const char *key, int fallback) {
        const QJsonValue v = mo.value(QLatin1String(key));
        if (!v.isDouble() || !std::isfinite(v.toDouble()))
            return fallback;
        const double d = std::trunc(v.toDouble());
        if (d > double(std::numeric_limits<int>::max()) || d < double(std::numeric_limits<int>::min()))
            return fallback;
        return int(d);
    };
    p.currentPage = num("current_page", 1);
    p.lastPage = num("last_page", 1);
    p.total = num("total", 0);
    return p;
}
