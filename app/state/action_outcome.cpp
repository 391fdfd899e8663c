/*
 * Builds the warning for a write with an unknown outcome: timeout and network errors get their own
 * cause, other kinds the general one.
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
