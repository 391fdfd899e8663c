#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>

// The owner's money summary of "/finance/summary": every figure computed by the server, read leniently (a missing
// or unreadable value reads as 0 or the empty text, a group that is not an object as all its keys absent).

// One day of the period's trend.
struct FinanceTrendPoint {
    QString date; // as sent ("2024-11-05")
    double income = 0;
    double expense = 0;

    static FinanceTrendPoint fromJson(const QJsonObject &map);
};

// Today's takings of one direction and payment method.
struct FinanceMethodRow {
    QString type;   // "income" marks an income row; anything else counts as expense
    QString method; // "cash", "wechat", "alipay", "bank", "card", "other" or empty
    double amount = 0;

    static FinanceMethodRow fromJson(const QJsonObject &map);
    bool isIncome() const { return type == QLatin1String("income"); }
};

// One of the largest open debts: a customer's, or a supplier's when no customer is named.
struct FinanceTopDebt {
    QString name;
    double openAmount = 0;

    static FinanceTopDebt fromJson(const QJsonObject &map);
};

struct FinanceOverview {
    double balance = 0;
    double receivableOpen = 0;
    qint64 receivableCount = 0;
    qint64 receivableOverdue = 0;
    double payableOpen = 0;
    qint64 payableCount = 0;
    qint64 payableOverdue = 0;
    qint64 periodDays = 0;
    QString periodFrom;
    QString periodTo;
    double periodIncome = 0;
    double periodExpense = 0;
    double periodNet = 0; // as sent, not computed
    QList<FinanceTrendPoint> trend;
    QList<FinanceMethodRow> todayMethods;
    QList<FinanceTopDebt> topDebts;
    double monthSales = 0;
    double monthPurchases = 0;

    static FinanceOverview fromJson(const QJsonObject &map);
    // The income rows' amounts, and all the others'.
    double todayIncome() const;
    double todayExpense() const;
};
