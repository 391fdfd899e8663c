/*
 * Builds the form for one manual money entry and sends it to the controller. The constructor wires
 * the type chips, the category suggestions, Enter in the amount and the save button; setType()
 * switches the type and refills the suggestions. submit() asks draft() for the entry, shows the
 * refusal if there is one, and otherwise hands send() to runSave() as the step to run. Type and
 * payment method live in m_type and m_method, while amount, category and notes are read from their
 * widgets when the draft is made.
 */
#include "cash_flow_dialog.h"

#include "app/state/finance/cash_flow_controller.h"
#include "erp_core/util/json_readers.h"
#include "erp_ui/components/erp_banner.h"
#include "erp_ui/components/erp_chip.h"
#include "erp_ui/components/erp_field.h"
#include "erp_ui/components/erp_money_edit.h"
#include "erp_ui/components/erp_text_label.h"
#include "erp_ui/layout/erp_flow_layout.h"
#include "erp_ui/tokens/erp_style.h"
#include "erp_ui/tokens/erp_text.h"
#include "erp_ui/tokens/erp_theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

CashFlowDialog::CashFlowDialog(CashFlowController *controller, QWidget *parent)
    : ErpDialogFrame(460 + 40, 720, 24, parent)
    , m_controller(controller)
{
    setObjectName(QStringLiteral("cashFlowDialog"));
    addHeader(nullptr, QStringLiteral("记一笔流水"));
    QVBoxLayout *col = addBody(QMargins(20, 12, 20, 16), true);
    banner()->setObjectName(QStringLiteral("cashFlowDialogError"));

    auto *types = new QHBoxLayout;
    types->setSpacing(8);
    m_expense = new ErpChip(QStringLiteral("支出"));
    m_expense->setObjectName(QStringLiteral("cashFlowTypeExpense"));
    m_income = new ErpChip(QStringLiteral("收入"));
    m_income->setObjectName(QStringLiteral("cashFlowTypeIncome"));
    for (ErpChip *chip : {m_expense, m_income}) {
        chip->setCheckable(true);
        chip->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        types->addWidget(chip, 1);
    }
    // clicked is not emitted by setChecked(), so setType() can set both chips without calling
    // itself again. A click on the chip already chosen has just unchecked it, and setType() checks
    // it again.
    connect(m_expense, &QAbstractButton::clicked, this, [this] { setType(QStringLiteral("expense")); });
    connect(m_income, &QAbstractButton::clicked, this, [this] { setType(QStringLiteral("income")); });
    col->addLayout(types);
    col->addSpacing(12);

    m_amount = new ErpMoneyEdit;
    m_amount->setObjectName(QStringLiteral("cashFlowAmount"));
    col->addWidget(new ErpField(QStringLiteral("金额"), m_amount));
    connect(m_amount, &QLineEdit::returnPressed, this, [this] { submit(); });
    col->addSpacing(12);

    m_category = new QLineEdit;
    m_category->setObjectName(QStringLiteral("cashFlowCategory"));
    m_category->setPlaceholderText(QStringLiteral("例如：房租"));
    col->addWidget(new ErpField(QStringLiteral("分类"), m_category, {.maxLength = 50}));
    col->addSpacing(6);
    m_suggestions = new QWidget;
    m_suggestions->setObjectName(QStringLiteral("cashFlowSuggestions"));
    auto *flow = new ErpFlowLayout(m_suggestions, 6, 6);
    flow->setContentsMargins(0, 0, 0, 0);
    col->addWidget(m_suggestions);
    col->addSpacing(12);

    auto *methodRow = new QHBoxLayout;
    methodRow->setSpacing(8);
    methodRow->addWidget(erpLabel(QStringLiteral("支付方式"), ErpText::caption(), ErpTheme::semantic().textMuted), 0,
                         Qt::AlignTop);
    m_methods = new ErpChipGroup(nullptr, 6);
    m_methods->setObjectName(QStringLiteral("cashFlowMethods"));
    for (const QString &label : cash_flow::paymentMethods())
        m_methods->addChip(label, label)->setObjectName(QStringLiteral("cashFlowMethod_") + label);
    m_methods->setDense(true);
    // No method at all is a valid choice: the chosen chip again clears it.
    m_methods->setAllowDeselect(true);
    m_methods->setValue(QVariant());
    // An invalid QVariant becomes an empty string here, the same value m_method starts with.
    connect(m_methods, &ErpChipGroup::chosen, this, [this](const QVariant &v) { m_method = v.toString(); });
    methodRow->addWidget(m_methods, 1);
    col->addLayout(methodRow);
    col->addSpacing(12);

    m_notes = new QPlainTextEdit;
    m_notes->setObjectName(QStringLiteral("cashFlowNotes"));
    m_notes->setTabChangesFocus(true);
    m_notes->setFixedHeight(2 * m_notes->fontMetrics().lineSpacing() + 18);
    col->addWidget(new ErpField(QStringLiteral("备注（选填）"), m_notes));

    ErpDialogButtons foot = addFoot(QStringLiteral("保存"), 16);
    foot.submit->setObjectName(QStringLiteral("cashFlowSave"));
    foot.cancel->setObjectName(QStringLiteral("cashFlowCancel"));
    erpSetButtonKind(foot.cancel, ErpButtonKind::text);
    connect(foot.submit, &QPushButton::clicked, this, [this] { submit(); });

    // m_type is already "expense", so nothing counts as changed; the suggestions are filled
    // because the row has no chips yet. It needs both chips and m_suggestions to exist.
    setType(m_type);
}

