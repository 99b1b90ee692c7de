/*
 * Exercises the report expression engine. An engine with one data source and a variable callback
 * evaluates each expression, and the result is compared as displayText renders it, with comma
 * decimals and Tak/Nie for booleans. A second fixture checks that malformed, unknown or too deeply
 * nested expressions raise ExprError with a telling message. A last test runs displayText with
 * explicit format patterns.
 */
#include "report/engine.h"

#include <gtest/gtest.h>

using report::Value;

namespace {

struct ExprCase {
    const char *expression;
    const char *shown; // displayText of the result
};

class ExpressionTest : public ::testing::TestWithParam<ExprCase> {
protected:
    report::Engine engine;
    void SetUp() override
    {
        engine.addDataSource(QStringLiteral("Pozycje"),
                             std::make_shared<report::RowsSource>(
                                 QStringList{QStringLiteral("NAZWA"), QStringLiteral("ILOSC")},
                                 std::vector<std::vector<Value>>{{Value(QStringLiteral("Śruba")), Value(2.5)}}));
        // Only these three names resolve. Any other variable gets nullopt, which the error cases
        // expect to surface as an unknown-variable error. TERMIN is text, so [TERMIN] = 14
        // compares text with a number.
        engine.setVariableCallback([](const QString &name) -> std::optional<Value> {
            if (name == u"NUMER")
                return Value(QStringLiteral("0007/2018"));
            if (name == u"TERMIN")
                return Value(QStringLiteral("14"));
            if (name == u"DATASPRZEDAZY2")
                return Value(qint64(0));
            return std::nullopt;
        });
    }
};

TEST_P(ExpressionTest, Evaluates)
{
    const Value v = engine.evaluate(QString::fromUtf8(GetParam().expression));
    EXPECT_EQ(report::displayText(v), QString::fromUtf8(GetParam().shown)) << GetParam().expression;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ExpressionTest,
    ::testing::Values(
        // precedence and arithmetic
        ExprCase{"1 + 2 * 3", "7"}, ExprCase{"(1 + 2) * 3", "9"}, ExprCase{"-2 * -3", "6"}, ExprCase{"7 / 2", "3,5"},
        ExprCase{"7 div 2", "3"}, ExprCase{"7 mod 4", "3"}, ExprCase{"0.1 + 0.2", "0,3"},
        ExprCase{"1 + 2 = 3 and not 2 > 3", "Tak"}, ExprCase{"1 = 2 or 2 = 2 and 3 = 4", "Nie"},
        ExprCase{"'a' + 'b' = 'ab'", "Tak"}, ExprCase{"'Nr ' + 5", "Nr 5"}, ExprCase{"'It''s'", "It's"},
        ExprCase{"IF(2 > 1, 'tak', 1 / 0)", "tak"}, ExprCase{"IF('', 1, 2)", "2"},
        // fields, variables (upper case) and brackets
        ExprCase{"[Pozycje.\"NAZWA\"]", "Śruba"}, ExprCase{"pozycje.ilosc * 2", "5"}, ExprCase{"[numer]", "0007/2018"},
        ExprCase{"[TERMIN] = 14", "Tak"}, ExprCase{"[DATASPRZEDAZY2] = 0", "Tak"}, ExprCase{"[2 * [TERMIN]]", "28"},
        // functions
        ExprCase{"FORMATFLOAT('#,##0.00', 1234567.891)", "1 234 567,89"},
        ExprCase{"FORMATFLOAT('0.00', 2.675)", "2,68"}, ExprCase{"FORMATFLOAT('0.00', -0.001)", "0,00"},
        ExprCase{"FORMATFLOAT('#,##0.00;(#,##0.00);\"zero\"', -1234.5)", "(1 234,50)"},
        ExprCase{"FORMATFLOAT('#,##0.00;(#,##0.00);\"zero\"', 0)", "zero"},
        ExprCase{"FORMATFLOAT('0.##', 1.5)", "1,5"}, ExprCase{"FORMATFLOAT('000', 7)", "007"},
        ExprCase{"FORMATFLOAT('#,##0.00 zł', 12.3)", "12,30 zł"},
        ExprCase{"FORMATDATETIME('dd.mm.yyyy', #2018-02-13#)", "13.02.2018"},
        ExprCase{"FORMATDATETIME('d mmmm yyyy', #2018-02-13#)", "13 luty 2018"},
        ExprCase{"FORMATDATETIME('yyyy-mm-dd hh:mm', 43144.5)", "2018-02-13 12:00"},
        ExprCase{"STR(2.5)", "2,5"}, ExprCase{"COPY('Faktura', 2, 3)", "akt"}, ExprCase{"COPY('ab', 5, 1)", ""},
        ExprCase{"LENGTH('Łódź')", "4"}, ExprCase{"UPPERCASE('żółw')", "ŻÓŁW"}, ExprCase{"LOWERCASE('ĄĘ')", "ąę"},
        ExprCase{"TRIM('  x  ')", "x"}, ExprCase{"DAYOF(#2018-02-13#)", "13"}, ExprCase{"MONTHOF(43144)", "2"},
        ExprCase{"YEAROF(#2018-02-13#)", "2018"}, ExprCase{"#2018-02-13# + 14", "2018-02-27"}));

struct ErrorCase {
    const char *expression;
    const char *message; // part of the message
};

class ExpressionErrors : public ExpressionTest {};

TEST_F(ExpressionErrors, AreReportedNotCrashed)
{
    const ErrorCase cases[] = {
        {"1 +", "Niedokończone"},          {"(1", "Oczekiwano"},         {"'abc", "Niezamknięty"},
        {"[NIEMA]", "Nieznana zmienna"},   {"FOO(1)", "Nieznana funkcja"}, {"Pozycje.BRAK", "nie ma pola"},
        {"Brak.POLE", "Nieznane źródło"},  {"1 / 0", "zero"},            {"COPY('a')", "argumentów"},
        {"1 $ 2", "Nieoczekiwany znak"},   {"SUM(1)", "niedozwolona"},
    };
    // Five thousand levels each of parentheses, unary minus and brackets must end in ExprError
    // rather than exhausting the stack.
    const QString deep = QString(5000, u'(') + u'1' + QString(5000, u')');
    const QString negations = QStringLiteral("- ").repeated(5000) + u'1';
    const QString brackets = QString(5000, u'[') + u'1' + QString(5000, u']');
    for (const QString &e : {deep, negations, brackets})
        EXPECT_THROW(engine.evaluate(e), report::ExprError);
    // Each case must throw. Reaching ADD_FAILURE means evaluate returned, and the message only has
    // to contain the listed fragment.
    for (const ErrorCase &c : cases) {
        try {
            engine.evaluate(QString::fromUtf8(c.expression));
            ADD_FAILURE() << c.expression << " did not fail";
        } catch (const report::ExprError &e) {
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.message))) << c.expression << ": " << e.what();
        }
    }
}

TEST(DisplayFormat, PatternsFollowTheValue)
{
    using report::displayText;
    EXPECT_EQ(displayText(Value(1234.5), QStringLiteral("#,##0.00")), QStringLiteral("1 234,50"));
    // An integer takes a decimal pattern too: 3 shows as 3,00.
    EXPECT_EQ(displayText(Value(qint64(3)), QStringLiteral("0.00")), QStringLiteral("3,00"));
    // A day number shown with a date pattern.
    EXPECT_EQ(displayText(Value(43144.0), QStringLiteral("yyyy-mm-dd")), QStringLiteral("2018-02-13"));
    // A string is shown as it is, whatever numeric pattern is given.
    EXPECT_EQ(displayText(Value(QStringLiteral("tekst")), QStringLiteral("0.00")), QStringLiteral("tekst"));
    // -0.004 rounds to 0,00 with no minus, and 999.995 rounds up across the thousands boundary.
    EXPECT_EQ(displayText(Value(-0.004), QStringLiteral("#,##0.00")), QStringLiteral("0,00"));
    EXPECT_EQ(displayText(Value(999.995), QStringLiteral("#,##0.00")), QStringLiteral("1 000,00"));
}

} // namespace
