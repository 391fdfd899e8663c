#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>

// One entry of the cash-flow book: booked by the server from a sale collected or a purchase paid ("自动"), or
// added by hand for costs and incomes outside the documents ("手工"). Read leniently.
struct CashFlowRow {
    qint64 id = 0;
    QString type = QStringLiteral("income"); // "income", "expense", "transfer" or another code
    QString category;
    double amount = 0; // not signed
    QString paymentMethod;
    QString notes;
    double balanceAfter = 0; // as the server computes it
    bool isAuto = false;
    QString createdAt; // shown as it comes

    bool isIncome() const { return type == QLatin1String("income"); }
    bool isTransfer() const { return type == QLatin1String("transfer"); }

    static CashFlowRow fromJson(const QJsonObject &o);
};

namespace cash_flow {
// "支出" for "expense", "转账" for "transfer", "收入" for every other code.
QString typeWord(const QString &type);
// The category suggestions of a type of the entry dialog.
QStringList suggestions(const QString &type);
// The payment methods offered, in order; the label is the value.
QStringList paymentMethods();
} // namespace cash_flow

// One manual entry as the entry dialog gathers it.
struct CashFlowDraft {
    QString type = QStringLiteral("expense"); // "expense" or "income"
    double amount = 0;                        // as entered, above 0
    QString category;                         // trimmed, not empty
    QString paymentMethod;                    // a label of cash_flow::paymentMethods(), or empty
    QString notes;                            // trimmed
};
