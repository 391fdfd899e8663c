#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

// The state of a purchase return. Codes the client does not know (and a missing one) read as unknown.
enum class PurchaseReturnStatus { draft, completed, cancelled, unknown };

namespace purchase_return_status {
// The members a user can filter by, in declaration order (every one but unknown).
const QList<PurchaseReturnStatus> &filterable();
QString code(PurchaseReturnStatus status);  // "" for unknown
QString label(PurchaseReturnStatus status); // "草稿", "已完成", "已作废", "未知"
// Trimmed, then compared exactly, letter case included; any other text is unknown.
PurchaseReturnStatus parse(const QString &text);
} // namespace purchase_return_status

// One purchase return as the returns list shows it, read leniently: absent texts "", absent numbers 0.
struct PurchaseReturnRow {
    qint64 id = 0;
    QString returnNo;
    QString supplierName;
    QString warehouseName;
    double totalAmount = 0;
    double debtOffset = 0; // the part of the amount set off against what the store owes the supplier
    PurchaseReturnStatus status = PurchaseReturnStatus::unknown;
    QString originalOrderNo; // of the purchase the goods came with
    qint64 itemCount = 0;
    QString createdAt; // as sent

    static PurchaseReturnRow fromJson(const QJsonObject &map);
    // The return number, or "#" and the id when the server sent none.
    QString shownNumber() const;
};

// A supplier of the returns list's filter.
struct SupplierOption {
    qint64 id = 0; // the text form of "id" read as a decimal integer; 0 when unreadable (5.0 too)
    QString name;

    static SupplierOption fromJson(const QJsonObject &map);
};

// The purchase a return is made against, as the eligibility answer names it.
struct ReturnablePurchase {
    qint64 id = 0;
    QString orderNo;
    qint64 warehouseId = 0; // where the goods were received, and where they leave from
    QString warehouseName;
    qint64 supplierId = 0;
    QString supplierName;
    double totalAmount = 0;

    static ReturnablePurchase fromJson(const QJsonObject &map);
};

// One line of the source purchase with what may still go back. Caps, stock and returned amounts are in base
// pieces ("unit"); the user enters, and the return sends, purchase units ("unit_name", unitRate pieces each).
struct ReturnableItem {
    // Below this a quantity counts as nothing.
    static constexpr double kTolerance = 1e-4;

    qint64 purchaseItemId = 0;
    qint64 productId = 0;
    qint64 variantId = 0;
    QString productName;
    QString spec;
    QString unit;     // a base piece
    QString unitName; // a purchase unit
    double unitRate = 1;
    double unitPrice = 0; // per purchase unit
    double purchasedQuantity = 0;
    double purchasedPieces = 0;
    double returnedPieces = 0;
    double onHandPieces = 0;
    double capPieces = 0;

    static ReturnableItem fromJson(const QJsonObject &map);

    bool returnable() const { return capPieces > kTolerance; }
    // The most whole purchase units within the cap; a quotient short of a whole number by less than 0.001
    // counts as that number.
    int maxUnits() const;
    // Why the cap is what it is: "受现存 5 个 限制", "已全部退货", "不可退", "仓库已无库存", or "".
    QString capReason() const;

    // The one quantity text of returns: whole numbers bare, others with two decimals, no separators.
    static QString fmt(double x);
};

// The answer to "may this purchase be returned, and what of it".
struct ReturnEligibility {
    ReturnablePurchase purchase;
    bool canReturn = false;
    std::optional<QString> deadline; // an empty text counts as none
    std::optional<qint64> daysLeft;  // none when absent or null
    QString reason;                  // why it cannot be returned
    QList<ReturnableItem> items;     // in the answer's order

    static ReturnEligibility fromJson(const QJsonObject &map);
    QList<ReturnableItem> returnableItems() const;
};

// One returned line of a new return.
struct PurchaseReturnLine {
    qint64 productId = 0;
    qint64 variantId = 0;
    double quantity = 0; // purchase units
    double unitPrice = 0;
    QString unitName;
    double unitRate = 1;

    double subtotal() const { return quantity * unitPrice; }
    QJsonObject toJson() const;
};

// The body of POST "/purchase-returns". The freight is settled apart: it is not in the amount.
struct PurchaseReturnPayload {
    qint64 warehouseId = 0;
    qint64 supplierId = 0;
    qint64 originalPurchaseId = 0;
    double freight = 0;
    QString notes; // sent trimmed
    QList<PurchaseReturnLine> items;

    double itemsTotal() const;
    QJsonObject toJson() const;
};
