// norvata-cli dbf with index files: adding tags, listing them, walking a tag, a damaged index.
#include "cdxtestutil.h"

#include "core/cp1250.h"
#include "data/cdxnode.h"
#include "data/engine.h"
#include "data/table.h"

#include <gtest/gtest.h>

#include <QFile>

#include <algorithm>
#include <cstring>

namespace {

struct CliRun {
    int exitCode;
    QString out, err;
};

class CdxCli : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        for (const char *name : {"REJESTR.dbf", "REJESTR.fpt"}) {
            const QString target = dir.filePath(QString::fromLatin1(name));
            ASSERT_TRUE(QFile::copy(QStringLiteral(NORVATA_SOURCE_DIR "/tests/data/fixtures/") + name, target));
            QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        }
    }

    CliRun cli(const QStringList &args)
    {
        QProcess p;
        p.start(QStringLiteral(NORVATA_PROGRAM_DIR "/norvata-cli"),
                QStringList{QStringLiteral("--data"), dir.path()} + args);
        p.waitForFinished(120000);
        return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()),
                QString::fromUtf8(p.readAllStandardError())};
    }

    QTemporaryDir dir;
};

TEST_F(CdxCli, AddedTagsAreListedAndWalkAsTheOtherEngineWalksThem)
{
    CliRun r = cli({"dbf", "index", "rejestr.dbf", "NUMER", "NUMER"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, QStringLiteral("Znacznik NUMER (nr 1): 2000 kluczy w rejestr.cdx\n"));
    r = cli({"dbf", "index", "REJESTR.DBF", "DATA", "DTOS(DATAF) + NUMER", "--descending"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, QStringLiteral("Znacznik DATA (nr 2): 2000 kluczy w rejestr.cdx\n"));

    r = cli({"dbf", "info", "rejestr.dbf"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("Indeks: rejestr.cdx, znaczniki: 2\n"
                                              "  1 NUMER      NUMER; rosnąco; kluczy: 2000\n"
                                              "  2 DATA       DTOS(DATAF) + NUMER; malejąco; kluczy: 2000\n")))
        << r.out.toStdString();

    // The walk of our DATA tag (deleted records hidden) is the other engine's walk of its own DATA tag.
    r = cli({"dbf", "dump", "rejestr.dbf", "--order", "data"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    QStringList rows = r.out.split(u'\n', Qt::SkipEmptyParts);
    rows.removeFirst();
    data::Engine engine(QStringLiteral("norvata"), dir.path());
    data::Table t(engine, QStringLiteral("REJESTR"));
    t.open();
    QStringList expected;
    for (const QByteArray &line :
         cdxtest::readAll(cdxtest::fixtureDir() + QStringLiteral("/REJESTR.DATA.order")).split('\n')) {
        if (line.trimmed().isEmpty() || !t.goTo(line.trimmed().toUInt()) || t.isDeleted())
            continue;
        expected << t.field(QStringLiteral("NUMER")).asString();
    }
    ASSERT_EQ(rows.size(), expected.size());
    for (qsizetype i = 0; i < rows.size(); ++i)
        ASSERT_TRUE(rows[i].startsWith(expected[i] + u';')) << i << ' ' << rows[i].toStdString();
}

TEST_F(CdxCli, DamagedIndexIsReportedAndTheRecordsStillShow)
{
    ASSERT_EQ(cli({"dbf", "index", "rejestr.dbf", "NUMER", "NUMER"}).exitCode, 0);
    QFile cdx(dir.filePath(QStringLiteral("rejestr.cdx")));
    ASSERT_TRUE(cdx.open(QIODevice::ReadWrite));
    cdx.resize(cdx.size() - 1536);
    cdx.close();
    const CliRun r = cli({"dbf", "info", "rejestr.dbf"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_TRUE(r.err.startsWith(QStringLiteral("uwaga: Uszkodzony plik indeksu rejestr.cdx"))) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("Rekordy: 2000"))) << r.out.toStdString();
    EXPECT_FALSE(r.out.contains(QStringLiteral("Indeks:")));
}

// Setting one record through the engine moves its keys; dump --recno shows where it went.
TEST_F(CdxCli, SetChangesARecordAndMovesItsKeys)
{
    ASSERT_EQ(cli({"dbf", "index", "rejestr.dbf", "KONTRAH", "KONTRAH + DTOS(DATAS)"}).exitCode, 0);
    CliRun r = cli({"dbf", "set", "rejestr.dbf", "5", "KONTRAH=ŻUK", "DATAS=2020-02-03", "WARTOSC=", "ROZLICZ=T"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, QStringLiteral("Rekord 5, zmienione pola: KONTRAH, DATAS, WARTOSC, ROZLICZ\n"));
    r = cli({"dbf", "dump", "rejestr.dbf", "--order", "KONTRAH", "--recno"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QStringList rows = r.out.split(u'\n', Qt::SkipEmptyParts);
    ASSERT_TRUE(rows[0].startsWith(QStringLiteral("RECNO;NUMER;DATAF;DATAS;")));
    const int column = int(rows[0].split(u';').indexOf(QStringLiteral("KONTRAH")));
    const auto found = std::find_if(rows.begin(), rows.end(), [](const QString &row) { return row.startsWith(u"5;"); });
    ASSERT_NE(found, rows.end());
    EXPECT_EQ(std::count_if(rows.begin(), rows.end(), [](const QString &row) { return row.startsWith(u"5;"); }), 1);
    EXPECT_TRUE(found->contains(QStringLiteral(";2020-02-03;"))) << found->toStdString();
    // It stands where ŻUK sorts among the other customers: after every Z and Ź, before lower-case names.
    auto kontrah = [column](const QString &row) { return *cp1250::encode(row.split(u';')[column]); };
    const cdxtest::Entry self{kontrah(*found), 0};
    EXPECT_FALSE(cdxtest::entryLess(self, {kontrah(*(found - 1)), 1}, true)) << (found - 1)->toStdString();
    if (found + 1 != rows.end()) {
        EXPECT_FALSE(cdxtest::entryLess({kontrah(*(found + 1)), 1}, self, true)) << (found + 1)->toStdString();
    }
}

// Edits replayed through dbf set move the keys of the other engine's file as the same edits made through
// the engine in this process do.
TEST_F(CdxCli, SetReplaysEditsOnASharedFile)
{
    const QString plwin = QStringLiteral(NORVATA_SOURCE_DIR "/tests/data/fixtures/plwin/");
    QTemporaryDir here;
    for (const QString &target : {dir.path(), here.path()}) {
        for (const char *name : {"FX.dbf", "FX.cdx"}) {
            const QString to = target + u'/' + QString::fromLatin1(name);
            ASSERT_TRUE(QFile::copy(plwin + QString::fromLatin1(name), to));
            QFile::setPermissions(to, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        }
    }
    data::Engine engine(QStringLiteral("norvata"), here.path());
    data::Table t(engine, QStringLiteral("FX"));
    t.open();
    int replayed = 0;
    for (const QByteArray &line : cdxtest::readAll(plwin + QStringLiteral("edits.txt")).split('\n')) {
        const QList<QByteArray> parts = line.trimmed().split('|');
        if (parts.size() != 4 || ++replayed > 40)
            continue;
        const QDate datas = QDate::fromString(QString::fromLatin1(parts[2]), QStringLiteral("yyyyMMdd"));
        const QString kontrah = cp1250::decode(parts[1]), wartosc = QString::fromLatin1(parts[3]);
        const CliRun r = cli({"dbf", "set", "FX.dbf", QString::fromLatin1(parts[0]), u"KONTRAH="_qs + kontrah,
                              u"DATAS="_qs + datas.toString(Qt::ISODate), u"WARTOSC="_qs + wartosc});
        ASSERT_EQ(r.exitCode, 0) << line.constData() << r.err.toStdString();
        ASSERT_TRUE(t.goTo(parts[0].toUInt()));
        t.edit();
        t.field(QStringLiteral("KONTRAH")).setString(kontrah);
        t.field(QStringLiteral("DATAS")).setDate(datas);
        t.field(QStringLiteral("WARTOSC")).setString(wartosc);
        t.post();
    }
    for (const QString &tag : {QStringLiteral("KD"), QStringLiteral("W"), QStringLiteral("NF")}) {
        const CliRun r = cli({"dbf", "dump", "FX.dbf", "--order", tag, "--recno"});
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        QStringList shown = r.out.split(u'\n', Qt::SkipEmptyParts);
        shown.removeFirst();
        t.setOrder(tag);
        QStringList expected;
        for (t.first(); !t.eof(); t.next())
            expected << QString::number(t.recNo());
        ASSERT_EQ(shown.size(), expected.size()) << tag.toStdString();
        for (qsizetype i = 0; i < shown.size(); ++i)
            ASSERT_TRUE(shown[i].startsWith(expected[i] + u';')) << tag.toStdString() << ' ' << i;
    }
}

struct BadSet {
    const char *name;
    QStringList args;
    int exitCode;
    const char *message;
};

void PrintTo(const BadSet &c, std::ostream *out)
{
    *out << c.name;
}

class CdxCliBadSet : public CdxCli, public ::testing::WithParamInterface<BadSet> {};

// Nothing changes when one value of several is refused.
TEST_P(CdxCliBadSet, LeavesTheRecordAsItWas)
{
    const QByteArray before = cdxtest::readAll(dir.filePath(QStringLiteral("REJESTR.dbf")));
    const CliRun r = cli(GetParam().args);
    EXPECT_EQ(r.exitCode, GetParam().exitCode);
    EXPECT_TRUE(r.err.contains(QString::fromUtf8(GetParam().message))) << r.err.toStdString();
    EXPECT_EQ(cdxtest::readAll(dir.filePath(QStringLiteral("REJESTR.dbf"))), before);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CdxCliBadSet,
    ::testing::Values(
        BadSet{"NoAssignment", {"dbf", "set", "rejestr.dbf", "5"}, 2, "FILE RECNO FIELD=VALUE"},
        BadSet{"NotAnAssignment", {"dbf", "set", "rejestr.dbf", "5", "KONTRAH"}, 2, "FIELD=VALUE"},
        BadSet{"NoSuchRecord", {"dbf", "set", "rejestr.dbf", "2001", "KONTRAH=A"}, 1, "nie ma rekordu 2001"},
        BadSet{"NotARecordNumber", {"dbf", "set", "rejestr.dbf", "x", "KONTRAH=A"}, 2, "RECNO"},
        BadSet{"NoSuchField", {"dbf", "set", "rejestr.dbf", "5", "KONTRAH=A", "NIEMA=1"}, 1, "nie ma pola NIEMA"},
        BadSet{"NotANumber", {"dbf", "set", "rejestr.dbf", "5", "KONTRAH=A", "WARTOSC=dużo"}, 1, "nie jest liczbą"},
        BadSet{"NotADate", {"dbf", "set", "rejestr.dbf", "5", "KONTRAH=A", "DATAS=2020-02-30"}, 1, "nie jest datą"},
        BadSet{"NotLogical", {"dbf", "set", "rejestr.dbf", "5", "ROZLICZ=może"}, 1, "T albo F"},
        BadSet{"TooLong",
               {"dbf", "set", "rejestr.dbf", "5", "KONTRAH=" + QString(41, u'X')},
               1,
               "ma 41 znaków, a pole KONTRAH mieści 40"},
        BadSet{"OutsideTheCodePage", {"dbf", "set", "rejestr.dbf", "5", "KONTRAH=€uro ☃"}, 1, "Windows-1250"}),
    [](const ::testing::TestParamInfo<BadSet> &info) { return std::string(info.param.name); });

// A fresh installation with 2000 customers: KONTRAH's SKROT tag has an interior level above its leaves.
class CdxCliVerify : public CdxCli {
protected:
    void SetUp() override
    {
        CdxCli::SetUp();
        ASSERT_TRUE(
            QFile::copy(QStringLiteral(NORVATA_PROGRAM_DIR "/PLIKI.dbf"), dir.filePath(QStringLiteral("PLIKI.dbf"))));
        QByteArray csv = "SKROT;NAZWA;NIP\n";
        for (int i = 1; i <= 2000; ++i)
            csv += "KONTRAHENT " + QByteArray::number(i * 7919 % 2003).rightJustified(4, '0') + ";Firma " +
                   QByteArray::number(i) + ";" + QByteArray::number(1000000 + i) + "\n";
        const QString csvPath = dir.filePath(QStringLiteral("k.csv"));
        QFile f(csvPath);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(csv);
        f.close();
        ASSERT_EQ(cli({"check"}).exitCode, 0);
        const CliRun r = cli({"import-customers", csvPath});
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    }
};

std::uint32_t le32(const QByteArray &b, qsizetype at)
{
    return std::uint32_t(quint8(b[at])) | quint8(b[at + 1]) << 8 | quint8(b[at + 2]) << 16 |
           std::uint32_t(quint8(b[at + 3])) << 24;
}

void putLe32(QByteArray &b, qsizetype at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = char(v >> (8 * i));
}

data::CdxPage pageAt(const QByteArray &b, std::int64_t at)
{
    data::CdxPage p;
    std::memcpy(p.data(), b.constData() + at, data::kCdxPageSize);
    return p;
}

// The header offset of tag `number` and its decoded root.
std::int64_t tagHeader(const QByteArray &bytes, int number)
{
    return cdxtest::openBytes(bytes)->tag(number).info().header;
}

data::CdxNode decodeAt(const QByteArray &bytes, std::int64_t at, int keyLength)
{
    data::CdxNode node;
    QString error;
    EXPECT_TRUE(data::cdxnode::decode(pageAt(bytes, at), keyLength, ' ', bytes.size(), node, error));
    node.page = at;
    return node;
}

// The nodes from tag `number`'s root down its left edge to the first leaf.
std::vector<data::CdxNode> leftEdge(const QByteArray &bytes, int number, int keyLength)
{
    std::vector<data::CdxNode> path{decodeAt(bytes, le32(bytes, tagHeader(bytes, number)), keyLength)};
    while (!path.back().leaf() && path.size() < 16)
        path.push_back(decodeAt(bytes, path.back().children[0], keyLength));
    return path;
}

void writeNode(QByteArray &bytes, const data::CdxNode &node)
{
    data::CdxPage page;
    ASSERT_TRUE(data::cdxnode::encode(node, ' ', page));
    bytes.replace(node.page, data::kCdxPageSize,
                  QByteArray(reinterpret_cast<const char *>(page.data()), data::kCdxPageSize));
}

struct Spoil {
    const char *name;
    const char *file;
    void (*spoil)(QByteArray &bytes);
    const char *found;   // what the deep check says
    const char *rebuilt; // what it rebuilt
};

void PrintTo(const Spoil &c, std::ostream *out)
{
    *out << c.name;
}

class CdxCliDeepCheck : public CdxCliVerify, public ::testing::WithParamInterface<Spoil> {};

// Faults that keep the key count and the key order right, so that opening the file does not notice them:
// the deep check finds each, rebuilds, and a second run finds nothing.
TEST_P(CdxCliDeepCheck, FindsWhatOpeningMissesAndRebuildsIt)
{
    const QString path = dir.filePath(QString::fromLatin1(GetParam().file));
    QByteArray bytes = cdxtest::readAll(path);
    GetParam().spoil(bytes);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    f.close();
    CliRun r = cli({"check", "--verify"});
    EXPECT_EQ(r.exitCode, 1) << r.out.toStdString() << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(QString::fromUtf8(GetParam().found))) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QString::fromUtf8(GetParam().rebuilt))) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("towary.cdx NAZWA: kluczy 0, bez błędów\n"))) << r.out.toStdString();

    r = cli({"check", "--verify"});
    EXPECT_EQ(r.exitCode, 0) << r.out.toStdString() << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("kontrah.cdx SKROT: kluczy 2000, bez błędów\n"))) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("kontrah.cdx NIP: kluczy 2000, bez błędów\n"))) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("rejestr.cdx DATA_ODWRO: kluczy 1847, bez błędów\n")))
        << r.out.toStdString();
    r = cli({"dbf", "dump", "kontrah.dbf", "--order", "SKROT"});
    const QStringList rows = r.out.split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(rows.size(), 2001);
    EXPECT_TRUE(std::is_sorted(rows.begin() + 1, rows.end()));
}

