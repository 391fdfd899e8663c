#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

// Where a batch stands by its days to expiry d: undated without d, expired below 0, near expiry from 0 to 30
// days (both included), normal beyond.
enum class BatchExpiryBand { undated, expired, near, normal };

// One batch of "/batches", read leniently; texts as received ("" when absent).
struct ProductBatchRow {
    QString batchNo;
    QString productName; // "product_name", else the related product's "name"
    QString spec;        // "spec", else the related product's "spec"
    QString warehouseName;
    double quantity = 0; // "quantity", else "qty"
    QString productionDate;
    QString expiryDate;
    // "days_to_expiry", else "days_left"; none when both are absent or null, 0 when unreadable.
    std::optional<qint64> daysToExpiry;

    static ProductBatchRow fromJson(const QJsonObject &map);
    BatchExpiryBand band() const;
};

// "—" (undated), "已过期", "还剩 d 天", "正常".
QString batchBandText(const ProductBatchRow &row);
