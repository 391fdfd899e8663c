#pragma once

#include <QJsonObject>
#include <QString>

// One serialised unit of "/serials"; texts as received ("" when absent). Status codes: "in_stock", "sold",
// "returned".
struct SerialRow {
    QString serialNo;
    QString productName; // "product_name", else the related product's "name"
    QString warehouseName;
    QString status;
    QString soldAt;

    static SerialRow fromJson(const QJsonObject &map);
};

// How a status shows. The ledger: "已售", "已退", "在库" for "in_stock" and for no status; any other code is shown
// as it came, so that an unknown state is never taken for stock. The trace: "已售出", "已退货", "在库", "—" for
// no status, any other code as it came.
enum class SerialStatusKind { inStock, sold, returned, other };
SerialStatusKind serialStatusKind(const QString &code);
QString serialLedgerText(const QString &code);
QString serialTraceText(const QString &code);

// The answer of "/serials/lookup": what is known of one serial number. The nested "product", "warehouse", "sale"
// and "warranty" may be absent; their fields then read as "" or 0.
struct SerialLookup {
    bool found = false;
    QString serialNo;
    QString message;
    QString serialStatus;
    QString productName;
    QString unit;
    QString warehouseName;
    QString orderNo;
    QString customerName;
    QString customerPhone;
    QString soldAt;
    QString warrantyState;
    QString warrantyLabel;
    qint64 warrantyMonths = 0;
    QString warrantyEnd;
    qint64 warrantyDaysLeft = 0;

    static SerialLookup fromJson(const QJsonObject &map);
    // The warranty state is exactly "active" or "in_warranty".
    bool inWarranty() const;
    // The warranty card is shown with months above 0 or an end date.
    bool hasWarrantyCard() const { return warrantyMonths > 0 || !warrantyEnd.isEmpty(); }
};
