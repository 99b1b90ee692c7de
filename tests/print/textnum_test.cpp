/*
 * Checks the Polish words-for-amounts routines: whole amounts in złoty and euro, the pieces they
 * are built from, and the report function library that makes them callable from template
 * expressions. A parameterised table covers the złoty reader across grammatical forms, thousands
 * and millions, rounding and negatives. Smaller tests check the euro reader, the form-choosing
 * word helpers and month names directly. The last test registers the library with a report engine
 * and checks evaluation, rounding, case of names, argument errors and the descriptions the library
 * publishes.
 */
#include "print/frQMBFunction.h"
#include "print/textnum.h"
#include "report/engine.h"

#include <gtest/gtest.h>

namespace {

// One row of the table: an amount and the exact UTF-8 text expected for it.
struct WordsCase {
    double amount;
    const char *words;
};

class AmountWords : public ::testing::TestWithParam<WordsCase> {};

TEST_P(AmountWords, Reads)
{
    // The table holds doubles, which are widened to long double before the call.
    EXPECT_EQ(AmountInWords(static_cast<long double>(GetParam().amount)), QString::fromUtf8(GetParam().words))
        << GetParam().amount;
}

INSTANTIATE_TEST_SUITE_P(
    Table, AmountWords,
    ::testing::Values(
        WordsCase{0, "zero złotych zero groszy"}, WordsCase{0.29, "zero złotych dwadzieścia dziewięć groszy"},
        WordsCase{1, "jeden złoty zero groszy"}, WordsCase{1.15, "jeden złoty piętnaście groszy"},
        WordsCase{2.02, "dwa złote dwa grosze"}, WordsCase{7.13, "siedem złotych trzynaście groszy"},
        WordsCase{21.05, "dwadzieścia jeden złotych pięć groszy"}, WordsCase{112, "sto dwanaście złotych zero groszy"},
        WordsCase{1001, "jeden tysiąc jeden złotych zero groszy"},
        WordsCase{1234.56, "jeden tysiąc dwieście trzydzieści cztery złote pięćdziesiąt sześć groszy"},
        WordsCase{22345.67,
                  "dwadzieścia dwa tysiące trzysta czterdzieści pięć złotych sześćdziesiąt siedem groszy"},
        // złoty forms by the count's last digits
        WordsCase{12, "dwanaście złotych zero groszy"}, WordsCase{1012, "jeden tysiąc dwanaście złotych zero groszy"},
        WordsCase{22, "dwadzieścia dwa złote zero groszy"}, WordsCase{122, "sto dwadzieścia dwa złote zero groszy"},
        WordsCase{1022, "jeden tysiąc dwadzieścia dwa złote zero groszy"},
        WordsCase{101, "sto jeden złotych zero groszy"},
        // thousands
        WordsCase{2000, "dwa tysiące złotych zero groszy"}, WordsCase{5000, "pięć tysięcy złotych zero groszy"},
        WordsCase{11000, "jedenaście tysięcy złotych zero groszy"},
        WordsCase{21000, "dwadzieścia jeden tysięcy złotych zero groszy"},
        WordsCase{22000, "dwadzieścia dwa tysiące złotych zero groszy"},
        WordsCase{112000, "sto dwanaście tysięcy złotych zero groszy"},
        // hundredths carried into the złoty
        WordsCase{4.99995, "pięć złotych zero groszy"}, WordsCase{0.99996, "jeden złoty zero groszy"},
        // millions and negatives
        WordsCase{1000000, "jeden milion złotych zero groszy"},
        WordsCase{2500000.5, "dwa miliony pięćset tysięcy złotych pięćdziesiąt groszy"},
        WordsCase{12000001, "dwanaście milionów jeden złotych zero groszy"},
        WordsCase{22000000, "dwadzieścia dwa miliony złotych zero groszy"},
        WordsCase{999999999.99, "dziewięćset dziewięćdziesiąt dziewięć milionów dziewięćset dziewięćdziesiąt "
                                "dziewięć tysięcy dziewięćset dziewięćdziesiąt dziewięć złotych dziewięćdziesiąt "
                                "dziewięć groszy"},
        WordsCase{-1.15, "minus jeden złoty piętnaście groszy"}));

// The cent word follows the same count rule: 21 and 1 share the singular-type form, 2 a second
// form and 0 a third.
TEST(EuroWords, Reads)
{
    EXPECT_EQ(EuroAmountInWords(0.0L), QStringLiteral("zero euro zero centów"));
    EXPECT_EQ(EuroAmountInWords(5.21L), QStringLiteral("pięć euro dwadzieścia jeden centów"));
    EXPECT_EQ(EuroAmountInWords(0.02L), QStringLiteral("zero euro dwa centy"));
    EXPECT_EQ(EuroAmountInWords(-3.01L), QStringLiteral("minus trzy euro jeden cent"));
}

TEST(WordParts, CountFormsAndBlanks)
{
    // Only the last three digits are read, so 1013 gives the words for 13. Each part ends with a
    // blank so parts can be joined directly, and zero gives an empty string so a missing group
    // adds nothing.
    EXPECT_EQ(HundredsInWords(1013), QStringLiteral("trzynaście ")); // only the last three digits
    EXPECT_EQ(HundredsInWords(0), QString());
    EXPECT_EQ(NumberInWords(1000), QStringLiteral("jeden tysiąc "));
    // 24 behaves like 2 and 111 like 5, because its last two digits, 11, are a teen.
    for (auto [n, z, g, c] : {std::tuple{1, "złoty", "grosz", "cent"}, {2, "złote", "grosze", "centy"},
                             {5, "złotych", "groszy", "centów"}, {13, "złotych", "groszy", "centów"},
                             {24, "złote", "grosze", "centy"}, {111, "złotych", "groszy", "centów"}}) {
        EXPECT_EQ(ZlotyWord(n), QString::fromUtf8(z)) << n;
        EXPECT_EQ(GroszWord(n), QString::fromUtf8(g)) << n;
        EXPECT_EQ(CentWord(n), QString::fromUtf8(c)) << n;
    }
    // MonthName takes either a day count or a QDate.
    EXPECT_EQ(MonthName(0.0), QStringLiteral("Grudzień")); // day 0 is 30 December 1899
    EXPECT_EQ(MonthName(QDate(2018, 2, 13)), QStringLiteral("Luty"));
}

TEST(FunctionLibrary, ReportFunctionsRoundFirstAndDescribeThemselves)
{
    report::Engine engine;
    engine.registerLibrary(std::make_shared<TQMBFunctionLibrary>());
    // SLOWNIE rounds to hundredths before reading: 0.995 becomes 1.00, read as one złoty and zero
    // grosze.
    EXPECT_EQ(engine.evaluate(QStringLiteral("SLOWNIE(0.995)")).toText(), QStringLiteral("jeden złoty zero groszy"));
    // Function names match regardless of case, and the argument is evaluated first, so 1 + 0.15 is
    // read as 1.15.
    EXPECT_EQ(engine.evaluate(QStringLiteral("slownie(1 + 0.15)")).toText(),
              QStringLiteral("jeden złoty piętnaście groszy"));
    // 5.205 is rounded to 5.21 before the euro reader sees it.
    EXPECT_EQ(engine.evaluate(QStringLiteral("SLOWNIE_WALUTA(5.205)")).toText(),
              QStringLiteral("pięć euro dwadzieścia jeden centów"));
    EXPECT_EQ(engine.evaluate(QStringLiteral("MIESIAC(#2018-02-13#)")).toText(), QStringLiteral("Luty"));
    EXPECT_EQ(engine.evaluate(QStringLiteral("MIESIAC(0)")).toText(), QStringLiteral("Grudzień"));

    // The library publishes three functions. Each description is the call form, then "/", then its
    // text, and the third one is filed under the EXTRA category.
    const auto descriptions = engine.functionDescriptions();
    ASSERT_EQ(descriptions.size(), 3);
    EXPECT_EQ(descriptions[0].description, QStringLiteral("SLOWNIE(<Liczba>)/Zamienia wartość liczbową na wyrażoną słownie."));
    EXPECT_EQ(descriptions[2].category, QStringLiteral("EXTRA"));
    // A missing argument makes evaluation throw instead of returning a value.
    EXPECT_THROW(engine.evaluate(QStringLiteral("SLOWNIE()")), report::ExprError);
}

} // namespace
