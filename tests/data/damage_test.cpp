// Damaged files and other programs: what the engine reads, reports and refuses.
#include "data/dbffile.h"
#include "data/engine.h"
#include "data/engineerror.h"
#include "data/table.h"

#include "datatestutil.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>
#include <iostream>
#include <string>

using namespace data;
using datatest::OtherProgram;

namespace {

// The test binary doubles as the "other program": started with NORVATA_HOLD_TABLE it opens that table
// (NORVATA_HOLD_MODE exclusive, shared or append:N), says READY or FAILED, and holds it until stdin closes.
int otherProgram()
{
    const QString path = qEnvironmentVariable("NORVATA_HOLD_TABLE");
    const QString mode = qEnvironmentVariable("NORVATA_HOLD_MODE");
    Engine engine;
    Table t(engine, path);
    t.setExclusive(mode == u"exclusive");
    try {
        t.open();
        if (mode.startsWith(u"append:")) {
            std::cout << "READY" << std::endl;
            std::string go;
            std::getline(std::cin, go);
            for (int i = 0, n = mode.mid(7).toInt(); i < n; ++i) {
                t.append();
                t.field(QStringLiteral("SKROT")).setString(QStringLiteral("CHILD%1").arg(i));
                t.post();
            }
            std::cout << "DONE" << std::endl;
            return 0;
        }
        std::cout << "READY" << std::endl;
    } catch (const EngineError &e) {
        std::cout << "FAILED " << e.message().toStdString() << std::endl;
    }
    std::string line;
    while (std::getline(std::cin, line)) {
    }
    return 0;
}

const bool kIsOtherProgram = [] {
    if (qEnvironmentVariableIsSet("NORVATA_HOLD_TABLE"))
        std::_Exit(otherProgram());
    return false;
}();

class OtherProgramTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        path = dir.filePath(QStringLiteral("KONTRAH.dbf"));
        datatest::create(path, {{QStringLiteral("SKROT"), 'C', 20, 0}});
    }
    QString openError(bool exclusive)
    {
        Table t(engine, path);
        t.setExclusive(exclusive);
        try {
            t.open();
            return QString();
        } catch (const EngineError &e) {
            return e.message();
        }
    }
    QTemporaryDir dir;
    QString path;
    Engine engine;
};

TEST_F(OtherProgramTest, ExclusiveOpenExcludesOtherProcesses)
{
    {
        OtherProgram other(path, QStringLiteral("exclusive"));
        ASSERT_EQ(other.answer(), QStringLiteral("READY"));
        EXPECT_TRUE(openError(false).contains(QStringLiteral("na wyłączność"))) << openError(false).toStdString();
        EXPECT_FALSE(openError(true).isEmpty());
    }
    EXPECT_TRUE(openError(true).isEmpty()); // released when the other program ends
    {
        OtherProgram other(path, QStringLiteral("shared"));
        ASSERT_EQ(other.answer(), QStringLiteral("READY"));
        EXPECT_FALSE(openError(true).isEmpty());
        EXPECT_TRUE(openError(false).isEmpty());
    }
    Table mine(engine, path);
    mine.setExclusive(true);
    mine.open();
    OtherProgram other(path, QStringLiteral("shared"));
    EXPECT_TRUE(other.answer().startsWith(QStringLiteral("FAILED")));
}

TEST_F(OtherProgramTest, ConcurrentAppendsLoseNoRecord)
{
    constexpr int kEach = 300;
    OtherProgram other(path, QStringLiteral("append:%1").arg(kEach));
    ASSERT_EQ(other.answer(), QStringLiteral("READY"));
    Table t(engine, path);
    t.open();
    other.say("go");
    for (int i = 0; i < kEach; ++i) {
        t.append();
        t.field(QStringLiteral("SKROT")).setString(QStringLiteral("PARENT%1").arg(i));
        t.post();
    }
    ASSERT_EQ(other.answer(), QStringLiteral("DONE"));
    t.first();
    EXPECT_EQ(t.queryRecCount(), 2u * kEach);
    QSet<QString> seen;
    for (t.first(); !t.eof(); t.next())
        seen.insert(t.field(QStringLiteral("SKROT")).asString());
    EXPECT_EQ(seen.size(), 2 * kEach);
}

struct DamageCase {
    const char *name;
    // Breaks the healthy bytes of a three-record table (record length 11, header 98, memo pointers at 1+10).
    std::function<void(QByteArray &dbf, QByteArray &fpt)> breakIt;
    bool opens;
    std::uint32_t readable; // records that can still be read
    const char *messagePart;
    bool refusesWrites = true; // false where the damage is confined to one memo, which a write never reuses
};

class DamagedFile : public ::testing::TestWithParam<DamageCase> {};

