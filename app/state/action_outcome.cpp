#include "action_outcome.h"

bool outcomeUnknown(const ApiException &error)
{
    return error.kind == ApiErrorKind::timeout || error.kind == ApiErrorKind::network;
}

QString outcomeUnknownMessage(const ApiException &error, const QString &readAgain)
{
    const QString cause =
        error.kind == ApiErrorKind::timeout ? QStringLiteral("请求超时") : QStringLiteral("网络连接中断");
    return cause + QStringLiteral("，不确定操作是否成功，") + readAgain + QStringLiteral("，请核对后再操作");
}
