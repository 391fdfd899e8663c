/*
 * Builds the two form dialogs for expense claims, one to file a claim and one to reject it, and
 * sends what was typed through the ReimbursementController. Both take the same path: the
 * confirming button starts submit(), which checks the input, copies it into a SaveStep and awaits
 * runSave(); that step calls send(), which turns the controller's answer into a FormOutcome. The
 * controller is held through a QPointer and can be gone before a write. After its await, send()
 * also checks that the dialog itself still exists.
 */
#include "reimburse_dialog.h"

#include "app/state/finance/reimbursement_controller.h"
#include "erp_core/util/json_readers.h"
#include "erp_ui/components/erp_banner.h"
#include "erp_ui/components/erp_field.h"
#include "erp_ui/components/erp_money_edit.h"
#include "erp_ui/tokens/erp_style.h"
#include "erp_ui/tokens/erp_theme.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace {
QPlainTextEdit *linesEdit(const QString &name, int lines, const QString &hint)
{
    auto *edit = new QPlainTextEdit;
    edit->setObjectName(name);
    // Tab moves on to the next input; by default a QPlainTextEdit would take it as a character of
    // the text.
    edit->setTabChangesFocus(true);
    edit->setPlaceholderText(hint);
    // The height follows the font, plus 18 pixels around the text: two lines at a line spacing of
    // 20 give 2 * 20 + 18 = 58.
    edit->setFixedHeight(lines * edit->fontMetrics().lineSpacing() + 18);
    return edit;
}
} // namespace

ReimburseDialog::ReimburseDialog(ReimbursementController *controller, QWidget *parent)
    : ErpDialogFrame(480 + 40, 720, 24, parent)
    , m_controller(controller)
{
    setObjectName(QStringLiteral("reimburseDialog"));
    addHeader(nullptr, QStringLiteral("提交报销"));
    QVBoxLayout *col = addBody(QMargins(20, 12, 20, 16), true);
    banner()->setObjectName(QStringLiteral("reimburseDialogError"));

    auto *pair = new QHBoxLayout;
    pair->setSpacing(12);
    m_name = new QLineEdit;
    m_name->setObjectName(QStringLiteral("reimburseName"));
    m_department = new QLineEdit;
    m_department->setObjectName(QStringLiteral("reimburseDepartment"));
    pair->addWidget(new ErpField(QStringLiteral("报销人"), m_name, {.maxLength = 50}), 1);
    pair->addWidget(new ErpField(QStringLiteral("部门（选填）"), m_department, {.maxLength = 50}), 1);
    col->addLayout(pair);
    col->addSpacing(12);

    m_type = new QComboBox;
    m_type->setObjectName(QStringLiteral("reimburseType"));
    for (const auto &[code, label] : reimbursement::expenseTypes())
        m_type->addItem(label, code);
    // findData() gives -1 if no type carries this code. The box then has no selection, its current
    // data is empty, and draft() falls back to the same code.
    m_type->setCurrentIndex(m_type->findData(QStringLiteral("other")));
    col->addWidget(new ErpField(QStringLiteral("费用类型"), m_type));
    col->addSpacing(12);

    m_amount = new ErpMoneyEdit;
    m_amount->setObjectName(QStringLiteral("reimburseAmount"));
    col->addWidget(new ErpField(QStringLiteral("金额"), m_amount));
    col->addSpacing(12);

    m_notes = linesEdit(QStringLiteral("reimburseNotes"), 2, QStringLiteral("例如：送货到 XX 客户，加油 300 元"));
    col->addWidget(new ErpField(QStringLiteral("说明（选填）"), m_notes));

    ErpDialogButtons foot = addFoot(QStringLiteral("提交"), 16);
    foot.submit->setObjectName(QStringLiteral("reimburseSubmit"));
    foot.cancel->setObjectName(QStringLiteral("reimburseCancel"));
    erpSetButtonKind(foot.cancel, ErpButtonKind::text);
    // The click does not wait for the result: submit() runs to its first suspension here and goes
    // on later from the event loop.
    connect(foot.submit, &QPushButton::clicked, this, [this] { submit(); });
}

