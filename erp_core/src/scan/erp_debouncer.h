#pragma once

#include <QObject>

#include <chrono>
#include <functional>

class QTimer;

// Runs an action once input has paused for the delay: each run() replaces the pending one.
class ErpDebouncer : public QObject
{
    Q_OBJECT
public:
    explicit ErpDebouncer(std::chrono::milliseconds delay, QObject *parent = nullptr);

    void run(std::function<void()> action);
    void cancel();
    bool isPending() const;
    std::chrono::milliseconds delay() const { return m_delay; }

private:
    std::chrono::milliseconds m_delay;
    QTimer *m_timer;
    std::function<void()> m_action;
};
