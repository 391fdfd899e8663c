#pragma once

#include <QJsonObject>
#include <QString>

// One sales return of "/sales-returns" (a return is started from its sale). Nothing is required: a missing or
// mistyped value reads as 0 or "".
struct SalesReturnRow {
    qint64 id = 0;
    QString orderNo;
    QString customerName;
    QString customerPhone;
    QString warehouseName;
    double totalAmount = 0; // of the sale the return belongs to
    double refundAmount = 0;
    double debtOffset = 0; // the receivable the return cancelled
    QString returnedAt;    // as sent

    static SalesReturnRow fromJson(const QJsonObject &map);

    // The whole sale came back: a total above 0 that the refund matches within a cent.
    bool isFullReturn() const;
    // The order number, or "#" and the id when the server sent none.
    QString shownNumber() const;
    // The customer's name trimmed, or "散客".
    QString displayCustomer() const;
};

// The server's figures over the returns of the current filter; all zero until the first answer.
struct SalesReturnStats {
    qint64 count = 0;
    double totalAmount = 0;
    double debtOffset = 0;

    static SalesReturnStats fromJson(const QJsonObject &map);
    bool operator==(const SalesReturnStats &) const = default;
};
