#include "config/settings.h"
#include "core/paths.h"

#include <QDir>
#include <QFile>
#include <unistd.h>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeRaw(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

class SettingsTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString path() const { return dir.filePath(QStringLiteral("norvata.ini")); }
};

TEST_F(SettingsTest, MissingFileGivesEveryReaderItsDefault)
{
    Settings s(path());
    EXPECT_EQ(s.readString(u"frmMain"_qs, u"DomyslnaJm"_qs, u"szt."_qs), u"szt."_qs);
    EXPECT_EQ(s.readInteger(u"frmMain"_qs, u"NumerFaktury"_qs, 1), 1);
    EXPECT_TRUE(s.readFlag(u"frmMain"_qs, u"AutoNumeracja"_qs, true));
    EXPECT_FALSE(s.readFlag(u"frmMain"_qs, u"AutoNumeracja"_qs, false));
    EXPECT_FALSE(QFile::exists(path())); // reading alone never creates the file
}

TEST_F(SettingsTest, IntegerAndFlagRules)
{
    writeRaw(path(), "[frmMain]\r\nEmpty=\r\nTwo=2\r\nOne = 1 \r\nText=abc\r\nHuge=99999999999\r\nNeg=-5\r\n");
    Settings s(path());
    EXPECT_EQ(s.readInteger(u"frmMain"_qs, u"Empty"_qs, 7), 0);   // present but empty
    EXPECT_EQ(s.readInteger(u"frmMain"_qs, u"Missing"_qs, 7), 7); // missing
    EXPECT_EQ(s.readInteger(u"frmMain"_qs, u"Text"_qs, 7), 7);    // not a whole number
    EXPECT_EQ(s.readInteger(u"frmMain"_qs, u"Huge"_qs, 7), 7);
    EXPECT_EQ(s.readInteger(u"frmMain"_qs, u"Neg"_qs, 7), -5);
    EXPECT_FALSE(s.readFlag(u"frmMain"_qs, u"Two"_qs, true)); // a flag of 2 is off
    EXPECT_TRUE(s.readFlag(u"frmMain"_qs, u"One"_qs, false)); // blanks around names and values dropped
}

TEST_F(SettingsTest, TrueFalseWords)
{
    writeRaw(path(), "[x]\na=YES\nb=n\nc=True\nd=maybe\n");
    Settings s(path());
    EXPECT_TRUE(s.readBool(u"x"_qs, u"a"_qs, false));
    EXPECT_FALSE(s.readBool(u"x"_qs, u"b"_qs, true));
    EXPECT_TRUE(s.readBool(u"x"_qs, u"c"_qs, false));
    EXPECT_TRUE(s.readBool(u"x"_qs, u"d"_qs, true));
    ASSERT_TRUE(s.writeBool(u"x"_qs, u"e"_qs, false));
    EXPECT_EQ(s.readString(u"x"_qs, u"e"_qs), u"FALSE"_qs);
}

TEST_F(SettingsTest, KeysAndSectionsIgnoreCaseAcrossFileNameSpellings)
{
    // The catalogue lists name the file "Norvata.ini"; the main window "norvata.ini". One file.
    writeRaw(dir.filePath(QStringLiteral("Norvata.ini")), "[FRMMAIN]\r\nDomyslnaJM=kg\r\nfNazwa=Firma \xB3\xF3\x64\x9F\r\n");
    Settings s(paths::resolve(dir.path(), QStringLiteral("norvata.ini")));
    EXPECT_EQ(s.readString(u"frmMain"_qs, u"DomyslnaJm"_qs, u"szt."_qs), u"kg"_qs);
    EXPECT_EQ(s.readString(u"frmmain"_qs, u"fnazwa"_qs), u"Firma łódź"_qs);
    ASSERT_TRUE(s.writeString(u"FrmMain"_qs, u"DOMYSLNAJM"_qs, u"m"_qs));
    Settings again(paths::resolve(dir.path(), QStringLiteral("NORVATA.INI")));
    EXPECT_EQ(again.readString(u"frmMain"_qs, u"DomyslnaJm"_qs), u"m"_qs);
    EXPECT_EQ(again.keys(u"frmMain"_qs).count(), 2); // rewritten in place, not added twice
    EXPECT_FALSE(QFile::exists(path()));               // the existing spelling was kept
}

TEST_F(SettingsTest, EveryWriteReachesTheFileInWindows1250)
{
    Settings s(path());
    ASSERT_TRUE(s.writeString(u"frmMain"_qs, u"fmiejsc"_qs, u"  00-950 Łódź  "_qs));
    ASSERT_TRUE(s.writeInteger(u"kontrah"_qs, u"rbNIP_Checked"_qs, 1));
    const QByteArray bytes = readAll(path());
    EXPECT_TRUE(bytes.contains("fmiejsc=00-950 \xA3\xF3\x64\x9F"));
    EXPECT_TRUE(bytes.contains("[kontrah]\r\nrbNIP_Checked=1"));
    Settings again(path());
    EXPECT_EQ(again.readString(u"frmMain"_qs, u"fmiejsc"_qs), u"00-950 Łódź"_qs);
}

