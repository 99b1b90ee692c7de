// Index files written by other engines: directories, walks in their writers' order, seeks and key encodings.
#include "cdxtestutil.h"

#include "data/cdxerror.h"
#include "data/cdxkey.h"
#include "data/cdxnode.h"
#include "data/cdxsort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

using namespace data;
using cdxtest::fixtureDir;

namespace {

// The key types of the samples' tags, as an expression compiler would find them from the tables' fields.
CdxKeyType sampleKeyType(const QString &expression)
{
    // Expressions are matched whole after lower-casing, so only bare field names become dates,
    // integers or numbers: grade gives Numeric, while DTOS( DATAPLAT ) or UPPER(companyname) falls
    // through to Character.
    static const QStringList dates{"orderdate", "shippeddate", "requireddate", "datas"};
    static const QStringList integers{"orderid", "employeeid", "shipvia", "categoryid"};
    static const QStringList numbers{"grade", "student_id", "wartosc"};
    const QString e = expression.toLower();
    return dates.contains(e)      ? CdxKeyType::Date
           : integers.contains(e) ? CdxKeyType::Integer
           : numbers.contains(e)  ? CdxKeyType::Numeric
                                  : CdxKeyType::Character;
}

std::unique_ptr<CdxFile> openFixture(const QString &name)
{
    // Reads the whole fixture into memory and opens it with the key types chosen by sampleKeyType.
    return cdxtest::openBytes(cdxtest::readAll(fixtureDir() + u'/' + name), sampleKeyType);
}

std::vector<std::uint32_t> readOrder(const QString &tag)
{
    std::vector<std::uint32_t> out;
    // One record number per line, in the order the other engine walks the tag; lines are trimmed,
    // so trailing carriage returns or spaces do no harm, and blank lines are skipped.
    const QByteArray text = cdxtest::readAll(fixtureDir() + QStringLiteral("/REJESTR.%1.order").arg(tag));
    for (const QByteArray &line : text.split('\n'))
        if (!line.trimmed().isEmpty())
            out.push_back(line.trimmed().toUInt());
    return out;
}

// Records marked deleted in the DBF beside the index: the first byte of a record is '*'.
std::set<std::uint32_t> deletedRecords()
{
    // The table lies one directory above the index fixtures.
    const QByteArray dbf = cdxtest::readAll(fixtureDir() + QStringLiteral("/../REJESTR.dbf"));
    auto u32 = [&](int at) {
        return quint32(quint8(dbf[at])) | quint8(dbf[at + 1]) << 8 | quint8(dbf[at + 2]) << 16 |
               quint32(quint8(dbf[at + 3])) << 24;
    };
    auto u16 = [&](int at) { return int(quint8(dbf[at]) | quint8(dbf[at + 1]) << 8); };
    // From the table header: the record count as a little-endian 32-bit value at offset 4, and the
    // header and record lengths as 16-bit values at offsets 8 and 10.
    const quint32 count = u32(4);
    const int headerLength = u16(8), recordLength = u16(10);
    std::set<std::uint32_t> deleted;
    // Records follow the header back to back; record r, counted from 0, starts at headerLength + r
    // * recordLength and is record number r + 1.
    for (quint32 r = 0; r < count; ++r)
        if (dbf[headerLength + int(r) * recordLength] == '*')
            deleted.insert(r + 1);
    return deleted;
}

class RejestrWalk : public ::testing::TestWithParam<const char *> {};

TEST_P(RejestrWalk, WalksInTheWriterOrderBothWaysAndWithDeletedHidden)
{
    auto file = openFixture(QStringLiteral("REJESTR.cdx"));
    const int number = file->tagNumber(QString::fromLatin1(GetParam()));
    // A tag number of 0 means the name was not found.
    ASSERT_GT(number, 0);
    CdxOrder order(file->tag(number));
    const std::vector<std::uint32_t> expected = readOrder(QString::fromLatin1(GetParam()));
    ASSERT_EQ(expected.size(), 2000u);
    EXPECT_EQ(cdxtest::walk(order), expected);
    // walkBack yields the entries last to first, so once reversed it must equal the forward order.
    std::vector<std::uint32_t> back = cdxtest::walkBack(order);
    std::reverse(back.begin(), back.end());
    EXPECT_EQ(back, expected);

    const std::set<std::uint32_t> deleted = deletedRecords();
    ASSERT_EQ(deleted.size(), 153u);
    // The filter keeps a record when it returns true, so deleted records are hidden from the walk.
    order.setFilter([&deleted](std::uint32_t recno) { return !deleted.count(recno); });
    std::vector<std::uint32_t> visible;
    // The expected visible walk is the writer's order with the 153 deleted records taken out and
    // the rest keeping their places.
    std::copy_if(expected.begin(), expected.end(), std::back_inserter(visible),
                 [&deleted](std::uint32_t r) { return !deleted.count(r); });
    EXPECT_EQ(cdxtest::walk(order), visible);
}

// DATA_ODWROTNIE is longer than the directory keeps; it is found through its first 10 characters,
// as the next test shows, while its order file uses the full name.
INSTANTIATE_TEST_SUITE_P(RegisterTags, RejestrWalk,
                         ::testing::Values("NUMER", "DATA", "DATA_ODWROTNIE", "DATAPLAT", "KONTRAH", "DATAF", "DATAS"));

TEST(CdxFixture, TagsAreNumberedInCreationOrderAndFoundByName)
{
    auto file = openFixture(QStringLiteral("REJESTR.cdx"));
    // Names come back in creation order, upper case and cut to 10 characters; the lookups below
    // ignore case.
    EXPECT_EQ(file->tagNames(), QStringList({"NUMER", "DATA", "DATA_ODWRO", "DATAPLAT", "KONTRAH", "DATAF", "DATAS"}));
    EXPECT_EQ(file->tagNumber(QStringLiteral("data_odwrotnie")), 3); // the directory keeps 10 characters
    EXPECT_EQ(file->tagNumber(QStringLiteral("datas")), 7);
    EXPECT_EQ(file->tagNumber(QStringLiteral("NIEMA")), 0);
    const CdxTagInfo &data = file->tag(2).info();
    EXPECT_TRUE(data.descending);
    EXPECT_EQ(data.expression, QStringLiteral("DTOS( DATAF ) + NUMER"));
    EXPECT_EQ(data.keyLength, 38);
    EXPECT_FALSE(file->tag(3).info().descending);
}

// That engine sorted KONTRAH in the Polish alphabetical order (ĆMA after CMA, ŻABKA after ZETA), as we do:
// every tag is accepted as it is. The same keys in byte order are found out of order, for a rebuild.
TEST(CdxFixture, PolishOrderIsAcceptedAndByteOrderIsNot)
{
    auto file = openFixture(QStringLiteral("REJESTR.cdx"));
    // Every tag of the other engine's file, KONTRAH with its Polish order included, must pass
    // verify.
    for (int t = 1; t <= file->tagCount(); ++t)
        EXPECT_NO_THROW(file->tag(t).verify()) << file->tag(t).info().name.toStdString();

    auto bytewise = CdxFile::create(std::make_unique<MemoryIndexIo>());
    CdxSorter entries(1, false);
    entries.add(QByteArray("Z"), 1);
    entries.add(QByteArray("\xA5"), 2); // Ą: after Z in bytes, before it in the alphabet
    // Written with the Logical key type, while the next open resolves every tag to Character, so
    // verify judges these two keys by a rule other than the one they were written by.
    bytewise->createTag({"K", "K", {}, false, false, 1, CdxKeyType::Logical}, entries);
    bytewise->flush();
    auto reread = cdxtest::openBytes(static_cast<MemoryIndexIo &>(bytewise->io()).bytes(),
                                     [](const QString &) { return CdxKeyType::Character; });
    // verify has to throw a damage report; returning normally fails the test.
    try {
        reread->tag(1).verify();
        ADD_FAILURE() << "byte order accepted";
    } catch (const CdxError &e) {
        EXPECT_TRUE(e.damaged());
    }
}

// Expected header values for one tag of a sample file; an empty condition stands for a tag with no
// FOR expression.
struct SampleTag {
    const char *file;
    const char *tag;
    std::uint64_t keys;
    int keyLength;
    bool descending;
    bool unique;
    const char *expression;
    const char *condition;
};

void PrintTo(const SampleTag &c, std::ostream *out)
{
    *out << c.tag;
}

class SampleFiles : public ::testing::TestWithParam<SampleTag> {};

TEST_P(SampleFiles, HeaderAndKeyCountAreRead)
{
    const SampleTag &s = GetParam();
    auto file = openFixture(QString::fromLatin1(s.file));
    const int number = file->tagNumber(QString::fromLatin1(s.tag));
    ASSERT_GT(number, 0);
    CdxTag &tag = file->tag(number);
    // Each sample tag must verify before its header values are compared.
    EXPECT_NO_THROW(tag.verify());
    EXPECT_EQ(tag.keyCount(), s.keys);
    EXPECT_EQ(tag.keyLength(), s.keyLength);
    EXPECT_EQ(tag.info().descending, s.descending);
    EXPECT_EQ(tag.info().unique, s.unique);
    EXPECT_EQ(tag.info().expression, QString::fromLatin1(s.expression));
    EXPECT_EQ(tag.info().forExpression, QString::fromLatin1(s.condition));
}

INSTANTIATE_TEST_SUITE_P(
    OtherWriters, SampleFiles,
    ::testing::Values(SampleTag{"EXAMPLE.CDX", "CLASS_LIST", 4, 8, true, false, "grade", ""},
                      SampleTag{"EXAMPLE.CDX", "ID", 4, 8, false, true, "student_id", ""},
                      SampleTag{"EXAMPLE.CDX", "NOTDELETED", 3, 34, false, false, "l_name+f_name", ".NOT.DELETED()"},
                      SampleTag{"customers.cdx", "COMPANYNAM", 91, 41, false, false, "UPPER(companyname)", ""},
                      SampleTag{"orders.cdx", "SHIPPEDDAT", 830, 9, false, false, "shippeddate", ""},
                      SampleTag{"orders.cdx", "ORDERID", 830, 4, false, false, "orderid", ""},
                      SampleTag{"categories.cdx", "CATEGORYNM", 9, 16, false, false, "UPPER(categoryname)", ""},
                      SampleTag{"issue115.cdx", "COD", 1, 4, false, false, "cod", ".NOT.DELETED()"},
                      SampleTag{"REJESTR.cdx", "DATAPLAT", 2000, 8, false, false, "DTOS( DATAPLAT )", ""}));

TEST(CdxFixture, NumericDescendingTagReadsLargestFirst)
{
    auto file = openFixture(QStringLiteral("EXAMPLE.CDX"));
    CdxOrder order(file->tag(file->tagNumber(QStringLiteral("CLASS_LIST"))));
    std::vector<double> grades;
    // top starts at the first entry of the descending tag, so the grades are read largest first.
    for (bool more = order.top(); more; more = order.next())
        grades.push_back(cdxkey::numericValue(order.key()));
    EXPECT_EQ(grades, (std::vector<double>{89.2, 76.8, 54, 45.4}));
    EXPECT_EQ(cdxtest::walk(order), (std::vector<std::uint32_t>{2, 1, 4, 3}));
    // A numeric seek on a descending tag: found, and a miss stops at the next smaller value.
    EXPECT_TRUE(order.seek(cdxkey::numeric(54), true, true));
    EXPECT_EQ(order.recno(), 4u);
    // Descending, the entries run 89.2, 76.8, 54, 45.4; 60 is not among them, so the soft seek
    // returns false and stops at the first entry below it, 54 of record 4.
    EXPECT_FALSE(order.seek(cdxkey::numeric(60), true, true));
    ASSERT_TRUE(order.valid());
    EXPECT_EQ(order.recno(), 4u);
}

TEST(CdxFixture, IntegerAndDateKeysDecode)
{
    auto file = openFixture(QStringLiteral("orders.cdx"));
    CdxCursor ids(file->tag(file->tagNumber(QStringLiteral("ORDERID"))));
    ASSERT_TRUE(ids.first());
    // The first ORDERID entry in tag order is the integer key of 10248, for record 1.
    EXPECT_EQ(ids.key(), cdxkey::integer(10248));
    EXPECT_EQ(ids.recno(), 1u);
    // Nullable columns carry a leading 0x80 before the value.
    CdxCursor dates(file->tag(file->tagNumber(QStringLiteral("ORDERDATE"))));
    ASSERT_TRUE(dates.first());
    EXPECT_EQ(quint8(dates.key()[0]), 0x80);
    // With the leading byte cut off, the rest decodes as an ordinary date key.
    EXPECT_EQ(cdxkey::dateValue(dates.key().mid(1)), QDate(1996, 7, 4));
}

// Leaves other engines wrote: decoding and encoding again gives back the same bytes, which shows the bit
// widths and the dropped leading and trailing bytes are chosen as those writers choose them. Visual FoxPro
// packs entries into one or two bytes where the numbers allow; we never go below three, which other
// engines expect, so such a leaf must come back with the same entries only.
class ForeignLeaves : public ::testing::TestWithParam<const char *> {};

TEST_P(ForeignLeaves, ReencodeByteForByte)
{
    const QByteArray bytes = cdxtest::readAll(fixtureDir() + u'/' + QString::fromLatin1(GetParam()));
    auto file = cdxtest::openBytes(bytes, sampleKeyType);
    auto page = [&](std::int64_t at) {
        CdxPage p;
        std::memcpy(p.data(), bytes.constData() + at, kCdxPageSize);
        return p;
    };
    int leaves = 0;
    for (int t = 1; t <= file->tagCount(); ++t) {
        CdxTag &tag = file->tag(t);
        const CdxPage header = page(tag.info().header);
        // The tag header's first four bytes give the root offset, read little-endian.
        std::vector<std::int64_t> pending{header[0] | header[1] << 8 | header[2] << 16 | std::int64_t(header[3]) << 24};
        // pending is a stack: each interior node pushes all its children, so every page reachable
        // from the root is visited, depth first.
        while (!pending.empty()) {
            const std::int64_t at = pending.back();
            pending.pop_back();
            const CdxPage original = page(at);
            CdxNode node;
            QString error;
            ASSERT_TRUE(cdxnode::decode(original, tag.keyLength(), tag.pad(), bytes.size(), node, error))
                << error.toStdString();
            if (!node.leaf()) {
                pending.insert(pending.end(), node.children.begin(), node.children.end());
                continue;
            }
            CdxPage again;
            ++leaves;
            // Byte 23 holds the number of bytes per entry, as the arithmetic below shows: entries
            // start at 24 and take that many bytes each.
            if (original[23] < 3) {
                // Wider entries may no longer fit one page: the pieces the node is cut into hold it all.
                std::vector<int> bounds = cdxnode::cuts(node, tag.pad(), false);
                bounds.insert(bounds.begin(), 0);
                bounds.push_back(node.count());
                CdxNode joined;
                joined.keyLength = node.keyLength;
                joined.attr = node.attr;
                for (std::size_t k = 0; k + 1 < bounds.size(); ++k) {
                    // Two moveTail calls cut out one piece: the first drops the entries from
                    // bounds[k + 1] on, the second moves those from bounds[k] on into middle,
                    // which then holds exactly that piece.
                    CdxNode piece = node, tail;
                    piece.moveTail(bounds[k + 1], tail);
                    CdxNode middle;
                    piece.moveTail(bounds[k], middle);
                    // The fresh node gets the key length and attributes before it is encoded.
                    middle.keyLength = node.keyLength;
                    middle.attr = node.attr;
                    ASSERT_TRUE(cdxnode::encode(middle, tag.pad(), again)) << tag.info().name.toStdString();
                    CdxNode back;
                    ASSERT_TRUE(cdxnode::decode(again, tag.keyLength(), tag.pad(), bytes.size(), back, error));
                    // Each decoded piece is moved into joined, which after the loop must hold the
                    // same keys and record numbers as the original leaf.
                    back.moveTail(0, joined);
                }
                EXPECT_EQ(joined.keys, node.keys);
                EXPECT_EQ(joined.recnos, node.recnos);
                continue;
            }
            ASSERT_TRUE(cdxnode::encode(node, tag.pad(), again));
            // used covers the 24-byte header and the entries; keysFrom then skips the free space
            // counted by the little-endian field at bytes 12 and 13. For 10 entries of 3 bytes and
            // 300 free bytes, used is 54 and the keys start at 354.
            const int used = 24 + node.count() * original[23];
            const int keysFrom = used + (original[12] | original[13] << 8);
            // Only the free space between used and keysFrom is left uncompared.
            EXPECT_TRUE(std::equal(original.begin(), original.begin() + used, again.begin()))
                << tag.info().name.toStdString() << " leaf " << at;
            EXPECT_TRUE(std::equal(original.begin() + keysFrom, original.end(), again.begin() + keysFrom))
                << tag.info().name.toStdString() << " leaf " << at;
        }
    }
    EXPECT_GT(leaves, 0);
}

INSTANTIATE_TEST_SUITE_P(OtherWriters, ForeignLeaves,
                         ::testing::Values("customers.cdx", "orders.cdx", "categories.cdx", "issue115.cdx",
                                           "REJESTR.cdx", "../plwin/FX.cdx"));

// Every distinct key of a tag, sought exactly and by a prefix, lands on its first entry in tag order.
class RejestrSeek : public ::testing::TestWithParam<const char *> {};

TEST_P(RejestrSeek, EveryKeyIsFoundAtItsFirstEntry)
{
    auto file = openFixture(QStringLiteral("REJESTR.cdx"));
    // The entries are collected in one walk before any seek moves the order.
    CdxOrder order(file->tag(file->tagNumber(QString::fromLatin1(GetParam()))));
    std::vector<cdxtest::Entry> inOrder;
    for (bool more = order.top(); more; more = order.next())
        inOrder.emplace_back(order.key(), order.recno());
    ASSERT_EQ(inOrder.size(), 2000u);
    for (std::size_t i = 0; i < inOrder.size(); ++i) {
        const QByteArray &key = inOrder[i].first;
        // Only the first of a run of equal keys is sought; the later ones would land on the first,
        // not on themselves.
        if (i > 0 && inOrder[i - 1].first == key)
            continue;
        // Sought with exact on and soft off, its padding trimmed; it must still land on the key's
        // first entry.
        ASSERT_TRUE(order.seek(key.trimmed(), false, true)) << key.constData();
        EXPECT_EQ(order.recno(), inOrder[i].second) << key.constData();
        // A six-character prefix is sought with exact off only when the previous key does not
        // begin with it; otherwise the first entry with that prefix lies earlier, in the previous
        // key's run.
        const QByteArray prefix = key.left(6);
        if (i == 0 || !inOrder[i - 1].first.startsWith(prefix)) {
            ASSERT_TRUE(order.seek(prefix, false, false)) << prefix.constData();
            EXPECT_EQ(order.recno(), inOrder[i].second) << prefix.constData();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(RegisterTags, RejestrSeek, ::testing::Values("NUMER", "DATA", "DATA_ODWROTNIE", "DATAPLAT"));

} // namespace
