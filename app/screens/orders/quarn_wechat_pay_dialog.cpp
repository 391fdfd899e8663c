/*
 * Takes one WeChat payment, either by charging the code on the customer's phone or by showing a QR
 * order and polling it, and gives the caller the outcome or a charge still in doubt. collect()
 * builds the dialog and waits; submitCode() and createQr() start a charge, poll(),
 * settleUncertain() and recheck() chase its result, and a paid answer from any of them ends in
 * finish(). The money state is in m_charging (request running), m_uncertain (result unknown),
 * m_pending (QR order) and m_unclosed (that order could not be closed). While m_uncertain or
 * m_unclosed is set, no new charge starts. The dialog can vanish during a co_await, so the
 * coroutines test a QPointer to it before they touch members again.
 */
#include "quarn_wechat_pay_dialog.h"

#include "app/screens/list/qr_code_view.h"

#include "erp_core/api/erp_api_client.h"
#include "erp_core/util/coro_util.h"
#include "erp_core/util/erp_log.h"
#include "erp_core/util/number_text.h"
#include "erp_ui/components/erp_banner.h"
#include "erp_ui/components/erp_busy_ring.h"
#include "erp_ui/components/erp_dialog_await.h"
#include "erp_ui/components/erp_field.h"
#include "erp_ui/components/erp_segmented_button.h"
#include "erp_ui/components/erp_text_label.h"
#include "erp_ui/components/erp_tint_box.h"
#include "erp_ui/tokens/erp_icons.h"
#include "erp_ui/tokens/erp_style.h"
#include "erp_ui/tokens/erp_text.h"
#include "erp_ui/tokens/erp_theme.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {
QuarnWechatPayDialog::Timing g_timing;

// Names a state for the log. The switch has no default, so a compiler can warn about a state added
// later; a value outside the enum still ends up as "unknown".
const char *payStateName(WechatPayState state)
{
    switch (state) {
    case WechatPayState::waiting: return "waiting";
    case WechatPayState::paid: return "paid";
    case WechatPayState::failed: return "failed";
    case WechatPayState::closed: return "closed";
    case WechatPayState::unknown: break;
    }
    return "unknown";
}

// Shown when a new charge is refused because an earlier one may have been paid, and at once when
// such a charge is carried in from an earlier dialog.
const QString kUnsettled = QStringLiteral("上一笔扣款的结果还未核实，请先点「重新核实」，确认顾客未付款后再收款");

QString amountText(double amount)
{
    return QStringLiteral("¥") + fixedText(amount, 2);
}
} // namespace

QuarnWechatPayDialog::Timing QuarnWechatPayDialog::timing()
{
    return g_timing;
}

// The timing is shared by all dialogs. A dialog reads the poll interval when it is built, again
// when a QR order starts, and before each wait in settleUncertain(), so a change does not reach a
// timer already running.
void QuarnWechatPayDialog::setTiming(Timing timing)
{
    g_timing = timing;
}

QuarnWechatPayDialog::QuarnWechatPayDialog(ErpApiClient &api, QString description, double amount,
                                           QuarnWechatPayMode mode, QWidget *parent)
    : ErpDialogFrame(448, 760, 24, parent)
    , m_pay(api)
    , m_description(std::move(description))
    , m_amount(amount)
    , m_mode(mode)
    , m_wantMode(mode)
    , m_leftBehind(std::make_shared<std::optional<QuarnWechatPayUnsettled>>())
    , m_poll(new QTimer(this))
{
    setObjectName(QStringLiteral("wechatPayDialog"));
    m_poll->setObjectName(QStringLiteral("wechatPayPoll"));
    m_poll->setInterval(g_timing.pollInterval);
    connect(m_poll, &QTimer::timeout, this, [this] { poll(); });
    buildUi();
    // Must follow buildUi(), because redraw() uses the widgets made there.
    redraw();
    // Put off to the event loop because the dialog is not on screen yet; with this as the context,
    // the call is dropped if the dialog is destroyed first.
    if (m_mode == QuarnWechatPayMode::customerScan)
        QTimer::singleShot(0, this, [this] { focusCode(); });
}

// collect() shares m_leftBehind and reads it when the dialog was destroyed during its wait, for
// example along with its parent widget. The value has to be stored here, while the members that
// unsettled() looks at still exist.
QuarnWechatPayDialog::~QuarnWechatPayDialog()
{
    // A charge running or unsettled is handed on, not dropped with the dialog.
    *m_leftBehind = unsettled();
    // Going with its opener: the order must not stay open on the server. The call outlives the dialog.
    if (m_pending)
        m_pay.closeNative(*m_pending);
}

