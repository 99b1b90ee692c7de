#include "data/cdxkey.h"

#include <bit>
#include <cstring>

namespace data::cdxkey {

QByteArray character(const QByteArray &text, int width)
{
    QByteArray key = text.left(width);
    if (key.size() < width)
        key.append(width - key.size(), ' ');
    return key;
}

QByteArray numeric(double value)
{
    if (value == 0.0)
        value = 0.0; // -0.0 and 0.0 must give the same key
    auto bits = std::bit_cast<std::uint64_t>(value);
    bits = (bits >> 63) ? ~bits : bits | (std::uint64_t(1) << 63);
    QByteArray key(8, '\0');
    for (int i = 7; i >= 0; --i, bits >>= 8)
        key[i] = char(bits & 0xFF);
    return key;
}

double numericValue(const QByteArray &key)
{
    std::uint64_t bits = 0;
    for (int i = 0; i < 8; ++i)
        bits = (bits << 8) | std::uint8_t(i < key.size() ? key[i] : 0);
    bits = (bits >> 63) ? bits & ~(std::uint64_t(1) << 63) : ~bits;
    return std::bit_cast<double>(bits);
}

QByteArray date(QDate value)
{
    return numeric(value.isValid() ? double(value.toJulianDay()) : 0.0);
}

QDate dateValue(const QByteArray &key)
{
    const double day = numericValue(key);
    return day == 0.0 ? QDate() : QDate::fromJulianDay(static_cast<qint64>(day));
}

QByteArray integer(std::int32_t value)
{
    const std::uint32_t bits = std::uint32_t(value) ^ 0x80000000u;
    QByteArray key(4, '\0');
    for (int i = 0; i < 4; ++i)
        key[i] = char((bits >> (24 - 8 * i)) & 0xFF);
    return key;
}

QByteArray logical(bool value)
{
    return QByteArray(1, value ? 'T' : 'F');
}

} // namespace data::cdxkey
