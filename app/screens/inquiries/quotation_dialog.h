#pragma once

#include "app/models/inquiry.h"
#include "erp_ui/components/erp_dialog_frame.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QPointer>

#include <optional>

class ErpField;
class InquiryDateBox;
class InquiryDetailController;
class InquiryOptionsController;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// One supplier's quotation on an inquiry, new or corrected: the supplier (fixed when correcting), delivery
// days, how long it is valid, a unit price per product of the inquiry (its quantities are fixed) and the
// supplier's remarks. Saved through the detail controller, which reads the inquiry again before it answers;
// closes accepted once the server took it. Every line needs a price that reads as a number (0 counts):
// a quotation priced on some lines only would rank as the cheapest and buy the rest at nothing.
class QuotationDialog : public ErpDialogFrame
{
    Q_OBJECT
public:
    QuotationDialog(InquiryDetailController &controller, InquiryDetail detail, InquiryOptionsController &options,
                    std::optional<InquiryQuotation> existing, QWidget *parent = nullptr);
    ~QuotationDialog() override;

    bool isEdit() const { return m_existing.has_value(); }
    std::optional<qint64> supplierId() const { return m_supplierId; }
    // The price typed for a product, read as a decimal number; 0 when empty or unreadable.
    double priceOf(qint64 productId) const;
    // Some line's price field is not blank ("0" and unreadable text count).
    bool hasAnyPrice() const;
    // The lines whose product has no price that reads, by name, each product once.
    QStringList unpricedProducts() const;
    double total() const;
    bool canSubmit() const;

    // A price as the field starts with it: no decimals when whole, else two.
    static QString priceText(double price);

private:
    void buildUi();
    QWidget *lineRow(const InquiryLine &line, int index);
    void fillSuppliers();
    void setPrice(qint64 productId, const QString &text, QLineEdit *from);
    void redraw();
    QCoro::Task<void> submit();
    QCoro::Task<FormOutcome> send();

    QPointer<InquiryDetailController> m_controller;
    InquiryDetail m_detail;
    QPointer<InquiryOptionsController> m_options;
    std::optional<InquiryQuotation> m_existing;

    std::optional<qint64> m_supplierId;
    QHash<qint64, QString> m_prices;                // product id -> its price text
    QHash<qint64, QList<QLineEdit *>> m_priceEdits; // the fields of a product (one per line of it)
    QList<QLabel *> m_subtotals;                    // one per line

    ErpField *m_supplierField = nullptr;
    QComboBox *m_supplier = nullptr;
    QLineEdit *m_days = nullptr;
    InquiryDateBox *m_validBox = nullptr;
    QPlainTextEdit *m_notes = nullptr;
    QLabel *m_total = nullptr;
};
