// Index files shared with another xBase engine: its Polish order and full leaves, its edits replayed here,
// and long runs of random edits on its file and on ours, checked by the deep check and an independent reader.
#include "cdxtestutil.h"

#include "core/cp1250.h"
#include "data/cdxindex.h"
#include "data/cdxkey.h"
#include "data/dbffile.h"
#include "data/engine.h"
#include "data/table.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QRandomGenerator>

using namespace data;

namespace {

// Runs the table and compound-index code against index files another engine wrote for the Polish
// table FX, and against index files built here over the same table. The fixtures under kPlwin hold
// several things: the record order the other engine walks for each tag, before and after edits;
// the list of edits it replayed; and the table and index themselves. Each test copies FX.dbf and
// FX.cdx into a temporary directory and opens them through Engine and Table. It then compares
// walked orders with those files, runs CdxIndex::check, and, where nothing should change, compares
// the index bytes before and after. The random-edit runs snapshot the index every thousand edits
// and digest every tag's stored entries with MD5. Those digests must equal the ones a perl script
// using XBase::Index computes from the same snapshots.
const QString kPlwin = QStringLiteral(NORVATA_SOURCE_DIR "/tests/data/fixtures/plwin");
const QStringList kTags{"SKROT", "NAZWA", "KD", "KDD", "W", "D", "NF"};

// The key types of FX's tags, as the table's fields give them.
CdxKeyType fxKeyType(const QString &expression)
{
    // Only WARTOSC yields numeric keys and only DATAS yields date keys. Every other expression,
    // such as UPPER(SKROT) or KONTRAH + DTOS(DATAS), is read as character. Trimming and
    // upper-casing first lets a lower-case or blank-padded expression match as well.
    const QString e = expression.trimmed().toUpper();
    return e == u"WARTOSC" ? CdxKeyType::Numeric : e == u"DATAS" ? CdxKeyType::Date : CdxKeyType::Character;
}

void copyWritable(const QString &from, const QString &to)
{
    // QFile::copy refuses to overwrite an existing file, so any earlier copy is removed first.
    QFile::remove(to);
    ASSERT_TRUE(QFile::copy(from, to)) << from.toStdString();
    // The copy keeps the source's permissions, so owner read and write are set to let the tests
    // change the copy.
    QFile::setPermissions(to, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

std::vector<std::uint32_t> readOrder(const QString &name)
{
    std::vector<std::uint32_t> out;
    // Takes one record number per line and skips blank lines such as the one after the final
    // newline. A line that is not a number would become 0 through toUInt.
    for (const QByteArray &line : cdxtest::readAll(kPlwin + u'/' + name).split('\n'))
        if (!line.trimmed().isEmpty())
            out.push_back(line.trimmed().toUInt());
    return out;
}

std::vector<std::uint32_t> walk(Table &t, const QString &tag)
{
    // The tag becomes the table's current order, so the walk yields the records as that tag orders
    // them.
    t.setOrder(tag);
    std::vector<std::uint32_t> out;
    for (t.first(); !t.eof(); t.next())
        out.push_back(t.recNo());
    return out;
}

// Everything a deep check found, on one line.
std::string describe(const CdxCheck &check)
{
    // File-level problems come first, then each tag's as "NAME: p1;p2", all joined by '|'. Tags
    // without problems add nothing, so a sound check gives an empty string.
    QStringList all = check.fileProblems;
    for (const CdxTagCheck &tag : check.tags)
        if (!tag.problems.isEmpty())
            all << tag.name + QStringLiteral(": ") + tag.problems.join(u';');
    return all.join(u'|').toStdString();
}

void expectSound(const CdxCheck &check, const char *when)
{
    // The when text names the stage, so a failure says whether it came before or after the edits.
    EXPECT_TRUE(check.sound()) << when << ": " << describe(check);
}

class PolishFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Every test works on copies in a fresh directory, so writes never reach the fixtures
        // themselves.
        ASSERT_TRUE(dir.isValid());
        copyWritable(kPlwin + QStringLiteral("/FX.dbf"), dir.filePath(QStringLiteral("FX.dbf")));
        copyWritable(kPlwin + QStringLiteral("/FX.cdx"), dir.filePath(QStringLiteral("FX.cdx")));
    }
    QString cdxPath() const { return dir.filePath(QStringLiteral("FX.cdx")); }

    QTemporaryDir dir;
    // Members are initialised in declaration order, so dir already exists when the engine takes
    // its path. Declaring engine above dir would hand it the path of a directory not yet made.
    Engine engine{QStringLiteral("norvata"), dir.path()};
};

TEST_F(PolishFixture, EveryTagWalksAsTheOtherEngineWalksItAndNothingIsRewritten)
{
    // The bytes are read before the table opens, and the Table lives in the inner block, so it is
    // closed before the final comparison proves that opening, walking and checking wrote nothing.
    const QByteArray before = cdxtest::readAll(cdxPath());
    {
        Table t(engine, QStringLiteral("FX"));
        t.open();
        // The count must match kTags, so no tag in the file goes unwalked.
        ASSERT_EQ(t.tagCount(), kTags.size());
        for (const QString &tag : kTags)
            EXPECT_EQ(walk(t, tag), readOrder(QStringLiteral("FX.%1.order").arg(tag))) << tag.toStdString();
        expectSound(CdxIndex::forFile(t.file())->check(), "as written");
    }
    EXPECT_EQ(cdxtest::readAll(cdxPath()), before);
}

// A soft seek lands on the next key in the alphabet (after ZETA comes Ź, then Ż; Ą right after A), found
// here by reading the keys in the other engine's order and comparing them by the letters' places.
TEST_F(PolishFixture, SoftSeekLandsOnTheNextKeyInTheAlphabet)
{
    Table t(engine, QStringLiteral("FX"));
    t.open();
    // With soft seek on and exact off, a seek that finds nothing stops on the next greater key
    // instead of at the end.
    engine.setSoftSeek(true);
    engine.setExact(false);
    const std::vector<std::uint32_t> order = readOrder(QStringLiteral("FX.SKROT.order"));
    for (const char *text : {"ZZZ", "ŹZ", "ŻA", "CZ", "ĆA", "ŁZ", "A", "AZ", "ĄA"}) {
        const QString sought = QString::fromUtf8(text);
        const QByteArray bytes = *cp1250::encode(sought);
        std::uint32_t expected = 0;
        // The expected record is the first one in the other engine's SKROT order whose key, cut to
        // the sought length, is not less than the sought bytes. It stays 0 when every key is
        // smaller, which the check below matches against a seek ending at eof.
        for (const std::uint32_t recno : order) {
            ASSERT_TRUE(t.goTo(recno));
            // The key is padded with blanks to 40 bytes, so a short name compares as its
            // blank-padded index key does.
            const QByteArray key = cp1250::encode(t.evalString(QStringLiteral("UPPER(SKROT)")))->leftJustified(40);
            if (!cdxtest::entryLess({key.left(bytes.size()), 0}, {bytes, 0}, true)) {
                expected = recno;
                break;
            }
        }
        // The order is set only after the goTo reads, just before the seek under test.
        t.setOrder(QStringLiteral("SKROT"));
        t.seek(sought);
        EXPECT_EQ(t.eof() ? 0u : t.recNo(), expected) << text;
    }
}

// One line of edits.txt: a record number, the new KONTRAH, DATAS as yyyyMMdd or empty, and WARTOSC
// as text.
struct Edit {
    std::uint32_t recno;
    QString kontrah, datas, wartosc;
};

std::vector<Edit> readEdits()
{
    std::vector<Edit> edits;
    for (const QByteArray &line : cdxtest::readAll(kPlwin + QStringLiteral("/edits.txt")).split('\n')) {
        const QList<QByteArray> parts = line.trimmed().split('|');
        // Lines without exactly four '|' parts are dropped, including the empty one after the last
        // newline. KONTRAH is decoded from Windows-1250; the other fields are taken as Latin-1.
        if (parts.size() == 4)
            edits.push_back({parts[0].toUInt(), cp1250::decode(parts[1]), QString::fromLatin1(parts[2]),
                             QString::fromLatin1(parts[3])});
    }
    return edits;
}

TEST_F(PolishFixture, EditsMoveEveryKeyWhereTheOtherEngineMovedIt)
{
    const std::vector<Edit> edits = readEdits();
    // The fixture must give exactly 600 edits, so a short or garbled read fails here instead of
    // passing on fewer edits.
    ASSERT_EQ(edits.size(), 600u);
    {
        Table t(engine, QStringLiteral("FX"));
        t.open();
        for (const Edit &e : edits) {
            ASSERT_TRUE(t.goTo(e.recno));
            t.edit();
            t.field(QStringLiteral("KONTRAH")).setString(e.kontrah);
            // An empty date clears the field, giving that record a blank date key.
            if (e.datas.isEmpty())
                t.field(QStringLiteral("DATAS")).clear();
            else
                t.field(QStringLiteral("DATAS")).setDate(QDate::fromString(e.datas, QStringLiteral("yyyyMMdd")));
            t.field(QStringLiteral("WARTOSC")).setString(e.wartosc);
            t.post();
        }
        // After the same edits, every tag must walk in the order the other engine recorded for its
        // edited file.
        for (const QString &tag : kTags)
            EXPECT_EQ(walk(t, tag), readOrder(QStringLiteral("FX-edited.%1.order").arg(tag))) << tag.toStdString();
        expectSound(CdxIndex::forFile(t.file())->check(), "after the edits");
    }
    // Opened again, the file is accepted as it is, and another reader decodes every leaf we wrote.
    Table t(engine, QStringLiteral("FX"));
    t.open();
    EXPECT_EQ(walk(t, QStringLiteral("KD")), readOrder(QStringLiteral("FX-edited.KD.order")));
    // The test's own parser reads the written bytes, giving the tag count and tag 7's key count
    // for the checks below.
    auto file = cdxtest::openBytes(cdxtest::readAll(cdxPath()), fxKeyType);
    const QStringList lines = cdxtest::independentRead(cdxPath(), {"W", "D"});
    // An empty list means the reader cannot run, so the test is skipped rather than failed.
    if (lines.isEmpty())
        GTEST_SKIP() << "perl with XBase::Index (libdbd-xbase-perl) is not installed; independent read skipped";
    // A first line starting with FAILED carries the reader's error output.
    ASSERT_FALSE(lines.first().startsWith(QLatin1String("FAILED"))) << lines.first().toStdString();
    // The reader prints one "TAG " header line per tag.
    EXPECT_EQ(lines.filter(QStringLiteral("TAG ")).size(), file->tagCount());
    // After one header line per tag is taken away, the output must hold 3000 entry lines for each
    // of six tags plus as many lines as tag 7 has keys.
    EXPECT_EQ(lines.size() - file->tagCount(), qsizetype(3000 * 6 + file->tag(7).keyCount()));
}

// The register written by the same engine opens with its index as it is: no rebuild, nothing rewritten.
TEST(SharedRegister, OpensAsItIs)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const char *name : {"REJESTR.dbf", "REJESTR.fpt"})
        copyWritable(QStringLiteral(NORVATA_SOURCE_DIR "/tests/data/fixtures/") + name,
                     dir.filePath(QString::fromLatin1(name)));
    // The table and memo come from the fixtures directory, while the index comes from
    // cdxtest::fixtureDir.
    copyWritable(cdxtest::fixtureDir() + QStringLiteral("/REJESTR.cdx"), dir.filePath(QStringLiteral("REJESTR.cdx")));
    const QByteArray before = cdxtest::readAll(dir.filePath(QStringLiteral("REJESTR.cdx")));
    {
        Engine engine(QStringLiteral("norvata"), dir.path());
        Table t(engine, QStringLiteral("REJESTR"));
        ASSERT_NO_THROW(t.open());
        // Opening must not throw, and all seven tags must be present.
        ASSERT_EQ(t.tagCount(), 7);
        expectSound(CdxIndex::forFile(t.file())->check(), "as written");
    }
    EXPECT_EQ(cdxtest::readAll(dir.filePath(QStringLiteral("REJESTR.cdx"))), before);
}

