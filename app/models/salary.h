#pragma once

#include <QColor>
#include <QDate>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QString>

#include <optional>

// One salary record: what it pays, for which month, in which store, and which step the server offers now.
struct SalaryRow {
    qint64 id = 0;
    QString employeeName;
    double amount = 0;
    QString status; // "draft", "approved", "paid" or another code
    QString statusLabel;
    QString payPeriod; // "2026-12"
    QString department;
    QString storeName;
    double basic = 0;
    double subsidy = 0;
    double deduction = 0;
    std::optional<QString> paidAt;
    // Only the JSON value true counts: the server decides which step a record offers.
    bool canApprove = false;
    bool canPay = false;

    static SalaryRow fromJson(const QJsonObject &o);
};

// The totals that come with every page of the salary list, read from the answer's top level.
struct SalarySummary {
    double totalAmount = 0;
    double unpaidAmount = 0;
    qint64 unpaidCount = 0;

    static SalarySummary fromJson(const QJsonObject &o);
};

namespace salary {
// The status filter's options: code and label, "all" first.
const QList<QPair<QString, QString>> &statusOptions();
// The card's pill colour: paid green, approved blue, any other amber.
QColor statusColor(const QString &status);
// The salary form's payment methods: code and label.
const QList<QPair<QString, QString>> &paymentMethods();
// "¥" and exactly two decimals, no group separators.
QString yuan(double amount);
// A month as the form writes it: "2026-01".
QString periodOf(const QDate &day);
// The month of day and the eleven before it, newest first.
QStringList periodsBack(const QDate &day);
} // namespace salary

// One store of the salary form's drop-down.
struct StoreOption {
    qint64 id = 0;
    QString name;

    static StoreOption fromJson(const QJsonObject &o);
};
