#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

// The state of a purchase order. Codes the client does not know read as unknown: such an order shows its
// code and offers no action, since what confirming or cancelling it would do is not known here.
enum class PurchaseStatus { draft, pending, completed, cancelled, refunded, returned, unknown };

namespace purchase_status {
// The known members in declaration order (unknown has no code).
const QList<PurchaseStatus> &known();
QString code(PurchaseStatus status);  // "" for unknown
QString label(PurchaseStatus status); // "草稿" … ; "未知状态" for unknown
// Trimmed, then compared exactly; an empty text is a draft, any other text unknown.
PurchaseStatus parse(const QString &text);
// Goods still to be booked in: the order may be confirmed.
bool canConfirm(PurchaseStatus status);
// Not yet closed: the order may be cancelled.
bool canCancel(PurchaseStatus status);
// Cancelled, refunded or returned: drawn dimmed.
bool isClosed(PurchaseStatus status);
} // namespace purchase_status

// The status filter of the purchase list, in the drop-down's order. all is never sent.
enum class PurchaseFilter { all, pending, draft, completed, cancelled };

namespace purchase_filter {
const QList<PurchaseFilter> &all();
QString code(PurchaseFilter filter); // "" for all
QString label(PurchaseFilter filter);
} // namespace purchase_filter

// One purchase order as the purchase list shows it. Read leniently: a missing or mistyped value gives 0
// or the empty text.
struct Purchase {
    qint64 id = 0;
    QString orderNo;
    QString supplierName;
    QString warehouseName; // the receiving warehouse
    double totalAmount = 0;
    double paidAmount = 0;
    double debtAmount = 0; // still owed to the supplier
    double freight = 0;
    qint64 itemCount = 0;
    PurchaseStatus status = PurchaseStatus::draft;
    QString statusCode; // as sent, untrimmed
    QString createdAt;  // as sent

    // The label of the code as sent; a code that is not exactly a member's (blanks count) shows itself.
    QString statusLabel() const;
    // The label of the member whose code equals code exactly, if any.
    static std::optional<QString> labelOf(const QString &code);
    // The first ten characters of the creation time, a time with a zone taken in local time.
    QString dateOnly() const;

    static Purchase fromJson(const QJsonObject &json);
};

// Totals over the rows loaded so far.
struct PurchaseSummary {
    int count = 0;
    double totalAmount = 0;
    double paidAmount = 0;
    double debtAmount = 0;

    static PurchaseSummary of(const QList<Purchase> &rows);
    bool operator==(const PurchaseSummary &) const = default;
};
