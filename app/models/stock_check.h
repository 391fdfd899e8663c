#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

// The main state of a stock count ("盘点单"). Codes are compared exactly (letter case included) after trimming;
// any other code, the empty one too, reads as unknown.
enum class StockCheckStatus { draft, pending, submitted, completed, cancelled, unknown };
QString stockCheckStatusCode(StockCheckStatus status); // "draft" …; "" for unknown
QString stockCheckStatusLabel(StockCheckStatus status); // "草稿", "进行中", "待审核", "已完成", "已取消", "未知"
StockCheckStatus parseStockCheckStatus(const QString &text);
// The statuses a list can be narrowed to, in order; unknown is neither offered nor sent.
QList<StockCheckStatus> stockCheckStatusChoices();

// Where the approval of a count's differences stands, read from the count's workflow object.
enum class StockCheckApproval { none, pending, approved, unknown };
QString stockCheckApprovalCode(StockCheckApproval approval);
QString stockCheckApprovalLabel(StockCheckApproval approval); // "无需审批", "待审批", "已批准", "—"
StockCheckApproval parseStockCheckApproval(const QString &text);

// The workflow steps a count offers; the server decides whether a step is allowed and what it does to stock.
enum class StockCheckAction {
    cancel,      // "取消盘点": no stock adjusted, a frozen warehouse unfrozen
    submit,      // "提交盘点": stock set to the counted quantities
    reject,      // "驳回差异": back to counting
    approveDiff, // "批准差异": the differences approved, stock adjusted
    approve,     // "审核通过": the count approved, stock adjusted
};
// The steps of a state, in the order they are offered: draft cancel; pending cancel, submit; submitted with
// its approval pending cancel, reject, approveDiff; submitted otherwise cancel, approve; the rest none.
QList<StockCheckAction> stockCheckActions(StockCheckStatus status, StockCheckApproval approval);

// One count document as the list shows it; read fresh from every answer and never changed afterwards.
struct StockCheckRow {
    qint64 id = 0;
    QString checkNo;
    qint64 warehouseId = 0; // 0 when the answer names none
    QString warehouseName;
    QString operatorName;
    StockCheckStatus status = StockCheckStatus::unknown;
    StockCheckApproval approval = StockCheckApproval::unknown;
    bool frozen = false; // the count holds its warehouse: no stock moves in or out meanwhile
    qint64 itemCount = 0;
    QString createdAt; // as it comes
    QString notes;

    static StockCheckRow fromJson(const QJsonObject &json);

    // The state shown: "已完成·待审批" for a completed count whose differences still wait, else the label.
    QString statusText() const;
    bool completedAwaitingApproval() const
    {
        return status == StockCheckStatus::completed && approval == StockCheckApproval::pending;
    }
    // The row with the state a count's detail answer carries (status, approval, frozen mark), or none when
    // the answer names no status.
    std::optional<StockCheckRow> withStateOf(const QJsonObject &detailAnswer) const;
};

// One line of a count's detail: a product's book and counted quantity.
struct StockCheckItem {
    QString productName;
    QString sku; // the product's SKU, else its 规格
    double bookQuantity = 0;
    double countedQuantity = 0;

    static StockCheckItem fromJson(const QJsonObject &json);
    // The lines of a detail answer: its "items", "details" or "lines" (the first holding an object), else the
    // answer's data itself when it is a list; only object elements count.
    static QList<StockCheckItem> parseItems(const QJsonObject &answer);

    // Counted minus book: above 0 a surplus ("盘盈"), below a shortage ("盘亏").
    double difference() const { return countedQuantity - bookQuantity; }
    // A difference counts beyond 0.0001 either way.
    bool hasDiff() const;
};

// The differences of a count's lines, counted in one pass.
struct StockCheckSummary {
    int withDiff = 0;
    int shortages = 0;
    int surpluses = 0;

    static StockCheckSummary of(const QList<StockCheckItem> &items);
    bool operator==(const StockCheckSummary &) const = default;
};

// One line of a new count's sheet: a product of the warehouse's stock (or one added by hand) with its book
// quantity, and what the user typed as counted quantity and reason.
struct StockCheckLine {
    qint64 productId = 0; // the line's key within the sheet
    QString name;
    QString spec;
    QString unit;
    QString barcode;
    double bookQuantity = 0;
    QString counted; // as typed
    QString remark;  // as typed

    // A line from a stock entry: the product is the entry's "product" object, else the entry itself (a stock row
    // without one names its product by "product_id"); none without a product id above 0.
    static std::optional<StockCheckLine> fromStock(const QJsonObject &entry);
    // A line from a picked product ({"product": …}, or the product itself); its book quantity is the data's
    // "quantity", else the product's "stock_qty", else 0. None without a product id above 0.
    static std::optional<StockCheckLine> fromPicked(const QJsonObject &data);

    // The counted quantity: the typed text trimmed, read as a decimal number; none when blank or unreadable.
    std::optional<double> actualValue() const;
    // Nothing typed: the line counts as its book quantity.
    bool countBlank() const { return counted.trimmed().isEmpty(); }
    // Something typed that does not read as a number: the line cannot be sent.
    bool countUnreadable() const { return !countBlank() && !actualValue(); }
    // The counted quantity (the book quantity when blank) minus the book quantity.
    double diff() const;
    // The item sent for this line: "product_id", "actual_quantity" (the book quantity when blank) and "remark"
    // (trimmed, only when not empty).
    QJsonObject toItem() const;
};

// A signed difference: "0" for 0, else "+" or "-" and the size in the quantity format ("+0.50", "-2").
QString stockCheckSignedText(double difference);
