#pragma once

#include "api_query.h"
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
#include <memory>
#include <optional>

struct ApiPagination {
    int currentPage = 1;
    int lastPage = 1;
    int total = 0;
    bool operator==(const ApiPagination &) const = default;
};

namespace erp_detail {
class ApiCore;
}

// The only door to the suite's server. One instance lives for the whole run; every page borrows it.
// All operations answer an ApiResult and never throw.
//
// The client owns its send queue: at most maxInFlight requests are on the network at once, the others wait
// here, and a request's time limit starts only when it is sent. The token renewal never waits. Pages get a
// lane of their own (a client made with the shared one and a lane name): while a page is not on screen its
// requests wait behind those of the page shown and of the shared client itself.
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

    // Requests on the network at once: as many as the network stack opens connections to one server, so no
    // request waits inside it, where its time limit would already run. The token renewal has connections of its
    // own and is sent at once even when every one of these is held by a slow answer.
    static constexpr int maxInFlight = 6;
    // Answers above this size are refused (the list pages read at most a few hundred rows a page).
    static constexpr qint64 maxAnswerBytes = 16 * 1024 * 1024;

    explicit ErpApiClient(QString baseUrl, QObject *parent = nullptr);
    // A lane of shared: the same server, token, store, hooks and queue; requests tagged with the lane.
    ErpApiClient(ErpApiClient &shared, QString lane, QObject *parent = nullptr);
    ~ErpApiClient() override;

    QCoro::Task<ApiResult> get(QString path, ApiQuery query = {});
    // A write is sent once: never again after a time-out, a dropped connection or a 5xx, whose outcome is then
    // unknown to the caller (the server may have stored it); whether to send it again is the user's choice once
    // the list has been read again. Only a request the server takes twice as once (idempotent true: the WeChat
    // Pay calls, keyed by their merchant order number) is sent again like a read. A 401 is still renewed and sent
    // again, as it was not carried out.
    QCoro::Task<ApiResult> post(QString path, std::optional<QJsonObject> body = std::nullopt, bool idempotent = false,
                                std::optional<std::chrono::milliseconds> timeout = std::nullopt);
    QCoro::Task<ApiResult> put(QString path, std::optional<QJsonObject> body = std::nullopt, bool idempotent = false);
    // DELETE ("delete" is a keyword), sent once as a write.
    QCoro::Task<ApiResult> del(QString path);

    void setBaseUrl(const QString &url);
    QString baseUrl() const;

    std::optional<QString> token() const;
    void setToken(std::optional<QString> token);
    std::optional<qint64> storeId() const;
    void setStoreId(std::optional<qint64> id);

    void setOnRefreshToken(RefreshHook hook);
    void setOnUnauthorized(UnauthorizedHook hook);
    bool hasRefreshHook() const;
    bool hasUnauthorizedHook() const;

    void setTiming(Timing timing);
    Timing timing() const;

    // The lane of this client; empty for the shared one.
    QString lane() const { return m_lane; }
    // The lane of the page on screen (empty: none). Its waiting requests go ahead of other lanes' ones.
    void setShownLane(const QString &lane);
    QString shownLane() const;
    // Requests sent and not yet answered, and requests waiting to be sent.
    int inFlight() const;
    int waiting() const;
    // Writes (POST, PUT, DELETE; the token renewal aside) that the server took, or whose outcome is unknown, since
    // the start: one count for the shared client and all its lanes.
    quint64 acceptedWrites() const;

    // The address a request for path and query goes to (the query form-encoded, empty values left out).
    QUrl buildUrl(const QString &path, const ApiQuery &query = {}) const;

    static QList<QJsonObject> extractList(const QJsonObject &body);
    static ApiPagination extractPagination(const QJsonObject &body);

    // The message and field errors that an error answer carries.
    static QString extractMessage(const std::optional<QJsonObject> &json, int status);
    static std::optional<QMap<QString, QStringList>> extractFieldErrors(const QJsonObject &json);
    // Decodes one HTTP answer (status, Content-Type, raw body) into a result. Safe on any thread. A success
    // whose body is a lone value (null, a text, a number) is a format failure; so is, for a read, a "data" that
    // is neither an object, a list nor null. An empty body reads as an empty object.
    static ApiResult decodeAnswer(int status, const QByteArray &contentType, const QByteArray &body, bool read = false);


    // Used by the default path encoding of callers that put data into a path: "A/B C#1" -> "A%2FB%20C%231".
    static QString encodePathSegment(const QString &segment);

private:
    std::shared_ptr<erp_detail::ApiCore> m_core;
    QString m_lane;
};
