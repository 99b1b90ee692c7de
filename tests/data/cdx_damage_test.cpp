// Damaged files and interrupted writes: always a damage report, never a crash or a silent wrong walk.
#include "cdxtestutil.h"

#include "data/cdxerror.h"
#include "data/cdxkey.h"
#include "data/cdxnode.h"
#include "data/cdxsort.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>

#include <functional>

using namespace data;

namespace {

// A small file with two tags deep enough for interior nodes.
QByteArray goodFile()
{
    // Both tags get 3000 entries with 20-byte character keys, enough for interior nodes; someLeaf
    // and the KeysOutOfOrder case rely on that key width.
    auto file = CdxFile::create(std::make_unique<MemoryIndexIo>());
    for (const char *name : {"NUMER", "DATAF"}) {
        CdxSorter entries(20, true);
        for (std::uint32_t r = 1; r <= 3000; ++r)
            entries.add(cdxkey::character(QByteArray::number(r * 37 % 1009) + name, 20), r);
        file->createTag({name, name, {}, false, false, 20, CdxKeyType::Character}, entries);
    }
    // After the flush the whole file sits in the MemoryIndexIo created above, which is why the
    // cast on the next line holds.
    file->flush();
    return static_cast<MemoryIndexIo &>(file->io()).bytes();
}

std::uint32_t get32(const QByteArray &b, int at)
{
    // Little-endian read; the top byte is widened to 32 bits before the shift by 24, since a byte
    // of 0x80 or more shifted that far would not fit in an int.
    return quint8(b[at]) | quint8(b[at + 1]) << 8 | quint8(b[at + 2]) << 16 | std::uint32_t(quint8(b[at + 3])) << 24;
}
void put32(QByteArray &b, int at, std::uint32_t v)
{
    // Little-endian write, lowest byte first, the inverse of get32.
    for (int i = 0; i < 4; ++i)
        b[at + i] = char(v >> (8 * i));
}

// Offsets used by the corruptions: the first tag's header and root, and some leaf of it.
int firstTagHeader(const QByteArray &b)
{
    // The header offset comes from the file's own directory, so the corruptions hit the page the
    // writer actually chose.
    auto file = cdxtest::openBytes(b);
    return int(file->tag(1).info().header);
}
int rootOf(const QByteArray &b)
{
    // The first four bytes of a tag header hold its root page offset.
    return int(get32(b, firstTagHeader(b)));
}
int someLeaf(const QByteArray &b)
{
    int page = rootOf(b);
    // Always taking the first child gives the leftmost leaf of the first tag; a page whose first
    // byte has bit value 2 set is where the descent stops, and unlike get32 the child pointer is
    // read big-endian.
    while (!(quint8(b[page]) & 2)) // interior: follow the first child (big-endian after the first key)
        page = int(quint8(b[page + 12 + 20 + 4]) << 24 | quint8(b[page + 12 + 20 + 5]) << 16 |
                   quint8(b[page + 12 + 20 + 6]) << 8 | quint8(b[page + 12 + 20 + 7]));
    return page;
}

// Opens, checks and walks everything; returns normally only when nothing was wrong.
void useEverything(const QByteArray &bytes)
{
    auto file = cdxtest::openBytes(bytes, {}, 16);
    // Each step reaches a different part of the reader: the whole-file check, both walk
    // directions, a seek, and an insert with its removal; the first CdxError raised ends the call
    // and reaches the caller.
    file->verify();
    for (int t = 1; t <= file->tagCount(); ++t) {
        CdxOrder order(file->tag(t));
        cdxtest::walk(order);
        cdxtest::walkBack(order);
        order.seek("5", true, false);
        // Inserting and then removing the same key and record leaves the tag's entries as they
        // were, yet drives the write path over the damaged pages.
        file->tag(t).insert(cdxkey::character("NOWY", 20), 99999);
        file->tag(t).remove(cdxkey::character("NOWY", 20), 99999);
    }
}

struct Damage {
    const char *name;
    std::function<void(QByteArray &)> apply;
};

void PrintTo(const Damage &c, std::ostream *out)
{
    *out << c.name;
}

class DamagedFile : public ::testing::TestWithParam<Damage> {};

TEST_P(DamagedFile, IsReportedAsDamaged)
{
    QByteArray bytes = goodFile();
    // The untouched file must pass first, so a failure after apply can only come from that
    // corruption.
    ASSERT_NO_THROW(useEverything(bytes));
    GetParam().apply(bytes);
    try {
        useEverything(bytes);
        // Reached only when no CdxError was thrown; exceptions of other types are not caught here
        // and fail the test as well.
        FAIL() << "not noticed";
    } catch (const CdxError &e) {
        EXPECT_TRUE(e.damaged()) << e.message().toStdString();
        // Besides being marked damaged, the report must name the file it came from.
        EXPECT_TRUE(e.message().contains(QStringLiteral("pamięć.cdx"))) << e.message().toStdString();
    }
}

// Among the values below, 0x7FFFFE00 is a multiple of 512 yet far past the end of this small file,
// 1000 lies inside it but on no 512-byte boundary, and in ChildPointerOdd the byte set to 3 is the
// lowest of the big-endian child pointer that someLeaf follows, so that pointer is no longer
// page-aligned.
INSTANTIATE_TEST_SUITE_P(
    Cases, DamagedFile,
    ::
        testing::Values(Damage{"Empty", [](QByteArray &b) { b.clear(); }},
                        Damage{"CutAfterTheHeader", [](QByteArray &b) { b.truncate(700); }},
                        Damage{"CutInHalf", [](QByteArray &b) { b.truncate(b.size() / 2); }},
                        Damage{"NotACompoundFile", [](QByteArray &b) { b[14] = 0; }},
                        Damage{"TagHeaderOutsideTheFile", [](QByteArray &b) { b.truncate(firstTagHeader(b) + 600); }},
                        Damage{"RootPointsNowhere", [](QByteArray &b) { put32(b, firstTagHeader(b), 0x7FFFFE00); }},
                        Damage{"RootOnAnOddOffset", [](QByteArray &b) { put32(b, firstTagHeader(b), 1000); }},
                        Damage{"KeyLengthZero",
                               [](QByteArray &b) {
                                   // Both bytes of the little-endian 16-bit field at header offset
                                   // 12 are cleared, giving zero; KeyLengthTooLong instead sets
                                   // its high byte, adding 256.
                                   const int header = firstTagHeader(b);
                                   b[header + 12] = 0;
                                   b[header + 13] = 0;
                               }},
                        Damage{"KeyLengthTooLong", [](QByteArray &b) { b[firstTagHeader(b) + 13] = 1; }},
                        Damage{"UnknownNodeKind", [](QByteArray &b) { b[rootOf(b)] = 9; }},
                        Damage{"TooManyKeysInInterior", [](QByteArray &b) { b[rootOf(b) + 3] = 1; }},
                        Damage{"TooManyKeysInLeaf", [](QByteArray &b) { b[someLeaf(b) + 3] = 2; }},
                        Damage{"LeafWidthsImpossible", [](QByteArray &b) { b[someLeaf(b) + 20] = 60; }},
                        Damage{"LeafWithoutBytesPerEntry", [](QByteArray &b) { b[someLeaf(b) + 23] = 0; }},
                        Damage{
                            "LeafPointsToItself",
                            [](QByteArray &b) {
                                // The four bytes at leaf offset 8 now hold the leaf's own offset,
                                // so following that pointer returns to the same page again and
                                // again; the reader has to report it rather than loop.
                                const int leaf = someLeaf(b);
                                put32(b, leaf + 8, std::uint32_t(leaf));
                            }},
                        Damage{"ChildPointerOdd", [](QByteArray &b) { b[rootOf(b) + 12 + 20 + 7] = 3; }},
                        Damage{"PageZeroed", [](QByteArray &b) { b.replace(someLeaf(b), 512, QByteArray(512, '\0')); }},
                        Damage{"KeysOutOfOrder", // a well-formed leaf whose first key is now its largest
                               [](QByteArray &b) {
                                   const int leaf = someLeaf(b);
                                   CdxPage page;
                                   std::memcpy(page.data(), b.constData() + leaf, kCdxPageSize);
                                   CdxNode node;
                                   QString error;
                                   // Decoded by the library itself, with key length 20 and space
                                   // padding as goodFile wrote them; the result is not checked
                                   // because the leaf comes from an undamaged file.
                                   cdxnode::decode(page, 20, ' ', b.size(), node, error);
                                   // Only the first byte of the first key changes, so the page
                                   // stays well-formed and its sole damage is the order of its
                                   // keys.
                                   node.keys[0] = 0xFF;
                                   // The first key now shares nothing with the second, so room is made.
                                   while (!cdxnode::encode(node, ' ', page))
                                       node.erase(node.count() - 1);
                                   b.replace(leaf, kCdxPageSize,
                                             QByteArray(reinterpret_cast<const char *>(page.data()), kCdxPageSize));
                               }},
                        Damage{"FreeListIntoTheHeader", [](QByteArray &b) { put32(b, 4, 512); }}),
    [](const ::testing::TestParamInfo<Damage> &info) { return std::string(info.param.name); });

// Random bytes anywhere: the file may still be usable, but anything wrong ends in a damage report.
TEST(CdxDamage, RandomCorruptionNeverCrashes)
{
    const QByteArray good = goodFile();
    // A fixed seed makes the 400 trials the same on every run, so a failure can be replayed.
    QRandomGenerator rng(42);
    int reported = 0;
    for (int trial = 0; trial < 400; ++trial) {
        QByteArray bytes = good;
        const int flips = 1 + int(rng.bounded(8));
        // Picks a 512-byte-aligned page; all of the 1 to 8 random bytes land inside it.
        const int page = int(rng.bounded(int(bytes.size() / 512))) * 512;
        for (int i = 0; i < flips; ++i)
            bytes[page + int(rng.bounded(512))] = char(rng.bounded(256));
        try {
            useEverything(bytes);
        } catch (const CdxError &e) {
            // A file that still works is allowed; if a CdxError is thrown, its kind must not be
            // Refused.
            EXPECT_NE(e.kind(), CdxError::Kind::Refused);
            ++reported;
        }
    }
    // At least one of the 400 trials must be noticed, so the loop cannot pass without ever
    // reaching a damage report.
    EXPECT_GT(reported, 0);
}

// The file as a kill would leave it: only the first `allowed` page writes of a flush reached the disk.
class InterruptedIo : public MemoryIndexIo {
public:
    using MemoryIndexIo::MemoryIndexIo;
    // Splits each write into page-sized pieces and counts every piece against allowed; the first
    // piece over the limit throws an Io error before it is written, so exactly the first allowed
    // pieces reach the bytes.
    void writeAt(std::int64_t offset, const void *buffer, std::int64_t length) override
    {
        for (std::int64_t at = 0; at < length; at += kCdxPageSize) {
            // Post-decrement: with allowed = 2 the first two pieces are written and the third
            // throws; allowed keeps falling below zero, so each later piece throws too.
            if (allowed-- <= 0)
                throw CdxError(CdxError::Kind::Io, name(), QStringLiteral("przerwano"));
            MemoryIndexIo::writeAt(offset + at, static_cast<const char *>(buffer) + at, kCdxPageSize);
        }
    }
    // Large enough never to be reached in these tests, so writes go through until a test lowers
    // it.
    int allowed = 1 << 30;
};

// However far a flush got, the file header still carries the update marker: the next open reports it.
TEST(CdxDamage, KillDuringAFlushIsReportedAtTheNextOpen)
{
    const QByteArray good = goodFile();
    for (int allowed = 0; allowed < 40; ++allowed) {
        auto io = std::make_unique<InterruptedIo>(good);
        InterruptedIo &raw = *io;
        auto file = CdxFile::open(std::move(io), {}, 1024);
        // Seeded with allowed, so every pass inserts its own repeatable set of 400 keys,
        // alternating between tags 1 and 2, with record numbers from 5000 up.
        QRandomGenerator rng(allowed);
        for (int i = 0; i < 400; ++i)
            file->tag(1 + i % 2).insert(cdxkey::character(QByteArray::number(rng.bounded(100000)), 20), 5000 + i);
        // Set only after the inserts, so the flush alone is cut short.
        raw.allowed = allowed;
        // Every pass must throw, so the flush of these 400 keys is expected to need more than 39
        // page writes.
        EXPECT_THROW(file->flush(), CdxError);
        // Copied while the limit is still in force: these are the bytes a killed process would
        // leave behind.
        const QByteArray left = raw.bytes();
        raw.allowed = 1 << 30;
        try {
            useEverything(left);
            ADD_FAILURE() << "not noticed after " << allowed << " pages";
        } catch (const CdxError &e) {
            EXPECT_TRUE(e.damaged()) << e.message().toStdString();
        }
    }
}

TEST(CdxDamage, ChangesNotYetWrittenWhenTheProgramStopsAreReported)
{
    auto file = cdxtest::openBytes(goodFile());
    file->tag(1).insert(cdxkey::character("NOWY", 20), 4000);
    // A copy taken between the insert and the flush stands for a program stopped before writing
    // its changes out; it is expected to be refused with a CdxError.
    const QByteArray stopped = static_cast<MemoryIndexIo &>(file->io()).bytes();
    EXPECT_THROW(useEverything(stopped), CdxError);
    file->flush();
    EXPECT_NO_THROW(useEverything(static_cast<MemoryIndexIo &>(file->io()).bytes()));
}

TEST(CdxDamage, WriteRefusedBySystemIsAnIoError)
{
    auto io = std::make_unique<InterruptedIo>(goodFile());
    InterruptedIo &raw = *io;
    auto file = CdxFile::open(std::move(io));
    // No page write is allowed from here on; whichever of insert and flush writes first must
    // throw.
    raw.allowed = 0;
    try {
        file->tag(1).insert(cdxkey::character("NOWY", 20), 4000);
        file->flush();
        ADD_FAILURE() << "the write went through";
    } catch (const CdxError &e) {
        // The failure must be of kind Io, the kind InterruptedIo throws.
        EXPECT_EQ(e.kind(), CdxError::Kind::Io);
    }
    raw.allowed = 1 << 30;
}

} // namespace
