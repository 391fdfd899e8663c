/*
 * Holds the two forms that start and end a shift through the ShiftController. In both, submit()
 * checks the amounts and stores them in members; runSave() of the dialog frame then calls send(),
 * which awaits the controller and turns its answer into a FormOutcome for the frame. The request
 * runs as a coroutine, so the controller or the dialog can disappear while it waits; QPointers to
 * both let send() notice this before it goes on.
 */
#include "pos_shift_dialogs.h"

#include "app/state/pos/pos_ops_controllers.h"
#include "erp_ui/components/erp_banner.h"
#include "erp_ui/components/erp_busy_ring.h"
#include "erp_ui/components/erp_field.h"
#include "erp_ui/components/erp_money.h"
#include "erp_ui/components/erp_money_edit.h"
#include "erp_ui/components/erp_text_label.h"
#include "erp_ui/components/erp_tint_box.h"
#include "erp_ui/tokens/erp_text.h"
#include "erp_ui/tokens/erp_theme.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
const QString kBadAmount = QStringLiteral("请输入有效金额，例如 100 或 100.50");

ErpMoneyEdit *moneyEdit(const QString &text, const QString &name, QWidget *parent)
{
    auto *edit = new ErpMoneyEdit(text, parent);
    edit->setObjectName(name);
    return edit;
}

// The amount of a field, or its refusal shown under it.
std::optional<double> readAmount(ErpField *field, ErpMoneyEdit *edit)
{
    const std::optional<double> amount = edit->amount();
    // An amount that reads passes nullopt, so a refusal left by an earlier try does not stay under
    // a corrected field.
    field->setError(amount ? std::nullopt : std::optional<QString>(kBadAmount));
    return amount;
}

// The controller answers with a text when it failed and with nothing when it succeeded, so an
// empty optional means saved.
FormOutcome outcomeOf(const std::optional<QString> &failure)
{
    return failure ? FormOutcome(FormSubmitError{*failure}) : FormOutcome::saved();
}
} // namespace

OpenShiftDialog::OpenShiftDialog(ShiftController &controller, const QList<StockWarehouseOption> &warehouses,
                                 QWidget *parent)
    : ErpDialogFrame(420, 560, 24, parent)
    , m_controller(&controller)
{
    setObjectName(QStringLiteral("posShiftOpenDialog"));
    const ErpSemanticColors &c = ErpTheme::semantic();
    addHeader(nullptr, QStringLiteral("开班"));
    QVBoxLayout *body = addBody(QMargins(20, 16, 20, 16), true);
    banner()->setObjectName(QStringLiteral("posShiftOpenBanner"));

    m_warehouse = new QComboBox(this);
    m_warehouse->setObjectName(QStringLiteral("posShiftOpenWarehouse"));
    m_warehouse->setMinimumHeight(ErpMetrics::fieldHeight);
    // Keeps a long warehouse name from widening the dialog: the box is sized for 8 characters plus
    // an icon, not for its longest entry, and the open list cuts names off at the right.
    m_warehouse->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_warehouse->setMinimumContentsLength(8);
    m_warehouse->view()->setTextElideMode(Qt::ElideRight);
    for (const StockWarehouseOption &w : warehouses)
        m_warehouse->addItem(w.name, w.id);
    m_warehouse->setCurrentIndex(warehouses.isEmpty() ? -1 : 0);
    body->addWidget(new ErpField(QStringLiteral("收银仓库"), m_warehouse, {.label = ErpFieldLabel::body}));
    body->addSpacing(10);

    QLabel *note = erpLabel(QStringLiteral("填写抽屉里现有的备用金，交班时用来核对现金是否对得上。"),
                            ErpText::micro().withWeight(400), c.textFaint, this);
    note->setWordWrap(true);
    body->addWidget(note);
    body->addSpacing(10);

    const QList<std::pair<QString, QString>> fields{
        {QStringLiteral("现金"), QStringLiteral("posShiftOpenCash")},
        {QStringLiteral("微信余额"), QStringLiteral("posShiftOpenWechat")},
        {QStringLiteral("支付宝余额"), QStringLiteral("posShiftOpenAlipay")}};
    for (const auto &[label, name] : fields) {
        ErpMoneyEdit *edit = moneyEdit(QStringLiteral("0"), name, this);
        auto *field = new ErpField(label, edit);
        field->errorLabel()->setObjectName(name + QStringLiteral("Error"));
        body->addWidget(field);
        body->addSpacing(8);
        // Position carries the meaning from here on: send() passes entries 0, 1 and 2 to
        // openShift() by index, so the field list above cannot be reordered alone.
        m_amounts.append({field, edit});
    }
    body->addStretch(1);

    const ErpDialogButtons foot = addFoot(QStringLiteral("确认开班"), 20);
    foot.cancel->setObjectName(QStringLiteral("posShiftOpenCancel"));
    foot.submit->setObjectName(QStringLiteral("posShiftOpenSubmit"));
    connect(foot.submit, &QPushButton::clicked, this, [this] { submit(); });
}

