#pragma once

#include <QJsonObject>

// The six figures of one day of "/finance/daily-ledger" that the day book and the day-closing ledger both read
// the same way, each as sent (the net and the count are not computed from the movements).
struct FinanceDayFigures {
    double openingBalance = 0;
    double income = 0;
    double expense = 0;
    double net = 0;
    double closingBalance = 0;
    qint64 count = 0;

    static FinanceDayFigures fromJson(const QJsonObject &map);
};
