/*
 * Drives the import-customers command end to end. Each test writes a CSV into a fresh temporary
 * data directory, runs the tool through runCli, and checks three things: the exit code, the Polish
 * messages on stdout or stderr, and the rows left in KONTRAH. SetUp installs the dictionary first;
 * import() writes the file and appends extra options such as --update; stored() reopens the table
 * through its own engine to read back what was written. Together the tests pin an all-or-nothing
 * rule: one bad row leaves the table untouched and exits with 1, while a missing argument exits
 * with 2.
 */
#include "../cli/clirunner.h"
#include "config/settings.h"
#include "core/cp1250.h"
#include "data/engine.h"
#include "data/table.h"
#include "support/datadir.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class ImportCustomersTest : public ::testing::Test {
protected:
    // Each test owns its directory, so data, settings and CSV never carry over from one test to
    // another.
    QTemporaryDir dir;

    // A failed install stops the test before the tool is ever run against a directory without the
    // dictionary.
    void SetUp() override { ASSERT_TRUE(installDictionary(dir.path())); }
    // Always writes klienci.csv, so a second import in one test overwrites the earlier file; the
    // QFile is closed when it leaves scope, before the caller runs the tool on the returned path.
    QString file(const QByteArray &csv)
    {
        QFile f(dir.filePath(u"klienci.csv"_qs));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(csv);
        return f.fileName();
    }
    CliRun import(const QByteArray &csv, const QStringList &options = {})
    {
        // The file path follows the subcommand and extra options come last, e.g. {--data, dir,
        // import-customers, path, --update}.
        return runCli(QStringList{u"--data"_qs, dir.path(), u"import-customers"_qs, file(csv)} + options);
    }
    // "SKROT|KODMIEJSC|NIP" of every stored customer, in record order.
    QStringList stored()
    {
        data::Engine engine(u"norvata"_qs, dir.path());
        data::Table t(engine, u"KONTRAH"_qs);
        // Until some import succeeds the table file may be absent; returning an empty list lets
        // the failure tests assert that nothing was created, without opening a missing table.
        if (!QFile::exists(engine.tablePath(u"KONTRAH"_qs)))
            return {};
        t.open();
        QStringList out;
        for (t.first(); !t.eof(); t.next())
            out << QStringList{t.field(u"SKROT"_qs).asString(), t.field(u"KODMIEJSC"_qs).asString(),
                               t.field(u"NIP"_qs).asString()}
                       .join(u'|');
        return out;
    }
};

TEST_F(ImportCustomersTest, AddsEveryRowAsTheDialogWouldAndWarnsAboutBadNips)
{
    // The configured default place is expected in KODMIEJSC of the first row, whose own value is
    // empty, while the second row keeps its 30-001 Kraków.
    Settings(dir.filePath(u"norvata.ini"_qs)).writeString(u"frmMain"_qs, u"fKontrahMiejsc"_qs, u"00-950 Warszawa"_qs);
    // Header names come in mixed case and another order than the table's, a quoted name contains
    // doubled quotes, and SKROT values are expected back upper-cased (kowalski becomes KOWALSKI).
    const CliRun r = import("\xEF\xBB\xBFskrot;Nazwa;NIP;kodmiejsc\n"
                            "\xC5\xBC\x61\x62ka;\"Sklep \"\"\xC5\xBB\x61\x62ka\"\"\";526-025-02-74;\n"
                            "kowalski;Jan Kowalski;1234567890;30-001 Krak\xC3\xB3w\n");
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(u"Zaimportowano kontrahentów: 2"_qs)) << r.out.toStdString();
    // A NIP that fails the check is only a warning on stdout: the row is still counted among the 2
    // imported, and rows are numbered with the header as row 1.
    EXPECT_TRUE(r.out.contains(u"wiersz 3: uwaga: NIP \"1234567890\""_qs)) << r.out.toStdString();
    // The dashed NIP of the first data row draws no warning.
    EXPECT_FALSE(r.out.contains(u"wiersz 2"_qs));
    EXPECT_EQ(stored(),
              (QStringList{u"ŻABKA|00-950 Warszawa|526-025-02-74"_qs, u"KOWALSKI|30-001 Kraków|1234567890"_qs}));
}

