#pragma once

#include "app/models/deposit.h"
#include "erp_ui/components/erp_dialog_frame.h"

#include <QPointer>

#include <variant>

class DepositController;
class ErpMoneyEdit;
class QLabel;
class QLineEdit;

// "使用「…」的押金": an offset against a deposit's balance. "确认抵扣" checks the amount (a number above 0, not over
// the balance), sends it through the controller and closes only once the server has taken it; a refusal stays
// inside with the amount and notes typed. A click outside or "取消" closes it with nothing sent.
class DepositUseDialog : public ErpDialogFrame
{
    Q_OBJECT
public:
    DepositUseDialog(const Deposit &deposit, DepositController *controller, QWidget *parent = nullptr);

    ErpMoneyEdit *amountEdit() const { return m_amount; }
    QLineEdit *notesEdit() const { return m_notes; }
    QLabel *balanceLabel() const { return m_balance; }
    // The amount the server took (valid once the dialog closed accepted).
    double usedAmount() const { return m_used; }

    // The amount the field holds, or the refusal of its check.
    std::variant<double, QString> checkedAmount() const;

private:
    QCoro::Task<void> submit();
    QCoro::Task<FormOutcome> send(double amount, QString notes);

    Deposit m_deposit;
    QPointer<DepositController> m_controller;
    QLabel *m_balance = nullptr;
    ErpMoneyEdit *m_amount = nullptr;
    QLineEdit *m_notes = nullptr;
    double m_used = 0;
};
