#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

// Where an inquiry to suppliers stands. The server moves it; the client only reads the code.
enum class InquiryStatus { draft, sent, received, ordered, closed, unknown };

// The trimmed code compared exactly, case included; any other code is unknown.
InquiryStatus parseInquiryStatus(const QString &code);
QString inquiryStatusCode(InquiryStatus status); // "" for unknown
QString inquiryStatusLabel(InquiryStatus status);
QString inquiryStatusHint(InquiryStatus status);
// Every member but unknown, in order: the list page's status filter.
QList<InquiryStatus> inquiryStatusChoices();
// Quotations may still be entered: every status but ordered and closed.
bool canReceiveQuotation(InquiryStatus status);
// The inquiry may still be closed or a quotation accepted. Not for a code the client does not know: both
// are irreversible, and nothing says the server would take them.
bool canDecideInquiry(InquiryStatus status);
// What a badge reads: the label, or for an unknown status the code as it arrived ("未知" when empty).
QString inquiryStatusBadgeText(InquiryStatus status, const QString &code);

struct InquiryDetail;

// One row of the inquiries list.
struct InquiryRow {
    qint64 id = 0;
    QString inquiryNo;
    QString title;
    std::optional<QString> expectedDate;
    InquiryStatus status = InquiryStatus::unknown;
    QString statusCode; // trimmed, as it arrived
    double quantity = 0;
    double amount = 0;    // all suppliers' quotation totals together
    QString supplierName; // the chosen quotation's supplier
    QString notes;
    QString createdAt;

    static InquiryRow fromJson(const QJsonObject &json);
    // The day of createdAt: its first ten characters, or for a time with a zone the local day.
    QString dateOnly() const;
    // What the detail page shows until the full inquiry has loaded.
    InquiryDetail toDetail() const;
};

// One product line of an inquiry.
struct InquiryLine {
    qint64 productId = 0;
    QString productName;
    QString spec;
    QString unit;
    double quantity = 0;
    double unitPrice = 0;

    static InquiryLine fromJson(const QJsonObject &json);
};

// One supplier's quotation; an unfilled one stands for an invited supplier who has not quoted yet.
struct InquiryQuotation {
    qint64 id = 0;
    qint64 supplierId = 0;
    QString supplierName;
    double totalAmount = 0;
    qint64 deliveryDays = 0; // 0: not stated
    QString status;          // "accepted" marks the chosen one
    std::optional<QString> submittedAt;
    QString notes;

    static InquiryQuotation fromJson(const QJsonObject &json);
    bool isFilled() const { return submittedAt.has_value() || totalAmount > 0; }
    bool isAccepted() const { return status == QLatin1String("accepted"); }
    QString statusLabel() const; // "已选定", "等报价" or "待定"
};

// One inquiry with its lines and quotations. Its id stays with whoever loaded it.
struct InquiryDetail {
    QString inquiryNo;
    QString title;
    std::optional<QString> expectedDate;
    InquiryStatus status = InquiryStatus::unknown;
    QString statusCode;
    QString notes;
    QList<InquiryLine> items;
    QList<InquiryQuotation> quotations;

    static InquiryDetail fromJson(const QJsonObject &json);
    QList<InquiryQuotation> filledQuotations() const;
    // Positions in quotations. The lowest is the cheapest priced quotation (a total above 0: one submitted
    // without a total is no bargain), the earlier on a tie; the fastest the filled one with the fewest
    // stated delivery days, the earlier on a tie.
    std::optional<int> lowestIndex() const;
    std::optional<int> fastestIndex() const;
    std::optional<InquiryQuotation> lowestQuotation() const;
    std::optional<InquiryQuotation> fastestQuotation() const;
    double totalQuantity() const;
};

// One choice of the inquiry pickers: a supplier, a product or a warehouse.
struct InquiryOptionItem {
    qint64 id = 0;
    QString name;
    QString extra; // a product's 规格, else a contact person or phone

    static InquiryOptionItem fromJson(const QJsonObject &json);
    QString label() const;
};

struct InquiryDraftLine {
    qint64 productId = 0;
    double quantity = 0;
    QJsonObject toJson() const;
};

// The body of a new inquiry.
struct InquiryPayload {
    QString title;
    QList<InquiryDraftLine> items;
    std::optional<QString> expectedDate;
    QString notes;
    QList<qint64> supplierIds;
    QJsonObject toJson() const;
};

struct QuotationLineInput {
    qint64 productId = 0;
    double unitPrice = 0;
    // The price goes rounded to two decimals.
    QJsonObject toJson() const;
};
