/*
 * Computes the claim figures from the claims held and sends the writes that create, approve or
 * reject one. A new claim is checked here, posted, and handed to financeWriteThenRead, which has
 * the list read again before the answer is given. Approving and rejecting meet in step(), which
 * builds the request and leaves the sending to rowWrite. Input that fails a check is answered with
 * refused() before anything is sent.
 */
#include "reimbursement_controller.h"

#include "app/utils/money_sum.h"

#include <QPointer>

ReimbursementController::ReimbursementController(ErpApiClient &api, QObject *parent)
    : FinanceWholeList<Reimbursement>(
          api, QStringLiteral("/reimbursements"), [](const Reimbursement &r) { return r.status; }, parent)
{
}

int ReimbursementController::pendingCount() const
{
    int n = 0;
    for (const Reimbursement &r : items())
        n += r.isPending() ? 1 : 0;
    return n;
}

double ReimbursementController::pendingAmount() const
{
    MoneySum sum;
    for (const Reimbursement &r : items())
        sum += r.isPending() ? r.amount : 0;
    return sum.value();
}

double ReimbursementController::approvedAmount() const
{
    // A claim that passes both tests is still added once, since || is evaluated before the choice.
    // An approved claim of 100 and a paid one of 50 give 150.
    MoneySum sum;
    for (const Reimbursement &r : items())
        sum += r.isApproved() || r.status == QLatin1String("paid") ? r.amount : 0;
    return sum.value();
}

QCoro::Task<FinanceWriteAnswer> ReimbursementController::create(QString department, QString employeeName, QString notes,
                                                                QString type, double amount)
{
    QPointer<ReimbursementController> self(this);
    if (employeeName.trimmed().isEmpty())
        co_return FinanceWriteAnswer::refused(QStringLiteral("请填写报销人"));
    // The negated comparison also refuses NaN, which is not greater than anything; amount <= 0
    // would let it through.
    if (!(amount > 0))
        co_return FinanceWriteAnswer::refused(QStringLiteral("金额必须大于 0"));
    // The way through two-decimal text rounds the amount to cents: 12.3456 becomes "12.35" and
    // goes out as 12.35.
    QJsonObject body{{QStringLiteral("employee_name"), employeeName.trimmed()},
                     {QStringLiteral("type"), type},
                     {QStringLiteral("amount"), QString::number(amount, 'f', 2).toDouble()}};
    if (!department.trimmed().isEmpty())
        body.insert(QStringLiteral("department"), department.trimmed());
    if (!notes.trimmed().isEmpty())
        body.insert(QStringLiteral("notes"), notes.trimmed());
    const ApiResult result = co_await api().post(QStringLiteral("/reimbursements"), body);
    // The controller went while the post ran: the answer is built from the local result alone and
    // no reload is tried.
    if (!self)
        co_return result.ok() ? FinanceWriteAnswer::done() : FinanceWriteAnswer::refused(result.userMessage());
    co_return co_await financeWriteThenRead(this, result, QStringLiteral("已重新读取报销单"));
}

QCoro::Task<FinanceWriteAnswer> ReimbursementController::approve(Reimbursement claim)
{
    const QString action = QStringLiteral("approve");
    co_return co_await step(claim.id, action, QJsonObject());
}

QCoro::Task<FinanceWriteAnswer> ReimbursementController::reject(Reimbursement claim, QString reason)
{
    if (reason.trimmed().isEmpty())
        co_return FinanceWriteAnswer::refused(QStringLiteral("请填写驳回原因"));
    QJsonObject body;
    body.insert(QLatin1String("reason"), reason.trimmed());
    const QString action = QStringLiteral("reject");
    co_return co_await step(claim.id, action, body);
}

QCoro::Task<FinanceWriteAnswer> ReimbursementController::step(qint64 id, QString action, QJsonObject body)
{
    // The lambda holds the client and copies of path and body, not this, so sending does not
    // depend on the controller's members.
    ErpApiClient *client = &api();
    const QString path = QStringLiteral("/reimbursements/%1/%2").arg(id).arg(action);
    const std::function<QCoro::Task<ApiResult>()> send = [client, path, body] { return client->post(path, body); };
    // An answer that never came keeps saying so: the reason dialog then offers no second press.
    co_return co_await rowWrite(id, send, QStringLiteral("这张报销单正在处理"), QStringLiteral("已重新读取报销单"));
}
