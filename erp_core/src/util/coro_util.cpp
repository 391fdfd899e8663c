/*
 * Suspends a coroutine for a given time by passing a single-shot timer's timeout on through a
 * signal it can await.
 */
#include "coro_util.h"

#include <QCoroSignal>
#include <QTimer>

QCoro::Task<void> erpSleep(std::chrono::milliseconds duration)
{
    erp_detail::Pulse pulse;
    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, &pulse, &erp_detail::Pulse::fired);
    timer.start(duration);
    co_await qCoro(&pulse, &erp_detail::Pulse::fired);
}
