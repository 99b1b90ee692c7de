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
            for (const char *f : {"NAZWA", "SWW", "JM", "STAWKA", "CENAN", "CENABR"})
                row << t.field(QString::fromLatin1(f)).asString().trimmed();
            out << row.join(u'|');
        }
        return out;
    }
};

TEST_F(ImportProductsTest, DerivesTheMissingPriceAndKeepsBothWhenGiven)
{
    Settings(dir.filePath(u"norvata.ini"_qs)).writeString(u"frmMain"_qs, u"fPKWIU"_qs, u"10.51"_qs);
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
    const CliRun r = import("NAZWA;CENABR;STAWKA\n"
                            "Mleko;3,50;23\n"
                            ";1;23\n"
                            "Chleb;abc;8\n"
                            "Ser;1;1234567\n");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains(u"wiersz 3: brak nazwy"_qs)) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(u"wiersz 4: pole CENABR"_qs)) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(u"wiersz 5: pole STAWKA"_qs)) << r.err.toStdString();
    EXPECT_FALSE(r.err.contains(u"wiersz 2"_qs));
    EXPECT_TRUE(products().isEmpty());

    EXPECT_EQ(runCli({u"--data"_qs, dir.path(), u"import-products"_qs}).exitCode, 2);
    const CliRun missing = runCli({u"--data"_qs, dir.path(), u"import-products"_qs, dir.filePath(u"brak.csv"_qs)});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_TRUE(missing.err.contains(u"brak.csv"_qs));
}

} // namespace
