#pragma once

#include <QColor>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QString>

// One expense claim of an employee. Read leniently: a missing or mistyped key never fails the read.
struct Reimbursement {
    qint64 id = 0;
    QString employeeName;
    QString department;
    QString type = QStringLiteral("other"); // an expense type code, or any other code the server sends
    double amount = 0;
    QString notes;
    QString status = QStringLiteral("pending"); // "pending", "approved", "paid", "rejected" or another code

    bool isPending() const { return status == QLatin1String("pending"); }
    bool isApproved() const { return status == QLatin1String("approved"); }
    // The expense type's label; a code the table does not hold is shown as itself.
    QString typeLabel() const;

    static Reimbursement fromJson(const QJsonObject &o);
};

namespace reimbursement {
// The expense types in the claim dialog's order: code and label.
const QList<QPair<QString, QString>> &expenseTypes();
// The four known statuses in the chips' order: code and label.
const QList<QPair<QString, QString>> &statuses();
// A status's label: known codes their own, any other the code itself.
QString statusLabel(const QString &status);
// Its badge colour: warning for pending, success for approved and paid, danger for rejected, a neutral grey for a
// code this version does not know.
QColor statusColor(const QString &status);
} // namespace reimbursement

// A claim as the claim dialog gathers it.
struct ReimburseDraft {
    QString employeeName; // trimmed, not empty
    QString department;   // trimmed
    QString type = QStringLiteral("other");
    double amount = 0; // above 0
    QString notes;     // trimmed
};
