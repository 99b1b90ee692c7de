// The headless tool stopped in the middle of its work, and two of them at once, on real data directories.
#include "clirunner.h"

#include "core/prompt.h"
#include "data/datamodule.h"
#include "data/dbffile.h"
#include "data/dictionary.h"
#include "data/engine.h"
#include "data/fileio.h"
#include "data/table.h"
#include "support/datadir.h"
#include "support/scriptedprompt.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace {

const QString kStop = u"NORVATA_TEST_EXIT_AFTER_WRITES"_qs;

void copyFiles(const QString &from, const QString &to)
{
    QDir(to).removeRecursively();
    QDir().mkpath(to);
    for (const QString &f : QDir(from).entryList(QDir::Files))
        QFile::copy(from + u'/' + f, to + u'/' + f);
}

// Every record of a table (deleted ones marked) and every tag's walk, read afresh. A tag that does not walk over
// each live record exactly once is named.
QStringList tableState(const QString &dir, const QString &name, const QStringList &fields)
{
    data::Engine engine(u"norvata"_qs, dir);
    engine.setDeleted(false);
    data::Table t(engine, name);
    t.open();
    QStringList out;
    std::multiset<std::uint32_t> live;
    for (t.first(); !t.eof(); t.next()) {
        QStringList row{t.isDeleted() ? u"*"_qs : u" "_qs};
        for (const QString &f : fields)
            row << t.field(f).asString();
        out << row.join(u'|');
        if (!t.isDeleted())
            live.insert(t.recNo());
    }
    engine.setDeleted(true);
    for (int tag = 1; tag <= t.tagCount(); ++tag) {
        t.setOrder(tag);
        std::multiset<std::uint32_t> walked;
        QStringList walk;
        for (t.first(); !t.eof(); t.next()) {
            walked.insert(t.recNo());
            walk << QString::number(t.recNo());
        }
        out << t.tagName(tag) + (walked == live ? u": "_qs : u" (NIE KAŻDY REKORD RAZ): "_qs) + walk.join(u',');
    }
    return out;
}

QString writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    return path;
}

QByteArray priceList(const char *prefix, int rows)
{
    QByteArray csv = "NAZWA;JM;STAWKA;CENAN\n";
    for (int i = 0; i < rows; ++i)
        csv += QByteArray(prefix) + " towar " + QByteArray::number(i) + ";szt.;" + (i % 3 ? "23" : "zw") + ";" +
               QByteArray::number(1 + i % 97) + ",25\n";
    return csv;
}

class CrashTest : public ::testing::Test {
protected:
    QTemporaryDir tmp;
    QString base, pristine, work;

