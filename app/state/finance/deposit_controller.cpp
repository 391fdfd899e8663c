/*
 * Counts and sums the active deposits and offsets an amount against one of them. The figures run
 * over items() rather than filtered(), so the type filter leaves them alone. use() checks the
 * amount against the balance in the row it was given, then rowWrite() sends the request through
 * the base class's guard.
 */
#include "deposit_controller.h"

#include "app/utils/money_sum.h"

#include <cmath>

DepositController::DepositController(ErpApiClient &api, QObject *parent)
    : FinanceWholeList<Deposit>(
          api, QStringLiteral("/deposits"), [](const Deposit &d) { return d.type; }, parent)
{
}

int DepositController::activeCount() const
{
    int n = 0;
    for (const Deposit &d : items())
        n += d.isActive() ? 1 : 0;
    return n;
}

double DepositController::activeBalance() const
{
    MoneySum sum;
    for (const Deposit &d : items())
        sum += d.isActive() ? d.balance : 0;
    return sum.value();
}

QCoro::Task<FinanceWriteAnswer> DepositController::use(Deposit deposit, QString notes, double amount)
{
    // In whole cents: what is sent is the amount to two decimals, and a cent over the balance is over it.
    const double cents = std::isfinite(amount) ? std::round(amount * 100) : 0;
    // NaN and infinity were turned into 0 cents above and end here, as does 0.004, which rounds to
    // 0.
    if (!(cents > 0))
        co_return FinanceWriteAnswer::refused(QStringLiteral("金额必须大于 0"));
    // With a balance of 100.00, or 10000 cents, an amount of 100.01 is refused, while 100.004
    // rounds to 10000, passes and is sent as 100.00.
    if (cents > std::round(deposit.balance * 100))
        co_return FinanceWriteAnswer::refused(QStringLiteral("不能超过可用余额 ") +
                                              QString::number(deposit.balance, 'f', 2));
    QJsonObject body{{QStringLiteral("amount"), QString::number(amount, 'f', 2).toDouble()}};
    if (!notes.trimmed().isEmpty())
        body.insert(QStringLiteral("notes"), notes.trimmed());
    ErpApiClient *client = &api();
    const QString path = QStringLiteral("/deposits/%1/use").arg(deposit.id);
    const std::function<QCoro::Task<ApiResult>()> send = [client, path, body] { return client->post(path, body); };
    co_return co_await rowWrite(deposit.id, send, QStringLiteral("这笔押金正在抵扣"), QStringLiteral("已重新读取押金"));
}