qint64 OpenShiftDialog::warehouseId() const
{
    const QVariant id = m_warehouse->currentData();
    return id.isValid() ? id.toLongLong() : 0;
}

std::optional<QList<double>> OpenShiftDialog::readAmounts() const
{
    QList<double> values;
    bool readable = true;
    // Goes through the whole list even after one field has failed, so every bad amount is marked
    // in one go. With 100, an unreadable text and 5 the values become 100, 0, 5, but readable is
    // false and nothing is returned, so the filler 0 is not sent.
    for (const auto &[field, edit] : m_amounts) {
        const std::optional<double> v = readAmount(field, edit);
        readable = readable && v.has_value();
        values.append(v.value_or(0));
    }
    if (!readable)
        return std::nullopt;
    return values;
}

QCoro::Task<void> OpenShiftDialog::submit()
{
    if (isBusy())
        co_return;
    const std::optional<QList<double>> values = readAmounts();
    if (!values)
        co_return;
    // Stored before runSave() because send() takes no arguments; it holds what was checked, not
    // what the fields may contain later.
    m_sent = *values;
    co_await runSave([this] { return send(); });
}

QCoro::Task<FormOutcome> OpenShiftDialog::send()
{
    QPointer<OpenShiftDialog> self(this);
    // The controller is a child of the page, so this pointer is null once the page is gone; the
    // form then says so instead of calling into it.
    if (!m_controller)
        co_return FormOutcome::failed(QStringLiteral("交接班页面已关闭"));
    const std::optional<QString> failure =
        co_await m_controller->openShift(warehouseId(), m_sent.value(0), m_sent.value(1), m_sent.value(2));
    // The dialog may have been deleted during the wait; self is a local and can still be asked,
    // while a member cannot.
    if (!self)
        co_return FormOutcome::stay();
    co_return outcomeOf(failure);
}

