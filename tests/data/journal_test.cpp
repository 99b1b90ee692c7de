#include "data/cdxindex.h"
#include "data/engine.h"
#include "data/fileio.h"
#include "data/journal.h"
#include "data/table.h"
#include "data/writelock.h"
#include "datatestutil.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <iostream>
#include <stdexcept>
#include <string>

using namespace data;

namespace {

// A customer table with a memo and two tags, as the register's tables are: records, memos and keys all move.
void makeTable(const QString &dir)
{
    datatest::create(
        dir + u"/KONTRAH.dbf"_qs,
        {{u"SKROT"_qs, 'C', 10, 0}, {u"NAZWA"_qs, 'C', 30, 0}, {u"KWOTA"_qs, 'N', 10, 2}, {u"NOTATKA"_qs, 'M', 10, 0}});
    Engine engine(u"norvata"_qs, dir);
    Table t(engine, u"KONTRAH"_qs);
    t.setExclusive(true);
    t.open();
    indexTags(t, {}, {{u"SKROT"_qs, u"SKROT"_qs, false}, {u"NAZWA"_qs, u"UPPER(NAZWA)"_qs, true}});
    const char *names[] = {"Zenon", "Adam", "Marek", "Ewa", "Bogdan"};
    for (int i = 0; i < 5; ++i) {
        t.append();
        t.field(u"SKROT"_qs).setString(QStringLiteral("K%1").arg(5 - i));
        t.field(u"NAZWA"_qs).setString(QString::fromLatin1(names[i]));
        t.field(u"KWOTA"_qs).setInteger(i * 10);
        if (i % 2 == 0)
            t.putBlob(u"NOTATKA"_qs, QByteArray("notatka ") + names[i]);
        t.post();
    }
}

struct Stop : std::runtime_error {
    Stop() : std::runtime_error("stop") {}
};

// The change the tests make: what saving a document over an older one does (records deleted and replaced in
// place, new ones appended and then edited, memos written). Before step `stopAt` it fails.
void script(Table &t, int stopAt = 1000)
{
    int step = 0;
    auto at = [&] {
        if (++step == stopAt)
            throw Stop();
    };
    at();
    t.goTo(2);
    t.deleteRecord();
    at();
    t.goTo(3);
    t.edit();
    t.field(u"SKROT"_qs).setString(u"ZMIENIONY"_qs);
    t.putBlob(u"NOTATKA"_qs, QByteArray("notatka dłuższa niż wszystkie poprzednie, w nowych blokach"));
    t.post();
    at();
    t.append();
    t.field(u"SKROT"_qs).setString(u"NOWY1"_qs);
    t.field(u"NAZWA"_qs).setString(u"Nowak"_qs);
    t.post();
    const std::uint32_t first = t.recNo();
    at();
    t.append();
    t.field(u"SKROT"_qs).setString(u"NOWY2"_qs);
    t.field(u"NAZWA"_qs).setString(u"Kowalski"_qs);
    t.putBlob(u"NOTATKA"_qs, QByteArray("nowa notatka"));
    t.post();
    at();
    t.goTo(first);
    t.edit();
    t.field(u"KWOTA"_qs).setString(u"12.50"_qs);
    t.field(u"NAZWA"_qs).setString(u"Abacki"_qs);
    t.post();
    at();
    t.goTo(1);
    t.edit();
    t.field(u"NAZWA"_qs).setString(u"Żak"_qs);
    t.post();
    at();
    t.append();
    t.field(u"SKROT"_qs).setString(u"NOWY3"_qs);
    t.field(u"NAZWA"_qs).setString(u"Ostatni w"_qs); // left in insert state by a failure after this step
    at();
    t.post();
    at();
}

// Every record (deleted ones too, memos read) and the walk of every tag, by a fresh reader.
QStringList state(const QString &dir)
{
    Engine engine(u"norvata"_qs, dir);
    engine.setDeleted(false);
    Table t(engine, u"KONTRAH"_qs);
    t.open();
    QStringList out;
    for (t.first(); !t.eof(); t.next())
        out << QStringLiteral("%1%2|%3|%4|%5")
                   .arg(QChar(t.isDeleted() ? u'*' : u' '))
                   .arg(t.field(u"SKROT"_qs).asString(), t.field(u"NAZWA"_qs).asString(),
                        t.field(u"KWOTA"_qs).asString(), QString::fromUtf8(t.blob(u"NOTATKA"_qs)));
    for (int tag = 1; tag <= t.tagCount(); ++tag) {
        t.setOrder(tag);
        QStringList walk;
        for (t.first(); !t.eof(); t.next())
            walk << QString::number(t.recNo());
        out << t.tagName(tag) + u": "_qs + walk.join(u',');
    }
    return out;
}

QByteArray bytesOf(const QString &dir, const char *file)
{
    return datatest::readAll(dir + u'/' + QString::fromLatin1(file));
}

// The test binary doubles as the process that writes: started with NORVATA_JOURNAL_CHILD it runs the change in
// that directory and commits it ("script"), or begins one, appends, says READY and commits when told ("hold").
int journalChild()
{
    const QString dir = qEnvironmentVariable("NORVATA_JOURNAL_CHILD");
    Engine engine(u"norvata"_qs, dir);
    Table t(engine, u"KONTRAH"_qs);
    try {
        t.open();
        Change change(u"zapis testowy"_qs, {&t});
        if (qEnvironmentVariable("NORVATA_JOURNAL_MODE") == u"hold") {
            for (int i = 0; i < 5; ++i) {
                t.append();
                t.field(u"SKROT"_qs).setString(QStringLiteral("INNY%1").arg(i));
                t.post();
            }
            std::cout << "READY" << std::endl;
            std::string line;
            std::getline(std::cin, line);
        } else {
            script(t);
        }
        change.commit();
        std::cout << "DONE" << std::endl;
    } catch (const EngineError &e) {
        std::cout << "FAILED " << e.message().toStdString() << std::endl;
        return 1;
    }
    std::string line;
    while (std::getline(std::cin, line)) {
    }
    return 0;
}

const bool kIsJournalChild = [] {
    if (qEnvironmentVariableIsSet("NORVATA_JOURNAL_CHILD"))
        std::_Exit(journalChild());
    return false;
}();

class JournalTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    void SetUp() override { makeTable(dir.path()); }

