#pragma once

#include <QColor>

// The colours that carry meaning on the finance screens, the same in both themes.
namespace finance_colors {
inline constexpr QRgb kIncome = 0xFF15803D;  // income, results of 0 or more
inline constexpr QRgb kExpense = 0xFFC62828; // expense, losses, overdue counts
inline constexpr QRgb kAmber = 0xFFB45309;   // receivables, debts, manual entries, the inline error
inline constexpr QRgb kBlue = 0xFF0369A1;    // payables, purchases, the closing balance
inline constexpr QRgb kTeal = 0xFF0E7C6B;    // the cash and the ledger's tile
inline constexpr QRgb kGrey = 0xFF6B7480;    // the opening balance

inline QColor tone(QRgb c)
{
    return QColor::fromRgba(c);
}
} // namespace finance_colors