// Runs one payment from opening to result. Pass in the unsettled charge of the previous call, if
// there was one, and keep the one returned: after a cancel or a destroyed dialog it is the record
// that money may have been taken.
QCoro::Task<QuarnWechatPayCollection> QuarnWechatPayDialog::collect(QWidget *context, ErpApiClient &api,
                                                                    QString description, double amount,
                                                                    std::optional<QuarnWechatPayUnsettled> carried)
{
    QPointer<QuarnWechatPayDialog> dialog(
        new QuarnWechatPayDialog(api, std::move(description), amount, QuarnWechatPayMode::customerScan, context));
    if (carried)
        dialog->carry(*carried);
    // Copied before the wait, since the dialog may be gone afterwards and its members with it.
    const std::shared_ptr<std::optional<QuarnWechatPayUnsettled>> leftBehind = dialog->m_leftBehind;
    co_await erpAwaitDialog(dialog);
    QuarnWechatPayCollection out;
    if (dialog) {
        out.outcome = dialog->outcome();
        out.unsettled = dialog->unsettled();
        dialog->deleteLater();
    } else {
        out.unsettled = *leftBehind;
    }
    co_return out;
}

// Puts a charge from an earlier dialog back into the state it had there: a QR order returns as
// pending and unclosed, a scanned charge as uncertain. Either one blocks new charges until
// recheck() settles it.
void QuarnWechatPayDialog::carry(const QuarnWechatPayUnsettled &carried)
{
    if (carried.qrOrder) {
        m_pending = carried.outTradeNo;
        m_unclosed = true;
    } else {
        m_uncertain = carried.outTradeNo;
        // Kept apart from m_amount, because the order total may have changed since that charge: 80
        // may be in doubt while this dialog collects 95.
        m_uncertainAmount = carried.amount;
    }
    showError(kUnsettled);
    redraw();
    // The check starts from the event loop, so that collect() is already waiting on the dialog
    // when a paid answer closes it.
    QTimer::singleShot(0, this, [this] { recheck(); });
}

// Reports the one charge whose money may have moved without a known result. A QR order counts only
// once closing it has failed; before that the dialog can still close it, so there is nothing to
// hand on.
std::optional<QuarnWechatPayUnsettled> QuarnWechatPayDialog::unsettled() const
{
    if (m_charging)
        return QuarnWechatPayUnsettled{*m_charging, m_amount, false};
    if (m_uncertain)
        return QuarnWechatPayUnsettled{*m_uncertain, m_uncertainAmount, false};
    if (m_pending && m_unclosed)
        return QuarnWechatPayUnsettled{*m_pending, m_amount, true};
    return std::nullopt;
}

// Publishes the number of the unsettled charge under this dialog's key, or an empty list when
// there is none. redraw() calls it, so a change to the charge fields takes effect here with the
// next redraw.
void QuarnWechatPayDialog::holdCharges()
{
    QStringList numbers;
    if (const auto open = unsettled())
        numbers << open->outTradeNo;
    WechatPendingCharges::set(this, numbers);
}

