/*
 * Tests JpkExport end to end on a temporary data directory. The fixture sets the firm's tax number
 * and name and two customers, one without a tax number. Each test saves sales documents, may
 * overwrite register fields, and runs the export with a fixed clock. The file is checked against
 * the schema and compared through readJpk's flattened header, subject, row and control parts. The
 * tests cover which month is taken, the row order, the amount format, the tax total, and how data
 * the schema would refuse is mended and listed. They also cover refusals, a path that cannot be
 * written, and the generated binding's element order and amount format.
 */
#include "config/settings.h"
#include "core/version.h"
#include "data/datamodule.h"
#include "data/table.h"
#include "export/Schemat_JPK_VAT3_v111.h"
#include "export/jpkexport.h"
#include "jpkfile.h"
#include "support/appfixture.h"
#include "support/salesregister.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>

namespace {

using Outcome = JpkExport::Outcome;
const QString kMain = QString::fromLatin1(AppContext::MainSection);

class JpkExportTest : public AppFixture {
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        // The tax number has dashes and the name has XML-special characters. The expected Podmiot1
        // shows the dashes removed and the name read back unchanged.
        setFirm(u"526-000-12-46"_qs, u"Przedsiębiorstwo „Żuraw” & Syn <Łódź>"_qs);
        addCustomer(*ctx, u"ABC"_qs, u"ABC Gęśla Spółka Jawna"_qs, u"123-456-78-90"_qs, u"30-001 Kraków"_qs,
                    u"ul. Polna 12"_qs);
        // A customer with no tax number; its rows are expected to carry NrKontrahenta=brak.
        addCustomer(*ctx, u"BEZNIP"_qs, u"Jan Nowak"_qs, {}, u"00-950 Warszawa"_qs, u"ul. Krótka 1"_qs);
    }
    void setFirm(const QString &nip, const QString &nazwa)
    {
        ctx->settings().writeString(kMain, u"fnip"_qs, nip);
        ctx->settings().writeString(kMain, u"fnazwa"_qs, nazwa);
    }
    // The default single line at 23 % with quantity 1 and price 100.00 shows up as K_19=100
    // K_20=23 in every row that is left untouched. dataF is used as both the issue date and the
    // sale date.
    void save(const QString &numer, const QString &kontrah, QDate dataF,
              std::vector<SaleLine> lines = {{"Usługa", "23", "1", "100.00"}})
    {
        saveDocument(*ctx, {numer, kontrah, dataF, dataF, std::move(lines)});
    }

    QString file() const { return dir.filePath(u"jpk.xml"_qs); }
    // Runs the export of the month of `okres`; the message box lines land in `lines`.
    Outcome run(QDate okres, int cel = 0)
    {
        // Both are cleared so that each call, even inside a loop of cases, is judged only on its
        // own prompts and lines.
        prompt.shown.clear();
        lines.clear();
        JpkExport e(*ctx);
        e.onLine = [this](const QString &l) { lines << l; };
        e.currentDate = [] { return QDate(2018, 1, 25); };
        e.currentTime = [] { return QTime(21, 40, 15); };
        return e.EksportujJPK(okres, cel, file());
    }
    // Runs the export and checks the file against the schema.
    JpkParts exported(QDate okres, Outcome expected = Outcome::Written)
    {
        // Non-fatal checks, so the file is still read and compared when the outcome or the schema
        // check fails. The prompt texts are printed to explain a wrong outcome.
        EXPECT_EQ(run(okres), expected) << prompt.texts().join(u'|').toStdString();
        EXPECT_EQ(schemaErrors(file()), QString());
        return readJpk(file());
    }
    // Only the export's error lines, which all begin with "Błąd: ", not the count line.
    QStringList errorLines() const { return lines.filter(QRegularExpression(u"^Błąd: "_qs)); }

    QStringList lines;
};

