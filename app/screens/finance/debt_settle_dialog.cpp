/*
 * Builds a form for one debt and turns its input into a settlement request. The constructor lays
 * out the debt's figures and the amount, method and remark inputs, and leads both the return key
 * and the confirm button to submit(). submit() checks the amount and hands send() to the base
 * class's runSave(); send() calls the controller and translates its answer into a FormOutcome. An
 * answer that leaves the outcome open sets m_outcomeUnknown, which bars further submits and makes
 * reject() close with its own code.
 */
#include "debt_settle_dialog.h"

#include "app/state/list/action_outcome.h"
#include "app/state/finance/debt_list_controller.h"
#include "erp_core/util/json_readers.h"
#include "erp_ui/components/erp_banner.h"
#include "erp_ui/components/erp_chip.h"
#include "erp_ui/components/erp_elided_label.h"
#include "erp_ui/components/erp_field.h"
#include "erp_ui/components/erp_money.h"
#include "erp_ui/components/erp_money_edit.h"
#include "erp_ui/components/erp_text_label.h"
#include "erp_ui/components/erp_tint_box.h"
#include "erp_ui/tokens/erp_icons.h"
#include "erp_ui/tokens/erp_style.h"
#include "erp_ui/tokens/erp_text.h"
#include "erp_ui/tokens/erp_theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace {
// QColor::fromRgba reads 0xAARRGGBB, so the leading FF makes these colours opaque; the pale tints
// are mixed from them where they are used.
const QColor kBrand = QColor::fromRgba(0xFF0E7C6B);
const QColor kAmber = QColor::fromRgba(0xFFB45309);
const QColor kRed = QColor::fromRgba(0xFFC62828);

QLabel *icon(const QString &name, const QColor &color, int size, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setPixmap(ErpIcons::pixmap(name, color, size, 2.0));
    label->setFixedSize(size, size);
    return label;
}

QString sideWord(bool receivable)
{
    return receivable ? QStringLiteral("收款") : QStringLiteral("付款");
}

// A label above its value; the emphasised one bold in amber, the others muted.
QWidget *keyValue(const QString &label, double value, bool strong, const QString &name, QWidget *parent)
{
    const ErpSemanticColors &c = ErpTheme::semantic();
    auto *w = new QWidget(parent);
    auto *col = new QVBoxLayout(w);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(2);
    col->addWidget(erpLabel(label, ErpText::caption(), c.textFaint, w));
    auto *v = erpLabel(ErpMoney::formatNumber(value), ErpText::mono(14).withWeight(strong ? 700 : 500),
                       strong ? kAmber : c.textMuted, w);
    // The name goes on the value's label, not on the container, so a lookup by name finds the
    // figure itself.
    v->setObjectName(name);
    col->addWidget(v);
    return w;
}
} // namespace

