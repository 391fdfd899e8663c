#pragma once

#include "erp_core/api/api_result.h"

#include <QString>

// A write that timed out or lost its connection may or may not have been taken by the server: it is not sent
// again, what the server holds is read again, and the user is told so. The message names what was read again:
// "请求超时，不确定操作是否成功，" + readAgain + "，请核对后再操作" ("网络连接中断" for a lost connection).
bool outcomeUnknown(const ApiException &error);
QString outcomeUnknownMessage(const ApiException &error, const QString &readAgain);