TEST_F(JpkExportTest, AnyDayOfTheMonthExportsTheWholeMonthNewestFirst)
{
    save(u"FV/1/2018"_qs, u"ABC"_qs, QDate(2018, 3, 1));
    save(u"FV/2/2018"_qs, u"ABC"_qs, QDate(2018, 3, 31));
    save(u"FV/3/2018"_qs, u"BEZNIP"_qs, QDate(2018, 3, 15));
    // Any day of March selects 2018-03-01 to 2018-03-31. The rows are then ordered by date, newest
    // first: FV/2 (31st), FV/3 (15th), FV/1 (1st). LpSprzedazy numbers them 1 to 3 in that order.
    save(u"FV/9/2018"_qs, u"ABC"_qs, QDate(2018, 2, 28)); // neighbouring months stay out
    save(u"FV/10/2018"_qs, u"ABC"_qs, QDate(2018, 4, 1));

    const JpkParts jpk = exported(QDate(2018, 3, 17));
    EXPECT_EQ(lines, QStringList{u"Ilość dokumentów w zakresie: 3"_qs});
    ASSERT_EQ(prompt.shown.size(), 1);
    EXPECT_EQ(prompt.shown[0].text, u"Plik zapisany."_qs);
    EXPECT_EQ(prompt.shown[0].icon, Prompt::Icon::Information);

    EXPECT_EQ(jpk.single[u"Naglowek"_qs],
              u"@kodSystemowy=JPK_VAT (3) @wersjaSchemy=1-1 KodFormularza=JPK_VAT WariantFormularza=3 CelZlozenia=0 "
              "DataWytworzeniaJPK=2018-01-25T21:40:15.00 DataOd=2018-03-01 DataDo=2018-03-31 "
              "NazwaSystemu=Norvata " NORVATA_VERSION ""_qs);
    EXPECT_EQ(jpk.single[u"Podmiot1"_qs], u"NIP=5260001246 PelnaNazwa=Przedsiębiorstwo „Żuraw” & Syn <Łódź>"_qs);
    EXPECT_EQ(jpk.rows, (QStringList{u"LpSprzedazy=1 NrKontrahenta=1234567890 NazwaKontrahenta=ABC Gęśla Spółka Jawna "
                                     "AdresKontrahenta=30-001 Kraków,ul. Polna 12 DowodSprzedazy=FV/2/2018 "
                                     "DataWystawienia=2018-03-31 DataSprzedazy=2018-03-31 K_19=100 K_20=23"_qs,
                                     u"LpSprzedazy=2 NrKontrahenta=brak NazwaKontrahenta=Jan Nowak "
                                     "AdresKontrahenta=00-950 Warszawa,ul. Krótka 1 DowodSprzedazy=FV/3/2018 "
                                     "DataWystawienia=2018-03-15 DataSprzedazy=2018-03-15 K_19=100 K_20=23"_qs,
                                     u"LpSprzedazy=3 NrKontrahenta=1234567890 NazwaKontrahenta=ABC Gęśla Spółka Jawna "
                                     "AdresKontrahenta=30-001 Kraków,ul. Polna 12 DowodSprzedazy=FV/1/2018 "
                                     "DataWystawienia=2018-03-01 DataSprzedazy=2018-03-01 K_19=100 K_20=23"_qs}));
    // Three rows each taxed 23 give PodatekNalezny = 3 × 23 = 69.
    EXPECT_EQ(jpk.single[u"SprzedazCtrl"_qs], u"LiczbaWierszySprzedazy=3 PodatekNalezny=69"_qs);

    // Unprefixed elements under the schema's default namespace.
    QFile f(file());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray xml = f.readAll();
    EXPECT_TRUE(xml.startsWith(
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<JPK xmlns=\"http://jpk.mf.gov.pl/wzor/2017/11/13/1113/\">"))
        << xml.left(200).toStdString();
}

