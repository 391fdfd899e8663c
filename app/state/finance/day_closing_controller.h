#pragma once

#include "app/models/finance_day_closing.h"

#include <QCoroTask>
#include <QDate>
#include <QObject>
#include <QString>

#include <optional>

class FinanceOverviewController;

// One day's closing ledger, read through the overview's controller. Reads are numbered: of days asked for quickly
// one after another only the newest is taken, and a later answer of an older one is dropped. Another day forgets
// the figures of the one before (they must not stand under the new date); a failed read of the same day keeps
// them beside its error. After dispose() no answer changes anything.
class DayClosingController : public QObject
{
    Q_OBJECT
public:
    DayClosingController(FinanceOverviewController &source, QDate day, QObject *parent = nullptr);

    QDate day() const { return m_day; }
    const std::optional<day_closing::DailyLedger> &ledger() const { return m_ledger; }
    bool loading() const { return m_loading; }
    const std::optional<QString> &error() const { return m_error; }

    // Reads the day shown again; answered when this read has ended or was superseded.
    QCoro::Task<void> load();
    // Shows that day and reads it (the same day is read again).
    QCoro::Task<void> showDay(QDate day);
    void dispose() { m_disposed = true; }

Q_SIGNALS:
    void changed();

private:
    FinanceOverviewController &m_source;
    QDate m_day;
    std::optional<day_closing::DailyLedger> m_ledger;
    bool m_loading = true;
    std::optional<QString> m_error;
    quint64 m_seq = 0;
    bool m_disposed = false;
};
