#pragma once

#include "app/models/cash_flow.h"
#include "erp_ui/components/erp_dialog_frame.h"

#include <QPointer>

#include <variant>

class CashFlowController;
class ErpChip;
class ErpChipGroup;
class ErpMoneyEdit;
class QLineEdit;
class QPlainTextEdit;
class QWidget;

// "记一笔流水": one manual entry of the book, an expense or an income. It checks the input, sends it through the
// book's controller and closes only once the server has taken it; a refusal stays inside with everything typed.
class CashFlowDialog : public ErpDialogFrame
{
    Q_OBJECT
public:
    explicit CashFlowDialog(CashFlowController *controller, QWidget *parent = nullptr);

    QString type() const { return m_type; }
    QString paymentMethod() const { return m_method; }
    ErpMoneyEdit *amountEdit() const { return m_amount; }
    QLineEdit *categoryEdit() const { return m_category; }
    QPlainTextEdit *notesEdit() const { return m_notes; }
    QWidget *suggestionRow() const { return m_suggestions; }
    ErpChipGroup *methods() const { return m_methods; }

    void setType(const QString &type);
    // The entry the input makes, or the refusal of the first field that fails.
    std::variant<CashFlowDraft, QString> draft() const;

private:
    void fillSuggestions();
    QCoro::Task<void> submit();
    QCoro::Task<FormOutcome> send(CashFlowDraft draft);

    QPointer<CashFlowController> m_controller;
    QString m_type = QStringLiteral("expense");
    QString m_method;
    ErpChip *m_expense = nullptr;
    ErpChip *m_income = nullptr;
    ErpMoneyEdit *m_amount = nullptr;
    QLineEdit *m_category = nullptr;
    QWidget *m_suggestions = nullptr;
    ErpChipGroup *m_methods = nullptr;
    QPlainTextEdit *m_notes = nullptr;
};
