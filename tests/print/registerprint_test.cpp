// The VAT register and the sales report printed from their shipped templates.
#include "app/appcontext.h"
#include "config/settings.h"
#include "core/dates.h"
#include "data/datamodule.h"
#include "data/memtable.h"
#include "data/table.h"
#include "print/wydruk.h"
#include "register/registerview.h"
#include "report/engine.h"
#include "report/expression.h"
#include "support/appfixture.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <gtest/gtest.h>

#include <functional>

namespace {

const QString kDist = QStringLiteral(NORVATA_SOURCE_DIR "/dist/");

// What an item of the prepared pages shows, found by the name of the object it came from.
QString shown(const report::PreparedPage &page, const QString &name)
{
    for (const report::Object &o : page.items)
        if (o.name == name)
            return o.text;
    return QStringLiteral("<brak %1>").arg(name);
}

QString money(double v) { return report::FormatFloat(QStringLiteral("#,##0.00"), v); }

class RegisterPrint : public AppFixture {
protected:
    struct Doc {
        QString numer;
        QDate dataf;
        double n23, v23, n8, v8, nzw;
        double netto() const { return n23 + n8 + nzw; }
        double vat() const { return v23 + v8; }
    };
    std::vector<Doc> docs;

    void SetUp() override
    {
        AppFixture::SetUp();
        ASSERT_TRUE(QFile::copy(kDist + QStringLiteral("rejestrvat.frf"), dir.filePath(QStringLiteral("rejestrvat.frf"))));
        ASSERT_TRUE(QFile::copy(kDist + QStringLiteral("raport.frf"), dir.filePath(QStringLiteral("raport.frf"))));
        installReportContract(*ctx);
        Settings &s = ctx->settings();
        const QString main = QString::fromLatin1(AppContext::MainSection);
        s.writeString(main, QStringLiteral("fnazwa"), QStringLiteral("Przedsiębiorstwo Handlowe „Żuraw” Sp. z o.o."));
        s.writeString(main, QStringLiteral("fadres"), QStringLiteral("ul. Źródlana 5"));
        s.writeString(main, QStringLiteral("fmiejsc"), QStringLiteral("00-950 Łódź"));
    }

    // `count` documents, one every `step` days from 1 January 2018, in three rates.
    void fill(int count, int step)
    {
        data::Table &r = ctx->dm().tbRejestr;
        for (int i = 1; i <= count; ++i) {
            Doc d{QStringLiteral("%1/2018").arg(i, 4, 10, QLatin1Char('0')), QDate(2018, 1, 1).addDays(i * step),
                  100.0 + i, 0, i % 3 == 0 ? 50.0 + i : 0, 0, i % 4 == 0 ? 10.5 : 0};
            d.v23 = std::round(d.n23 * 23) / 100;
            d.v8 = std::round(d.n8 * 8) / 100;
            docs.push_back(d);
            r.append();
            r.field(QStringLiteral("NUMER")).setString(d.numer);
            r.field(QStringLiteral("DATAF")).setDate(d.dataf);
            r.field(QStringLiteral("DATAS")).setDate(d.dataf.addDays(-1));
            r.field(QStringLiteral("DATAPLAT")).setDate(d.dataf.addDays(14));
            r.field(QStringLiteral("KONTRAH")).setString(QStringLiteral("K%1").arg(i));
            r.field(QStringLiteral("NAZWA")).setString(QStringLiteral("Odbiorca nr %1 Sp. z o.o.").arg(i));
            r.field(QStringLiteral("NIP")).setString(QStringLiteral("123-456-32-%1").arg(i % 100, 2, 10, QLatin1Char('0')));
            r.field(QStringLiteral("NETTO23")).setDouble(d.n23);
            r.field(QStringLiteral("VAT23")).setDouble(d.v23);
            r.field(QStringLiteral("NETTO8")).setDouble(d.n8);
            r.field(QStringLiteral("VAT8")).setDouble(d.v8);
            r.field(QStringLiteral("NETTOZW")).setDouble(d.nzw);
            r.field(QStringLiteral("NETTO")).setDouble(d.netto());
            r.field(QStringLiteral("VAT")).setDouble(d.vat());
            r.field(QStringLiteral("WARTOSC")).setDouble(d.netto() + d.vat());
            r.post();
        }
    }