// The shift is read here only and not kept: the summary and the prefilled amounts show it as it
// was when the dialog opened, whatever a later load brings.
CloseShiftDialog::CloseShiftDialog(ShiftController &controller, const StaffShift &shift, QWidget *parent)
    : ErpDialogFrame(440, 640, 24, parent)
    , m_controller(&controller)
{
    setObjectName(QStringLiteral("posShiftCloseDialog"));
    const ErpSemanticColors &c = ErpTheme::semantic();
    addHeader(nullptr, QStringLiteral("交班"));
    QVBoxLayout *body = addBody(QMargins(20, 16, 20, 16), true);
    banner()->setObjectName(QStringLiteral("posShiftCloseBanner"));

    auto *summary = new ErpTintBox(c.infoBg, 6, this);
    summary->setObjectName(QStringLiteral("posShiftCloseSummary"));
    auto *lines = new QVBoxLayout(summary);
    lines->setContentsMargins(12, 10, 12, 10);
    lines->setSpacing(4);
    lines->addWidget(erpLabel(QStringLiteral("本班概况"), ErpText::micro().withWeight(400), c.textFaint, summary));
    QLabel *sales = erpLabel(QString::number(shift.effectiveSalesCount()) + QStringLiteral(" 单 · 销售 ") +
                                 ErpMoney::formatNumber(shift.effectiveSalesAmount()),
                             ErpText::bodySmall().withWeight(600), ErpTheme::current().text, summary);
    sales->setObjectName(QStringLiteral("posShiftCloseSales"));
    lines->addWidget(sales);
    QLabel *takings = erpLabel(QStringLiteral("应收现金 ") + ErpMoney::formatNumber(shift.totalCash) +
                                   QStringLiteral(" · 线上 ") + ErpMoney::formatNumber(shift.onlineTakings()),
                               ErpText::micro().withWeight(400), c.textMuted, summary);
    takings->setObjectName(QStringLiteral("posShiftCloseTakings"));
    lines->addWidget(takings);
    body->addWidget(summary);
    body->addSpacing(14);

    m_cash = moneyEdit(ErpMoneyEdit::plainText(shift.totalCash), QStringLiteral("posShiftCloseCash"), this);
    m_cashField =
        new ErpField(QStringLiteral("实点现金"), m_cash, {.note = QStringLiteral("抽屉里实际清点出的现金金额")});
    m_cashField->errorLabel()->setObjectName(QStringLiteral("posShiftCloseCashError"));
    body->addWidget(m_cashField);
    body->addSpacing(8);
    m_online = moneyEdit(ErpMoneyEdit::plainText(shift.onlineTakings()), QStringLiteral("posShiftCloseOnline"), this);
    m_onlineField = new ErpField(QStringLiteral("线上实收"), m_online);
    m_onlineField->errorLabel()->setObjectName(QStringLiteral("posShiftCloseOnlineError"));
    body->addWidget(m_onlineField);
    body->addSpacing(8);

    m_notes = new QPlainTextEdit(this);
    m_notes->setObjectName(QStringLiteral("posShiftCloseNotes"));
    m_notes->setFont(ErpText::bodySmall().font());
    m_notes->setTabChangesFocus(true);
    // Room for two lines of text plus 20 pixels; with a line spacing of 18 that is 2 * 18 + 20 =
    // 56. The font must be set before, since the metrics come from it.
    m_notes->setFixedHeight(2 * m_notes->fontMetrics().lineSpacing() + 20);
    body->addWidget(new ErpField(QStringLiteral("交班备注（钱不对时写明原因）"), m_notes));
    body->addStretch(1);

    const ErpDialogButtons foot = addFoot(QStringLiteral("确认交班"), 20);
    foot.cancel->setObjectName(QStringLiteral("posShiftCloseCancel"));
    foot.submit->setObjectName(QStringLiteral("posShiftCloseSubmit"));
    m_submit = foot.submit;
    connect(foot.submit, &QPushButton::clicked, this, [this] { submit(); });
}

QCoro::Task<void> CloseShiftDialog::submit()
{
    if (isBusy() || m_closeUnsettled)
        co_return;
    const std::optional<double> cash = readAmount(m_cashField, m_cash);
    const std::optional<double> online = readAmount(m_onlineField, m_online);
    if (!cash || !online)
        co_return;
    m_sentCash = *cash;
    m_sentOnline = *online;
    QPointer<CloseShiftDialog> self(this);
    co_await runSave([this] { return send(); });
    // send() sets the flag while runSave() runs, so it can be looked at only now. The button then
    // goes off, and the test at the top of submit() refuses any other call.
    if (self && m_closeUnsettled)
        m_submit->setEnabled(false);
}

QCoro::Task<FormOutcome> CloseShiftDialog::send()
{
    QPointer<CloseShiftDialog> self(this);
    if (!m_controller)
        co_return FormOutcome::failed(QStringLiteral("交接班页面已关闭"));
    const std::optional<QString> failure =
        co_await m_controller->closeShift(m_sentCash, m_sentOnline, m_notes->toPlainText().trimmed());
    if (!self)
        co_return FormOutcome::stay();
    // A failure whose outcome is unknown may hide a close that did go through, so it is not passed
    // on at once. The controller is tested again because it may have gone during the wait.
    if (failure && m_controller && m_controller->lastSaveUnknown()) {
        // The outcome is known only from the state read after it: closed there is closed; a state that did not
        // read offers the close again to nobody.
        const bool statusRead = m_controller->statusLoaded() && !m_controller->error();
        if (statusRead && !m_controller->status().hasOpenShift)
            co_return FormOutcome::saved();
        // Three cases: the state read and no shift is open, which counted as saved above; it read
        // and the shift is still open, so the flag is false and the user may try again; it did not
        // read, so the flag is true and submit() stops at its first test. The last two still
        // return the failure.
        m_closeUnsettled = !statusRead;
    }
    co_return outcomeOf(failure);
}
