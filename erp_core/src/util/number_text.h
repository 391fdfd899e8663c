#pragma once

#include <QString>

// The text form of a number as records show and export it: the shortest text that reads back,
// ".0" on whole values ("12.0"), an exponent only at or beyond 1e21 or below 1e-6 ("1e+21", "1e-7").
QString numberText(double value);

// A quantity as the stock screens write it: a whole number without decimals ("12", "-2"), any other with
// exactly two ("12.50", "0.00" for 0.001); no group separators. Not a finite number: "—".
QString quantityText(double value);
