/*
 * Reads a period's tax figures from JSON and tells whether the net figure counts as payable once
 * rounded to cents.
 */
#include "tax_summary.h"

#include "app/models/biz_extra.h"

#include <cmath>

bool TaxSummary::payable() const
{
    // Rounding first keeps floating-point residue from turning a zero into a credit: -0.004
    // becomes -0 and counts as payable, -0.006 becomes -1 and does not.
    return std::round(netPayable * 100) >= 0;
}

TaxSummary TaxSummary::fromJson(const QJsonObject &o)
{
    using namespace lenient;
    TaxSummary s;
    s.year = int(_int(o.value(QLatin1String("year"))));
    s.month = int(_int(o.value(QLatin1String("month"))));
    s.inputTax = _dbl(o.value(QLatin1String("input_tax")));
    s.outputTax = _dbl(o.value(QLatin1String("output_tax")));
    s.inputCount = int(_int(o.value(QLatin1String("input_count"))));
    s.outputCount = int(_int(o.value(QLatin1String("output_count"))));
    s.inputAmount = _dbl(o.value(QLatin1String("input_amount")));
    s.outputAmount = _dbl(o.value(QLatin1String("output_amount")));
    s.netPayable = _dbl(o.value(QLatin1String("net_payable")));
    return s;
}
