#pragma once

#include <QString>

// Amounts as the finance screens tell them apart: in whole cents, so that a remainder of -0.001 is no amount.
namespace finance_amounts {
long long cents(double amount);
// The amount as money text, or "—" for one of 0 cents.
QString amountOrDash(double amount);
} // namespace finance_amounts
