#pragma once
// Index key encodings: how character, numeric, date, integer and logical values sort as bytes.

#include <QByteArray>
#include <QDate>

#include <cstdint>

namespace data {

enum class CdxKeyType { Character, Numeric, Date, Integer, Logical };

namespace cdxkey {

// The byte that fills a key to its width and that leaves drop from its end: a blank for text, zero otherwise.
inline char padByte(CdxKeyType type)
{
    return type == CdxKeyType::Character ? ' ' : '\0';
}

// Text cut or padded with blanks to exactly `width` bytes.
QByteArray character(const QByteArray &text, int width);
// An 8-byte big-endian double whose bytes sort like the numbers: the sign bit set for positives, every bit
// inverted for negatives.
QByteArray numeric(double value);
double numericValue(const QByteArray &key);
// A date as its Julian day number in the numeric encoding; an empty date sorts first as day 0.
QByteArray date(QDate value);
QDate dateValue(const QByteArray &key);
// 4 bytes big-endian with the sign bit flipped.
QByteArray integer(std::int32_t value);
QByteArray logical(bool value);

} // namespace cdxkey
} // namespace data
