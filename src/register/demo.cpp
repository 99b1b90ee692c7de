/*
 * Fills a firm with generated sample data: the firm's own details in the settings, then customers,
 * goods and documents, some of them paid. Everything is drawn from a QRandomGenerator seeded from
 * the options, so the same seed, options and current date give the same data. Customers and goods
 * are written straight into their tables. Each document goes through the application's document,
 * header and RegisterStore as if typed and saved, and each payment through a Settlement on the
 * register record. The table writes belong to one data::Change committed at the end, and a failed
 * document save returns an error text.
 */
#include "register/demo.h"

#include "app/appcontext.h"
#include "app/document.h"
#include "app/header.h"
#include "app/numbering.h"
#include "app/registerstore.h"
#include "config/settings.h"
#include "core/rounding.h"
#include "data/datamodule.h"
#include "data/journal.h"
#include "data/memtable.h"
#include "data/table.h"
#include "register/settlement.h"

#include <QRandomGenerator>

#include <array>
#include <vector>

namespace {

// Word lists the generator picks from. Repeated entries in kRates, kPayments and kTerms make those
// values more likely; for example, "23" is three of the eight rates.
constexpr std::array kFirstWords{u"Agro", u"Bud",  u"Dom", u"Eko", u"Farm",  u"Gryf",  u"Han",  u"Inter",
                                 u"Jan",  u"Kram", u"Las", u"Mar", u"Nowo",  u"Orzeł", u"Pol",  u"Rol",
                                 u"Stal", u"Tech", u"Uni", u"Wis", u"Zefir", u"Żuraw", u"Łąka", u"Śnież"};
constexpr std::array kSecondWords{u"pol", u"mex", u"rol", u"bud", u"trans", u"med", u"handel", u"serwis", u"tex"};
constexpr std::array kForms{u"Sp. z o.o.", u"S.A.", u"s.c.", u"P.P.H.U.", u"Sp. j."};
constexpr std::array kTowns{u"00-950 Warszawa", u"30-001 Kraków",  u"80-001 Gdańsk", u"60-001 Poznań",
                            u"50-001 Wrocław",  u"90-001 Łódź",    u"20-001 Lublin", u"15-001 Białystok",
                            u"35-001 Rzeszów",  u"10-001 Olsztyn", u"25-001 Kielce", u"45-001 Opole"};
constexpr std::array kStreets{u"Polna",    u"Leśna",  u"Słoneczna", u"Krótka", u"Szkolna",
                              u"Ogrodowa", u"Lipowa", u"Brzozowa",  u"Łąkowa", u"Kwiatowa"};
constexpr std::array kGoods{
    u"Mąka pszenna",  u"Cukier biały",    u"Olej rzepakowy",  u"Śruby M8",  u"Farba emulsyjna",     u"Cement",
    u"Nawóz azotowy", u"Pasza dla bydła", u"Papier ksero A4", u"Toner",     u"Kabel YDY 3x2,5",     u"Rura PCV",
    u"Jabłka",        u"Ziemniaki",       u"Mleko 3,2%",      u"Ser żółty", u"Usługa transportowa", u"Usługa serwisowa",
    u"Montaż",        u"Projekt"};
constexpr std::array kVariants{u"",       u" 1 kg",  u" 5 kg", u" 25 kg", u" op. 10 szt.", u" premium", u" ekonomiczny",
                               u" typ A", u" typ B", u" duży", u" mały"};
constexpr std::array kUnits{u"szt.", u"kg", u"l", u"op.", u"godz.", u"m"};
constexpr std::array kRates{u"23", u"23", u"23", u"8", u"8", u"5", u"0", u"zw"};
constexpr std::array kPayments{u"Gotówka", u"Przelew", u"Przelew", u"Karta płatnicza", u"Pobranie"};
constexpr std::array kTerms{0, 7, 14, 14, 30};

// Picks a uniformly chosen entry of a list of UTF-16 literals.
template <typename List> QString pick(QRandomGenerator &rng, const List &list)
{
    return QString::fromUtf16(list[rng.bounded(int(list.size()))]);
}

// A tax number whose check digit holds, written 123-456-78-90.
QString taxNumber(QRandomGenerator &rng)
{
    // Weights of the nine leading digits; the tenth digit is their weighted sum modulo 11.
    static constexpr int weights[9] = {6, 5, 7, 2, 3, 4, 5, 6, 7};
    for (;;) {
        int digits[10];
        int sum = 0;
        for (int i = 0; i < 9; ++i) {
            // The first digit is 1 to 9 and the others 0 to 9.
            digits[i] = i == 0 ? 1 + rng.bounded(9) : rng.bounded(10);
            sum += weights[i] * digits[i];
        }
        // A remainder of 10 cannot be a single check digit, so that draw is discarded and the loop
        // draws again.
        if (sum % 11 == 10)
            continue;
        digits[9] = sum % 11;
        QString s;
        for (int i = 0; i < 10; ++i) {
            // Dashes before the 4th, 7th and 9th digits give the 3-3-2-2 grouping.
            if (i == 3 || i == 6 || i == 8)
                s += u'-';
            s += QChar(u'0' + digits[i]);
        }
        return s;
    }
}

// What a document line needs from a product, kept so documents reuse the goods just written to the
// table.
struct Product {
    QString nazwa, jm, stawka;
    Money cenan, cenabr;
};

} // namespace

