#include "core/dates.h"

#include <cmath>

namespace daynum {

double fromDate(QDate date)
{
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
    if (!std::isfinite(dayNumber) || std::fabs(dayNumber) > 3e6)
        return {};
    return epoch().addDays(static_cast<qint64>(std::trunc(dayNumber)));
}

QDateTime toDateTime(double dayNumber)
{
    const QDate date = toDate(dayNumber);
    if (!date.isValid())
        return {};
    double fraction = std::fabs(dayNumber - std::trunc(dayNumber));
    auto ms = static_cast<int>(std::llround(fraction * 86400000.0));
    if (ms >= 86400000)
        ms = 86400000 - 1;
    return QDateTime(date, QTime::fromMSecsSinceStartOfDay(ms));
}

} // namespace daynum

QString DateToDtos(QDate date)
{
    if (!date.isValid())
        return QStringLiteral("        ");
    return QStringLiteral("%1%2%3")
        .arg(date.year(), 4, 10, QChar(u'0'))
        .arg(date.month(), 2, 10, QChar(u'0'))
        .arg(date.day(), 2, 10, QChar(u'0'));
}

QString DateToDtos(double dayNumber) { return DateToDtos(daynum::toDate(dayNumber)); }
