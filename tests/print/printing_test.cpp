#include "print/textnum.h"
#include "print/wydruk.h"
#include "report/engine.h"
#include "report/templateio.h"
#include "support/appfixture.h"
#include "support/invoicedocument.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <gtest/gtest.h>

using report::Value;

namespace {

TEST(ArchiveName, ForbiddenCharactersBecomeUnderscores)
{
    struct Case {
        const char *numer;
        const char *customer;
        const char *name;
    };
    for (const Case &c : {Case{"0007/2018", "ABC", "0007_2018_2018-02-13ABC"},
                          Case{"FV\\1:2", "\"Kowal\" 'i' syn?*", "FV_1_2_2018-02-13_Kowal_ _i_ syn__"},
                          Case{"", "", "_2018-02-13"}, Case{"1/2", "Łódź & Co.", "1_2_2018-02-13Łódź & Co."}})
        EXPECT_EQ(archiveName(QString::fromUtf8(c.numer), QDate(2018, 2, 13), QString::fromUtf8(c.customer)),
                  QString::fromUtf8(c.name));
}

TEST(PrintList, FieldsSelectionAndFileName)
{
    const PrintType t = parsePrintTypeLine(QStringLiteral("FAKTURA ||Faktura VAT |szablony\\faktura.frf"));
    EXPECT_EQ(t.name, QStringLiteral("FAKTURA "));
    EXPECT_EQ(t.description, QStringLiteral("Faktura VAT "));
    EXPECT_EQ(t.file, QStringLiteral("szablony\\faktura.frf"));
    EXPECT_EQ(t.fileName(), QStringLiteral("faktura.frf"));
    EXPECT_EQ(parsePrintTypeLine(QStringLiteral("Tylko nazwa")).file, QString());
    EXPECT_EQ(parsePrintTypeLine(QStringLiteral("A|B|C/D/e.frf")).fileName(), QStringLiteral("e.frf"));
    // stored index, entries -> selected
    for (auto [stored, count, selected] : {std::tuple{5, 3, 0}, {-1, 3, -1}, {2, 3, 2}, {0, 0, -1}, {3, 3, 0}})
        EXPECT_EQ(printListSelection(stored, count), selected) << stored << " of " << count;
}

class PrintingTest : public AppFixture {
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        installReportContract(*ctx);
    }
    void shipTemplate()
    {
        ASSERT_TRUE(QFile::copy(QStringLiteral(NORVATA_SOURCE_DIR "/dist/faktura.frf"), dir.filePath(QStringLiteral("faktura.frf"))));
    }
    Value var(const char *name) { return *frReport1GetValue(*ctx, QString::fromLatin1(name)); }
};

TEST_F(PrintingTest, VariablesCarryTheDocumentAndTheirTypes)
{
    fillInvoice(*ctx, 1);
    ctx->settings().writeInteger(QStringLiteral("frmMain"), QStringLiteral("MALYPODATNIK"), 1);
    EXPECT_EQ(var("numer").toText(), QStringLiteral("0007/2018")); // names in any case
    EXPECT_EQ(var("TERMIN"), Value(QStringLiteral("14")));
    EXPECT_EQ(var("FNAZWISKO"), Value(QStringLiteral("Jan Kowalski")));
    EXPECT_EQ(var("MP"), Value(QStringLiteral("MP")));
    EXPECT_EQ(var("CENAINFO"), Value(false));
    EXPECT_EQ(var("OBLICZENIA"), Value(ctx->document().ObliczeniaBrutto()));
    EXPECT_EQ(var("DATASPRZEDAZY"), Value(43143.0));
    EXPECT_EQ(var("DATASPRZEDAZY2"), Value(qint64(0))); // the integer 0 without "Dodatkowa data"
    ctx->header().setDodatkowaData(true);
    ctx->header().setDataSprzedazy2(QDate(2018, 2, 14));
    EXPECT_EQ(var("DATASPRZEDAZY2"), Value(43145.0));
    EXPECT_EQ(var("DATAFAKTURY").type(), Value::Type::Date);
    EXPECT_EQ(std::floor(var("DATAFAKTURY").toNumber()), 43144);
    EXPECT_EQ(var("DATA1"), Value(report::DateTime{0}));
    EXPECT_FALSE(frReport1GetValue(*ctx, QStringLiteral("NIEMA")));
    // The designer's list of variables names only what the callback answers.
    for (const QString &name : ctx->report().variableNames())
        EXPECT_TRUE(frReport1GetValue(*ctx, name)) << name.toStdString();
}

