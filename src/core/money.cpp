/*
 * Money holds a signed 64-bit count of ten-thousandths, the four decimals that parse and toString
 * use. Arithmetic is done in 128 bits and then checked to fit, and std::range_error is thrown when
 * it does not. fromDouble, parse and multiplication round ties to the even value, while rounded
 * and toString round ties away from zero.
 */
#include "core/money.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace {

// Just below the int64 maximum of about 9.223e18, so any scaled value that passes fits.
constexpr long double kMaxRaw = 9.2e18L;

std::int64_t checkedRaw(__int128 v)
{
    if (v > std::numeric_limits<std::int64_t>::max() || v < std::numeric_limits<std::int64_t>::min())
        throw std::range_error("Kwota poza zakresem");
    return static_cast<std::int64_t>(v);
}

// Divides by a power of ten, rounding to nearest with ties to the even quotient.
__int128 divRoundEven(__int128 value, __int128 divisor)
{
    __int128 q = value / divisor;
    __int128 r = value % divisor;
    const __int128 twice = (r < 0 ? -r : r) * 2;
    // For example value -25000 with divisor 10000 gives q -2 and a tie; q is even, so the result
    // is -2. With 35000, q is 3 and odd, so the result is 4.
    if (twice > divisor || (twice == divisor && (q % 2 != 0)))
        q += value < 0 ? -1 : 1;
    return q;
}

} // namespace

Money Money::fromDouble(long double value)
{
    const long double scaled = value * Scale;
    if (!std::isfinite(scaled) || std::fabs(scaled) > kMaxRaw)
        throw std::range_error("Kwota poza zakresem");
    // rint follows the current rounding mode, which is round-to-nearest-even by default.
    return Money(static_cast<std::int64_t>(std::rintl(scaled)));
}

std::optional<Money> Money::parse(QStringView text, QChar decimalSeparator)
{
    QStringView t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    bool negative = false;
    // Only one leading sign is allowed, so "--1" fails on the second '-'.
    if (t.front() == u'-' || t.front() == u'+') {
        negative = t.front() == u'-';
        t = t.mid(1);
    }
    __int128 digits = 0;
    int fraction = -1; // number of digits after the separator, -1 before it
    int extra = 0;     // digits beyond the fourth decimal, kept as a tail for rounding
    __int128 tail = 0;
    __int128 tailScale = 1;
    bool any = false;
    for (QChar c : t) {
        // A second separator falls through to the digit test and is rejected. "-" or "," alone
        // fails on any.
        if (c == decimalSeparator && fraction < 0) {
            fraction = 0;
            continue;
        }
        if (c < u'0' || c > u'9')
            return std::nullopt;
        any = true;
        const int d = c.unicode() - u'0';
        // Digits after the fourth decimal only feed the rounding tail. Digits after 30 of them are
        // ignored.
        if (fraction >= 4) {
            if (extra < 30) {
                tail = tail * 10 + d;
                tailScale *= 10;
                ++extra;
            }
            continue;
        }
        digits = digits * 10 + d;
        // The 2^80 cap stops a long digit string from overflowing __int128. The int64 range is
        // checked at the end.
        if (digits > (__int128(1) << 80))
            return std::nullopt;
        if (fraction >= 0)
            ++fraction;
    }
    if (!any)
        return std::nullopt;
    // Pads to four decimals: "12,5" gives 125 and then 125000.
    for (int f = fraction < 0 ? 0 : fraction; f < 4; ++f)
        digits *= 10;
    if (extra > 0) {
        const __int128 twice = tail * 2;
        // "12,345678" gives 123456, tail 78 of 100, so it rounds up to 123457. "0,00005" is a tie
        // on an even 0, so it stays 0.
        if (twice > tailScale || (twice == tailScale && digits % 2 != 0))
            ++digits;
    }
    // The sign is applied after rounding, so ties are settled on the magnitude.
    if (negative)
        digits = -digits;
    if (digits > std::numeric_limits<std::int64_t>::max() || digits < std::numeric_limits<std::int64_t>::min())
        return std::nullopt;
    return Money(static_cast<std::int64_t>(digits));
}

Money Money::rounded(int decimals) const
{
    decimals = std::clamp(decimals, 0, 4);
    std::int64_t div = 1;
    for (int i = decimals; i < 4; ++i)
        div *= 10;
    const std::int64_t magnitude = m_raw < 0 ? -m_raw : m_raw;
    // With 2 decimals, raw 12350 gives 12400 and -12350 gives -12400.
    const std::int64_t kept = (magnitude / div + (magnitude % div >= div / 2 && div > 1 ? 1 : 0)) * div;
    return Money(m_raw < 0 ? -kept : kept);
}

QString Money::toString(int decimals, QChar decimalSeparator) const
{
    decimals = std::clamp(decimals, 0, 4);
    __int128 v = m_raw;
    const bool negative = v < 0;
    if (negative)
        v = -v;
    __int128 div = 1;
    for (int i = decimals; i < 4; ++i)
        div *= 10;
    // Raw -4 with 2 decimals gives v 0, which prints as "0,00" with no minus.
    v = (v + div / 2) / div; // half away from zero on the magnitude
    __int128 unitScale = 1;
    for (int i = 0; i < decimals; ++i)
        unitScale *= 10;
    const auto units = static_cast<unsigned long long>(v / unitScale);
    const auto frac = static_cast<unsigned long long>(v % unitScale);
    QString s;
    if (negative && v != 0)
        s += u'-';
    s += QString::number(units);
    if (decimals > 0) {
        s += decimalSeparator;
        // The fraction is padded to its width: 2 decimals and frac 5 give "05".
        s += QStringLiteral("%1").arg(frac, decimals, 10, QChar(u'0'));
    }
    return s;
}

// The 128-bit sum cannot overflow; checkedRaw throws if it leaves int64.
Money Money::operator+(Money o) const { return Money(checkedRaw(__int128(m_raw) + o.m_raw)); }
Money Money::operator-(Money o) const { return Money(checkedRaw(__int128(m_raw) - o.m_raw)); }

Money Money::operator*(Money o) const
{
    // The product carries eight decimals and dividing by Scale brings it back to four. For example
    // raws 5 × 5000 give 25000, a tie, which rounds to 2 (0.0002).
    return Money(checkedRaw(divRoundEven(__int128(m_raw) * o.m_raw, Scale)));
}
