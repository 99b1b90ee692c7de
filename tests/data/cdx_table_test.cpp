// Tables with their compound index: tag creation, orders, maintenance on every write, seek and scope with
// the engine's switches, damaged and stale index files.
#include "cdxtestutil.h"

#include "data/cdxerror.h"
#include "data/cdxindex.h"
#include "data/engine.h"
#include "data/table.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTest>

#include <algorithm>
#include <map>

using namespace data;

namespace {

// The register's indexed fields as the test keeps them, to sort independently of the engine.
struct Doc {
    // Tests the Table with its compound index over a register table REJESTR, created fresh in each
    // test's temporary directory. The fixture keeps its own copy of every record it appends or
    // edits in docs, keyed by record number. From those copies it derives each tag's expected
    // order using kRegisterTags' key functions, independently of the engine. buildRegister fills
    // the table and creates the seven tags on an exclusive handle; most tests then reopen it
    // shared. Parameterised suites cover seek under the soft-seek and exact switches, and the
    // kinds of damage an open must report. Other tests cover scope, key length, exclusive-only tag
    // creation, shared handles, idle write-out, file-name case and the structural flag in the
    // table header.
    QString numer;
    QDate dataf, datas, dataplat;
    QString kontrah;
    // The flag lets expected() either hide or keep deleted records, to match the engine's deleted
    // switch.
    bool deleted = false;
};

QByteArray dtos(QDate d)
{
    // A blank date gives eight blanks; for example, 2018-03-01 gives "20180301".
    return d.isValid() ? d.toString(QStringLiteral("yyyyMMdd")).toLatin1() : QByteArray(8, ' ');
}
QByteArray padded(const QString &s, int width)
{
    // The value is padded with blanks or cut to exactly width bytes, as a fixed-width character
    // field stores it.
    return s.toLatin1().leftJustified(width, ' ', true);
}

struct RegisterTag {
    const char *name;
    const char *expression;
    bool descending;
    // key builds the bytes the test expects the tag to hold for one record.
    QByteArray (*key)(const Doc &);
};

// DATA and DATA_ODWROTNIE share an expression and differ only in direction. The second name is
// longer than the file keeps, and is read back below as DATA_ODWRO.
const std::vector<RegisterTag> kRegisterTags{
    {"NUMER", "NUMER", false, [](const Doc &d) { return padded(d.numer, 30); }},
    {"DATA", "DTOS(DATAF) + NUMER", true, [](const Doc &d) { return dtos(d.dataf) + padded(d.numer, 30); }},
    {"DATA_ODWROTNIE", "DTOS(DATAF) + NUMER", false, [](const Doc &d) { return dtos(d.dataf) + padded(d.numer, 30); }},
    {"DATAPLAT", "DTOS(DATAPLAT)", false, [](const Doc &d) { return dtos(d.dataplat); }},
    {"KONTRAH", "KONTRAH + DTOS(DATAS)", false, [](const Doc &d) { return padded(d.kontrah, 40) + dtos(d.datas); }},
    {"DATAF", "DTOS(DATAF)", false, [](const Doc &d) { return dtos(d.dataf); }},
    {"DATAS", "DTOS(DATAS)", false, [](const Doc &d) { return dtos(d.datas); }},
};

class CdxTable : public ::testing::Test {
public:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // The data path is set before any table is created or opened in this directory.
        engine.setDataPath(dir.path());
        // NUMER is 30 and KONTRAH 40 wide, matching the widths in kRegisterTags' key functions.
        ASSERT_TRUE(createTable(dir.filePath(QStringLiteral("REJESTR.dbf")), {{"NUMER", 'C', 30, 0},
                                                                              {"DATAF", 'D', 8, 0},
                                                                              {"DATAS", 'D', 8, 0},
                                                                              {"DATAPLAT", 'D', 8, 0},
                                                                              {"KONTRAH", 'C', 40, 0},
                                                                              {"WARTOSC", 'N', 15, 4}}));
    }

