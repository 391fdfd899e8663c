/*
 * Rounds amounts to whole cents, halves away from zero: 0.004 gives 0 and a dash, -0.01 gives -1.
 */
#include "finance_amounts.h"

#include "erp_ui/components/erp_money.h"

#include <cmath>

namespace finance_amounts {
long long cents(double amount)
{
    return std::llround(amount * 100);
}

QString amountOrDash(double amount)
{
    return cents(amount) != 0 ? ErpMoney::formatNumber(amount) : QStringLiteral("—");
}
} // namespace finance_amounts