    void SetUp() override
    {
        base = tmp.filePath(u"base"_qs);
        pristine = tmp.filePath(u"pristine"_qs);
        work = tmp.filePath(u"work"_qs);
        QDir().mkpath(base);
        ASSERT_TRUE(installDictionary(base));
        ASSERT_EQ(cli(base, {u"check"_qs}).exitCode, 0);
    }
    static CliRun cli(const QString &dir, const QStringList &args, int stopAfter = 0)
    {
        QHash<QString, QString> env;
        if (stopAfter > 0)
            env.insert(kStop, QString::number(stopAfter));
        return runCli(QStringList{u"--data"_qs, dir} + args, {}, env);
    }
    // How many writes `args` makes on a copy of the pristine directory: the last stop that still interrupts it.
    int writesOf(const QStringList &args)
    {
        int low = 1, high = 1;
        for (;; high *= 2) {
            copyFiles(pristine, work);
            if (cli(work, args, high).exitCode != data::kTestExitCode)
                break;
            low = high;
        }
        while (high - low > 1) {
            const int mid = (low + high) / 2;
            copyFiles(pristine, work);
            (cli(work, args, mid).exitCode == data::kTestExitCode ? low : high) = mid;
        }
        return low;
    }
    // The first writes one by one, the last ones one by one, and an even spread in between.
    static std::vector<int> stops(int total, int spread)
    {
        std::set<int> s;
        for (int i = 1; i <= std::min(total, 12); ++i)
            s.insert(i);
        for (int i = std::max(1, total - 12); i <= total; ++i)
            s.insert(i);
        for (int k = 1; k < spread; ++k)
            s.insert(std::max(1, total * k / spread));
        return {s.begin(), s.end()};
    }
    // Stops `args` at many writes; after each, `check` puts the data back to the state before or the state
    // after (never between), and a second `check` changes nothing.
    void stopEverywhere(const QStringList &args, const QString &table, const QStringList &fields, int spread)
    {
        copyFiles(base, pristine);
        const QStringList before = tableState(pristine, table, fields);
        copyFiles(pristine, work);
        const CliRun whole = cli(work, args);
        ASSERT_EQ(whole.exitCode, 0) << whole.err.toStdString();
        const QStringList after = tableState(work, table, fields);
        ASSERT_NE(after, before);
        ASSERT_TRUE(after.filter(u"NIE KAŻDY"_qs).isEmpty()) << after.join(u'\n').toStdString();

        const int total = writesOf(args);
        int sawBefore = 0, sawAfter = 0;
        for (const int n : stops(total, spread)) {
            copyFiles(pristine, work);
            ASSERT_EQ(cli(work, args, n).exitCode, data::kTestExitCode) << "write " << n;
            const CliRun check = cli(work, {u"check"_qs});
            EXPECT_EQ(check.exitCode, 0) << "write " << n << ": " << check.err.toStdString();
            const QStringList got = tableState(work, table, fields);
            if (got == before)
                ++sawBefore;
            else if (got == after)
                ++sawAfter;
            else
                ADD_FAILURE() << "write " << n << " of " << total << ": neither before nor after\n"
                              << check.out.toStdString();
            const CliRun again = cli(work, {u"check"_qs});
            EXPECT_EQ(again.exitCode, 0);
            EXPECT_FALSE(again.out.contains(u"wycofana"_qs) || again.out.contains(u"przebudowano"_qs))
                << "write " << n << ": " << again.out.toStdString();
            EXPECT_EQ(tableState(work, table, fields), got) << "write " << n;
        }
        EXPECT_GT(sawBefore, 0);
        EXPECT_GT(sawAfter, 0);
        // Run again after a stop, the whole thing lands once.
        copyFiles(pristine, work);
        cli(work, args, total / 2);
        ASSERT_EQ(cli(work, args).exitCode, 0);
        EXPECT_EQ(tableState(work, table, fields), after);
    }
};

const QStringList kProductFields{u"NAZWA"_qs, u"STAWKA"_qs, u"CENAN"_qs, u"CENABR"_qs};
const QStringList kCustomerFields{u"SKROT"_qs, u"NAZWA"_qs, u"NIP"_qs, u"KODMIEJSC"_qs};

TEST_F(CrashTest, AProductImportStoppedAtAnyWriteImportsEveryRowOrNone)
{
    ASSERT_EQ(cli(base, {u"import-products"_qs, writeFile(tmp.filePath(u"a.csv"_qs), priceList("Stary", 30))}).exitCode,
              0);
    const QString file = writeFile(tmp.filePath(u"cennik.csv"_qs), priceList("Nowy", 300));
    stopEverywhere({u"import-products"_qs, file}, u"TOWARY"_qs, kProductFields, 24);
}

TEST_F(CrashTest, ACustomerUpdateStoppedAtAnyWriteChangesEveryCustomerOrNone)
{
    QByteArray seed = "SKROT;NAZWA;NIP\n", update = "SKROT;NAZWA;KODMIEJSC\n";
    for (int i = 0; i < 120; ++i) {
        seed += "K" + QByteArray::number(i) + ";Firma " + QByteArray::number(i) + ";526-025-02-74\n";
        // Every other customer changes its name (in place), and new ones are added.
        update +=
            (i % 2 ? "K" : "N") + QByteArray::number(i) + ";Nowa nazwa " + QByteArray::number(i) + ";00-001 Warszawa\n";
    }
    ASSERT_EQ(cli(base, {u"import-customers"_qs, writeFile(tmp.filePath(u"a.csv"_qs), seed)}).exitCode, 0);
    const QString file = writeFile(tmp.filePath(u"zmiany.csv"_qs), update);
    stopEverywhere({u"import-customers"_qs, file, u"--update"_qs}, u"KONTRAH"_qs, kCustomerFields, 20);
}

