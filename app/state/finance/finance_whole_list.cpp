/*
 * Turns the results of finance writes into one form of answer: done, refused or outcome unknown.
 * financeRowWrite() leaves the sending to the row guard, while financeWriteThenRead() gets a
 * result already received and reloads the list itself.
 */
#include "finance_whole_list.h"

#include "app/state/list/action_outcome.h"

#include <QPointer>

QCoro::Task<FinanceWriteAnswer> financeRowWrite(RowActionGuard *guard, qint64 id,
                                                std::function<QCoro::Task<ApiResult>()> send, QString busyMessage,
                                                QString readAgain)
{
    const RowActionGuard::Answer answer = co_await guard->runAnswer(id, std::move(send), busyMessage, readAgain);
    if (!answer.message)
        co_return FinanceWriteAnswer::done();
    co_return FinanceWriteAnswer{*answer.message, answer.outcomeUnknown};
}

QCoro::Task<FinanceWriteAnswer> financeWriteThenRead(CappedListController *list, ApiResult result, QString readAgain)
{
    QPointer<CappedListController> guard(list);
    // A certain refusal needs no reload. With an unknown outcome the write may have reached the
    // server, so the list is read again.
    if (!result.ok() && !result.error->outcomeUnknown())
        co_return FinanceWriteAnswer::refused(result.userMessage());
    if (guard)
        co_await guard->reloadAfterWrite();
    if (result.ok())
        co_return FinanceWriteAnswer::done();
    co_return FinanceWriteAnswer{outcomeUnknownMessage(*result.error, readAgain), true};
}
