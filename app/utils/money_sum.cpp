#include "money_sum.h"

#include <cmath>
#include <limits>

namespace {
// Far beyond any business's money, and far inside long long: a sum of a thousand such amounts cannot overflow.
constexpr double kLimitCents = 1e15;
} // namespace

MoneySum &MoneySum::operator+=(double amount)
{
    if (m_invalid)
        return *this;
    const double cents = std::round(amount * 100);
    if (!std::isfinite(cents) || std::fabs(cents) > kLimitCents) {
        m_invalid = true;
        return *this;
    }
    m_cents += static_cast<long long>(cents);
    if (m_cents > 1e18 || m_cents < -1e18)
        m_invalid = true;
    return *this;
}

MoneySum &MoneySum::operator-=(double amount)
{
    return *this += -amount;
}

double MoneySum::value() const
{
    return m_invalid ? std::numeric_limits<double>::quiet_NaN() : double(m_cents) / 100;
}
