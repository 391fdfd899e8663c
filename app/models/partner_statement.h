#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

// The partner statements of "/statement/partners" and "/statement/<kind>": the customers or suppliers with their
// balances, and one partner's statement with its movements. Where a field has alternative keys, the first one that
// is present and not null is read, even when its value does not read (0 or the empty text then).

// The kinds of partner: "customer" or "supplier"; its label is "客户" for "customer" and "供应商" for any other.
namespace statement_kind {
inline const QString customer = QStringLiteral("customer");
inline const QString supplier = QStringLiteral("supplier");
QString labelOf(const QString &kind);
} // namespace statement_kind

// One partner of the list.
struct StatementPartnerRow {
    qint64 id = 0;      // "id", else "customer_id", else "supplier_id"
    QString name;       // may be empty
    QString phone;      // "phone", else "mobile"
    double balance = 0; // "balance", else "remaining": what the partner still owes or is owed
    double amount = 0;
    double paidAmount = 0; // "paid_amount", else "paid"

    static StatementPartnerRow fromJson(const QJsonObject &map);
};

// One goods line of a movement.
struct StatementItemLine {
    QString name; // "name", else "product_name"
    QString size; // the goods' 规格, "spec" as every record of the console reads it
    double quantity = 0;
    double unitPrice = 0;
    double amount = 0;

    static StatementItemLine fromJson(const QJsonObject &map);
};

// One movement of a statement.
struct StatementLine {
    QString date;       // shown as it comes
    QString documentNo; // "no", else "order_no"
    QString summary;    // "summary", else "remark"
    double debit = 0;   // the increase
    double credit = 0;  // the decrease
    double balance = 0; // the running balance after the line
    QList<StatementItemLine> items;

    static StatementLine fromJson(const QJsonObject &map);
};

// The partner a statement names.
struct StatementPartner {
    qint64 id = 0;
    QString name;
    QString phone;      // "phone", else "mobile"
    double balance = 0; // "balance", else "debt"

    static StatementPartner fromJson(const QJsonObject &map);
};

// The statement of one partner, of either kind.
struct CustomerStatement {
    double opening = 0;         // "opening", else "opening_balance"
    double debitTotal = 0;      // "debit_total", else "debit": what arose in the period
    double creditTotal = 0;     // "credit_total", else "credit": what was settled in it
    double closing = 0;         // "closing", else "closing_balance"
    QList<StatementLine> lines; // "lines", else "rows", else "items"
    QString from;
    QString to;
    double receivable = 0;
    double received = 0; // "received", else "paid"
    std::optional<StatementPartner> partner;

    static CustomerStatement fromJson(const QJsonObject &map);
};
