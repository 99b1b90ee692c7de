#pragma once
// Day-number dates: days counted from 1899-12-30 (day 0), the fraction being the time of day.

#include <QDate>
#include <QDateTime>
#include <QString>

namespace daynum {

inline QDate epoch() { return QDate(1899, 12, 30); }

double fromDate(QDate date);             // invalid date -> 0
double fromDateTime(const QDateTime &dt); // local wall-clock time, no time zone shift
QDate toDate(double dayNumber);
QDateTime toDateTime(double dayNumber);

} // namespace daynum

// Eight digits yyyymmdd, the same text as the table engine's DTOS(); an invalid date gives eight blanks.
QString DateToDtos(QDate date);
QString DateToDtos(double dayNumber);
