/*
 * Turns payment requests into client POSTs and maps each answer, or its failure, to a result the
 * caller can act on without catching anything. The public methods copy the guarded client pointer,
 * a time limit and their arguments into free coroutines, so a running call does not use the
 * WechatPayApi object. Those coroutines go through send, then through failedCall on an error or
 * the static readers on an answer, with paid tested before other states. Apart from this, a
 * process-wide list keeps outstanding charge numbers by owner; the calls here neither fill nor
 * read it.
 */
#include "wechat_pay_api.h"

#include "erp_api_client.h"

#include <QDateTime>
#include <QRandomGenerator>

namespace {
// Answer fields read as texts take a JSON text; anything else counts as absent.
std::optional<QString> text(const QJsonObject &o, const char *key)
{
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isString())
        return v.toString();
    return std::nullopt;
}

QString textOr(const QJsonObject &o, const char *key, const QString &fallback)
{
    return text(o, key).value_or(fallback);
}

// The caller picks the state because the same failure means different things: failed for a new
// order, waiting for a poll, unknown for a recheck. Call it only after r.ok() was false, since
// r.error is dereferenced unchecked.
WechatPayResult failedCall(const ApiResult &r, WechatPayState state, const QString &outTradeNo)
{
    WechatPayResult out;
    out.state = state;
    out.outTradeNo = outTradeNo;
    out.message = r.userMessage();
    out.errorKind = r.error->kind;
    return out;
}

// Made by a plain function: GCC 12 cannot keep a braced list of literals across an await.
QJsonObject orderBody(const QString &outTradeNo)
{
    return QJsonObject{{QStringLiteral("out_trade_no"), outTradeNo}};
}

// A POST of the service; a client that is gone answers like a lost connection.
QCoro::Task<ApiResult> send(QPointer<ErpApiClient> client, QString path, QJsonObject body, bool idempotent,
                            std::chrono::milliseconds limit)
{
    if (!client)
        co_return ApiResult::failure(ApiErrorKind::network, QString());
    // The client is not touched after the await, as it may be gone by then.
    ApiResult r = co_await client->post(std::move(path), std::move(body), idempotent, limit);
    co_return r;
}

QCoro::Task<WechatPayResult> createNative(QPointer<ErpApiClient> client, std::chrono::milliseconds limit,
                                          QString description, double amount)
{
    // Made once, before the send, so that a repeated send carries the same number and a failed
    // result still names it.
    const QString number = WechatPayApi::newOutTradeNo();
    const QJsonObject body{{QStringLiteral("amount"), amount},
                           {QStringLiteral("out_trade_no"), number},
                           {QStringLiteral("description"), description}};
    const ApiResult r = co_await send(client, QStringLiteral("/pos/wechat/native"), body, true, limit);
    if (!r.ok())
        co_return failedCall(r, WechatPayState::failed, number);
    const QJsonObject a = r.value();
    WechatPayResult out;
    out.state = WechatPayState::waiting;
    // The server's number wins when it is a text; a missing or non-text one leaves the number
    // sent.
    out.outTradeNo = textOr(a, "out_trade_no", number);
    // An empty text is no code to show.
    const QString svg = textOr(a, "qr_svg", QString());
    const QString dataUrl = textOr(a, "qr_data_url", QString());
    // The SVG is preferred when both forms come. With neither, qr stays unset although the state
    // is waiting.
    if (!svg.isEmpty())
        out.qr = svg;
    else if (!dataUrl.isEmpty())
        out.qr = dataUrl;
    out.message = text(a, "message");
    co_return out;
}

QCoro::Task<WechatPayResult> queryOrder(QPointer<ErpApiClient> client, std::chrono::milliseconds limit,
                                        QString outTradeNo)
{
    const ApiResult r =
        co_await send(client, QStringLiteral("/pos/wechat/native-query"), orderBody(outTradeNo), true, limit);
    // A lost poll says nothing about the order, so it stays waiting and can be polled again;
    // errorKind tells this apart from a real waiting answer.
    if (!r.ok())
        co_return failedCall(r, WechatPayState::waiting, outTradeNo);
    const QJsonObject a = r.value();
    WechatPayResult out;
    out.outTradeNo = outTradeNo;
    // Paid comes first: an answer with both "paid" and "closed" true counts as paid.
    if (WechatPayApi::readPaid(a)) {
        out.state = WechatPayState::paid;
        out.transactionId = text(a, "transaction_id");
    } else if (a.value(QLatin1String("closed")) == QJsonValue(true)) {
        out.state = WechatPayState::closed;
        out.message = textOr(a, "message", QStringLiteral("订单已关闭"));
    } else {
        out.state = WechatPayState::waiting;
        out.message = text(a, "message");
    }
    co_return out;
}

