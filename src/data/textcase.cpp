#include "data/textcase.h"

#include "core/cp1250.h"

#include <array>

namespace data {
namespace {

struct CaseTables {
    std::array<unsigned char, 256> upper{};
    std::array<unsigned char, 256> lower{};
    CaseTables()
    {
        for (int b = 0; b < 256; ++b) {
            upper[b] = lower[b] = static_cast<unsigned char>(b);
            const QChar ch(cp1250::toUnicode(static_cast<unsigned char>(b)));
            // Only pairs that both live in the code page, so the mapping never leaves it.
            const int up = cp1250::fromUnicode(ch.toUpper().unicode());
            const int low = cp1250::fromUnicode(ch.toLower().unicode());
            if (up >= 0)
                upper[b] = static_cast<unsigned char>(up);
            if (low >= 0)
                lower[b] = static_cast<unsigned char>(low);
        }
    }
};

const CaseTables &tables()
{
    static const CaseTables t;
    return t;
}

QString mapText(QStringView text, const std::array<unsigned char, 256> &table)
{
    QString out(text.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const int b = cp1250::fromUnicode(text[i].unicode());
        out[i] = b < 0 ? text[i] : QChar(cp1250::toUnicode(table[static_cast<unsigned char>(b)]));
    }
    return out;
}

} // namespace

unsigned char upperByte(unsigned char b)
{
    return tables().upper[b];
}
unsigned char lowerByte(unsigned char b)
{
    return tables().lower[b];
}

void upperBytes(char *p, std::size_t n)
{
    const auto &t = tables().upper;
    for (std::size_t i = 0; i < n; ++i)
        p[i] = static_cast<char>(t[static_cast<unsigned char>(p[i])]);
}

void lowerBytes(char *p, std::size_t n)
{
    const auto &t = tables().lower;
    for (std::size_t i = 0; i < n; ++i)
        p[i] = static_cast<char>(t[static_cast<unsigned char>(p[i])]);
}

QString polishUpper(QStringView text)
{
    return mapText(text, tables().upper);
}
QString polishLower(QStringView text)
{
    return mapText(text, tables().lower);
}

} // namespace data