// Names that share long beginnings and end in blanks of every length, in both cases and with Polish letters.
QString randomName(QRandomGenerator &rng, int width)
{
    // The heads share long beginnings in both cases, so keys differ only far in. The empty heads
    // let a name be just a random tail, and the one- and two-letter heads put Polish letters and A
    // at the very start.
    static const QStringList heads{"PRZEDSIĘBIORSTWO HANDLOWO-USŁUGOWE ",
                                   "Przedsiębiorstwo Handlowe ",
                                   "ZAKŁAD ",
                                   "Zakład Usług Ogólnobudowlanych ",
                                   "",
                                   "",
                                   "Ż",
                                   "Ś",
                                   "A",
                                   "ĄB"};
    // The two blanks make many tails end in blanks, and the lower-case letters exercise case.
    static const QString letters = QStringLiteral("AĄBCĆEĘLŁNŃOÓSŚZŹŻaąćęłńóśźż  -.09");
    QString name = heads[rng.bounded(heads.size())];
    // Tails run from 0 to 11 characters.
    const int tail = int(rng.bounded(12));
    for (int i = 0; i < tail; ++i)
        name += letters[rng.bounded(letters.size())];
    // Names are cut to the field width. For example, the 35-character first head plus an
    // 11-character tail gives 46 characters, cut to 40 for SKROT. For KONTRAH at 25, even that
    // head alone is cut.
    return name.left(width);
}

