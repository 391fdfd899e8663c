#pragma once

#include "app/models/debt.h"
#include "erp_ui/components/erp_dialog_frame.h"

#include <QCoroTask>
#include <QPointer>

class DebtListController;
class ErpBanner;
class ErpChipGroup;
class ErpMoneyEdit;
class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

// Registers one payment, whole or partial, against a receivable ("登记收款") or a payable ("登记付款"). It sends
// the payment itself and closes accepted once the server took it; a refusal stays inside with everything
// entered. A payment whose outcome the network left open may have been registered: the dialog says so, offers
// no second attempt, and closes with outcomeUnknownCode so that the page reads the list again.
class DebtSettleDialog : public ErpDialogFrame
{
    Q_OBJECT
public:
    // The dialog's answer after a payment whose outcome is not known.
    static constexpr int outcomeUnknownCode = 2;
    static constexpr int remarkLimit = 200;

    DebtSettleDialog(const DebtRow &row, DebtListController *controller, QWidget *parent = nullptr);

    ErpMoneyEdit *amountEdit() const { return m_amount; }
    QPlainTextEdit *remarkEdit() const { return m_remark; }
    ErpChipGroup *methods() const { return m_methods; }
    QString method() const { return m_method; }
    bool outcomeUnknown() const { return m_outcomeUnknown; }

    // The remaining amount as the field shows it: no decimals when whole, else two (120, 86.50).
    static QString amountText(double amount);
    // The payment methods in their chips' order: code and label.
    static QList<QPair<QString, QString>> paymentMethods();

    void reject() override;

private:
    QWidget *summaryBox();
    QCoro::Task<void> submit();
    QCoro::Task<FormOutcome> send(double amount);

    DebtRow m_row;
    QPointer<DebtListController> m_controller;
    QString m_method = QStringLiteral("cash");
    bool m_outcomeUnknown = false;
    ErpMoneyEdit *m_amount = nullptr;
    QPushButton *m_all = nullptr;
    ErpChipGroup *m_methods = nullptr;
    QPlainTextEdit *m_remark = nullptr;
    QLabel *m_counter = nullptr;
    QProgressBar *m_busyLine = nullptr;
};
