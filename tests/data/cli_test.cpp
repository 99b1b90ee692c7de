// norvata-cli dbf, run as a user would.
#include "datatestutil.h"

#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

struct CliRun {
    int exitCode;
    QString out, err;
};

CliRun cli(const QStringList &args)
{
    QProcess p;
    p.start(QStringLiteral(NORVATA_PROGRAM_DIR "/norvata-cli"),
            QStringList{QStringLiteral("--data"), QStringLiteral(NORVATA_DATA_FIXTURES)} + args);
    p.waitForFinished(60000);
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
}

TEST(CliDbf, InfoShowsTheLayout)
{
    const CliRun r = cli({QStringLiteral("dbf"), QStringLiteral("info"), QStringLiteral("rejestr.DBF")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    for (const char *line : {"Wersja: 0xF5", "Strona kodowa: 0xC8", "Rekordy: 2000 (usunięte: 153)", "Blok memo: 64",
                             "  WARTOSC     N   15 4"})
        EXPECT_TRUE(r.out.contains(QString::fromUtf8(line))) << line << "\n" << r.out.toStdString();
}

TEST(CliDbf, DumpWritesCsv)
{
    const CliRun r = cli({QStringLiteral("dbf"), QStringLiteral("dump"), QStringLiteral("EXAMPLE.DBF"),
                          QStringLiteral("--where"), QStringLiteral("GRADE > 50 .AND. WILL_PASS")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, QStringLiteral("F_NAME;L_NAME;GRADE;STUDENT_ID;BIRTHDT;WILL_PASS;NOTES\n"
                                    "Mary;Borgerson;89.20;145464;1964-08-21;T;Mary is doing well.\n"
                                    "Sara;Abbott;54.00;124344;1964-11-02;T;Sara's parents have requested some "
                                    "further information\n"));

    const CliRun d = cli({QStringLiteral("dbf"), QStringLiteral("dump"), QStringLiteral("categories.dbf"),
                          QStringLiteral("--deleted"), QStringLiteral("--where"), QStringLiteral("CATEGORYID >= 8")});
    ASSERT_EQ(d.exitCode, 0) << d.err.toStdString();
    const QStringList lines = d.out.split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 3);
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral(";8;Seafood;")));
    EXPECT_EQ(lines[2], QStringLiteral("*;9;;;"));

    const CliRun p = cli({QStringLiteral("dbf"), QStringLiteral("dump"), QStringLiteral("Cz-1250.dbf")});
    EXPECT_EQ(p.out.split(u'\n')[1], QStringLiteral("1;Příliš žluťoučký kůň úpěl ďábelské ódy;777"));
}

TEST(CliDbf, FailuresGiveAnExitCodeAndAMessage)
{
    const struct {
        QStringList args;
        int exitCode;
        const char *message;
    } cases[] = {
        {{"dbf", "dump", "EXAMPLE.DBF", "--where", "GRADE >"}, 1, "Nieprawidłowe wyrażenie zapytania"},
        {{"dbf", "dump", "EXAMPLE.DBF", "--order", "NAME"}, 1, "NAME"},
        {{"dbf", "info", "brak.dbf"}, 1, "brak.dbf"},
        {{"dbf", "info"}, 2, "FILE"},
        {{"dbf", "copy", "EXAMPLE.DBF"}, 2, "copy"},
    };
    for (const auto &c : cases) {
        const CliRun r = cli(c.args);
        EXPECT_EQ(r.exitCode, c.exitCode) << c.args.join(u' ').toStdString();
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.message))) << r.err.toStdString();
    }
}

} // namespace
