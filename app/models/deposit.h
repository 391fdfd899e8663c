#pragma once

#include <QColor>
#include <QJsonObject>
#include <QString>

// A deposit the business holds from a customer or has paid to a supplier (bottled-water crates, equipment), of
// which the balance may be used as an offset. Read leniently: a missing or mistyped key never fails the read.
struct Deposit {
    qint64 id = 0;
    QString type = QStringLiteral("customer"); // "customer", "supplier"; any other code counts as a supplier's
    QString partyName;                         // the customer's name, else the supplier's; may be empty
    double amount = 0;                         // the deposit's total
    double balance = 0;                        // what is still available
    double usedAmount = 0;
    QString status = QStringLiteral("active"); // "active", "used", "returned" or another code
    QString notes;
    QString createdAt;

    // Active and something left to use: only such a deposit counts as available and offers "抵扣".
    bool isActive() const;
    bool isCustomer() const { return type == QLatin1String("customer"); }
    // "客户" or "供应商".
    QString partyLabel() const;

    static Deposit fromJson(const QJsonObject &o);
};

namespace deposit {
// "已用完", "已退还", "有效" for "active"; a code this version does not know is shown as itself.
QString statusLabel(const QString &status);
// The status badge's colour: success for a usable deposit, faint for a used, returned or emptied one, a neutral
// grey for an unknown code.
QColor statusColor(const Deposit &d);
} // namespace deposit