void QuarnWechatPayDialog::buildUi()
{
    const ErpThemeData &theme = ErpTheme::current();
    const ErpSemanticColors &c = theme.semantic;

    auto *icon = new QLabel;
    icon->setPixmap(ErpIcons::pixmap(QStringLiteral("qr_code_scanner"), ErpTheme::brand(), 22, devicePixelRatioF()));
    addHeader(icon, QStringLiteral("微信收款"));
    auto *amount = erpLabel(amountText(m_amount), ErpText::money(theme.text, 20, 700), theme.text);
    amount->setObjectName(QStringLiteral("wechatPayAmount"));
    setHeaderTrailing(amount);

    QVBoxLayout *body = addBody(QMargins(24, 16, 24, 16), true);
    banner()->setObjectName(QStringLiteral("wechatPayError"));

    m_modes = new ErpSegmentedButton;
    m_modes->setObjectName(QStringLiteral("wechatPayMode"));
    m_modes->addSegment(QStringLiteral("扫顾客码"), int(QuarnWechatPayMode::customerScan),
                        ErpIcons::icon(QStringLiteral("qr_code_scanner"), theme.primary));
    m_modes->addSegment(QStringLiteral("出示二维码"), int(QuarnWechatPayMode::merchantQr),
                        ErpIcons::icon(QStringLiteral("qr_code_2"), theme.primary));
    // Set before the signal is connected, so the initial selection does not run setMode().
    m_modes->setSelectedValue(int(m_mode));
    connect(m_modes, &ErpSegmentedButton::selectionChanged, this,
            [this](const QVariant &v) { setMode(QuarnWechatPayMode(v.toInt())); });
    body->addWidget(m_modes);
    body->addSpacing(12);

    m_panels = new QStackedWidget;
    // redraw() picks the panels by index: 0 is the scan panel, 1 the QR panel. Keep this order.
    m_panels->addWidget(buildScanPanel());
    m_panels->addWidget(buildQrPanel());
    body->addWidget(m_panels);

    m_statusRow = new QWidget;
    auto *statusRow = new QHBoxLayout(m_statusRow);
    statusRow->setContentsMargins(0, 12, 0, 0);
    statusRow->setSpacing(8);
    statusRow->addWidget(new ErpBusyRing(14, 2, theme.primary), 0, Qt::AlignVCenter);
    m_status = erpLabel(QString(), ErpText::caption(), theme.onSurfaceVariant);
    m_status->setObjectName(QStringLiteral("wechatPayStatus"));
    m_status->setWordWrap(true);
    statusRow->addWidget(m_status, 1);
    m_statusRow->hide();
    body->addWidget(m_statusRow);
    body->addStretch(1);
    Q_UNUSED(c);

    // The foot's submit button serves as the re-check button here; it does not accept the dialog.
    // redraw() changes its text and hides it when there is nothing to check.
    const ErpDialogButtons foot = erpAddDialogFoot(rootLayout(), this, QStringLiteral("我已收到款"), 20);
    foot.cancel->setObjectName(QStringLiteral("wechatPayCancel"));
    connect(foot.cancel, &QPushButton::clicked, this, &QuarnWechatPayDialog::reject);
    m_recheck = foot.submit;
    m_recheck->setObjectName(QStringLiteral("wechatPayRecheck"));
    erpSetButtonKind(m_recheck, ErpButtonKind::outlined);
    connect(m_recheck, &QPushButton::clicked, this, [this] { recheck(); });
    // The frame disables "取消" and the close button while a request runs; the re-check is this dialog's own.
    adoptButtons(ErpDialogButtons{foot.cancel, nullptr, nullptr});
}

QWidget *QuarnWechatPayDialog::buildScanPanel()
{
    const ErpThemeData &theme = ErpTheme::current();
    auto *panel = new QWidget;
    auto *col = new QVBoxLayout(panel);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(12);
    auto *note = erpLabel(QStringLiteral("用扫码枪扫顾客手机上的微信付款码，或在下方手动输入"), ErpText::caption(),
                          theme.onSurfaceVariant);
    note->setWordWrap(true);
    col->addWidget(note);

    m_code = new QLineEdit;
    m_code->setObjectName(QStringLiteral("wechatPayCode"));
    m_code->setPlaceholderText(QStringLiteral("18 位数字，以 10~15 开头"));
    m_code->setFont(ErpText::mono(16).font());
    m_code->setInputMethodHints(Qt::ImhDigitsOnly);
    m_code->setMinimumHeight(ErpMetrics::buttonHeight + 4);
    m_code->addAction(ErpIcons::icon(QStringLiteral("qr_code_scanner"), theme.onSurfaceVariant),
                      QLineEdit::LeadingPosition);
    QAction *hide = m_code->addAction(ErpIcons::icon(QStringLiteral("keyboard_hide"), theme.onSurfaceVariant),
                                      QLineEdit::TrailingPosition);
    hide->setToolTip(QStringLiteral("收起键盘"));
    connect(hide, &QAction::triggered, m_code, [this] { m_code->clearFocus(); });
    // A scanner types the 18 characters and then Enter: the change submits first, and the Enter then finds the
    // dialog busy.
    connect(m_code, &QLineEdit::textEdited, this, [this](const QString &text) {
        // textEdited reports typing and pasting but not clear(), so emptying the field after a
        // failed charge does not submit again. Spaces at the ends are not counted.
        if (text.trimmed().size() >= kCodeLength)
            submitCode();
    });
    connect(m_code, &QLineEdit::returnPressed, this, [this] { submitCode(); });
    col->addWidget(new ErpField(QStringLiteral("顾客付款码"), m_code,
                                {.note = QStringLiteral("用扫码枪扫描，或点下方按钮手动输入")}));

    m_confirm = erpButton(QStringLiteral("确认收款"), QStringLiteral("check_circle"), ErpButtonKind::filled);
    m_confirm->setObjectName(QStringLiteral("wechatPayConfirm"));
    connect(m_confirm, &QPushButton::clicked, this, [this] { submitCode(); });
    col->addWidget(m_confirm);
    return panel;
}