std::variant<ReimburseDraft, QString> ReimburseDialog::draft() const
{
    if (m_name->text().trimmed().isEmpty())
        return QStringLiteral("请填写报销人");
    const std::optional<double> amount = parseDecimalText(m_amount->text().trimmed());
    // The negated comparison also refuses NaN, and isfinite() keeps out infinity. So "0", "-5" and
    // text that is no number are all answered with the same message.
    if (!amount || !std::isfinite(*amount) || !(*amount > 0))
        return QStringLiteral("请填写正确的金额（大于 0）");
    ReimburseDraft d;
    d.employeeName = m_name->text().trimmed();
    d.department = m_department->text().trimmed();
    const QString type = m_type->currentData().toString();
    // An empty code stands for a box without a selection, so a draft never leaves here without a
    // type.
    d.type = type.isEmpty() ? QStringLiteral("other") : type;
    d.amount = *amount;
    d.notes = m_notes->toPlainText().trimmed();
    return d;
}

QCoro::Task<void> ReimburseDialog::submit()
{
    if (isBusy() || isClosed() || !m_controller)
        co_return;
    const std::variant<ReimburseDraft, QString> got = draft();
    if (const QString *refusal = std::get_if<QString>(&got)) {
        showRefusal(*refusal);
        co_return;
    }
    const ReimburseDraft d = std::get<ReimburseDraft>(got);
    // The step owns a copy of the draft, so edits made in the fields while the save runs do not
    // change what is sent.
    const SaveStep step = [this, d] { return send(d); };
    co_await runSave(step);
}

QCoro::Task<FormOutcome> ReimburseDialog::send(ReimburseDraft draft)
{
    QPointer<ReimburseDialog> self(this);
    QPointer<ReimbursementController> controller = m_controller;
    if (!controller)
        co_return FormOutcome::stay();
    // Department, name, notes and type are all strings passed by position, so a swapped pair would
    // still compile. The department comes before the name here, unlike in the form.
    const FinanceWriteAnswer answer =
        co_await controller->create(draft.department, draft.employeeName, draft.notes, draft.type, draft.amount);
    // The dialog can be destroyed during the await; from here on no member may be touched unless
    // self is still set.
    if (!self)
        co_return FormOutcome::stay();
    co_return FormOutcome::ofWrite(answer);
}

RejectReasonDialog::RejectReasonDialog(const Reimbursement &claim, ReimbursementController *controller, QWidget *parent)
    : ErpDialogFrame(440, 520, 24, parent)
    , m_claim(claim)
    , m_controller(controller)
{
    setObjectName(QStringLiteral("reimburseRejectDialog"));
    addHeader(nullptr, QStringLiteral("驳回「%1」的报销").arg(claim.employeeName));
    QVBoxLayout *col = addBody(QMargins(20, 12, 20, 16), true);
    banner()->setObjectName(QStringLiteral("reimburseRejectError"));
    m_reason = linesEdit(QStringLiteral("reimburseRejectReason"), 3, QStringLiteral("例如：缺少发票原件"));
    col->addWidget(new ErpField(QStringLiteral("驳回原因（必填）"), m_reason));

    ErpDialogButtons foot = addFoot(QStringLiteral("驳回"), 16);
    foot.submit->setObjectName(QStringLiteral("reimburseRejectConfirm"));
    foot.cancel->setObjectName(QStringLiteral("reimburseRejectCancel"));
    erpSetButtonKind(foot.cancel, ErpButtonKind::text);
    erpSetButtonFill(foot.submit, ErpTheme::semantic().dangerColor);
    connect(foot.submit, &QPushButton::clicked, this, [this] { submit(); });
    // Focus is set on the next turn of the event loop, after the constructor has returned. With
    // m_reason as context, the call is dropped if the edit is destroyed first.
    QTimer::singleShot(0, m_reason, [this] { m_reason->setFocus(); });
}

QCoro::Task<void> RejectReasonDialog::submit()
{
    if (isBusy() || isClosed() || !m_controller)
        co_return;
    // A blank reason: "驳回" does nothing.
    const QString reason = m_reason->toPlainText();
    // Trimming serves only this check; the reason is sent as typed, with its outer spaces and line
    // breaks.
    if (reason.trimmed().isEmpty())
        co_return;
    const SaveStep step = [this, reason] { return send(reason); };
    co_await runSave(step);
}

QCoro::Task<FormOutcome> RejectReasonDialog::send(QString reason)
{
    QPointer<RejectReasonDialog> self(this);
    QPointer<ReimbursementController> controller = m_controller;
    if (!controller)
        co_return FormOutcome::stay();
    const FinanceWriteAnswer answer = co_await controller->reject(m_claim, reason);
    // Same rule as in ReimburseDialog::send(): the await may outlive the dialog, and then only
    // local values may be used.
    if (!self)
        co_return FormOutcome::stay();
    co_return FormOutcome::ofWrite(answer);
}
