#pragma once
// Fixed-point number with four decimals: every price, quantity and amount that enters a calculation.

// Qt first: moc cannot parse <compare> when it is the first header it meets.
#include <QString>

#include <compare>
#include <cstdint>
#include <optional>

class Money {
public:
    static constexpr std::int64_t Scale = 10000;

    constexpr Money() = default;
    static constexpr Money fromRaw(std::int64_t raw) { return Money(raw); }
    static constexpr Money fromUnits(std::int64_t units) { return Money(units * Scale); }
    // Nearest representable value, ties to even; throws std::range_error for NaN, infinity or overflow.
    static Money fromDouble(long double value);
    // Plain decimal text ("-12.3456", "0,5" with sep ','); digits beyond the fourth decimal round ties to even.
    static std::optional<Money> parse(QStringView text, QChar decimalSeparator = u'.');

    constexpr std::int64_t raw() const { return m_raw; }
    double toDouble() const { return static_cast<double>(m_raw) / Scale; }
    long double toLongDouble() const { return static_cast<long double>(m_raw) / Scale; }
    constexpr bool isZero() const { return m_raw == 0; }

    // Text with exactly `decimals` places (0..4); dropping places rounds half away from zero, as displays do.
    QString toString(int decimals = 4, QChar decimalSeparator = u'.') const;
    // The value with at most `decimals` places (0..4), rounded as toString rounds them: what is shown
    // with that many places is then the value itself.
    Money rounded(int decimals) const;

    constexpr Money operator-() const { return Money(-m_raw); }
    Money operator+(Money o) const;
    Money operator-(Money o) const;
    Money &operator+=(Money o) { return *this = *this + o; }
    Money &operator-=(Money o) { return *this = *this - o; }
    // Exact product rounded back to four decimals, ties to even.
    Money operator*(Money o) const;

    constexpr auto operator<=>(const Money &) const = default;

private:
    constexpr explicit Money(std::int64_t raw) : m_raw(raw) {}
    std::int64_t m_raw = 0;
};

// Quotient in extended precision; callers round it with Zaokraglij2 or Money::fromDouble.
inline long double divide(Money a, Money b) { return a.toLongDouble() / b.toLongDouble(); }