// Digests of every tag's entries as "[key] recno" lines in stored order, the form the independent reader
// prints: character keys without their trailing blanks, numbers and dates as numbers.
QStringList digests(const QString &path)
{
    const QByteArray bytes = cdxtest::readAll(path);
    auto file = cdxtest::openBytes(bytes, fxKeyType);
    QStringList out;
    // Tags are numbered from 1, and each one gives a single "path NAME md5hex" line.
    for (int t = 1; t <= file->tagCount(); ++t) {
        CdxTag &tag = file->tag(t);
        QCryptographicHash hash(QCryptographicHash::Md5);
        for (const auto &[key, recno] : cdxtest::storedEntries(tag)) {
            QByteArray shown = key;
            // Character keys lose their trailing blanks. Numeric and date keys are turned into a
            // number and printed with up to 15 significant digits.
            if (tag.info().keyType == CdxKeyType::Character)
                while (shown.endsWith(' '))
                    shown.chop(1);
            else
                shown = QByteArray::number(cdxkey::numericValue(key), 'g', 15);
            // Each entry adds "[key] recno" and a newline, the same bytes the perl script feeds
            // its own MD5.
            hash.addData("[" + shown + "] " + QByteArray::number(recno) + "\n");
        }
        out << path + u' ' + tag.info().name + u' ' + QString::fromLatin1(hash.result().toHex());
    }
    return out;
}

