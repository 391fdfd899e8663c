/*
 * Reads one day's ledger from a single JSON object. DailyLedger::fromJson fills its inherited day
 * figures from the top level, its entries from "items" and its breakdown from the nested
 * "breakdown" object. nonZeroRows then turns the breakdown into labelled rows for display.
 */
#include "finance_day_book.h"

#include "app/models/biz_extra.h"

using lenient::_dbl;
using lenient::_obj;
using lenient::_records;
using lenient::_str;

namespace day_book {

LedgerEntry LedgerEntry::fromJson(const QJsonObject &map)
{
    LedgerEntry e;
    e.type = _str(map.value(QLatin1String("type")));
    // An entry without a type counts as income.
    if (e.type.isEmpty())
        e.type = QStringLiteral("income");
    e.category = _str(map.value(QLatin1String("category")));
    e.amount = _dbl(map.value(QLatin1String("amount")));
    e.ref = _str(map.value(QLatin1String("ref")));
    e.party = _str(map.value(QLatin1String("party")));
    e.notes = _str(map.value(QLatin1String("notes")));
    e.at = _str(map.value(QLatin1String("at")));
    return e;
}

LedgerBreakdown LedgerBreakdown::fromJson(const QJsonObject &map)
{
    const auto v = [&map](const char *key) { return _dbl(map.value(QLatin1String(key))); };
    // The values are matched to the fields by position, so this order must follow the field order
    // of LedgerBreakdown; swapping two would compile and mix up the amounts.
    return {v("pos_income"),       v("normal_income"),     v("cloud_income"),   v("other_income"),
            v("purchase_expense"), v("reimburse_expense"), v("refund_expense"), v("other_expense")};
}

QList<LedgerBreakdown::Row> LedgerBreakdown::nonZeroRows() const
{
    // The flag marks income rows, and the list fixes the order: income first, then expenses.
    const QList<Row> all{
        {QStringLiteral("POS 零售"), posIncome, true},        {QStringLiteral("普通销售"), normalIncome, true},
        {QStringLiteral("云市场"), cloudIncome, true},        {QStringLiteral("其它收入"), otherIncome, true},
        {QStringLiteral("采购付款"), purchaseExpense, false}, {QStringLiteral("费用报销"), reimburseExpense, false},
        {QStringLiteral("退款"), refundExpense, false},       {QStringLiteral("其它支出"), otherExpense, false},
    };
    QList<Row> rows;
    // Only exact zeros are dropped; a negative amount keeps its row.
    for (const Row &r : all)
        if (r.amount != 0)
            rows.append(r);
    return rows;
}

DailyLedger DailyLedger::fromJson(const QJsonObject &map)
{
    DailyLedger d;
    // Assigns just the base part of d, so the day figures are read by their own fromJson and the
    // derived fields stay untouched.
    static_cast<FinanceDayFigures &>(d) = FinanceDayFigures::fromJson(map);
    d.entries = _records<LedgerEntry>(map.value(QLatin1String("items")));
    d.breakdown = LedgerBreakdown::fromJson(_obj(map.value(QLatin1String("breakdown"))));
    return d;
}

} // namespace day_book
