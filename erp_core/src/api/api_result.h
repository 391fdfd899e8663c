#pragma once

#include <QJsonObject>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

// The kinds of failure a server call can end in. The order is part of the contract.
enum class ApiErrorKind { network, timeout, unauthorized, forbidden, notFound, validation, rateLimited, server, unknown };

QString apiErrorKindName(ApiErrorKind kind);

// A failure of a server call. Only ever carried inside an ApiResult; the client never throws it.
struct ApiException {
    ApiErrorKind kind = ApiErrorKind::unknown;
    QString message;
    std::optional<int> statusCode;
    std::optional<QMap<QString, QStringList>> fieldErrors;

    // The Chinese text to show the user.
    QString userMessage() const;
    // Whether a state-changing request that failed this way may still have been carried out: no answer (a
    // time-out, a lost connection), a server failure, or an answer that could not be read. A refusal (4xx)
    // was not carried out.
    bool outcomeUnknown() const;
    QString toString() const;
};

// The outcome of every server call: exactly one of data and error is set.
struct ApiResult {
    std::optional<QJsonObject> data;
    std::optional<ApiException> error;

    static ApiResult success(QJsonObject data);
    static ApiResult failure(ApiException error);
    static ApiResult failure(ApiErrorKind kind, QString message, std::optional<int> statusCode = std::nullopt);

    bool ok() const { return !error.has_value(); }
    // The data of a success, an empty object for a failure.
    QJsonObject value() const { return data.value_or(QJsonObject{}); }
    // The failure's user message, empty for a success.
    QString userMessage() const { return error ? error->userMessage() : QString(); }
};

// The one record a detail, a summary or a settings read answers: its "data" when that is an object, else the
// bare answer. An answer without one (an empty 204, "{}", a null or empty "data"), a list, or a "data" that is no
// object is the failure "数据格式错误：…", so that a page says it with "重试" and never shows fields that never
// read, as zeros or blanks, nor offers to save over them.
ApiResult apiRecord(const ApiResult &result);