// The same digests by XBase::Index, for many files in one run; empty when perl or the module is missing.
QStringList independentDigests(const QStringList &files)
{
    // The script opens each file given on the command line and lists its tags. It opens W and D as
    // numeric and every other tag as character, fetches the entries in stored order, and turns NUL
    // bytes into blanks in character keys. For each tag it prints the path, the tag and the hex
    // MD5.
    static const char *script = R"(use strict; use warnings; use XBase::Index; use Digest::MD5;
for my $cdx (@ARGV) {
    my $idx = XBase::Index->new($cdx, type => 'C') or die XBase::Index->errstr;
    for my $tag ($idx->tags) {
        my $num = ($tag eq 'W' || $tag eq 'D');
        my $t = XBase::Index->new($cdx, tag => $tag, type => ($num ? 'N' : 'C')) or die XBase::Index->errstr;
        $t->prepare_select;
        my $md5 = Digest::MD5->new;
        while (my ($key, $recno) = $t->fetch) { $key =~ tr/\0/ / unless $num; $md5->add("[$key] $recno\n") }
        print "$cdx $tag ", $md5->hexdigest, "\n";
    }
})";
    // An empty result tells the caller to skip.
    if (!cdxtest::independentReaderPresent())
        return {};
    QProcess perl;
    // The script runs through perl -e, with the snapshot paths following it as @ARGV.
    perl.start(QStringLiteral("perl"), QStringList{QStringLiteral("-e"), QString::fromLatin1(script)} + files);
    // Waits up to 600000 ms, ten minutes, because one run reads every snapshot.
    perl.waitForFinished(600000);
    QStringList lines = QString::fromLatin1(perl.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    // A non-zero exit puts a FAILED line holding stderr first, so the caller's first-line check
    // reports it.
    if (perl.exitCode() != 0)
        lines.prepend(QStringLiteral("FAILED: ") + QString::fromLatin1(perl.readAllStandardError()));
    return lines;
}

