#pragma once

#include "erp_core/api/api_result.h"

#include <QCoroTask>
#include <QString>

#include <functional>
#include <optional>

// A write sent once whose outcome the failure leaves open (ApiException::outcomeUnknown: no answer, a server
// failure, an unreadable answer) is not sent again: what the server holds is read again and the user is told so.
// The message names the cause and what was read again: "请求超时，不确定操作是否成功，" + readAgain +
// "，请核对后再操作" ("网络连接中断" for a lost connection, "服务器没有给出明确答复" otherwise).
QString outcomeUnknownMessage(const ApiException &error, const QString &readAgain);

// What a write answers once the list it changed has been read again: none on success, else the text to show.
// outcomeUnknown: the request went without a clear answer, what the server holds has been read again, and the
// same write is not to be offered once more from where it was sent (a dialog keeps its save off).
struct WriteAnswer {
    std::optional<QString> message;
    bool outcomeUnknown = false;

    bool ok() const { return !message; }
    static WriteAnswer done() { return {}; }
    static WriteAnswer refused(QString text) { return {std::move(text), false}; }
    static WriteAnswer unknown(QString text) { return {std::move(text), true}; }
};

// The answer of a write's result, once what it changed has been read again (readAgain names that read).
WriteAnswer writeAnswerOf(const ApiResult &result, const QString &readAgain);

// A write's answer: a refusal at once; on success or an open outcome, read() (the list's read after a write) runs
// first, so that the answer never stands over the rows of before and an open outcome is never offered again over
// a list that may not show it.
QCoro::Task<WriteAnswer> readAfterWrite(ApiResult result, std::function<QCoro::Task<void>()> read, QString readAgain);

// The refusal's user message of a write, none when it went through.
inline std::optional<QString> failureOf(const ApiResult &result)
{
    return result.ok() ? std::nullopt : std::optional<QString>(result.userMessage());
}

// Whether a record's id names it on the server. A record the server sent without an id (read as 0) cannot be
// named in a request: it offers no write, and a write asked for it is refused before anything is sent.
inline bool namesRecord(qint64 id)
{
    return id > 0;
}
inline QString unnamedRecordMessage()
{
    return QStringLiteral("这条记录缺少编号，无法操作");
}

// A record's path under its collection ("/roles/" and 7: "/roles/7").
inline QString idPath(const QString &base, qint64 id)
{
    return base + QString::number(id);
}
