#pragma once

#include "app/models/finance_day_figures.h"

#include <QJsonObject>
#include <QList>
#include <QString>

// The day book's reading of one day of "/finance/daily-ledger". The overview's day-closing ledger reads the same
// answer with records of its own (finance_day_closing.h): the two differ in labels and reading rules.
namespace day_book {

// One money movement of the day.
struct LedgerEntry {
    QString type; // "income" when absent or empty; only "expense" marks an expense
    QString category;
    double amount = 0;
    QString ref;   // a document number
    QString party; // customer, supplier or person
    QString notes;
    QString at; // the time, shown as sent

    static LedgerEntry fromJson(const QJsonObject &map);
    bool isIncome() const { return type != QLatin1String("expense"); }
};

// The day's eight sums by source.
struct LedgerBreakdown {
    double posIncome = 0;
    double normalIncome = 0;
    double cloudIncome = 0;
    double otherIncome = 0;
    double purchaseExpense = 0;
    double reimburseExpense = 0;
    double refundExpense = 0;
    double otherExpense = 0;

    struct Row {
        QString label;
        double amount = 0;
        bool isIncome = true;
        bool operator==(const Row &) const = default;
    };

    static LedgerBreakdown fromJson(const QJsonObject &map);
    // The sums that are not 0 (negative ones too), income first, in a fixed order.
    QList<Row> nonZeroRows() const;
};

// The day: its figures as sent (count too, not the number of entries), the movements and the sums.
struct DailyLedger : FinanceDayFigures {
    QList<LedgerEntry> entries;
    LedgerBreakdown breakdown;

    static DailyLedger fromJson(const QJsonObject &map);
};

} // namespace day_book
