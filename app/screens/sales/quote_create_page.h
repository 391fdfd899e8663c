#pragma once

#include "app/models/sales_quote.h"
#include "app/state/orders/quote_draft_controller.h"

#include <QCoroTask>
#include <QWidget>

#include <optional>

class ErpApiClient;
class ErpPage;
class ErpSession;
class OrderNumberField;
class QCompleter;
class QLabel;
class QLineEdit;
class QPushButton;
class QStandardItemModel;
class QToolButton;
class QVariantAnimation;
class QVBoxLayout;

// One line of the quotation as its row shows it: name, unit, quantity, price, subtotal and the delete button. The
// row is told which line it shows (setLine); what the user types goes out by the signals, with the row's index.
class QuoteLineRow : public QWidget
{
    Q_OBJECT
public:
    explicit QuoteLineRow(QWidget *parent = nullptr);

    // Shows the line without touching what the user typed that the line already holds.
    void setLine(const QuoteDraftLine &line);
    QLineEdit *nameField() const { return m_name; }
    QLineEdit *unitField() const { return m_unit; }
    OrderNumberField *quantityField() const { return m_quantity; }
    OrderNumberField *priceField() const { return m_price; }
    QLabel *subtotalLabel() const { return m_subtotal; }
    QToolButton *removeButton() const { return m_remove; }

Q_SIGNALS:
    void nameEdited(const QString &text);
    void unitEdited(const QString &text);
    void quantityEdited(const QString &text);
    void priceEdited(const QString &text);
    void removeRequested();

private:
    QLineEdit *m_name;
    QLineEdit *m_unit;
    OrderNumberField *m_quantity;
    OrderNumberField *m_price;
    QLabel *m_subtotal;
    QToolButton *m_remove;
};

// The entry page of one new quotation, pushed over the quotations page (ErpPageRoute::push): empty ("新建报价") or
// with the customer and lines of a listed quotation ("按此报价再报一次"); the server always makes a new one. It
// closes itself once the server has taken the quotation; a refused save keeps everything and says why. A save
// whose outcome is unknown asks before it is sent a second time.
class QuoteCreatePage : public QWidget
{
    Q_OBJECT
public:
    QuoteCreatePage(ErpApiClient &api, std::optional<SalesQuote> quoteTemplate, QWidget *parent = nullptr);
    ~QuoteCreatePage() override;

    QuoteDraftController *draft() const { return m_draft; }
    ErpPage *frame() const { return m_frame; }
    QList<QuoteLineRow *> rows() const { return m_rows; }
    QLineEdit *customerField() const { return m_customer; }
    QCompleter *customerCompleter() const { return m_completer; }
    QLineEdit *validityField() const { return m_validity; }

    // The days the validity picker offers: today to 1,095 days on; it opens 30 days on.
    static QDate firstValidDay();
    static QDate lastValidDay();
    static QDate initialValidDay();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *buildDetails();
    QWidget *buildSummary();
    void onDraftChanged();
    void syncRows();
    void fillSuggestions();
    void chooseSuggestion(const QModelIndex &index);
    QCoro::Task<void> pickValidUntil();
    QCoro::Task<void> save();

    QuoteDraftController *m_draft;
    bool m_saveUncertain = false;
    bool m_picking = false;

    ErpPage *m_frame = nullptr;
    QPushButton *m_cancel = nullptr;
    QPushButton *m_save = nullptr;
    QVariantAnimation *m_spin = nullptr;
    QLineEdit *m_customer = nullptr;
    QCompleter *m_completer = nullptr;
    QStandardItemModel *m_suggestions = nullptr;
    QList<QuoteCustomerOption> m_shownSuggestions;
    QLineEdit *m_validity = nullptr;
    QLineEdit *m_note = nullptr;
    QVBoxLayout *m_rowsColumn = nullptr;
    QList<QuoteLineRow *> m_rows;
    QLabel *m_problem = nullptr;

    QLabel *m_total = nullptr;
    QLabel *m_lineCount = nullptr;
    QLabel *m_summaryCustomer = nullptr;
    QLabel *m_summaryValidity = nullptr;
};
