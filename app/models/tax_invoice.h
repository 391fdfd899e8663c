#pragma once

#include <QJsonObject>
#include <QString>

// One invoice of the tax book: an input invoice received from a supplier (its tax deductible) or an output invoice
// issued to a customer. Read leniently: a missing or mistyped key never fails the read.
struct TaxInvoice {
    qint64 id = 0;
    QString invoiceNo;
    QString invoiceCode;
    QString type = QStringLiteral("output"); // "input", "output"; any other code counts as output
    double amount = 0;                       // before tax
    double taxAmount = 0;
    double taxRate = 0; // in per cent: 13 is 13 %
    double totalAmount = 0;
    QString invoiceDate; // shown as it comes
    QString partnerName; // the supplier's name, else the customer's; may be empty
    QString status;
    QString remarks;

    bool isInput() const { return type == QLatin1String("input"); }
    // "进项" or "销项".
    QString typeLabel() const;
    // Whether the number, the code or the partner holds the keyword, ignoring case (an empty keyword: every one).
    bool matches(const QString &keyword) const;

    static TaxInvoice fromJson(const QJsonObject &o);
};
