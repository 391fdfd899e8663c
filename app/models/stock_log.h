#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>

// The kind of a stock movement. The direction of a movement comes from its kind, not from its quantity's sign.
enum class StockLogType { stockIn, out, transfer, unknown };

// "in", "out", "transfer"; "" for unknown.
QString stockLogTypeCode(StockLogType type);
// "入库", "出库", "调拨", "其他".
QString stockLogTypeLabel(StockLogType type);
// The text trimmed and lower-cased, matched against the codes; anything else (the empty text too) is unknown.
StockLogType stockLogTypeParse(const QString &text);
// The kinds a user can filter by, in member order (every kind but unknown).
const QList<StockLogType> &stockLogFilterTypes();

// One stock movement of "/stock-transactions", read leniently: absent texts are "", absent numbers 0. A
// "product" or "warehouse" that is not an object counts as none.
struct StockLogRow {
    qint64 id = 0;
    StockLogType type = StockLogType::unknown;
    double quantity = 0; // the amount moved, as sent
    QString productName;
    QString productSku;
    QString warehouseName;
    QString referenceType; // the kind of the source document
    QString notes;
    QString createdAt; // as sent

    static StockLogRow fromJson(const QJsonObject &map);

    // The quantity text ("12", "2.50") after "+" for stock in and "−" (U+2212) for out; bare otherwise.
    QString signedQuantity() const;
    // The source document's name for the known reference types ("sale" is "销售单"); any other text unchanged.
    QString referenceLabel() const;
};

// Figures over loaded movements: how many came in, went out or were something else, and the net change
// (+ quantity in, − quantity out; transfers and unknown kinds change nothing).
struct StockLogSummary {
    int inCount = 0;
    int outCount = 0;
    int otherCount = 0;
    double netChange = 0;

    static StockLogSummary of(const QList<StockLogRow> &rows);
    bool operator==(const StockLogSummary &) const = default;
};
