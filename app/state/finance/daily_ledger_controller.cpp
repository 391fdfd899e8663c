/*
 * Keeps a chosen day and its ledger in step. setDate() stores the day and drops the old figures
 * before it calls load(), and shiftDay() goes through setDate(). load() takes a new number from
 * m_seq and stores its answer only if that number is still the newest after the wait. Signals pass
 * through notify(), which is silent after dispose().
 */
#include "daily_ledger_controller.h"

#include "app/models/biz_extra.h"
#include "erp_core/api/erp_api_client.h"

#include <QPointer>

DailyLedgerController::DailyLedgerController(ErpApiClient &api, QObject *parent)
    : QObject(parent)
    , m_api(api)
    , m_date(todayText())
{
}

QString DailyLedgerController::todayText()
{
    return DateTimeRangeValue::fmt(QDate::currentDate());
}

QDate DailyLedgerController::parseDate(const QString &text)
{
    return QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
}

void DailyLedgerController::notify()
{
    if (!m_disposed)
        Q_EMIT changed();
}

QCoro::Task<void> DailyLedgerController::load()
{
    QPointer<DailyLedgerController> self(this);
    // Only a load of the same day is refused. Another day passes although m_loading is set, which
    // is how setDate() overtakes a running load.
    if (m_loading && m_loadingDate == m_date)
        co_return;
    const QString day = m_date;
    m_loading = true;
    m_loadingDate = day;
    m_error.reset();
    notify();
    const int mine = ++m_seq;
    const QString path = QStringLiteral("/finance/daily-ledger");
    const ApiQuery query{{QStringLiteral("date"), day}};
    const ApiResult answer = co_await m_api.get(path, query);
    // An overtaken load leaves m_loading set, because the newer one still runs and clears it.
    if (!self || m_disposed || mine != m_seq)
        co_return;
    m_loading = false;
    // A day without its record (an empty answer) is not a day of zeros.
    const ApiResult result = apiRecord(answer);
    if (result.ok())
        m_data = day_book::DailyLedger::fromJson(result.value());
    else
        m_error = result.userMessage();
    notify();
}

QCoro::Task<void> DailyLedgerController::setDate(QString date)
{
    if (date == m_date)
        co_return;
    m_date = date;
    // Cleared before load(), whose first changed() would otherwise show the old figures under the
    // new date.
    m_data.reset();
    m_error.reset();
    co_await load();
}

QCoro::Task<void> DailyLedgerController::shiftDay(int days)
{
    const QDate day = parseDate(m_date);
    if (!day.isValid())
        co_return;
    // Counted on the calendar: -1 from the first of a month gives the last day of the month
    // before.
    co_await setDate(DateTimeRangeValue::fmt(day.addDays(days)));
}

bool DailyLedgerController::canGoForward() const
{
    const QDate day = parseDate(m_date);
    return day.isValid() && day < QDate::currentDate();
}

void DailyLedgerController::dispose()
{
    m_disposed = true;
}
