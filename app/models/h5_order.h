#pragma once

#include <QColor>
#include <QJsonObject>
#include <QList>
#include <QString>

// The states of an online-shop order in the order the filter offers them, with their labels.
struct H5OrderStatus {
    QString code;
    QString label;
};
const QList<H5OrderStatus> &h5OrderStatuses();
// The label of a known code; "" for any other.
QString h5OrderStatusLabel(const QString &code);
// The badge's colour, by the code alone: warning for pending, info while picked and packed, success once shipped
// or received, faint for cancelled and every other code.
QColor h5OrderStatusColor(const QString &code);

// One order placed in the mini-program or the H5 shop, as "/h5-orders" lists it.
struct H5OrderRow {
    qint64 id = 0;
    QString orderNo;
    QString customerName;
    QString customerPhone;
    QString shippingAddress;
    double totalAmount = 0;
    QString status;      // as sent
    QString statusLabel; // as sent
    QString createdAt;   // as sent

    static H5OrderRow fromJson(const QJsonObject &map);

    // The server's label, else the code's, else the code itself, else "未知".
    QString label() const;
    // The recipient trimmed, or "未填收件人".
    QString displayCustomer() const;
    // Exactly "pending": still to be picked.
    bool isPending() const { return status == QLatin1String("pending"); }
    // The order number, or "#" and the id when the server sent none.
    QString shownNumber() const;
};