TEST_P(DamagedFile, IsReportedNotCrashedOnAndNeverWrittenOver)
{
    const DamageCase &c = GetParam();
    QTemporaryDir dir;
    const QString dbfPath = dir.filePath(QStringLiteral("T.dbf"));
    const QString fptPath = dir.filePath(QStringLiteral("T.fpt"));
    datatest::create(dbfPath, {{QStringLiteral("A"), 'C', 10, 0}, {QStringLiteral("M"), 'M', 0, 0}});
    Engine engine(QStringLiteral("norvata"), dir.path());
    {
        Table t(engine, QStringLiteral("T"));
        t.open();
        for (const char *v : {"one", "two", "three"}) {
            t.append();
            t.field(QStringLiteral("A")).setString(QString::fromLatin1(v));
            t.putBlob(QStringLiteral("M"), QByteArray(v).repeated(30));
            t.post();
        }
    }
    QByteArray dbf = datatest::readAll(dbfPath), fpt = datatest::readAll(fptPath);
    c.breakIt(dbf, fpt);
    datatest::writeAll(dbfPath, dbf);
    if (fpt.isNull())
        QFile::remove(fptPath);
    else
        datatest::writeAll(fptPath, fpt);

    Table t(engine, QStringLiteral("T"));
    QString message;
    try {
        t.open();
        message = t.damage().join(u'\n');
        EXPECT_EQ(t.recCount(), c.readable);
        for (t.first(); !t.eof(); t.next()) {
            t.field(QStringLiteral("A")).asString();
            try {
                t.blob(QStringLiteral("M"));
            } catch (const EngineError &e) {
                message += u'\n' + e.message();
            }
        }
        if (c.refusesWrites) {
            EXPECT_THROW(t.append(), EngineError) << "a damaged table must refuse writes";
        } else {
            // A new memo for the damaged record goes to the end: the unreadable blocks stay as they were.
            t.goTo(1);
            t.edit();
            t.putBlob(QStringLiteral("M"), QByteArray("nowe"));
            t.post();
            EXPECT_EQ(t.blob(QStringLiteral("M")), QByteArray("nowe"));
            // Only the next-free pointer at the front of the header moves.
            EXPECT_EQ(datatest::readAll(fptPath).mid(4, fpt.size() - 4), fpt.mid(4)) << c.name;
        }
        t.close();
    } catch (const EngineError &e) {
        message = e.message();
    }
    EXPECT_EQ(t.isOpen(), false);
    EXPECT_TRUE(message.contains(QString::fromUtf8(c.messagePart))) << c.name << ": " << message.toStdString();
    if (!c.opens) {
        EXPECT_TRUE(message.contains(QStringLiteral("T.dbf"))) << c.name << ": " << message.toStdString();
    }
    if (c.refusesWrites) {
        EXPECT_EQ(datatest::readAll(dbfPath), dbf) << c.name;
        EXPECT_EQ(datatest::readAll(fptPath), fpt) << c.name;
    }
}

constexpr int kHeader = 32 + 2 * 32 + 1;
constexpr int kRecord = 1 + 10 + 10;

INSTANTIATE_TEST_SUITE_P(
    Cases, DamagedFile,
    ::testing::Values(
        DamageCase{"truncated last record", [](QByteArray &d, QByteArray &) { d.truncate(kHeader + 2 * kRecord + 5); },
                   true, 2, "ucięty"},
        DamageCase{"count larger than the file", [](QByteArray &d, QByteArray &) { d[4] = char(100); }, true, 3,
                   "podaje 100"},
        DamageCase{"memo pointer past the memo file",
                   [](QByteArray &d, QByteArray &) { d.replace(kHeader + 11, 10, "    999999"); }, true, 3, "T.fpt",
                   false},
        DamageCase{"memo block claiming more than the file",
                   [](QByteArray &, QByteArray &f) { f.replace(512 + 4, 4, QByteArray("\x7f\0\0\0", 4)); }, true, 3,
                   "poza plik", false},
        DamageCase{"memo file missing", [](QByteArray &, QByteArray &f) { f = QByteArray(); }, true, 3,
                   "brak pliku memo"},
        DamageCase{"header cut short", [](QByteArray &d, QByteArray &) { d.truncate(20); }, false, 0, "za krótki"},
        DamageCase{"unknown version byte", [](QByteArray &d, QByteArray &) { d[0] = char(0x7B); }, false, 0, "0x7b"},
        DamageCase{"field list longer than the record", [](QByteArray &d, QByteArray &) { d[10] = char(5); }, false, 0,
                   "nie mieści się"},
        // Fields whose type fixes their size, described narrower: a reader would take bytes past the field.
        DamageCase{"date narrower than eight", [](QByteArray &d, QByteArray &) { d[32 + 11] = 'D', d[32 + 16] = 4; },
                   false, 0, "pole A typu D ma szerokość 4, a musi mieć 8"},
        DamageCase{"time narrower than eight", [](QByteArray &d, QByteArray &) { d[32 + 11] = 'T', d[32 + 16] = 7; },
                   false, 0, "typu T ma szerokość 7"},
        DamageCase{"currency narrower than eight",
                   [](QByteArray &d, QByteArray &) { d[32 + 11] = 'Y', d[32 + 16] = 1; }, false, 0,
                   "typu Y ma szerokość 1"},
        DamageCase{"double narrower than eight", [](QByteArray &d, QByteArray &) { d[32 + 11] = 'B', d[32 + 16] = 6; },
                   false, 0, "typu B ma szerokość 6"},
        DamageCase{"integer narrower than four", [](QByteArray &d, QByteArray &) { d[32 + 11] = 'I', d[32 + 16] = 3; },
                   false, 0, "typu I ma szerokość 3, a musi mieć 4"}),
    [](const auto &info) {
        std::string n = info.param.name;
        for (char &ch : n)
            if (!std::isalnum(static_cast<unsigned char>(ch)))
                ch = '_';
        return n;
    });

} // namespace
