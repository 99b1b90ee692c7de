#include "core/cp1250.h"

#include <gtest/gtest.h>

TEST(Cp1250Test, EveryPolishLetterRoundTrips)
{
    const QString letters = QStringLiteral("ąćęłńóśźżĄĆĘŁŃÓŚŹŻ");
    const QByteArray expected("\xB9\xE6\xEA\xB3\xF1\xF3\x9C\x9F\xBF\xA5\xC6\xCA\xA3\xD1\xD3\x8C\x8F\xAF");
    const auto bytes = cp1250::encode(letters);
    ASSERT_TRUE(bytes);
    EXPECT_EQ(*bytes, expected);
    EXPECT_EQ(cp1250::decode(expected), letters);
}

TEST(Cp1250Test, EveryByteRoundTrips)
{
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all.append(static_cast<char>(b));
    const auto again = cp1250::encode(cp1250::decode(all));
    ASSERT_TRUE(again);
    EXPECT_EQ(*again, all);
    EXPECT_EQ(cp1250::decode(QByteArray("\x80")), QStringLiteral("€"));
}

TEST(Cp1250Test, ReportsCharactersWithoutAWindows1250Form)
{
    QChar bad;
    EXPECT_FALSE(cp1250::encode(u"Zażółć 日本", &bad));
    EXPECT_EQ(bad, QChar(u'日'));
    EXPECT_FALSE(cp1250::canEncode(u"ø"));
    EXPECT_EQ(cp1250::fromUnicode(u'€'), 0x80);
    EXPECT_EQ(cp1250::fromUnicode(u'日'), -1);
}

TEST(Cp1250Test, TheRefusedCharacterIsNamedWhole)
{
    const struct {
        const char16_t *text;
        const char16_t *first; // empty: every character fits
    } cases[] = {
        {u"Zażółć gęślą jaźń", u""},
        {u"Firma 😀 i ☺", u"😀"}, // both halves of the surrogate pair, not one of them
        {u"dostawa → magazyn", u"→"},
        {u"日本", u"日"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(cp1250::firstUnencodable(QString::fromUtf16(c.text)), QString::fromUtf16(c.first))
            << QString::fromUtf16(c.text).toStdString();
    const QString message = cp1250::refusedCharacterMessage(u"😀"_qs, u"Nazwa firmy"_qs);
    EXPECT_TRUE(message.contains(u"„😀” (U+1F600)"_qs)) << message.toStdString();
    EXPECT_TRUE(message.contains(u"„Nazwa firmy”"_qs));
    EXPECT_FALSE(message.contains(QChar(QChar::ReplacementCharacter)));
}
