/*
 * Builds the results of server calls and answers what a failure means to callers and users. The
 * success and failure builders each fill one side of an ApiResult, which ok() and value() rely on.
 * A failure's kind then picks its name, its user text and whether a write may still have been
 * carried out. apiRecord works on a finished result: it narrows a success to its one record or
 * turns it into a failure.
 */
#include "api_result.h"

QString apiErrorKindName(ApiErrorKind kind)
{
    switch (kind) {
    case ApiErrorKind::network: return QStringLiteral("network");
    case ApiErrorKind::timeout: return QStringLiteral("timeout");
    case ApiErrorKind::unauthorized: return QStringLiteral("unauthorized");
    case ApiErrorKind::forbidden: return QStringLiteral("forbidden");
    case ApiErrorKind::notFound: return QStringLiteral("notFound");
    case ApiErrorKind::validation: return QStringLiteral("validation");
    case ApiErrorKind::rateLimited: return QStringLiteral("rateLimited");
    case ApiErrorKind::server: return QStringLiteral("server");
    case ApiErrorKind::unknown: return QStringLiteral("unknown");
    }
    return QStringLiteral("unknown");
}

QString ApiException::userMessage() const
{
    // The carried message is shown just for forbidden, validation and unknown, with a fixed text
    // when it is empty; the other kinds hide it behind their own text.
    switch (kind) {
    case ApiErrorKind::network: return QStringLiteral("网络连接失败，请检查网络后重试");
    case ApiErrorKind::timeout: return QStringLiteral("请求超时，请稍后重试");
    case ApiErrorKind::unauthorized: return QStringLiteral("登录已过期，请重新登录");
    case ApiErrorKind::forbidden: return message.isEmpty() ? QStringLiteral("没有操作权限") : message;
    case ApiErrorKind::notFound: return QStringLiteral("数据不存在或已被删除");
    case ApiErrorKind::validation: return message.isEmpty() ? QStringLiteral("填写内容有误") : message;
    case ApiErrorKind::rateLimited: return QStringLiteral("操作过于频繁，请稍后再试");
    case ApiErrorKind::server: return QStringLiteral("服务暂时不可用，请稍后重试");
    case ApiErrorKind::unknown: return message.isEmpty() ? QStringLiteral("操作失败") : message;
    }
    return message;
}

bool ApiException::outcomeUnknown() const
{
    switch (kind) {
    case ApiErrorKind::network:
    case ApiErrorKind::timeout:
    case ApiErrorKind::server: return true;
    // No status or a 2xx means an answer came that could not be read, so a write may have been
    // stored. A 409 is of kind unknown too, but it was refused: false.
    case ApiErrorKind::unknown: return !statusCode || (*statusCode >= 200 && *statusCode < 300);
    default: return false;
    }
}

QString ApiException::toString() const
{
    QString head = QStringLiteral("ApiException(") + apiErrorKindName(kind);
    if (statusCode)
        head += QLatin1Char('/') + QString::number(*statusCode);
    return head + QStringLiteral("): ") + message;
}

ApiResult ApiResult::success(QJsonObject data)
{
    ApiResult r;
    r.data = std::move(data);
    return r;
}

ApiResult ApiResult::failure(ApiException error)
{
    ApiResult r;
    r.error = std::move(error);
    return r;
}

ApiResult ApiResult::failure(ApiErrorKind kind, QString message, std::optional<int> statusCode)
{
    ApiException e;
    e.kind = kind;
    e.message = std::move(message);
    e.statusCode = statusCode;
    return failure(std::move(e));
}

ApiResult apiRecord(const ApiResult &result)
{
    if (!result.ok())
        return result;
    const QJsonObject answer = result.value();
    const QJsonValue data = answer.value(QLatin1String("data"));
    // An empty object is no record: {"data":{}} skips both branches and fails with the first text
    // below.
    if (data.isObject() && !data.toObject().isEmpty())
        return ApiResult::success(data.toObject());
    if (data.isUndefined() || data.isNull()) {
        // The record bare, beside a null "data" or none.
        QJsonObject bare = answer;
        // With "data" gone, {"data":null,"id":7} answers {"id":7}, while {"data":null} is left
        // empty and fails.
        bare.remove(QLatin1String("data"));
        if (!bare.isEmpty())
            return ApiResult::success(bare);
    }
    QString why = QStringLiteral("数据格式错误：响应中没有记录");
    if (data.isArray())
        why = QStringLiteral("数据格式错误：应为一条记录，收到的是列表");
    else if (!data.isUndefined() && !data.isNull() && !data.isObject())
        why = QStringLiteral("数据格式错误：data 不是对象");
    return ApiResult::failure(ApiErrorKind::unknown, why);
}