    Doc randomDoc()
    {
        Doc d;
        // Numbers run from 0001 to 0039, with /K added one time in eight, so equal keys are common
        // and their order by record number gets tested. DATAS falls 0–2 days before issue,
        // DATAPLAT is blank one time in five, and only twelve KONTRAH values are used.
        const QDate issued = QDate(2018, 1, 1).addDays(rng.bounded(60));
        d.numer = QStringLiteral("%1/2018%2")
                      .arg(rng.bounded(1, 40), 4, 10, QLatin1Char('0'))
                      .arg(rng.bounded(8) ? "" : "/K");
        d.dataf = issued;
        d.datas = issued.addDays(-qint64(rng.bounded(3)));
        d.dataplat = rng.bounded(5) ? issued.addDays(14) : QDate();
        d.kontrah = QStringLiteral("KLIENT %1").arg(rng.bounded(12));
        return d;
    }

    // The caller must already have called append or edit, because write ends with post.
    void write(Table &t, const Doc &d)
    {
        t.field(QStringLiteral("NUMER")).setString(d.numer);
        t.field(QStringLiteral("DATAF")).setDate(d.dataf);
        t.field(QStringLiteral("DATAS")).setDate(d.datas);
        t.field(QStringLiteral("DATAPLAT")).setDate(d.dataplat);
        t.field(QStringLiteral("KONTRAH")).setString(d.kontrah);
        t.post();
    }

    void append(Table &t, const Doc &d)
    {
        t.append();
        write(t, d);
        // The record number is read after post, so docs holds each record under the number it was
        // given.
        docs[t.recNo()] = d;
    }

    // Records in a tag's order as the test sorts them: key, then record number; descending reversed.
    std::vector<std::uint32_t> expected(const RegisterTag &tag, bool hideDeleted) const
    {
        std::vector<std::pair<QByteArray, std::uint32_t>> keys;
        for (const auto &[recno, d] : docs)
            if (!(hideDeleted && d.deleted))
                keys.emplace_back(tag.key(d), recno);
        std::sort(keys.begin(), keys.end());
        if (tag.descending)
            std::reverse(keys.begin(), keys.end());
        std::vector<std::uint32_t> out;
        for (const auto &k : keys)
            out.push_back(k.second);
        return out;
    }

    static std::vector<std::uint32_t> walk(Table &t)
    {
        std::vector<std::uint32_t> out;
        for (t.first(); !t.eof(); t.next())
            out.push_back(t.recNo());
        return out;
    }

    // Opens REJESTR exclusively, fills it and creates the seven register tags in one pass over the table.
    void buildRegister(int count)
    {
        Table t(engine, QStringLiteral("REJESTR"));
        t.setExclusive(true);
        t.open();
        for (int i = 0; i < count; ++i)
            append(t, randomDoc());
        std::vector<CdxNewTag> tags;
        for (const RegisterTag &tag : kRegisterTags)
            tags.push_back({tag.name, tag.expression, tag.descending});
        // All seven tags are made in one indexTags call, and the table is then closed so tests
        // open their own handle.
        indexTags(t, QStringLiteral("rejestr.cdx"), tags);
        t.close();
    }

    QTemporaryDir dir;
    Engine engine;
    // The fixed seed makes every run draw the same documents.
    QRandomGenerator rng{77};
    std::map<std::uint32_t, Doc> docs;
};

