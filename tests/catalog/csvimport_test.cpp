#include "catalog/csvimport.h"
#include "data/engine.h"
#include "data/table.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class CsvImportTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    data::Engine engine{u"norvata"_qs, dir.path()};
    data::Table table{engine, u"KONTRAH"_qs};

    void SetUp() override
    {
        ASSERT_TRUE(data::createTable(dir.filePath(u"KONTRAH.dbf"_qs), {{u"SKROT"_qs, 'C', 10, 0},
                                                                       {u"NAZWA"_qs, 'C', 30, 0},
                                                                       {u"LIMIT"_qs, 'N', 8, 2},
                                                                       {u"DOKDATAW"_qs, 'D', 8, 0},
                                                                       {u"UWAGI"_qs, 'M', 10, 0}}));
        table.open();
    }
};

TEST_F(CsvImportTest, ChecksEveryRowFirstAndImportsNothingWhenOneIsBad)
{
    CsvImport import(table, u"import testowy"_qs);
    const ImportResult bad = import.run("skrot;Nazwa;LIMIT;dokdataw\n"
                                        "ABC;Firma ABC;10,50;2020-01-31\n"
                                        "X;Ta nazwa jest o wiele za długa na to pole;1;\n"
                                        "Y;Y;abc;31.02.2020\n"
                                        "Z;Z 日本;;\n");
    EXPECT_EQ(bad.imported, 0);
    EXPECT_EQ(table.queryRecCount(), 0u);
    ASSERT_EQ(bad.errors.size(), 4);
    EXPECT_EQ(bad.errors[0].line, 3);
    EXPECT_TRUE(bad.errors[0].message.contains(u"NAZWA"_qs));
    EXPECT_EQ(bad.errors[1].line, 4); // the bad date and the bad number of one row, both listed
    EXPECT_EQ(bad.errors[2].line, 4);
    EXPECT_EQ(bad.errors[3].line, 5);
    EXPECT_TRUE(bad.errors[3].message.contains(u"日"_qs));

    const ImportResult unknown = import.run("SKROT;MIASTO\nA;B\n");
    ASSERT_EQ(unknown.errors.size(), 1);
    EXPECT_EQ(unknown.errors[0].line, 1);
    EXPECT_TRUE(unknown.errors[0].message.contains(u"MIASTO"_qs));
}

TEST_F(CsvImportTest, AddsEveryRowThroughTheHooks)
{
    CsvImport import(table, u"import testowy"_qs);
    import.setRowHook([](QHash<QString, QString> &v, QStringList &warnings, bool) {
        v[u"SKROT"_qs] = v.value(u"SKROT"_qs).toUpper();
        if (v.value(u"NAZWA"_qs).isEmpty())
            warnings << u"brak nazwy"_qs;
        return QString();
    });
    const ImportResult ok = import.run("\xEF\xBB\xBFSKROT,NAZWA,LIMIT,DOKDATAW,UWAGI\n"
                                       "abc,\"Firma \"\"ABC\"\"\",\"1 234,5\",13.02.2018,\"dwie\nlinie\"\n"
                                       "xyz,,,,\n");
    EXPECT_TRUE(ok.errors.isEmpty());
    EXPECT_EQ(ok.imported, 2);
    ASSERT_EQ(ok.warnings.size(), 1);
    EXPECT_EQ(ok.warnings[0].line, 4);
    table.first();
    EXPECT_EQ(table.field(u"SKROT"_qs).asString(), u"ABC"_qs);
    EXPECT_EQ(table.field(u"NAZWA"_qs).asString(), u"Firma \"ABC\""_qs);
    EXPECT_EQ(table.field(u"LIMIT"_qs).asString(), u"1234.50"_qs);
    EXPECT_EQ(table.field(u"DOKDATAW"_qs).asDate(), QDate(2018, 2, 13));
    EXPECT_EQ(table.blob(u"UWAGI"_qs), QByteArray("dwie\nlinie"));
}