QWidget *QuarnWechatPayDialog::buildQrPanel()
{
    const ErpThemeData &theme = ErpTheme::current();
    auto *panel = new QWidget;
    auto *col = new QVBoxLayout(panel);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(12);

    m_qrIdle = new QWidget;
    auto *idle = new QVBoxLayout(m_qrIdle);
    idle->setContentsMargins(0, 0, 0, 0);
    idle->setSpacing(12);
    auto *note = erpLabel(QStringLiteral("生成后请让顾客用微信「扫一扫」付款，收到款项才会自动继续开单"),
                          ErpText::caption(), theme.onSurfaceVariant);
    note->setWordWrap(true);
    idle->addWidget(note);
    m_createQr = erpButton(QStringLiteral("生成收款二维码"), QStringLiteral("qr_code_2"), ErpButtonKind::filled);
    m_createQr->setObjectName(QStringLiteral("wechatPayCreateQr"));
    connect(m_createQr, &QPushButton::clicked, this, [this] { createQr(); });
    idle->addWidget(m_createQr);
    col->addWidget(m_qrIdle);

    m_qrShown = new QWidget;
    auto *shown = new QVBoxLayout(m_qrShown);
    shown->setContentsMargins(0, 0, 0, 0);
    shown->setSpacing(8);
    auto *box = new ErpTintBox(Qt::white, 8);
    box->setBorder(theme.outline);
    auto *boxLayout = new QVBoxLayout(box);
    boxLayout->setContentsMargins(12, 12, 12, 12);
    m_qrView = new QrCodeView;
    m_qrView->setFailureText(QStringLiteral("二维码无法显示，请改用扫码枪收款"));
    m_qrView->setObjectName(QStringLiteral("wechatPayQr"));
    boxLayout->addWidget(m_qrView, 0, Qt::AlignCenter);
    shown->addWidget(box, 0, Qt::AlignHCenter);
    m_countdown = erpLabel(QString(), ErpText::caption(), theme.onSurfaceVariant);
    m_countdown->setObjectName(QStringLiteral("wechatPayCountdown"));
    m_countdown->setAlignment(Qt::AlignCenter);
    shown->addWidget(m_countdown);
    col->addWidget(m_qrShown);
    return panel;
}

QString QuarnWechatPayDialog::errorText() const
{
    return banner()->text();
}

// Asks isHidden() and not isVisible(), because a child also counts as not visible while its dialog
// is not shown.
QString QuarnWechatPayDialog::statusText() const
{
    return m_statusRow->isHidden() ? QString() : m_status->text();
}

// Brings the widgets in line with the state fields and can be called at any time after buildUi().
// Code that changes the mode, the QR code, the countdown or a charge field calls it afterwards,
// directly or through setWorking().
void QuarnWechatPayDialog::redraw()
{
    const bool scan = m_mode == QuarnWechatPayMode::customerScan;
    m_panels->setCurrentIndex(scan ? 0 : 1);
    // Only the current panel asks for room.
    for (int i = 0; i < m_panels->count(); ++i)
        m_panels->widget(i)->setSizePolicy(
            QSizePolicy::Preferred, i == m_panels->currentIndex() ? QSizePolicy::Preferred : QSizePolicy::Ignored);
    m_code->setEnabled(!m_working);
    m_confirm->setEnabled(!m_working);
    m_createQr->setEnabled(!m_working);
    // The code, not the order, decides which half shows: an order that came back without a code
    // leaves the create button on screen, so the user can try again.
    m_qrIdle->setVisible(!m_qr);
    m_qrShown->setVisible(m_qr.has_value());
    m_qrView->setCode(m_qr);
    m_countdown->setText(QStringLiteral("二维码 %1 秒后失效 · 顾客付款后自动完成").arg(m_secondsLeft));
    // The re-check is offered for a shown QR order, and for a charge whose outcome is not known yet.
    const bool qrRecheck = !scan && m_pending;
    const bool unsettledNow = m_uncertain || m_unclosed;
    m_recheck->setText(unsettledNow ? QStringLiteral("重新核实") : QStringLiteral("我已收到款"));
    m_recheck->setVisible(qrRecheck || unsettledNow);
    m_recheck->setEnabled(!m_working);
    m_panels->updateGeometry();
    holdCharges();
    if (isVisible())
        fitToContent();
}