// The row is copied into m_row, so the dialog shows and checks the figures it was opened with even
// if the list is reloaded meanwhile. The controller is held through a QPointer because it may be
// gone before the dialog is.
DebtSettleDialog::DebtSettleDialog(const DebtRow &row, DebtListController *controller, QWidget *parent)
    : ErpDialogFrame(460, 720, 24, parent)
    , m_row(row)
    , m_controller(controller)
{
    setObjectName(QStringLiteral("debtSettleDialog"));
    const ErpSemanticColors &c = ErpTheme::semantic();
    const QString side = sideWord(m_row.isReceivable);

    auto *tile = new ErpTintBox(erpWithOpacity(kBrand, 0.10), ErpMetrics::smallRadius + 4);
    tile->setFixedSize(40, 40);
    auto *tileLayout = new QVBoxLayout(tile);
    tileLayout->setContentsMargins(0, 0, 0, 0);
    tileLayout->addWidget(icon(QStringLiteral("payments"), kBrand, 22, tile), 0, Qt::AlignCenter);
    addHeader(tile, QStringLiteral("登记") + side);

    QVBoxLayout *col = addBody(QMargins(20, 12, 20, 16), true);
    banner()->setObjectName(QStringLiteral("debtSettleError"));
    // The thin line of a payment on its way, over the form.
    m_busyLine = new QProgressBar;
    m_busyLine->setObjectName(QStringLiteral("debtSettleBusyLine"));
    // A range of 0 to 0 puts QProgressBar in its indeterminate state: a request has no measurable
    // progress.
    m_busyLine->setRange(0, 0);
    m_busyLine->setTextVisible(false);
    m_busyLine->setFixedHeight(2);
    m_busyLine->setVisible(false);
    col->insertWidget(0, m_busyLine);
    connect(this, &ErpDialogFrame::busyChanged, m_busyLine, &QWidget::setVisible);

    col->addWidget(summaryBox());
    col->addSpacing(12);

    if (m_row.isOverdue) {
        auto *overdue = new ErpBanner;
        overdue->setObjectName(QStringLiteral("debtSettleOverdue"));
        // Below one day the count is left out, so 0 gives no "0 天", while 3 gives "已逾期 3 天".
        overdue->showMessage(m_row.overdueDays < 1 ? QStringLiteral("该笔账款已逾期")
                                                   : QStringLiteral("该笔账款已逾期 %1 天").arg(m_row.overdueDays),
                             ErpBannerTone::danger, QStringLiteral("warning_amber"));
        overdue->setToneColors(ErpBannerTone::danger, kRed, erpWithOpacity(kRed, 0.08),
                               QStringLiteral("warning_amber"));
        overdue->setBorderOpacity(0.26);
        col->addWidget(overdue);
        col->addSpacing(12);
    }

    // The field starts on the whole remaining amount, so confirming untouched settles the debt in
    // full; a smaller figure makes a partial payment.
    m_amount = new ErpMoneyEdit(amountText(m_row.remainAmount));
    m_amount->setObjectName(QStringLiteral("debtSettleAmount"));
    // Digits, one point and two decimals: what follows a character that breaks the pattern goes with it.
    erpPrefixInput(m_amount, QRegularExpression(QStringLiteral("[0-9]*\\.?[0-9]{0,2}")));
    auto *amountRow = new QWidget;
    auto *amountLayout = new QHBoxLayout(amountRow);
    amountLayout->setContentsMargins(0, 0, 0, 0);
    amountLayout->setSpacing(6);
    amountLayout->addWidget(m_amount, 1);
    // With nothing left to settle the button is not built and m_all stays null, which is why the
    // busyChanged handler below tests it.
    if (m_row.remainAmount > 0) {
        m_all = erpButton(QStringLiteral("全部"), QString(), ErpButtonKind::text, amountRow);
        m_all->setObjectName(QStringLiteral("debtSettleAll"));
        connect(m_all, &QPushButton::clicked, this, [this] { m_amount->setText(amountText(m_row.remainAmount)); });
        amountLayout->addWidget(m_all);
    }
    auto *amountField = new ErpField(
        side + QStringLiteral("金额"), amountRow,
        {.note = QStringLiteral("可结金额 %1，支持部分结清").arg(ErpMoney::formatNumber(m_row.remainAmount))});
    col->addWidget(amountField);
    // submit() is a coroutine that starts running at the call, and dropping its task does not stop
    // it. The return key meets the same checks as the confirm button.
    connect(m_amount, &QLineEdit::returnPressed, this, [this] { submit(); });
    col->addSpacing(12);

    m_methods = new ErpChipGroup;
    m_methods->setObjectName(QStringLiteral("debtSettleMethods"));
    for (const auto &[code, label] : paymentMethods())
        m_methods->addChip(label, code)->setObjectName(QStringLiteral("debtSettleMethod_") + code);
    // Set before the signal is connected, from the member's default "cash", so chips and m_method
    // agree from the start.
    m_methods->setValue(m_method);
    // The chosen chip stays chosen: one method is always sent.
    connect(m_methods, &ErpChipGroup::chosen, this, [this](const QVariant &v) {
        if (v.isValid())
            m_method = v.toString();
    });
    col->addWidget(new ErpField(QStringLiteral("支付方式"), m_methods));
    col->addSpacing(12);

    m_remark = new QPlainTextEdit;
    m_remark->setObjectName(QStringLiteral("debtSettleRemark"));
    m_remark->setPlaceholderText(QStringLiteral("备注（选填，例如：客户先付一半）"));
    // Without this, Tab would insert a tab character into the remark instead of moving on to the
    // next control.
    m_remark->setTabChangesFocus(true);
    m_remark->setFixedHeight(2 * m_remark->fontMetrics().lineSpacing() + 18);
    m_counter = erpLabel(QStringLiteral("0/%1").arg(remarkLimit), ErpText::micro(), c.textFaint);
    m_counter->setObjectName(QStringLiteral("debtSettleRemarkCounter"));
    m_counter->setAlignment(Qt::AlignRight);
    // QPlainTextEdit has no length limit of its own, so an overlong text is cut after the change.
    // Pasting 30 characters into 190 gives 220, and the last 20 of the whole text go, wherever the
    // paste was made. The size counts UTF-16 units, so an emoji outside the basic plane counts as
    // two.
    connect(m_remark, &QPlainTextEdit::textChanged, this, [this] {
        QString text = m_remark->toPlainText();
        if (text.size() > remarkLimit) {
            text.truncate(remarkLimit);
            // setPlainText() would fire textChanged again and re-enter this handler. It also puts
            // the cursor at the start, hence the move to the end.
            const QSignalBlocker block(m_remark);
            m_remark->setPlainText(text);
            m_remark->moveCursor(QTextCursor::End);
        }
        // Counts the text after the cut, so it does not read more than the limit.
        m_counter->setText(QStringLiteral("%1/%2").arg(text.size()).arg(remarkLimit));
    });
    col->addWidget(m_remark);
    col->addWidget(m_counter);

    ErpDialogButtons foot = addFoot(QStringLiteral("确认") + side, 16);
    foot.submit->setObjectName(QStringLiteral("debtSettleSubmit"));
    foot.cancel->setObjectName(QStringLiteral("debtSettleCancel"));
    erpSetButtonKind(foot.cancel, ErpButtonKind::text);
    connect(foot.submit, &QPushButton::clicked, this, [this] { submit(); });
    connect(this, &ErpDialogFrame::busyChanged, this, [this](bool busy) {
        if (m_all)
            m_all->setEnabled(!busy);
    });
    // Runs once control is back in the event loop, after construction. m_amount is the context
    // object, so the call is dropped if the field is destroyed first. Selecting all lets typing
    // replace the suggested amount.
    QTimer::singleShot(0, m_amount, [this] {
        m_amount->setFocus();
        m_amount->selectAll();
    });
}

