#pragma once

#include "app/models/sales_quote.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>

#include <optional>

class ErpApiClient;

// A customer the server offers for quotations.
struct QuoteCustomerOption {
    qint64 id = 0;
    QString name;
    QString phone;

    // id: a JSON number truncated (0 for anything else); name and phone in their text form ("" for none).
    static QuoteCustomerOption fromJson(const QJsonObject &map);
    bool operator==(const QuoteCustomerOption &) const = default;
};

// One editable line of a new quotation. A number field whose text does not read keeps that text here, so that
// the save is blocked (the number is never taken as 0) and the row shows what was typed.
struct QuoteDraftLine {
    std::optional<qint64> productId; // only a copied line has one
    QString productName;
    QString spec; // only a copied line has one; nothing edits it
    QString unitName;
    double quantity = 1;
    double unitPrice = 0;
    std::optional<QString> unreadableQuantity;
    std::optional<QString> unreadablePrice;

    // quantity × unit price to 2 decimals.
    double subtotal() const;
    // The line as a quotation's item: texts trimmed, unit rate 1.
    QuoteItem toItem() const;
    bool operator==(const QuoteDraftLine &) const = default;
};

// What a save came to. A 2xx is saved, with the quotation when the answer carried one; a refusal changed
// nothing; an answer that never came (or a server failure) may have saved it: the page asks before another try.
struct QuoteSaveOutcome {
    enum class Kind { notSent, saved, refused, unknown };
    Kind kind = Kind::notSent;
    std::optional<SalesQuote> quote;
    QString message; // the refusal's or the unknown outcome's text

    bool saved() const { return kind == Kind::saved; }
};

// A new quotation while it is written: the customer (picked from the options or typed), the validity day, the
// note and the lines, their totals, the check and the save. Every change emits changed().
class QuoteDraftController : public QObject
{
    Q_OBJECT
public:
    enum class NumberField { quantity, unitPrice };

    explicit QuoteDraftController(ErpApiClient &api, QObject *parent = nullptr);

    // The customer and the lines of a listed quotation (a quotation without lines leaves the lines as they are).
    void prefillFrom(const SalesQuote &quote);
    // GET "/sales-quotes/options": the customers under "data" → "customers". A failure keeps what was there.
    QCoro::Task<void> loadOptions();

    QList<QuoteCustomerOption> customerOptions() const { return m_options; }
    // All options for a blank text; else those whose name or phone holds the trimmed text (letter case counts).
    QList<QuoteCustomerOption> suggestions(const QString &text) const;

    QString customerName() const { return m_customerName; }
    std::optional<qint64> customerId() const { return m_customerId; }
    QString validUntil() const { return m_validUntil; }
    QString note() const { return m_note; }
    bool submitting() const { return m_submitting; }
    std::optional<QString> error() const { return m_error; }

    void setCustomer(const QString &name, std::optional<qint64> id = std::nullopt);
    void setNote(const QString &text);
    void setValidUntil(const QString &text);

    QList<QuoteDraftLine> lines() const { return m_lines; }
    void addLine();
    void removeLine(int index);
    // Each value given is stored; a quantity or price below 0 (or not a number) leaves the old one. A number
    // given clears its field's unreadable text.
    void updateLine(int index, std::optional<QString> productName, std::optional<double> quantity,
                    std::optional<QString> unitName, std::optional<double> unitPrice);
    // A field's text that reads as no number: kept on the line, and the save is blocked until it reads.
    void markUnreadable(int index, NumberField field, const QString &text);

    // The sum of the lines' subtotals (each to 2 decimals), to 2 decimals.
    double total() const;
    // Lines, none saving, and every line named, of a quantity above 0 and a price of 0 or more, both readable.
    bool canSubmit() const;
    // Why a number keeps the save off ("第 2 行的单价不是有效的数字"), or none.
    std::optional<QString> numberProblem() const;
    // The body of POST "/sales-quotes".
    QJsonObject requestBody() const;
    // Posts the quotation once.
    QCoro::Task<QuoteSaveOutcome> submit();

Q_SIGNALS:
    void changed();

private:
    ErpApiClient &m_api;
    QList<QuoteDraftLine> m_lines;
    QList<QuoteCustomerOption> m_options;
    QString m_customerName;
    std::optional<qint64> m_customerId;
    QString m_validUntil;
    QString m_note;
    bool m_submitting = false;
    std::optional<QString> m_error;
};
