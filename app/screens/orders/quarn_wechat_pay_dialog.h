#pragma once

#include "erp_core/api/wechat_pay_api.h"
#include "erp_ui/components/erp_dialog_frame.h"

#include <QCoroTask>
#include <QPointer>
#include <QString>

#include <chrono>
#include <memory>
#include <optional>

class ErpApiClient;
class ErpBusyRing;
class ErpSegmentedButton;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QTimer;
class QrCodeView;

// How the payment is collected: the customer's payment code scanned (or typed) at the till, or a QR code of the
// merchant's that the customer scans.
enum class QuarnWechatPayMode { customerScan, merchantQr };

// A payment collected: the merchant order number it was made under and WeChat's id of it, when reported.
struct QuarnWechatPayOutcome {
    QString outTradeNo;
    std::optional<QString> transactionId;
    bool operator==(const QuarnWechatPayOutcome &) const = default;
};

// A charge whose outcome was not settled when its dialog closed (a code charge not known to be paid or not, or a QR
// order the server would not close). Its opener keeps it, and the next dialog checks it before anything else.
struct QuarnWechatPayUnsettled {
    QString outTradeNo;
    double amount = 0;
    bool qrOrder = false;
    bool operator==(const QuarnWechatPayUnsettled &) const = default;
};

// What a dialog answers: the payment collected, if any, and the charge it leaves unsettled, if any.
struct QuarnWechatPayCollection {
    std::optional<QuarnWechatPayOutcome> outcome;
    std::optional<QuarnWechatPayUnsettled> unsettled;
};

// "微信收款": collects one payment of a fixed amount through the suite's server, by the customer's payment code
// or by a QR code that is polled until it is paid, closed or expired. It closes once, with the outcome of the
// first answer that reads as paid, or without one when the user cancels.
//
// At most one QR order is pending at a time, and none is left behind: a new order, an expiry, a change of mode,
// "取消" and the dialog going away each close the pending one on the server. An order the server refuses to
// close is asked for once more, so that a payment made at that moment is kept; one that is neither closed nor
// paid keeps the dialog open with "重新核实". A charge whose outcome is unknown (time-out, lost connection) or
// still in progress (the customer entering the password) is checked again before any new charge can be made;
// only a definite end (paid, or ended unpaid) settles it. What is left unsettled when the dialog closes or goes
// is handed to the opener (collect's answer), and the dialog names it to WechatPendingCharges meanwhile.
//
//   const auto paid = co_await QuarnWechatPayDialog::collect(this, api, QStringLiteral("商品消费"), 99.5);
class QuarnWechatPayDialog : public ErpDialogFrame
{
    Q_OBJECT
public:
    // The poll interval of a shown QR code. Tests shorten it through setTiming; the product never does.
    struct Timing {
        std::chrono::milliseconds pollInterval{2000};
    };
    static Timing timing();
    static void setTiming(Timing timing);
    // The seconds a QR code is shown, and the seconds one poll takes off them.
    static constexpr int kQrSeconds = 300;
    static constexpr int kSecondsPerPoll = 2;
    // A payment code of this many characters submits itself.
    static constexpr int kCodeLength = 18;

    QuarnWechatPayDialog(ErpApiClient &api, QString description, double amount,
                         QuarnWechatPayMode mode = QuarnWechatPayMode::customerScan, QWidget *parent = nullptr);
    ~QuarnWechatPayDialog() override;

    // The checks of a charge still in progress before it is left unsettled (a minute at the poll interval).
    static constexpr int kInProgressChecks = 30;

    // Shows the dialog over context, checking carried first; answers the payment collected, and what is left
    // unsettled. A carried charge found paid is the payment (of the carried amount).
    static QCoro::Task<QuarnWechatPayCollection> collect(QWidget *context, ErpApiClient &api, QString description,
                                                         double amount,
                                                         std::optional<QuarnWechatPayUnsettled> carried = {});

