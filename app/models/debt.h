#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

// Where one receivable or payable stands, as the server words it.
enum class DebtStatus { open, paid, overdue };

namespace debt_status {
// The filter segments' order.
QList<DebtStatus> all();
QString code(DebtStatus status);  // "open", "paid", "overdue"
QString label(DebtStatus status); // "未结清", "已结清", "已逾期"
// The trimmed text's exact code (case counts); any other text, the empty one included, is open.
DebtStatus parse(const QString &text);
} // namespace debt_status

// One receivable (a customer's debt) or payable (one to a supplier), opened by the server for a sale or a
// purchase left unpaid. Read leniently: a missing or mistyped key never fails the read.
struct DebtRow {
    qint64 id = 0;
    QString partyName;
    QString partyPhone;
    QString docNo;
    QString docTime; // shown as it comes
    double amount = 0;
    double paidAmount = 0;
    double remainAmount = 0;
    double progress = 0; // the settled share, as a percentage or a fraction
    DebtStatus status = DebtStatus::open;
    bool isOverdue = false;
    int overdueDays = 0;
    bool isReceivable = true; // the side of the list that read it

    // Money is still owed and the debt is not closed.
    bool settleable() const { return remainAmount > 0 && status != DebtStatus::paid; }

    // The customer-side key first ("customer_name"), the supplier-side one when that is absent or null.
    static DebtRow fromJson(const QJsonObject &json, bool isReceivable);
};

// The figures over every debt of one side, not only the rows loaded.
struct DebtSummary {
    double totalAmount = 0;
    double paidAmount = 0;
    double openAmount = 0;
    int openCount = 0;
    int overdueCount = 0;

    // Paid over total, within 0..1; none without a total above 0.
    std::optional<double> collectRate() const;

    static DebtSummary fromJson(const QJsonObject &json);
};
