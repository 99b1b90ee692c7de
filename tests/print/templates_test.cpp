// The shipped print types, each printed from a saved document by the headless tool into a PDF whose text
// is checked for the fields a firm hands over.
#include "app/appcontext.h"
#include "app/document.h"
#include "app/registerstore.h"
#include "data/datamodule.h"
#include "data/table.h"
#include "print/textnum.h"
#include "print/wydruki.h"
#include "report/expression.h"
#include "support/appfixture.h"
#include "support/invoicedocument.h"
#include "cli/clirunner.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <gtest/gtest.h>

namespace {

const QString kDist = QStringLiteral(NORVATA_SOURCE_DIR "/dist/");

// Fixture that saves one invoice, 0007/2018, in the fixture's data folder together with copies of
// the shipped templates and print list. It then releases its own context, so each test drives the
// headless tool against that folder and reads the text back out of the PDF it writes.
class ShippedTemplates : public AppFixture {
protected:
    // The document's value, read in SetUp while the context is still open. Every amount and
    // amount-in-words the tests expect is derived from it.
    Money total;

    void SetUp() override
    {
        AppFixture::SetUp();
        // print() gets its text from pdftotext, so without it no test here can check anything and
        // the whole fixture is skipped.
        if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
            GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
        // Every .frf and the print list go into the data folder, because the tool is given that
        // folder with --data and looks for its templates there. ASSERT inside the loop stops SetUp
        // at the first file that fails to copy.
        for (const QString &file : QDir(kDist).entryList({QStringLiteral("*.frf"), QStringLiteral("wydruki.txt")}))
            ASSERT_TRUE(QFile::copy(kDist + file, dir.filePath(file))) << file.toStdString();
        fillInvoice(*ctx, 5);
        // The customer record is edited in place to hold the account, bank and representative
        // fields that the transfer forms, cash vouchers and authorisation print.
        data::Table &k = ctx->dm().tbKontrah;
        k.edit();
        k.field(QStringLiteral("KONTO")).setString(QStringLiteral("PL61 1090 1014 0000 0712 1981 2874"));
        k.field(QStringLiteral("BANK")).setString(QStringLiteral("PKO Bank Polski S.A."));
        k.field(QStringLiteral("NAZWISKO")).setString(QStringLiteral("Anna Nowak"));
        k.field(QStringLiteral("PESEL")).setString(QStringLiteral("85010112345"));
        k.field(QStringLiteral("DOKTYP")).setString(QStringLiteral("dowód osobisty"));
        k.field(QStringLiteral("DOKNUMER")).setString(QStringLiteral("ABC 123456"));
        k.field(QStringLiteral("DOKDATAW")).setDate(QDate(2015, 3, 10));
        k.field(QStringLiteral("DOKWYDAL")).setString(QStringLiteral("Prezydent Miasta Krakowa"));
        k.post();
        // total is taken after PrzeliczVAT and before the register is saved, so the checked
        // amounts come from the same document the tool later prints.
        ctx->document().PrzeliczVAT();
        total = ctx->document().Wartosc();
        // On failure the prompt's messages are joined with "|" so the reason shows in the test
        // output.
        ASSERT_TRUE(RegisterStore(*ctx).ZapiszRejestr()) << prompt.texts().join(u'|').toStdString();
        // The in-process context is dropped before any test runs the tool, which is a separate
        // process working on the same data folder.
        ctx.reset();
    }