TEST_F(CdxTable, RegisterTagsFollowAppendsEditsAndDeletes)
{
    buildRegister(300);
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("rejestr.cdx"))));
    Table t(engine, QStringLiteral("REJESTR"));
    t.open();
    ASSERT_EQ(t.tagCount(), 7);
    EXPECT_EQ(t.tagName(1), QStringLiteral("NUMER"));
    // Tag 3's twelve-character name comes back cut to ten characters.
    EXPECT_EQ(t.tagName(3), QStringLiteral("DATA_ODWRO"));
    EXPECT_EQ(t.tagName(7), QStringLiteral("DATAS"));

    for (int round = 0; round < 4; ++round) {
        for (int op = 0; op < 150; ++op) {
            // what 0–3 appends (40%), 4–7 rewrites a record (40%), and 8–9 deletes it unless it is
            // already deleted (20%).
            const int what = int(rng.bounded(10));
            if (what < 4) {
                append(t, randomDoc());
            } else {
                // docs holds every appended record, so 1 to docs.size() covers all record numbers.
                const std::uint32_t recno = std::uint32_t(rng.bounded(1, int(docs.size()) + 1));
                ASSERT_TRUE(t.goTo(recno));
                if (what < 8) {
                    Doc changed = randomDoc();
                    t.edit();
                    write(t, changed);
                    // Editing does not undelete, so the new copy keeps the old deleted flag.
                    changed.deleted = docs[recno].deleted;
                    docs[recno] = changed;
                } else if (!docs[recno].deleted) {
                    t.deleteRecord(); // the record keeps its keys
                    docs[recno].deleted = true;
                }
            }
        }
        for (std::size_t n = 0; n < kRegisterTags.size(); ++n) {
            // Orders are numbered from 1 in kRegisterTags' order. Comparing with hideDeleted set
            // shows the engine's default walk leaves deleted records out.
            t.setOrder(int(n) + 1);
            ASSERT_EQ(walk(t), expected(kRegisterTags[n], true)) << kRegisterTags[n].name << " round " << round;
        }
    }
    // With the switch off, deleted records walk too. The lower-case "data" also shows that order
    // names are matched regardless of case.
    engine.setDeleted(false);
    t.setOrder(QStringLiteral("data"));
    EXPECT_EQ(walk(t), expected(kRegisterTags[1], false));
    t.close();

    // Read back by a fresh open (which checks the structure and one key per record) and by XBase::Index.
    Table again(engine, QStringLiteral("REJESTR"));
    ASSERT_NO_THROW(again.open());
    again.setOrder(5);
    EXPECT_EQ(walk(again), expected(kRegisterTags[4], false));
    again.close();
    const QStringList lines = cdxtest::independentRead(dir.filePath(QStringLiteral("rejestr.cdx")));
    if (lines.isEmpty())
        GTEST_SKIP() << "perl with XBase::Index (libdbd-xbase-perl) is not installed; independent read skipped";
    ASSERT_FALSE(lines.first().startsWith(QLatin1String("FAILED"))) << lines.first().toStdString();
    QStringList want;
    for (const RegisterTag &tag : kRegisterTags) {
        // Each tag's expected section is a header line followed by an entry for every record,
        // deleted ones included, because a deletion leaves the keys in place.
        want << QStringLiteral("TAG %1|%2||%3")
                    .arg(CdxFile::tagKey(tag.name), tag.expression, tag.descending ? "DESC" : "ASC");
        std::vector<std::pair<QByteArray, std::uint32_t>> keys;
        for (const auto &[recno, d] : docs)
            keys.emplace_back(tag.key(d), recno);
        std::sort(keys.begin(), keys.end()); // stored order is ascending whatever the tag's direction
        for (const auto &[key, recno] : keys)
            want
                << QStringLiteral("[%1] %2").arg(QString::fromLatin1(key).remove(QRegularExpression(" +$"))).arg(recno);
    }
    // The reader lists tags by name; compare tag by tag.
    auto section = [](const QStringList &all, const QString &name) {
        const auto from = std::find_if(all.begin(), all.end(), [&](const QString &l) {
            return l.startsWith(QStringLiteral("TAG ") + name + u'|');
        });
        auto to = from == all.end() ? all.end() : std::find_if(from + 1, all.end(), [](const QString &l) {
            return l.startsWith(QLatin1String("TAG "));
        });
        return QStringList(from, to);
    };
    for (const RegisterTag &tag : kRegisterTags)
        EXPECT_EQ(section(lines, CdxFile::tagKey(tag.name)), section(want, CdxFile::tagKey(tag.name))) << tag.name;
}

struct TableSeekCase {
    const char *name;
    const char *tag;
    const char *value;
    bool softSeek;
    bool exact;
    bool found;
    // Blank landsOn means the seek must end at eof.
    const char *landsOn; // NUMER of the record landed on; empty: at the end
};

void PrintTo(const TableSeekCase &c, std::ostream *out)
{
    *out << c.name;
}

class CdxTableSeek : public CdxTable, public ::testing::WithParamInterface<TableSeekCase> {};

