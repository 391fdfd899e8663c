#pragma once

#include "erp_core/api/api_result.h"

#include <QString>

#include <optional>

// A write sent once whose outcome the failure leaves open (ApiException::outcomeUnknown: no answer, a server
// failure, an unreadable answer) is not sent again: what the server holds is read again and the user is told so.
// The message names the cause and what was read again: "请求超时，不确定操作是否成功，" + readAgain +
// "，请核对后再操作" ("网络连接中断" for a lost connection, "服务器没有给出明确答复" otherwise).
QString outcomeUnknownMessage(const ApiException &error, const QString &readAgain);

// The refusal's user message of a write, none when it went through.
inline std::optional<QString> failureOf(const ApiResult &result)
{
    return result.ok() ? std::nullopt : std::optional<QString>(result.userMessage());
}

// A record's path under its collection ("/roles/" and 7: "/roles/7").
inline QString idPath(const QString &base, qint64 id)
{
    return base + QString::number(id);
}
