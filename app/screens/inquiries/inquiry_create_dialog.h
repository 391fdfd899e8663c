#pragma once

#include "app/models/inquiry.h"
#include "erp_ui/components/erp_dialog_frame.h"

#include <QList>
#include <QPointer>

class ErpApiClient;
class ErpChip;
class InquiryDateBox;
class InquiryListController;
class InquiryOptionsController;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QVBoxLayout;

// A new inquiry, saved as a draft: a title, an optional expected delivery day, product lines with
// quantities, the suppliers invited to quote (in the order chosen) and notes. It loads its own choices and
// closes accepted once the server created the draft and the list has been read again. While it saves it
// cannot be closed in any way, so a created inquiry is never left unannounced.
class InquiryCreateDialog : public ErpDialogFrame
{
    Q_OBJECT
public:
    InquiryCreateDialog(ErpApiClient &api, InquiryListController &list, QWidget *parent = nullptr);
    ~InquiryCreateDialog() override;

    InquiryOptionsController *options() const { return m_options; }
    int lineCount() const { return int(m_lines.size()); }
    // Lines with a product and a quantity of at least 0.01, in order.
    QList<InquiryDraftLine> validLines() const;
    QList<qint64> chosenSuppliers() const { return m_suppliers; }
    bool canSubmit() const;
    // A line's quantity: its trimmed text read as a number, 0 when it does not read.
    static double quantityOf(const QString &text);

private:
    struct Draft {
        QWidget *row = nullptr;
        QComboBox *product = nullptr;
        QLineEdit *quantity = nullptr;
        QPushButton *remove = nullptr;
    };

    void buildUi();
    void addLine();
    void removeLine(QWidget *row);
    void fillProducts(QComboBox *box);
    void fillSuppliers();
    void redraw();
    QCoro::Task<void> submit();
    QCoro::Task<FormOutcome> send();

    QPointer<InquiryListController> m_list;
    InquiryOptionsController *m_options;
    QList<Draft> m_lines;
    QList<qint64> m_suppliers;
    int m_nextLine = 0;

    QLineEdit *m_title = nullptr;
    InquiryDateBox *m_date = nullptr;
    QVBoxLayout *m_lineRows = nullptr;
    QProgressBar *m_suppliersLoading = nullptr;
    QWidget *m_supplierChips = nullptr;
    QList<ErpChip *> m_chips;
    QLabel *m_noSuppliers = nullptr;
    QWidget *m_optionsError = nullptr;
    QLabel *m_optionsErrorText = nullptr;
    QPlainTextEdit *m_notes = nullptr;
    QLabel *m_count = nullptr;
};
