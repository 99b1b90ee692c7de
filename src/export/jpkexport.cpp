/*
 * Exports one month of the sales register as a JPK_VAT(3) document through EksportujJPK, the only
 * method that does work. It first refuses what the schema can never accept: a bad period, a
 * purpose outside 0 to 99, a seller NIP that fails the pattern, or an empty firm name. It then
 * reads the month's REJESTR records in DATA order and looks up each customer on a KONTRAH handle
 * of its own. Texts pass through token, amounts are rounded and their net and tax are paired, and
 * the tax is summed. Each fault becomes a message line through onLine and is counted, and the
 * count decides between Written and WrittenWithErrors.
 */
#include "export/jpkexport.h"

#include "app/appcontext.h"
#include "config/settings.h"
#include "core/dates.h"
#include "core/prompt.h"
#include "core/rounding.h"
#include "core/trace.h"
#include "core/version.h"
#include "data/datamodule.h"
#include "data/engineerror.h"
#include "data/table.h"
#include "export/Schemat_JPK_VAT3_v111.h"

#include <QDir>
#include <QRegularExpression>
#include <QSaveFile>

#include <array>
#include <memory>

namespace {

// The settings section from which the seller's NIP and name are read.
const QString kMain = QString::fromLatin1(AppContext::MainSection);

// Text limits of the schema: the customer's name and address and the document number are tokens of 1 to
// 256 characters, the firm's name of 1 to 240, a customer's tax number 1 to 30 characters.
constexpr int kZnakowyJPK = 256;
constexpr int kPelnaNazwa = 240;
constexpr int kNrKontrahenta = 30;
// Transaction dates (DataSprzedazy) the schema accepts.
const QDate kFirstTransaction(2006, 1, 1);
const QDate kLastTransaction(2030, 1, 1);

// Written wherever the schema needs a value and the data has none: the customer's NIP, address and
// name, and the document number.
const QString kBrak = QStringLiteral("brak");

// A text as the schema's token type sees it: blanks, tabs and line breaks collapsed into single blanks,
// none at either end. Control characters, which XML cannot carry, become blanks; a text over `maxLength`
// is cut.
struct Token {
    QString text;
    bool control = false;
    bool cut = false;
};

// Example: "  Jan\tKowalski\n " gives "Jan Kowalski". A character below 0x20 other than blank, tab
// or line break sets `control` and is then treated as a blank. `maxLength` counts UTF-16 units and
// must be at least 1, because `keep - 1` is indexed.
Token token(const QString &raw, int maxLength)
{
    Token t;
    t.text.reserve(raw.size());
    // `blank` stays true over a run of blanks, so each run adds at most one blank, and that blank
    // is added only after a non-blank character.
    bool blank = true; // drops blanks at the start
    for (const QChar c : raw) {
        const char16_t u = c.unicode();
        bool space = u == u' ' || u == u'\t' || u == u'\n' || u == u'\r';
        if (!space && u < 0x20) {
            t.control = true;
            space = true;
        }
        if (space) {
            if (!blank)
                t.text += u' ';
            blank = true;
            continue;
        }
        t.text += c;
        blank = false;
    }
    // Collapsing leaves at most one trailing blank, so one chop is enough.
    if (t.text.endsWith(u' '))
        t.text.chop(1);
    if (t.text.size() > maxLength) {
        t.cut = true;
        qsizetype keep = maxLength;
        // Cutting after a high surrogate would leave half a character, so the pair is dropped
        // whole and the text ends one unit short.
        if (t.text[keep - 1].isHighSurrogate())
            --keep;
        t.text.truncate(keep);
        // The cut can end on a blank. Example: maxLength 5 and "abcd efg" give "abcd ", which
        // becomes "abcd".
        if (t.text.endsWith(u' '))
            t.text.chop(1);
    }
    return t;
}

// The amount fields of a register record and the elements they go to, in the order they are written.
struct AmountField {
    // `field` is the REJESTR column, and `k` is the element number, used as the key of `row.K`.
    const char *field;
    int k;
};
constexpr std::array<AmountField, 8> kAmounts{{{"NETTOZW", 10},
                                               {"NETTO0", 13},
                                               {"NETTO5", 15},
                                               {"VAT5", 16},
                                               {"NETTO8", 17},
                                               {"VAT8", 18},
                                               {"NETTO23", 19},
                                               {"VAT23", 20}}};
// Net and tax of one rate: the schema has both elements or neither.
constexpr std::array<std::pair<int, int>, 3> kPairs{{{15, 16}, {17, 18}, {19, 20}}};
// The output tax elements summed into PodatekNalezny.
constexpr std::array<int, 3> kTaxes{20, 18, 16};

// Returns an empty string for a number not in kAmounts. It is only called with numbers from
// kPairs, all of which are listed there.
const char *fieldOf(int k)
{
    for (const AmountField &a : kAmounts)
        if (a.k == k)
            return a.field;
    return "";
}

// The customer whose SKROT is exactly `skrot`, looked up on a handle of the export's own, so that the
// main window's current customer (which its printouts read) stays where it is.
bool findCustomer(data::Table &kontrah, const QString &skrot)
{
    const data::Field field = kontrah.field(QStringLiteral("SKROT"));
    // With an order set, the key is padded with blanks to the field's width, or cut to it, and
    // sought. The equality check after the seek makes only an exact SKROT count as found. Without
    // an order, the table is scanned from its first record.
    if (kontrah.order() > 0) {
        const QString key = skrot.leftJustified(field.width(), u' ', true);
        return kontrah.seek(key) && !kontrah.eof() && field.asString() == skrot;
    }
    for (kontrah.first(); !kontrah.eof(); kontrah.next())
        if (field.asString() == skrot)
            return true;
    return false;
}

// A period's first and last day.
QDate firstDay(QDate d)
{
    return QDate(d.year(), d.month(), 1);
}
QDate lastDay(QDate d)
{
    // daysInMonth gives, for example, 29 for February 2024.
    return QDate(d.year(), d.month(), d.daysInMonth());
}

} // namespace