// Marks a request as running or done. m_working is what keeps submitCode(), createQr(), recheck()
// and reject() from starting while another request is out. An empty status locks the dialog
// without showing the status row.
void QuarnWechatPayDialog::setWorking(bool working, const QString &status)
{
    m_working = working;
    setBusy(working);
    m_status->setText(working ? status : QString());
    m_statusRow->setVisible(working && !status.isEmpty());
    redraw();
}

void QuarnWechatPayDialog::showError(const QString &text)
{
    banner()->showMessage(text);
}

void QuarnWechatPayDialog::focusCode()
{
    if (m_mode == QuarnWechatPayMode::customerScan && m_code->isEnabled() && !isClosed())
        m_code->setFocus(Qt::OtherFocusReason);
}

void QuarnWechatPayDialog::stopPolling()
{
    m_poll->stop();
}

// The single exit for a paid charge. The outcome has to be stored before accept(), since collect()
// reads it once the dialog is done.
void QuarnWechatPayDialog::finish(const QuarnWechatPayOutcome &outcome)
{
    // The first paid answer closes the dialog; any later one finds it closed.
    if (isClosed())
        return;
    stopPolling();
    m_outcome = outcome;
    // With the charge paid, nothing may remain that unsettled() would report, and the destructor
    // would ask the server to close an order still in m_pending.
    m_pending.reset();
    m_uncertain.reset();
    m_unclosed = false;
    m_charging.reset();
    holdCharges();
    m_working = false;
    setBusy(false);
    accept();
}

// Records the wish and lets switchMode() carry it out. If a switch is already waiting for an order
// to close, its loop picks up the new wish, so two switches do not run at once.
void QuarnWechatPayDialog::setMode(QuarnWechatPayMode mode)
{
    m_wantMode = mode;
    m_modes->setSelectedValue(int(mode));
    if (!m_switching)
        switchMode();
}

QCoro::Task<void> QuarnWechatPayDialog::switchMode()
{
    QPointer<QuarnWechatPayDialog> self(this);
    m_switching = true;
    // Each pass closes what the mode left open; a choice made meanwhile is taken up by the next pass.
    while (m_wantMode != m_mode) {
        // The order being closed is no longer watched.
        stopPolling();
        if (m_pending) {
            const Closing closing = co_await closePending();
            if (!self || closing == Closing::gone)
                co_return;
            if (closing == Closing::open) {
                // The order stays, and so does its mode, until it is closed or found paid.
                m_wantMode = m_mode;
                m_modes->setSelectedValue(int(m_mode));
                break;
            }
        }
        stopPolling();
        m_mode = m_wantMode;
        // Dropped even when the user has come back to the same mode. Going from QR to scan and
        // back while the order closes ends in QR mode again, but the old code belongs to a closed
        // order, so a new one has to be made.
        m_qr.reset();
        m_pending.reset();
        m_secondsLeft = 0;
        showError(QString());
        m_status->clear();
        m_statusRow->hide();
        redraw();
        if (m_mode == QuarnWechatPayMode::customerScan)
            focusCode();
    }
    m_switching = false;
}