void CashFlowDialog::setType(const QString &type)
{
    if (isBusy())
        return;
    // Compared before the assignment below; after it the two would always be equal.
    const bool changed = type != m_type;
    m_type = type;
    m_expense->setChecked(type == QLatin1String("expense"));
    m_income->setChecked(type == QLatin1String("income"));
    banner()->clear();
    // A second click on the same type keeps the chips as they are.
    if (changed || m_suggestions->findChildren<ErpChip *>().isEmpty())
        fillSuggestions();
}

void CashFlowDialog::fillSuggestions()
{
    // Direct children only: a nested chip would be deleted with its parent and then once more
    // through this list. A suggestion's click only sets the category text, so no chip is deleted
    // inside its own handler.
    for (ErpChip *old : m_suggestions->findChildren<ErpChip *>(Qt::FindDirectChildrenOnly))
        delete old;
    int i = 0;
    for (const QString &s : cash_flow::suggestions(m_type)) {
        auto *chip = new ErpChip(s, ErpChip::Mode::action, m_suggestions);
        chip->setObjectName(QStringLiteral("cashFlowSuggestion%1").arg(i++));
        chip->setDense(true);
        // s is captured by value because the loop's reference ends with its pass; a tap replaces
        // whatever was typed.
        connect(chip, &QAbstractButton::clicked, this, [this, s] { m_category->setText(s); });
        m_suggestions->layout()->addWidget(chip);
    }
}

// Fields are checked from the top, so with amount and category both missing the message is about
// the amount.
std::variant<CashFlowDraft, QString> CashFlowDialog::draft() const
{
    const std::optional<double> amount = parseDecimalText(m_amount->text().trimmed());
    if (!amount || !std::isfinite(*amount) || !(*amount > 0))
        return QStringLiteral("请填写正确的金额（大于 0）");
    if (m_category->text().trimmed().isEmpty())
        return QStringLiteral("请填写或选择分类");
    CashFlowDraft d;
    d.type = m_type;
    d.amount = *amount;
    d.category = m_category->text().trimmed();
    d.paymentMethod = m_method;
    d.notes = m_notes->toPlainText().trimmed();
    return d;
}

QCoro::Task<void> CashFlowDialog::submit()
{
    // Enter and the save button both end here, so a second press during a save is dropped.
    if (isBusy() || isClosed() || !m_controller)
        co_return;
    const std::variant<CashFlowDraft, QString> got = draft();
    if (const QString *refusal = std::get_if<QString>(&got)) {
        showRefusal(*refusal);
        co_return;
    }
    const CashFlowDraft d = std::get<CashFlowDraft>(got);
    // The step owns a copy of the draft and does not refer to this coroutine's locals.
    const SaveStep step = [this, d] { return send(d); };
    co_await runSave(step);
}

// The draft is taken by value so that it lives in the coroutine across the wait.
QCoro::Task<FormOutcome> CashFlowDialog::send(CashFlowDraft draft)
{
    // The dialog or the controller may be deleted while the server answers, so both are held
    // weakly.
    QPointer<CashFlowDialog> self(this);
    QPointer<CashFlowController> controller = m_controller;
    if (!controller)
        co_return FormOutcome::stay();
    // Several of these arguments are plain strings in a different order from the draft's fields; a
    // swapped pair would still compile.
    const FinanceWriteAnswer answer =
        co_await controller->create(draft.category, draft.notes, draft.paymentMethod, draft.type, draft.amount);
    if (!self)
        co_return FormOutcome::stay();
    co_return FormOutcome::ofWrite(answer);
}
