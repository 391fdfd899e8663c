/*
 * Turns the result of a finance write into the answer a form shows, keeping apart a refusal and an
 * outcome nobody knows.
 */
#include "finance_whole_list.h"

#include "app/state/action_outcome.h"

#include <QPointer>

#include <memory>

namespace {
// A free coroutine with parameters by value: they live in its own frame, whereas the captures of a
// lambda coroutine would end with the lambda.
QCoro::Task<ApiResult> sendNoting(std::function<QCoro::Task<ApiResult>()> send, std::shared_ptr<bool> unknown)
{
    const ApiResult result = co_await send();
    *unknown = !result.ok() && result.error->outcomeUnknown();
    co_return result;
}
} // namespace

QCoro::Task<FinanceWriteAnswer> financeRowWrite(RowActionGuard *guard, qint64 id,
                                                std::function<QCoro::Task<ApiResult>()> send, QString busyMessage,
                                                QString readAgain)
{
    // The guard returns only a message, so the unknown outcome travels beside it in this shared
    // flag. It stays false if send is never run.
    auto unknown = std::make_shared<bool>(false);
    const std::function<QCoro::Task<ApiResult>()> noted = [send, unknown] { return sendNoting(send, unknown); };
    const std::optional<QString> message = co_await guard->run(id, noted, busyMessage, readAgain);
    if (!message)
        co_return FinanceWriteAnswer::done();
    co_return FinanceWriteAnswer{*message, *unknown};
}

QCoro::Task<FinanceWriteAnswer> financeWriteThenRead(CappedListController *list, ApiResult result, QString readAgain)
{
    QPointer<CappedListController> guard(list);
    if (!result.ok() && !result.error->outcomeUnknown())
        co_return FinanceWriteAnswer::refused(result.userMessage());
    // The list may be gone by now; the write is still answered, only without the reload.
    if (guard)
        co_await guard->reloadAfterWrite();
    if (result.ok())
        co_return FinanceWriteAnswer::done();
    co_return FinanceWriteAnswer{outcomeUnknownMessage(*result.error, readAgain), true};
}
