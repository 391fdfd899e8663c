#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

// The records of the stock alerts page: products short of stock, batches near or past expiry with the counts of
// both, and the alert rules. All are read leniently: what is absent or unreadable reads as 0, "" or false.

// One product in one warehouse whose stock is below its alert line.
struct LowStockRow {
    qint64 productId = 0;
    qint64 warehouseId = 0;
    QString productName; // "product_name", else the nested product's "name"
    QString sku;         // "product_sku", else the nested product's "spec"
    QString warehouseName;
    double quantity = 0;
    double purchasePrice = 0;

    static LowStockRow fromJson(const QJsonObject &map);
    // Nothing left: the quantity is 0 or less.
    bool isOut() const { return quantity <= 0; }
};

// The expiry state of a batch, sent as an integer code: 0, 1, 2; any other code is unknown.
enum class ExpiryStatus { normal, nearExpiry, expired, unknown };

// 0, 1, 2; -1 for unknown.
int expiryStatusCode(ExpiryStatus status);
// "正常", "临期", "已过期", "未知".
QString expiryStatusLabel(ExpiryStatus status);
// The value read as an integer (a missing or unreadable value is 0, normal); a code no member carries is unknown.
ExpiryStatus expiryStatusParse(const QJsonValue &value);

// Which batches the server lists.
enum class ExpiryFilter { warning, near, expired, all };

// "warning", "near", "expired", "all": the query's "filter".
QString expiryFilterCode(ExpiryFilter filter);
// "需处理", "仅临期", "仅已过期", "全部批次".
QString expiryFilterLabel(ExpiryFilter filter);
// Every member, in the order of the tab's segments.
const QList<ExpiryFilter> &expiryFilters();

// One stock batch near or past its expiry date.
struct ExpiryBatch {
    qint64 batchId = 0;
    QString productName;
    QString batchNo;
    std::optional<QString> expireDate; // as sent; none when its text is empty
    std::optional<qint64> daysLeft;    // none when absent or null; negative once expired
    double quantity = 0;
    double costPrice = 0;
    QString supplierName;
    QString warehouseName;
    ExpiryStatus status = ExpiryStatus::normal;

    static ExpiryBatch fromJson(const QJsonObject &map);
    // "—" without days; "已过期 3 天", "今天到期", "剩 4 天".
    QString daysLeftLabel() const;
    // The stock tied up in the batch: quantity × cost price.
    double tiedCost() const { return quantity * costPrice; }
};

// The counts the expiry answer carries beside its batches.
struct ExpirySummary {
    qint64 nearExpiry = 0;
    qint64 expired = 0;
    double nearExpiryQty = 0;
    double expiredQty = 0;

    static ExpirySummary fromJson(const QJsonObject &map);
    bool hasAlert() const { return nearExpiry + expired > 0; }
    bool operator==(const ExpirySummary &) const = default;
};

// The page object of an expiry answer: its batches (object elements of "items" when that is a list), the total,
// the page (1 when it reads as 0) and the page size (20 when it reads as 0).
struct ExpiryPage {
    static constexpr int kDefaultPerPage = 20;

    QList<ExpiryBatch> items;
    qint64 total = 0;
    qint64 page = 1;
    qint64 perPage = kDefaultPerPage;

    static ExpiryPage fromJson(const QJsonObject &map);
    // The whole pages that hold the total: at least 1.
    qint64 lastPage() const;
};

// One alert rule: a product's lower and upper stock limits, in all warehouses, and its automatic reorder.
struct StockAlertRule {
    qint64 id = 0;
    qint64 productId = 0;
    QString productName;  // "name" of the nested "product"
    QString categoryName; // "name" of the "category" nested in "product"
    double minQuantity = 0;
    std::optional<double> maxQuantity; // none: no upper limit
    bool autoReorder = false;
    std::optional<double> reorderQuantity;
    qint64 triggerDays = 0; // 0: only when the stock reaches the line
    bool enabled = true;    // "status"; true when absent

    static StockAlertRule fromJson(const QJsonObject &map);
    // The product name, or "商品 #" and the id without one.
    QString productLabel() const;
    // What the rule applies to: "商品 #12"; else the product name, with " · " and the category when there is one.
    QString scopeLabel() const;
};

// What a rule is saved with: POST "/stock-alert-rules" without an id, else PUT "/stock-alert-rules/<id>".
struct StockAlertRuleDraft {
    std::optional<qint64> ruleId;
    qint64 productId = 0;
    double minQuantity = 0;
    std::optional<double> maxQuantity;
    bool autoReorder = false;
    std::optional<double> reorderQuantity;
    qint64 triggerDays = 0;
    bool enabled = true;

    // "product_id", "min_quantity", "max_quantity" (or null), "auto_reorder", "reorder_quantity" (or null),
    // "reorder_trigger_days", "status".
    QJsonObject toJson() const;
};
