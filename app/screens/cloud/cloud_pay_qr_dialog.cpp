/*
 * Shows an order's payment code and waits for the payment to arrive. The constructor builds two
 * stacked faces, the code and the confirmation, and queues poll(), which awaits the status poll
 * with the shared Timing. A paid answer leads to showPaid() and, after a short delay, to accept().
 * Closing the dialog stops the status poll, and poll() checks after each wait that the dialog
 * still exists and is open.
 */
#include "cloud_pay_qr_dialog.h"

#include "app/screens/list/qr_code_view.h"
#include "app/state/cloud/cloud_pay_status_poll.h"
#include "erp_core/util/coro_util.h"
#include "erp_ui/components/erp_money.h"
#include "erp_ui/components/erp_text_label.h"
#include "erp_ui/components/erp_tint_box.h"
#include "erp_ui/tokens/erp_icons.h"
#include "erp_ui/tokens/erp_style.h"
#include "erp_ui/tokens/erp_text.h"
#include "erp_ui/tokens/erp_theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {
// One Timing for the whole process, made on first use. It is handed out by reference so that
// setTiming() can write it, while timing() gives callers a copy.
CloudPayQrDialog::Timing &timingSlot()
{
    static CloudPayQrDialog::Timing t;
    return t;
}
} // namespace

CloudPayQrDialog::Timing CloudPayQrDialog::timing()
{
    return timingSlot();
}

// Reaches dialogs whose poll() has not begun; a running one keeps the copy it took at its start.
void CloudPayQrDialog::setTiming(Timing timing)
{
    timingSlot() = timing;
}

CloudPayQrDialog::CloudPayQrDialog(ErpApiClient &api, qint64 orderId, QString qr, QString orderNo, double amount,
                                   QWidget *parent)
    : ErpDialogFrame(380 + 40, 640, 24, parent)
    , m_status(new CloudPayStatusPoll(api, orderId, this))
{
    setObjectName(QStringLiteral("cloudPayQrDialog"));
    const ErpThemeData &th = ErpTheme::current();
    const ErpSemanticColors &sem = th.semantic;
    m_icon = new QLabel;
    m_icon->setPixmap(ErpIcons::pixmap(QStringLiteral("qr_code_2"), sem.textMuted, 22, 2.0));
    addHeader(m_icon, QStringLiteral("扫码支付"));
    QVBoxLayout *col = addBody(QMargins(20, 12, 20, 12), true);
    col->setSpacing(6);
    auto *no = erpLabel(orderNo, ErpText::caption(), sem.textFaint);
    no->setObjectName(QStringLiteral("cloudPayOrderNo"));
    no->setAlignment(Qt::AlignHCenter);
    col->addWidget(no);
    auto *money = new ErpMoney(amount, 28, 700);
    money->setObjectName(QStringLiteral("cloudPayAmount"));
    col->addWidget(money, 0, Qt::AlignHCenter);
    col->addSpacing(8);

    // The first face added is the one a QStackedWidget shows, so the code must go in before the
    // confirmation. The stack's size hint covers both faces, so changing over does not alter it.
    m_faces = new QStackedWidget;
    auto *codeFace = new QWidget;
    auto *code = new QVBoxLayout(codeFace);
    code->setContentsMargins(0, 0, 0, 0);
    code->setSpacing(8);
    // White whatever the theme's colours are, with a 12 px margin inside, as scanners need a light
    // edge around a code.
    auto *box = new ErpTintBox(Qt::white, 8);
    box->setBorder(th.outline);
    auto *boxLayout = new QVBoxLayout(box);
    boxLayout->setContentsMargins(12, 12, 12, 12);
    m_qr = new QrCodeView;
    m_qr->setObjectName(QStringLiteral("cloudPayQr"));
    m_qr->setFailureText(QStringLiteral("收款码无法显示，请稍后重试"));
    m_qr->setCode(qr);
    boxLayout->addWidget(m_qr, 0, Qt::AlignCenter);
    code->addWidget(box, 0, Qt::AlignHCenter);
    auto *hint = erpLabel(QStringLiteral("请用微信扫码完成支付，付款后自动确认"), ErpText::caption(), sem.textMuted);
    hint->setObjectName(QStringLiteral("cloudPayHint"));
    hint->setAlignment(Qt::AlignHCenter);
    code->addWidget(hint);
    m_faces->addWidget(codeFace);

    m_doneFace = new QWidget;
    m_doneFace->setObjectName(QStringLiteral("cloudPayDone"));
    auto *done = new QVBoxLayout(m_doneFace);
    done->setSpacing(8);
    auto *check = new QLabel(m_doneFace);
    check->setPixmap(ErpIcons::pixmap(ErpIconName::checkCircle, sem.successColor, 72, 2.0));
    check->setAlignment(Qt::AlignCenter);
    done->addStretch(1);
    done->addWidget(check);
    auto *doneText = erpLabel(QStringLiteral("支付已完成"), ErpText::titleSmall(), th.text, m_doneFace);
    doneText->setAlignment(Qt::AlignCenter);
    done->addWidget(doneText);
    done->addStretch(1);
    m_faces->addWidget(m_doneFace);
    col->addWidget(m_faces);

    auto *foot = new QWidget;
    auto *row = new QHBoxLayout(foot);
    row->setContentsMargins(16, 12, 16, 16);
    row->addStretch(1);
    m_close = erpButton(QStringLiteral("稍后支付"), QString(), ErpButtonKind::outlined, foot);
    m_close->setObjectName(QStringLiteral("cloudPayClose"));
    // The button always ends in reject(), even after the payment; accept() comes from poll()
    // alone.
    connect(m_close, &QPushButton::clicked, this, &QDialog::reject);
    row->addWidget(m_close);
    rootLayout()->addWidget(foot);

    // A closed code asks no more, whatever the poll awaits.
    connect(this, &QDialog::finished, m_status, &CloudPayStatusPoll::stop);
    // Polls from its creation, shown or not yet.
    QTimer::singleShot(0, this, [this] { poll(); });
}

int CloudPayQrDialog::attempts() const
{
    return m_status->attempts();
}

bool CloudPayQrDialog::isPolling() const
{
    return m_status->isPolling();
}

// With the default Timing the pauses add up to about 150 × 2 s = 300 s, so an unpaid code is
// watched for some five minutes plus the time of the requests.
QCoro::Task<void> CloudPayQrDialog::poll()
{
    // The dialog may be deleted while the coroutine waits. self is tested before isClosed(), which
    // needs a living object.
    QPointer<CloudPayQrDialog> self(this);
    const Timing t = timing();
    const bool paid = co_await m_status->run(t.pollInterval, t.maxAttempts);
    // Closed, or the last attempt: the code stays for the user to close.
    if (!self || isClosed() || !paid)
        co_return;
    showPaid();
    // Leaves the confirmation on view for a moment. The user may press "关闭" meanwhile, so the
    // state is checked again and a closed dialog is not accepted on top.
    co_await erpSleep(t.closeDelay);
    if (self && !isClosed())
        accept();
}

// Changes the look and the flag but does not close; poll() does that after the delay.
void CloudPayQrDialog::showPaid()
{
    m_paid = true;
    m_icon->setPixmap(ErpIcons::pixmap(ErpIconName::checkCircle, ErpTheme::semantic().successColor, 22, 2.0));
    titleLabel()->setText(QStringLiteral("支付成功"));
    m_faces->setCurrentWidget(m_doneFace);
    m_close->setText(QStringLiteral("关闭"));
}
