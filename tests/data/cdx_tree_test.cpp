// Files we write: bulk builds, B-tree maintenance against a model, bounded memory, and an independent reader.
#include "cdxtestutil.h"

#include "data/cdxerror.h"
#include "data/cdxkey.h"
#include "data/cdxsort.h"
#include "data/cdxstore.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>
#include <QRegularExpression>

#include <algorithm>
#include <map>

using namespace data;

namespace {

// Counts page writes that reach the file, to show that one change touches a few pages only.
class CountingIo : public MemoryIndexIo {
public:
    using MemoryIndexIo::MemoryIndexIo;
    void writeAt(std::int64_t offset, const void *buffer, std::int64_t length) override
    {
        // Whole pages only: a one-page write adds 1 and a write shorter than a page adds 0. The
        // write still reaches the memory store, so the bytes stay readable afterwards.
        pagesWritten += int(length / kCdxPageSize);
        MemoryIndexIo::writeAt(offset, buffer, length);
    }
    // Reset to zero by the test between phases, so each count covers one change plus its flush.
    int pagesWritten = 0;
};

// Keys with many repeats, a shared head and trailing blanks of varying length: what compression must survive.
QByteArray randomText(QRandomGenerator &rng, int width)
{
    static const char letters[] = "AB0/ \xa5\xb9Z";
    // The length runs from 0 to min(width, 12), inclusive. An 8-wide key gets 0 to 8 letters and a
    // 30-wide one 0 to 12. Zero letters gives a key made only of padding.
    const int length = int(rng.bounded(std::min(width, 12) + 1));
    QByteArray text;
    for (int i = 0; i < length; ++i)
        text += letters[rng.bounded(int(sizeof letters) - 1)];
    return text;
}

QByteArray randomKey(QRandomGenerator &rng, CdxKeyType type, int width)
{
    switch (type) {
    case CdxKeyType::Numeric:
        // bounded(2000) gives 0..1999, so values run from -125 to 124.875 in steps of 0.125. Those
        // are exact binary fractions, so formatting them with 15 digits below gives the same text
        // each time.
        return cdxkey::numeric((rng.bounded(2000) - 1000) / 8.0);
    case CdxKeyType::Integer:
        // Draws from -250 to 249.
        return cdxkey::integer(std::int32_t(rng.bounded(500)) - 250);
    default:
        // Character keys, and any other type, come from randomText padded to the tag's width.
        return cdxkey::character(randomText(rng, width), width);
    }
}

// The model's entries in tag order: character keys in the Polish alphabetical order, numbers by their bytes.
std::vector<cdxtest::Entry> sorted(const std::map<std::uint32_t, QByteArray> &model, CdxKeyType type)
{
    std::vector<cdxtest::Entry> out;
    for (const auto &[recno, key] : model)
        out.emplace_back(key, recno);
    // entryLess breaks key ties by record number. The Polish order applies only to character tags.
    std::sort(out.begin(), out.end(), [type](const cdxtest::Entry &a, const cdxtest::Entry &b) {
        return cdxtest::entryLess(a, b, type == CdxKeyType::Character);
    });
    return out;
}

// One maintenance scenario: the key type and width, the sort direction, the page cache size, how
// many entries are bulk built, and how many random changes follow.
struct MaintenanceCase {
    const char *name;
    CdxKeyType type;
    int keyLength;
    bool descending;
    std::size_t cachePages;
    int initial;
    int operations;
};

// gtest finds this overload, so failures name the case instead of dumping its bytes.
void PrintTo(const MaintenanceCase &c, std::ostream *out)
{
    *out << c.name;
}

class Maintenance : public ::testing::TestWithParam<MaintenanceCase> {};

// Random appends, key-changing replaces and deletes; after each batch the tag must hold exactly the model's
// entries in order and pass the structure check; at the end the file is read back by a fresh open and by
// XBase::Index.
TEST_P(Maintenance, MatchesAModelSortedHere)
{
    const MaintenanceCase &c = GetParam();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("test.cdx"));
    // The seed depends only on key length, so each run repeats exactly. Numbers and FromEmpty both
    // use 8 and start from the same seed.
    QRandomGenerator rng(20260101u + c.keyLength);
    // Maps each record number to its current key. nextRecno only grows, so a deleted record's
    // number is never used again.
    std::map<std::uint32_t, QByteArray> model;
    std::uint32_t nextRecno = 1;
    {
        auto file = CdxFile::create(openIndexFile(path, true), c.cachePages);
        CdxSorter entries(c.keyLength, c.type == CdxKeyType::Character);
        for (int i = 0; i < c.initial; ++i) {
            model[nextRecno] = randomKey(rng, c.type, c.keyLength);
            entries.add(model[nextRecno], nextRecno);
            ++nextRecno;
        }
        CdxFile::TagDefinition definition{
            QStringLiteral("T"), QStringLiteral("POLE"), {}, c.descending, false, c.keyLength, c.type};
        CdxTag &tag = file->createTag(definition, entries);
        // Checked right after the bulk build, before any change touches the tree.
        ASSERT_EQ(cdxtest::storedEntries(tag), sorted(model, c.type));
        for (int op = 1; op <= c.operations; ++op) {
            // 0–3 appends (40%), 4–6 replaces a key (30%), 7–9 deletes (30%). An empty model
            // always appends, so remove always has a target.
            const int what = int(rng.bounded(10));
            if (what < 4 || model.empty()) {
                model[nextRecno] = randomKey(rng, c.type, c.keyLength);
                tag.insert(model[nextRecno], nextRecno);
                ++nextRecno;
            } else {
                // Picks the first live record at or after a random number. Example: with model {2,
                // 5} and nextRecno 9, a draw of 6 hits end() and wraps to record 2.
                auto it = model.lower_bound(std::uint32_t(rng.bounded(nextRecno)));
                if (it == model.end())
                    it = model.begin();
                // Both replace and delete first remove the old key/record pair, which must be
                // found. A replace then inserts a new key under the same record number.
                ASSERT_TRUE(tag.remove(it->second, it->first)) << "op " << op;
                if (what < 7) {
                    it->second = randomKey(rng, c.type, c.keyLength);
                    tag.insert(it->second, it->first);
                } else {
                    model.erase(it);
                }
            }
            // The full comparison runs every 1000 operations and after the last one. The cache
            // bound allows at least 8 pages, so TinyCache is held to 8.
            if (op % 1000 == 0 || op == c.operations) {
                ASSERT_EQ(cdxtest::storedEntries(tag), sorted(model, c.type)) << "op " << op;
                ASSERT_NO_THROW(tag.verify()) << "op " << op;
                EXPECT_LE(file->cachedPages(), std::max<std::size_t>(c.cachePages, 8));
            }
        }
        // randomText never produces lower-case letters, so this character key is absent: remove
        // must return false, not throw.
        EXPECT_FALSE(tag.remove(cdxkey::character("nie ma", c.keyLength), 1));
        file->flush();
    }
    // The callback gives every tag name the case's key type.
    auto reopened = CdxFile::open(openIndexFile(path, false), [&c](const QString &) { return c.type; });
    ASSERT_EQ(reopened->tagCount(), 1);
    EXPECT_EQ(cdxtest::storedEntries(reopened->tag(1)), sorted(model, c.type));
    EXPECT_EQ(reopened->tag(1).info().descending, c.descending);
    EXPECT_NO_THROW(reopened->verify());

