#pragma once
// UPPER and LOWER of the expression language: one Windows-1250 rule, shared with the catalogue search.

#include <QString>

#include <cstddef>

namespace data {

// Maps a Windows-1250 byte to its upper or lower case within the code page (a-z and the accented
// letters, ą->Ą, ł->Ł, ż->Ż ...); bytes without a counterpart in the code page stay as they are.
unsigned char upperByte(unsigned char b);
unsigned char lowerByte(unsigned char b);
void upperBytes(char *p, std::size_t n);
void lowerBytes(char *p, std::size_t n);

// The same rule on text: exactly what UPPER() gives for the text's Windows-1250 bytes.
QString polishUpper(QStringView text);
QString polishLower(QStringView text);

} // namespace data
