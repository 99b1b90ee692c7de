#include "app/numbering.h"
#include "app/paymentforms.h"

#include <gtest/gtest.h>

namespace {

struct NumberCase {
    const char16_t *pattern;
    int counter;
    const char16_t *text;
    bool ok;
};

class FormatujNumerTest : public ::testing::TestWithParam<NumberCase> {};

TEST_P(FormatujNumerTest, ExpandsPlaceholdersWithTheInvoiceDate)
{
    const NumberCase &c = GetParam();
    const FormattedNumber r = FormatujNumer(QString::fromUtf16(c.pattern), c.counter, 2, 2018);
    EXPECT_EQ(r.text, QString::fromUtf16(c.text));
    EXPECT_EQ(r.ok, c.ok);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FormatujNumerTest,
    ::testing::Values(NumberCase{u"%NUMER%/%ROK%", 7, u"0007/2018", true},
                      NumberCase{u"%NUMER%/%ROK%", 1, u"0001/2018", true},
                      NumberCase{u"%MIES%/%NUMER%/%ROK%", 12345, u"02/12345/2018", true},
                      NumberCase{u"FV %NUMER%", 1234, u"FV 1234", true},
                      NumberCase{u"%NUMER%%%", 5, u"0005%", true},           // "%%" is one percent sign
                      NumberCase{u"%numer%/%ROK%", 5, u"%numer%/%2:4.4d", false}, // placeholders are case-sensitive
                      NumberCase{u"FV%/%NUMER%", 9, u"FV%/%0:4.4d", false},  // a stray percent sign
                      NumberCase{u"%NUMER%/%s", 9, u"%0:4.4d/%s", false},    // no text directives from users
                      NumberCase{u"%3:d", 9, u"%3:d", false},                // no fourth argument
                      NumberCase{u"50%", 9, u"50%", false},
                      NumberCase{u"%d-%d-%-6d|", 3, u"3-2-2018  |", true},   // sequential arguments, left-justified
                      NumberCase{u"Nr %NUMER%", -5, u"Nr -0005", true}));

struct FormsCase {
    const char16_t *text;
    QStringList entries;
};

class PaymentFormsTest : public ::testing::TestWithParam<FormsCase> {};

TEST_P(PaymentFormsTest, ReadsTheStoredLine)
{
    EXPECT_EQ(readPaymentForms(QString::fromUtf16(GetParam().text)), GetParam().entries);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PaymentFormsTest,
    ::testing::Values(
        FormsCase{defaultPaymentForms(), {u"Gotówka"_qs, u"Przelew"_qs, u"Karta płatnicza"_qs, u"Pobranie"_qs, u"Kompensata"_qs}},
        FormsCase{u"Przelew 14 dni", {u"Przelew"_qs, u"14"_qs, u"dni"_qs}}, // unquoted blanks split
        FormsCase{u"a;;b", {u"a"_qs, u""_qs, u"b"_qs}},
        FormsCase{u"a;", {u"a"_qs, u""_qs}},
        FormsCase{u"\"\"", {u""_qs}},
        FormsCase{u"", {}},
        FormsCase{u"  \"Karta \"\"Visa\"\"\" ; x", {u"Karta \"Visa\""_qs, u"x"_qs}}));

TEST(PaymentFormsTest, WriteThenReadGivesTheSameList)
{
    const QList<QStringList> lists{{u"Gotówka"_qs, u"Przelew 14 dni"_qs},
                                   {u"Karta \"Visa\""_qs, u"a;b"_qs, u"x"_qs},
                                   {u""_qs},
                                   {u"Gotówka"_qs, u""_qs},
                                   {u"tab\there"_qs}};
    for (const QStringList &list : lists)
        EXPECT_EQ(readPaymentForms(writePaymentForms(list)), list) << writePaymentForms(list).toStdString();
    EXPECT_EQ(writePaymentForms({u"Gotówka"_qs, u"Przelew 14 dni"_qs}), u"Gotówka;\"Przelew 14 dni\""_qs);
    EXPECT_EQ(writePaymentForms({u""_qs}), u"\"\""_qs);
}

} // namespace
