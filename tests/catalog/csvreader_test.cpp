#include "catalog/csvreader.h"

#include <gtest/gtest.h>

TEST(CsvReaderTest, QuotesSeparatorsAndLineNumbers)
{
    const CsvFile f = readCsv("SKROT;NAZWA;UWAGI\r\nABC;\"Firma \"\"ABC\"\" sp. z o.o.\";\"dwa\nwiersze\"\r\n\r\nXYZ;;\r\n");
    ASSERT_TRUE(f.error.isEmpty());
    EXPECT_EQ(f.separator, QChar(u';'));
    EXPECT_EQ(f.header, (QStringList{u"SKROT"_qs, u"NAZWA"_qs, u"UWAGI"_qs}));
    ASSERT_EQ(f.records.size(), 2);
    EXPECT_EQ(f.records[0].line, 2);
    EXPECT_EQ(f.records[0].fields, (QStringList{u"ABC"_qs, u"Firma \"ABC\" sp. z o.o."_qs, u"dwa\nwiersze"_qs}));
    EXPECT_EQ(f.records[1].line, 5); // after a record spanning two lines and a blank line
    EXPECT_EQ(f.records[1].fields, (QStringList{u"XYZ"_qs, u""_qs, u""_qs}));
}

TEST(CsvReaderTest, DetectsEncodingAndSeparator)
{
    const CsvFile bom = readCsv("\xEF\xBB\xBFNAZWA,JM\nMleko \xC5\x82\xC3\xB3\x64\xC5\xBA,szt.");
    EXPECT_EQ(bom.encoding, u"UTF-8"_qs);
    EXPECT_EQ(bom.separator, QChar(u','));
    EXPECT_EQ(bom.header.first(), u"NAZWA"_qs);
    EXPECT_EQ(bom.records[0].fields[0], u"Mleko łódź"_qs);

    const CsvFile cp = readCsv("NAZWA;JM\nMleko \xB3\xF3\x64\x9F;szt.\n");
    EXPECT_EQ(cp.encoding, u"Windows-1250"_qs);
    EXPECT_EQ(cp.records[0].fields[0], u"Mleko łódź"_qs);
}

TEST(CsvReaderTest, ReportsWhatItCannotRead)
{
    EXPECT_FALSE(readCsv("").error.isEmpty());
    EXPECT_FALSE(readCsv("A;B\n\"open;x\n").error.isEmpty());
}