TEST_F(CrashTest, AnUpgradeStoppedAtAnyWriteIsFinishedOrUndoneNeverTakenAsDone)
{
    QByteArray seed = "SKROT;NAZWA;NIP\n";
    for (int i = 0; i < 600; ++i)
        seed += "K" + QByteArray::number(i) + ";Firma " + QByteArray::number(i) + ";" + QByteArray::number(i) + "\n";
    ASSERT_EQ(cli(base, {u"import-customers"_qs, writeFile(tmp.filePath(u"a.csv"_qs), seed)}).exitCode, 0);
    QFile table(base + u"/KONTRAH.dbf"_qs);
    ASSERT_TRUE(table.open(QIODevice::ReadOnly));
    const QByteArray original = table.readAll();
    table.close();
    const QStringList records = tableState(base, u"KONTRAH"_qs, kCustomerFields).filter(u"|"_qs);

    // The next version's dictionary adds a field to the customers.
    auto rows = data::readDictionarySource(QStringLiteral(NORVATA_SOURCE_DIR "/dist/pliki.txt"));
    rows.push_back({u"KONTRAH"_qs, u"REGON"_qs, 'C', 14, 0});
    data::writeDictionary(base + u"/PLIKI.dbf"_qs, rows);
    copyFiles(base, pristine);

    const int total = writesOf({u"check"_qs});
    int finished = 0, undone = 0;
    for (const int n : stops(total, 16)) {
        copyFiles(pristine, work);
        ASSERT_EQ(cli(work, {u"check"_qs}, n).exitCode, data::kTestExitCode) << "write " << n;
        {
            // The table file alone (its index may be the one thing a stop left unfinished).
            const auto file = data::DbfFile::open(work + u"/KONTRAH.dbf"_qs, false);
            const auto &f = file->fields();
            (std::any_of(f.begin(), f.end(), [](const data::FieldDesc &d) { return d.name == "REGON"; }) ? finished
                                                                                                         : undone)++;
        }
        // The next start finishes the work whatever was left: every record, with the new field.
        const CliRun check = cli(work, {u"check"_qs});
        EXPECT_EQ(check.exitCode, 0) << "write " << n << ": " << check.err.toStdString();
        const QStringList state = tableState(work, u"KONTRAH"_qs, kCustomerFields);
        EXPECT_EQ(state.filter(u"|"_qs), records) << "write " << n;
        EXPECT_TRUE(state.filter(u"NIE KAŻDY"_qs).isEmpty()) << "write " << n;
        {
            data::Engine engine(u"norvata"_qs, work);
            data::Table t(engine, u"KONTRAH"_qs);
            t.open();
            EXPECT_GT(t.fieldNum(u"REGON"_qs), 0) << "write " << n;
        }
        QFile old(work + u"/KONTRAH_old.dbf"_qs);
        ASSERT_TRUE(old.open(QIODevice::ReadOnly)) << "write " << n;
        EXPECT_TRUE(old.readAll() == original) << "write " << n << ": the old copy is not the table as it was";
        const CliRun again = cli(work, {u"check"_qs});
        EXPECT_FALSE(again.out.contains(u"przebudowano"_qs)) << "write " << n << ": " << again.out.toStdString();
    }
    EXPECT_GT(finished, 0);
    EXPECT_GT(undone, 0);
}

