#pragma once
// Windows-1250, the code page of every stored text: a full table in both directions.

#include <optional>
#include <string_view>

#include <QByteArray>
#include <QString>

namespace cp1250 {

char16_t toUnicode(unsigned char byte);
// The byte for a character, or -1 when Windows-1250 has no form for it.
int fromUnicode(char16_t ch);

QString decode(std::string_view bytes);
inline QString decode(const QByteArray &bytes) { return decode(std::string_view(bytes.constData(), bytes.size())); }

// Nothing is dropped silently: when a character has no Windows-1250 form the result is empty and
// `firstBad` (when given) receives that character.
std::optional<QByteArray> encode(QStringView text, QChar *firstBad = nullptr);
bool canEncode(QStringView text, QChar *firstBad = nullptr);

// The first character Windows-1250 has no form for, whole (an emoji is both halves of its surrogate
// pair); empty when every character has one.
QString firstUnencodable(QStringView text);
// The message for text a field cannot take: the character as the user sees it, its code point, and the
// field as the user knows it ("Nazwa firmy" in a dialog, the column name elsewhere).
QString refusedCharacterMessage(const QString &character, const QString &field);

} // namespace cp1250