TEST_F(SettingsTest, RefusesTextWindows1250CannotHold)
{
    Settings s(path());
    ASSERT_TRUE(s.writeString(u"frmMain"_qs, u"fNazwa"_qs, u"Stara"_qs));
    EXPECT_FALSE(s.writeString(u"frmMain"_qs, u"fNazwa"_qs, u"Nowa 日本"_qs));
    EXPECT_EQ(s.readString(u"frmMain"_qs, u"fNazwa"_qs), u"Stara"_qs);
}

TEST_F(SettingsTest, DamagedFileReadsWhatItCanAndKeepsOtherLines)
{
    static const char raw[] = "garbage\x00\xFF line\n[frmMain\nNumerFaktury=5\n[frmMain]\nNumerFaktury=6\n; note\n";
    writeRaw(path(), QByteArray(raw, sizeof raw - 1));
    Settings s(path());
    EXPECT_EQ(s.readInteger(u"frmMain"_qs, u"NumerFaktury"_qs, 1), 6);
    ASSERT_TRUE(s.writeInteger(u"frmMain"_qs, u"NumerFaktury"_qs, 7));
    EXPECT_TRUE(readAll(path()).contains("; note"));
}

TEST_F(SettingsTest, WritesReplaceTheFileByRenameNeverInPlace)
{
    Settings s(path());
    ASSERT_TRUE(s.writeInteger(u"frmMain"_qs, u"NumerFaktury"_qs, 5));
    const QByteArray before = readAll(path());
    // A second name for the old file: an in-place write would change it too, a rename leaves it alone.
    const QString link = dir.filePath(QStringLiteral("old.ini"));
    ASSERT_EQ(::link(QFile::encodeName(path()).constData(), QFile::encodeName(link).constData()), 0);
    ASSERT_TRUE(s.writeInteger(u"frmMain"_qs, u"NumerFaktury"_qs, 6));
    EXPECT_EQ(readAll(link), before);
    EXPECT_TRUE(readAll(path()).contains("NumerFaktury=6"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 2); // no temporary file left behind
}

TEST_F(SettingsTest, AFailedWriteKeepsTheStoredValue)
{
    Settings s(path());
    ASSERT_TRUE(s.writeInteger(u"frmMain"_qs, u"NumerFaktury"_qs, 5));
    Settings blocked(dir.filePath(QStringLiteral("missing-dir/norvata.ini")));
    EXPECT_FALSE(blocked.writeInteger(u"frmMain"_qs, u"NumerFaktury"_qs, 6));
    EXPECT_EQ(blocked.readInteger(u"frmMain"_qs, u"NumerFaktury"_qs, 1), 1);
}

TEST_F(SettingsTest, ABatchReachesTheFileInOneWriteOrNotAtAll)
{
    Settings s(path());
    ASSERT_TRUE(s.writeInteger(u"frmMain"_qs, u"NumerFaktury"_qs, 5));
    const QByteArray before = readAll(path());
    s.beginBatch();
    ASSERT_TRUE(s.writeString(u"frmMain"_qs, u"fNazwa"_qs, u"Firma"_qs));
    ASSERT_TRUE(s.writeInteger(u"frmMain"_qs, u"NumerFaktury"_qs, 6));
    EXPECT_EQ(readAll(path()), before); // nothing in the file yet, the store already answers with the new values
    EXPECT_EQ(s.readInteger(u"frmMain"_qs, u"NumerFaktury"_qs, 1), 6);
    ASSERT_TRUE(s.commitBatch());
    EXPECT_EQ(Settings(path()).readString(u"frmMain"_qs, u"fNazwa"_qs), u"Firma"_qs);
    EXPECT_EQ(Settings(path()).readInteger(u"frmMain"_qs, u"NumerFaktury"_qs, 1), 6);

    // A cancelled batch, and one whose file cannot be written, put the store back as it was.
    s.beginBatch();
    s.writeInteger(u"frmMain"_qs, u"NumerFaktury"_qs, 7);
    s.cancelBatch();
    EXPECT_EQ(s.readInteger(u"frmMain"_qs, u"NumerFaktury"_qs, 1), 6);
    Settings blocked(dir.filePath(QStringLiteral("missing-dir/norvata.ini")));
    blocked.beginBatch();
    blocked.writeInteger(u"frmMain"_qs, u"NumerFaktury"_qs, 8);
    EXPECT_FALSE(blocked.commitBatch());
    EXPECT_EQ(blocked.readInteger(u"frmMain"_qs, u"NumerFaktury"_qs, 1), 1);
}

} // namespace