QString fillDemoFirm(AppContext &app, const DemoOptions &options)
{
    QRandomGenerator rng(options.seed);
    TDM &dm = app.dm();
    Settings &settings = app.settings();
    const QString main = QString::fromLatin1(AppContext::MainSection);
    const struct {
        const char *key;
        const char16_t *value;
    } firm[] = {{"fNazwa", u"Przykładowa Firma Handlowa Sp. z o.o."},
                {"fmiejsc", u"00-950 Warszawa"},
                {"fadres", u"ul. Przykładowa 1"},
                {"fnip", u"526-025-02-74"},
                {"fbank", u"Bank Przykładowy S.A."},
                {"fkonto", u"12 3456 7890 1234 5678 9012 3456"},
                {"fmiejwyst", u"Warszawa"},
                {"fnazwisko", u"Jan Przykładowy"}};
    // The firm's details go into the settings directly, outside the change below.
    for (const auto &f : firm)
        settings.writeString(main, QString::fromLatin1(f.key), QString::fromUtf16(f.value));

    // One change for the whole firm: a stopped run leaves the directory as empty as it was, and the saves
    // inside it reach the disk once, at the end.
    data::Table &k = dm.tbKontrah;
    data::Table &t = dm.tbTowary;
    data::Change change(QStringLiteral("przykładowa firma"), {&k, &t, &dm.tbRejestr, &dm.tbFakturyPoz});

    // Customers: distinct short names in capitals, as the customer dialog keeps them.
    QStringList customers;
    // Each pass adds one customer, so i runs from 0 to the count minus one. The number appended to
    // the name keeps short names distinct even when the random words repeat; for example, "Agro"
    // and "pol" at i = 0 give "AGROPOL1".
    for (int i = 0; customers.size() < options.customers; ++i) {
        const QString name = pick(rng, kFirstWords) + pick(rng, kSecondWords);
        const QString skrot = (name + QString::number(i + 1)).toUpper();
        customers << skrot;
        k.append();
        k.field(QStringLiteral("SKROT")).setString(skrot);
        k.field(QStringLiteral("NAZWA")).setString(name + u' ' + pick(rng, kForms));
        k.field(QStringLiteral("KODMIEJSC")).setString(pick(rng, kTowns));
        k.field(QStringLiteral("ADRES"))
            .setString(QStringLiteral("ul. %1 %2").arg(pick(rng, kStreets)).arg(1 + rng.bounded(120)));
        k.field(QStringLiteral("NIP")).setString(taxNumber(rng));
        k.post();
    }

    std::vector<Product> products;
    for (int i = 0; int(products.size()) < options.products; ++i) {
        Product p;
        p.nazwa = pick(rng, kGoods) + pick(rng, kVariants) + QStringLiteral(" nr %1").arg(i + 1);
        p.jm = pick(rng, kUnits);
        p.stawka = pick(rng, kRates);
        p.cenan = Money::fromRaw((50 + rng.bounded(50000)) * 100);
        // The gross price is the net one raised by the rate from Document::rateOf and rounded by
        // Zaokraglij2; with a rate of 23, a net 100.00 gives 123.00.
        p.cenabr = Zaokraglij2(p.cenan.toLongDouble() * (100 + Document::rateOf(p.stawka)) / 100);
        t.append();
        t.field(QStringLiteral("NAZWA")).setString(p.nazwa);
        t.field(QStringLiteral("JM")).setString(p.jm);
        t.field(QStringLiteral("STAWKA")).setString(p.stawka);
        t.field(QStringLiteral("CENAN")).setMoney(p.cenan);
        t.field(QStringLiteral("CENABR")).setMoney(p.cenabr);
        t.post();
        products.push_back(p);
    }

    // Documents in date order over the last five years; each year numbers from 1.
    Document &doc = app.document();
    DocumentHeader &header = app.header();
    RegisterStore store(app);
    const QDate today = QDate::currentDate();
    // The span starts on 1 January four years before this year and ends today, so it covers five
    // calendar years, the last one partial.
    const QDate first(today.year() - 4, 1, 1);
    const qint64 days = first.daysTo(today) + 1;
    bool brutto = rng.bounded(2) == 1;
    int year = 0, counter = 0;
    for (int n = 0; n < options.documents; ++n) {
        // Documents are spread evenly by integer division over the span: with 1000 documents over
        // 1826 days, document 500 falls on day 913.
        const QDate issued = first.addDays(days * n / std::max(options.documents, 1));
        // A new year restarts the numbering, so the first document of each year is number 1.
        // Pricing switches between gross and net at each new year after the first.
        if (issued.year() != year) {
            year = issued.year();
            counter = 0;
            // The firm changes its way of pricing now and then, at the turn of a year.
            if (year != first.year())
                brutto = !brutto;
        }
        // The previous document is marked saved and its lines are cleared, so each new document
        // starts with no lines.
        doc.setZapisany(true);
        doc.clearLines();
        doc.setObliczeniaBrutto(brutto);
        doc.setNaliczajFPR(rng.bounded(10) == 0);
        const QString skrot = customers[rng.bounded(int(customers.size()))];
        k.setOrder(QStringLiteral("SKROT"));
        // The key is padded to the field's width before seeking under the SKROT order, so the
        // customer's record is current when customerPicked runs.
        k.seek(skrot.leftJustified(k.fieldWidth(QStringLiteral("SKROT"))));
        header.customerPicked(skrot);
        header.setNumer(FormatujNumer(QStringLiteral("%NUMER%/%ROK%"), ++counter, issued.month(), year).text);
        header.setDataFaktury(issued);
        // The sale date is 0 to 2 days before the issue date.
        header.setDataSprzedazy(issued.addDays(-int(rng.bounded(3))));
        header.setDodatkowaData(false);
        header.setPlatnosc(pick(rng, kPayments));
        header.setTermin(kTerms[rng.bounded(int(kTerms.size()))]);
        header.setUwagi(rng.bounded(5) == 0 ? QStringLiteral("Zamówienie nr %1").arg(1000 + n) : QString());

        MemTable &lines = doc.tbPozycje();
        const int count = 1 + rng.bounded(12);
        for (int l = 0; l < count; ++l) {
            const Product &p = products[rng.bounded(int(products.size()))];
            doc.addLine();
            lines.setText(LineField::NAZWA, p.nazwa);
            lines.setText(LineField::JM, p.jm);
            lines.setText(LineField::STAWKA, p.stawka);
            // Goods sold by the kilogram get quarter steps from 0.25 to 100; all others get whole
            // amounts from 1 to 20.
            lines.setNumber(LineField::ILOSC, p.jm == u"kg" ? (1 + rng.bounded(400)) / 4.0 : 1 + rng.bounded(20));
            // Gross-priced documents are given the gross price, the others the net price.
            if (brutto)
                lines.setMoney(LineField::CENABR, p.cenabr);
            else
                lines.setMoney(LineField::CENAN, p.cenan);
            lines.post();
        }
        // A failed save returns at once, before change.commit() is reached.
        if (!store.ZapiszRejestr())
            return QStringLiteral("dokument %1 nie został zapisany").arg(header.numer());

        // A third of the documents are paid, some of them in part.
        if (rng.bounded(3) == 0) {
            data::Table &r = dm.tbRejestr;
            // The register record is found by document number, which is unique across years
            // because it includes the year; Settlement works on the current record.
            r.goTo(store.findDocument(header.numer()));
            Settlement settlement(r);
            settlement.prepare();
            const Money due = settlement.remaining();
            // One payment in four is half of what remains, rounded to hundredths; the others pay
            // it all. The payment date is 0 to 29 days after issue.
            settlement.RecordPayment(rng.bounded(4) == 0 ? Zaokraglij2(due.toLongDouble() / 2) : due,
                                     issued.addDays(rng.bounded(30)));
        }
        // Progress is reported every 500 documents and once more with the full count at the end.
        if (options.progress && (n + 1) % 500 == 0)
            options.progress(n + 1);
    }
    // The working document is left saved and with no lines, so none of the generated lines stay in
    // it.
    doc.setZapisany(true);
    doc.clearLines();
    change.commit();
    if (options.progress)
        options.progress(options.documents);
    // An empty string means the run succeeded.
    return {};
}