    // Only numeric tags are named, so the reader decodes tag "T" as numbers; character tags need
    // no entry.
    const QStringList lines =
        cdxtest::independentRead(path, c.type == CdxKeyType::Character ? QStringList() : QStringList{"T"});
    // An empty list means the reader is unavailable. By this point the engine's own reopen checks
    // have already run.
    if (lines.isEmpty())
        GTEST_SKIP() << "perl with XBase::Index (libdbd-xbase-perl) is not installed; independent read skipped";
    ASSERT_FALSE(lines.first().startsWith(QLatin1String("FAILED"))) << lines.first().toStdString();
    EXPECT_EQ(lines.first(), QStringLiteral("TAG T|POLE||%1").arg(c.descending ? "DESC" : "ASC"));
    const auto expected = sorted(model, c.type);
    // The first line is the TAG header, so the entries are the remaining lines.
    ASSERT_EQ(lines.size() - 1, qsizetype(expected.size()));
    for (std::size_t i = 0; i < expected.size(); ++i) {
        // The reader drops trailing blanks, so expected character keys are trimmed the same way.
        // Numbers use 15 significant digits, so -12.5 prints as "-12.5" and 3.0 as "3".
        const QString key = c.type == CdxKeyType::Character
                                ? QString::fromLatin1(expected[i].first).replace(QRegularExpression(" +$"), {})
                                : QString::number(cdxkey::numericValue(expected[i].first), 'g', 15);
        ASSERT_EQ(lines[qsizetype(i) + 1].toStdString(),
                  QStringLiteral("[%1] %2").arg(key).arg(expected[i].second).toStdString())
            << "entry " << i;
    }
}