TEST_P(CdxTableSeek, UsesTheEngineSwitches)
{
    const TableSeekCase &c = GetParam();
    Table t(engine, QStringLiteral("REJESTR"));
    t.setExclusive(true);
    t.open();
    // Records 1–5 get these numbers, with DATAF from March 1 to March 5. In NUMER order they are
    // 3, 2, (1 deleted), 5, 4, since a blank sorts before '/'. DATA walks newest first: 5, 4, 3,
    // 2.
    const QStringList numbers{"0002/2018", "0001/2018/K", "0001/2018", "0010/2018", "0002/2018"};
    for (int i = 0; i < numbers.size(); ++i)
        append(t, Doc{numbers[i], QDate(2018, 3, 1 + i), QDate(2018, 3, 1), {}, QStringLiteral("ABC"), false});
    // Record 1 is deleted before the tags are built, so its key is in the index but hidden.
    t.goTo(1);
    t.deleteRecord(); // the first "0002/2018": a seek must still find the second one
    indexTag(t, {}, QStringLiteral("NUMER"), QStringLiteral("NUMER"), false);
    indexTag(t, {}, QStringLiteral("DATA"), QStringLiteral("DTOS(DATAF) + NUMER"), true);
    t.setOrder(QString::fromLatin1(c.tag));
    engine.setSoftSeek(c.softSeek);
    engine.setExact(c.exact);
    EXPECT_EQ(t.seek(QString::fromLatin1(c.value)), c.found);
    if (*c.landsOn) {
        ASSERT_FALSE(t.eof());
        EXPECT_EQ(t.field(QStringLiteral("NUMER")).asString(), QString::fromLatin1(c.landsOn));
    } else {
        EXPECT_TRUE(t.eof());
    }
}

// Traced cases: "0003" soft lands on record 4, "0010/2018". "0011" is past every key, so it ends
// at eof. On DATA, "20180302Z" sorts above record 2's key "201803020001/2018/K" because 'Z' > '0',
// and the next key in descending order is record 2's.
INSTANTIATE_TEST_SUITE_P(
    Cases, CdxTableSeek,
    ::testing::Values(TableSeekCase{"HiddenFirstMatchStillFound", "NUMER", "0002/2018", true, true, true, "0002/2018"},
                      TableSeekCase{"PrefixWithExactOff", "NUMER", "0001", false, false, true, "0001/2018"},
                      TableSeekCase{"NoPrefixWithExactOn", "NUMER", "0001", false, true, false, ""},
                      TableSeekCase{"SoftStopsAtNextGreater", "NUMER", "0003", true, true, false, "0010/2018"},
                      TableSeekCase{"SoftPastTheEnd", "NUMER", "0011", true, true, false, ""},
                      TableSeekCase{"DescendingDateNewestFirst", "DATA", "201803", false, false, true, "0002/2018"},
                      TableSeekCase{"DescendingSoftNextOlder", "DATA", "20180302Z", true, false, false, "0001/2018/K"}),
    [](const ::testing::TestParamInfo<TableSeekCase> &info) { return std::string(info.param.name); });

TEST_F(CdxTable, ScopeOnANumberLeavesOutLongerNumbers)
{
    Table t(engine, QStringLiteral("REJESTR"));
    t.setExclusive(true);
    t.open();
    // Records 1–4 get these numbers in the order listed.
    for (const char *n : {"0001/2018/K", "0001/2018", "0002/2018", "0001/2018"})
        append(t, Doc{n, QDate(2018, 1, 2), {}, {}, {}, false});
    indexTag(t, QStringLiteral("REJESTR.CDX"), QStringLiteral("NUMER"), QStringLiteral("NUMER"), false);
    t.setOrder(1);
    t.setScope(QStringLiteral("0001/2018"), QStringLiteral("0001/2018"));
    // Keys are compared over the full blank-padded width, so "0001/2018/K" (record 1) falls
    // outside a scope on "0001/2018".
    EXPECT_EQ(walk(t), (std::vector<std::uint32_t>{2, 4}));
    t.setScope({}, {});
    // Unscoped, the order is 2, 4, then 1, because a blank sorts before '/', then 3.
    EXPECT_EQ(walk(t), (std::vector<std::uint32_t>{2, 4, 1, 3}));
}

