#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <optional>

// What the suite's cashier application leaves on the server about the till: the orders a cashier parked to
// finish later, and the cashiers' shifts. Plain values read fresh from each answer; no reader fails on a
// missing field or a mistyped value.

namespace pos_readers {
// The value rounded to cents: written with two decimals and read back.
double toCents(double v);
} // namespace pos_readers

// One line of a held order.
struct PosHoldItem {
    QString productName; // "product_name", else "name"
    std::optional<qint64> productId;
    double quantity = 0;  // "quantity", else "qty"
    double unitPrice = 0; // "unit_price", else "price"

    static PosHoldItem fromJson(const QJsonObject &map);
    bool operator==(const PosHoldItem &) const = default;
};

// One held order; holdKey is its identity on the server.
struct PosHold {
    static constexpr int kStaleMinutes = 60;

    QString holdKey;
    double totalAmount = 0;
    QString customerName;
    std::optional<qint64> customerId;
    QString notes;
    QString heldAt; // as the server wrote it
    QList<PosHoldItem> items;

    static PosHold fromJson(const QJsonObject &map);
    bool operator==(const PosHold &) const = default;

    // The customer's name trimmed, "散客" when empty.
    QString displayCustomer() const;
    // Whole minutes since heldAt (a space read as "T", no zone meaning local time), truncated; 0 for a time in
    // the future; -1 when the time does not read.
    int heldMinutesAt(const QDateTime &now) const;
    int heldMinutes() const { return heldMinutesAt(QDateTime::currentDateTime()); }
    // Held an hour or more.
    bool isStaleAt(const QDateTime &now) const { return heldMinutesAt(now) >= kStaleMinutes; }
    bool isStale() const { return isStaleAt(QDateTime::currentDateTime()); }
};

// One cashier's shift at a till. A shift without an end time is still open.
struct StaffShift {
    qint64 id = 0;
    QString warehouseName;
    QString userName;
    QString successorName;
    QString shiftDate;
    std::optional<QString> startTime;
    std::optional<QString> endTime;
    double startCash = 0;
    double startWechat = 0;
    double startAlipay = 0;
    qint64 totalSalesCount = 0;
    double totalSalesAmount = 0;
    double totalCash = 0;
    double totalWechat = 0;
    double totalAlipay = 0;
    double totalBank = 0;
    double totalDebtCreated = 0;
    double totalDebtCollected = 0;
    std::optional<double> totalNetReceived;
    std::optional<qint64> liveSalesCount;
    std::optional<double> liveSalesAmount;
    QString notes;

    static StaffShift fromJson(const QJsonObject &map);

    bool isClosed() const { return endTime.has_value(); }
    // The live figures the server keeps for a running shift, else the totals.
    qint64 effectiveSalesCount() const { return liveSalesCount.value_or(totalSalesCount); }
    double effectiveSalesAmount() const { return liveSalesAmount.value_or(totalSalesAmount); }
    // Cash, WeChat and Alipay put in at the start, in cents.
    double totalStartCash() const;
    // The four takings, in cents.
    double totalReceived() const;
    // The server's net takings, else sales less what was put on customers' accounts, in cents.
    double netReceived() const;
    // 0 while open; else net takings plus debt created less the sales, in cents.
    double cashDifference() const;
    // WeChat and Alipay takings (bank takings are not online money here).
    double onlineTakings() const { return totalWechat + totalAlipay; }
    // The warehouse's name trimmed, "未指定仓库" when empty.
    QString displayWarehouse() const;
};

// Whether a shift is open now, and which.
struct ShiftStatus {
    bool hasOpenShift = false; // only a JSON true counts
    std::optional<StaffShift> shift;

    static ShiftStatus fromJson(const QJsonObject &map);
};
