#pragma once

#include "api_result.h"

#include <QCoroTask>
#include <QJsonArray>
#include <QJsonObject>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <chrono>
#include <functional>
#include <optional>

class QNetworkAccessManager;
class QNetworkRequest;

using ApiQuery = QMap<QString, QString>;

struct ApiPagination {
    int currentPage = 1;
    int lastPage = 1;
    int total = 0;
    bool operator==(const ApiPagination &) const = default;
};

namespace erp_detail {
class TokenRenewal;
}

// The only door to the suite's server. One instance lives for the whole run; every page borrows it.
// All operations answer an ApiResult and never throw.
class ErpApiClient : public QObject
{
    Q_OBJECT
public:
    // Answers the new token, or none when the session cannot be renewed.
    using RefreshHook = std::function<QCoro::Task<std::optional<QString>>()>;
    using UnauthorizedHook = std::function<void()>;

    // Time limits and retry back-off. Tests shorten them through setTiming; the product never does.
    struct Timing {
        std::chrono::milliseconds sendLimit{30'000};
        std::chrono::milliseconds retryBase{600};
    };

    explicit ErpApiClient(QString baseUrl, QObject *parent = nullptr);
    ~ErpApiClient() override;

    QCoro::Task<ApiResult> get(QString path, ApiQuery query = {});
    QCoro::Task<ApiResult> post(QString path, std::optional<QJsonObject> body = std::nullopt, bool idempotent = false,
                                std::optional<std::chrono::milliseconds> timeout = std::nullopt);
    // idempotent false: sent once, never again after a time-out, a dropped connection or a 5xx (a confirm or a
    // cancel whose outcome is then unknown to the caller). A 401 is still renewed and sent again.
    QCoro::Task<ApiResult> put(QString path, std::optional<QJsonObject> body = std::nullopt, bool idempotent = true);
    // DELETE; "delete" is a keyword.
    QCoro::Task<ApiResult> del(QString path);

    void setBaseUrl(const QString &url);
    QString baseUrl() const { return m_baseUrl; }

    std::optional<QString> token() const { return m_token; }
    void setToken(std::optional<QString> token) { m_token = std::move(token); }
    std::optional<qint64> storeId() const { return m_storeId; }
    void setStoreId(std::optional<qint64> id) { m_storeId = id; }

    void setOnRefreshToken(RefreshHook hook) { m_onRefreshToken = std::move(hook); }
    void setOnUnauthorized(UnauthorizedHook hook) { m_onUnauthorized = std::move(hook); }
    bool hasRefreshHook() const { return bool(m_onRefreshToken); }
    bool hasUnauthorizedHook() const { return bool(m_onUnauthorized); }

    void setTiming(Timing timing) { m_timing = timing; }
    Timing timing() const { return m_timing; }

    // The address a request for path and query goes to (the query form-encoded, empty values left out).
    QUrl buildUrl(const QString &path, const ApiQuery &query = {}) const;

    static QList<QJsonObject> extractList(const QJsonObject &body);
    static ApiPagination extractPagination(const QJsonObject &body);

    // The message and field errors that an error answer carries.
    static QString extractMessage(const std::optional<QJsonObject> &json, int status);
    static std::optional<QMap<QString, QStringList>> extractFieldErrors(const QJsonObject &json);
    // Decodes one HTTP answer (status, Content-Type, raw body) into a result.
    static ApiResult decodeAnswer(int status, const QByteArray &contentType, const QByteArray &body);

    // Used by the default path encoding of callers that put data into a path: "A/B C#1" -> "A%2FB%20C%231".
    static QString encodePathSegment(const QString &segment);

private:
    enum class Method { Get, Post, Put, Delete };
    struct Send {
        Method method;
        QString path;
        ApiQuery query;
        std::optional<QJsonObject> body;
        std::chrono::milliseconds limit;
        bool isRefresh = false;
    };
    struct SendOutcome {
        ApiResult result;
        bool retryable = false; // a time-out, a socket failure or a 5xx
    };

    QCoro::Task<ApiResult> execute(Send send, bool retry);
    QCoro::Task<SendOutcome> sendOnce(Send send);
    QCoro::Task<std::optional<QString>> awaitRenewal();
    QCoro::Task<void> runRenewal(QPointer<erp_detail::TokenRenewal> renewal);
    void applyHeaders(QNetworkRequest &request) const;

    QNetworkAccessManager *m_nam = nullptr;
    QString m_baseUrl;
    std::optional<QString> m_token;
    std::optional<qint64> m_storeId;
    RefreshHook m_onRefreshToken;
    UnauthorizedHook m_onUnauthorized;
    QPointer<erp_detail::TokenRenewal> m_refreshing;
    Timing m_timing;
};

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
} // namespace erp_detail