QCoro::Task<bool> closeOrder(QPointer<ErpApiClient> client, std::chrono::milliseconds limit, QString outTradeNo)
{
    const ApiResult r =
        co_await send(client, QStringLiteral("/pos/wechat/native-close"), orderBody(outTradeNo), true, limit);
    // A failed request, or a client that is gone, gives false.
    co_return r.ok();
}

QCoro::Task<WechatPayResult> charge(QPointer<ErpApiClient> client, std::chrono::milliseconds limit, QString authCode,
                                    QString description, double amount, QString outTradeNo)
{
    // A number given by the caller is used as it is, so the caller can know it before the charge
    // runs and pass it to resync afterwards.
    const QString number = outTradeNo.isEmpty() ? WechatPayApi::newOutTradeNo() : outTradeNo;
    const QJsonObject body{{QStringLiteral("auth_code"), authCode},
                           {QStringLiteral("amount"), amount},
                           {QStringLiteral("out_trade_no"), number},
                           {QStringLiteral("description"), description}};
    // Never sent again: a second charge request could take the money twice.
    const bool reachable = client;
    const ApiResult r = co_await send(client, QStringLiteral("/pos/wechat/micropay"), body, false, limit);
    if (!r.ok()) {
        // send reports a missing client as a network failure too. reachable, read before the
        // await, tells the cases apart: without a client nothing was sent, so the charge is
        // failed, not unknown.
        const bool uncertain = reachable && WechatPayApi::outcomeUncertain(*r.error);
        co_return failedCall(r, uncertain ? WechatPayState::unknown : WechatPayState::failed, number);
    }
    const QJsonObject a = r.value();
    WechatPayResult out;
    out.outTradeNo = textOr(a, "out_trade_no", number);
    out.transactionId = text(a, "transaction_id");
    // The order decides mixed answers: "paid" true with "trade_state" "USERPAYING" is paid. An
    // answer that fits neither reader, such as "PAYERROR", falls through to failed.
    if (WechatPayApi::readPaid(a)) {
        out.state = WechatPayState::paid;
    } else if (WechatPayApi::readInProgress(a)) {
        // Not declined: the customer is entering the password, and the charge may still go through.
        out.state = WechatPayState::waiting;
        out.message = text(a, "message");
    } else {
        out.state = WechatPayState::failed;
        out.message = textOr(a, "message", QStringLiteral("收款未成功"));
    }
    co_return out;
}

QCoro::Task<WechatPayResult> recheck(QPointer<ErpApiClient> client, std::chrono::milliseconds limit, QString outTradeNo)
{
    const ApiResult r = co_await send(client, QStringLiteral("/pos/wechat/query"), orderBody(outTradeNo), true, limit);
    // A check that did not get through tells nothing about the payment.
    if (!r.ok())
        co_return failedCall(r, WechatPayState::unknown, outTradeNo);
    const QJsonObject a = r.value();
    WechatPayResult out;
    out.outTradeNo = outTradeNo;
    // Only a definite end settles a payment; anything else may still be paid.
    out.state = WechatPayApi::readPaid(a)    ? WechatPayState::paid
                : WechatPayApi::readEnded(a) ? WechatPayState::closed
                                             : WechatPayState::waiting;
    out.transactionId = text(a, "transaction_id");
    out.message = text(a, "message");
    co_return out;
}
} // namespace

// The guarded pointer becomes null when the client is destroyed; later calls then answer with a
// network failure instead of using a dead object.
WechatPayApi::WechatPayApi(ErpApiClient &client)
    : m_client(&client)
{
}

QCoro::Task<WechatPayResult> WechatPayApi::native(QString description, double amount) const
{
    return createNative(m_client, m_timing.callLimit, std::move(description), amount);
}

QCoro::Task<WechatPayResult> WechatPayApi::queryNative(QString outTradeNo) const
{
    return queryOrder(m_client, m_timing.callLimit, std::move(outTradeNo));
}

