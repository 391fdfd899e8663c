#pragma once

#include "app/models/finance_day_figures.h"

#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QString>

// The overview's day-closing ledger ("日结台账"): one day of "/finance/daily-ledger" as the ledger dialog reads it,
// with sums by any source key. The day book reads the same answer with records of its own (finance_day_book.h).
namespace day_closing {

// One money movement.
struct LedgerItem {
    QString type; // "income" marks income; anything else (the empty text too) is expense
    double amount = 0;
    QString category;
    QString ref;   // document number
    QString party; // counterparty
    QString notes;
    QString at;         // the time, shown as sent
    bool isAuto = true; // true when "is_auto" is absent

    static LedgerItem fromJson(const QJsonObject &map);
    bool isIncome() const { return type == QLatin1String("income"); }
    // "ref · party", else whichever of them is there, else the notes (possibly empty).
    QString description() const;
};

// The day: its figures as sent, the movements and the sums by key.
struct DailyLedger : FinanceDayFigures {
    QList<LedgerItem> items;
    // Every key of "breakdown" with its sum. JSON objects reach us without their key order, so the known keys
    // come in the order of the label table and unknown ones after them, by key.
    QList<QPair<QString, double>> breakdown;

    static DailyLedger fromJson(const QJsonObject &map);
    // The sums that are not 0, negative ones included, in breakdown order.
    QList<QPair<QString, double>> visibleBreakdown() const;
    // The label of a source key; an unknown key is shown as it is.
    static QString labelOf(const QString &key);
};

} // namespace day_closing
