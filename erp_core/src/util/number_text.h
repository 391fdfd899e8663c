#pragma once

#include <QString>

// The text form of a number as records show and export it: the shortest text that reads back,
// ".0" on whole values ("12.0"), an exponent only at or beyond 1e21 or below 1e-6 ("1e+21", "1e-7").
QString numberText(double value);

// A number with exactly `decimals` decimals (0..20) and no group separators, for the forms fixed ungrouped (a
// salary, a market sale's amount): "-1234.50"; a value that rounds to zero has no sign, one that is not a finite
// number gives "—". Shown amounts are otherwise grouped, by the kit's formatter.
QString fixedText(double value, int decimals = 2);

// A quantity as lists and sheets write it: a whole number without decimals ("12", "-3"), any other with exactly
// two ("12.50"); no group separators; what rounds to zero has no sign.
QString quantityText(double value);