QCoro::Task<bool> WechatPayApi::closeNative(QString outTradeNo) const
{
    return closeOrder(m_client, m_timing.callLimit, std::move(outTradeNo));
}

QCoro::Task<WechatPayResult> WechatPayApi::micropay(QString authCode, QString description, double amount,
                                                    QString outTradeNo) const
{
    // The charge has its own limit, 60 seconds by default against 30 for the other calls.
    return charge(m_client, m_timing.micropayLimit, std::move(authCode), std::move(description), amount,
                  std::move(outTradeNo));
}

QCoro::Task<WechatPayResult> WechatPayApi::resync(QString outTradeNo) const
{
    return recheck(m_client, m_timing.callLimit, std::move(outTradeNo));
}

QString WechatPayApi::newOutTradeNo()
{
    // The bound is exclusive, so the value has at most ten digits, and zero padding keeps the
    // width fixed: 42 becomes 0000000042. With 6 letters and a 13-digit time this adds up to 29
    // characters.
    const quint64 random = QRandomGenerator::global()->bounded(Q_UINT64_C(10'000'000'000));
    return QStringLiteral("POSAPP") + QString::number(QDateTime::currentMSecsSinceEpoch()) +
           QStringLiteral("%1").arg(random, 10, 10, QLatin1Char('0'));
}

bool WechatPayApi::readPaid(const QJsonObject &a)
{
    auto isSuccess = [](const QJsonValue &v) {
        return v.isString() && v.toString().compare(QLatin1String("SUCCESS"), Qt::CaseInsensitive) == 0;
    };
    // "status" may be a boolean or a text, so it is tested both ways. The comparison with true is
    // strict: the number 1 or the text "true" does not count as paid, while the text "success"
    // does.
    const QJsonValue status = a.value(QLatin1String("status"));
    return a.value(QLatin1String("paid")) == QJsonValue(true) || isSuccess(a.value(QLatin1String("trade_state"))) ||
           status == QJsonValue(true) || isSuccess(status);
}

namespace {
// Either key is enough. A value that is not a text is skipped, not taken as a mismatch:
// "trade_state" 1 with "status" "closed" still matches CLOSED.
bool stateIsOneOf(const QJsonObject &a, std::initializer_list<const char *> words)
{
    for (const char *key : {"trade_state", "status"}) {
        const QJsonValue v = a.value(QLatin1String(key));
        if (!v.isString())
            continue;
        for (const char *word : words)
            if (v.toString().compare(QLatin1String(word), Qt::CaseInsensitive) == 0)
                return true;
    }
    return false;
}

// One owner's numbers. The guarded pointer becomes null with the owner, which voids the entry
// without the owner having to sign off.
struct HeldCharges {
    QPointer<QObject> owner;
    QStringList numbers;
};

QList<HeldCharges> &heldCharges()
{
    // One list for the whole process, built on first use. It has no lock, so set and numbers must
    // be called from one thread.
    static QList<HeldCharges> held;
    return held;
}
} // namespace

bool WechatPayApi::readEnded(const QJsonObject &a)
{
    return a.value(QLatin1String("closed")) == QJsonValue(true) ||
           stateIsOneOf(a, {"CLOSED", "REVOKED", "PAYERROR", "NOTPAY", "FAILED"});
}

bool WechatPayApi::readInProgress(const QJsonObject &a)
{
    return stateIsOneOf(a, {"USERPAYING", "ACCEPT"});
}

void WechatPendingCharges::set(QObject *owner, const QStringList &outTradeNos)
{
    QList<HeldCharges> &held = heldCharges();
    // Removing before appending keeps at most one entry per owner, and also clears out entries
    // whose owner has been destroyed. An empty new list therefore just removes the owner.
    held.removeIf([owner](const HeldCharges &h) { return !h.owner || h.owner == owner; });
    if (!outTradeNos.isEmpty())
        held.append({owner, outTradeNos});
}

QStringList WechatPendingCharges::numbers()
{
    QStringList out;
    // Entries of destroyed owners stay in the list until the next set, so they have to be skipped
    // here.
    for (const HeldCharges &h : std::as_const(heldCharges()))
        if (h.owner)
            out << h.numbers;
    // Two owners may hold the same number; it is reported once, at its first place.
    out.removeDuplicates();
    return out;
}

bool WechatPayApi::outcomeUncertain(const ApiException &error)
{
    return error.outcomeUnknown();
}
