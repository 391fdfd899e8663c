/*
 * Runs each read of a list held whole and tells listeners how it went. The public load calls hand
 * over to m_reads, which calls read() back when a request may start. read() fetches, lets the
 * subclass take the rows, and settles the flags before it signals the outcome, so a listener never
 * sees a half-finished answer.
 */
#include "whole_list_controller.h"

#include "app/state/list/action_outcome.h"
#include "app/state/list/whole_list_load.h"

#include <QPointer>

WholeListController::WholeListController(ErpApiClient &api, QObject *parent)
    : QObject(parent)
    , m_api(api)
    , m_reads(new WholeListLoad([this] { return read(); }, this))
{
}

WholeListController::~WholeListController() = default;

void WholeListController::notify()
{
    if (!m_disposed)
        Q_EMIT changed();
}

void WholeListController::dispose()
{
    m_disposed = true;
}

QCoro::Task<void> WholeListController::load()
{
    return m_reads->load();
}

QCoro::Task<void> WholeListController::loadOrJoin()
{
    return m_reads->loadOrJoin();
}

QCoro::Task<void> WholeListController::reloadAfterWrite()
{
    return m_reads->reloadAfterWrite();
}

QCoro::Task<void> WholeListController::read()
{
    QPointer<WholeListController> self(this);
    if (m_disposed)
        co_return;
    m_attempted = true;
    m_loading = true;
    m_error.reset();
    notify();
    // Both requests leave before either is awaited: the companion travels beside the list, not after it.
    auto listTask = fetch();
    std::optional<ApiResult> beside;
    if (const QString companion = companionPath(); !companion.isEmpty()) {
        auto besideTask = m_api.get(companion);
        beside = co_await std::move(besideTask);
    }
    const ApiResult result = co_await std::move(listTask);
    // The controller may have been deleted or disposed while the requests were out; its members
    // and the subclass hooks are left alone then.
    if (!self || m_disposed)
        co_return;
    m_loading = false;
    m_answered = true;
    if (result.ok()) {
        take(result.value());
        m_loaded = true;
    } else {
        m_error = result.userMessage();
    }
    if (beside)
        takeCompanion(*beside);
    if (!m_error) {
        Q_EMIT rowsTaken();
        if (self)
            notify();
        co_return;
    }
    // Message and held count are taken before notify(), since a listener may start another read,
    // which resets m_error, or delete the controller. A failed read over 20 held rows emits
    // changed, then reloadFailed; over 0 rows it emits changed alone.
    const QString message = *m_error;
    const bool held = heldCount() > 0;
    notify();
    if (self && held && !m_disposed)
        Q_EMIT reloadFailed(message);
}

QCoro::Task<WriteAnswer> WholeListController::afterWrite(ApiResult result, QString readAgain)
{
    std::function<QCoro::Task<void>()> read;
    if (!m_disposed)
        read = [this] { return m_reads->reloadAfterWrite(); };
    return readAfterWrite(std::move(result), std::move(read), std::move(readAgain));
}
