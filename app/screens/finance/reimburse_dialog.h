#pragma once

#include "app/models/reimbursement.h"
#include "erp_ui/components/erp_dialog_frame.h"

#include <QPointer>

#include <variant>

class ErpMoneyEdit;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class ReimbursementController;

// "提交报销": a new expense claim. It checks the claimant first and then the amount, sends the claim through the
// controller and closes only once the server has taken it; a refusal stays inside with everything typed.
class ReimburseDialog : public ErpDialogFrame
{
    Q_OBJECT
public:
    explicit ReimburseDialog(ReimbursementController *controller, QWidget *parent = nullptr);

    QLineEdit *nameEdit() const { return m_name; }
    QLineEdit *departmentEdit() const { return m_department; }
    QComboBox *typeBox() const { return m_type; }
    ErpMoneyEdit *amountEdit() const { return m_amount; }
    QPlainTextEdit *notesEdit() const { return m_notes; }

    // The claim the input makes, or the refusal of the first check that fails.
    std::variant<ReimburseDraft, QString> draft() const;

private:
    QCoro::Task<void> submit();
    QCoro::Task<FormOutcome> send(ReimburseDraft draft);

    QPointer<ReimbursementController> m_controller;
    QLineEdit *m_name = nullptr;
    QLineEdit *m_department = nullptr;
    QComboBox *m_type = nullptr;
    ErpMoneyEdit *m_amount = nullptr;
    QPlainTextEdit *m_notes = nullptr;
};

// "驳回「…」的报销": the reason of a rejection. "驳回" does nothing while the reason is blank; otherwise it sends the
// rejection and closes once the server has taken it, keeping the reason on a refusal.
class RejectReasonDialog : public ErpDialogFrame
{
    Q_OBJECT
public:
    RejectReasonDialog(const Reimbursement &claim, ReimbursementController *controller, QWidget *parent = nullptr);

    QPlainTextEdit *reasonEdit() const { return m_reason; }

private:
    QCoro::Task<void> submit();
    QCoro::Task<FormOutcome> send(QString reason);

    Reimbursement m_claim;
    QPointer<ReimbursementController> m_controller;
    QPlainTextEdit *m_reason = nullptr;
};
