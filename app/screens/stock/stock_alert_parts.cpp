/*
 * Formats a quantity by its fraction: 12.0 gets no decimals, 2.5 two.
 */
#include "stock_alert_parts.h"

#include "erp_ui/components/erp_money.h"

#include <cmath>

QString alertQuantityText(double value)
{
    return ErpMoney::formatNumber(value, std::trunc(value) == value ? 0 : 2);
}
