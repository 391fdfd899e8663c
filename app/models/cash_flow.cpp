/*
 * Reads cash-flow entries from JSON and supplies the Chinese words for their types, suggested
 * categories and payment methods.
 */
#include "cash_flow.h"

#include "app/models/customer.h"

CashFlowRow CashFlowRow::fromJson(const QJsonObject &o)
{
    using namespace lenient;
    CashFlowRow r;
    r.id = _int(o.value(QStringLiteral("id")));
    const QString type = _str(o.value(QStringLiteral("type")));
    // A missing or empty type keeps the struct's default, "income".
    if (!type.isEmpty())
        r.type = type;
    r.category = _str(o.value(QStringLiteral("category")));
    r.amount = _dbl(o.value(QStringLiteral("amount")));
    r.paymentMethod = _str(o.value(QStringLiteral("payment_method")));
    r.notes = _str(o.value(QStringLiteral("notes")));
    r.balanceAfter = _dbl(o.value(QStringLiteral("balance_after")));
    r.isAuto = custBool(o.value(QStringLiteral("is_auto")));
    r.createdAt = _str(o.value(QStringLiteral("created_at")));
    return r;
}

namespace cash_flow {
QString typeWord(const QString &type)
{
    if (type == QLatin1String("expense"))
        return QStringLiteral("支出");
    if (type == QLatin1String("transfer"))
        return QStringLiteral("转账");
    // Unknown and empty codes also get this word, although CashFlowRow::isIncome() is false for
    // them.
    return QStringLiteral("收入");
}

QStringList suggestions(const QString &type)
{
    if (type == QLatin1String("income"))
        return {QStringLiteral("其它收入"), QStringLiteral("利息收入"), QStringLiteral("退回款项"),
                QStringLiteral("补贴")};
    // The fallback is the reverse of typeWord's: any code but "income", "transfer" included, gets
    // the cost categories.
    return {QStringLiteral("房租"),     QStringLiteral("水电费"), QStringLiteral("工资"),   QStringLiteral("运费"),
            QStringLiteral("办公用品"), QStringLiteral("差旅费"), QStringLiteral("招待费"), QStringLiteral("其它支出")};
}

QStringList paymentMethods()
{
    // The label doubles as the stored value, so rewording one changes the data and not just the
    // display.
    return {QStringLiteral("现金"), QStringLiteral("银行转账"), QStringLiteral("微信"), QStringLiteral("支付宝"),
            QStringLiteral("POS")};
}
} // namespace cash_flow