TEST_F(PrintingTest, Round2AndTheWordsReachTemplates)
{
    report::Engine &e = ctx->report();
    for (auto [expr, shown] : {std::pair{"ROUND2(2.675)", "2,68"}, {"round2(1.005)", "1,01"},
                               {"ROUND2(-1.845)", "-1,85"}, {"ROUND2(1 + 0.004)", "1"},
                               {"SLOWNIE(ROUND2(0.995))", "jeden złoty zero groszy"}})
        EXPECT_EQ(report::displayText(e.evaluate(QString::fromLatin1(expr))), QString::fromUtf8(shown)) << expr;
}

TEST_F(PrintingTest, MissingSelectionAndTemplatesStopWithTheirMessages)
{
    EXPECT_FALSE(prepareDocumentPrint(*ctx, nullptr));
    ASSERT_EQ(prompt.shown.size(), 1);
    EXPECT_EQ(prompt.shown[0].text, QStringLiteral("Proszę wybrać rodzaj wydruku."));
    EXPECT_EQ(prompt.shown[0].icon, Prompt::Icon::Information);

    // A folder in the list's third field: only the file name is looked up, the message shows the field.
    shipTemplate();
    const PrintType elsewhere = parsePrintTypeLine(QStringLiteral("FAKTURA |Faktura |C:\\wzory\\brak.frf"));
    EXPECT_FALSE(prepareDocumentPrint(*ctx, &elsewhere));
    ASSERT_EQ(prompt.shown.size(), 2);
    EXPECT_EQ(prompt.shown[1].text, QStringLiteral("Nie znaleziono pliku wzorca wydruku \r\nC:\\wzory\\brak.frf\r\n\r\n"));
    EXPECT_EQ(prompt.shown[1].icon, Prompt::Icon::Warning);

    const PrintType noFile = parsePrintTypeLine(QStringLiteral("Tylko nazwa"));
    EXPECT_FALSE(prepareDocumentPrint(*ctx, &noFile));
    EXPECT_TRUE(prompt.texts().last().startsWith(QStringLiteral("Nie znaleziono pliku wzorca wydruku")));

    // A file that is no template: the engine's error names the fault.
    QFile bad(dir.filePath(QStringLiteral("zly.frf")));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("to nie jest wzorzec");
    bad.close();
    const PrintType broken = parsePrintTypeLine(QStringLiteral("ZLY | |zly.frf"));
    EXPECT_THROW(prepareDocumentPrint(*ctx, &broken), report::FormatError);
    EXPECT_FALSE(QDir(dir.filePath(QStringLiteral("wydruki"))).exists());
}

