/*
 * Builds the money summary from one nested answer and splits today's takings into income and
 * expense. FinanceOverview::fromJson first takes out the four groups, then reads the plain figures
 * from them and hands the three lists to the row types' own fromJson. The two totals for today are
 * not read from the answer: they are added up from todayMethods on each call, so they follow that
 * list.
 */
#include "finance_overview.h"

#include "app/utils/money_sum.h"

#include "app/models/biz_extra.h"

using lenient::_dbl;
using lenient::_int;
using lenient::_obj;
using lenient::_records;
using lenient::_str;

FinanceTrendPoint FinanceTrendPoint::fromJson(const QJsonObject &map)
{
    // The members are filled by position, so these values must keep the order in which the struct
    // declares them; income and expense are both doubles, and a swap would still compile.
    return {_str(map.value(QLatin1String("date"))), _dbl(map.value(QLatin1String("income"))),
            _dbl(map.value(QLatin1String("expense")))};
}

FinanceMethodRow FinanceMethodRow::fromJson(const QJsonObject &map)
{
    return {_str(map.value(QLatin1String("type"))), _str(map.value(QLatin1String("method"))),
            _dbl(map.value(QLatin1String("amount")))};
}

FinanceTopDebt FinanceTopDebt::fromJson(const QJsonObject &map)
{
    const QJsonValue customer = map.value(QLatin1String("customer_name"));
    // The supplier's name is used only when customer_name is missing or null. A customer_name that
    // is present wins, even as an empty text.
    const QJsonValue name =
        customer.isUndefined() || customer.isNull() ? map.value(QLatin1String("supplier_name")) : customer;
    return {_str(name), _dbl(map.value(QLatin1String("open_amount")))};
}

FinanceOverview FinanceOverview::fromJson(const QJsonObject &map)
{
    // Receivable and payable use the same inner keys, so each figure has to be read from its own
    // group.
    const QJsonObject receivable = _obj(map.value(QLatin1String("receivable")));
    const QJsonObject payable = _obj(map.value(QLatin1String("payable")));
    const QJsonObject period = _obj(map.value(QLatin1String("period")));
    const QJsonObject month = _obj(map.value(QLatin1String("month")));
    FinanceOverview o;
    o.balance = _dbl(map.value(QLatin1String("balance")));
    o.receivableOpen = _dbl(receivable.value(QLatin1String("open_amount")));
    o.receivableCount = _int(receivable.value(QLatin1String("count")));
    o.receivableOverdue = _int(receivable.value(QLatin1String("overdue_count")));
    o.payableOpen = _dbl(payable.value(QLatin1String("open_amount")));
    o.payableCount = _int(payable.value(QLatin1String("count")));
    o.payableOverdue = _int(payable.value(QLatin1String("overdue_count")));
    o.periodDays = _int(period.value(QLatin1String("days")));
    o.periodFrom = _str(period.value(QLatin1String("from")));
    o.periodTo = _str(period.value(QLatin1String("to")));
    o.periodIncome = _dbl(period.value(QLatin1String("income")));
    o.periodExpense = _dbl(period.value(QLatin1String("expense")));
    o.periodNet = _dbl(period.value(QLatin1String("net")));
    o.trend = _records<FinanceTrendPoint>(map.value(QLatin1String("trend")));
    o.todayMethods = _records<FinanceMethodRow>(map.value(QLatin1String("today_methods")));
    o.topDebts = _records<FinanceTopDebt>(map.value(QLatin1String("top_debts")));
    o.monthSales = _dbl(month.value(QLatin1String("sale_amount")));
    o.monthPurchases = _dbl(month.value(QLatin1String("purchase_amount")));
    return o;
}

double FinanceOverview::todayIncome() const
{
    // This and todayExpense split the rows by the same test, so each row counts in exactly one of
    // them. Rows of "income" 30, "income" 20 and an empty type with 5 put 30 and 20 here and 5
    // there.
    MoneySum sum;
    for (const FinanceMethodRow &r : todayMethods)
        if (r.isIncome())
            sum += r.amount;
    return sum.value();
}

double FinanceOverview::todayExpense() const
{
    MoneySum sum;
    for (const FinanceMethodRow &r : todayMethods)
        if (!r.isIncome())
            sum += r.amount;
    return sum.value();
}
