#pragma once
// Amounts and numbers in Polish words ("słownie"), month names, for printed documents.

#include "core/money.h"

#include <QDate>
#include <QString>

// Words for the last three digits of n, each followed by one blank; empty for 0.
QString HundredsInWords(qint64 n);
// Words for 0 to 999 999 999 (millions read with milion/miliony/milionów), each followed by one blank;
// empty for 0.
QString NumberInWords(qint64 n);
// The currency word for a count of at least 1.
QString ZlotyWord(qint64 n);
QString GroszWord(qint64 n);
QString CentWord(qint64 n);
// "jeden złoty piętnaście groszy": whole złoty and grosze, no outer blanks. A negative amount reads
// "minus " and the words of its absolute value.
QString AmountInWords(long double x);
QString EuroAmountInWords(long double x);
inline QString AmountInWords(Money m) { return AmountInWords(m.toLongDouble()); }
inline QString EuroAmountInWords(Money m) { return EuroAmountInWords(m.toLongDouble()); }
// Nominative month name, "Styczeń" to "Grudzień"; empty for an invalid date.
QString MonthName(QDate date);
QString MonthName(double dayNumber);