TEST_F(JpkExportTest, AmountsAreWrittenWithAPointAndNoTrailingZerosWhateverTheLocale)
{
    ASSERT_EQ(QLocale().decimalPoint(), u","_qs); // the tests run with the Polish locale, as the program does
    save(u"1/2018"_qs, u"ABC"_qs, QDate(2018, 5, 2));
    save(u"2/2018"_qs, u"ABC"_qs, QDate(2018, 5, 3));
    save(u"3/2018"_qs, u"ABC"_qs, QDate(2018, 5, 4));
    // 0 stored in the 5 % pair is written; a blank field is not.
    setRegisterFields(*ctx, u"1/2018"_qs, {{"NETTO23", "1230.50"}, {"VAT23", "10.50"}, {"NETTO5", "0"}, {"VAT5", "0"}});
    // NETTOZW becomes K_10 and NETTO0 becomes K_13, next to the 23 % pair 100 and 4.55.
    setRegisterFields(*ctx, u"2/2018"_qs,
                      {{"NETTO23", "100.00"}, {"VAT23", "4.55"}, {"NETTOZW", "12.34"}, {"NETTO0", "7"}});
    // The blanked 23 % pair is left out entirely. Only the negative 8 % pair is written, as
    // K_17=-50 K_18=-4.
    setRegisterFields(*ctx, u"3/2018"_qs, {{"NETTO23", ""}, {"VAT23", ""}, {"NETTO8", "-50.00"}, {"VAT8", "-4.00"}});

    const JpkParts jpk = exported(QDate(2018, 5, 1));
    ASSERT_EQ(jpk.rows.size(), 3);
    EXPECT_TRUE(jpk.rows[0].endsWith(u"DataSprzedazy=2018-05-04 K_17=-50 K_18=-4"_qs)) << jpk.rows[0].toStdString();
    EXPECT_TRUE(jpk.rows[1].endsWith(u"DataSprzedazy=2018-05-03 K_10=12.34 K_13=7 K_19=100 K_20=4.55"_qs))
        << jpk.rows[1].toStdString();
    EXPECT_TRUE(jpk.rows[2].endsWith(u"DataSprzedazy=2018-05-02 K_15=0 K_16=0 K_19=1230.5 K_20=10.5"_qs))
        << jpk.rows[2].toStdString();
    // The tax total adds the tax fields of all rows: 10.5 + 0 + 4.55 + (-4) = 11.05.
    EXPECT_EQ(jpk.single[u"SprzedazCtrl"_qs], u"LiczbaWierszySprzedazy=3 PodatekNalezny=11.05"_qs);
    // The export must leave the process locale as it found it.
    EXPECT_EQ(QLocale().decimalPoint(), u","_qs);
}

TEST_F(JpkExportTest, TheTaxTotalSumsTheRatesTaxes)
{
    save(u"1/2018"_qs, u"ABC"_qs, QDate(2018, 6, 2));
    save(u"2/2018"_qs, u"ABC"_qs, QDate(2018, 6, 3));
    // Overwriting VAT23 replaces the 23 that the default line stored, so the total is 10.50 + 4.55
    // = 15.05.
    setRegisterFields(*ctx, u"1/2018"_qs, {{"VAT23", "10.50"}});
    setRegisterFields(*ctx, u"2/2018"_qs, {{"VAT23", "4.55"}});
    EXPECT_EQ(exported(QDate(2018, 6, 30)).single[u"SprzedazCtrl"_qs],
              u"LiczbaWierszySprzedazy=2 PodatekNalezny=15.05"_qs);
}

TEST_F(JpkExportTest, AMissingCustomerIsListedAndTheRowStillValid)
{
    save(u"FV/1/2018"_qs, u"ABC"_qs, QDate(2018, 3, 1));
    // The document now points to a customer code that has no record.
    setRegisterFields(*ctx, u"FV/1/2018"_qs, {{"KONTRAH", "ZNIKNĄŁ"}});
    // The main window's customer record, which its printouts read, stays where it was.
    data::Table &k = ctx->dm().tbKontrah;
    k.first();
    // The customer table's current record, compared again after the export.
    const std::uint32_t before = k.recNo();

    const JpkParts jpk = exported(QDate(2018, 3, 1), Outcome::WrittenWithErrors);
    EXPECT_EQ(lines, (QStringList{u"Ilość dokumentów w zakresie: 1"_qs,
                                  u"Błąd: FV/1/2018, nie znaleziono kontrahenta: ZNIKNĄŁ"_qs}));
    ASSERT_EQ(jpk.rows.size(), 1);
    // With no customer record, the row uses brak for the tax number and address and the code
    // itself as the name. The row still passes the schema.
    EXPECT_TRUE(jpk.rows[0].startsWith(u"LpSprzedazy=1 NrKontrahenta=brak NazwaKontrahenta=ZNIKNĄŁ "
                                       "AdresKontrahenta=brak DowodSprzedazy=FV/1/2018"_qs))
        << jpk.rows[0].toStdString();
    ASSERT_EQ(prompt.shown.size(), 1);
    EXPECT_EQ(prompt.shown[0].icon, Prompt::Icon::Warning);
    EXPECT_EQ(prompt.shown[0].text, u"Plik został zapisany,\r\n ale są błędy w eksportowanych danych."_qs);
    EXPECT_EQ(prompt.shown[0].caption, QString()); // the application's title
    EXPECT_EQ(k.recNo(), before);
}

