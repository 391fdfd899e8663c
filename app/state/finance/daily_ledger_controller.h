#pragma once

#include "app/models/finance_day_book.h"

#include <QCoroTask>
#include <QDate>
#include <QObject>

#include <optional>

class ErpApiClient;

// The day book's one day (GET "/finance/daily-ledger"). The figures held always belong to the day shown: choosing
// another day lets go of them and supersedes a load that still runs (its answer is dropped), so a day's figures
// never stand under another date. A failed load of the day shown keeps its figures and sets the error.
class DailyLedgerController : public QObject
{
    Q_OBJECT
public:
    explicit DailyLedgerController(ErpApiClient &api, QObject *parent = nullptr);

    // The day shown, "yyyy-MM-dd" of the local calendar; today when made.
    QString date() const { return m_date; }
    const std::optional<day_book::DailyLedger> &data() const { return m_data; }
    bool loading() const { return m_loading; }
    const std::optional<QString> &error() const { return m_error; }

    // Today's date in the form of date().
    static QString todayText();
    // A date text read back ("yyyy-MM-dd"); invalid when it does not read.
    static QDate parseDate(const QString &text);

    // Loads the day shown; refused while that day already loads.
    QCoro::Task<void> load();
    // Shows another day and loads it; the day shown again does nothing.
    QCoro::Task<void> setDate(QString date);
    // n calendar days on (back when negative), whatever the clock does in between; nothing for an unreadable date.
    QCoro::Task<void> shiftDay(int days);
    bool isToday() const { return m_date == todayText(); }
    // The day shown is before today.
    bool canGoForward() const;

    // The page has gone: later answers are dropped and nobody is told.
    void dispose();

Q_SIGNALS:
    void changed();

private:
    void notify();

    ErpApiClient &m_api;
    QString m_date;
    std::optional<day_book::DailyLedger> m_data;
    bool m_loading = false;
    QString m_loadingDate;
    std::optional<QString> m_error;
    int m_seq = 0;
    bool m_disposed = false;
};
