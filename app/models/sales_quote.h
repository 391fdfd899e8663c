#pragma once

#include <QDate>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

// A quotation's state. A quotation moves no stock and is no sale; turning it into one happens on the web.
enum class QuoteStatus { open, converted, cancelled, expired, unknown };

// "open", "converted", "cancelled", "expired"; "" for unknown.
QString quoteStatusCode(QuoteStatus status);
// "报价中", "已转单", "已作废", "已过期", "未知".
QString quoteStatusLabel(QuoteStatus status);
// The code trimmed and in lower case decides; a code the client does not know is looked up by the server's label
// (trimmed, exact). "未知" never matches, so an unknown state stays unknown.
QuoteStatus quoteStatusParse(const QString &code, const std::optional<QString> &label);
// The states the filter offers, in member order (every state but unknown).
const QList<QuoteStatus> &quoteFilterStatuses();

// One line of a quotation.
struct QuoteItem {
    std::optional<qint64> productId; // none for a product outside the catalogue
    QString productName;
    QString spec;
    QString unitName;
    double unitRate = 1;
    double quantity = 0;
    double unitPrice = 0;

    static QuoteItem fromJson(const QJsonObject &map);
    // The line as the server takes it: "product_id" (or null), "product_name", "spec", "unit_name", "unit_rate",
    // "quantity", "unit_price".
    QJsonObject toRequest() const;
    bool operator==(const QuoteItem &) const = default;
};

// One quotation of "/sales-quotes".
struct SalesQuote {
    qint64 id = 0;
    QString quoteNo;
    std::optional<qint64> customerId; // none when absent, unreadable or 0
    QString customerName;
    std::optional<QString> validUntil; // trimmed; none when absent or blank
    double totalAmount = 0;
    QuoteStatus status = QuoteStatus::unknown;
    QString statusCode;     // as sent, trimmed: what an unknown state is shown as
    bool canCancel = false; // only a JSON true
    QString createdAt;      // as sent
    QList<QuoteItem> items;

    static SalesQuote fromJson(const QJsonObject &map);

    // The customer's name trimmed, or "散客".
    QString displayCustomer() const;
    // Valid until a day before today (a date alone is that day's local midnight); false without a readable date.
    bool isPastDue() const { return isPastDueOn(QDate::currentDate()); }
    bool isPastDueOn(QDate today) const;
    // The quotation number, or "#" and the id when the server sent none.
    QString shownNumber() const;
};

namespace quote_readers {
// A JSON number, or a text that reads as one; else the fallback.
double _double(const QJsonValue &v, double fallback);
} // namespace quote_readers
