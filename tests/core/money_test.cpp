#include "core/money.h"
#include "core/rounding.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

struct RoundCase {
    long double in;
    const char *out;
};

class Zaokraglij2Test : public ::testing::TestWithParam<RoundCase> {};

TEST_P(Zaokraglij2Test, DecidesOnTheFifteenDigitForm)
{
    EXPECT_EQ(Zaokraglij2(GetParam().in).toString(2), QString::fromLatin1(GetParam().out));
}

INSTANTIATE_TEST_SUITE_P(Cases, Zaokraglij2Test,
                         ::testing::Values(RoundCase{14.999999999999991L, "15.00"}, RoundCase{1.005, "1.01"},
                                           RoundCase{2.675, "2.68"}, RoundCase{2.674, "2.67"},
                                           RoundCase{-2.675, "-2.68"}, RoundCase{-1.845, "-1.85"},
                                           RoundCase{0.00004, "0.00"}, RoundCase{0.005, "0.01"},
                                           RoundCase{0.0049, "0.00"}, RoundCase{0, "0.00"},
                                           RoundCase{30.0L / 1.23L, "24.39"}, RoundCase{10.01L / 1.23L, "8.14"},
                                           RoundCase{0.0492L, "0.05"}, RoundCase{12345.67L * 0.001L, "12.35"},
                                           RoundCase{123456789.125L, "123456789.13"}, RoundCase{7.0L, "7.00"},
                                           RoundCase{-0.004L, "0.00"}));

TEST(Zaokraglij2Test, RefusesValuesOutsideTheMoneyRange)
{
    EXPECT_THROW(Zaokraglij2(1e20L), std::range_error);
    EXPECT_THROW(Zaokraglij2(std::numeric_limits<long double>::quiet_NaN()), std::range_error);
}

struct ConvCase {
    long double in;
    std::int64_t raw;
};

class MoneyFromDoubleTest : public ::testing::TestWithParam<ConvCase> {};

TEST_P(MoneyFromDoubleTest, RoundsToNearestTiesToEven)
{
    EXPECT_EQ(Money::fromDouble(GetParam().in).raw(), GetParam().raw);
}

INSTANTIATE_TEST_SUITE_P(Cases, MoneyFromDoubleTest,
                         ::testing::Values(ConvCase{8.13, 81300}, ConvCase{10.005, 100050}, ConvCase{0.00005L, 0},
                                           ConvCase{0.00015L, 2}, ConvCase{-0.00015L, -2}, ConvCase{0.00025L, 2},
                                           ConvCase{1.23456789, 12346}, ConvCase{-3.5, -35000}));

TEST(MoneyTest, ProductRoundsBackToFourDecimalsTiesToEven)
{
    // 1.0005 * 1.0001 = 1.00060005 -> 1.0006; 0.0005 * 0.5 = 0.00025 -> 0.0002 (tie, even)
    EXPECT_EQ((Money::fromRaw(10005) * Money::fromRaw(10001)).raw(), 10006);
    EXPECT_EQ((Money::fromRaw(5) * Money::fromRaw(5000)).raw(), 2);
    EXPECT_EQ((Money::fromRaw(15) * Money::fromRaw(5000)).raw(), 8);
    EXPECT_EQ((Money::fromUnits(3) * Money::fromRaw(81300)).toString(), QStringLiteral("24.3900"));
    EXPECT_THROW(Money::fromRaw(INT64_MAX) + Money::fromRaw(1), std::range_error);
}

TEST(MoneyTest, ParsesPlainDecimalText)
{
    EXPECT_EQ(Money::parse(u"10,005", u',')->raw(), 100050);
    EXPECT_EQ(Money::parse(u"-0.5")->raw(), -5000);
    EXPECT_EQ(Money::parse(u"12")->raw(), 120000);
    EXPECT_EQ(Money::parse(u"1.00005")->raw(), 10000);  // tie to even
    EXPECT_EQ(Money::parse(u"1.00015")->raw(), 10002);
    EXPECT_FALSE(Money::parse(u"1.2.3"));
    EXPECT_FALSE(Money::parse(u"abc"));
    EXPECT_FALSE(Money::parse(u""));
    EXPECT_FALSE(Money::parse(u"99999999999999999999"));
}

TEST(MoneyTest, DisplayRoundsHalfAwayFromZero)
{
    EXPECT_EQ(Money::fromRaw(100050).toString(2, u','), QStringLiteral("10,01"));
    EXPECT_EQ(Money::fromRaw(-100050).toString(2), QStringLiteral("-10.01"));
    EXPECT_EQ(Money::fromRaw(-40).toString(2), QStringLiteral("0.00"));
    EXPECT_EQ(Money::fromRaw(123456).toString(0), QStringLiteral("12"));
}

TEST(MoneyTest, RoundedIsWhatTheDisplayShows)
{
    const struct {
        std::int64_t raw;
        int decimals;
        std::int64_t rounded;
    } cases[] = {{33330, 2, 33300}, {33350, 2, 33400}, {-33350, 2, -33400}, {33349, 2, 33300},
                 {33333, 4, 33333}, {35000, 0, 40000}, {-5000, 0, -10000},  {12345, 3, 12350}};
    for (const auto &c : cases) {
        const Money m = Money::fromRaw(c.raw).rounded(c.decimals);
        EXPECT_EQ(m.raw(), c.rounded) << c.raw << " to " << c.decimals;
        EXPECT_EQ(m.toString(c.decimals), Money::fromRaw(c.raw).toString(c.decimals)) << c.raw;
    }
}

} // namespace

TEST(Zaokraglij2Test, AProductRoundsAsTheRuleDoesOnTheExactProduct)
{
    auto money = [](const char *text) { return *Money::parse(QString::fromLatin1(text)); };
    const std::tuple<const char *, const char *, const char *> cases[] = {
        {"1", "0.005", "0.01"},
        {"-1", "0.005", "-0.01"},
        {"2", "0.0075", "0.02"},
        {"3", "0.0085", "0.03"},
        {"0.0045", "1.11", "0.00"},
        {"1.5", "3.15", "4.73"},
        {"3", "0.3333", "1.00"},
        {"0.0001", "0.0001", "0.00"},
        {"9999.9999", "999.9999", "9999998.90"},
        {"12345.6789", "9876.5432", "121932630.99"},
        {"-4.5", "2.225", "-10.01"},
        {"0", "123", "0.00"},
    };
    for (const auto &[a, b, out] : cases)
        EXPECT_EQ(Zaokraglij2Iloczyn(money(a), money(b)).toString(2), QString::fromLatin1(out)) << a << " x " << b;

    // Everywhere it agrees with the rule applied to the product in extended precision.
    std::uint64_t seed = 12345;
    auto next = [&seed] { return seed = seed * 6364136223846793005ULL + 1442695040888963407ULL; };
    for (int i = 0; i < 200000; ++i) {
        const std::int64_t qa = static_cast<std::int64_t>(next() >> 40) - (1LL << 23);
        const std::int64_t pa = static_cast<std::int64_t>(next() >> (i % 2 ? 36 : 44)) - (1LL << 19);
        const Money a = Money::fromRaw(qa), b = Money::fromRaw(pa);
        const long double exact = static_cast<long double>(static_cast<__int128>(qa) * pa) / 1e8L;
        ASSERT_EQ(Zaokraglij2Iloczyn(a, b), Zaokraglij2(exact)) << qa << " x " << pa;
    }
}
