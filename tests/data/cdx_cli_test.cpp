// norvata-cli dbf with index files: adding tags, listing them, walking a tag, a damaged index.
#include "cdxtestutil.h"

#include "data/engine.h"
#include "data/table.h"

#include <gtest/gtest.h>

#include <QFile>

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