TEST_F(CdxTable, KeyLengthIsTheLongestValueTheExpressionCanGive)
{
    ASSERT_TRUE(
        createTable(dir.filePath(QStringLiteral("TOWARY.dbf")), {{"NAZWA", 'C', 60, 0}, {"UWAGI", 'C', 200, 0}}));
    Table t(engine, QStringLiteral("TOWARY"));
    t.setExclusive(true);
    t.open();
    const QStringList names{"śruba", "", "Młotek duży", "ab", "Ab ", "młotek"};
    for (const QString &n : names) {
        t.append();
        t.field(QStringLiteral("NAZWA")).setString(n);
        t.post();
    }
    indexTag(t, {}, QStringLiteral("NAZWA"), QStringLiteral("UPPER(TRIM(NAZWA))"), false);
    auto index = CdxIndex::forFile(t.file());
    ASSERT_TRUE(index);
    // Six names give six keys.
    EXPECT_EQ(index->summary(1).keys, 6u); // the empty name too, as blanks
    t.setOrder(1);
    QStringList order;
    for (t.first(); !t.eof(); t.next())
        order << t.field(QStringLiteral("NAZWA")).asString();
    // Blank-padded upper-case keys sort as the trimmed values do: a name before its longer continuation,
    // equal keys by record number, Windows-1250 bytes (Ś after the plain letters).
    EXPECT_EQ(order, QStringList({"", "ab", "Ab", "młotek", "Młotek duży", "śruba"}));
    try {
        // NAZWA + UWAGI can be 60 + 200 = 260 bytes long, so creating this tag must throw.
        indexTag(t, {}, QStringLiteral("DLUGI"), QStringLiteral("NAZWA + UWAGI"), false);
        FAIL() << "a 260-byte key was accepted";
    } catch (const EngineError &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("240"))) << e.message().toStdString();
    }
    // The failed creation leaves the one tag already made.
    EXPECT_EQ(t.tagCount(), 1);
    EXPECT_THROW(indexTag(t, {}, QStringLiteral("ZLE"), QStringLiteral("NIEMA + 1"), false), EngineError);
    // An index file name other than the table's own is refused here.
    EXPECT_THROW(indexTag(t, QStringLiteral("inny.cdx"), QStringLiteral("X"), QStringLiteral("NAZWA"), false),
                 EngineError);
    EXPECT_EQ(t.tagCount(), 1);
}

TEST_F(CdxTable, TagsAreCreatedOnlyOnAnExclusiveTable)
{
    Table t(engine, QStringLiteral("REJESTR"));
    t.open();
    // On a shared handle, tag creation throws and leaves no index file behind.
    EXPECT_THROW(indexTag(t, {}, QStringLiteral("NUMER"), QStringLiteral("NUMER"), false), EngineError);
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("rejestr.cdx"))));
    EXPECT_THROW(t.seek(QStringLiteral("1")), EngineError); // no order
}

TEST_F(CdxTable, HandlesOfOneFileShareTheIndex)
{
    // 20 records are built, so the first append below becomes record 21.
    buildRegister(20);
    // The two handles name the table in different cases yet share one index, so b's order sees a's
    // append with no reopen.
    Table a(engine, QStringLiteral("REJESTR")), b(engine, QStringLiteral("rejestr"));
    a.open();
    b.open();
    b.setOrder(QStringLiteral("NUMER"));
    append(a, Doc{QStringLiteral("9999/2018"), QDate(2018, 5, 5), {}, {}, {}, false});
    EXPECT_TRUE(b.seek(QStringLiteral("9999/2018")));
    EXPECT_EQ(b.recNo(), 21u);
    // The record moves in b's order when a changes its key.
    a.edit();
    a.field(QStringLiteral("NUMER")).setString(QStringLiteral("0000/2018"));
    a.post();
    b.first();
    // "0000/2018" is now the smallest number, so b's first record is 21.
    EXPECT_EQ(b.recNo(), 21u);
}

struct Spoil {
    const char *name;
    // apply receives the fixture as well, so a spoil can open the table and append through it.
    void (*apply)(const QString &cdx, CdxTable &test);
};

void PrintTo(const Spoil &s, std::ostream *out)
{
    *out << s.name;
}

class CdxTableDamage : public CdxTable, public ::testing::WithParamInterface<Spoil> {};

