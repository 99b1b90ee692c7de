#include "../export/jpkfile.h"
#include "clirunner.h"
#include "config/settings.h"
#include "support/appfixture.h"
#include "support/salesregister.h"

#include <QFile>
#include <QFileInfo>

namespace {

// A register of three March documents (one of a customer since removed from the catalogue), closed as
// another program would find it.
class CliReportJpkTest : public AppFixture {
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        const QString main = QString::fromLatin1(AppContext::MainSection);
        ctx->settings().writeString(main, u"fnip"_qs, u"PL526-000-12-46"_qs);
        ctx->settings().writeString(main, u"fnazwa"_qs, u"Firma; „Żuraw”"_qs);
        addCustomer(*ctx, u"ABC"_qs, u"ABC; Gęśla"_qs, u"123-456-78-90"_qs, u"30-001 Kraków"_qs, u"ul. Polna 12"_qs);
        saveDocument(*ctx, {u"1/2018"_qs,
                            u"ABC"_qs,
                            QDate(2018, 3, 1),
                            QDate(2018, 3, 1),
                            {{"Mleko", "5", "2", "3.00"}, {"Ser \"Gouda\"", "5", "1", "20.00"}}});
        saveDocument(
            *ctx,
            {u"2/2018"_qs, u"ABC"_qs, QDate(2018, 3, 2), QDate(2018, 3, 2), {{"Mleko", "5", "1.5", "3.00", "l"}}});
        saveDocument(*ctx,
                     {u"1/2018/K"_qs, u"ABC"_qs, QDate(2018, 4, 2), QDate(2018, 4, 2), {{"Mleko", "5", "1", "3.00"}}});
        setRegisterFields(*ctx, u"1/2018/K"_qs, {{"KONTRAH", "INNY"}});
        ctx.reset();
    }
    CliRun cli(const QStringList &args) { return runCli(QStringList{u"--data"_qs, dir.path()} + args); }
};

TEST_F(CliReportJpkTest, JpkWritesTheMonthAndTellsByItsExitCode)
{
    const QString out = dir.filePath(u"marzec.xml"_qs);
    CliRun run = cli({u"jpk"_qs, u"--month"_qs, u"2018-03"_qs, u"--cel"_qs, u"1"_qs, u"--out"_qs, out});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(run.out, u"Ilość dokumentów w zakresie: 2\n"_qs);
    EXPECT_EQ(schemaErrors(out), QString());
    EXPECT_TRUE(readJpk(out).single[u"Naglowek"_qs].contains(u"CelZlozenia=1 "_qs));

    run = cli({u"jpk"_qs, u"--month"_qs, u"2018-04"_qs, u"--out"_qs, out});
    EXPECT_EQ(run.exitCode, 3) << run.err.toStdString();
    EXPECT_EQ(run.out, u"Ilość dokumentów w zakresie: 1\nBłąd: 1/2018/K, nie znaleziono kontrahenta: INNY\n"_qs);
    EXPECT_EQ(schemaErrors(out), QString());

    QFile::remove(out);
    run = cli({u"jpk"_qs, u"--month"_qs, u"2018-05"_qs, u"--out"_qs, out});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains(u"brak danych w podanym okresie."_qs)) << run.err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(out));

    for (const QStringList &bad : {QStringList{u"--month"_qs, u"2018-13"_qs, u"--out"_qs, out},
                                   QStringList{u"--month"_qs, u"2018-03"_qs, u"--cel"_qs, u"100"_qs, u"--out"_qs, out},
                                   QStringList{u"--month"_qs, u"2018-03"_qs}}) {
        run = cli(QStringList{u"jpk"_qs} + bad);
        EXPECT_EQ(run.exitCode, 2) << bad.join(u' ').toStdString();
    }
}

TEST_F(CliReportJpkTest, ReportPrintsRowsAsCsvOrThroughTheTemplate)
{
    CliRun run = cli({u"report"_qs, u"--from"_qs, u"2018-03-01"_qs, u"--to"_qs, u"2018-03-31"_qs});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(run.out, u"NAZWA;ILOSC;JM;WARTNETTO;WARTBRUTTO;KONTRAHENT\n"
                       "\"Ser \"\"Gouda\"\"\";1;szt.;20;21;\n"
                       "Mleko;3.5;l;10.5;11.03;\n"_qs);

    run = cli({u"report"_qs, u"--from"_qs, u"2018-03-01"_qs, u"--to"_qs, u"2018-04-30"_qs, u"--customer"_qs,
               u"abc; gęśla"_qs, u"--product"_qs, u"MLEKO"_qs, u"--csv"_qs});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(run.out,
              u"NAZWA;ILOSC;JM;WARTNETTO;WARTBRUTTO;KONTRAHENT\nMleko;4.5;szt.;13.5;14.18;\"abc; gęśla\"\n"_qs);

    const QString pdf = dir.filePath(u"raport.pdf"_qs);
    run = cli({u"report"_qs, u"--from"_qs, u"2018-03-01"_qs, u"--to"_qs, u"2018-03-31"_qs, u"--pdf"_qs, pdf});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains(u"Nie znaleziono pliku wzorca wydruku  raport.frf"_qs)) << run.err.toStdString();
    ASSERT_TRUE(QFile::copy(u"" NORVATA_SOURCE_DIR "/tests/register/raport.frf"_qs, dir.filePath(u"raport.frf"_qs)));
    run = cli({u"report"_qs, u"--from"_qs, u"2018-03-01"_qs, u"--to"_qs, u"2018-03-31"_qs, u"--pdf"_qs, pdf});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(QFileInfo(pdf).size() > 0);

    run = cli({u"report"_qs, u"--from"_qs, u"2018-02-30"_qs, u"--to"_qs, u"2018-03-31"_qs});
    EXPECT_EQ(run.exitCode, 2);
}

} // namespace
