#pragma once

#include "erp_core/api/wechat_pay_api.h"
#include "erp_ui/components/erp_dialog_frame.h"

#include <QCoroTask>
#include <QPointer>
#include <QString>

#include <chrono>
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

// "微信收款": collects one payment of a fixed amount through the suite's server, by the customer's payment code
// or by a QR code that is polled until it is paid, closed or expired. It closes once, with the outcome of the
// first answer that reads as paid, or without one when the user cancels.
//
// At most one QR order is pending at a time, and none is left behind: a new order, an expiry, a change of mode,
// "取消" and the dialog going away each close the pending one on the server. An order the server refuses to
// close is asked for once more, so that a payment made at that moment is kept. A charge whose outcome is unknown
// (time-out, lost connection) is checked again before any new charge can be made.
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

    // Shows the dialog over context; answers the payment, or none when none was collected.
    static QCoro::Task<std::optional<QuarnWechatPayOutcome>> collect(QWidget *context, ErpApiClient &api,
                                                                     QString description, double amount);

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
    // Closes the pending order on the server. Answers false when the dialog closed meanwhile (the order
    // turned out to be paid, or the dialog went).
    QCoro::Task<bool> closePending();
    // Asks once more about a charge whose outcome is unknown: answers true when it was not paid (a new charge
    // may be made); false when it was paid (the dialog closed with it), is still unknown, or the dialog went.
    QCoro::Task<bool> settleUncertain();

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
    std::optional<QuarnWechatPayOutcome> m_outcome;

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
