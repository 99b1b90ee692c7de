#pragma once
// The values report expressions work with: nothing, logical, integer, number, date-time and text.

#include <QString>
#include <variant>

namespace report {

struct DateTime {
    double day = 0; // day number from 1899-12-30, the fraction being the time of day
    bool operator==(const DateTime &) const = default;
};

class Value {
public:
    enum class Type { Null, Bool, Integer, Number, Date, Text };

    Value() = default;
    Value(bool b) : m_v(b) {}
    Value(int i) : m_v(static_cast<qint64>(i)) {}
    Value(qint64 i) : m_v(i) {}
    Value(double d) : m_v(d) {}
    Value(DateTime d) : m_v(d) {}
    Value(const QString &s) : m_v(s) {}
    Value(const char *) = delete; // a C string would silently become a bool

    Type type() const { return static_cast<Type>(m_v.index()); }
    bool isNull() const { return type() == Type::Null; }
    bool isText() const { return type() == Type::Text; }
    // Integers, numbers and dates take part in arithmetic.
    bool isNumeric() const { return type() == Type::Integer || type() == Type::Number || type() == Type::Date; }

    // Conversions used by operators and functions: a date counts as its day number, a logical as 1 or 0,
    // text as the number it reads (decimal point or comma) or 0, null as 0 or empty.
    double toNumber() const;
    qint64 toInteger() const;
    bool toBool() const;
    QString toText() const; // plain form: numbers with a decimal point, dates as yyyy-MM-dd[ hh:mm:ss]
    DateTime toDate() const;

    bool operator==(const Value &o) const { return m_v == o.m_v; }

private:
    std::variant<std::monostate, bool, qint64, double, DateTime, QString> m_v;
};

} // namespace report
