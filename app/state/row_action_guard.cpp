#include "row_action_guard.h"

#include "app/state/action_outcome.h"
#include "app/state/paginated_list_controller.h"

#include <QPointer>

RowActionGuard::RowActionGuard(PaginatedListBase &list)
    : QObject(&list)
    , m_list(list)
{
    // A first page read after an answer shows what the server made of it: its row may be acted on again.
    connect(&list, &PaginatedListBase::rowsReset, this, [this] {
        for (qint64 id : std::as_const(m_settling))
            m_busy.remove(id);
        m_settling.clear();
    });
}

QCoro::Task<std::optional<QString>> RowActionGuard::run(qint64 id, std::function<QCoro::Task<ApiResult>()> send,
                                                        QString busyMessage, QString readAgain)
{
    QPointer<RowActionGuard> self(this);
    if (m_busy.contains(id))
        co_return busyMessage;
    m_busy.insert(id);
    m_list.notify();
    const ApiResult result = co_await send();
    if (!self || m_list.isDisposed())
        co_return result.ok() ? std::nullopt : std::optional<QString>(result.userMessage());
    if (!result.ok() && !result.error->outcomeUnknown()) {
        // Refused: nothing changed on the server, so the list stays and the row may be tried again.
        m_busy.remove(id);
        m_list.notify();
        co_return result.userMessage();
    }
    m_settling.insert(id);
    co_await m_list.refresh();
    if (result.ok())
        co_return std::nullopt;
    co_return outcomeUnknownMessage(*result.error, readAgain);
}