    const report::PreparedReport &printRegister()
    {
        EXPECT_TRUE(prepareRegisterPrint(*ctx)) << prompt.texts().join(u'|').toStdString();
        if (qEnvironmentVariableIsSet("NORVATA_GALLERY"))
            report::writePdf(ctx->report().prepared(), QDir(qEnvironmentVariable("NORVATA_GALLERY")).filePath(QStringLiteral("REJESTR.pdf")));
        return ctx->report().prepared();
    }
};

TEST_F(RegisterPrint, FilteredMonthInTheBrowsersOrderWithItsFooterSumsAsTotals)
{
    fill(120, 1);
    RegisterView view(*ctx);
    view.open(QStringLiteral("DATA")); // newest first
    view.filterByDate(0, QDate(2018, 2, 1), QDate(2018, 2, 28));
    const report::PreparedReport &rep = printRegister();
    ASSERT_GE(rep.pages.size(), 2u);

    QStringList numbers, browsed;
    for (const report::PreparedPage &p : rep.pages)
        for (const report::Object &o : p.items)
            if (o.name == u"Numer")
                numbers << o.text;
    data::Table &t = view.table();
    double vat = 0;
    for (t.first(); !t.eof(); t.next()) {
        browsed << t.field(QStringLiteral("NUMER")).asString().trimmed();
        vat += t.field(QStringLiteral("VAT")).asDouble();
    }
    ASSERT_EQ(browsed.size(), 28);
    EXPECT_EQ(browsed.first(), QStringLiteral("0058/2018"));
    EXPECT_EQ(numbers, browsed);

    EXPECT_EQ(shown(rep.pages[0], QStringLiteral("Okres")), QStringLiteral("za okres od 01.02.2018 do 28.02.2018"));
    // Firm data without a tax number leave no empty label behind.
    EXPECT_EQ(shown(rep.pages[0], QStringLiteral("Firma")),
              QStringLiteral("Przedsiębiorstwo Handlowe „Żuraw” Sp. z o.o.\nul. Źródlana 5, 00-950 Łódź"));
    const report::PreparedPage &last = rep.pages.back();
    const QString netto = money(view.sum(QStringLiteral("NETTO")).toDouble());
    EXPECT_EQ(shown(last, QStringLiteral("OkresRazem")), netto + u'\n' + money(vat));
    EXPECT_EQ(shown(last, QStringLiteral("OkresBrutto")), money(view.sum(QStringLiteral("WARTOSC")).toDouble()));
    double n23 = 0;
    for (const Doc &d : docs)
        if (d.dataf.month() == 2)
            n23 += d.n23;
    EXPECT_EQ(shown(last, QStringLiteral("Okres23")).section(u'\n', 0, 0), money(n23));
    EXPECT_EQ(shown(last, QStringLiteral("NarastRazem")), shown(last, QStringLiteral("OkresRazem")));
    // The running total at the foot of page 1 is carried over to the top of page 2.
    EXPECT_EQ(shown(rep.pages[1], QStringLiteral("PrzenRazem")), shown(rep.pages[0], QStringLiteral("NarastRazem")));
    EXPECT_EQ(shown(rep.pages[0], QStringLiteral("StronaRazem")), shown(rep.pages[0], QStringLiteral("NarastRazem")));
}

TEST_F(RegisterPrint, PeriodAndPaymentLinesSayWhatTheFilterLetsThrough)
{
    fill(40, 3);
    const QString none = QStringLiteral("<brak Okres>");
    struct Case {
        const char *what;
        std::function<void(RegisterView &)> filter;
        QString period;
        QString payment;
    };
    const Case cases[] = {
        {"no filter yet: no zero date", [](RegisterView &) {}, none, QStringLiteral("<brak Platnosci>")},
        {"issue date", [](RegisterView &v) { v.filterByDate(0, QDate(2018, 3, 1), QDate(2018, 3, 31)); },
         QStringLiteral("za okres od 01.03.2018 do 31.03.2018"), QStringLiteral("<brak Platnosci>")},
        {"date filter switched off: the dates stay, the line goes",
         [](RegisterView &v) {
             v.filterByDate(0, QDate(2018, 3, 1), QDate(2018, 3, 31));
             v.removeDateFilter();
         },
         none, QStringLiteral("<brak Platnosci>")},
        {"due date and unsettled",
         [](RegisterView &v) {
             v.PaymentMode = 2;
             v.filterByDate(1, QDate(2018, 2, 1), QDate(2018, 2, 28));
         },
         QStringLiteral("termin płatności od 01.02.2018 do 28.02.2018"), QStringLiteral("tylko dokumenty nierozliczone")},
        {"settled only", [](RegisterView &v) { v.SetPaymentFilter(1); }, none,
         QStringLiteral("tylko dokumenty rozliczone")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        RegisterView view(*ctx);
        view.open(QStringLiteral("DATA"));
        c.filter(view);
        const report::PreparedPage &first = printRegister().pages.at(0);
        EXPECT_EQ(shown(first, QStringLiteral("Okres")), c.period);
        EXPECT_EQ(shown(first, QStringLiteral("Platnosci")), c.payment);
        for (const report::Object &o : first.items)
            EXPECT_FALSE(o.text.contains(QStringLiteral("1899"))) << o.name.toStdString();
        view.close();
    }
}

TEST_F(RegisterPrint, SalesReportShowsItsPeriodDescriptionRowsAndTotals)
{
    MemTable &head = ctx->tbRaportNaglowek();
    head.append();
    head.setNumber(QStringLiteral("DATA1"), daynum::fromDate(QDate(2018, 3, 1)));
    head.setNumber(QStringLiteral("DATA2"), daynum::fromDate(QDate(2018, 3, 31)));
    head.setText(QStringLiteral("OPIS"), QStringLiteral("Kontrahent : ABC Gęśla Spółka Jawna\r\nCały asortyment."));
    head.post();
    MemTable &rows = ctx->tbRaport();
    struct Row {
        const char *nazwa;
        double ilosc, netto, brutto;
        const char *jm;
    };
    const Row data[] = {{"Śrubokręt żółty", 3.5, 1234.56, 1518.51, "szt."}, {"Usługa montażu", 1, 200, 246, "godz."},
                        {"Kabel", 12.125, 0.99, 1.22, "m"}};
    for (const Row &r : data) {
        rows.append();
        rows.setText(QStringLiteral("NAZWA"), QString::fromUtf8(r.nazwa));
        rows.setNumber(QStringLiteral("ILOSC"), r.ilosc);
        rows.setNumber(QStringLiteral("WARTNETTO"), r.netto);
        rows.setNumber(QStringLiteral("WARTBRUTTO"), r.brutto);
        rows.setText(QStringLiteral("JM"), QString::fromUtf8(r.jm));
        rows.post();
    }
    ASSERT_TRUE(prepareTemplate(*ctx, ctx->dataFile(QStringLiteral("raport.frf")), QStringLiteral("raport.frf"),
                                QStringLiteral("Raport")));
    if (qEnvironmentVariableIsSet("NORVATA_GALLERY"))
        report::writePdf(ctx->report().prepared(), QDir(qEnvironmentVariable("NORVATA_GALLERY")).filePath(QStringLiteral("RAPORT.pdf")));
    const report::PreparedPage &page = ctx->report().prepared().pages.at(0);
    EXPECT_EQ(shown(page, QStringLiteral("Okres")), QStringLiteral("za okres od 01.03.2018 do 31.03.2018"));
    EXPECT_EQ(shown(page, QStringLiteral("Opis")), QStringLiteral("Kontrahent : ABC Gęśla Spółka Jawna\nCały asortyment."));
    QStringList names, amounts;
    for (const report::Object &o : page.items) {
        if (o.name == u"Nazwa")
            names << o.text;
        if (o.name == u"Ilosc" || o.name == u"Brutto")
            amounts << o.text;
    }
    EXPECT_EQ(names, (QStringList{QStringLiteral("Śrubokręt żółty"), QStringLiteral("Usługa montażu"), QStringLiteral("Kabel")}));
    EXPECT_EQ(amounts, (QStringList{QStringLiteral("3,5"), QStringLiteral("1 518,51"), QStringLiteral("1"),
                                    QStringLiteral("246,00"), QStringLiteral("12,125"), QStringLiteral("1,22")}));
    EXPECT_EQ(shown(page, QStringLiteral("RazemNetto")), QStringLiteral("1 435,55"));
    EXPECT_EQ(shown(page, QStringLiteral("RazemBrutto")), QStringLiteral("1 765,73"));

    // No sales in the period: the header and a zero total, no rows.
    rows.emptyTable();
    ASSERT_TRUE(prepareTemplate(*ctx, ctx->dataFile(QStringLiteral("raport.frf")), QStringLiteral("raport.frf"),
                                QStringLiteral("Raport")));
    const report::PreparedPage &empty = ctx->report().prepared().pages.at(0);
    EXPECT_EQ(shown(empty, QStringLiteral("RazemBrutto")), QStringLiteral("0,00"));
    EXPECT_EQ(shown(empty, QStringLiteral("Nazwa")), QStringLiteral("<brak Nazwa>"));
}

TEST_F(RegisterPrint, MissingTemplateIsReportedAndNothingElsePrints)
{
    fill(3, 10);
    // The engine still holds another printout; it must not come out under the register's name.
    ASSERT_TRUE(prepareTemplate(*ctx, ctx->dataFile(QStringLiteral("raport.frf")), QStringLiteral("raport.frf"),
                                QStringLiteral("Raport")));
    ASSERT_TRUE(QFile::remove(dir.filePath(QStringLiteral("rejestrvat.frf"))));
    EXPECT_FALSE(prepareRegisterPrint(*ctx));
    EXPECT_EQ(prompt.texts(), QStringList{QStringLiteral("Nie znaleziono pliku wzorca wydruku \r\nrejestrvat.frf\r\n\r\n")});
    EXPECT_EQ(prompt.shown[0].icon, Prompt::Icon::Warning);
}

} // namespace
