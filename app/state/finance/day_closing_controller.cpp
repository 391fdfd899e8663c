#include "day_closing_controller.h"

#include "app/state/finance/finance_overview_controller.h"

#include <QPointer>

DayClosingController::DayClosingController(FinanceOverviewController &source, QDate day, QObject *parent)
    : QObject(parent)
    , m_source(source)
    , m_day(day)
{
}

QCoro::Task<void> DayClosingController::load()
{
    if (m_disposed)
        co_return;
    QPointer<DayClosingController> self(this);
    m_loading = true;
    m_error.reset();
    Q_EMIT changed();
    const quint64 mine = ++m_seq;
    const ApiResult answer = co_await m_source.dailyLedger(m_day);
    if (!self || m_disposed || mine != m_seq)
        co_return;
    m_loading = false;
    // The day bare or wrapped in "data", as the day book reads it; an answer without it is no day of zeros.
    const ApiResult result = apiRecord(answer);
    if (result.ok())
        m_ledger = day_closing::DailyLedger::fromJson(result.value());
    else
        m_error = result.userMessage();
    Q_EMIT changed();
}

QCoro::Task<void> DayClosingController::showDay(QDate day)
{
    if (day != m_day) {
        m_day = day;
        m_ledger.reset();
    }
    co_await load();
}
