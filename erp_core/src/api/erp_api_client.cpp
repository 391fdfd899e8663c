/*
 * Passes requests and settings to a shared core and decodes raw HTTP answers. Lanes hold the same
 * core as the client they were made from, so a token, store, hook or time limit set through one
 * holds for them all. Each request is packed with its client's lane into one Send, run by the core
 * and counted as pending until its answer is handed on. The decoding half is static and touches no
 * client state: decodeAnswer turns bytes into text, text into JSON and the status into success or
 * failure, and the extract functions pick out lists, page numbers and error texts.
 */
#include "erp_api_client.h"

#include "api_core.h"
#include "lane_pending.h"

#include <QHash>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QStringDecoder>

#include <cmath>

namespace {

QString ensureLeadingSlash(const QString &path)
{
    return path.startsWith(QLatin1Char('/')) ? path : QLatin1Char('/') + path;
}

// Statuses without a kind of their own, such as 400, 409 or a 3xx, end as unknown; from 500 up
// they are server failures.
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
        // Whole numbers below 1e15 fit a qint64 exactly and print without point or exponent: 3.0
        // gives "3", 2.5 takes the shortest form below. The bound also keeps the cast in range.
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

// Splits the Content-Type into a lower-case mime type and an optional charset, then decodes the
// body with them. application/json; charset="utf-8" gives application/json and utf-8, the quotes
// removed.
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
    // A charset that Qt knows wins. Without one, JSON is read as UTF-8; an unknown charset or
    // another mime type falls back to Latin-1, which accepts every byte.
    std::optional<QStringDecoder> decoder;
    if (!charset.isEmpty()) {
        QStringDecoder named(charset.constData(), QStringConverter::Flag::Stateless);
        if (named.isValid())
            decoder.emplace(std::move(named));
    } else if (mime == "application/json") {
        // Stateless makes a character cut off at the end of the body an error, instead of keeping
        // its bytes for a next call that never comes.
        decoder.emplace(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    }
    if (!decoder)
        decoder.emplace(QStringConverter::Latin1, QStringConverter::Flag::Stateless);
    DecodedText out;
    // The decoder works lazily: the assignment to a QString runs it, so hasError() has to be asked
    // after this line.
    out.text = (*decoder)(body);
    if (decoder->hasError()) {
        out.ok = false;
        // With no charset given, only the UTF-8 decoder can have failed, as Latin-1 has no invalid
        // bytes; so the text may name UTF-8.
        out.error = QStringLiteral("数据格式错误：响应内容无法按 %1 解码")
                        .arg(charset.isEmpty() ? QStringLiteral("UTF-8") : QString::fromLatin1(charset));
    }
    return out;
}

} // namespace

ErpApiClient::ErpApiClient(QString baseUrl, QObject *parent)
    : QObject(parent)
    , m_core(std::make_shared<erp_detail::ApiCore>(QString()))
{
    // The core starts with an empty address so that the trimming of the trailing slash stays in
    // setBaseUrl alone.
    setBaseUrl(baseUrl);
}

// Shares ownership of the core, so a lane keeps it alive even when the client it was made from is
// destroyed first.
ErpApiClient::ErpApiClient(ErpApiClient &shared, QString lane, QObject *parent)
    : QObject(parent)
    , m_core(shared.m_core)
    , m_lane(std::move(lane))
{
}

ErpApiClient::~ErpApiClient() = default;

void ErpApiClient::setBaseUrl(const QString &url)
{
    // Drops one trailing slash, so baseUrl() may differ from the text that was set.
    m_core->baseUrl = url.endsWith(QLatin1Char('/')) ? url.chopped(1) : url;
}

QString ErpApiClient::baseUrl() const
{
    return m_core->baseUrl;
}

std::optional<QString> ErpApiClient::token() const
{
    return m_core->token;
}

void ErpApiClient::setToken(std::optional<QString> token)
{
    m_core->token = std::move(token);
}

std::optional<qint64> ErpApiClient::storeId() const
{
    return m_core->storeId;
}

void ErpApiClient::setStoreId(std::optional<qint64> id)
{
    m_core->storeId = id;
}

void ErpApiClient::setOnRefreshToken(RefreshHook hook)
{
    m_core->onRefreshToken = std::move(hook);
}

void ErpApiClient::setOnUnauthorized(UnauthorizedHook hook)
{
    m_core->onUnauthorized = std::move(hook);
}

bool ErpApiClient::hasRefreshHook() const
{
    return bool(m_core->onRefreshToken);
}

bool ErpApiClient::hasUnauthorizedHook() const
{
    return bool(m_core->onUnauthorized);
}

void ErpApiClient::setTiming(Timing timing)
{
    m_core->timing = timing;
}

