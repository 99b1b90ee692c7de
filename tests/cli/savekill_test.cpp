// Saving from real processes: one stopped at any write leaves, at the next opening, the document before or
// after, never between; two saving at once lose nothing and leave every index whole.
#include "app/appcontext.h"
#include "clirunner.h"
#include "data/datamodule.h"
#include "data/fileio.h"
#include "support/datadir.h"
#include "support/registerstate.h"
#include "support/scriptedprompt.h"

#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <set>

void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

QByteArray invoice(const QString &numer, int lines)
{
    QByteArray items;
    for (int i = 0; i < lines; ++i)
        items += QStringLiteral(R"(%1{"nazwa": "%2 pozycja %3", "stawka": "23", "ilosc": %3, "cena": "12.30"})")
                     .arg(i ? u", "_qs : QString(), numer)
                     .arg(i + 1)
                     .toUtf8();
    return QStringLiteral(R"({"numer": "%1", "kontrahent": "ABC", "data_faktury": "2018-02-13",
                              "data_sprzedazy": "2018-02-13", "brutto": true, "pozycje": [)")
               .arg(numer)
               .toUtf8() +
           items + "]}";
}

QProcess *startImport(const QString &dir, const QString &numer, int lines, bool replace,
                      const QString &stopAfterWrites = {})
{
    auto *p = new QProcess;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (!stopAfterWrites.isEmpty())
        env.insert(u"NORVATA_TEST_EXIT_AFTER_WRITES"_qs, stopAfterWrites);
    p->setProcessEnvironment(env);
    QStringList args{u"--data"_qs, dir, u"import-invoice"_qs, u"-"_qs};
    if (replace)
        args << u"--replace"_qs;
    p->start(QStringLiteral(NORVATA_PROGRAM_DIR "/norvata-cli"), args);
    p->waitForStarted();
    p->write(invoice(numer, lines));
    p->closeWriteChannel();
    return p;
}

class SaveProcessTest : public ::testing::Test {
protected:
    QTemporaryDir base;

    void SetUp() override
    {
        ASSERT_TRUE(installDictionary(base.path()));
        QFile csv(base.filePath(u"k.csv"_qs));
        ASSERT_TRUE(csv.open(QIODevice::WriteOnly));
        csv.write("SKROT;NAZWA\nABC;ABC Sp. z o.o.\n");
        csv.close();
        ASSERT_EQ(runCli({u"--data"_qs, base.path(), u"import-customers"_qs, csv.fileName()}).exitCode, 0);
        csv.remove();
        for (const auto &[numer, lines] : {std::pair{u"0001/2018"_qs, 2}, {u"0002/2018"_qs, 1}})
            ASSERT_EQ(finish(startImport(base.path(), numer, lines, false)), 0);
    }
    static int finish(QProcess *p)
    {
        p->waitForFinished(60000);
        const int code = p->exitStatus() == QProcess::NormalExit ? p->exitCode() : -1;
        delete p;
        return code;
    }
    // The next opening, as the program's start does it: a stopped change is undone.
    static void reopen(const QString &dir)
    {
        ScriptedPrompt prompt;
        AppContext ctx(dir, prompt);
        EXPECT_TRUE(ctx.dm().openTables());
    }
};

TEST_F(SaveProcessTest, AProcessStoppedAtAnyWriteLeavesTheOldOrTheNewDocument)
{
    const QStringList before = registerState(base.path());
    for (const auto &[numer, replace] : {std::pair{u"0003/2018"_qs, false}, {u"0001/2018"_qs, true}}) {
        QStringList after;
        {
            QTemporaryDir clean;
            copyDirectory(base.path(), clean.path());
            ASSERT_EQ(finish(startImport(clean.path(), numer, 3, replace)), 0);
            reopen(clean.path());
            after = registerState(clean.path());
        }
        bool sawBefore = false, sawAfter = false;
        for (int n = 1;; ++n) {
            QTemporaryDir dir;
            copyDirectory(base.path(), dir.path());
            const int code = finish(startImport(dir.path(), numer, 3, replace, QString::number(n)));
            reopen(dir.path());
            const QStringList state = registerState(dir.path());
            if (code == 0) {
                EXPECT_EQ(state, after) << numer.toStdString();
                break;
            }
            ASSERT_EQ(code, data::kTestExitCode) << n;
            EXPECT_TRUE(state == before || state == after) << numer.toStdString() << " stopped at write " << n;
            sawBefore = sawBefore || state == before;
            sawAfter = sawAfter || state == after;
            ASSERT_LT(n, 400);
        }
        EXPECT_TRUE(sawBefore) << numer.toStdString();
    }
}

TEST_F(SaveProcessTest, TwoProcessesSavingAtOnceLoseNothing)
{
    int saved = 0;
    for (int round = 0; round < 20; ++round) {
        QProcess *a = startImport(base.path(), QStringLiteral("A/%1").arg(round), 1 + round % 4, false);
        QProcess *b = startImport(base.path(), QStringLiteral("B/%1").arg(round), 1 + round % 3, false);
        for (QProcess *p : {a, b}) {
            p->waitForFinished(60000);
            const QString err = QString::fromUtf8(p->readAllStandardError());
            if (p->exitCode() == 0)
                ++saved;
            else // the only way to lose a save: told so, with the reason
                EXPECT_TRUE(err.contains(u"Dane są używane przez inny proces programu Norvata"_qs))
                    << err.toStdString();
            delete p;
        }
    }
    EXPECT_GT(saved, 20);

    // Every header once with all its lines; every tag of both tables walks every visible record once.
    data::Engine engine(u"norvata"_qs, base.path());
    data::Table headers(engine, u"REJESTR"_qs), lines(engine, u"POZYCJEFAK"_qs);
    headers.open();
    lines.open();
    std::set<QString> numbers;
    int expectedLines = 0;
    for (headers.first(); !headers.eof(); headers.next()) {
        const QString numer = headers.field(u"NUMER"_qs).asString();
        EXPECT_TRUE(numbers.insert(numer).second) << numer.toStdString();
        if (numer.contains(u'/') && !numer.endsWith(u"2018"_qs)) {
            const int round = numer.section(u'/', 1).toInt();
            expectedLines += 1 + round % (numer.startsWith(u'A') ? 4 : 3);
        }
    }
    EXPECT_EQ(int(numbers.size()), saved + 2);
    int lineCount = 0;
    for (lines.first(); !lines.eof(); lines.next())
        lineCount += lines.field(u"NUMER"_qs).asString().endsWith(u"2018"_qs) ? 0 : 1;
    EXPECT_EQ(lineCount, expectedLines);
    for (data::Table *t : {&headers, &lines}) {
        t->setOrder(0);
        std::multiset<std::uint32_t> natural;
        for (t->first(); !t->eof(); t->next())
            natural.insert(t->recNo());
        for (int tag = 1; tag <= t->tagCount(); ++tag) {
            t->setOrder(tag);
            std::multiset<std::uint32_t> walked;
            for (t->first(); !t->eof(); t->next())
                walked.insert(t->recNo());
            EXPECT_EQ(walked, natural) << t->tableName().toStdString() << ' ' << t->tagName(tag).toStdString();
        }
    }
}

} // namespace
