/*
 * Turns the server's JSON for three stock analyses (ABC classes, turnover, dead stock) into value
 * structs and gives their figures levels, labels and hints in Chinese. A report's fromJson reads
 * its list through objectsOf, which calls the row type's own fromJson, and takes the report totals
 * from keys beside the list. An ABC class is parsed from the server's text, whereas turnover and
 * dead-stock levels are worked out from a row's figures whenever they are asked for.
 */
#include "stock_report.h"

#include "app/utils/money_sum.h"

#include "app/models/biz_extra.h"

#include <QJsonArray>

using lenient::_dbl;
using lenient::_int;
using lenient::_str;

namespace {
// The object elements of a list key; a key without a list gives none.
template <typename T> QList<T> objectsOf(const QJsonObject &map, const char *key)
{
    // T needs a static fromJson that takes a QJsonObject. Elements of another kind are skipped, so
    // a list of one object, a null and a number gives one row, and the result can be shorter than
    // the list sent.
    QList<T> out;
    const QJsonValue v = map.value(QLatin1String(key));
    if (v.isArray())
        for (const QJsonValue &e : v.toArray())
            if (e.isObject())
                out.append(T::fromJson(e.toObject()));
    return out;
}

QString text(const QJsonObject &map, const char *key)
{
    return _str(map.value(QLatin1String(key)));
}
double number(const QJsonObject &map, const char *key)
{
    return _dbl(map.value(QLatin1String(key)));
}
qint64 integer(const QJsonObject &map, const char *key)
{
    return _int(map.value(QLatin1String(key)));
}
} // namespace

QString abcClassCode(AbcClass cls)
{
    switch (cls) {
    case AbcClass::a: return QStringLiteral("A");
    case AbcClass::b: return QStringLiteral("B");
    case AbcClass::c: return QStringLiteral("C");
    case AbcClass::unknown: break;
    }
    return QString();
}

QString abcClassLabel(AbcClass cls)
{
    switch (cls) {
    case AbcClass::a: return QStringLiteral("A 类");
    case AbcClass::b: return QStringLiteral("B 类");
    case AbcClass::c: return QStringLiteral("C 类");
    case AbcClass::unknown: break;
    }
    return QStringLiteral("未分类");
}

AbcClass abcClassParse(const QString &text)
{
    // Parsing compares against abcClassCode, so the letters are spelled in one place: " a "
    // becomes "A" and gives AbcClass::a. The unknown class is not among those tried; it is what
    // remains when nothing matches.
    const QString code = text.trimmed().toUpper();
    for (AbcClass c : abcClasses())
        if (code == abcClassCode(c))
            return c;
    return AbcClass::unknown;
}

const QList<AbcClass> &abcClasses()
{
    // Built on the first call and kept for the rest of the run, so the returned reference stays
    // valid. abcClassParse walks this list, so a class missing from it would parse as unknown.
    static const QList<AbcClass> classes{AbcClass::a, AbcClass::b, AbcClass::c};
    return classes;
}

AbcGroup AbcGroup::fromJson(const QJsonObject &map)
{
    // The values follow the member order of AbcGroup. value and share are both double, so swapping
    // those two members in the struct would still compile and mix up the figures.
    return {abcClassParse(text(map, "slug")), integer(map, "count"), number(map, "value"), number(map, "pct")};
}

AbcItem AbcItem::fromJson(const QJsonObject &map)
{
    AbcItem i;
    i.rank = integer(map, "rank");
    i.name = text(map, "name");
    i.spec = text(map, "spec");
    i.barcode = text(map, "barcode");
    i.categoryName = lenient::_relName(map.value(QLatin1String("category")));
    i.totalQty = number(map, "total_qty");
    i.totalValue = number(map, "total_value");
    i.cls = abcClassParse(text(map, "abc"));
    return i;
}

AbcReport AbcReport::fromJson(const QJsonObject &map)
{
    return {objectsOf<AbcGroup>(map, "categories"), objectsOf<AbcItem>(map, "items"), number(map, "grand_total"),
            integer(map, "total_count")};
}

std::optional<AbcGroup> AbcReport::group(AbcClass cls) const
{
    // Returns a copy, so changing the result leaves the report as it was. Groups with an
    // unrecognised slug carry AbcClass::unknown, and asking for that class finds the first of
    // them.
    for (const AbcGroup &g : groups)
        if (g.cls == cls)
            return g;
    return std::nullopt;
}