    // Runs the child on `path`; with `exitAfter` it stops after that many writes. Returns its exit code.
    static int runChild(const QString &path, int exitAfter)
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"NORVATA_JOURNAL_CHILD"_qs, path);
        env.insert(u"NORVATA_JOURNAL_MODE"_qs, u"script"_qs);
        if (exitAfter > 0)
            env.insert(u"NORVATA_TEST_EXIT_AFTER_WRITES"_qs, QString::number(exitAfter));
        p.setProcessEnvironment(env);
        p.start(QCoreApplication::applicationFilePath(), {});
        p.closeWriteChannel();
        p.waitForFinished(30000);
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    }
};

TEST_F(JournalTest, AFailureAtAnyStepLeavesFilesAndIndexesExactlyAsBefore)
{
    const QStringList before = state(dir.path());
    const QByteArray dbf = bytesOf(dir.path(), "KONTRAH.dbf"), fpt = bytesOf(dir.path(), "KONTRAH.fpt");
    for (int stopAt = 1; stopAt <= 9; ++stopAt) {
        {
            Engine engine(u"norvata"_qs, dir.path());
            Table t(engine, u"KONTRAH"_qs);
            t.open();
            t.setOrder(u"NAZWA"_qs);
            try {
                Change change(u"zapis testowy"_qs, {&t});
                script(t, stopAt);
                ADD_FAILURE() << "no failure at step " << stopAt;
            } catch (const Stop &) {
            }
            // The handle dropped what it was typing: nothing the failed change began is posted later.
            EXPECT_EQ(t.state(), Table::State::Browse) << stopAt;
            t.first();
            t.close();
        }
        EXPECT_EQ(bytesOf(dir.path(), "KONTRAH.dbf"), dbf) << "step " << stopAt;
        EXPECT_EQ(bytesOf(dir.path(), "KONTRAH.fpt"), fpt) << "step " << stopAt;
        EXPECT_EQ(state(dir.path()), before) << "step " << stopAt;
        EXPECT_EQ(QFileInfo(dir.filePath(u"norvata.jrn"_qs)).size(), 0);
    }
}