// The cases vary key width from 8 to 240, the sort direction, and the cache from 8 to 256 pages.
// One tag starts empty and grows only by inserts.
INSTANTIATE_TEST_SUITE_P(
    Tags, Maintenance,
    ::testing::Values(MaintenanceCase{"Text30", CdxKeyType::Character, 30, false, 256, 3000, 6000},
                      MaintenanceCase{"Text38Descending", CdxKeyType::Character, 38, true, 256, 1000, 4000},
                      MaintenanceCase{"TinyCache", CdxKeyType::Character, 10, false, 8, 500, 5000},
                      MaintenanceCase{"WideKeys", CdxKeyType::Character, 240, false, 64, 200, 2000},
                      MaintenanceCase{"Numbers", CdxKeyType::Numeric, 8, false, 256, 2000, 4000},
                      MaintenanceCase{"FromEmpty", CdxKeyType::Character, 8, false, 256, 0, 3000}),
    [](const ::testing::TestParamInfo<MaintenanceCase> &info) { return std::string(info.param.name); });

TEST(CdxTree, SeveralTagsInOneFileKeepCreationOrderAndSurviveReopen)
{
    auto file = CdxFile::create(std::make_unique<MemoryIndexIo>());
    // Each of the four tags is bulk built from 300 records whose keys r % 37 repeat about eight
    // times each.
    const QStringList names{"NUMER", "DATA", "DATA_ODWROTNIE", "DATAPLAT"};
    for (const QString &name : names) {
        CdxSorter entries(12, true);
        for (std::uint32_t r = 1; r <= 300; ++r)
            entries.add(cdxkey::character(QByteArray::number(r % 37), 12), r);
        // Only DATA is created descending.
        file->createTag({name, name, {}, name == QLatin1String("DATA"), false, 12, CdxKeyType::Character}, entries);
    }
    // Rebuilding an existing tag keeps its number.
    CdxSorter again(12, true);
    again.add(cdxkey::character("X", 12), 7);
    // The lower-case "data" rebuilds tag DATA, in place number 2, with expression INNE,
    // descending, and the single entry.
    EXPECT_EQ(file->createTag({"data", "INNE", {}, true, false, 12, CdxKeyType::Character}, again).keyCount(), 1u);
    file->flush();
    // Names longer than ten characters are stored cut to ten, so DATA_ODWROTNIE becomes
    // DATA_ODWRO. The rebuilt tag keeps its upper-case name.
    const QStringList expected{"NUMER", "DATA", "DATA_ODWRO", "DATAPLAT"};
    EXPECT_EQ(file->tagNames(), expected);

    // Reopens from a copy of the memory bytes, so it sees only what the flush wrote.
    auto reopened = cdxtest::openBytes(static_cast<MemoryIndexIo &>(file->io()).bytes());
    EXPECT_EQ(reopened->tagNames(), expected);
    // Tag numbers start at 1 in creation order, so tag 2 is the rebuilt DATA.
    EXPECT_TRUE(reopened->tag(2).info().descending);
    EXPECT_EQ(reopened->tag(2).info().expression, QStringLiteral("INNE"));
    EXPECT_EQ(reopened->tag(1).keyCount(), 300u);
    EXPECT_EQ(reopened->tag(4).info().expression, QStringLiteral("DATAPLAT"));
    EXPECT_NO_THROW(reopened->verify());
}

