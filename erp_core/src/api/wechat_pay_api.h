#pragma once

#include "api_result.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QPointer>
#include <QString>
#include <QStringList>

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
    // Charges the customer's payment code once, under outTradeNo (a new number when empty): paid, failed
    // (declined or refused, "收款未成功" unless the server says more), waiting (the customer is still paying) or
    // unknown (the request failed; never sent again here).
    QCoro::Task<WechatPayResult> micropay(QString authCode, QString description, double amount,
                                          QString outTradeNo = {}) const;
    // Re-checks a payment: paid; closed when it has ended unpaid (closed, revoked, failed, not paid); waiting
    // while it is still in progress or its state does not say; unknown when the check itself failed.
    QCoro::Task<WechatPayResult> resync(QString outTradeNo) const;

    void setTiming(Timing timing) { m_timing = timing; }
    Timing timing() const { return m_timing; }

    // "POSAPP", the time in milliseconds since 1970 and ten random digits: 29 characters, within WeChat
    // Pay's 32, and apart across tills and within one millisecond.
    static QString newOutTradeNo();
    // "paid" true, "trade_state" "SUCCESS" in any case, or "status" true or "SUCCESS" in any case.
    static bool readPaid(const QJsonObject &answer);
    // The payment has ended without being paid: "closed" true, or a "trade_state" or "status" text of CLOSED,
    // REVOKED, PAYERROR, NOTPAY or FAILED in any case.
    static bool readEnded(const QJsonObject &answer);
    // The customer is still paying: a "trade_state" or "status" text of USERPAYING or ACCEPT in any case.
    static bool readInProgress(const QJsonObject &answer);
    // Whether a failed charge request may still have charged the customer.
    static bool outcomeUncertain(const ApiException &error);

private:
    QPointer<ErpApiClient> m_client;
    Timing m_timing;
};

// The WeChat charges this console still has to account for (running, of unknown outcome, or collected on an
// order not saved yet), named by their holders so that signing out can say what it would leave behind. An
// owner's numbers go with it.
class WechatPendingCharges
{
public:
    // Replaces owner's numbers.
    static void set(QObject *owner, const QStringList &outTradeNos);
    static QStringList numbers();
};
