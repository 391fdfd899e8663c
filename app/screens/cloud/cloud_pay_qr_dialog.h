#pragma once

#include "erp_ui/components/erp_dialog_frame.h"

#include <QCoroTask>

#include <chrono>

class CloudPayStatusPoll;
class ErpApiClient;
class QLabel;
class QPushButton;
class QrCodeView;
class QStackedWidget;

// "扫码支付": the WeChat Pay QR code of one market order. From its creation it asks the server every
// pollInterval whether the order has been paid, at most maxAttempts times, one request at a time; once paid it
// says so and closes itself closeDelay later. "稍后支付" (then "关闭") closes it; a click outside does not.
//
// Names: "cloudPayQrDialog", "cloudPayQr" (the code), "cloudPayOrderNo", "cloudPayAmount", "cloudPayHint",
// "cloudPayDone", "cloudPayClose".
class CloudPayQrDialog : public ErpDialogFrame
{
    Q_OBJECT
public:
    // The status polling. Tests shorten it through setTiming; the product never does.
    struct Timing {
        std::chrono::milliseconds pollInterval{2000};
        std::chrono::milliseconds closeDelay{800};
        int maxAttempts = 150;
    };
    static Timing timing();
    static void setTiming(Timing timing);

    CloudPayQrDialog(ErpApiClient &api, qint64 orderId, QString qr, QString orderNo, double amount,
                     QWidget *parent = nullptr);

    bool isPaid() const { return m_paid; }
    // Status requests sent so far.
    int attempts() const;
    bool isPolling() const;
    QrCodeView *qrView() const { return m_qr; }

private:
    QCoro::Task<void> poll();
    void showPaid();

    CloudPayStatusPoll *m_status;
    bool m_paid = false;
    QLabel *m_icon = nullptr;
    QStackedWidget *m_faces = nullptr;
    QWidget *m_doneFace = nullptr;
    QrCodeView *m_qr = nullptr;
    QPushButton *m_close = nullptr;
};