QCoro::Task<void> QuarnWechatPayDialog::submitCode()
{
    if (m_working || isClosed())
        co_return;
    // Charging now could make the customer pay twice, so the earlier charge has to be settled
    // first.
    if (m_uncertain || m_unclosed) {
        showError(kUnsettled);
        co_return;
    }
    const QString code = m_code->text().trimmed();
    if (code.isEmpty()) {
        showError(QStringLiteral("请先扫描或输入顾客付款码"));
        co_return;
    }
    QPointer<QuarnWechatPayDialog> self(this);
    showError(QString());
    // The number is made before the charge goes, so that a charge still running is known by it.
    m_charging = WechatPayApi::newOutTradeNo();
    // This also redraws, which publishes the number just put in m_charging before the request is
    // sent.
    setWorking(true, QStringLiteral("正在向微信请求扣款，请让顾客确认支付…"));
    const WechatPayResult r = co_await m_pay.micropay(code, m_description, m_amount, *m_charging);
    if (!self || isClosed())
        co_return;
    m_charging.reset();
    if (r.state == WechatPayState::paid) {
        finish({r.outTradeNo, r.transactionId});
        co_return;
    }
    // Waiting is handled like unknown: neither answer says that the customer was not charged.
    const bool uncertain = r.state == WechatPayState::unknown || r.state == WechatPayState::waiting;
    if (uncertain) {
        // The customer may have been charged, or may be paying: find out before anything else can be charged.
        m_uncertain = r.outTradeNo;
        m_uncertainAmount = m_amount;
        setWorking(true, QStringLiteral("扣款结果未知，正在向微信核实…"));
        const bool settled = co_await settleUncertain();
        if (!self || isClosed())
            co_return;
        setWorking(false);
        // Still in doubt: settleUncertain() has already shown why, and m_uncertain stays set, so
        // the re-check button appears and further charges are refused.
        if (!settled)
            co_return;
    }
    // Must come before focusCode(), which skips the field while it is disabled.
    setWorking(false);
    showError(uncertain ? QStringLiteral("未查询到这笔扣款，请让顾客重新出示付款码")
                        : r.message.value_or(QStringLiteral("收款未成功，请让顾客重新出示付款码")));
    m_code->clear();
    focusCode();
}

// Asks WeChat about the charge in m_uncertain until there is an answer to act on. True means it
// was closed unpaid and a new charge may start. False means either that it was paid and the dialog
// has closed, or that it is still in doubt, so callers test isClosed() before they go on.
QCoro::Task<bool> QuarnWechatPayDialog::settleUncertain()
{
    QPointer<QuarnWechatPayDialog> self(this);
    // Copied because finish() clears m_uncertain, while the number is needed across the waits.
    const QString number = m_uncertain.value_or(QString());
    for (int check = 1;; ++check) {
        const WechatPayResult r = co_await m_pay.resync(number);
        if (!self || isClosed())
            co_return false;
        if (r.state == WechatPayState::paid) {
            finish({number, r.transactionId});
            co_return false;
        }
        if (r.state == WechatPayState::closed) {
            m_uncertain.reset();
            co_return true;
        }
        // A failed query proves nothing about the payment, so m_uncertain stays and the decision
        // is left to a later re-check.
        if (r.state == WechatPayState::unknown) {
            showError(QStringLiteral("扣款结果未知（") + r.message.value_or(QString()) +
                      QStringLiteral("）。顾客可能已经付款，请点「重新核实」确认后再决定是否重新收款"));
            co_return false;
        }
        // Still in progress: the customer may be entering the password.
        if (check >= kInProgressChecks) {
            // The limit counts queries, not pauses: with a limit of 3 there would be three queries
            // and two pauses before giving up.
            showError(
                QStringLiteral("顾客仍在支付中，扣款结果未定。请稍后点「重新核实」，确认结果后再决定是否重新收款"));
            co_return false;
        }
        setWorking(true, QStringLiteral("顾客正在支付（如输入密码），正在等待微信返回结果…"));
        co_await erpSleep(g_timing.pollInterval);
        if (!self || isClosed())
            co_return false;
    }
}

QCoro::Task<void> QuarnWechatPayDialog::createQr()
{
    if (m_working || isClosed())
        co_return;
    if (m_uncertain || m_unclosed) {
        showError(kUnsettled);
        co_return;
    }
    QPointer<QuarnWechatPayDialog> self(this);
    showError(QString());
    setWorking(true, QStringLiteral("正在生成收款二维码…"));
    // One order at a time: one left without a code is closed before the next is made.
    if (m_pending) {
        const Closing closing = co_await closePending();
        if (!self || closing == Closing::gone)
            co_return;
        if (closing == Closing::open) {
            setWorking(false);
            co_return;
        }
        m_pending.reset();
    }
    const WechatPayResult r = co_await m_pay.native(m_description, m_amount);
    if (!self || isClosed())
        co_return;
    // Unlocks the dialog before the answer is sorted out, so each of the returns below leaves the
    // buttons usable.
    setWorking(false);
    if (r.state == WechatPayState::failed) {
        showError(r.message.value_or(QStringLiteral("生成二维码失败")));
        co_return;
    }
    if (m_mode != QuarnWechatPayMode::merchantQr) {
        // The mode changed while the order was made: nothing shows it, so it must not stay open.
        m_pay.closeNative(r.outTradeNo);
        co_return;
    }
    m_pending = r.outTradeNo;
    m_qr = r.qr;
    m_secondsLeft = kQrSeconds;
    // The order exists on the server although nobody can scan it. It stays in m_pending, unpolled,
    // so that the re-check, a mode switch, a cancel or the next createQr() can still deal with it.
    if (!m_qr) {
        showError(QStringLiteral("服务端未返回二维码，请改用扫码枪收款"));
        redraw();
        co_return;
    }
    redraw();
    stopPolling();
    m_poll->setInterval(g_timing.pollInterval);
    m_poll->start();
}