TEST(CdxTree, OneChangeWritesAFewPagesNotTheTag)
{
    auto counting = std::make_unique<CountingIo>();
    CountingIo &io = *counting;
    auto file = CdxFile::create(std::move(counting));
    CdxSorter entries(30, true);
    for (std::uint32_t r = 1; r <= 20000; ++r)
        entries.add(cdxkey::character(QByteArray::number(r * 7919 % 20011).rightJustified(6, '0'), 30), r);
    CdxTag &tag = file->createTag({"NUMER", "NUMER", {}, false, false, 30, CdxKeyType::Character}, entries);
    file->flush();
    // The build and its flush set the baseline, which must exceed 200 pages.
    const int built = io.pagesWritten;
    EXPECT_GT(built, 200);
    // After a bulk build every node is full, so one insert may split a node on every level (three here): about
    // three pages a level and the file header twice (marking the update, then clearing the mark), against
    // the hundreds of pages the tag holds.
    io.pagesWritten = 0;
    tag.insert(cdxkey::character("010000A", 30), 20001);
    file->flush();
    EXPECT_LE(io.pagesWritten, 12);
    io.pagesWritten = 0;
    ASSERT_TRUE(tag.remove(cdxkey::character("010000A", 30), 20001));
    file->flush();
    // A remove with no split needs fewer pages than the insert did.
    EXPECT_LE(io.pagesWritten, 6);
    // The count returning to 20000 confirms the remove found the pair just inserted.
    EXPECT_EQ(tag.keyCount(), 20000u);
}

TEST(CdxTree, AppendsInKeyOrderLeaveFullPages)
{
    auto file = CdxFile::create(std::make_unique<MemoryIndexIo>());
    CdxSorter none(8, true);
    CdxTag &tag = file->createTag({"DATAF", "DTOS(DATAF)", {}, false, false, 8, CdxKeyType::Character}, none);
    // r / 20 repeats each key 20 times and never decreases, so every insert lands after the last
    // entry in the tree.
    for (std::uint32_t r = 1; r <= 20000; ++r)
        tag.insert(cdxkey::character(QByteArray::number(20180000 + r / 20), 8), r);
    file->flush();
    // About 20000 / 130 leaves when packed full; half-empty pages would double the file.
    EXPECT_LT(file->io().size(), 200 * kCdxPageSize);
    EXPECT_NO_THROW(tag.verify());
}

// Spilled runs merge back in tag order: bytes for other keys, the Polish alphabet for character keys.
TEST(CdxTree, SorterSpillsRunsAndMergesThemInOrder)
{
    // Both orders use seed 7, so both runs sort the same keys.
    for (const bool polish : {false, true}) {
        QRandomGenerator rng(7);
        CdxSorter sorter(6, polish, 64 * 1024); // forces many runs
        std::vector<cdxtest::Entry> expected;
        // The literal is split because a hex escape keeps consuming hex digits: without the split,
        // "\x8faz" would run the escape into 'a'.
        static const char letters[] = "AZ\xa5\xaf\x8f"
                                      "az\xb9\xbf 09[";
        for (std::uint32_t r = 1; r <= 40000; ++r) {
            // Only the first three bytes are random and the rest are blanks, so keys repeat often
            // and ties fall to record numbers.
            QByteArray key(6, ' ');
            for (int i = 0; i < 3; ++i)
                key[i] = letters[rng.bounded(int(sizeof letters) - 1)];
            sorter.add(key, r);
            expected.emplace_back(key, r);
        }
        std::sort(expected.begin(), expected.end(), [polish](const cdxtest::Entry &a, const cdxtest::Entry &b) {
            return cdxtest::entryLess(a, b, polish);
        });
        std::vector<cdxtest::Entry> got;
        // drain hands out a pointer to the key's bytes, and six of them are copied.
        sorter.drain([&got](const std::uint8_t *key, std::uint32_t recno) {
            got.emplace_back(QByteArray(reinterpret_cast<const char *>(key), 6), recno);
        });
        EXPECT_EQ(got, expected) << "polish " << polish;
    }
}