    // The PDF's text with every run of blanks and line breaks made one blank.
    QString print(const QString &type, QString stem = {})
    {
        // By default the PDF is named after the print type; a test printing one type twice passes
        // its own stem so the second PDF does not replace the first.
        if (stem.isEmpty())
            stem = type;
        const QString pdf = dir.filePath(stem + QStringLiteral(".pdf"));
        // Prints the invoice saved in SetUp, 0007/2018, as the given type.
        const CliRun run = runCli({QStringLiteral("--data"), dir.path(), QStringLiteral("print"), QStringLiteral("0007/2018"),
                                   QStringLiteral("--type"), type, QStringLiteral("--pdf"), pdf});
        // EXPECT rather than ASSERT: a failed run still goes on to pdftotext, and the text checks
        // that follow then fail with the tool's error already shown.
        EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
        // NORVATA_GALLERY=<folder> keeps the PDFs for the README's pictures.
        if (qEnvironmentVariableIsSet("NORVATA_GALLERY")) {
            const QString kept = QDir(qEnvironmentVariable("NORVATA_GALLERY")).filePath(stem + QStringLiteral(".pdf"));
            // QFile::copy does not overwrite an existing file, so the old gallery copy is removed
            // first.
            QFile::remove(kept);
            QFile::copy(pdf, kept);
        }
        QProcess p;
        // "-layout" keeps the page's columns together on a line, and "-" sends the text to
        // standard output instead of to a file.
        p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
        p.waitForFinished(30000);
        // The 30-second wait is the only limit on pdftotext. simplified() collapses every run of
        // whitespace, so the expected strings in the tests use single blanks.
        return QString::fromUtf8(p.readAllStandardOutput()).simplified();
    }
    // Formats total with the report engine's FormatFloat, so the expected amount is built the way
    // the templates build theirs, for example with "#,##0.00" or the plain "0.00" used inside
    // boxes.
    QString amount(const char *pattern) const { return report::FormatFloat(QString::fromLatin1(pattern), total.toDouble()); }
    // Text in character boxes comes out of the PDF one character at a time.
    static QString spaced(const QString &s)
    {
        // Blanks are dropped and the remaining characters joined with one blank each, e.g. "AB C"
        // gives "A B C", matching how boxed text reads after simplified().
        QStringList chars;
        for (QChar c : s)
            if (c != u' ')
                chars << QString(c);
        return chars.join(u' ');
    }
};

// Reads the shipped list straight from the dist folder, not from the fixture's copy.
TEST_F(ShippedTemplates, ListNamesTheSixPrintTypesAndEveryTemplateIsShipped)
{
    const QList<PrintType> list = readPrintList(kDist + QStringLiteral("wydruki.txt"));
    QStringList names;
    for (const PrintType &t : list) {
        names << t.name.trimmed();
        EXPECT_TRUE(QFile::exists(kDist + t.fileName())) << t.fileName().toStdString();
        // The name and description fields of each line keep a trailing blank, as readPrintList
        // leaves blanks before a separator in place.
        EXPECT_TRUE(t.name.endsWith(u' ') && t.description.endsWith(u' ')) << t.name.toStdString();
    }
    // The list's order is checked as well as its content.
    EXPECT_EQ(names, (QStringList{QStringLiteral("FAKTURA"), QStringLiteral("PRZELEW"), QStringLiteral("WPŁATA"),
                                  QStringLiteral("KASA PRZYJMIE"), QStringLiteral("KASA WYPŁACI"),
                                  QStringLiteral("UPOWAŻNIENIE")}));
}

TEST_F(ShippedTemplates, TransferFormsFillTheBoxesBothWays)
{
    const QString words = AmountInWords(total);
    // The firm's account, which comes from the fixture's data, printed one digit per box.
    const QString firmAccount = spaced(QStringLiteral("12345678901234567890123456"));
    // The customer's KONTO from SetUp without its country letters and blanks: only the digits are
    // boxed.
    const QString customerAccount = spaced(QStringLiteral("61109010140000071219812874"));
    const QString boxedAmount = spaced(amount("0.00"));
    struct Case {
        const char *type;
        const char *receiver; // first row of the receiver's boxes
        QString receiverAccount;
        const char *sender;
        const char *crossed;
    };
    // A transfer goes from the firm to the customer and a deposit from the customer to the firm,
    // so the receiver, sender and account swap between the two cases.
    for (const Case &c : {Case{"PRZELEW", "ABC Gęśla Spółka Jawna", customerAccount, "Przedsiębiorstwo Handlowe", "X"},
                          Case{"WPŁATA", "Przedsiębiorstwo Handlowe", firmAccount, "ABC Gęśla Spółka Jawna", "X"}}) {
        const QString text = print(QString::fromUtf8(c.type));
        SCOPED_TRACE(c.type);
        const QString receiverRow = spaced(QString::fromUtf8(c.receiver));
        const QString senderRow = spaced(QString::fromUtf8(c.sender));
        // Both parts of the form.
        EXPECT_EQ(text.count(QStringLiteral("nazwa odbiorcy cd.")), 2);
        EXPECT_EQ(text.count(receiverRow), 2) << text.toStdString();
        EXPECT_EQ(text.count(senderRow), 2);
        EXPECT_EQ(text.count(c.receiverAccount), 2);
        EXPECT_EQ(text.count(boxedAmount), 2);
        EXPECT_TRUE(text.contains(QStringLiteral("odcinek dla banku")));
        EXPECT_TRUE(text.contains(QStringLiteral("odcinek dla zleceniodawcy")));
        EXPECT_TRUE(text.contains(spaced(QStringLiteral("Faktura nr 0007/2018 z dnia"))));
        EXPECT_TRUE(text.contains(amount("#,##0.00") + QStringLiteral(" PLN")));
        // Only the deposit form carries the amount in words.
        if (QString::fromUtf8(c.type) == u"WPŁATA") {
            EXPECT_EQ(text.count(words), 2) << words.toStdString();
        } else {
            EXPECT_EQ(text.count(firmAccount), 2); // the sender's account where a deposit has the words
            EXPECT_FALSE(text.contains(words));
        }
    }
}

TEST_F(ShippedTemplates, CashVouchersInTwoCopiesWithAmountWordsAndParties)
{
    // The voucher prefixes the words with this label.
    const QString words = QStringLiteral("Słownie: ") + AmountInWords(total);
    const QString money = amount("#,##0.00");
    struct Case {
        const char *type;
        QStringList shown;
    };
    // KASA WYPŁACI also prints the identity document line built from DOKTYP and DOKNUMER set in
    // SetUp.
    for (const Case &c :
         {Case{"KASA PRZYJMIE",
               {QStringLiteral("KP DOWÓD WPŁATY"), QStringLiteral("Kasa przyjmie"), QStringLiteral("Od kogo: ABC Gęśla Spółka Jawna"),
                QStringLiteral("Zapłata za fakturę nr 0007/2018"), QStringLiteral("Powyższą kwotę otrzymałem")}},
          Case{"KASA WYPŁACI",
               {QStringLiteral("KW DOWÓD WYPŁATY"), QStringLiteral("Kasa wypłaci"), QStringLiteral("Komu: ABC Gęśla Spółka Jawna"),
                QStringLiteral("Zwrot za fakturę nr 0007/2018"), QStringLiteral("Wypłacił (kasjer)"),
                QStringLiteral("Dowód tożsamości: dowód osobisty ABC 123456")}}}) {
        SCOPED_TRACE(c.type);
        const QString text = print(QString::fromUtf8(c.type));
        // Each voucher prints an original and a copy, so each listed string appears twice.
        for (const QString &s : c.shown)
            EXPECT_EQ(text.count(s), 2) << s.toStdString() << "\n" << text.toStdString();
        EXPECT_EQ(text.count(QStringLiteral("Nr 0007/2018")), 2);
        EXPECT_EQ(text.count(QStringLiteral("z dnia 2018-02-13")), 2);
        EXPECT_EQ(text.count(words), 2);
        EXPECT_EQ(text.count(money), 4); // the line and the total of each copy
        EXPECT_TRUE(text.contains(QStringLiteral("oryginał")) && text.contains(QStringLiteral("kopia")));
        EXPECT_EQ(text.count(QStringLiteral("Przedsiębiorstwo Handlowe „Żuraw” Sp. z o.o.")), 2);
    }
}

// The first print uses the representative fields filled in SetUp; the second prints again after
// clearing them.
TEST_F(ShippedTemplates, AuthorisationNamesTheRepresentativeOrLeavesLinesToFillIn)
{
    QString text = print(QStringLiteral("UPOWAŻNIENIE"));
    for (const char *s : {"Kraków, dnia 2018-02-13", "UPOWAŻNIENIE", "ABC Gęśla Spółka Jawna upoważnia niniejszym:",
                          "Imię i nazwisko: Anna Nowak", "Numer PESEL: 85010112345", "Dokument tożsamości: dowód osobisty",
                          "Seria i numer dokumentu: ABC 123456", "Data wydania dokumentu: 2015-03-10",
                          "Dokument wydany przez: Prezydent Miasta Krakowa", "faktury VAT nr 0007/2018 z dnia 2018-02-13",
                          "wystawionej przez Przedsiębiorstwo Handlowe „Żuraw” Sp. z o.o., ul. Źródlana 5, 00-950 Łódź, "
                          "NIP 526-000-12-46"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(s))) << s << "\n" << text.toStdString();

    // A customer without a representative on file: dotted lines to fill in by hand, never the zero date.
    {
        // A fresh context is opened on the data folder because the fixture's own was released in
        // SetUp; it closes at the end of the block, before the tool prints again.
        AppContext app(dir.path(), prompt);
        ASSERT_TRUE(app.dm().openTables());
        data::Table &k = app.dm().tbKontrah;
        k.first();
        k.edit();
        for (const char *f : {"NAZWISKO", "PESEL", "DOKTYP", "DOKNUMER", "DOKWYDAL"})
            k.field(QString::fromLatin1(f)).setString(QString());
        // A null QDate is stored as the empty issue date, and the check below expects no year from
        // day zero in its place.
        k.field(QStringLiteral("DOKDATAW")).setDate(QDate());
        k.post();
    }
    // A separate stem keeps the first PDF, so the gallery holds both the filled and the blank
    // authorisation.
    text = print(QStringLiteral("UPOWAŻNIENIE"), QStringLiteral("UPOWAŻNIENIE-puste"));
    EXPECT_TRUE(text.contains(QStringLiteral("Imię i nazwisko: ....")));
    EXPECT_TRUE(text.contains(QStringLiteral("Data wydania dokumentu: ....")));
    EXPECT_FALSE(text.contains(QStringLiteral("1899")));
}

TEST_F(ShippedTemplates, InvoiceIsMarkedAsTheOriginal)
{
    const QString text = print(QStringLiteral("FAKTURA"));
    EXPECT_TRUE(text.contains(QStringLiteral("ORYGINAŁ")));
    // The amount due uses the same grouped pattern as the vouchers, followed by the currency word.
    EXPECT_TRUE(text.contains(QStringLiteral("Do zapłaty: %1 zł").arg(amount("#,##0.00"))));
}

} // namespace
