/*
 * Asks for an amount and notes and offsets them against one deposit. Enter in the amount field and
 * the confirm button both run submit(), which checks the amount and hands send() to the frame's
 * runSave() as the step to carry out. send() awaits the controller, keeps the accepted amount for
 * the page that opened the dialog, and turns the answer into the form's outcome.
 */
#include "deposit_use_dialog.h"

#include "app/state/finance/deposit_controller.h"
#include "erp_core/util/json_readers.h"
#include "erp_ui/components/erp_banner.h"
#include "erp_ui/components/erp_field.h"
#include "erp_ui/components/erp_money.h"
#include "erp_ui/components/erp_money_edit.h"
#include "erp_ui/components/erp_text_label.h"
#include "erp_ui/tokens/erp_style.h"
#include "erp_ui/tokens/erp_text.h"
#include "erp_ui/tokens/erp_theme.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

DepositUseDialog::DepositUseDialog(const Deposit &deposit, DepositController *controller, QWidget *parent)
    : ErpDialogFrame(420, 520, 24, parent)
    , m_deposit(deposit)
    , m_controller(controller)
{
    setObjectName(QStringLiteral("depositUseDialog"));
    setClosesOnClickOutside(true);
    addHeader(nullptr, QStringLiteral("使用「%1」的押金").arg(deposit.partyName));
    QVBoxLayout *col = addBody(QMargins(20, 12, 20, 16), true);
    banner()->setObjectName(QStringLiteral("depositUseError"));

    m_balance = erpLabel(QStringLiteral("可用余额 ") + ErpMoney::formatNumber(deposit.balance), ErpText::caption(),
                         ErpTheme::semantic().textMuted);
    m_balance->setObjectName(QStringLiteral("depositUseBalance"));
    col->addWidget(m_balance);
    col->addSpacing(10);

    m_amount = new ErpMoneyEdit;
    m_amount->setObjectName(QStringLiteral("depositUseAmount"));
    col->addWidget(new ErpField(QStringLiteral("抵扣金额"), m_amount));
    connect(m_amount, &QLineEdit::returnPressed, this, [this] { submit(); });
    col->addSpacing(12);

    m_notes = new QLineEdit;
    m_notes->setObjectName(QStringLiteral("depositUseNotes"));
    col->addWidget(new ErpField(QStringLiteral("备注（选填）"), m_notes));

    ErpDialogButtons foot = addFoot(QStringLiteral("确认抵扣"), 16);
    foot.submit->setObjectName(QStringLiteral("depositUseConfirm"));
    foot.cancel->setObjectName(QStringLiteral("depositUseCancel"));
    erpSetButtonKind(foot.cancel, ErpButtonKind::text);
    connect(foot.submit, &QPushButton::clicked, this, [this] { submit(); });
    // Focus is set from the event loop, once construction is over; with m_amount as context the
    // call is dropped if the field is gone by then.
    QTimer::singleShot(0, m_amount, [this] { m_amount->setFocus(); });
}

std::variant<double, QString> DepositUseDialog::checkedAmount() const
{
    const std::optional<double> amount = parseDecimalText(m_amount->text().trimmed());
    // In whole cents, as the amount is sent: 0.004 is no amount, and a cent over the balance is over it.
    if (!amount || !std::isfinite(*amount) || !(std::round(*amount * 100) > 0))
        return QStringLiteral("请填写正确的金额");
    // Both sides are rounded to cents, so binary noise cannot refuse the full balance: with 12.5
    // held, 12.50 compares 1250 to 1250 and passes, while 12.51 gives 1251 and is refused.
    if (std::round(*amount * 100) > std::round(m_deposit.balance * 100))
        return QStringLiteral("不能超过可用余额");
    return *amount;
}

QCoro::Task<void> DepositUseDialog::submit()
{
    // Enter can arrive while a save is running or after the dialog has closed, so the guard stands
    // here and not just on the button.
    if (isBusy() || isClosed() || !m_controller)
        co_return;
    const std::variant<double, QString> got = checkedAmount();
    if (const QString *refusal = std::get_if<QString>(&got)) {
        showRefusal(*refusal);
        co_return;
    }
    const double amount = std::get<double>(got);
    const QString notes = m_notes->text();
    // The step carries its own copies, so edits made during the save do not change what is sent;
    // send() takes them by value and keeps them in its own frame across the await.
    const SaveStep step = [this, amount, notes] { return send(amount, notes); };
    co_await runSave(step);
}

QCoro::Task<FormOutcome> DepositUseDialog::send(double amount, QString notes)
{
    QPointer<DepositUseDialog> self(this);
    QPointer<DepositController> controller = m_controller;
    if (!controller)
        co_return FormOutcome::stay();
    const FinanceWriteAnswer answer = co_await controller->use(m_deposit, notes, amount);
    // The dialog may have been destroyed during the await, so no member is touched before this
    // check.
    if (!self)
        co_return FormOutcome::stay();
    // Set before the outcome is returned, so usedAmount() is ready when the dialog closes; a
    // refused write leaves it as it was.
    if (answer.ok())
        m_used = amount;
    co_return FormOutcome::ofWrite(answer);
}
