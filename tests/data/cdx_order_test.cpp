// Seek, soft seek, exact, scope and descending order on a small tag of document numbers.
#include "cdxtestutil.h"

#include "data/cdxkey.h"
#include "data/cdxsort.h"

#include <gtest/gtest.h>

using namespace data;

namespace {

// Every key is padded to this width, so 0001/2018 and 0001/2018/K are compared as 12-byte keys.
constexpr int kWidth = 12;

// Document numbers as a register holds them: a shorter number that is a prefix of a longer one, repeats.
const std::vector<std::pair<const char *, std::uint32_t>> kNumbers{
    {"0001/2018", 1}, {"0001/2018/K", 2}, {"0002/2018", 3}, {"0002/2018", 4}, {"0010/2018", 5}, {"ABC", 6}};

struct Fixture {
    std::unique_ptr<CdxFile> file;
    CdxTag *tag;
};

// Builds the NUMER tag from kNumbers; the Fixture keeps the file alive, because tag points to a
// tag the file owns.
Fixture numbers(bool descending)
{
    Fixture f{CdxFile::create(std::make_unique<MemoryIndexIo>()), nullptr};
    CdxSorter entries(kWidth, true);
    for (const auto &[number, recno] : kNumbers)
        entries.add(cdxkey::character(number, kWidth), recno);
    f.tag = &f.file->createTag({"NUMER", "NUMER", {}, descending, false, kWidth, CdxKeyType::Character}, entries);
    return f;
}

struct SeekCase {
    const char *name;
    bool descending;
    const char *value;
    bool soft;
    bool exact;
    bool found;
    std::uint32_t landsOn; // 0: past the end
};

void PrintTo(const SeekCase &c, std::ostream *out)
{
    *out << c.name;
}

class Seek : public ::testing::TestWithParam<SeekCase> {};

TEST_P(Seek, FindsOrStopsWhereTheSwitchesSay)
{
    const SeekCase &c = GetParam();
    Fixture f = numbers(c.descending);
    CdxOrder order(*f.tag);
    EXPECT_EQ(order.seek(c.value, c.soft, c.exact), c.found);
    // landsOn 0 expects end of file; any other value is the record the order must stand on.
    if (c.landsOn == 0) {
        EXPECT_TRUE(order.eof());
    } else {
        ASSERT_TRUE(order.valid());
        EXPECT_EQ(order.recno(), c.landsOn);
    }
}

// Ascending, the entries run records 1 to 6. In SoftExactStopsAtNextGreater, 0001 padded to 12
// bytes equals no key, and soft stops at the next greater one, 0001/2018 of record 1. Descending,
// equal keys come highest record first, 4 before 3, and the prefix 0001 lands on 0001/2018/K,
// record 2, because there it precedes 0001/2018.
INSTANTIATE_TEST_SUITE_P(
    Cases, Seek,
    ::testing::Values(SeekCase{"ExactWhole", false, "0002/2018", true, true, true, 3},
                      SeekCase{"ExactIsNotPrefix", false, "0001/2018", true, true, true, 1},
                      SeekCase{"PrefixWithExactOff", false, "0001", false, false, true, 1},
                      SeekCase{"PrefixMissesWithExactOn", false, "0001", false, true, false, 0},
                      SeekCase{"SoftStopsAtNextGreater", false, "0003", true, false, false, 5},
                      SeekCase{"SoftExactStopsAtNextGreater", false, "0001", true, true, false, 1},
                      SeekCase{"HardMissIsEof", false, "0003", false, false, false, 0},
                      SeekCase{"SoftPastTheLastIsEof", false, "ZZZ", true, false, false, 0},
                      SeekCase{"DescendingEqualKeysHighestRecordFirst", true, "0002/2018", true, true, true, 4},
                      SeekCase{"DescendingPrefixFirstInItsOrder", true, "0001", false, false, true, 2},
                      SeekCase{"DescendingSoftStopsAtNextSmaller", true, "0003", true, false, false, 4},
                      SeekCase{"DescendingSoftBelowAllIsEof", true, "0000", true, false, false, 0},
                      SeekCase{"DescendingLongerKeyFound", true, "0001/2018/K", false, true, true, 2}),
    [](const ::testing::TestParamInfo<SeekCase> &info) { return std::string(info.param.name); });

struct ScopeCase {
    const char *name;
    bool descending;
    const char *low;
    const char *high;
    std::vector<std::uint32_t> walk;
};

void PrintTo(const ScopeCase &c, std::ostream *out)
{
    *out << c.name;
}

class Scope : public ::testing::TestWithParam<ScopeCase> {};

// The scoped walk is checked in both directions; clearing the scope must then bring back all six
// entries.
TEST_P(Scope, WalksOnlyKeysInRangeAtFullWidth)
{
    const ScopeCase &c = GetParam();
    Fixture f = numbers(c.descending);
    CdxOrder order(*f.tag);
    order.setScope(c.low, c.high);
    EXPECT_EQ(cdxtest::walk(order), c.walk);
    std::vector<std::uint32_t> back = cdxtest::walkBack(order);
    std::reverse(back.begin(), back.end());
    EXPECT_EQ(back, c.walk);
    order.clearScope();
    EXPECT_EQ(cdxtest::walk(order).size(), kNumbers.size());
}

// Bounds compare at the full 12-byte width, so the scope 0001/2018 to 0001/2018 leaves out
// 0001/2018/K; an empty high bound leaves the top open, and swapped bounds give the same range.
INSTANTIATE_TEST_SUITE_P(
    Cases, Scope,
    ::testing::Values(ScopeCase{"OneNumberNotItsLongerSibling", false, "0001/2018", "0001/2018", {1}},
                      ScopeCase{"Range", false, "0001/2018", "0002/2018", {1, 2, 3, 4}},
                      ScopeCase{"BoundsInEitherOrder", false, "0002/2018", "0001/2018", {1, 2, 3, 4}},
                      ScopeCase{"NothingInRange", false, "0003", "0009", {}},
                      ScopeCase{"OpenTop", false, "0010", "", {5, 6}},
                      ScopeCase{"DescendingRange", true, "0001/2018", "0002/2018", {4, 3, 2, 1}},
                      ScopeCase{"DescendingOneNumber", true, "0002/2018", "0002/2018", {4, 3}}),
    [](const ::testing::TestParamInfo<ScopeCase> &info) { return std::string(info.param.name); });

TEST(CdxOrderTest, SeekOutsideTheScopeAndHiddenRecords)
{
    Fixture f = numbers(false);
    CdxOrder order(*f.tag);
    order.setScope("0002/2018", "0010/2018");
    EXPECT_FALSE(order.seek("0001/2018", false, true)); // there, but outside the scope
    EXPECT_FALSE(order.seek("0001", true, false));
    ASSERT_TRUE(order.valid());
    EXPECT_EQ(order.recno(), 3u); // a soft seek below the scope starts where the scope does
    // With record 3 hidden, an exact seek of 0002/2018 lands on its other entry, record 4.
    order.setFilter([](std::uint32_t recno) { return recno != 3; });
    EXPECT_TRUE(order.seek("0002/2018", false, true));
    EXPECT_EQ(order.recno(), 4u);
    order.setFilter([](std::uint32_t recno) { return recno != 3 && recno != 4; });
    // With both entries of 0002/2018 hidden, the seek fails and the soft switch leaves the order
    // on the next visible entry, record 5.
    EXPECT_FALSE(order.seek("0002/2018", true, true));
    EXPECT_EQ(order.recno(), 5u);
}

TEST(CdxOrderTest, EndsAndStepsBackFromThem)
{
    Fixture f = numbers(false);
    CdxOrder order(*f.tag);
    ASSERT_TRUE(order.top());
    // prior from the first entry fails and sets bof, yet the order stays on record 1.
    EXPECT_FALSE(order.prior());
    EXPECT_TRUE(order.bof());
    EXPECT_EQ(order.recno(), 1u);
    EXPECT_TRUE(order.next());
    EXPECT_EQ(order.recno(), 2u);
    ASSERT_TRUE(order.bottom());
    EXPECT_FALSE(order.next());
    EXPECT_TRUE(order.eof());
    EXPECT_TRUE(order.prior()); // back from the end lands on the last entry
    EXPECT_EQ(order.recno(), 6u);
    // goTo finds one entry by key and record number, here the second of the two 0002/2018 entries.
    EXPECT_TRUE(order.goTo(cdxkey::character("0002/2018", kWidth), 4));
    EXPECT_TRUE(order.next());
    EXPECT_EQ(order.recno(), 5u);

    CdxSorter none(kWidth, true);
    CdxOrder empty(f.file->createTag({"PUSTY", "X", {}, false, false, kWidth, CdxKeyType::Character}, none));
    // On an empty tag, top fails and leaves eof set, and even a soft seek finds nothing.
    EXPECT_FALSE(empty.top());
    EXPECT_TRUE(empty.eof());
    EXPECT_FALSE(empty.seek("A", true, false));
}

TEST(CdxOrderTest, KeepsItsPlaceWhileTheTagChanges)
{
    Fixture f = numbers(false);
    CdxOrder order(*f.tag);
    ASSERT_TRUE(order.seek("0002/2018", false, true));
    ASSERT_EQ(order.recno(), 3u);
    // 0001/2019 sorts between 0001/2018/K and 0002/2018, because its ninth character 9 is greater
    // than 8, and record 4 leaves, so next from record 3 reaches 5.
    f.tag->insert(cdxkey::character("0001/2019", kWidth), 7);
    ASSERT_TRUE(f.tag->remove(cdxkey::character("0002/2018", kWidth), 4));
    EXPECT_TRUE(order.next());
    EXPECT_EQ(order.recno(), 5u);
    // The current entry itself removed: the next step goes to what followed it.
    ASSERT_TRUE(f.tag->remove(cdxkey::character("0010/2018", kWidth), 5));
    EXPECT_TRUE(order.next());
    EXPECT_EQ(order.recno(), 6u);
    // Stepping back from 6 skips the removed 5 and 4 to reach 3, then 7, the inserted 0001/2019
    // just before it.
    EXPECT_TRUE(order.prior());
    EXPECT_EQ(order.recno(), 3u);
    EXPECT_TRUE(order.prior());
    EXPECT_EQ(order.recno(), 7u);
}

} // namespace
