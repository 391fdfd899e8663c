#pragma once

#include "erp_core/api/api_result.h"

#include <QString>

// A write sent once whose outcome the failure leaves open (ApiException::outcomeUnknown: no answer, a server
// failure, an unreadable answer) is not sent again: what the server holds is read again and the user is told so.
// The message names the cause and what was read again: "请求超时，不确定操作是否成功，" + readAgain +
// "，请核对后再操作" ("网络连接中断" for a lost connection, "服务器没有给出明确答复" otherwise).
QString outcomeUnknownMessage(const ApiException &error, const QString &readAgain);