INSTANTIATE_TEST_SUITE_P(Faults, CdxCliDeepCheck,
                         ::testing::Values(
                             // One flipped record number in a leaf: one customer listed twice, another never.
                             Spoil{"RecordNumberFlipped", "kontrah.cdx",
                                   [](QByteArray &b) {
                                       data::CdxNode leaf = leftEdge(b, 1, 40).back();
                                       ASSERT_GT(leaf.count(), 10);
                                       leaf.recnos[5] = leaf.recnos[6];
                                       writeNode(b, leaf);
                                   },
                                   "występuje 2 razy", "kontrah.cdx: odtworzone znaczniki SKROT\n"},
                             // A parent key larger than its child's last key: every search still finds its way.
                             Spoil{"StaleParentKey", "kontrah.cdx",
                                   [](QByteArray &b) {
                                       const std::vector<data::CdxNode> edge = leftEdge(b, 1, 40);
                                       ASSERT_GE(edge.size(), 2u);
                                       data::CdxNode parent = edge[edge.size() - 2];
                                       ASSERT_GE(parent.count(), 2);
                                       const data::CdxNode next = decodeAt(b, parent.children[1], 40);
                                       // The next leaf's first key with record 0 sorts after the first leaf's every
                                       // entry and before the next leaf's.
                                       parent.setKey(0, next.key(0), 0);
                                       writeNode(b, parent);
                                   },
                                   "klucz węzła nadrzędnego różni się",
                                   "kontrah.cdx: plik indeksu odtworzony w całości\n"},
                             // Two tags of the same key over one tree: nothing but the page they share tells.
                             Spoil{"TagsShareATree", "rejestr.cdx",
                                   [](QByteArray &b) { putLe32(b, tagHeader(b, 3), le32(b, tagHeader(b, 2))); },
                                   "należy do dwóch drzew", "rejestr.cdx: plik indeksu odtworzony w całości\n"}),
                         [](const ::testing::TestParamInfo<Spoil> &info) { return std::string(info.param.name); });

