#pragma once

#include <QCoroTask>
#include <QObject>

#include <chrono>

namespace erp_detail {
// A public signal to await: QCoro cannot await private signals such as QTimer::timeout cleanly.
class Pulse : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
Q_SIGNALS:
    void fired();
};
} // namespace erp_detail

// Sleeps on a precise timer (QCoro::sleepFor's coarse timer may wake up to 5% early).
QCoro::Task<void> erpSleep(std::chrono::milliseconds duration);
