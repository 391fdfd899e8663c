/*
 * Keeps one pending action behind a single-shot timer that each run restarts: with a delay of 300
 * ms, runs at 0 and 200 ms give one action, the second, at about 500 ms.
 */
#include "erp_debouncer.h"

#include <QTimer>

ErpDebouncer::ErpDebouncer(std::chrono::milliseconds delay, QObject *parent)
    : QObject(parent)
    , m_delay(delay)
    , m_timer(new QTimer(this))
{
    m_timer->setSingleShot(true);
    m_timer->setTimerType(Qt::PreciseTimer);
    connect(m_timer, &QTimer::timeout, this, [this] {
        // Moved out first: the action may run() again.
        std::function<void()> action = std::move(m_action);
        // A moved-from function has no specified content, so it is emptied here, before the call;
        // emptying it afterwards would wipe an action set by a nested run().
        m_action = nullptr;
        if (action)
            action();
    });
}

void ErpDebouncer::run(std::function<void()> action)
{
    m_action = std::move(action);
    m_timer->start(m_delay);
}

void ErpDebouncer::cancel()
{
    m_timer->stop();
    m_action = nullptr;
}

bool ErpDebouncer::isPending() const
{
    return m_timer->isActive();
}