JpkExport::JpkExport(AppContext &context) : m_ctx(context) {}

QString JpkExport::sellerNip(const QString &fnip)
{
    // Example: "PL123-456-78-90" becomes "PL1234567890" and then "1234567890". mid takes at most
    // ten characters, and EksportujJPK checks the result against its pattern.
    QString nip = QString(fnip).remove(u'-').trimmed();
    if (nip.startsWith(QLatin1String("PL")))
        nip = nip.mid(2, 10);
    return nip;
}

QString JpkExport::customerNip(const QString &nip)
{
    QString n = nip;
    // Example: "123-45-67 890" becomes "1234567890". Only "-" and " " are removed, so tabs and
    // letters are kept.
    n.remove(u'-').remove(u' ');
    return n.isEmpty() ? kBrak : n;
}

QString JpkExport::periodQuery(QDate from, QDate to)
{
    // Both %s placeholders become DATAF, so the month is chosen by the issue date. DateToDtos
    // gives the strings that DTOS is compared with.
    QString query = QStringLiteral("DTOS(%s)>=\"") + DateToDtos(from) + QStringLiteral("\" .AND. DTOS(%s)<=\"") +
                    DateToDtos(to) + u'"';
    return query.replace(QLatin1String("%s"), QLatin1String("DATAF"));
}

