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

TEST(DatesTest, TypedDatesInTheFormsPeopleWriteThem)
{
    const QDate today(2026, 3, 15);
    const struct {
        const char *typed;
        QDate date; // invalid: no date
    } cases[] = {
        {"13122026", {2026, 12, 13}},
        {"13.12.2026", {2026, 12, 13}},
        {"2026-12-13", {2026, 12, 13}},
        {"13-12-2026", {2026, 12, 13}},
        {"13/12/26", {2026, 12, 13}},
        {"131226", {2026, 12, 13}},
        {" 1.2.2026 ", {2026, 2, 1}},
        {"1312", {2026, 12, 13}},
        {"13.12", {2026, 12, 13}},
        {"7", {2026, 3, 7}},
        {"20261213", {2026, 12, 13}}, // no 20th day of month 26: year first
        {"29022024", {2024, 2, 29}},
        {"29022026", {}},
        {"31.04.2026", {}},
        {"32122026", {}},
        {"1312202", {}},
        {"13.12.202", {}},
        {"2026-12", {}},
        {"", {}},
        {"ab.cd.efgh", {}},
        {"13..12..2026", {2026, 12, 13}},
        {"1.2.3.4", {}},
    };
    for (const auto &c : cases) {
        const std::optional<QDate> got = parseTypedDate(QString::fromLatin1(c.typed), today);
        if (c.date.isValid()) {
            ASSERT_TRUE(got.has_value()) << c.typed;
            EXPECT_EQ(*got, c.date) << c.typed;
        } else {
            EXPECT_FALSE(got.has_value()) << c.typed;
        }
    }
}
