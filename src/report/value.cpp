#include "report/value.h"

#include "core/dates.h"

#include <cmath>

namespace report {

double Value::toNumber() const
{
    switch (type()) {
    case Type::Null:
        return 0;
    case Type::Bool:
        return std::get<bool>(m_v) ? 1 : 0;
    case Type::Integer:
        return static_cast<double>(std::get<qint64>(m_v));
    case Type::Number:
        return std::get<double>(m_v);
    case Type::Date:
        return std::get<DateTime>(m_v).day;
    case Type::Text: {
        QString t = std::get<QString>(m_v).trimmed();
        t.replace(u',', u'.');
        t.remove(u' ');
        t.remove(QChar(0x00A0));
        bool ok = false;
        const double d = t.toDouble(&ok);
        return ok ? d : 0;
    }
    }
    return 0;
}

qint64 Value::toInteger() const
{
    if (type() == Type::Integer)
        return std::get<qint64>(m_v);
    const double d = toNumber();
    if (!std::isfinite(d) || std::fabs(d) > 9.2e18)
        return 0;
    return static_cast<qint64>(std::trunc(d));
}

bool Value::toBool() const
{
    switch (type()) {
    case Type::Null:
        return false;
    case Type::Bool:
        return std::get<bool>(m_v);
    case Type::Text: {
        const QString t = std::get<QString>(m_v).trimmed().toUpper();
        return t == QLatin1String("TRUE") || t == QLatin1String("T") || t == QLatin1String("1") ||
               t == QLatin1String(".T.") || t == QLatin1String("TAK");
    }
    default:
        return toNumber() != 0;
    }
}

QString Value::toText() const
{
    switch (type()) {
    case Type::Null:
        return {};
    case Type::Bool:
        return std::get<bool>(m_v) ? QStringLiteral("True") : QStringLiteral("False");
    case Type::Integer:
        return QString::number(std::get<qint64>(m_v));
    case Type::Number: {
        const double d = std::get<double>(m_v);
        // Fifteen significant digits: the binary noise of sums (0.1 + 0.2) never shows.
        QString s = QString::number(d, 'g', 15);
        if (s.contains(u'e')) {
            s = QString::number(d, 'f', 10);
            while (s.contains(u'.') && (s.endsWith(u'0') || s.endsWith(u'.')))
                s.chop(1);
        }
        return s;
    }
    case Type::Date: {
        const double day = std::get<DateTime>(m_v).day;
        const QDateTime dt = daynum::toDateTime(day);
        if (dt.time() == QTime(0, 0))
            return dt.date().toString(QStringLiteral("yyyy-MM-dd"));
        return dt.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    }
    case Type::Text:
        return std::get<QString>(m_v);
    }
    return {};
}

DateTime Value::toDate() const
{
    if (type() == Type::Date)
        return std::get<DateTime>(m_v);
    if (type() == Type::Text) {
        const QString t = std::get<QString>(m_v).trimmed();
        for (const char *f : {"yyyy-MM-dd", "dd.MM.yyyy", "yyyyMMdd", "yyyy-MM-dd hh:mm:ss"}) {
            const QDateTime dt = QDateTime::fromString(t, QString::fromLatin1(f));
            if (dt.isValid())
                return {daynum::fromDateTime(dt)};
        }
        return {0};
    }
    return {toNumber()};
}

} // namespace report
