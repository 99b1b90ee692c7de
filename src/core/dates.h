#pragma once
// Day-number dates: days counted from 1899-12-30 (day 0), the fraction being the time of day.

#include <QDate>
#include <QDateTime>
#include <QString>

#include <optional>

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

// A date as a person types it: digits alone ("13122026", "131226", "1312" for this year, "13" for this
// month) or day, month and year split by dots, dashes, slashes or blanks ("13.12.2026", "13-12-26"), or
// the year first ("2026-12-13", "20261213"). Two-digit years are of this century. No date: nothing.
std::optional<QDate> parseTypedDate(QStringView text, QDate today);
