#pragma once
// Document number patterns: "%NUMER%/%ROK%" and friends, expanded with the counter and the invoice date.

#include <QString>

struct FormattedNumber {
    QString text;
    bool ok = true; // false: the pattern held a directive we cannot expand; `text` is then the converted pattern
};

// Replaces %ROK%, %MIES% and %NUMER% by directives for the year (4 digits), the month (2) and the counter
// (at least 4), then expands the directives. The pattern is user text: only "%%" and integer directives of
// the form %[index:][-][width][.precision]d are understood; anything else fails without formatting.
FormattedNumber FormatujNumer(const QString &pattern, int counter, int month, int year);

// The error text shown when a pattern cannot be expanded.
QString numberPatternErrorText();
