/*
 * Converts between Windows-1250 bytes and UTF-16 using the 256-entry kToUnicode table and a
 * reverse table over all 65536 code units, built on first use. Decoding maps every byte and cannot
 * fail. Encoding and the checks stop at the first character with no byte and report it, and the
 * message helper formats that character for the user.
 */
#include "core/cp1250.h"

#include <array>
#include <cstdint>
#include <memory>

namespace cp1250 {
namespace {

#include "core/cp1250_table.inc"

// Reverse map over the whole BMP, built once: two bytes per code unit, -1 where unmapped.
const std::array<std::int16_t, 65536> &reverseTable()
{
    // A function-local static is initialised once, even with several threads. It is built on the
    // heap, so the 128 KiB array never sits on the stack.
    static const auto table = [] {
        auto t = std::make_unique<std::array<std::int16_t, 65536>>();
        t->fill(-1);
        // Where two bytes map to the same code unit, the later byte wins.
        for (int b = 0; b < 256; ++b)
            (*t)[kToUnicode[b]] = static_cast<std::int16_t>(b);
        return t;
    }();
    return *table;
}

} // namespace

char16_t toUnicode(unsigned char byte) { return kToUnicode[byte]; }

int fromUnicode(char16_t ch) { return reverseTable()[ch]; }

QString decode(std::string_view bytes)
{
    // One character per byte, so the sizes match.
    QString out(static_cast<qsizetype>(bytes.size()), Qt::Uninitialized);
    QChar *d = out.data();
    for (unsigned char b : bytes)
        *d++ = QChar(kToUnicode[b]);
    return out;
}

std::optional<QByteArray> encode(QStringView text, QChar *firstBad)
{
    QByteArray out(text.size(), Qt::Uninitialized);
    char *d = out.data();
    const auto &rev = reverseTable();
    // Works per UTF-16 unit. A character outside the BMP fails on its high surrogate, which is all
    // that firstBad receives.
    for (QChar c : text) {
        const int b = rev[c.unicode()];
        if (b < 0) {
            if (firstBad)
                *firstBad = c;
            return std::nullopt;
        }
        *d++ = static_cast<char>(b);
    }
    return out;
}

bool canEncode(QStringView text, QChar *firstBad)
{
    const auto &rev = reverseTable();
    for (QChar c : text) {
        if (rev[c.unicode()] < 0) {
            if (firstBad)
                *firstBad = c;
            return false;
        }
    }
    return true;
}

QString firstUnencodable(QStringView text)
{
    const auto &rev = reverseTable();
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (rev[c.unicode()] >= 0)
            continue;
        // Both halves are returned so that the message shows the whole character.
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            return text.mid(i, 2).toString();
        return QString(c);
    }
    return {};
}

QString refusedCharacterMessage(const QString &character, const QString &field)
{
    // An empty string gives U+0000. A pair is combined, so U+1F600 prints as "1F600", and small
    // codes pad to four digits, such as "00E9".
    char32_t code = character.isEmpty() ? 0 : character[0].unicode();
    if (character.size() == 2 && character[0].isHighSurrogate() && character[1].isLowSurrogate())
        code = QChar::surrogateToUcs4(character[0], character[1]);
    const QString hex = QString::number(static_cast<uint>(code), 16).toUpper().rightJustified(4, u'0');
    return QStringLiteral("Znak „%1” (U+%2) nie może być zapisany w polu „%3”: dane są zapisywane w polskiej "
                          "stronie kodowej Windows-1250, która nie ma tego znaku.")
        .arg(character, hex, field);
}

} // namespace cp1250
