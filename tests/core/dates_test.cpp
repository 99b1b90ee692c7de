#include "core/dates.h"

#include <gtest/gtest.h>

TEST(DatesTest, DayNumbersCountFromTheEpoch)
{
    EXPECT_EQ(daynum::fromDate(QDate(1899, 12, 30)), 0.0);
    EXPECT_EQ(daynum::fromDate(QDate(1900, 1, 1)), 2.0);
    EXPECT_EQ(daynum::fromDate(QDate(2018, 2, 13)), 43144.0);
    EXPECT_EQ(daynum::toDate(43144.75), QDate(2018, 2, 13));
    EXPECT_EQ(daynum::toDateTime(43144.75), QDateTime(QDate(2018, 2, 13), QTime(18, 0)));
    EXPECT_EQ(daynum::fromDateTime(QDateTime(QDate(2018, 2, 13), QTime(6, 0))), 43144.25);
    // Before the epoch the fraction still counts forward from midnight.
    EXPECT_EQ(daynum::toDateTime(-1.25), QDateTime(QDate(1899, 12, 29), QTime(6, 0)));
    EXPECT_FALSE(daynum::toDate(std::numeric_limits<double>::infinity()).isValid());
}

TEST(DatesTest, DateToDtosGivesEightDigits)
{
    EXPECT_EQ(DateToDtos(QDate(2012, 1, 1)), QStringLiteral("20120101"));
    EXPECT_EQ(DateToDtos(QDate(987, 6, 5)), QStringLiteral("09870605"));
    EXPECT_EQ(DateToDtos(0.0), QStringLiteral("18991230"));
    EXPECT_EQ(DateToDtos(QDate()), QStringLiteral("        "));
}
