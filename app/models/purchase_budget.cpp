/*
 * Grades purchase budgets as healthy, warning, overspent or unset. A listed month is graded from
 * its budget and used amounts, the current month's status mainly from the remaining amount and
 * percentage it was sent. Both share the exceeds() tolerance, which compares whole thousandths
 * where the amounts fit.
 */
#include "purchase_budget.h"

#include "app/models/biz_extra.h"
#include "app/models/customer.h"

#include <algorithm>
#include <cmath>
#include <limits>

using lenient::_dbl;
using lenient::_int;
using lenient::_relName;

namespace {
// Amounts in thousandths of a yuan; none beyond what a 64-bit integer holds (or not a number).
std::optional<qint64> mills(double v)
{
    const double m = std::round(v * 1000.0);
    // Checked before the cast, since converting a double outside the 64-bit range is undefined;
    // the limit lies a little under 2^63, about 9.22e18.
    if (!std::isfinite(m) || std::fabs(m) >= 9.0e18)
        return std::nullopt;
    return qint64(m);
}

int intOf(const QJsonValue &v)
{
    // Clamped before narrowing, so a huge value stops at the int limit and does not wrap into a
    // plausible year or month.
    return int(std::clamp<qint64>(_int(v), std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}
} // namespace

namespace budget_level {

QString label(BudgetLevel level)
{
    switch (level) {
    case BudgetLevel::healthy: return QStringLiteral("正常");
    case BudgetLevel::warning: return QStringLiteral("接近超支");
    case BudgetLevel::overspent: return QStringLiteral("已超支");
    case BudgetLevel::unset: break;
    }
    return QStringLiteral("未设预算");
}

bool exceeds(double a, double b)
{
    const auto ma = mills(a);
    const auto mb = mills(b);
    // Against 1000, 1000.005 differs by 5 and is not over, while 1000.006 differs by 6 and is.
    if (ma && mb)
        return *ma - *mb > 5;
    return a - b > 0.005;
}

} // namespace budget_level

QString PurchaseBudget::periodLabel() const
{
    return QString::number(year) + QStringLiteral(" 年 ") + QString::number(month) + QStringLiteral(" 月");
}

bool PurchaseBudget::isCurrentMonth(QDate today) const
{
    return year == today.year() && month == today.month();
}

std::optional<double> PurchaseBudget::usageRatio() const
{
    if (budgetAmount <= 0)
        return std::nullopt;
    // 1200 used of 1000 gives 1, and a negative used amount gives 0.
    return std::clamp(usedAmount / budgetAmount, 0.0, 1.0);
}

BudgetLevel PurchaseBudget::level() const
{
    if (budgetAmount <= 0)
        return BudgetLevel::unset;
    // Tested before the warning, because an overspent month also passes the 80 per cent mark.
    if (isOverspent())
        return BudgetLevel::overspent;
    // used ÷ budget ≥ 0.8, as 5 × used ≥ 4 × budget in thousandths, so 800 of 1000 is exactly 0.8.
    const auto mu = mills(usedAmount);
    const auto mb = mills(budgetAmount);
    constexpr qint64 kBound = qint64(1) << 60; // five times it still fits
    // For a budget of 1000, 799.999 used gives 3999995 against 4000000 and stays healthy. Only the
    // used amount needs abs, as the budget is above 0 here.
    const bool warning =
        mu && mb && std::abs(*mu) < kBound && *mb < kBound ? *mu * 5 >= *mb * 4 : usedAmount / budgetAmount >= 0.8;
    return warning ? BudgetLevel::warning : BudgetLevel::healthy;
}

PurchaseBudget PurchaseBudget::fromJson(const QJsonObject &json)
{
    PurchaseBudget b;
    b.id = _int(json.value(QStringLiteral("id")));
    b.year = intOf(json.value(QStringLiteral("year")));
    b.month = intOf(json.value(QStringLiteral("month")));
    b.budgetAmount = _dbl(json.value(QStringLiteral("budget_amount")));
    b.usedAmount = _dbl(json.value(QStringLiteral("used_amount")));
    b.creatorName = _relName(json.value(QStringLiteral("creator")));
    return b;
}

BudgetLevel BudgetStatus::level() const
{
    if (!hasBudget)
        return BudgetLevel::unset;
    // Overspent once the remaining amount is below zero by more than the tolerance: -0.01 counts,
    // -0.005 does not.
    if (budget_level::exceeds(0.0, remaining))
        return BudgetLevel::overspent;
    // Catches an overspend when "remaining" was absent and read as 0.
    if (budgetAmount > 0 && budget_level::exceeds(usedAmount, budgetAmount))
        return BudgetLevel::overspent;
    if (usageRate >= 80)
        return BudgetLevel::warning;
    return BudgetLevel::healthy;
}

BudgetStatus BudgetStatus::fromJson(const QJsonObject &json)
{
    BudgetStatus s;
    s.hasBudget = lenient::custBool(json.value(QStringLiteral("has_budget")));
    s.budgetAmount = _dbl(json.value(QStringLiteral("budget_amount")));
    s.usedAmount = _dbl(json.value(QStringLiteral("used_amount")));
    s.remaining = _dbl(json.value(QStringLiteral("remaining")));
    s.usageRate = _dbl(json.value(QStringLiteral("usage_rate")));
    return s;
}