TEST_F(JournalTest, ACommittedChangeIsWhatEveryReaderSees)
{
    {
        Engine engine(u"norvata"_qs, dir.path());
        Table t(engine, u"KONTRAH"_qs);
        t.open();
        Table other(engine, u"KONTRAH"_qs); // another handle of the same file sees the change as it runs
        other.open();
        Change change(u"zapis testowy"_qs, {&t});
        script(t);
        other.setOrder(u"SKROT"_qs);
        EXPECT_TRUE(other.seek(u"ZMIENIONY"_qs));
        change.commit();
        EXPECT_THROW(change.commit(), EngineError);
    }
    const QStringList after = state(dir.path());
    EXPECT_EQ(after,
              (QStringList{u" K5|Żak|0.00|notatka Zenon"_qs, u"*K4|Adam|10.00|"_qs,
                           u" ZMIENIONY|Marek|20.00|notatka dłuższa niż wszystkie poprzednie, w nowych blokach"_qs,
                           u" K2|Ewa|30.00|"_qs, u" K1|Bogdan|40.00|notatka Bogdan"_qs, u" NOWY1|Abacki|12.50|"_qs,
                           u" NOWY2|Kowalski||nowa notatka"_qs, u" NOWY3|Ostatni w||"_qs, u"SKROT: 5,4,2,1,6,7,8,3"_qs,
                           u"NAZWA: 1,8,3,7,4,5,2,6"_qs}));
}

TEST_F(JournalTest, AProcessKilledAtAnyWriteLeavesTheStateBeforeOrAfterOnceRecovered)
{
    const QString pristine = dir.filePath(u"pristine"_qs);
    QDir().mkpath(pristine);
    for (const char *f : {"KONTRAH.dbf", "KONTRAH.fpt", "kontrah.cdx"})
        QFile::copy(dir.filePath(QString::fromLatin1(f)), pristine + u'/' + QString::fromLatin1(f));
    const QStringList before = state(pristine);
    const QByteArray dbf = bytesOf(pristine, "KONTRAH.dbf"), fpt = bytesOf(pristine, "KONTRAH.fpt");
    // The state after, from a child that runs to the end.
    ASSERT_EQ(runChild(dir.path(), 0), 0);
    const QStringList after = state(dir.path());
    ASSERT_NE(after, before);

    int sawBefore = 0, sawAfter = 0;
    int n = 1;
    for (;; ++n) {
        const QString work = dir.filePath(QStringLiteral("run%1").arg(n));
        QDir().mkpath(work);
        for (const char *f : {"KONTRAH.dbf", "KONTRAH.fpt", "kontrah.cdx"})
            QFile::copy(pristine + u'/' + QString::fromLatin1(f), work + u'/' + QString::fromLatin1(f));
        const int code = runChild(work, n);
        ASSERT_TRUE(code == kTestExitCode || code == 0) << "write " << n << ": exit " << code;
        const QStringList notes = recoverDirectory(work);
        const QStringList got = state(work);
        if (got == before) {
            ++sawBefore;
            EXPECT_EQ(bytesOf(work, "KONTRAH.dbf"), dbf) << "write " << n;
            EXPECT_EQ(bytesOf(work, "KONTRAH.fpt"), fpt) << "write " << n;
        } else {
            ++sawAfter;
            EXPECT_EQ(got, after) << "write " << n << ": neither before nor after";
        }
        if (!notes.isEmpty()) {
            EXPECT_TRUE(notes.first().contains(u"„zapis testowy”"_qs)) << notes.first().toStdString();
        }
        // Recovery is done once: a second look changes nothing.
        EXPECT_TRUE(recoverDirectory(work).isEmpty()) << "write " << n;
        EXPECT_EQ(state(work), got) << "write " << n;
        QDir(work).removeRecursively();
        if (code == 0)
            break;
    }
    EXPECT_GT(n, 20); // the change is many writes long, and every one of them was a stopping point
    EXPECT_GT(sawBefore, 0);
    EXPECT_GT(sawAfter, 0);
}

TEST_F(JournalTest, AChangeTooLargeToHoldStillUndoesWhole)
{
    const QString path = dir.filePath(u"DUZA.dbf"_qs);
    datatest::create(path,
                     {{u"A"_qs, 'C', 254, 0}, {u"B"_qs, 'C', 254, 0}, {u"C"_qs, 'C', 254, 0}, {u"D"_qs, 'C', 254, 0}});
    Engine engine(u"norvata"_qs, dir.path());
    Table t(engine, u"DUZA"_qs);
    t.open();
    {
        Change fill(u"wypełnienie"_qs, {&t});
        for (int i = 0; i < 8300; ++i) { // over the eight megabytes a change holds before writing them out
            t.append();
            t.field(u"A"_qs).setString(QString::number(i));
            t.post();
        }
        fill.commit();
    }
    const QByteArray before = datatest::readAll(path);
    try {
        Change change(u"zmiana wszystkich"_qs, {&t});
        for (t.first(); !t.eof(); t.next()) {
            t.edit();
            t.field(u"B"_qs).setString(u"zmienione"_qs);
            t.post();
        }
        throw Stop();
    } catch (const Stop &) {
    }
    EXPECT_TRUE(datatest::readAll(path) == before);
    t.first();
    EXPECT_EQ(t.field(u"B"_qs).asString(), QString());
}

