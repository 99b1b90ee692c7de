/*
 * Converts between Qt dates and day numbers counted from the header's epoch, formats dates as
 * yyyymmdd, and parses hand-typed dates. parseTypedDate splits the text into runs between
 * separators. It picks the order of day, month and year from how many runs there are and their
 * lengths, and passes them to dayMonthYear, which checks the lengths and lets QDate reject days
 * that cannot exist.
 */
#include "core/dates.h"

#include <QList>

#include <cmath>

namespace daynum {

double fromDate(QDate date)
{
    // For example 1900-01-01 gives 2.
    return date.isValid() ? static_cast<double>(epoch().daysTo(date)) : 0.0;
}

double fromDateTime(const QDateTime &dt)
{
    if (!dt.isValid())
        return 0.0;
    const double days = fromDate(dt.date());
    const double fraction = dt.time().msecsSinceStartOfDay() / 86400000.0;
    // Before the epoch the whole part counts backwards while the fraction still counts forwards.
    return days < 0 ? days - fraction : days + fraction;
}

QDate toDate(double dayNumber)
{
    // 3e6 days is about 8200 years either side of the epoch. Values beyond that, NaN and infinity
    // give an invalid date.
    if (!std::isfinite(dayNumber) || std::fabs(dayNumber) > 3e6)
        return {};
    // trunc goes toward zero, so -1.25 gives day -1, 1899-12-29.
    return epoch().addDays(static_cast<qint64>(std::trunc(dayNumber)));
}

QDateTime toDateTime(double dayNumber)
{
    const QDate date = toDate(dayNumber);
    if (!date.isValid())
        return {};
    double fraction = std::fabs(dayNumber - std::trunc(dayNumber));
    auto ms = static_cast<int>(std::llround(fraction * 86400000.0));
    // A fraction very close to 1 can round to 86400000 ms, which QTime cannot hold, so it is held
    // at 23:59:59.999.
    if (ms >= 86400000)
        ms = 86400000 - 1;
    return QDateTime(date, QTime::fromMSecsSinceStartOfDay(ms));
}

} // namespace daynum

QString DateToDtos(QDate date)
{
    // Eight blanks keep the same width as a valid date.
    if (!date.isValid())
        return QStringLiteral("        ");
    return QStringLiteral("%1%2%3")
        .arg(date.year(), 4, 10, QChar(u'0'))
        .arg(date.month(), 2, 10, QChar(u'0'))
        .arg(date.day(), 2, 10, QChar(u'0'));
}

QString DateToDtos(double dayNumber) { return DateToDtos(daynum::toDate(dayNumber)); }

namespace {

std::optional<int> digitsValue(QStringView digits)
{
    // More than four digits is refused, which keeps the value well inside int.
    if (digits.isEmpty() || digits.size() > 4)
        return std::nullopt;
    int value = 0;
    for (QChar c : digits) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        value = value * 10 + (c.unicode() - u'0');
    }
    return value;
}

std::optional<QDate> dayMonthYear(QStringView day, QStringView month, QStringView year, QDate today)
{
    const auto d = digitsValue(day);
    const auto m = digitsValue(month);
    const auto y = year.isEmpty() ? std::optional<int>(today.year()) : digitsValue(year);
    // Day and month may have up to two digits. The year may have none, two or four, so "13.12.202"
    // gives no date.
    if (!d || !m || !y || day.size() > 2 || month.size() > 2 ||
        (year.size() != 0 && year.size() != 2 && year.size() != 4))
        return std::nullopt;
    // "26" becomes 2026. QDate rejects dates such as 31.02.
    const QDate date(year.size() == 2 ? 2000 + *y : *y, *m, *d);
    return date.isValid() ? std::optional<QDate>(date) : std::nullopt;
}

} // namespace

std::optional<QDate> parseTypedDate(QStringView text, QDate today)
{
    const QStringView t = text.trimmed();
    QList<QStringView> parts;
    qsizetype start = -1;
    // i == size acts as a final separator that closes the last run. Adjacent separators make no
    // empty part, so "13..12" has two parts.
    for (qsizetype i = 0; i <= t.size(); ++i) {
        const bool separator =
            i == t.size() || t[i] == u'.' || t[i] == u'-' || t[i] == u'/' || t[i] == u',' || t[i].isSpace();
        if (!separator && start < 0)
            start = i;
        if (separator && start >= 0) {
            parts.append(t.mid(start, i - start));
            start = -1;
        }
    }
    if (parts.size() == 3) {
        // A first part of four characters means the year comes first, as in "2026-12-13".
        if (parts[0].size() == 4)
            return dayMonthYear(parts[2], parts[1], parts[0], today);
        return dayMonthYear(parts[0], parts[1], parts[2], today);
    }
    if (parts.size() == 2)
        return dayMonthYear(parts[0], parts[1], {}, today);
    if (parts.size() != 1)
        return std::nullopt;
    const QStringView digits = parts[0];
    switch (digits.size()) {
    case 1:
    case 2:
        // "13" gives the 13th of the current month. "31" in a 30-day month gives no date.
        return dayMonthYear(digits, QString::number(today.month()), {}, today);
    case 4:
        return dayMonthYear(digits.left(2), digits.mid(2), {}, today);
    case 6:
        // "131226" gives 13.12.2026.
        return dayMonthYear(digits.left(2), digits.mid(2, 2), digits.mid(4), today);
    case 8:
        // Day first as Polish dates are written; a text that makes no date that way may be year first.
        if (auto date = dayMonthYear(digits.left(2), digits.mid(2, 2), digits.mid(4), today))
            return date;
        // For "20261213", day 20 and month 26 fail, so it is read as 2026-12-13.
        return dayMonthYear(digits.mid(6), digits.mid(4, 2), digits.left(4), today);
    default:
        // 3, 5, 7 or more than 8 digits give no date.
        return std::nullopt;
    }
}