TEST_F(CrashTest, TwoImportsAtOnceEachLandWholeOrOneIsToldWhy)
{
    const QString a = writeFile(tmp.filePath(u"a.csv"_qs), priceList("Alfa", 150));
    const QString b = writeFile(tmp.filePath(u"b.csv"_qs), priceList("Beta", 150));
    int landed = 0;
    for (int round = 0; round < 20; ++round) {
        copyFiles(base, work);
        QProcess first, second;
        for (QProcess *p : {&first, &second})
            p->setProgram(QStringLiteral(NORVATA_PROGRAM_DIR "/norvata-cli"));
        first.setArguments({u"--data"_qs, work, u"import-products"_qs, a});
        second.setArguments({u"--data"_qs, work, u"import-products"_qs, b});
        first.start();
        second.start();
        ASSERT_TRUE(first.waitForFinished(60000) && second.waitForFinished(60000));
        int rows = 0;
        for (QProcess *p : {&first, &second}) {
            const QString err = QString::fromUtf8(p->readAllStandardError());
            if (p->exitCode() == 0) {
                rows += 150;
                ++landed;
            } else {
                EXPECT_TRUE(err.contains(u"Dane są używane przez inny proces programu Norvata"_qs))
                    << err.toStdString();
            }
        }
        const QStringList state = tableState(work, u"TOWARY"_qs, kProductFields);
        EXPECT_EQ(state.filter(u"|"_qs).size(), rows) << "round " << round;
        EXPECT_EQ(state.filter(u"Alfa towar 7|"_qs).size() + state.filter(u"Beta towar 7|"_qs).size(), rows / 150)
            << "round " << round;
        EXPECT_TRUE(state.filter(u"NIE KAŻDY"_qs).isEmpty()) << "round " << round;
    }
    EXPECT_GT(landed, 20);
}

TEST_F(CrashTest, TheProgramsStartUndoesAStoppedImportAndSaysSoOnce)
{
    const QString file = writeFile(tmp.filePath(u"cennik.csv"_qs), priceList("Nowy", 200));
    const QStringList before = tableState(base, u"TOWARY"_qs, kProductFields);
    ASSERT_EQ(cli(base, {u"import-products"_qs, file}, 400).exitCode, data::kTestExitCode);
    {
        ScriptedPrompt prompt;
        TDM dm(base, prompt);
        EXPECT_TRUE(dm.openTables());
        ASSERT_EQ(prompt.shown.size(), 1);
        EXPECT_EQ(prompt.shown[0].icon, Prompt::Icon::Information);
        EXPECT_TRUE(prompt.shown[0].text.startsWith(
            u"Przerwana zmiana danych („import towarów z pliku cennik.csv”) została wycofana.\r\nTOWARY: usunięto "
            "dopisane rekordy: "_qs))
            << prompt.shown[0].text.toStdString();
    }
    EXPECT_EQ(tableState(base, u"TOWARY"_qs, kProductFields), before);
    ScriptedPrompt prompt;
    TDM dm(base, prompt);
    EXPECT_TRUE(dm.openTables());
    EXPECT_TRUE(prompt.shown.isEmpty());
}

TEST_F(CrashTest, CheckNamesATableItCanOnlyReadAndAWriteSaysWhy)
{
    ASSERT_EQ(cli(base, {u"import-customers"_qs, writeFile(tmp.filePath(u"a.csv"_qs), "SKROT\nA\nB\nC\n")}).exitCode,
              0);
    QFile table(base + u"/KONTRAH.dbf"_qs);
    ASSERT_TRUE(table.resize(table.size() - 5)); // the end mark and the last record's last bytes gone
    const CliRun check = cli(base, {u"check"_qs});
    EXPECT_EQ(check.exitCode, 1);
    EXPECT_TRUE(check.out.contains(u"Tabela KONTRAH jest uszkodzona i została otwarta tylko do odczytu: "_qs))
        << check.out.toStdString();
    EXPECT_TRUE(check.out.contains(u"ostatni rekord jest ucięty"_qs)) << check.out.toStdString();
    ASSERT_TRUE(table.open(QIODevice::ReadOnly));
    const QByteArray damaged = table.readAll();
    table.close();
    const CliRun write = cli(base, {u"import-customers"_qs, writeFile(tmp.filePath(u"b.csv"_qs), "SKROT\nD\n")});
    EXPECT_EQ(write.exitCode, 1);
    EXPECT_TRUE(write.err.contains(u"tabela jest uszkodzona (nagłówek podaje 3 rekordów, a plik mieści 2; ostatni "
                                   "rekord jest ucięty), zapis wstrzymany"_qs))
        << write.err.toStdString();
    table.open(QIODevice::ReadOnly);
    EXPECT_TRUE(table.readAll() == damaged); // nothing written over what could not be read
}

} // namespace