// Lays out the read-only figures from m_row, the three amounts sharing the width equally through
// stretch 1. An empty party name gets a placeholder, while an empty document number leaves its
// label out.
QWidget *DebtSettleDialog::summaryBox()
{
    const ErpThemeData &theme = ErpTheme::current();
    const ErpSemanticColors &c = theme.semantic;
    auto *box = new ErpTintBox(c.panelColor, ErpMetrics::smallRadius + 4);
    box->setObjectName(QStringLiteral("debtSettleSummary"));
    box->setBorder(c.borderColor);
    auto *col = new QVBoxLayout(box);
    col->setContentsMargins(14, 12, 14, 12);
    col->setSpacing(10);

    auto *head = new QHBoxLayout;
    head->setSpacing(8);
    head->addWidget(icon(QStringLiteral("person_outline"), c.textMuted, 18, box));
    auto *party = new ErpElidedLabel(m_row.partyName.isEmpty() ? QStringLiteral("未知往来单位") : m_row.partyName, box);
    party->setObjectName(QStringLiteral("debtSettleParty"));
    party->setFont(ErpText::bodySmall().withWeight(600).font());
    head->addWidget(party, 1);
    if (!m_row.docNo.isEmpty()) {
        auto *doc = erpLabel(m_row.docNo, ErpText::mono(11), c.textFaint, box);
        doc->setObjectName(QStringLiteral("debtSettleDocNo"));
        head->addWidget(doc);
    }
    col->addLayout(head);

    auto *figures = new QHBoxLayout;
    figures->setSpacing(12);
    figures->addWidget(keyValue(QStringLiteral("欠款"), m_row.amount, false, QStringLiteral("debtSettleOwed"), box), 1);
    figures->addWidget(keyValue(m_row.isReceivable ? QStringLiteral("已收") : QStringLiteral("已付"), m_row.paidAmount,
                                false, QStringLiteral("debtSettlePaid"), box),
                       1);
    figures->addWidget(
        keyValue(QStringLiteral("待结"), m_row.remainAmount, true, QStringLiteral("debtSettleRemain"), box), 1);
    col->addLayout(figures);
    return box;
}

