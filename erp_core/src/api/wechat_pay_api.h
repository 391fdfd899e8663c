#pragma once

#include "api_result.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QPointer>
#include <QString>

#include <chrono>
#include <optional>

class ErpApiClient;

// The outcome of a WeChat Pay call.
//   unknown: the request itself failed in a way that leaves open whether the customer was charged (a time-out,
//   a lost connection, a server failure, an unreadable answer). Check with resync before any new attempt.
enum class WechatPayState { waiting, paid, failed, closed, unknown };

struct WechatPayResult {
    WechatPayState state = WechatPayState::failed;
    QString outTradeNo;
    std::optional<QString> transactionId;
    std::optional<QString> message;
    std::optional<QString> qr; // an SVG document, or a data URL of an image
    // Set when the request itself failed: the failure's kind.
    std::optional<ApiErrorKind> errorKind;
};

// WeChat Pay collection through the suite's server: a QR order the customer scans (native, polled with
// queryNative, closed with closeNative), or the customer's payment code (micropay, sent once). Keeps no state
// between calls; a call may outlive the object that started it. Never fails to its caller.
class WechatPayApi
{
public:
    // Time limits per send. Tests shorten them through setTiming; the product never does.
    struct Timing {
        std::chrono::milliseconds callLimit{30'000};
        std::chrono::milliseconds micropayLimit{60'000};
    };

    explicit WechatPayApi(ErpApiClient &client);

    // A new QR order for the amount (yuan): waiting with its QR code, or failed.
    QCoro::Task<WechatPayResult> native(QString description, double amount) const;
    // paid, closed ("订单已关闭" unless the server says more) or waiting; a failed query is still waiting.
    QCoro::Task<WechatPayResult> queryNative(QString outTradeNo) const;
    // True when the server closed the order.
    QCoro::Task<bool> closeNative(QString outTradeNo) const;
    // Charges the customer's payment code once: paid, failed (declined or refused, "收款未成功" unless the
    // server says more) or unknown (the request failed; never sent again here).
    QCoro::Task<WechatPayResult> micropay(QString authCode, QString description, double amount) const;
    // Re-checks a payment: paid, waiting, or unknown when the check itself failed.
    QCoro::Task<WechatPayResult> resync(QString outTradeNo) const;

    void setTiming(Timing timing) { m_timing = timing; }
    Timing timing() const { return m_timing; }

    // "POSAPP", the time in milliseconds since 1970 and ten random digits: 29 characters, within WeChat
    // Pay's 32, and apart across tills and within one millisecond.
    static QString newOutTradeNo();
    // "paid" true, "trade_state" "SUCCESS" in any case, or "status" true or "SUCCESS" in any case.
    static bool readPaid(const QJsonObject &answer);
    // Whether a failed charge request may still have charged the customer.
    static bool outcomeUncertain(const ApiException &error);

private:
    QPointer<ErpApiClient> m_client;
    Timing m_timing;
};