// Removing a key can lengthen the leaf: the key after it loses the prefix it shared, here nine bytes that
// ran into the removed key's blanks, for the four the removed entry gave back. A leaf packed to the brim
// then splits instead of being written half.
TEST(CdxTree, RemovalThatLengthensALeafSplitsIt)
{
    auto file = CdxFile::create(std::make_unique<MemoryIndexIo>());
    CdxSorter entries(10, true);
    std::vector<cdxtest::Entry> model;
    for (std::uint32_t i = 0; i < 600; ++i) {
        // Three-digit heads, 000 to 599.
        const QByteArray head = QByteArray::number(i).rightJustified(3, '0');
        model.emplace_back(cdxkey::character(head, 10), 2 * i + 1);
        // Within a pair, the bare head is padded with blanks and sorts before the key ending in X.
        // Record numbers rise with the heads, so the model is already in tag order, as the
        // comparison at the end needs.
        model.emplace_back(cdxkey::character(head + "      X", 10), 2 * i + 2);
    }
    for (const auto &[key, recno] : model)
        entries.add(key, recno);
    CdxTag &tag = file->createTag({"K", "K", {}, false, false, 10, CdxKeyType::Character}, entries);
    // Every bare-head key is removed. It is marked with record 0, which no entry uses, and erased
    // afterwards.
    for (std::size_t i = 0; i < model.size(); i += 2) {
        ASSERT_TRUE(tag.remove(model[i].first, model[i].second)) << i;
        model[i].second = 0;
    }
    std::erase_if(model, [](const cdxtest::Entry &e) { return e.second == 0; });
    EXPECT_EQ(cdxtest::storedEntries(tag), model);
    EXPECT_NO_THROW(tag.verify(true));
    file->flush();
    EXPECT_NO_THROW(cdxtest::openBytes(static_cast<MemoryIndexIo &>(file->io()).bytes())->verify());
}

// Leaves of one-byte keys: however small the numbers, every entry takes three bytes, so no leaf holds more
// entries than other engines make room for.
TEST(CdxTree, LeafEntriesTakeAtLeastThreeBytes)
{
    auto file = CdxFile::create(std::make_unique<MemoryIndexIo>());
    CdxSorter entries(1, false);
    for (std::uint32_t r = 1; r <= 3000; ++r)
        entries.add(cdxkey::logical(r % 3 == 0), r);
    CdxTag &tag = file->createTag({"L", "ROZLICZ", {}, false, false, 1, CdxKeyType::Logical}, entries);
    // Adds 200 more true entries, so leaves of one repeated key get denser.
    for (std::uint32_t r = 1; r <= 200; ++r)
        tag.insert(cdxkey::logical(true), r);
    file->flush();
    const QByteArray &bytes = static_cast<MemoryIndexIo &>(file->io()).bytes();
    auto page = [&bytes](std::int64_t at) {
        CdxPage p;
        std::memcpy(p.data(), bytes.constData() + at, kCdxPageSize);
        return p;
    };
    const CdxPage header = page(tag.info().header);
    // The tag header's first four bytes are read as a little-endian page offset. The top byte is
    // widened before the 24-bit shift so a byte of 0x80 or more cannot overflow int.
    std::vector<std::int64_t> pending{header[0] | header[1] << 8 | header[2] << 16 | std::int64_t(header[3]) << 24};
    int leaves = 0;
    // Depth-first walk using a stack of page offsets; branch nodes push their children.
    while (!pending.empty()) {
        const CdxPage p = page(pending.back());
        pending.pop_back();
        CdxNode node;
        QString error;
        ASSERT_TRUE(cdxnode::decode(p, 1, '\0', bytes.size(), node, error)) << error.toStdString();
        if (!node.leaf()) {
            pending.insert(pending.end(), node.children.begin(), node.children.end());
            continue;
        }
        ++leaves;
        EXPECT_GE(p[23], 3);
        // A leaf holds at most one entry per three bytes after its 24-byte head.
        EXPECT_LE(node.count(), (kCdxPageSize - 24) / 3);
    }
    // More than 15 leaves are needed, so the bound is checked on many pages.
    EXPECT_GT(leaves, 15);
}

