#include "print/funkcje.h"

#include <gtest/gtest.h>

namespace {

struct NipCase {
    const char *text;
    bool check; // CheckNIP
    bool valid; // the dialog's 13-character rule
};

class NipTest : public ::testing::TestWithParam<NipCase> {};

TEST_P(NipTest, CheckDigitAndDashedForms)
{
    const QString text = QString::fromLatin1(GetParam().text);
    EXPECT_EQ(CheckNIP(text), GetParam().check) << GetParam().text;
    EXPECT_EQ(NipValid(text), GetParam().valid) << GetParam().text;
}

// 526-000-12-46: weights give 6*5+5*2+7*6+2*0+3*0+4*0+5*1+6*2+7*4 = 127, 127 % 11 = 6.
INSTANTIATE_TEST_SUITE_P(Cases, NipTest,
                         ::testing::Values(NipCase{"526-000-12-46", true, true},      // dashed 3-3-2-2
                                           NipCase{"526-00-01-246", true, true},      // dashed 3-2-2-3
                                           NipCase{"5260001246", true, false},        // right digit, no dashes
                                           NipCase{"PL526-000-12-46", true, false},   // prefix makes it 15 long
                                           NipCase{"PL5260001246", true, false},
                                           NipCase{"526-000-12-47", false, false},    // wrong check digit
                                           NipCase{"  5260001246  ", true, false},
                                           NipCase{"526000124", false, false},        // nine digits
                                           NipCase{"52600012461234", true, false},    // extra characters ignored
                                           NipCase{"526-000-1A-46", false, false},
                                           NipCase{"123-456-00-20", false, false},    // remainder 10 never passes
                                           NipCase{"", false, false}));

TEST(FlagTest, OnlyOneIsTrue)
{
    EXPECT_EQ(BoolToInt(true), 1);
    EXPECT_EQ(BoolToInt(false), 0);
    EXPECT_TRUE(IntToBool(1));
    EXPECT_FALSE(IntToBool(2));
    EXPECT_FALSE(IntToBool(0));
}

} // namespace