TEST_F(JpkExportTest, TaxNumbersAreCleanedUp)
{
    // The seller form strips a PL prefix, dashes and outer spaces but keeps inner spaces. The
    // customer form keeps the PL prefix but removes spaces and dashes, and turns an empty result
    // into brak. For example, PL123-456-78-90 gives 1234567890 and PL1234567890.
    struct Case {
        const char *input;
        const char *seller;
        const char *customer;
    };
    const Case cases[] = {
        {"PL1234567890", "1234567890", "PL1234567890"},
        {"PL123-456-78-90", "1234567890", "PL1234567890"},
        {" 123-456-78-90 ", "1234567890", "1234567890"},
        {"123 456 78 90", "123 456 78 90", "1234567890"},
        {"", "", "brak"},
        {" - ", "", "brak"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(JpkExport::sellerNip(QString::fromLatin1(c.input)), QString::fromLatin1(c.seller)) << c.input;
        EXPECT_EQ(JpkExport::customerNip(QString::fromLatin1(c.input)), QString::fromLatin1(c.customer)) << c.input;
    }
    // The month filter compares DTOS(DATAF) strings in yyyyMMdd form, with both ends inclusive.
    EXPECT_EQ(JpkExport::periodQuery(QDate(2018, 2, 1), QDate(2018, 2, 28)),
              u"DTOS(DATAF)>=\"20180201\" .AND. DTOS(DATAF)<=\"20180228\""_qs);
}

TEST_F(JpkExportTest, WhatTheSchemaWouldRefuseIsMendedAndListed)
{
    // The last customer's city plus address is 100 + 1 + 200 characters, over the 256 the schema
    // allows.
    addCustomer(*ctx, u"ZAGR"_qs, u"Foreign GmbH"_qs, u"DE 123456789"_qs, u"10115 Berlin"_qs, u"Hauptstraße 1"_qs);
    addCustomer(*ctx, u"BEZNAZWY"_qs, {}, u"7740001454"_qs, u"00-001 Warszawa"_qs, u"ul. Długa 5"_qs);
    addCustomer(*ctx, u"STER"_qs, u"Firma\x01Sterująca"_qs, u"7740001454"_qs, u"00-001 Warszawa"_qs, u"ul. Długa 5"_qs);
    addCustomer(*ctx, u"DŁUGI"_qs, u"Firma"_qs, u"7740001454"_qs, QString(100, u'K'), QString(200, u'A'));
    struct Case {
        const char *numer;
        const char *kontrah;
        std::initializer_list<std::pair<const char *, const char *>> fields;
        const char *error;
        // Each case's written part is searched for in its own row.
        QString written; // part of the row as written
    };
    // Each case breaks one rule. M/1 to M/2 have a blank or out-of-range sale date, so
    // DataSprzedazy is dropped. M/3 has a foreign number that is kept without its space but
    // reported. M/4 to M/6 have a missing name (the code is used), a control character (replaced
    // by a space) or an address that is too long (cut to 256). M/7 to M/8 have half a rate pair
    // (the other half is written as 0). M/9 has no document number (brak is written).
    const Case cases[] = {
        {"M/1",
         "ABC",
         {{"DATAS", ""}},
         "Błąd: M/1, brak daty sprzedaży – pominięto DataSprzedazy",
         u"DataWystawienia=2018-07-02 K_19"_qs},
        {"M/2",
         "ABC",
         {{"DATAS", "2031-02-01"}},
         "Błąd: M/2, data sprzedaży 2031-02-01 poza zakresem od 2006-01-01 do 2030-01-01 – pominięto DataSprzedazy",
         u"DataWystawienia=2018-07-03 K_19"_qs},
        {"M/3",
         "ZAGR",
         {},
         "Błąd: M/3, NIP kontrahenta ZAGR nie jest dziesięcioma cyframi: DE123456789",
         u"NrKontrahenta=DE123456789 "_qs},
        {"M/4",
         "BEZNAZWY",
         {},
         "Błąd: M/4, brak nazwy kontrahenta – zapisano „BEZNAZWY”",
         u"NazwaKontrahenta=BEZNAZWY "_qs},
        {"M/5",
         "STER",
         {},
         "Błąd: M/5, nazwa kontrahenta zawiera znaki sterujące – zastąpiono je spacjami",
         u"NazwaKontrahenta=Firma Sterująca "_qs},
        // 100 + 1 + 200 characters, cut to the schema's 256.
        {"M/6",
         "DŁUGI",
         {},
         "Błąd: M/6, adres kontrahenta ma ponad 256 znaków – skrócono",
         u"AdresKontrahenta="_qs + QString(100, u'K') + u',' + QString(155, u'A') + u" DowodSprzedazy=M/6"_qs},
        {"M/7",
         "ABC",
         {{"NETTO5", "10.00"}},
         "Błąd: M/7, jest NETTO5 bez VAT5 – zapisano VAT5 = 0",
         u"K_15=10 K_16=0 "_qs},
        {"M/8",
         "ABC",
         {{"VAT8", "0.80"}},
         "Błąd: M/8, jest VAT8 bez NETTO8 – zapisano NETTO8 = 0",
         u"K_17=0 K_18=0.8 "_qs},
        {"M/9",
         "ABC",
         {{"NUMER", ""}},
         "Błąd: dokument z 2018-07-10, brak numeru dokumentu – zapisano „brak”",
         u"DowodSprzedazy=brak "_qs},
    };
    // Each case gets its own July day, so the row order is the reverse of the case order.
    int day = 2;
    for (const Case &c : cases) {
        save(QString::fromLatin1(c.numer), QString::fromUtf8(c.kontrah), QDate(2018, 7, day++));
        setRegisterFields(*ctx, QString::fromLatin1(c.numer), c.fields);
    }
    const JpkParts jpk = exported(QDate(2018, 7, 1), Outcome::WrittenWithErrors);
    // Mending never drops a document: every case still yields one row.
    ASSERT_EQ(jpk.rows.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case &c = cases[i];
        EXPECT_TRUE(errorLines().contains(QString::fromUtf8(c.error))) << c.error << "\n"
                                                                       << errorLines().join(u'\n').toStdString();
        // Rows come newest first: the last case is the first row.
        const QString &row = jpk.rows[std::size(cases) - 1 - i];
        EXPECT_TRUE(row.contains(c.written)) << c.numer << ": " << row.toStdString();
    }
    // Exactly one error line per case, so no case raises an extra complaint.
    EXPECT_EQ(errorLines().size(), qsizetype(std::size(cases)));
    // The first case, now the last row, has no DataSprzedazy anywhere in the row, not just at the
    // checked spot.
    EXPECT_FALSE(jpk.rows[std::size(cases) - 1].contains(u"DataSprzedazy"_qs));
}

TEST_F(JpkExportTest, AmountsWithMoreThanTwoDecimalsAreRoundedAndListed)
{
    // A dictionary that keeps the 23 % tax with four decimals.
    ctx.reset();
    {
        // The context is dropped above and the PLIKI dictionary is edited through a bare engine.
        // This widens VAT23 of REJESTR to 16 characters with 4 decimals, and the context rebuilt
        // below opens the tables under that layout.
        data::Engine engine(u"norvata"_qs, dir.path());
        data::Table pliki(engine, u"PLIKI"_qs);
        pliki.open();
        for (pliki.first(); !pliki.eof(); pliki.next()) {
            if (pliki.field(u"TABELA"_qs).asString() == u"REJESTR" && pliki.field(u"POLE"_qs).asString() == u"VAT23") {
                pliki.edit();
                pliki.field(u"LEN"_qs).setInteger(16);
                pliki.field(u"DEC"_qs).setInteger(4);
                pliki.post();
            }
        }
    }
    ctx = std::make_unique<AppContext>(dir.path(), prompt);
    ASSERT_TRUE(ctx->dm().openTables());
    ctx->dm().SprawdzIndeksy();
    // Confirms that the rebuilt tables really carry four decimals before any amount is stored.
    ASSERT_EQ(ctx->dm().tbRejestr.fieldDecimals(u"VAT23"_qs), 4);

    save(u"1/2018"_qs, u"ABC"_qs, QDate(2018, 8, 2));
    save(u"2/2018"_qs, u"ABC"_qs, QDate(2018, 8, 3));
    setRegisterFields(*ctx, u"1/2018"_qs, {{"VAT23", "10.125"}});
    setRegisterFields(*ctx, u"2/2018"_qs, {{"VAT23", "4.5549"}});
    // Rounding is to two places: 10.125 becomes 10.13 and 4.5549 becomes 4.55. The error lines
    // come newest first, and the total uses the rounded values: 10.13 + 4.55 = 14.68.
    const JpkParts jpk = exported(QDate(2018, 8, 1), Outcome::WrittenWithErrors);
    EXPECT_EQ(
        errorLines(),
        (QStringList{u"Błąd: 2/2018, VAT23 = 4.5549 ma więcej niż dwa miejsca po przecinku – zapisano 4.55"_qs,
                     u"Błąd: 1/2018, VAT23 = 10.125 ma więcej niż dwa miejsca po przecinku – zapisano 10.13"_qs}));
    EXPECT_EQ(jpk.single[u"SprzedazCtrl"_qs], u"LiczbaWierszySprzedazy=2 PodatekNalezny=14.68"_qs);
}

TEST_F(JpkExportTest, RefusalsWriteNothing)
{
    // Documents dated just before and just after the accepted span of periods, 2016-07 to 2029-12.
    save(u"1/2018"_qs, u"ABC"_qs, QDate(2016, 6, 30));
    save(u"2/2018"_qs, u"ABC"_qs, QDate(2030, 1, 1));
    struct Case {
        QDate okres;
        const char *fnip;
        const char *fnazwa;
        const char *message;
        const char *firstLine;
    };
    // Periods outside the span, a tax number that is too short or refused as invalid, and a blank
    // firm name are all refused before any document is counted. So firstLine is null for them.
    // Only the empty period, 2016-07, counts first and then reports that there is no data.
    const Case cases[] = {
        {QDate(2016, 6, 15), "526-000-12-46", "Firma",
         "Okres 2016-06 jest poza zakresem pliku JPK_VAT(3): od 2016-07 do 2029-12.\r\nPlik nie został zapisany.",
         nullptr},
        {QDate(2030, 1, 1), "526-000-12-46", "Firma",
         "Okres 2030-01 jest poza zakresem pliku JPK_VAT(3): od 2016-07 do 2029-12.\r\nPlik nie został zapisany.",
         nullptr},
        {QDate(2018, 3, 1), "123-456", "Firma",
         "NIP firmy w konfiguracji („123-456”) nie jest poprawnym numerem NIP (dziesięć cyfr, z myślnikami lub bez)."
         "\r\nPlik nie został zapisany.",
         nullptr},
        {QDate(2018, 3, 1), "0123456789", "Firma",
         "NIP firmy w konfiguracji („0123456789”) nie jest poprawnym numerem NIP (dziesięć cyfr, z myślnikami lub bez)."
         "\r\nPlik nie został zapisany.",
         nullptr},
        {QDate(2018, 3, 1), "526-000-12-46", "  ", "Brak nazwy firmy w konfiguracji.\r\nPlik nie został zapisany.",
         nullptr},
        {QDate(2016, 7, 1), "526-000-12-46", "Firma", "brak danych w podanym okresie.",
         "Ilość dokumentów w zakresie: 0"},
    };
    for (const Case &c : cases) {
        setFirm(QString::fromLatin1(c.fnip), QString::fromLatin1(c.fnazwa));
        EXPECT_EQ(run(c.okres), Outcome::NotWritten);
        EXPECT_EQ(prompt.texts(), QStringList{QString::fromUtf8(c.message)});
        EXPECT_EQ(lines, c.firstLine ? QStringList{QString::fromUtf8(c.firstLine)} : QStringList());
        // The same file path is used for every case, so this also shows that no earlier case left
        // a file behind.
        EXPECT_FALSE(QFileInfo::exists(file()));
    }
}

TEST_F(JpkExportTest, AFileThatCannotBeWrittenIsAnErrorWithoutTheClosingMessage)
{
    save(u"1/2018"_qs, u"ABC"_qs, QDate(2018, 3, 1));
    JpkExport e(*ctx);
    // The folder in the path does not exist.
    const QString path = dir.filePath(u"brak-katalogu/jpk.xml"_qs);
    EXPECT_EQ(e.EksportujJPK(QDate(2018, 3, 1), 1, path), Outcome::NotWritten);
    // A single error prompt; the success or warning message that closes a written export never
    // appears.
    ASSERT_EQ(prompt.shown.size(), 1);
    EXPECT_EQ(prompt.shown[0].icon, Prompt::Icon::Error);
    EXPECT_TRUE(prompt.shown[0].text.startsWith(u"Nie można zapisać pliku "_qs + QDir::toNativeSeparators(path)))
        << prompt.shown[0].text.toStdString();
}

TEST(JpkBinding, ThePurchasePartFollowsTheSalesPartInTheSchemasOrder)
{
    // The sale row lists K_20 before K_19 and the purchase row lists K_46 before K_45. The checks
    // below show that the written XML orders them by number and puts the purchase part after
    // SprzedazCtrl.
    jpk::TXMLJPK doc = jpk::BindJpkDocument();
    doc.Naglowek.CelZlozenia = 2;
    doc.Naglowek.DataWytworzeniaJPK = u"2018-02-05T10:15:00"_qs;
    doc.Naglowek.DataOd = QDate(2018, 1, 1);
    doc.Naglowek.DataDo = QDate(2018, 1, 31);
    doc.Naglowek.NazwaSystemu = u"Norvata"_qs;
    doc.Podmiot1 = {u"5261040828"_qs, u"Firma"_qs, u"biuro@firma.pl"_qs};
    doc.SprzedazWiersz.push_back({1,
                                  u"brak"_qs,
                                  u"Jan"_qs,
                                  u"Kraków"_qs,
                                  u"FV/1"_qs,
                                  QDate(2018, 1, 10),
                                  std::nullopt,
                                  {{20, *Money::parse(u"23")}, {19, *Money::parse(u"100")}}});
    doc.SprzedazCtrl = jpk::TXMLJPK_SprzedazCtrl{1, *Money::parse(u"23")};
    doc.ZakupWiersz.push_back({1,
                               u"7740001454"_qs,
                               u"Dostawca"_qs,
                               u"Gdańsk"_qs,
                               u"F/7"_qs,
                               QDate(2018, 1, 3),
                               QDate(2018, 1, 5),
                               {{46, *Money::parse(u"2.3")}, {45, *Money::parse(u"10")}}});
    doc.ZakupCtrl = jpk::TXMLJPK_ZakupCtrl{1, *Money::parse(u"2.3")};

    QTemporaryDir dir;
    const QString path = dir.filePath(u"zakupy.xml"_qs);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The file written through the device is checked against the schema. toXml gives the bytes
    // used for the order checks.
    ASSERT_TRUE(doc.write(f));
    f.close();
    EXPECT_EQ(schemaErrors(path), QString());
    const QByteArray xml = doc.toXml();
    EXPECT_LT(xml.indexOf("<K_19>100</K_19>"), xml.indexOf("<K_20>23</K_20>"));
    EXPECT_LT(xml.indexOf("<SprzedazCtrl>"), xml.indexOf("<ZakupWiersz>"));
    EXPECT_LT(xml.indexOf("<K_45>10</K_45>"), xml.indexOf("<K_46>2.3</K_46>"));
}

TEST(JpkBinding, AmountFormat)
{
    // Trailing zeros are dropped and up to four decimals are kept as given. Signs are kept, and
    // large amounts have no digit grouping.
    const std::pair<const char *, const char *> cases[] = {
        {"1230.50", "1230.5"}, {"100.00", "100"},    {"0", "0"},         {"12.34", "12.34"},
        {"-0.5", "-0.5"},      {"0.0001", "0.0001"}, {"-1000", "-1000"}, {"123456789012.99", "123456789012.99"},
    };
    for (const auto &[in, out] : cases)
        EXPECT_EQ(jpk::formatAmount(*Money::parse(QString::fromLatin1(in))), QString::fromLatin1(out)) << in;
}

} // namespace
