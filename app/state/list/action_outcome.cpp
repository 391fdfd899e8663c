/*
 * Sorts a finished write into done, refused or unknown, and runs the caller's read before that
 * answer unless the server clearly refused.
 */
#include "action_outcome.h"

QString outcomeUnknownMessage(const ApiException &error, const QString &readAgain)
{
    QString cause = QStringLiteral("服务器没有给出明确答复");
    if (error.kind == ApiErrorKind::timeout)
        cause = QStringLiteral("请求超时");
    else if (error.kind == ApiErrorKind::network)
        cause = QStringLiteral("网络连接中断");
    return cause + QStringLiteral("，不确定操作是否成功，") + readAgain + QStringLiteral("，请核对后再操作");
}

WriteAnswer writeAnswerOf(const ApiResult &result, const QString &readAgain)
{
    if (result.ok())
        return WriteAnswer::done();
    if (!result.error->outcomeUnknown())
        return WriteAnswer::refused(result.userMessage());
    return WriteAnswer::unknown(outcomeUnknownMessage(*result.error, readAgain));
}

QCoro::Task<WriteAnswer> readAfterWrite(ApiResult result, std::function<QCoro::Task<void>()> read, QString readAgain)
{
    const bool refused = !result.ok() && !result.error->outcomeUnknown();
    // The read may be empty, as afterWrite passes for a disposed list; calling an empty
    // std::function would throw, so the answer then comes without a read.
    if (!refused && read)
        co_await read();
    co_return writeAnswerOf(result, readAgain);
}
