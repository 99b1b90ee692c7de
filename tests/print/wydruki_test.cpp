/*
 * Checks the print list file, one line per print type, and the new-entry routine used to add to
 * it. Lines written are checked as raw bytes, with CRLF line ends, and read back both as plain
 * lines and as name, description and file fields. One test checks that a rejected write leaves the
 * previous file byte for byte. The last two feed typed values to newPrintTypeLine with a scripted
 * prompt and check either the line produced or the single warning shown.
 */
#include "core/cp1250.h"
#include "print/wydruki.h"
#include "support/scriptedprompt.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Returns an empty array when the file cannot be opened, so a missing file and an empty one look
// the same to the checks.
QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

TEST(PrintListFile, WrittenLinesReadBackAsTheyStoodWithTheirFields)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("wydruki.txt"));
    // line as written -> fields read: runs of "|" are one separator, blanks are kept, missing fields empty
    struct Case {
        const char *line, *name, *description, *file;
    };
    const Case cases[] = {
        {"FAKTURA |Faktura VAT |faktura.frf", "FAKTURA ", "Faktura VAT ", "faktura.frf"},
        {"WPŁATA ||| Wpłata gotówkowa  ||wplata.frf", "WPŁATA ", " Wpłata gotówkowa  ", "wplata.frf"},
        {"Tylko nazwa", "Tylko nazwa", "", ""},
        {"A|B|C|D", "A", "B", "C"},
        {"|KP|Kasa przyjmie|kp.frf", "KP", "Kasa przyjmie", "kp.frf"},
    };
    QStringList lines;
    for (const Case &c : cases)
        lines << QString::fromUtf8(c.line);
    ASSERT_TRUE(writePrintList(path, lines));

    const QByteArray bytes = fileBytes(path);
    // The bytes on disk are compared directly, so both the CRLF line end and the encoding of the
    // second line's non-ASCII letter are checked.
    EXPECT_TRUE(bytes.startsWith("FAKTURA |Faktura VAT |faktura.frf\r\nWP\xA3"
                                 "ATA |"));
    EXPECT_TRUE(bytes.endsWith("kp.frf\r\n"));
    // Read as plain lines, the file gives back exactly the strings that were written, with no
    // trimming.
    EXPECT_EQ(readPrintListLines(path), lines);
    const QList<PrintType> read = readPrintList(path);
    ASSERT_EQ(read.size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(read[i].name, QString::fromUtf8(cases[i].name)) << cases[i].line;
        EXPECT_EQ(read[i].description, QString::fromUtf8(cases[i].description)) << cases[i].line;
        EXPECT_EQ(read[i].file, QString::fromUtf8(cases[i].file)) << cases[i].line;
    }

    // An empty list is an empty file; a missing file an empty list.
    ASSERT_TRUE(writePrintList(path, {}));
    EXPECT_TRUE(fileBytes(path).isEmpty());
    EXPECT_TRUE(readPrintListLines(dir.filePath(QStringLiteral("brak.txt"))).isEmpty());
}

TEST(PrintListFile, AFailedWriteLeavesTheOldListWhole)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("wydruki.txt"));
    ASSERT_TRUE(writePrintList(path, {QStringLiteral("FAKTURA |Faktura |faktura.frf")}));
    const QByteArray before = fileBytes(path);

    QString error;
    // The second line holds text the writer refuses. The whole write fails, the error names that
    // text, and the bytes written earlier are left unchanged.
    EXPECT_FALSE(writePrintList(path, {QStringLiteral("NOWY |Opis |n.frf"), QStringLiteral("発票 | |x.frf")}, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("発票"))) << error.toStdString();
    EXPECT_EQ(fileBytes(path), before);

    // A path inside a folder that does not exist also fails, and the error is filled in.
    EXPECT_FALSE(writePrintList(dir.filePath(QStringLiteral("brak/wydruki.txt")), {QStringLiteral("A")}, &error));
    EXPECT_FALSE(error.isEmpty());
}

TEST(PrintListFile, NewEntryKeepsTheTypedTextAndOnlyTheFileName)
{
    struct Case {
        const char *name, *description, *file, *line;
    };
    // The name and description keep their blanks as typed and are each followed by " |". Only the
    // file name is kept from the path, and an empty file leaves the line ending in "|", e.g. " KP
    // " and "" give " KP  | |kp.frf".
    for (const Case &c : {Case{"PRZELEW", "Polecenie przelewu", "/home/anna/wzory/przelew.frf",
                               "PRZELEW |Polecenie przelewu |przelew.frf"},
                          Case{" KP ", "", "C:\\Wzory\\kp.frf", " KP  | |kp.frf"},
                          Case{"Bez pliku", "opis", "", "Bez pliku |opis |"}}) {
        ScriptedPrompt prompt;
        const auto line = newPrintTypeLine(prompt, QString::fromUtf8(c.name), QString::fromUtf8(c.description),
                                           QString::fromUtf8(c.file));
        ASSERT_TRUE(line.has_value()) << c.name;
        EXPECT_EQ(*line, QString::fromUtf8(c.line));
        EXPECT_TRUE(prompt.shown.isEmpty());
        // The entry reads back as what was typed.
        const PrintType t = parsePrintTypeLine(*line);
        // Backslashes are turned into slashes before QFileInfo takes the name, so the
        // Windows-style path is reduced to its file name too.
        EXPECT_EQ(t.fileName(), QFileInfo(QString::fromUtf8(c.file).replace(u'\\', u'/')).fileName());
    }
}

TEST(PrintListFile, NewEntryRefusedWithAMessage)
{
    // name, description, file -> message, caption
    struct Case {
        const char *name, *description, *file, *message, *caption;
    };
    // An empty or blank name is refused as incomplete data with its own caption. A "|" in the name
    // or in the file path, or text outside what the list can hold, gets a message quoting the
    // problem and an empty caption.
    for (const Case &c :
         {Case{"", "Opis", "a.frf", "Proszę uzupełnić dane...", "Dane niekompletne"},
          Case{"   ", "Opis", "a.frf", "Proszę uzupełnić dane...", "Dane niekompletne"},
          Case{"A|B", "Opis", "a.frf", "znaku \"|\"", ""}, Case{"A", "Opis", "/tmp/x|y.frf", "znaku \"|\"", ""},
          Case{"Faktura \xF0\x9F\x98\x80", "", "a.frf", "\"\xF0\x9F\x98\x80\"", ""}}) {
        ScriptedPrompt prompt;
        EXPECT_FALSE(newPrintTypeLine(prompt, QString::fromUtf8(c.name), QString::fromUtf8(c.description),
                                      QString::fromUtf8(c.file)));
        // Each refusal shows exactly one warning.
        ASSERT_EQ(prompt.shown.size(), 1) << c.name;
        EXPECT_EQ(prompt.shown[0].icon, Prompt::Icon::Warning);
        EXPECT_TRUE(prompt.shown[0].text.contains(QString::fromUtf8(c.message))) << prompt.shown[0].text.toStdString();
        EXPECT_EQ(prompt.shown[0].caption, QString::fromUtf8(c.caption));
    }
}