TEST_F(JournalTest, ASecondWriterWaitsIsRefusedByNameAndThenSeesTheOthersWork)
{
    Engine engine(u"norvata"_qs, dir.path());
    Table t(engine, u"KONTRAH"_qs);
    t.open();
    t.setOrder(u"SKROT"_qs);
    ASSERT_EQ(t.queryRecCount(), 5u); // this process has read the index before the other one writes

    QProcess other;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"NORVATA_JOURNAL_CHILD"_qs, dir.path());
    env.insert(u"NORVATA_JOURNAL_MODE"_qs, u"hold"_qs);
    other.setProcessEnvironment(env);
    other.start(QCoreApplication::applicationFilePath(), {});
    ASSERT_TRUE(other.waitForReadyRead(20000));
    ASSERT_EQ(QString::fromUtf8(other.readLine()).trimmed(), u"READY"_qs);

    qputenv("NORVATA_LOCK_WAIT_MS", "300");
    t.append();
    t.field(u"SKROT"_qs).setString(u"MOJ"_qs);
    try {
        t.post();
        ADD_FAILURE() << "written while another process writes";
    } catch (const EngineError &e) {
        EXPECT_EQ(e.message(), DirectoryLock::busyMessage());
    }
    EXPECT_EQ(t.state(), Table::State::Insert); // what was typed is kept for another try
    qunsetenv("NORVATA_LOCK_WAIT_MS");

    other.write("commit\n");
    ASSERT_TRUE(other.waitForReadyRead(20000));
    EXPECT_EQ(QString::fromUtf8(other.readLine()).trimmed(), u"DONE"_qs);
    t.post();

    QStringList keys;
    for (t.first(); !t.eof(); t.next())
        keys << t.field(u"SKROT"_qs).asString();
    EXPECT_EQ(keys, (QStringList{u"INNY0"_qs, u"INNY1"_qs, u"INNY2"_qs, u"INNY3"_qs, u"INNY4"_qs, u"K1"_qs, u"K2"_qs,
                                 u"K3"_qs, u"K4"_qs, u"K5"_qs, u"MOJ"_qs}));
    other.closeWriteChannel();
    other.waitForFinished(10000);
    t.close();
    EXPECT_EQ(state(dir.path()).filter(u"SKROT: "_qs).first().count(u','), 10); // one entry per record on disk
}

TEST_F(JournalTest, AChangeWithinAChangeIsPartOfItAndCannotFailAlone)
{
    const QByteArray dbf = bytesOf(dir.path(), "KONTRAH.dbf");
    Engine engine(u"norvata"_qs, dir.path());
    Table t(engine, u"KONTRAH"_qs);
    EXPECT_THROW(Change(u"x"_qs, {&t}), EngineError); // closed
    t.open();
    auto add = [&](const QString &skrot, bool commit) {
        Change part(u"część"_qs, {&t});
        t.append();
        t.field(u"SKROT"_qs).setString(skrot);
        t.post();
        if (commit)
            part.commit();
    };
    {
        Change whole(u"całość"_qs, {&t});
        add(u"A1"_qs, true);
        add(u"A2"_qs, true);
        whole.commit(); // the parts land with the whole
    }
    EXPECT_EQ(t.recCount(), 7u);
    const QByteArray afterParts = bytesOf(dir.path(), "KONTRAH.dbf");
    {
        Change whole(u"całość"_qs, {&t});
        add(u"B1"_qs, true);
        add(u"B2"_qs, false); // a part that failed: the whole cannot land without it
        EXPECT_THROW(whole.commit(), EngineError);
    }
    EXPECT_EQ(t.recCount(), 7u);
    EXPECT_EQ(bytesOf(dir.path(), "KONTRAH.dbf"), afterParts);
    EXPECT_NE(afterParts, dbf);

    QTemporaryDir elsewhere;
    makeTable(elsewhere.path());
    Engine engine2(u"norvata"_qs, elsewhere.path());
    Table foreign(engine2, u"KONTRAH"_qs);
    foreign.open();
    Change change(u"pierwsza"_qs, {&t});
    EXPECT_THROW(change.join(*foreign.file()), EngineError);
}

} // namespace
