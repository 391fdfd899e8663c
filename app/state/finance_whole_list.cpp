#include "finance_whole_list.h"

#include "app/state/action_outcome.h"

#include <QPointer>

QCoro::Task<FinanceWriteAnswer> financeWriteThenRead(CappedListController *list, ApiResult result, QString readAgain)
{
    QPointer<CappedListController> guard(list);
    if (!result.ok() && !result.error->outcomeUnknown())
        co_return FinanceWriteAnswer::refused(result.userMessage());
    if (guard)
        co_await guard->reloadAfterWrite();
    if (result.ok())
        co_return FinanceWriteAnswer::done();
    co_return FinanceWriteAnswer{outcomeUnknownMessage(*result.error, readAgain), true};
}