TEST_P(CdxTableDamage, IsReportedWhenTheTableOpens)
{
    buildRegister(200);
    GetParam().apply(dir.filePath(QStringLiteral("rejestr.cdx")), *this);
    Table t(engine, QStringLiteral("REJESTR"));
    try {
        t.open();
        FAIL() << "opened";
    } catch (const CdxError &e) {
        // The error must mark the file as damaged and name it in its message.
        EXPECT_TRUE(e.damaged());
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("Uszkodzony plik indeksu rejestr.cdx")))
            << e.message().toStdString();
    }
    // A failed open leaves the table closed.
    EXPECT_FALSE(t.isOpen());
    // What the index step does next: the file goes, the table opens without it and gets its tags again.
    QFile::remove(dir.filePath(QStringLiteral("rejestr.cdx")));
    t.setExclusive(true);
    ASSERT_NO_THROW(t.open());
    indexTag(t, {}, QStringLiteral("NUMER"), QStringLiteral("NUMER"), false);
    EXPECT_EQ(t.tagCount(), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CdxTableDamage,
    ::testing::Values(Spoil{"Truncated",
                            [](const QString &cdx, CdxTable &) {
                                QFile f(cdx);
                                ASSERT_TRUE(f.open(QIODevice::ReadWrite));
                                // Cuts the file to half its length.
                                f.resize(f.size() / 2);
                            }},
                      Spoil{"PageOverwritten",
                            [](const QString &cdx, CdxTable &) {
                                QFile f(cdx);
                                ASSERT_TRUE(f.open(QIODevice::ReadWrite));
                                // Fills one 512-byte stretch, three 512-byte blocks before the
                                // end, with 0x7f bytes.
                                f.seek(f.size() - 512 * 3);
                                f.write(QByteArray(512, '\x7f'));
                            }},
                      // Records added by a program that did not keep the index: the tags lack keys.
                      Spoil{"BehindTheTable",
                            [](const QString &cdx, CdxTable &test) {
                                // The table gains a record through a handle that does update the
                                // index. Writing the saved bytes back then leaves the table with
                                // 201 records and every tag with 200 keys.
                                const QByteArray kept = cdxtest::readAll(cdx);
                                Table t(test.engine, QStringLiteral("REJESTR"));
                                t.open();
                                test.append(t, test.randomDoc());
                                t.close();
                                QFile f(cdx);
                                ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
                                f.write(kept);
                            }},
                      Spoil{"ExpressionOfAnotherTable",
                            [](const QString &cdx, CdxTable &) {
                                QByteArray bytes = cdxtest::readAll(cdx);
                                const int at = bytes.indexOf("KONTRAH + DTOS(DATAS)");
                                ASSERT_GT(at, 0);
                                // "KONTRAH" and "NIEMAMY" are both seven bytes, so the file keeps
                                // its length and layout. The expression now names a field REJESTR
                                // lacks.
                                bytes.replace(at, 7, "NIEMAMY");
                                QFile f(cdx);
                                ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
                                f.write(bytes);
                            }}),
    [](const ::testing::TestParamInfo<Spoil> &info) { return std::string(info.param.name); });

// Seeks read single records, scans whole pages: after edits made both ways every read sees the last write.
TEST_F(CdxTable, RecordsReadBySeekAndByScanAgree)
{
    buildRegister(700);
    Table t(engine, QStringLiteral("REJESTR"));
    t.open();
    t.setOrder(QStringLiteral("NUMER"));
    for (int round = 0; round < 20; ++round) {
        for (int i = 0; i < 30; ++i) {
            const std::uint32_t recno = std::uint32_t(rng.bounded(1, 701));
            if (i % 2) {
                // Numbers repeat, so a seek may land on another record with the same number; the
                // goTo then moves to the record drawn.
                ASSERT_TRUE(t.seek(docs[recno].numer));
                ASSERT_TRUE(t.goTo(recno));
            } else {
                ASSERT_TRUE(t.goTo(recno));
            }
            docs[recno].kontrah = QStringLiteral("ZMIANA %1 %2").arg(round).arg(i);
            t.edit();
            t.field(QStringLiteral("KONTRAH")).setString(docs[recno].kontrah);
            t.post();
        }
        // After each round, the changes are read in natural order forwards and in NUMER order
        // backwards, so both kinds of read are exercised.
        t.setOrder(0);
        for (t.first(); !t.eof(); t.next())
            ASSERT_EQ(t.field(QStringLiteral("KONTRAH")).asString(), docs[t.recNo()].kontrah) << t.recNo();
        t.setOrder(QStringLiteral("NUMER"));
        for (t.last(); !t.bof(); t.prior())
            ASSERT_EQ(t.field(QStringLiteral("KONTRAH")).asString(), docs[t.recNo()].kontrah) << t.recNo();
    }
}

