#pragma once
// Zaokraglij2: the one rule that rounds amounts to cents.

#include "core/money.h"

// Decides on the value's 15-significant-digit decimal form and moves fives away from zero:
// 1.005 -> 1.01, 2.675 -> 2.68, -1.845 -> -1.85, 14.999999999999991 -> 15.
Money Zaokraglij2(long double x);
inline Money Zaokraglij2(Money m) { return Zaokraglij2(m.toLongDouble()); }
inline Money Zaokraglij2(double x) { return Zaokraglij2(static_cast<long double>(x)); }

// The exact product of two four-decimal numbers (a quantity and a price) rounded by the same rule. A
// product below 10^7 has at most 15 significant digits in its eight decimals, so its 15-digit form is the
// product itself and the rule is whole-number arithmetic; larger products take the general path.
Money Zaokraglij2Iloczyn(Money a, Money b);
