#include "catalog/csvimport.h"
#include "data/engine.h"
#include "data/table.h"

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

} // namespace
