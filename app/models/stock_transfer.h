#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>

// The state of a transfer order: created pending, then completed by a confirm (the stock moves) or cancelled.
enum class TransferStatus { pending, completed, cancelled, unknown };

// "pending", "completed", "cancelled"; "" for unknown.
QString transferStatusCode(TransferStatus status);
// "待确认", "已完成", "已取消", "未知".
QString transferStatusLabel(TransferStatus status);
// The text trimmed and compared exactly, letter case included; any other text (the empty text too) is unknown.
TransferStatus transferStatusParse(const QString &text);
// The states a user can filter by, in member order (every state but unknown).
const QList<TransferStatus> &transferFilterStatuses();

// One line of an order as the list needs it: its quantity ("quantity", 0 when absent or unreadable).
struct TransferItem {
    double quantity = 0;

    static TransferItem fromJson(const QJsonObject &map);
    bool operator==(const TransferItem &) const = default;
};

// One transfer order of "/stock-transfers", read leniently: absent texts are "". A warehouse's name comes from
// the row's own "…_warehouse_name", else from the related "…_warehouse" object.
struct StockTransfer {
    qint64 id = 0;
    QString transferNo;
    QString fromWarehouseName;
    QString toWarehouseName;
    TransferStatus status = TransferStatus::unknown;
    QString statusCode;        // as sent, trimmed: what an unknown state is shown as
    QList<TransferItem> items; // the object elements of "items" when it is a list
    QString createdAt;         // as sent

    static StockTransfer fromJson(const QJsonObject &map);

    // The sum of the lines' quantities; 0 without lines.
    double totalQuantity() const;
    // The day of createdAt: its first 10 characters (the whole text when shorter). A time that carries a zone
    // gives its day in local time.
    QString dateOnly() const;
    // The transfer number, or "#" and the id when the server sent none.
    QString shownNumber() const;
};

// One line of a new order.
struct TransferLine {
    qint64 productId = 0;
    qint64 variantId = 0; // always 0 here
    double quantity = 0;
    double costPrice = 0;

    QJsonObject toJson() const;
};

// The body of POST "/stock-transfers".
struct TransferPayload {
    qint64 fromWarehouseId = 0;
    qint64 toWarehouseId = 0;
    QList<TransferLine> items;

    QJsonObject toJson() const;
};