// Files built to fool an import: each is refused whole with the line and the cause named, or stored exactly.
TEST_F(CsvImportTest, HostileFilesAreRefusedByLineOrStoredExactly)
{
    struct Case {
        const char *what;
        QByteArray csv;
        int line;             // of the error; 0: imported
        const char16_t *says; // in the error, or the NAZWA / LIMIT stored
    };
    const Case cases[] = {
        {"UTF-8 and Windows-1250 lines", "SKROT;NAZWA\nA;\xC5\xBB\xC3\xB3\xC5\x82w\nB;\xAF\xF3\xB3w\n", 1,
         u"wiersz 2 jest zapisany w UTF-8, a wiersz 3 nie"},
        {"Windows-1250 lines and a UTF-8 one", "SKROT;NAZWA\nB;\xAF\xF3\xB3w\nA;\xC5\xBB\xC3\xB3\xC5\x82w\n", 1,
         u"wiersz 3 jest zapisany w UTF-8, a wiersz 2 nie"},
        {"both in one line", "SKROT;NAZWA\nA;\xC5\xBB\xF3\xB3w\n", 1, u"Wiersz 2 miesza kodowania"},
        {"a BOM, then not UTF-8", "\xEF\xBB\xBFSKROT;NAZWA\nB;\xAF\xF3\xB3w\n", 1,
         u"wiersz 2 nie jest zapisany w UTF-8"},
        {"byte undefined in Windows-1250", "SKROT;NAZWA\nA;Firma\x98\n", 2, u"bajt 0x98"},
        {"NUL", QByteArray("SKROT;NAZWA\nA;Fir\0ma\n", sizeof "SKROT;NAZWA\nA;Fir\0ma\n" - 1), 2, u"bajt zerowy (NUL)"},
        {"line break in a name", "SKROT;NAZWA\nA;\"dwie\nlinie\"\n", 2, u"pole NAZWA: znak końca wiersza"},
        {"emoji", "SKROT;NAZWA\nA;Firma \xF0\x9F\x98\x80\n", 2, u"znak \"😀\" (U+1F600)"},
        {"Windows-1250", "SKROT;NAZWA\nA;\xAF\xF3\xB3w \xB9\n", 0, u"Żółw ą"},
        {"UTF-8", "SKROT;NAZWA\nA;\xC5\xBB\xC3\xB3\xC5\x82w\n", 0, u"Żółw"},
        {"a price rounded once", "SKROT;LIMIT\nA;0.12495\n", 0, u"0.12"},
        {"and once more", "SKROT;LIMIT\nA;2,004999\n", 0, u"2.00"},
        {"a five rounded up", "SKROT;LIMIT\nA;-0,125\n", 0, u"-0.13"},
    };
    for (const Case &c : cases) {
        table.close();
        QFile::remove(dir.filePath(u"KONTRAH.dbf"_qs));
        QFile::remove(dir.filePath(u"KONTRAH.fpt"_qs));
        SetUp();
        CsvImport import(table, u"import testowy"_qs);
        const ImportResult r = import.run(c.csv);
        const QString says = QString::fromUtf16(c.says);
        if (c.line) {
            ASSERT_EQ(r.errors.size(), 1) << c.what;
            EXPECT_EQ(r.errors[0].line, c.line) << c.what;
            EXPECT_TRUE(r.errors[0].message.contains(says)) << c.what << ": " << r.errors[0].message.toStdString();
            EXPECT_EQ(table.queryRecCount(), 0u) << c.what;
        } else {
            ASSERT_TRUE(r.errors.isEmpty()) << c.what << ": " << r.errors[0].message.toStdString();
            table.first();
            const QString stored =
                c.csv.contains("LIMIT") ? table.field(u"LIMIT"_qs).asString() : table.field(u"NAZWA"_qs).asString();
            EXPECT_EQ(stored, says) << c.what;
        }
    }
}

} // namespace
