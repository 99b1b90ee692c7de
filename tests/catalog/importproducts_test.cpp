/*
 * Tests the import-products command the same way: a CSV is written to cennik.csv in a fresh data
 * directory, the tool is run, and products() reads TOWARY back as trimmed field values. The tests
 * fix how a missing net or gross price is derived from the other through the VAT rate, how given
 * prices are rounded to the field's two decimals, and that the configured fPKWIU value fills an
 * empty SWW. Any bad row stops the whole file, including a row whose derived price does not fit
 * its field, and every bad row is named.
 */
#include "../cli/clirunner.h"
#include "config/settings.h"
#include "data/engine.h"
#include "data/table.h"
#include "support/datadir.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class ImportProductsTest : public ::testing::Test {
protected:
    QTemporaryDir dir;

    void SetUp() override { ASSERT_TRUE(installDictionary(dir.path())); }
    CliRun import(const QByteArray &csv)
    {
        QFile f(dir.filePath(u"cennik.csv"_qs));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(csv);
        // Closed explicitly so the data is on disk before the tool opens the same file.
        f.close();
        return runCli({u"--data"_qs, dir.path(), u"import-products"_qs, f.fileName()});
    }
    // "NAZWA|SWW|JM|STAWKA|CENAN|CENABR" of every product, in record order.
    QStringList products()
    {
        data::Engine engine(u"norvata"_qs, dir.path());
        data::Table t(engine, u"TOWARY"_qs);
        t.open();
        QStringList out;
        for (t.first(); !t.eof(); t.next()) {
            QStringList row;
            // Each value is trimmed before joining, so the expected strings carry no padding.
            for (const char *f : {"NAZWA", "SWW", "JM", "STAWKA", "CENAN", "CENABR"})
                row << t.field(QString::fromLatin1(f)).asString().trimmed();
            out << row.join(u'|');
        }
        return out;
    }
};

TEST_F(ImportProductsTest, DerivesTheMissingPriceAndKeepsBothWhenGiven)
{
    // Rows with an empty sww get this configured code, as Mleko, Usługa, Cukier and Woda show.
    Settings(dir.filePath(u"norvata.ini"_qs)).writeString(u"frmMain"_qs, u"fPKWIU"_qs, u"10.51"_qs);
    // Worked rows: Mleko gross 123 at 23 gives net 123 / 1.23 = 100.00; Chleb net 10 at 8 gives
    // gross 10.80; Usługa keeps both given prices; Cukier reads the decimal comma, 10 / 1.23 =
    // 8.13; Woda has no price and stays empty in both.
    const CliRun r = import("nazwa;STAWKA;cenabr;Cenan;jm;sww\n"
                            "Mleko;23;123;;l;\n"
                            "Chleb;8;;10;szt.;10.71.11\n"
                            "Usługa;zw;50;45;h;\n"
                            "Cukier;23;\"10,00\";;kg;\n"
                            "Woda;5;;;szt.;\n");
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, u"Zaimportowano towarów: 5\n"_qs);
    EXPECT_EQ(products(), (QStringList{u"Mleko|10.51|l|23|100.00|123.00"_qs, u"Chleb|10.71.11|szt.|8|10.00|10.80"_qs,
                                       u"Usługa|10.51|h|zw|45.00|50.00"_qs, u"Cukier|10.51|kg|23|8.13|10.00"_qs,
                                       u"Woda|10.51|szt.|5||"_qs}));
}

TEST_F(ImportProductsTest, OneBadRowImportsNothingAndEveryBadRowIsNamed)
{
    // Rows 3, 4 and 5 are each bad in a different field, and all three must be reported, so
    // checking goes on past the first bad row.
    const CliRun r = import("NAZWA;CENABR;STAWKA\n"
                            "Mleko;3,50;23\n"
                            ";1;23\n"
                            "Chleb;abc;8\n"
                            "Ser;1;1234567\n");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains(u"wiersz 3: brak nazwy"_qs)) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(u"wiersz 4: pole CENABR"_qs)) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(u"wiersz 5: pole STAWKA"_qs)) << r.err.toStdString();
    // Row 2 is valid and must not be named.
    EXPECT_FALSE(r.err.contains(u"wiersz 2"_qs));
    EXPECT_TRUE(products().isEmpty());

    // The same usage and missing-file exits as the customer import.
    EXPECT_EQ(runCli({u"--data"_qs, dir.path(), u"import-products"_qs}).exitCode, 2);
    const CliRun missing = runCli({u"--data"_qs, dir.path(), u"import-products"_qs, dir.filePath(u"brak.csv"_qs)});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_TRUE(missing.err.contains(u"brak.csv"_qs));
}

TEST_F(ImportProductsTest, PricesAreRoundedOnceAndDerivedValuesCheckedBeforeAnythingIsWritten)
{
    // Grosz shows single rounding: 0.12495 goes straight to 0.12, while rounding first to four
    // decimals (0.1250) and then to two would give 0.13. Pół shows the order of steps: gross is
    // 0.13 × 1.23 = 0.1599, or 0.16, whereas the unrounded 0.125 × 1.23 = 0.15375 would give 0.15.
    const CliRun ok = import("NAZWA;STAWKA;CENAN;CENABR\n"
                             "Grosz;23;0.12495;2.004999\n" // given: rounded once to the field's two decimals
                             "Pół;23;0,125;\n"             // derived from the net price as stored (0.13)
                             "Brutto;8;;10,004999\n");     // 10.00 / 1.08 = 9.2593 (four decimals) = 9.26
    ASSERT_EQ(ok.exitCode, 0) << ok.err.toStdString();
    EXPECT_EQ(products(),
              (QStringList{u"Grosz|||23|0.12|2.00"_qs, u"Pół|||23|0.13|0.16"_qs, u"Brutto|||8|9.26|10.00"_qs}));

    struct Case {
        const char *what;
        QByteArray csv;
        const char16_t *says;
    };
    // Each case runs against the three products stored above. The last case shows why derived
    // values are checked before writing: 999999999999.99 × 1.23 = 1229999999999.9877 does not fit
    // CENABR.
    const Case refused[] = {
        {"unknown rate", "NAZWA;STAWKA;CENAN\nMleko;8;2\nChleb;abc;3\n",
         u"wiersz 3: pole STAWKA: nieznana stawka VAT \"abc\""},
        {"a percent sign", "NAZWA;STAWKA;CENAN\nMleko;23%;2\n", u"wiersz 2: pole STAWKA: nieznana stawka VAT \"23%\""},
        {"a derived price too wide", "NAZWA;STAWKA;CENAN\nMleko;8;2\nZłoto;23;999999999999,99\n",
         u"wiersz 3: pole CENABR: liczba 1229999999999.9877 nie mieści się w polu (cena wyliczona z pola CENAN)"},
    };
    for (const Case &c : refused) {
        const CliRun r = import(c.csv);
        EXPECT_EQ(r.exitCode, 1) << c.what;
        EXPECT_TRUE(r.err.contains(QString::fromUtf16(c.says))) << c.what << ": " << r.err.toStdString();
        // Still three products means no row of the refused file was written, not even the valid
        // first one.
        EXPECT_EQ(products().size(), 3) << c.what; // nothing of the file was written
    }
}

} // namespace