JpkExport::Outcome JpkExport::EksportujJPK(QDate okres, int cel, const QString &fileName)
{
    NV_TRACE("EksportujJPK");
    Prompt &prompt = m_ctx.prompt();
    // Lines are dropped when no onLine handler is set.
    auto line = [this](const QString &text) {
        if (onLine)
            onLine(text);
    };
    // Any day of `okres` selects the whole month, from its first to its last day.
    const QDate from = firstDay(okres);
    const QDate to = lastDay(okres);

    // What the schema refuses whatever the documents say is refused before anything is read.
    if (!okres.isValid() || from < firstPeriod() || from > lastPeriod()) {
        prompt.warning(QStringLiteral("Okres %1 jest poza zakresem pliku JPK_VAT(3): od %2 do %3.\r\nPlik nie został "
                                      "zapisany.")
                           .arg(okres.toString(QStringLiteral("yyyy-MM")),
                                firstPeriod().toString(QStringLiteral("yyyy-MM")),
                                lastPeriod().toString(QStringLiteral("yyyy-MM"))));
        return Outcome::NotWritten;
    }
    if (cel < 0 || cel > 99) {
        prompt.warning(QStringLiteral("Cel złożenia musi być liczbą od 0 do 99.\r\nPlik nie został zapisany."));
        return Outcome::NotWritten;
    }
    const Settings &settings = m_ctx.settings();
    const QString fnip = settings.readString(kMain, QStringLiteral("fnip"));
    const QString nip = sellerNip(fnip);
    // The pattern needs ten digits, the first not zero, and digits two and three not both zero.
    static const QRegularExpression nipPattern(QStringLiteral("^[1-9]((\\d[1-9])|([1-9]\\d))\\d{7}$"));
    if (!nipPattern.match(nip).hasMatch()) {
        prompt.warning(QStringLiteral("NIP firmy w konfiguracji („%1”) nie jest poprawnym numerem NIP "
                                      "(dziesięć cyfr, z myślnikami lub bez).\r\nPlik nie został zapisany.")
                           .arg(fnip));
        return Outcome::NotWritten;
    }
    // The name's cut and control flags are only reported later, inside the try, after the document
    // count line.
    const Token pelnaNazwa = token(settings.readString(kMain, QStringLiteral("fnazwa")), kPelnaNazwa);
    if (pelnaNazwa.text.isEmpty()) {
        prompt.warning(QStringLiteral("Brak nazwy firmy w konfiguracji.\r\nPlik nie został zapisany."));
        return Outcome::NotWritten;
    }

    jpk::TXMLJPK doc = jpk::BindJpkDocument();
    jpk::TXMLTNaglowek &h = doc.Naglowek;
    h.CelZlozenia = cel;
    // Date and time come from two readings of the clock.
    h.DataWytworzeniaJPK = currentDate().toString(QStringLiteral("yyyy-MM-dd")) + u'T' +
                           currentTime().toString(QStringLiteral("HH:mm:ss")) + QStringLiteral(".00");
    h.DataOd = from;
    h.DataDo = to;
    h.NazwaSystemu = QStringLiteral("Norvata " NORVATA_VERSION);
    doc.Podmiot1.NIP = nip;
    doc.Podmiot1.PelnaNazwa = pelnaNazwa.text;

    // Every error line adds one. The count chooses the closing message and the Outcome.
    int errors = 0;
    auto error = [&](const QString &text) {
        line(QStringLiteral("Błąd: ") + text);
        ++errors;
    };

    TDM &dm = m_ctx.dm();
    try {
        // A read-only handle of the export's own. The DATA order numbers the rows by date, and the
        // query keeps only the month.
        data::Table rejestr(dm.ApolloDB1, QStringLiteral("REJESTR"));
        rejestr.setReadOnly(true);
        rejestr.open();
        rejestr.setOrder(QStringLiteral("DATA"));
        rejestr.setQuery(periodQuery(from, to));
        const std::uint32_t count = rejestr.queryRecCount();
        line(QStringLiteral("Ilość dokumentów w zakresie: %1").arg(count));
        if (pelnaNazwa.cut)
            error(QStringLiteral("nazwa firmy ma ponad %1 znaków – skrócono").arg(kPelnaNazwa));
        if (pelnaNazwa.control)
            error(QStringLiteral("nazwa firmy zawiera znaki sterujące – zastąpiono je spacjami"));

        // The main window's customer table is opened if needed, and its file is opened again on a
        // separate handle, so that handle's position can move freely.
        if (!dm.tbKontrah.isOpen())
            dm.tbKontrah.open();
        data::Table kontrah(dm.ApolloDB1, dm.tbKontrah.filePath());
        kontrah.setReadOnly(true);
        kontrah.open();
        kontrah.setOrder(QStringLiteral("SKROT"));

        // An empty month ends here, after the firm name's error lines have been shown, and no file
        // is written.
        if (count == 0) {
            prompt.information(QStringLiteral("brak danych w podanym okresie."));
            return Outcome::NotWritten;
        }

        const data::Field numerField = rejestr.field(QStringLiteral("NUMER"));
        const data::Field dataF = rejestr.field(QStringLiteral("DATAF"));
        const data::Field dataS = rejestr.field(QStringLiteral("DATAS"));
        const data::Field skrotField = rejestr.field(QStringLiteral("KONTRAH"));
        // findField is used because an amount column may be absent. Its invalid field is then
        // skipped in the amount loop, and no element is written for it.
        std::array<data::Field, kAmounts.size()> amountFields;
        for (size_t i = 0; i < kAmounts.size(); ++i)
            amountFields[i] = rejestr.findField(QString::fromLatin1(kAmounts[i].field));
        const data::Field kNip = kontrah.field(QStringLiteral("NIP"));
        const data::Field kNazwa = kontrah.field(QStringLiteral("NAZWA"));
        const data::Field kKodMiejsc = kontrah.field(QStringLiteral("KODMIEJSC"));
        const data::Field kAdres = kontrah.field(QStringLiteral("ADRES"));

        // `podatek` totals the tax elements of all rows. `n` is both the row number and the row
        // count of SprzedazCtrl.
        Money podatek;
        qint64 n = 0;
        for (rejestr.first(); !rejestr.eof(); rejestr.next()) {
            // The row is added first, so a row exists for every record even when its customer or
            // fields are faulty.
            jpk::TXMLJPK_SprzedazWiersz &row = doc.SprzedazWiersz.emplace_back();
            row.LpSprzedazy = ++n;
            const QString numer = numerField.asString();
            const QString skrot = skrotField.asString();
            row.DataWystawienia = dataF.asDate();
            // Each fault found in the document is named by its number, or its date when it has none.
            const QString who =
                numer.isEmpty() ? QStringLiteral("dokument z %1").arg(jpk::formatDate(row.DataWystawienia)) : numer;
            auto fault = [&](const QString &text) { error(who + QStringLiteral(", ") + text); };

            QString nazwa, adres;
            if (findCustomer(kontrah, skrot)) {
                // The address is KODMIEJSC and ADRES joined by a comma, for example "00-001
                // Warszawa,ul. Polna 1".
                row.NrKontrahenta = customerNip(kNip.asString());
                nazwa = kNazwa.asString();
                adres = kKodMiejsc.asString() + u',' + kAdres.asString();
                // A NIP over 30 characters is replaced by "brak". A shorter one that is not ten
                // digits, such as "DE123456789", is reported but written as it is.
                if (row.NrKontrahenta.size() > kNrKontrahenta) {
                    fault(QStringLiteral("NIP kontrahenta %1 ma ponad %2 znaków – zapisano „brak”")
                              .arg(skrot)
                              .arg(kNrKontrahenta));
                    row.NrKontrahenta = kBrak;
                } else if (row.NrKontrahenta != kBrak &&
                           !(row.NrKontrahenta.size() == 10 &&
                             std::all_of(row.NrKontrahenta.cbegin(), row.NrKontrahenta.cend(),
                                         [](QChar c) { return c >= u'0' && c <= u'9'; }))) {
                    fault(QStringLiteral("NIP kontrahenta %1 nie jest dziesięcioma cyframi: %2")
                              .arg(skrot, row.NrKontrahenta));
                }
            } else {
                // An unknown customer still gives a row: the SKROT stands in as the name, and
                // "brak" is written for the NIP and the address.
                error(who + QStringLiteral(", nie znaleziono kontrahenta: ") + skrot);
                // The schema wants a tax number and an address in every row.
                row.NrKontrahenta = kBrak;
                nazwa = skrot;
                adres = kBrak;
            }

            Token t = token(nazwa, kZnakowyJPK);
            // An empty name falls back to the tokenised SKROT and then to "brak". The cut and
            // control flags reported below stay those of the original name.
            if (t.text.isEmpty()) {
                t.text = token(skrot, kZnakowyJPK).text;
                if (t.text.isEmpty())
                    t.text = kBrak;
                fault(QStringLiteral("brak nazwy kontrahenta – zapisano „%1”").arg(t.text));
            }
            if (t.cut)
                fault(QStringLiteral("nazwa kontrahenta ma ponad %1 znaków – skrócono").arg(kZnakowyJPK));
            if (t.control)
                fault(QStringLiteral("nazwa kontrahenta zawiera znaki sterujące – zastąpiono je spacjami"));
            row.NazwaKontrahenta = t.text;

            t = token(adres, kZnakowyJPK);
            if (t.cut)
                fault(QStringLiteral("adres kontrahenta ma ponad %1 znaków – skrócono").arg(kZnakowyJPK));
            if (t.control)
                fault(QStringLiteral("adres kontrahenta zawiera znaki sterujące – zastąpiono je spacjami"));
            row.AdresKontrahenta = t.text.isEmpty() ? kBrak : t.text;

            // The document number is tokenised to 256 characters, and an empty one becomes "brak".
            t = token(numer, kZnakowyJPK);
            if (t.text.isEmpty()) {
                t.text = kBrak;
                fault(QStringLiteral("brak numeru dokumentu – zapisano „brak”"));
            }
            if (t.control)
                fault(QStringLiteral("numer dokumentu zawiera znaki sterujące – zastąpiono je spacjami"));
            row.DowodSprzedazy = t.text;

            // DataSprzedazy is optional. An empty date, or one outside kFirstTransaction to
            // kLastTransaction inclusive, leaves the element out and is reported.
            const QDate sprzedaz = dataS.asDate();
            if (!sprzedaz.isValid())
                fault(QStringLiteral("brak daty sprzedaży – pominięto DataSprzedazy"));
            else if (sprzedaz < kFirstTransaction || sprzedaz > kLastTransaction)
                fault(QStringLiteral("data sprzedaży %1 poza zakresem od %2 do %3 – pominięto DataSprzedazy")
                          .arg(jpk::formatDate(sprzedaz), jpk::formatDate(kFirstTransaction),
                               jpk::formatDate(kLastTransaction)));
            else
                row.DataSprzedazy = sprzedaz;

            for (size_t i = 0; i < kAmounts.size(); ++i) {
                const data::Field &f = amountFields[i];
                // A null or missing amount leaves its element out of `row.K`, and the pairing
                // below depends on that.
                if (!f.isValid() || f.isNull())
                    continue;
                Money value = f.asMoney();
                // A raw value that is not a multiple of 100 has digits past the second decimal
                // place, as the message says. The value rounded by Zaokraglij2 is written and
                // reported.
                if (value.raw() % 100 != 0) {
                    const Money rounded = Zaokraglij2(value);
                    fault(QStringLiteral("%1 = %2 ma więcej niż dwa miejsca po przecinku – zapisano %3")
                              .arg(QString::fromLatin1(kAmounts[i].field), jpk::formatAmount(value),
                                   jpk::formatAmount(rounded)));
                    value = rounded;
                }
                row.K[kAmounts[i].k] = value;
            }
            // When exactly one element of a pair exists, the other is added as zero. Example:
            // NETTO23 set and VAT23 null give the fault "jest NETTO23 bez VAT23 – zapisano VAT23 =
            // 0" and K[20] = 0.
            for (const auto &[net, tax] : kPairs) {
                const bool hasNet = row.K.count(net) != 0;
                if (hasNet == (row.K.count(tax) != 0))
                    continue;
                const int missing = hasNet ? tax : net;
                fault(
                    QStringLiteral("jest %1 bez %2 – zapisano %2 = 0")
                        .arg(QString::fromLatin1(fieldOf(hasNet ? net : tax)), QString::fromLatin1(fieldOf(missing))));
                row.K[missing] = Money();
            }
            // The sum runs after the pairing, so zero-filled taxes add nothing. NETTOZW and NETTO0
            // have no tax element.
            for (int k : kTaxes)
                if (auto it = row.K.find(k); it != row.K.end())
                    podatek += it->second;
        }
        doc.SprzedazCtrl = jpk::TXMLJPK_SprzedazCtrl{n, podatek};
    } catch (const data::EngineError &e) {
        prompt.error(e.message());
        return Outcome::NotWritten;
    }

    // QSaveFile writes to a temporary file and replaces `fileName` only on commit, so a failed
    // open, write or commit leaves an existing file as it was.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly) || !doc.write(file) || !file.commit()) {
        prompt.error(QStringLiteral("Nie można zapisać pliku %1.\r\n%2")
                         .arg(QDir::toNativeSeparators(fileName), file.errorString()));
        return Outcome::NotWritten;
    }
    if (errors == 0) {
        prompt.information(QStringLiteral("Plik zapisany."));
        return Outcome::Written;
    }
    prompt.warning(QStringLiteral("Plik został zapisany,\r\n ale są błędy w eksportowanych danych."));
    return Outcome::WrittenWithErrors;
}