ErpApiClient::Timing ErpApiClient::timing() const
{
    return m_core->timing;
}

void ErpApiClient::setShownLane(const QString &lane)
{
    m_core->shownLane = lane;
}

QString ErpApiClient::shownLane() const
{
    return m_core->shownLane;
}

int ErpApiClient::inFlight() const
{
    return m_core->inFlight();
}

int ErpApiClient::waiting() const
{
    return m_core->waiting();
}

quint64 ErpApiClient::acceptedWrites() const
{
    return m_core->acceptedWrites();
}

QString ErpApiClient::encodePathSegment(const QString &segment)
{
    // Letters, digits, "-", ".", "_" and the listed marks stay as they are; everything else
    // becomes the percent form of its UTF-8 bytes, so "A(1)/B" gives "A(1)%2FB" and the slash
    // cannot split the segment. The result is plain ASCII, which Latin-1 reads without loss.
    return QString::fromLatin1(QUrl::toPercentEncoding(segment, "!~*'()"));
}

QUrl ErpApiClient::buildUrl(const QString &path, const ApiQuery &query) const
{
    return m_core->buildUrl(path, query);
}

namespace {
using Core = erp_detail::ApiCore;

Core::Send makeSend(Core::Method method, QString path, ApiQuery query, std::optional<QJsonObject> body,
                    std::chrono::milliseconds limit, const QString &lane, QObject *origin)
{
    Core::Send s{method, std::move(path), std::move(query), std::move(body), limit};
    s.lane = lane;
    s.fromLane = !lane.isEmpty();
    // Held as a QPointer, so it turns null when the client is destroyed while its request waits or
    // runs.
    s.origin = origin;
    return s;
}

// Kept beside the clients rather than in them, so that a tool's question about one does not reach every user of
// the client's declaration.
QHash<const ErpApiClient *, int> &pendingAnswers()
{
    // One table for all clients, keyed by address and without a lock: clients have to be used from
    // one thread.
    static QHash<const ErpApiClient *, int> counts;
    return counts;
}

// The request's answer, counted as pending for client until it is handed on.
QCoro::Task<ApiResult> counted(const ErpApiClient *client, QCoro::Task<ApiResult> request)
{
    ++pendingAnswers()[client];
    ApiResult result = co_await std::move(request);
    // Looks the entry up afresh, since other requests may have changed the table during the wait.
    // The client may be gone by now; its pointer serves as a key and is not followed. With two
    // requests pending, the first answer leaves 1 and the second removes the entry.
    auto &counts = pendingAnswers();
    if (auto it = counts.find(client); it != counts.end() && --it.value() <= 0)
        counts.erase(it);
    co_return result;
}
} // namespace

int erpPendingAnswers(const ErpApiClient &client)
{
    // A client with nothing pending has no entry and reads as 0; value() does not add one.
    return pendingAnswers().value(&client);
}

QCoro::Task<ApiResult> ErpApiClient::get(QString path, ApiQuery query)
{
    // The last argument lets the core send a read again after a failure. The time limit is copied
    // in now, so a later setTiming does not change a request already made.
    return counted(this, m_core->execute(makeSend(Core::Method::Get, std::move(path), std::move(query), std::nullopt,
                                                  m_core->timing.sendLimit, m_lane, this),
                                         true));
}

QCoro::Task<ApiResult> ErpApiClient::post(QString path, std::optional<QJsonObject> body, bool idempotent,
                                          std::optional<std::chrono::milliseconds> timeout)
{
    Core::Send s = makeSend(Core::Method::Post, std::move(path), {}, std::move(body),
                            timeout.value_or(m_core->timing.sendLimit), m_lane, this);
    // The renewal itself must never wait on a renewal, nor for a place.
    s.isRefresh = ensureLeadingSlash(s.path) == QLatin1String("/refresh");
    // The caller's idempotent flag becomes the retry flag. The slash was added for the comparison
    // alone: "refresh" and "/refresh" both count as the renewal, and the path itself goes on as
    // given.
    return counted(this, m_core->execute(std::move(s), idempotent));
}

QCoro::Task<ApiResult> ErpApiClient::put(QString path, std::optional<QJsonObject> body, bool idempotent)
{
    return counted(this, m_core->execute(makeSend(Core::Method::Put, std::move(path), {}, std::move(body),
                                                  m_core->timing.sendLimit, m_lane, this),
                                         idempotent));
}

QCoro::Task<ApiResult> ErpApiClient::del(QString path)
{
    // A delete offers no idempotent choice, so it is never marked for retry.
    return counted(this, m_core->execute(makeSend(Core::Method::Delete, std::move(path), {}, std::nullopt,
                                                  m_core->timing.sendLimit, m_lane, this),
                                         false));
}

