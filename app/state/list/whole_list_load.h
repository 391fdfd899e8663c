#pragma once

#include <QCoroTask>
#include <QObject>

#include <functional>

namespace erp_detail {
class Pulse;
}

// The reads of a list read whole in one request (roles, settings): one at a time, without request numbers.
// load() asked while a read runs does nothing (a second "重试" adds nothing). reloadAfterWrite() asked while one
// runs makes one more follow it and answers when that one has ended: the running read may have left before the
// write, and a confirmation must not stand over the rows of before.
class WholeListLoad : public QObject
{
    Q_OBJECT
public:
    // read: one request and what it changes, notifications included.
    WholeListLoad(std::function<QCoro::Task<void>()> read, QObject *parent);
    ~WholeListLoad() override;

    bool running() const { return m_running; }
    QCoro::Task<void> load();
    QCoro::Task<void> reloadAfterWrite();
    // A read that is running is waited for (one that asks for what the list holds before it acts on it, while
    // the first read is still on its way); else one is started.
    QCoro::Task<void> loadOrJoin();

private:
    QCoro::Task<void> run();

    std::function<QCoro::Task<void>()> m_read;
    erp_detail::Pulse *m_pulse;
    bool m_running = false;
    bool m_again = false;
    quint64 m_started = 0;
    quint64 m_finished = 0;
};