QString DebtSettleDialog::amountText(double amount)
{
    // The 1e15 bound keeps the cast well inside qint64 and in the range where a double holds whole
    // numbers exactly; isfinite() keeps infinity and NaN away from the cast.
    if (std::isfinite(amount) && amount == std::floor(amount) && std::abs(amount) < 1e15)
        return QString::number(qint64(amount));
    // QString::number writes no group separators, so a positive amount fits the field's pattern of
    // digits and one point.
    return QString::number(amount, 'f', 2);
}

QList<QPair<QString, QString>> DebtSettleDialog::paymentMethods()
{
    // The code is what send() passes on and the label is what the chip shows. The default of
    // m_method has to be among these codes for a chip to be chosen at opening.
    return {{QStringLiteral("cash"), QStringLiteral("现金")},
            {QStringLiteral("wechat"), QStringLiteral("微信")},
            {QStringLiteral("alipay"), QStringLiteral("支付宝")},
            {QStringLiteral("bank"), QStringLiteral("银行转账")},
            {QStringLiteral("other"), QStringLiteral("其他")}};
}

void DebtSettleDialog::reject()
{
    // After a payment of unknown outcome, any way out tells the page to read the list again.
    if (m_outcomeUnknown && !isBusy() && !isClosed()) {
        done(outcomeUnknownCode);
        return;
    }
    // A plain cancel, and an attempt to leave while busy or already closed, are left to the base
    // class.
    ErpDialogFrame::reject();
}

QCoro::Task<void> DebtSettleDialog::submit()
{
    // The m_outcomeUnknown test also covers the return key in the amount field, which does not
    // pass through the confirm button; a second request could register the payment twice.
    if (isBusy() || isClosed() || m_outcomeUnknown || !m_controller)
        co_return;
    const std::optional<double> amount = parseDecimalText(m_amount->text().trimmed());
    // Written as !(x > 0) so that NaN, which fails every ordered comparison, is refused along with
    // zero and negative amounts.
    if (!amount || !(*amount > 0)) {
        showRefusal(QStringLiteral("请输入大于 0 的金额"));
        co_return;
    }
    // In whole cents: 100.01 against 100 is within the cent allowed, 100.02 is not.
    if (std::llround(*amount * 100) > std::llround(m_row.remainAmount * 100) + 1) {
        showRefusal(QStringLiteral("金额不能超过待结 ") + ErpMoney::formatNumber(m_row.remainAmount));
        co_return;
    }
    const double value = *amount;
    // The step captures the checked amount, so later edits of the field do not change what is
    // sent. The method and remark are read when send() runs.
    const SaveStep step = [this, value] { return send(value); };
    co_await runSave(step);
}

QCoro::Task<FormOutcome> DebtSettleDialog::send(double amount)
{
    // The dialog can be destroyed while the request is under way. After the await no member may be
    // touched until this pointer has been tested.
    QPointer<DebtSettleDialog> self(this);
    QPointer<DebtListController> controller = m_controller;
    if (!controller)
        co_return FormOutcome::stay();
    const ApiResult result = co_await controller->settle(m_row.id, m_method, m_remark->toPlainText(), amount);
    if (!self)
        co_return FormOutcome::stay();
    // Only an error with an open outcome locks the form. Other refusals go through
    // FormOutcome::of() with m_outcomeUnknown still false, so the input can be corrected and sent
    // again.
    if (!result.ok() && result.error->outcomeUnknown()) {
        // Nothing in the dialog clears this flag: from here on submit() returns at once and
        // reject() answers with outcomeUnknownCode.
        m_outcomeUnknown = true;
        setSubmitBlocked(true);
        co_return FormOutcome(
            FormSubmitError{outcomeUnknownMessage(*result.error, QStringLiteral("关闭后将重新读取账款列表"))});
    }
    co_return FormOutcome::of(result);
}