double AbcReport::shareOf(const AbcItem &item) const
{
    // An item worth 500 in a total of 2000 gives 500 / 2000 * 100 = 25. The test comes before the
    // division, so a report without value yields 0 and not NaN or infinity.
    return grandTotal > 0 ? item.totalValue / grandTotal * 100 : 0;
}

TurnoverLevel turnoverLevelOf(double t)
{
    // The bounds are tested upwards and each test relies on the ones before: 0 is stagnant, 1.9
    // slow, 2 and 6 are both normal, 6.1 is fast.
    if (t <= 0)
        return TurnoverLevel::stagnant;
    if (t < 2)
        return TurnoverLevel::slow;
    if (t <= 6)
        return TurnoverLevel::normal;
    return TurnoverLevel::fast;
}

QString turnoverLevelLabel(TurnoverLevel level)
{
    switch (level) {
    case TurnoverLevel::fast: return QStringLiteral("周转快");
    case TurnoverLevel::normal: return QStringLiteral("正常");
    case TurnoverLevel::slow: return QStringLiteral("偏慢");
    case TurnoverLevel::stagnant: return QStringLiteral("未动销");
    }
    return QString();
}

QString turnoverLevelHint(TurnoverLevel level)
{
    switch (level) {
    case TurnoverLevel::fast: return QStringLiteral("资金回笼快，注意别断货");
    case TurnoverLevel::normal: return QString();
    case TurnoverLevel::slow: return QStringLiteral("占用资金较多，考虑促销");
    case TurnoverLevel::stagnant: return QStringLiteral("一年内没有销货成本，纯压资金");
    }
    return QString();
}

std::optional<double> daysPerTurn(double turnover)
{
    // A turnover of 4 gives 365 / 4 = 91.25 days. Stagnant rows have no such figure, so callers
    // must handle the empty result.
    if (turnover > 0)
        return 365 / turnover;
    return std::nullopt;
}

TurnoverRow TurnoverRow::fromJson(const QJsonObject &map)
{
    return {text(map, "name"), number(map, "cogs"), number(map, "avg_inventory"), number(map, "turnover")};
}

TurnoverReport TurnoverReport::fromJson(const QJsonObject &map)
{
    // The totals are the server's own figures and are not recomputed from the rows.
    return {objectsOf<TurnoverRow>(map, "items"), number(map, "total_cogs"), number(map, "total_avg_inventory"),
            number(map, "total_turnover")};
}

DeadStockLevel deadStockLevelOf(double v)
{
    // The highest bound is tested first: 10000 is severe, 9999.99 and 1000 are moderate, 999.99 is
    // minor, as are zero and negative values.
    if (v >= 10000)
        return DeadStockLevel::severe;
    if (v >= 1000)
        return DeadStockLevel::moderate;
    return DeadStockLevel::minor;
}

QString deadStockLevelLabel(DeadStockLevel level)
{
    switch (level) {
    case DeadStockLevel::severe: return QStringLiteral("严重");
    case DeadStockLevel::moderate: return QStringLiteral("中等");
    case DeadStockLevel::minor: return QStringLiteral("轻微");
    }
    return QString();
}

QString deadStockLevelAdvice(DeadStockLevel level)
{
    // These texts repeat the bounds of deadStockLevelOf in words (1 万 is 10000), so both have to
    // change together.
    switch (level) {
    case DeadStockLevel::severe: return QStringLiteral("占用资金超 1 万，建议尽快处理");
    case DeadStockLevel::moderate: return QStringLiteral("占用资金上千，可考虑促销");
    case DeadStockLevel::minor: return QStringLiteral("占用不多，观察即可");
    }
    return QString();
}

DeadStockRow DeadStockRow::fromJson(const QJsonObject &map)
{
    // Three texts and then three numbers, matched to the members by position alone.
    return {text(map, "name"),         text(map, "spec"),        text(map, "category_name"),
            number(map, "cost_price"), number(map, "total_qty"), number(map, "total_value")};
}

DeadStockReport DeadStockReport::fromJson(const QJsonObject &map)
{
    return {objectsOf<DeadStockRow>(map, "items"), integer(map, "total_count")};
}

double DeadStockReport::totalTiedValue() const
{
    MoneySum sum;
    for (const DeadStockRow &r : rows)
        sum += r.totalValue;
    return sum.value();
}

int DeadStockReport::severeCount() const
{
    int n = 0;
    for (const DeadStockRow &r : rows)
        n += r.level() == DeadStockLevel::severe ? 1 : 0;
    return n;
}