// One timer tick for a shown QR order. While time is left it counts down and asks whether the
// order was paid; on the first tick after the countdown has run out it closes the order.
QCoro::Task<void> QuarnWechatPayDialog::poll()
{
    if (isClosed()) {
        stopPolling();
        co_return;
    }
    QPointer<QuarnWechatPayDialog> self(this);
    if (m_secondsLeft > 0) {
        // Time is counted in ticks, not read from a clock. If a tick stood for 3 seconds and 3
        // were left, this tick would show 0 and still query, and the next one would expire the
        // code.
        m_secondsLeft -= kSecondsPerPoll;
        redraw();
        if (!m_pending)
            co_return;
        // The countdown goes on while a slow query is out, but a second query is not stacked on
        // top of it.
        if (m_querying)
            co_return;
        const QString number = *m_pending;
        m_querying = true;
        const WechatPayResult r = co_await m_pay.queryNative(number);
        if (!self)
            co_return;
        qCDebug(lcErpPayment) << "WeChat QR query answered" << payStateName(r.state) << "with" << m_secondsLeft
                              << "s left";
        // Cleared before the check below; an early return with the flag still set would stop all
        // further queries.
        m_querying = false;
        // An answer about an order that is no longer the pending one changes nothing.
        if (isClosed() || m_pending != number)
            co_return;
        if (r.state == WechatPayState::paid) {
            finish({number, r.transactionId});
        } else if (r.state == WechatPayState::closed) {
            stopPolling();
            m_pending.reset();
            m_qr.reset();
            showError(r.message.value_or(QStringLiteral("订单已关闭")));
            redraw();
        }
        co_return;
    }
    // An expired code may already be on the customer's phone, so the order is closed on the server
    // before the screen says it has expired. If it was paid at the last moment, closePending()
    // finds that out and finishes the dialog.
    stopPolling();
    const Closing closing = co_await closePending();
    if (!self || closing != Closing::closed)
        co_return;
    m_pending.reset();
    m_qr.reset();
    showError(QStringLiteral("二维码已过期"));
    redraw();
}

// Closes the pending QR order and says what became of it. "closed" also covers having no order,
// and leaves m_pending for the caller to clear. "open" means it may still be paid, with m_unclosed
// set and the message shown. "gone" means the dialog was destroyed or has closed, perhaps as paid,
// and the caller must stop.
QCoro::Task<QuarnWechatPayDialog::Closing> QuarnWechatPayDialog::closePending()
{
    if (!m_pending)
        co_return Closing::closed;
    QPointer<QuarnWechatPayDialog> self(this);
    const QString number = *m_pending;
    const bool closed = co_await m_pay.closeNative(number);
    if (!self || isClosed())
        co_return Closing::gone;
    if (!closed) {
        // Not closed: it may have been paid just now.
        const WechatPayResult r = co_await m_pay.queryNative(number);
        if (!self || isClosed())
            co_return Closing::gone;
        if (r.state == WechatPayState::paid) {
            finish({number, r.transactionId});
            co_return Closing::gone;
        }
        // Neither closed nor paid, or not known: the customer may still pay it.
        if (r.state != WechatPayState::closed || r.errorKind) {
            stopPolling();
            m_unclosed = true;
            showError(QStringLiteral("收款订单未能关闭，顾客仍可能付款。请点「重新核实」确认后再继续"));
            redraw();
            co_return Closing::open;
        }
    }
    // An earlier failure to close is settled now; the redraw withdraws the published number and
    // the re-check wording.
    if (m_unclosed) {
        m_unclosed = false;
        redraw();
    }
    co_return Closing::closed;
}