struct RandomRun {
    const char *name;
    // For the file built here, the seven tags are created in the test body.
    bool theirFile; // the other engine's FX.cdx, else one we build over the same table
    int edits;
};

// Lets gtest print a run by its name instead of dumping its bytes.
void PrintTo(const RandomRun &r, std::ostream *out)
{
    *out << r.name;
}

class RandomEdits : public PolishFixture, public ::testing::WithParamInterface<RandomRun> {};

// A hundred thousand edits between the two files: key changes, records that take another's keys, deletions
// and appends. After every thousand the deep check finds nothing and the file is kept for the independent
// reader, which must read each tag as we do.
TEST_P(RandomEdits, LeaveEveryTagSound)
{
    const RandomRun &run = GetParam();
    // For our own file, the fixture's index is deleted and the seven tags are rebuilt on an
    // exclusive handle. KDD is descending, and NF carries the condition WARTOSC > 100. That handle
    // closes at the end of the block, before the shared handle below opens.
    if (!run.theirFile) {
        QFile::remove(cdxPath());
        Table t(engine, QStringLiteral("FX"));
        t.setExclusive(true);
        t.open();
        indexTags(t, {},
                  {{"SKROT", "UPPER(SKROT)"},
                   {"NAZWA", "UPPER(NAZWA)"},
                   {"KD", "KONTRAH + DTOS(DATAS)"},
                   {"KDD", "KONTRAH + DTOS(DATAS)", true},
                   {"W", "WARTOSC"},
                   {"D", "DATAS"},
                   {"NF", "SKROT", false, "WARTOSC > 100"}});
    }
    QTemporaryDir snapshots;
    QStringList files, expected;
    // The seed depends on the run, so the two runs make different edits.
    QRandomGenerator rng(20260412u + quint32(run.theirFile));
    Table t(engine, QStringLiteral("FX"));
    t.open();
    // The index is held here so it can be flushed, checked and copied every thousand edits.
    const auto index = CdxIndex::forFile(t.file());
    for (int edit = 1; edit <= run.edits; ++edit) {
        // With what in 0–99: 0–2 appends (3%), 3–5 deletes (3%), 6–17 copy another record's keys
        // (12%), and 18–99 change random fields (82%).
        const int what = int(rng.bounded(100));
        if (what < 3) {
            t.append();
        } else {
            // Record numbers are drawn from 1 to recCount, so records appended earlier can be
            // picked as well.
            ASSERT_TRUE(t.goTo(1 + rng.bounded(t.recCount())));
            if (what < 6) {
                t.deleteRecord(); // marked only: its keys stay
                continue;
            }
            // Only the branches below reach this edit; deletions left through the continue above
            // without posting.
            t.edit();
        }
        if (what >= 6 && what < 18) {
            // Another record's keys: equal keys, ordered by record number.
            const std::uint32_t self = t.recNo();
            // The edit begun above is cancelled because reading another record means moving off
            // this one. The record is edited again once its copy source has been read.
            t.cancel();
            ASSERT_TRUE(t.goTo(1 + rng.bounded(t.recCount())));
            const QStringList texts{
                t.field(QStringLiteral("SKROT")).asString(), t.field(QStringLiteral("NAZWA")).asString(),
                t.field(QStringLiteral("KONTRAH")).asString(), t.field(QStringLiteral("WARTOSC")).asString()};
            const QDate datas = t.field(QStringLiteral("DATAS")).asDate();
            ASSERT_TRUE(t.goTo(self));
            t.edit();
            t.field(QStringLiteral("SKROT")).setString(texts[0]);
            t.field(QStringLiteral("NAZWA")).setString(texts[1]);
            t.field(QStringLiteral("KONTRAH")).setString(texts[2]);
            t.field(QStringLiteral("WARTOSC")).setString(texts[3]);
            t.field(QStringLiteral("DATAS")).setDate(datas);
        } else {
            // Bits 1, 2, 4, 8 and 16 choose SKROT, NAZWA, KONTRAH, DATAS and WARTOSC. Appends use
            // 31 and fill all five fields. Other edits draw 1–31, so at least one field changes;
            // for example, 10 changes NAZWA and DATAS.
            const int fields = what < 3 ? 31 : 1 + int(rng.bounded(31));
            if (fields & 1)
                t.field(QStringLiteral("SKROT")).setString(randomName(rng, 40));
            if (fields & 2)
                t.field(QStringLiteral("NAZWA")).setString(randomName(rng, 100));
            if (fields & 4)
                t.field(QStringLiteral("KONTRAH")).setString(randomName(rng, 25));
            if (fields & 8) {
                // One date edit in six clears the date, so blank date keys appear too.
                if (rng.bounded(6) == 0)
                    t.field(QStringLiteral("DATAS")).clear();
                else
                    t.field(QStringLiteral("DATAS")).setDate(QDate(2020, 1, 1).addDays(rng.bounded(900)));
            }
            if (fields & 16)
                t.field(QStringLiteral("WARTOSC")).setString(QString::number(rng.bounded(40000) / 100.0, 'f', 2));
        }
        t.post();
        if (edit % 1000 == 0) {
            // The flush comes before the check and the copy, so the snapshot holds every change
            // made so far and not just a batched part.
            index->flush();
            const CdxCheck check = index->check();
            ASSERT_TRUE(check.sound()) << "edit " << edit << ": " << describe(check);
            const QString copy = snapshots.filePath(QStringLiteral("%1.cdx").arg(edit));
            ASSERT_TRUE(QFile::copy(index->path(), copy));
            files << copy;
            expected << digests(copy);
        }
    }
    // Every snapshot is read in a single perl run.
    QStringList independent = independentDigests(files);
    if (independent.isEmpty())
        GTEST_SKIP() << "perl with XBase::Index (libdbd-xbase-perl) is not installed; independent read skipped";
    ASSERT_FALSE(independent.first().startsWith(QLatin1String("FAILED"))) << independent.first().toStdString();
    // That reader lists a file's tags by name.
    independent.sort();
    // Both sides are sorted because the reader's tag order differs from ours. Each line starts
    // with its snapshot path, so lines stay grouped by file.
    expected.sort();
    ASSERT_EQ(independent.size(), expected.size());
    for (qsizetype i = 0; i < expected.size(); ++i)
        ASSERT_EQ(independent[i].toStdString(), expected[i].toStdString());
}

// The two runs together make the hundred thousand edits: 60000 on the other engine's file and
// 40000 on ours. The lambda names each test after its run.
INSTANTIATE_TEST_SUITE_P(Files, RandomEdits,
                         ::testing::Values(RandomRun{"TheirFile", true, 60000}, RandomRun{"OurFile", false, 40000}),
                         [](const ::testing::TestParamInfo<RandomRun> &info) { return std::string(info.param.name); });

} // namespace
