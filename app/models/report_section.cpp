/*
 * Reads one report from JSON whose key names differ between reports, trying the accepted names of
 * each field in a fixed order. Rows become typed records, while the totals stay a raw object that
 * is read key by key on demand.
 */
#include "report_section.h"

#include "app/models/biz_extra.h"

using lenient::_dbl;
using lenient::_first;
using lenient::_str;

ReportRow ReportRow::fromJson(const QJsonObject &m)
{
    ReportRow r;
    // "category" ends both this list and the name's, so a row that has only the category "Tea"
    // gets "Tea" as id and as name.
    r.id = _str(
        _first(m, {QLatin1String("id"), QLatin1String("key"), QLatin1String("product_id"), QLatin1String("category")}));
    r.name = _str(_first(
        m, {QLatin1String("name"), QLatin1String("label"), QLatin1String("product_name"), QLatin1String("category")}));
    r.quantity = _dbl(_first(m, {QLatin1String("qty"), QLatin1String("quantity"), QLatin1String("sales_qty")}));
    r.amount = _dbl(_first(m, {QLatin1String("amount"), QLatin1String("total"), QLatin1String("sales_amount")}));
    r.profit = _dbl(_first(m, {QLatin1String("profit"), QLatin1String("gross_profit")}));
    r.ratio = _dbl(_first(m, {QLatin1String("ratio"), QLatin1String("percent"), QLatin1String("share")}));
    return r;
}

ReportSection ReportSection::fromJson(const QJsonObject &m)
{
    ReportSection s;
    s.rows = lenient::_records<ReportRow>(
        _first(m, {QLatin1String("rows"), QLatin1String("items"), QLatin1String("list"), QLatin1String("products")}));
    const QJsonValue totals = _first(m, {QLatin1String("totals"), QLatin1String("summary")});
    // Totals of another kind, such as a list, leave the object empty, and total() then gives 0 for
    // every key.
    if (totals.isObject())
        s.totals = totals.toObject();
    return s;
}

double ReportSection::total(const QString &key) const
{
    return _dbl(totals.value(key));
}