// Changes reach the file in batches: in between, a copy of the file (what a killed program leaves) is
// reported as interrupted; once the program is idle the file is whole again.
TEST_F(CdxTable, IndexIsWrittenOutWhenTheProgramIsIdle)
{
    buildRegister(50);
    Table t(engine, QStringLiteral("REJESTR"));
    t.open();
    const QString cdx = dir.filePath(QStringLiteral("rejestr.cdx"));
    // One long write holds the directory's lock: the index goes out in batches and when the program is idle
    // (a single write outside one writes it out as it lets the lock go).
    WriteLock writing(dir.path());
    for (int i = 0; i < 3; ++i)
        append(t, randomDoc());
    // While the lock is held, the copy on disk is not yet a whole index, and parsing it throws.
    EXPECT_THROW(cdxtest::openBytes(cdxtest::readAll(cdx)), CdxError);
    auto whole = [&cdx] {
        try {
            return cdxtest::openBytes(cdxtest::readAll(cdx))->tag(1).keyCount() == 53u;
        } catch (const CdxError &) {
            return false;
        }
    };
    // Polls for up to 10 seconds, processing events between polls, until the copy parses with all
    // 53 keys in tag 1: 50 built plus 3 appended.
    EXPECT_TRUE(QTest::qWaitFor(whole, 10000));
}

TEST_F(CdxTable, IndexFileIsFoundWhateverItsCase)
{
    buildRegister(10);
    ASSERT_TRUE(
        QFile::rename(dir.filePath(QStringLiteral("rejestr.cdx")), dir.filePath(QStringLiteral("REJESTR.CDX"))));
    Table t(engine, QStringLiteral("REJESTR"));
    t.open();
    EXPECT_EQ(t.tagCount(), 7);
    // An existing file is found under whatever case it has on disk.
    EXPECT_EQ(CdxIndex::pathFor(t.filePath()), dir.filePath(QStringLiteral("REJESTR.CDX")));
    // exists is asked with the lower-case table name, while the file on disk is named in upper
    // case.
    EXPECT_TRUE(CdxIndex::exists(dir.filePath(QStringLiteral("rejestr.dbf"))));
    QFile::remove(dir.filePath(QStringLiteral("REJESTR.CDX")));
    EXPECT_FALSE(CdxIndex::exists(t.filePath()));
    EXPECT_EQ(CdxIndex::pathFor(t.filePath()), dir.filePath(QStringLiteral("rejestr.cdx"))); // a new one: lower case
}

// Header byte 28 tells other engines to open the same-named index with the table (and to keep it up). It is
// set when the index is made, and follows the index file with the table's next change, never by a look.
TEST_F(CdxTable, StructuralIndexFlagFollowsTheIndexFile)
{
    const QString table = dir.filePath(QStringLiteral("REJESTR.dbf"));
    auto flag = [&table] { return quint8(cdxtest::readAll(table).at(28)); };
    // A freshly created table has the flag clear.
    EXPECT_EQ(flag(), 0);
    buildRegister(10);
    EXPECT_EQ(flag(), 1);
    ASSERT_TRUE(QFile::remove(dir.filePath(QStringLiteral("rejestr.cdx"))));
    {
        Table t(engine, QStringLiteral("REJESTR"));
        t.open();
        EXPECT_EQ(t.tagCount(), 0);
        // A full walk reads every record without writing, so the flag must stay set.
        for (t.first(); !t.eof(); t.next()) {
        }
        EXPECT_EQ(flag(), 1);
        t.first();
        t.edit();
        t.field(QStringLiteral("KONTRAH")).setString(QStringLiteral("INNY"));
        t.post();
        // The first change after the index file went away clears the flag.
        EXPECT_EQ(flag(), 0);
    }
    // The rebuild adds one more record and creates the tags again, which sets the flag.
    buildRegister(1);
    EXPECT_EQ(flag(), 1);
}

} // namespace
