#include "app/registerstore.h"
#include "clirunner.h"
#include "report/engine.h"
#include "support/appfixture.h"
#include "support/invoicedocument.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <gtest/gtest.h>

namespace {

// A saved invoice in a scratch installation with the shipped template and list; the editor is then
// emptied, so only the register holds the document.
class CliPrintTest : public AppFixture {
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        ASSERT_TRUE(QFile::copy(QStringLiteral(NORVATA_SOURCE_DIR "/dist/faktura.frf"), dir.filePath(QStringLiteral("faktura.frf"))));
        QFile list(dir.filePath(QStringLiteral("wydruki.txt")));
        ASSERT_TRUE(list.open(QIODevice::WriteOnly));
        list.write("FAKTURA |Faktura VAT |faktura.frf\r\nKOPIA |Druga |brak.frf\r\n");
        list.close();
        fillInvoice(*ctx, 12);
        ASSERT_TRUE(RegisterStore(*ctx).ZapiszRejestr()) << prompt.texts().join(u'|').toStdString();
        ctx.reset(); // closes the tables, as another program would find them
    }
    CliRun print(QStringList args) { return runCli(QStringList{QStringLiteral("--data"), dir.path(), QStringLiteral("print")} + args); }
    QString pdfText(const QString &pdf)
    {
        QProcess p;
        p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
        p.waitForFinished(30000);
        return QString::fromUtf8(p.readAllStandardOutput()).simplified();
    }
};

TEST_F(CliPrintTest, PrintsASavedDocumentThroughTheFirstPrintType)
{
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    const QString pdf = dir.filePath(QStringLiteral("faktura.pdf"));
    const CliRun run = print({QStringLiteral("0007/2018"), QStringLiteral("--pdf"), pdf});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QString text = pdfText(pdf);
    for (int i = 1; i <= 12; ++i)
        EXPECT_TRUE(text.contains(invoiceLineName(i))) << i;
    EXPECT_TRUE(text.contains(QStringLiteral("nr 0007/2018")));
    EXPECT_TRUE(text.contains(QStringLiteral("ABC Gęśla Spółka Jawna"))); // the stored customer, found again
    EXPECT_TRUE(text.contains(QStringLiteral("Przedsiębiorstwo Handlowe „Żuraw” Sp. z o.o."))); // firm data from norvata.ini
    EXPECT_TRUE(text.contains(QStringLiteral("Słownie: ")));

    const QString frp = dir.filePath(QStringLiteral("faktura.frp"));
    const CliRun again = print({QStringLiteral("0007/2018"), QStringLiteral("--type"), QStringLiteral("faktura"),
                                QStringLiteral("--frp"), frp});
    ASSERT_EQ(again.exitCode, 0) << again.err.toStdString();
    report::Engine engine;
    engine.loadPrepared(frp);
    EXPECT_EQ(engine.prepared().name, QStringLiteral("FAKTURA "));
}

TEST_F(CliPrintTest, RefusesWhatItCannotPrint)
{
    const QString pdf = dir.filePath(QStringLiteral("x.pdf"));
    struct Case {
        QStringList args;
        int exit;
        const char *err;
    };
    const Case cases[] = {
        {{QStringLiteral("9999/2018"), QStringLiteral("--pdf"), pdf}, 1, "Brak dokumentu 9999/2018"},
        {{QStringLiteral("0007/2018"), QStringLiteral("--type"), QStringLiteral("PRZELEW"), QStringLiteral("--pdf"), pdf}, 1,
         "Nie ma rodzaju wydruku PRZELEW"},
        {{QStringLiteral("0007/2018"), QStringLiteral("--type"), QStringLiteral("KOPIA"), QStringLiteral("--pdf"), pdf}, 1,
         "Nie znaleziono pliku wzorca wydruku"},
        {{QStringLiteral("0007/2018"), QStringLiteral("--template"), dir.filePath(QStringLiteral("PLIKI.dbf")),
          QStringLiteral("--pdf"), pdf},
         1, "Błąd wzorca wydruku"},
        {{QStringLiteral("0007/2018")}, 2, "--pdf or --frp"},
        {{QStringLiteral("--pdf"), pdf}, 2, "no document number"},
    };
    for (const Case &c : cases) {
        const CliRun run = print(c.args);
        EXPECT_EQ(run.exitCode, c.exit) << c.args.join(u' ').toStdString();
        EXPECT_TRUE(run.err.contains(QString::fromUtf8(c.err))) << run.err.toStdString();
    }
    EXPECT_FALSE(QFile::exists(pdf));
}

} // namespace