    // A charge an earlier dialog left unsettled: checked when the dialog opens, and no new charge until it ends.
    void carry(const QuarnWechatPayUnsettled &carried);
    // The charge running, or left unsettled, now.
    std::optional<QuarnWechatPayUnsettled> unsettled() const;

    std::optional<QuarnWechatPayOutcome> outcome() const { return m_outcome; }
    double amount() const { return m_amount; }
    QuarnWechatPayMode mode() const { return m_mode; }
    int secondsLeft() const { return m_secondsLeft; }
    // A status query of the pending order is awaiting its answer.
    bool isQuerying() const { return m_querying; }
    std::optional<QString> pendingOrder() const { return m_pending; }
    std::optional<QString> qrCode() const { return m_qr; }
    // A charge whose outcome is still unknown: no new charge until it has been checked.
    std::optional<QString> uncertainCharge() const { return m_uncertain; }
    // The pending QR order could not be closed, and was not found paid.
    bool pendingUnclosed() const { return m_unclosed; }
    bool isWorking() const { return m_working; }
    QString errorText() const;
    QString statusText() const;

    void setMode(QuarnWechatPayMode mode);
    // "取消": closes the pending order, then the dialog without a payment.
    void reject() override;

private:
    void buildUi();
    QWidget *buildScanPanel();
    QWidget *buildQrPanel();
    void redraw();
    void setWorking(bool working, const QString &status = {});
    void showError(const QString &text);
    void finish(const QuarnWechatPayOutcome &outcome);
    void stopPolling();
    void focusCode();

    QCoro::Task<void> submitCode();
    QCoro::Task<void> createQr();
    QCoro::Task<void> poll();
    QCoro::Task<void> recheck();
    QCoro::Task<void> cancel();
    QCoro::Task<void> switchMode();
    enum class Closing { closed, open, gone };
    // Closes the pending order on the server: closed (or none pending); open when the server would not close it
    // and it was not found paid or closed (said, with "重新核实"); gone when the dialog closed meanwhile (the
    // order turned out to be paid, or the dialog went).
    QCoro::Task<Closing> closePending();
    // Asks about a charge whose outcome is unknown until it has ended (checking again at the poll interval while
    // it is in progress, for a bounded time): answers true when it ended unpaid (a new charge may be made);
    // false when it was paid (the dialog closed with it), is still open or unknown, or the dialog went.
    QCoro::Task<bool> settleUncertain();
    void holdCharges();

    WechatPayApi m_pay;
    QString m_description;
    double m_amount;
    QuarnWechatPayMode m_mode;
    QuarnWechatPayMode m_wantMode;
    bool m_switching = false;
    int m_secondsLeft = 0;
    bool m_working = false;
    bool m_cancelling = false;
    // One status query at a time: a slow answer must not pile queries up behind it.
    bool m_querying = false;
    std::optional<QString> m_pending;
    std::optional<QString> m_qr;
    std::optional<QString> m_uncertain;
    double m_uncertainAmount = 0;
    bool m_unclosed = false;
    std::optional<QString> m_charging;
    std::optional<QuarnWechatPayOutcome> m_outcome;
    // Where the dialog leaves what is unsettled when it goes: collect reads it after the dialog.
    std::shared_ptr<std::optional<QuarnWechatPayUnsettled>> m_leftBehind;

    QTimer *m_poll;
    ErpSegmentedButton *m_modes = nullptr;
    QStackedWidget *m_panels = nullptr;
    QLineEdit *m_code = nullptr;
    QPushButton *m_confirm = nullptr;
    QWidget *m_qrIdle = nullptr;
    QWidget *m_qrShown = nullptr;
    QPushButton *m_createQr = nullptr;
    QrCodeView *m_qrView = nullptr;
    QLabel *m_countdown = nullptr;
    QWidget *m_statusRow = nullptr;
    QLabel *m_status = nullptr;
    QPushButton *m_recheck = nullptr;
};