TEST_F(PrintingTest, ArchiveCopiesWhenAsked)
{
    shipTemplate();
    fillInvoice(*ctx, 3);
    const PrintType faktura = parsePrintTypeLine(QStringLiteral("FAKTURA |Faktura VAT |FAKTURA.FRF"));
    ASSERT_TRUE(prepareDocumentPrint(*ctx, &faktura, QDate(2018, 2, 13)));
    EXPECT_FALSE(QDir(dir.filePath(QStringLiteral("wydruki"))).exists()); // "ZapisWydruków" defaults to 0
    EXPECT_EQ(ctx->report().prepared().name, QStringLiteral("FAKTURA "));

    ctx->settings().writeInteger(QStringLiteral("frmMain"), QStringLiteral("ZapisWydruków"), 1);
    ASSERT_TRUE(prepareDocumentPrint(*ctx, &faktura, QDate(2018, 2, 13)));
    const QDir archive(dir.filePath(QStringLiteral("wydruki")));
    EXPECT_EQ(archive.entryList(QDir::Files, QDir::Name),
              (QStringList{QStringLiteral("0007_2018_2018-02-13ABC.frp"), QStringLiteral("_ostatni.frp")}));
    report::Engine other;
    other.loadPrepared(archive.filePath(QStringLiteral("_ostatni.frp")));
    EXPECT_TRUE(other.prepared() == ctx->report().prepared());

    // An archive that cannot be written (here a file stands where the folder should) is no reason to stop.
    ASSERT_TRUE(QDir(archive.path()).removeRecursively());
    QFile blocker(archive.path());
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    ctx->header().setNumer(QStringLiteral("0008/2018"));
    EXPECT_TRUE(prepareDocumentPrint(*ctx, &faktura, QDate(2018, 2, 13)));
    EXPECT_TRUE(prompt.shown.isEmpty());
}

TEST_F(PrintingTest, FortyLineInvoicePrintsEveryLineTheSummaryAndTheWords)
{
    const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    if (pdftotext.isEmpty())
        GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    shipTemplate();
    fillInvoice(*ctx, 40);
    const PrintType faktura = parsePrintTypeLine(QStringLiteral("FAKTURA |Faktura VAT |faktura.frf"));
    ASSERT_TRUE(prepareDocumentPrint(*ctx, &faktura));
    const auto &pages = ctx->report().prepared().pages;
    ASSERT_GE(pages.size(), 2u);
    const QString pdf = dir.filePath(QStringLiteral("faktura.pdf"));
    ASSERT_TRUE(report::writePdf(ctx->report().prepared(), pdf));
    if (qEnvironmentVariableIsSet("NORVATA_KEEP_PDF"))
        QFile::copy(pdf, qEnvironmentVariable("NORVATA_KEEP_PDF"));
    QProcess p;
    p.start(pdftotext, {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    ASSERT_TRUE(p.waitForFinished(30000));
    QString text = QString::fromUtf8(p.readAllStandardOutput());
    text.replace(u'\n', u' ');
    text = text.simplified();
    for (int i = 1; i <= 40; ++i)
        EXPECT_TRUE(text.contains(invoiceLineName(i))) << i;
    Document &doc = ctx->document();
    const MemTable &vat = doc.tbVAT();
    ASSERT_EQ(vat.recordCount(), 3);
    for (int r = 0; r < vat.recordCount(); ++r) {
        const QString row = vat.recordText(r, VatField::NAZWA) + u' ' +
                            report::FormatFloat(QStringLiteral("#,##0.00"), vat.recordMoney(r, VatField::NETTO).toDouble()) +
                            u' ' + report::FormatFloat(QStringLiteral("#,##0.00"), vat.recordMoney(r, VatField::VAT).toDouble()) +
                            u' ' +
                            report::FormatFloat(QStringLiteral("#,##0.00"), vat.recordMoney(r, VatField::BRUTTO).toDouble());
        EXPECT_TRUE(text.contains(row)) << row.toStdString();
    }
    const QString total = report::FormatFloat(QStringLiteral("#,##0.00"), doc.Wartosc().toDouble());
    EXPECT_TRUE(text.contains(QStringLiteral("Do zapłaty: %1 zł").arg(total))) << total.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Słownie: ") + AmountInWords(doc.Wartosc())))
        << AmountInWords(doc.Wartosc()).toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Strona 1 z %1").arg(pages.size())));
    EXPECT_TRUE(text.contains(QStringLiteral("ABC Gęśla Spółka Jawna")));
    EXPECT_TRUE(text.contains(QStringLiteral("NIP: 526-000-12-46")));
    EXPECT_TRUE(text.contains(QStringLiteral("Termin płatności: 2018-02-27 (14 dni)")));
}

} // namespace