struct BadIndexCall {
    const char *name;
    QStringList args;
    int exitCode;
    const char *message;
};

void PrintTo(const BadIndexCall &c, std::ostream *out)
{
    *out << c.name;
}

class CdxCliRefusal : public CdxCli, public ::testing::WithParamInterface<BadIndexCall> {};

TEST_P(CdxCliRefusal, EndsWithACodeAndAMessage)
{
    const CliRun r = cli(GetParam().args);
    EXPECT_EQ(r.exitCode, GetParam().exitCode);
    EXPECT_TRUE(r.err.contains(QString::fromUtf8(GetParam().message))) << r.err.toStdString();
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("rejestr.cdx"))));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CdxCliRefusal,
    ::testing::Values(
        BadIndexCall{"MissingExpression", {"dbf", "index", "rejestr.dbf", "NUMER"}, 2, "FILE TAG EXPR"},
        BadIndexCall{
            "KeyTooLong", {"dbf", "index", "rejestr.dbf", "DLUGI", "NAZWA + KONTRAH + NUMER"}, 1, "najwyżej wolno 240"},
        BadIndexCall{"BadExpression", {"dbf", "index", "rejestr.dbf", "ZLY", "NIEMA("}, 1, "norvata-cli:"},
        BadIndexCall{
            "BadTagName", {"dbf", "index", "rejestr.dbf", "ZŁY ZNACZNIK", "NUMER"}, 1, "niedozwolona nazwa znacznika"}),
    [](const ::testing::TestParamInfo<BadIndexCall> &info) { return std::string(info.param.name); });

} // namespace
