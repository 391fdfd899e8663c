#include "row_action_guard.h"

#include "app/state/list/action_outcome.h"
#include "app/state/list/whole_list_controller.h"
#include "app/state/list/paginated_list_controller.h"

#include <QPointer>

RowActionGuard::RowActionGuard(PaginatedListBase &list)
    : QObject(&list)
    , m_list(&list)
{
    // A first page read after an answer shows what the server made of it: its row may be acted on again.
    connect(&list, &PaginatedListBase::rowsReset, this, [this] {
        for (qint64 id : std::as_const(m_settling))
            m_busy.remove(id);
        m_settling.clear();
    });
}

RowActionGuard::RowActionGuard(WholeListController &list)
    : QObject(&list)
    , m_whole(&list)
{
    // Rows whose read after the answer failed wait for the next read that succeeds.
    connect(&list, &WholeListController::rowsTaken, this, [this] {
        for (qint64 id : std::as_const(m_settling))
            m_busy.remove(id);
        m_settling.clear();
    });
}

void RowActionGuard::notify()
{
    if (m_list)
        m_list->notify();
    else
        m_whole->notify();
}

bool RowActionGuard::offers(qint64 id) const
{
    return namesRecord(id) && !isBusy(id);
}

QCoro::Task<RowActionGuard::Answer> RowActionGuard::runAnswer(qint64 id, std::function<QCoro::Task<ApiResult>()> send,
                                                              QString busyMessage, QString readAgain)
{
    QPointer<RowActionGuard> self(this);
    if (!namesRecord(id))
        co_return Answer{unnamedRecordMessage()};
    if (m_busy.contains(id))
        co_return Answer{busyMessage};
    m_busy.insert(id);
    notify();
    const ApiResult result = co_await send();
    const bool unknown = !result.ok() && result.error->outcomeUnknown();
    if (!self || (m_list && m_list->isDisposed()))
        co_return result.ok() ? Answer{} : Answer{result.userMessage(), unknown};
    if (!result.ok() && !unknown) {
        // Refused: nothing changed on the server, so the list stays and the row may be tried again.
        m_busy.remove(id);
        notify();
        co_return Answer{result.userMessage()};
    }
    if (m_list) {
        m_settling.insert(id);
        co_await m_list->refresh();
    } else {
        co_await m_whole->reloadAfterWrite();
        if (self) {
            if (m_whole->error())
                m_settling.insert(id);
            else
                m_busy.remove(id);
            notify();
        }
    }
    if (result.ok())
        co_return Answer{};
    co_return Answer{outcomeUnknownMessage(*result.error, readAgain), true};
}

QCoro::Task<std::optional<QString>> RowActionGuard::run(qint64 id, std::function<QCoro::Task<ApiResult>()> send,
                                                        QString busyMessage, QString readAgain)
{
    co_return (co_await runAnswer(id, std::move(send), std::move(busyMessage), std::move(readAgain))).message;
}