ApiResult ErpApiClient::decodeAnswer(int status, const QByteArray &contentType, const QByteArray &body, bool read)
{
    const DecodedText decoded = decodeBody(contentType, body);
    if (!decoded.ok)
        return ApiResult::failure(ApiErrorKind::unknown, decoded.error);

    std::optional<QJsonObject> json;
    bool unreadable = false;
    if (!decoded.text.isEmpty()) {
        QJsonParseError perr;
        const QJsonDocument doc = QJsonDocument::fromJson(decoded.text.toUtf8(), &perr);
        if (perr.error == QJsonParseError::NoError) {
            if (doc.isObject())
                json = doc.object();
            else if (doc.isArray())
                json = QJsonObject{{QStringLiteral("data"), doc.array()}};
        } else {
            // Qt reads only an object or an array at the top; a lone JSON value (42, "ok", null) is valid JSON
            // that simply holds no object. Anything else, a number beyond a double (1e400) included, is unreadable.
            const QJsonDocument wrapped = QJsonDocument::fromJson("[" + decoded.text.toUtf8() + "]", &perr);
            // Inside brackets, 42 gives one element and is readable. "1,2" gives two and a body of
            // blanks gives none; both parse as arrays but are not one JSON value, hence the size
            // check.
            unreadable = perr.error != QJsonParseError::NoError || wrapped.array().size() != 1;
        }
    }
    if (status >= 200 && status <= 299) {
        // A success that cannot be read (cut short, HTML, a number out of range) is no empty success.
        if (unreadable)
            return ApiResult::failure(ApiErrorKind::unknown, QStringLiteral("数据格式错误：响应内容不是有效的 JSON"));
        // A lone value (null, "ok", 42) holds no record: never an empty success. An empty body still is one.
        if (!decoded.text.isEmpty() && !json)
            return ApiResult::failure(ApiErrorKind::unknown, QStringLiteral("数据格式错误：响应内容不是对象或列表"));
        // A read whose "data" is neither an object, a list nor null is not the records asked for.
        if (read && json) {
            // A missing or null "data" passes here, as the record may stand bare beside it;
            // apiRecord settles that for single records.
            const QJsonValue data = json->value(QLatin1String("data"));
            if (!data.isUndefined() && !data.isNull() && !data.isObject() && !data.isArray())
                return ApiResult::failure(ApiErrorKind::unknown, QStringLiteral("数据格式错误：data 不是对象或列表"));
        }
        // An empty body left json unset and answers {}, which apiRecord later refuses when a
        // record was expected.
        return ApiResult::success(json.value_or(QJsonObject{}));
    }

    ApiException e;
    // An error body that is unreadable or holds no object is no failure of its own: json is unset
    // and the message comes from the status.
    e.message = extractMessage(json, status);
    e.statusCode = status;
    // Field errors are read for a 422 with an object body only; a 422 without one is still
    // validation, through kindForStatus.
    if (status == 422 && json) {
        e.kind = ApiErrorKind::validation;
        e.fieldErrors = extractFieldErrors(*json);
    } else {
        e.kind = kindForStatus(status);
    }
    return ApiResult::failure(std::move(e));
}

// Tries "message", then "error" when that is missing or null, then the first entry of "errors",
// and last a text made from the status, such as "HTTP 500".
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
            // QJsonObject keeps its keys sorted, so first means first by name, not as sent:
            // {"phone":["bad"],"name":["short"]} gives "short".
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
        // A list keeps all its texts and a lone string becomes a list of one; values of other
        // types are skipped. When nothing is left the answer is none, so a set value holds at
        // least one field.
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

// Finds the rows in a list under "data", or one level deeper under "data", "items" or "list".
// Without "data" the body itself is searched, so {"items":[{"id":1}]} gives one row. Elements that
// are no objects are dropped, and an unknown shape gives an empty list.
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
            // The first key with a value ends the search, even when that value is not a list;
            // later keys are then not looked at.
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

// Reads the page numbers from "meta", or from beside the rows when there is none, inside "data" if
// that is an object and else at the top. {"data":[],"meta":{"total":40}} gives page 1 of 1 and a
// total of 40.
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
        // Checked before the cast, as converting a double outside the range of int is undefined.
        // 2.9 was cut to 2 above; 3000000000 keeps the default.
        if (d > double(std::numeric_limits<int>::max()) || d < double(std::numeric_limits<int>::min()))
            return fallback;
        return int(d);
    };
    p.currentPage = num("current_page", 1);
    p.lastPage = num("last_page", 1);
    p.total = num("total", 0);
    return p;
}
