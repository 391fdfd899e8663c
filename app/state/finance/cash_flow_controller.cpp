/*
 * Adds up income and expenses over the filtered rows and sends new entries and deletions to the
 * server. create() checks its input before any request, posts once and hands the result to
 * financeWriteThenRead(). remove() turns automatic rows away and goes through rowWrite(), which
 * tracks the row by its id. Neither edits the held rows itself; the change shows once the book is
 * read again.
 */
#include "cash_flow_controller.h"

#include "app/utils/money_sum.h"

#include <QPointer>

CashFlowController::CashFlowController(ErpApiClient &api, QObject *parent)
    : FinanceWholeList<CashFlowRow>(
          api, QStringLiteral("/cash-flows"), [](const CashFlowRow &r) { return r.type; }, parent)
{
}

double CashFlowController::incomeTotal() const
{
    // The sum runs over filtered(), so with the filter on "expense" the income total is 0.
    MoneySum sum;
    for (const CashFlowRow &r : filtered())
        sum += r.type == QLatin1String("income") ? r.amount : 0;
    return sum.value();
}

double CashFlowController::expenseTotal() const
{
    MoneySum sum;
    for (const CashFlowRow &r : filtered())
        sum += r.type == QLatin1String("expense") ? r.amount : 0;
    return sum.value();
}

// The texts are taken by value because the coroutine goes on after its caller has returned, when
// references could dangle.
QCoro::Task<FinanceWriteAnswer> CashFlowController::create(QString category, QString notes, QString paymentMethod,
                                                           QString type, double amount)
{
    QPointer<CashFlowController> self(this);
    // Written as a negation so that NaN is refused too: a comparison with NaN is false.
    if (!(amount > 0))
        co_return FinanceWriteAnswer::refused(QStringLiteral("金额必须大于 0"));
    if (category.trimmed().isEmpty())
        co_return FinanceWriteAnswer::refused(QStringLiteral("请填写分类"));
    // Going through text cuts the amount to two decimals: 12.346 is sent as 12.35.
    QJsonObject body{{QStringLiteral("type"), type},
                     {QStringLiteral("amount"), QString::number(amount, 'f', 2).toDouble()},
                     {QStringLiteral("category"), category.trimmed()}};
    if (!paymentMethod.isEmpty())
        body.insert(QStringLiteral("payment_method"), paymentMethod);
    if (!notes.trimmed().isEmpty())
        body.insert(QStringLiteral("notes"), notes.trimmed());
    const ApiResult result = co_await api().post(QStringLiteral("/cash-flows"), body);
    // With the controller gone there is no list to read again, so the post's result alone makes
    // the answer.
    if (!self)
        co_return result.ok() ? FinanceWriteAnswer::done() : FinanceWriteAnswer::refused(result.userMessage());
    co_return co_await financeWriteThenRead(this, result, QStringLiteral("已重新读取资金流水"));
}

QCoro::Task<FinanceWriteAnswer> CashFlowController::remove(CashFlowRow row)
{
    if (row.isAuto)
        co_return FinanceWriteAnswer::refused(QStringLiteral("这笔流水由业务单据自动生成，请到对应单据处理"));
    ErpApiClient *client = &api();
    const QString path = QStringLiteral("/cash-flows/") + QString::number(row.id);
    // The step captures the client and the path, not this, so sending it does not depend on the
    // controller.
    const std::function<QCoro::Task<ApiResult>()> send = [client, path] { return client->del(path); };
    co_return co_await rowWrite(row.id, send, QStringLiteral("这笔流水正在删除"), QStringLiteral("已重新读取资金流水"));
}
