/*
 * Reads the shared figures of a day from the top level of the answer, so that both ledger readers
 * fill their common base part in one place.
 */
#include "finance_day_figures.h"

#include "app/models/biz_extra.h"

FinanceDayFigures FinanceDayFigures::fromJson(const QJsonObject &map)
{
    using lenient::_dbl;
    FinanceDayFigures f;
    f.openingBalance = _dbl(map.value(QLatin1String("opening_balance")));
    f.income = _dbl(map.value(QLatin1String("income")));
    f.expense = _dbl(map.value(QLatin1String("expense")));
    f.net = _dbl(map.value(QLatin1String("net")));
    f.closingBalance = _dbl(map.value(QLatin1String("closing_balance")));
    f.count = lenient::_int(map.value(QLatin1String("count")));
    return f;
}