// A node too big for its page is refused outright: nothing of it reaches the file.
TEST(CdxTree, NodeThatDoesNotFitIsNeverWritten)
{
    // A four-page file of zero bytes, used to detect any write at all.
    CdxStore store(std::make_unique<MemoryIndexIo>(QByteArray(4 * kCdxPageSize, '\0')), 8);
    CdxNode leaf;
    leaf.keyLength = 240;
    leaf.attr = kCdxLeafNode | kCdxRootNode;
    leaf.page = 2 * kCdxPageSize;
    // Three 240-byte keys with record numbers up to 300000 cannot fit one page.
    for (std::uint32_t r = 1; r <= 3; ++r)
        leaf.insert(leaf.count(), reinterpret_cast<const std::uint8_t *>(QByteArray(240, char('A' + r)).constData()),
                    r * 100000);
    EXPECT_THROW(store.writeNode(leaf, ' '), CdxError);
    store.flush();
    // Even after flush the file must still be all zero bytes.
    EXPECT_EQ(static_cast<MemoryIndexIo &>(store.io()).bytes(), QByteArray(4 * kCdxPageSize, '\0'));
}

TEST(CdxTree, UniqueTagKeepsTheFirstRecordOfAKey)
{
    auto file = CdxFile::create(std::make_unique<MemoryIndexIo>());
    CdxSorter entries(4, true);
    // r % 3 gives keys 1, 2, 0, 1, 2, 0. The unique tag keeps the first record of each: 0→3, 1→1,
    // 2→2.
    for (std::uint32_t r = 1; r <= 6; ++r)
        entries.add(cdxkey::character(QByteArray::number(r % 3), 4), r);
    CdxTag &tag = file->createTag({"U", "K", {}, false, true, 4, CdxKeyType::Character}, entries);
    // Key "1" already exists, so record 9 is left out; the new key "7" goes in.
    tag.insert(cdxkey::character("1", 4), 9);
    tag.insert(cdxkey::character("7", 4), 10);
    const std::vector<cdxtest::Entry> expected{{"0   ", 3}, {"1   ", 1}, {"2   ", 2}, {"7   ", 10}};
    EXPECT_EQ(cdxtest::storedEntries(tag), expected);
}

struct RefusedCase {
    const char *name;
    int keyLength;
    const char *expression;
};

void PrintTo(const RefusedCase &c, std::ostream *out)
{
    *out << c.name << '/' << c.keyLength;
}

class RefusedTags : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(RefusedTags, AreReportedAndLeaveTheFileAsItWas)
{
    const RefusedCase &c = GetParam();
    auto file = CdxFile::create(std::make_unique<MemoryIndexIo>());
    // Flushing first makes before hold a complete empty file, so any bytes left behind by the
    // refused tag would show.
    file->flush();
    const QByteArray before = static_cast<MemoryIndexIo &>(file->io()).bytes();
    CdxSorter entries(c.keyLength, true);
    try {
        file->createTag({c.name, c.expression, {}, false, false, c.keyLength, CdxKeyType::Character}, entries);
        // Reaching this line means a spec that should be refused was accepted.
        FAIL() << "accepted";
    } catch (const CdxError &e) {
        EXPECT_EQ(e.kind(), CdxError::Kind::Refused);
        EXPECT_FALSE(e.message().isEmpty());
    }
    file->flush();
    EXPECT_EQ(static_cast<MemoryIndexIo &>(file->io()).bytes(), before);
    EXPECT_EQ(file->tagCount(), 0);
}

// The cases refused are: key length 241, key length 0, an empty name, a name with a space and a
// byte above 0x7F, an empty expression, and an expression made only of bytes above 0x7F.
INSTANTIATE_TEST_SUITE_P(Specs, RefusedTags,
                         ::testing::Values(RefusedCase{"NAZWA", 241, "UPPER(TRIM(NAZWA))"},
                                           RefusedCase{"NAZWA", 0, "NAZWA"}, RefusedCase{"", 10, "NAZWA"},
                                           RefusedCase{"ZŁA NAZWA", 10, "NAZWA"}, RefusedCase{"NAZWA", 10, ""},
                                           RefusedCase{"NAZWA", 10, "\xe2\x82\xac\xe2\x98\x83"}));

} // namespace
