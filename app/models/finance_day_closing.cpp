/*
 * Reads one day's ledger answer into figures, movements and a keyed list of sums, and supplies the
 * wording shown for them. DailyLedger::fromJson fills the inherited figures, then the items, then
 * the breakdown, where the label table decides the order of the keys it knows. labelOf searches
 * the same table, so the order and the wording of a source are both changed there.
 */
#include "finance_day_closing.h"

#include "app/models/customer.h"

using lenient::_dbl;
using lenient::_records;
using lenient::_str;

namespace day_closing {

namespace {
struct KeyLabel {
    const char *key;
    const char *label;
};
// A row's place here is its place in the breakdown, so moving a row reorders what is shown.
const KeyLabel kLabels[] = {
    {"pos_income", "POS 收银"},     {"normal_income", "普通销售"},    {"cloud_income", "云市场"},
    {"other_income", "其他收入"},   {"purchase_expense", "采购支出"}, {"reimburse_expense", "报销支出"},
    {"refund_expense", "退款支出"}, {"other_expense", "其他支出"},
};
} // namespace

LedgerItem LedgerItem::fromJson(const QJsonObject &map)
{
    LedgerItem i;
    i.type = _str(map.value(QLatin1String("type")));
    i.amount = _dbl(map.value(QLatin1String("amount")));
    i.category = _str(map.value(QLatin1String("category")));
    i.ref = _str(map.value(QLatin1String("ref")));
    i.party = _str(map.value(QLatin1String("party")));
    i.notes = _str(map.value(QLatin1String("notes")));
    i.at = _str(map.value(QLatin1String("at")));
    // Only an absent key defaults to true; a value that is present, null included, is left to
    // custBool.
    i.isAuto = !map.contains(QLatin1String("is_auto")) || lenient::custBool(map.value(QLatin1String("is_auto")));
    return i;
}

QString LedgerItem::description() const
{
    if (!ref.isEmpty() && !party.isEmpty())
        return ref + QStringLiteral(" · ") + party;
    if (!ref.isEmpty())
        return ref;
    if (!party.isEmpty())
        return party;
    return notes;
}

DailyLedger DailyLedger::fromJson(const QJsonObject &map)
{
    DailyLedger d;
    // Assigning through the base reference sets the shared figures and leaves items and breakdown
    // alone.
    static_cast<FinanceDayFigures &>(d) = FinanceDayFigures::fromJson(map);
    d.items = _records<LedgerItem>(map.value(QLatin1String("items")));
    const QJsonValue breakdown = map.value(QLatin1String("breakdown"));
    if (breakdown.isObject()) {
        QJsonObject sums = breakdown.toObject();
        for (const KeyLabel &k : kLabels) {
            const QString key = QLatin1String(k.key);
            if (sums.contains(key)) {
                d.breakdown.append({key, _dbl(sums.value(key))});
                // Taking each known key out leaves the unknown ones for the loop below, so no key
                // is listed twice. An answer with "tips", "other_income" and "pos_income" ends up
                // as pos_income, other_income, tips.
                sums.remove(key);
            }
        }
        for (auto it = sums.constBegin(); it != sums.constEnd(); ++it)
            d.breakdown.append({it.key(), _dbl(it.value())});
    }
    return d;
}

QList<QPair<QString, double>> DailyLedger::visibleBreakdown() const
{
    QList<QPair<QString, double>> out;
    for (const auto &entry : breakdown)
        if (entry.second != 0)
            out.append(entry);
    return out;
}

QString DailyLedger::labelOf(const QString &key)
{
    for (const KeyLabel &k : kLabels)
        if (key == QLatin1String(k.key))
            return QString::fromUtf8(k.label);
    return key;
}

} // namespace day_closing