TEST_F(ImportCustomersTest, OneBadRowImportsNothingAndIsNamed)
{
    // One character over the SKROT width, so the row must be refused rather than cut.
    const QByteArray tooLong(41, 'X'); // SKROT holds 40
    struct Case {
        const char *name;
        QByteArray csv;
        const char16_t *message;
    };
    // Every case has a good row before the bad one, so the empty table afterwards shows the good
    // row was not written either; the last case fails on the header itself.
    const Case cases[] = {
        {"too long", "SKROT,NAZWA\nDOBRY,Firma\n" + tooLong + ",Firma\nINNY,Firma\n", u"wiersz 3: pole SKROT"},
        {"outside Windows-1250", "SKROT;NAZWA\nDOBRY;Firma\nZ\xE2\x86\x92;Firma\n", u"wiersz 3: pole SKROT"},
        {"bad date", "SKROT;DOKDATAW\nDOBRY;2020-01-31\nZLY;31.02.2020\n", u"wiersz 3: pole DOKDATAW"},
        {"unknown column", "SKROT;MIASTO\nDOBRY;Kraków\n", u"wiersz 1: nieznana kolumna \"MIASTO\""},
    };
    // All cases share the fixture's directory; since a refused import writes nothing, each case
    // starts from an empty table.
    for (const Case &c : cases) {
        const CliRun r = import(c.csv);
        EXPECT_EQ(r.exitCode, 1) << c.name;
        EXPECT_TRUE(r.err.contains(QString::fromUtf16(c.message))) << c.name << ": " << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(u"Nie zaimportowano żadnego kontrahenta."_qs)) << c.name;
        EXPECT_TRUE(stored().isEmpty()) << c.name;
    }
}

TEST_F(ImportCustomersTest, AShortNameTakenIsABadRowUnlessTheImportUpdates)
{
    Settings(dir.filePath(u"norvata.ini"_qs)).writeString(u"frmMain"_qs, u"fKontrahMiejsc"_qs, u"00-950 Warszawa"_qs);
    // Seeds ABC with a place of its own, which the later update must keep.
    ASSERT_EQ(import("SKROT;NAZWA;KODMIEJSC\nABC;Stara;30-001 Kraków\n").exitCode, 0);

    // abc appears in rows 2 and 5 and, once upper-cased, also matches the stored ABC; each clash
    // is reported, and a repeat names its other row.
    const CliRun twice = import("SKROT;NAZWA\nabc;A\nXYZ;X\nŻAK;Z\nabc;A2\n");
    EXPECT_EQ(twice.exitCode, 1);
    EXPECT_TRUE(twice.err.contains(u"wiersz 2: SKROT \"ABC\" powtarza się w pliku (także wiersz 5)"_qs))
        << twice.err.toStdString();
    EXPECT_TRUE(twice.err.contains(u"wiersz 5: SKROT \"ABC\" powtarza się w pliku (także wiersz 2)"_qs));
    EXPECT_TRUE(twice.err.contains(u"wiersz 2: SKROT \"ABC\" już jest w kartotece"_qs));
    // The refused file left only the seeded customer, still without a NIP.
    EXPECT_EQ(stored(), QStringList{u"ABC|30-001 Kraków|"_qs});

    // With --update the existing ABC is changed instead of refused, and NOWY is added; the summary
    // reports the two counts separately.
    const CliRun update = import("SKROT;NAZWA;NIP\nabc;Nowa;526-025-02-74\nNOWY;Nowy;\n", {u"--update"_qs});
    EXPECT_EQ(update.exitCode, 0) << update.err.toStdString();
    EXPECT_TRUE(update.out.contains(u"Zaimportowano kontrahentów: 1\nZaktualizowano kontrahentów: 1"_qs))
        << update.out.toStdString();
    // The customer keeps what the file does not name; a new one gets the default place.
    EXPECT_EQ(stored(), (QStringList{u"ABC|30-001 Kraków|526-025-02-74"_qs, u"NOWY|00-950 Warszawa|"_qs}));
}

TEST_F(ImportCustomersTest, UsageAndUnreadableFiles)
{
    // No file argument is a usage error with exit code 2, apart from the 1 of a file that cannot
    // be read.
    EXPECT_EQ(runCli({u"--data"_qs, dir.path(), u"import-customers"_qs}).exitCode, 2);
    const CliRun missing = runCli({u"--data"_qs, dir.path(), u"import-customers"_qs, dir.filePath(u"brak.csv"_qs)});
    EXPECT_EQ(missing.exitCode, 1);
    // The message names the missing file so the user can see which path failed.
    EXPECT_TRUE(missing.err.contains(u"brak.csv"_qs));
}

} // namespace
