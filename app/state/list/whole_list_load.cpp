/*
 * Keeps reads from overlapping by counting them: m_started and m_finished number the reads begun
 * and ended, and a caller that has to wait loops on the pulse until the number it wants has
 * finished. run() does all the reading and repeats while m_again is set.
 */
#include "whole_list_load.h"

#include "erp_core/util/coro_util.h"

#include <QCoroSignal>
#include <QPointer>

WholeListLoad::WholeListLoad(std::function<QCoro::Task<void>()> read, QObject *parent)
    : QObject(parent)
    , m_read(std::move(read))
    , m_pulse(new erp_detail::Pulse(this))
{
}

WholeListLoad::~WholeListLoad() = default;

QCoro::Task<void> WholeListLoad::load()
{
    if (m_running)
        co_return;
    co_await run();
}

QCoro::Task<void> WholeListLoad::reloadAfterWrite()
{
    QPointer<WholeListLoad> self(this);
    if (!m_running) {
        co_await run();
        co_return;
    }
    m_again = true;
    // While read 5 runs this is 6, so the end of read 5 wakes the loop but does not end it.
    // Several writes during read 5 share read 6.
    const quint64 wanted = m_started + 1;
    QPointer<erp_detail::Pulse> pulse(m_pulse);
    while (self && pulse && m_finished < wanted)
        co_await qCoro(pulse.data(), &erp_detail::Pulse::fired);
}

QCoro::Task<void> WholeListLoad::loadOrJoin()
{
    QPointer<WholeListLoad> self(this);
    if (!m_running) {
        co_await run();
        co_return;
    }
    const quint64 wanted = m_started;
    QPointer<erp_detail::Pulse> pulse(m_pulse);
    while (self && pulse && m_finished < wanted)
        co_await qCoro(pulse.data(), &erp_detail::Pulse::fired);
}

QCoro::Task<void> WholeListLoad::run()
{
    QPointer<WholeListLoad> self(this);
    m_running = true;
    do {
        // Cleared before the read starts: a write that ends during it sets the flag again and gets
        // another round.
        m_again = false;
        ++m_started;
        const std::function<QCoro::Task<void>()> read = m_read;
        co_await read();
        if (!self)
            co_return;
        ++m_finished;
        Q_EMIT m_pulse->fired();
    } while (self && m_again);
    if (self)
        m_running = false;
}