// Settles whatever is in doubt, in order of weight: a charge with unknown result, then a QR order
// that would not close, and last an ordinary shown order, which is just looked up and left open if
// unpaid.
QCoro::Task<void> QuarnWechatPayDialog::recheck()
{
    if (m_working || isClosed())
        co_return;
    QPointer<QuarnWechatPayDialog> self(this);
    if (m_uncertain) {
        setWorking(true, QStringLiteral("正在向微信核实扣款…"));
        const bool settled = co_await settleUncertain();
        if (!self || isClosed())
            co_return;
        setWorking(false);
        if (settled) {
            showError(QStringLiteral("未查询到这笔扣款，可以重新收款"));
            m_code->clear();
            focusCode();
        }
        co_return;
    }
    if (m_unclosed) {
        // Closing it again settles it: closed, or found paid.
        setWorking(true, QStringLiteral("正在向微信核实收款订单…"));
        const Closing closing = co_await closePending();
        if (!self || closing == Closing::gone)
            co_return;
        setWorking(false);
        if (closing == Closing::closed) {
            stopPolling();
            m_pending.reset();
            m_qr.reset();
            showError(QStringLiteral("收款订单已关闭，顾客未付款，可以重新收款"));
            redraw();
        }
        co_return;
    }
    if (!m_pending)
        co_return;
    const QString number = *m_pending;
    // No status text is given, so the buttons lock without the status row appearing. The poll
    // timer keeps running and may find the payment first; the isClosed() test after the wait
    // covers that.
    setWorking(true);
    const WechatPayResult r = co_await m_pay.resync(number);
    if (!self || isClosed())
        co_return;
    setWorking(false);
    if (r.state == WechatPayState::paid) {
        finish({number, r.transactionId});
        co_return;
    }
    showError(QStringLiteral("仍未查询到支付记录，请让顾客确认是否扣款成功"));
}

// Leaving is refused while a request runs, and a second press is ignored while cancel() is still
// asking or closing. The dialog really closes at the end of cancel().
void QuarnWechatPayDialog::reject()
{
    if (m_working || m_cancelling || isClosed())
        return;
    cancel();
}

QCoro::Task<void> QuarnWechatPayDialog::cancel()
{
    QPointer<QuarnWechatPayDialog> self(this);
    m_cancelling = true;
    // Leaving after this question does not forget the charge: m_uncertain stays set, so collect()
    // still returns it to the opener.
    if (m_uncertain) {
        auto *ask = new ErpConfirmDialog(
            QStringLiteral("扣款结果未知"),
            QStringLiteral("上一笔扣款的结果还未核实，顾客可能已经付款。关闭后这笔收款不会记到单据上，仍要关闭吗？"),
            QStringLiteral("仍要关闭"), this);
        ask->setObjectName(QStringLiteral("wechatPayLeaveUnsettled"));
        const bool leave = co_await erpAskAccepted(ask);
        if (!self)
            co_return;
        if (!leave || isClosed()) {
            m_cancelling = false;
            co_return;
        }
    }
    stopPolling();
    // Read before closePending(), which sets m_unclosed itself when it fails. It tells a first
    // failure, which keeps the dialog open with a message, from a repeated one, where the user may
    // choose to leave. A QR order carried in from an earlier dialog counts as repeated from the
    // start.
    const bool wasUnclosed = m_unclosed;
    const Closing closing = co_await closePending();
    if (!self)
        co_return;
    if (closing == Closing::gone || isClosed()) {
        m_cancelling = false;
        co_return;
    }
    if (closing == Closing::open) {
        // Said with "重新核实" the first time; asked again, the user may leave it to the opener.
        bool leave = false;
        if (wasUnclosed) {
            auto *ask = new ErpConfirmDialog(
                QStringLiteral("收款订单未能关闭"),
                QStringLiteral("这笔收款订单未能关闭，顾客仍可能付款。关闭后再次收款时会先核实这笔订单，仍要关闭吗？"),
                QStringLiteral("仍要关闭"), this);
            ask->setObjectName(QStringLiteral("wechatPayLeaveUnclosed"));
            leave = co_await erpAskAccepted(ask);
            if (!self)
                co_return;
        }
        // Polling stays off after a refused cancel; the order is then followed up through the
        // re-check button.
        if (!leave || isClosed()) {
            m_cancelling = false;
            co_return;
        }
    }
    m_cancelling = false;
    stopPolling();
    // An order left open is the opener's to check; the dialog going must not close it behind its back.
    if (!m_unclosed)
        m_pending.reset();
    // Calls the base class directly, since this class's own reject() would start cancel() again.
    ErpDialogFrame::reject();
}
