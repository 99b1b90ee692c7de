#include "app/registerstore.h"

#include "app/appcontext.h"
#include "app/document.h"
#include "app/header.h"
#include "core/cp1250.h"
#include "core/prompt.h"
#include "core/trace.h"
#include "data/datamodule.h"
#include "data/dbffile.h"
#include "data/engineerror.h"
#include "data/journal.h"
#include "data/memtable.h"
#include "data/table.h"
#include "data/writelock.h"

#include <memory>

namespace {

const QString kNotSaved = QStringLiteral("Dokument nie został zapisany...");

QString notSavedLine()
{
    return QStringLiteral("\r\nDokument nie został zapisany.");
}

// A second handle of an open table's file: its own position, order and filter, the same records and index.
std::unique_ptr<data::Table> companion(const data::Table &table)
{
    auto t = std::make_unique<data::Table>(table.engine(), table.filePath());
    t->open();
    return t;
}

// The key of a character field padded to its width: a seek for it finds the whole value and nothing that
// merely begins with it, whatever the Exact switch says.
QString fullKey(const data::Table &table, const QString &field, const QString &value)
{
    return value.leftJustified(table.fieldWidth(field), u' ', true);
}

// Moves an ordered handle to the first record whose `field` (the key of tag `tag`) is exactly `value`;
// without the tag it walks the records. False leaves the handle past its end.
bool seekExact(data::Table &table, const QString &tag, const QString &field, const QString &value)
{
    table.setFilter({});
    table.setOrder(tag);
    if (table.order() > 0) {
        if (table.seek(fullKey(table, field, value)))
            return true;
    } else {
        for (table.first(); !table.eof(); table.next())
            if (table.field(field).asString() == value)
                return true;
    }
    table.goTo(0);
    return false;
}

// The first character of `text` Windows-1250 cannot hold, whole (both halves of a surrogate pair).
QString firstUnstorable(const QString &text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (cp1250::fromUnicode(text[i].unicode()) >= 0)
            continue;
        if (text[i].isHighSurrogate() && i + 1 < text.size())
            return text.mid(i, 2);
        return text.mid(i, 1);
    }
    return {};
}

// Why `value` cannot go into `field` of `table` as it is: too long, or a character the code page lacks.
// Empty when it fits. `what` names the value for the user.
QString checkFits(const data::Table &table, const QString &field, const QString &value, const QString &what)
{
    const int width = table.fieldWidth(field);
    if (width <= 0 || table.fieldType(field) != 'C')
        return {};
    if (const QString bad = firstUnstorable(value); !bad.isEmpty())
        return QStringLiteral("%1 zawiera znak „%2”, którego nie można zapisać w rejestrze.").arg(what, bad);
    if (value.size() > width)
        return QStringLiteral("%1 ma %2 znaków, a w rejestrze mieści się najwyżej %3.")
            .arg(what)
            .arg(value.size())
            .arg(width);
    return {};
}

QString capitalised(QString s)
{
    if (!s.isEmpty())
        s[0] = s[0].toUpper();
    return s;
}

// Switches the price coupling off for the length of a scope, also when the scope ends in an exception.
class CouplingOff {
public:
    explicit CouplingOff(Document &doc) : m_doc(doc) { m_doc.setWTrakcieObliczen(true); }
    ~CouplingOff() { m_doc.setWTrakcieObliczen(false); }
    CouplingOff(const CouplingOff &) = delete;
    CouplingOff &operator=(const CouplingOff &) = delete;

private:
    Document &m_doc;
};

// One document line as the register stores it.
struct SavedLine {
    QString nazwa, sww, jm, stawka;
    Money ilosc, cenan, cenabr;
};

} // namespace

RegisterStore::RegisterStore(AppContext &context) : m_ctx(context) {}

QList<Money> RegisterStore::SumujKolumny(const MemTable &table, const QStringList &names)
{
    QList<Money> sums;
    for (const QString &name : names) {
        Money sum;
        const int field = table.fieldIndex(name);
        if (field >= 0)
            for (int r = 0; r < table.recordCount(); ++r)
                sum += table.recordMoney(r, field);
        sums.append(sum);
    }
    return sums;
}

void RegisterStore::ZapiszSumyVAT(data::Table &rejestr)
{
    Document &doc = m_ctx.document();
    doc.PrzeliczVAT();
    const MemTable &vat = doc.tbVAT();
    for (int r = 0; r < vat.recordCount(); ++r) {
        QString label = vat.recordText(r, VatField::NAZWA);
        label.remove(u'%');
        if (data::Field f = rejestr.findField(QStringLiteral("NETTO") + label); f.isValid())
            f.setMoney(vat.recordMoney(r, VatField::NETTO));
        if (data::Field f = rejestr.findField(QStringLiteral("VAT") + label); f.isValid())
            f.setMoney(vat.recordMoney(r, VatField::VAT));
    }
    const QList<Money> sums = SumujKolumny(vat, {QStringLiteral("NETTO"), QStringLiteral("VAT")});
    rejestr.field(QStringLiteral("NETTO")).setMoney(sums[0]);
    rejestr.field(QStringLiteral("VAT")).setMoney(sums[1]);
}

std::uint32_t RegisterStore::findDocument(const QString &numer)
{
    const auto rejestr = companion(m_ctx.dm().tbRejestr);
    return seekExact(*rejestr, QStringLiteral("NUMER"), QStringLiteral("NUMER"), numer) ? rejestr->recNo() : 0;
}

bool RegisterStore::ZapiszRejestr()
{
    NV_TRACE("ZapiszRejestr");
    Prompt &prompt = m_ctx.prompt();
    DocumentHeader &header = m_ctx.header();
    Document &doc = m_ctx.document();
    TDM &dm = m_ctx.dm();

    if (!header.KontrahentWybrany()) {
        prompt.information(QStringLiteral("Proszę wybrać kontrahenta przed zapisem dokumentu."));
        return false;
    }
    // The name and NIP are the customer's whose short name the document carries. The customer table
    // normally stands on it since the pick; when it was moved since (a list browsed and cancelled) it
    // goes back to it, and a customer no longer in the catalogue cannot be saved for.
    data::Table &kontrah = dm.tbKontrah;
    const QString skrot = header.odbiorca();
    if (!kontrah.isOpen() || kontrah.eof() || kontrah.field(QStringLiteral("SKROT")).asString() != skrot) {
        if (!kontrah.isOpen() || !seekExact(kontrah, QStringLiteral("SKROT"), QStringLiteral("SKROT"), skrot)) {
            prompt.information(QStringLiteral("Proszę wybrać kontrahenta przed zapisem dokumentu."));
            return false;
        }
    }

    // A line still being typed takes part, with its new values.
    doc.completeLine();

    data::Table &rejestrMain = dm.tbRejestr;
    data::Table &linesMain = dm.tbFakturyPoz;
    if (!rejestrMain.isOpen() || !linesMain.isOpen()) {
        prompt.error(data::msg::closedTable());
        return false;
    }

    const QString numer = header.numer();
    const QDate dataS = header.dataSprzedazy();
    const int termin = header.termin();
    struct HeaderText {
        const char *field;
        QString value;
        const char16_t *what;
    };
    const HeaderText texts[] = {
        {"NUMER", numer, u"numer dokumentu"},
        {"KONTRAH", skrot, u"kontrahent"},
        {"NAZWA", kontrah.field(QStringLiteral("NAZWA")).asString(), u"nazwa kontrahenta"},
        {"NIP", kontrah.field(QStringLiteral("NIP")).asString(), u"NIP kontrahenta"},
        {"UWAGI", header.uwagi(), u"pole uwag"},
        {"PLATNOSC", header.platnosc(), u"forma płatności"},
        {"TERMIN", QString::number(termin), u"termin"},
    };

    std::vector<SavedLine> lines;
    const MemTable &t = doc.tbPozycje();
    lines.reserve(size_t(t.recordCount()));
    Money silosc;
    for (int r = 0; r < t.recordCount(); ++r) {
        lines.push_back({t.recordText(r, LineField::NAZWA), t.recordText(r, LineField::SWW),
                         t.recordText(r, LineField::JM), t.recordText(r, LineField::STAWKA),
                         t.recordMoney(r, LineField::ILOSC), t.recordMoney(r, LineField::CENAN),
                         t.recordMoney(r, LineField::CENABR)});
        silosc += lines.back().ilosc;
    }

    // Nothing is cut to fit: text the register cannot hold as it is stops the save before any write.
    for (const HeaderText &h : texts) {
        const QString why =
            checkFits(rejestrMain, QString::fromLatin1(h.field), h.value, capitalised(QString::fromUtf16(h.what)));
        if (!why.isEmpty()) {
            prompt.warning(why + notSavedLine());
            return false;
        }
    }
    for (size_t i = 0; i < lines.size(); ++i) {
        const SavedLine &l = lines[i];
        const std::pair<const char *, std::pair<const QString *, const char16_t *>> fields[] = {
            {"NAZWA", {&l.nazwa, u"nazwa"}},
            {"SWW", {&l.sww, u"symbol SWW"}},
            {"JM", {&l.jm, u"jednostka miary"}},
            {"STAWKA", {&l.stawka, u"stawka VAT"}}};
        for (const auto &[field, value] : fields) {
            const QString why =
                checkFits(linesMain, QString::fromLatin1(field), *value.first,
                          QStringLiteral("Pozycja %1: %2").arg(i + 1).arg(QString::fromUtf16(value.second)));
            if (!why.isEmpty()) {
                prompt.warning(why + notSavedLine());
                return false;
            }
        }
    }

    // The duplicate number is looked up exactly, on handles of the save's own.
    const auto rejestr = companion(rejestrMain);
    const auto pozycje = companion(linesMain);
    std::uint32_t replaced = 0;
    if (seekExact(*rejestr, QStringLiteral("NUMER"), QStringLiteral("NUMER"), numer)) {
        const Prompt::Button answer = prompt.ask(
            Prompt::Icon::Warning, QStringLiteral("W rejestrze jest dokument o tym numerze.\rCzy chcesz go zastąpić?"),
            Prompt::Button::Ok | Prompt::Button::Cancel, QStringLiteral("Powtórzony numer..."));
        if (answer != Prompt::Button::Ok) {
            prompt.warning(kNotSaved, QStringLiteral("Uwaga!"));
            return false;
        }
        replaced = rejestr->recNo();
    }

    const Money fpr = doc.NaliczajFPR() ? doc.fprCharge() : Money();
    try {
        // All or nothing: the old document's removal, the new header and every line are one change of
        // the register (part of a larger one, such as the demo firm, when one runs).
        data::Change change(QStringLiteral("zapis dokumentu %1 w rejestrze").arg(numer),
                            {rejestr.get(), pozycje.get()});
        // The change holds the data directory: what another process may have saved since the question is
        // read again, and the register as it is now decides.
        const std::uint32_t now =
            seekExact(*rejestr, QStringLiteral("NUMER"), QStringLiteral("NUMER"), numer) ? rejestr->recNo() : 0;
        if (now != replaced)
            throw data::EngineError(
                QStringLiteral("Inny proces programu Norvata zmienił w międzyczasie w rejestrze dokument o numerze "
                               "%1.\r\nDokument nie został zapisany.")
                    .arg(numer));

        if (replaced) {
            // The old lines go first, then the old header.
            pozycje->setFilter({});
            pozycje->setOrder(QStringLiteral("NUMER"));
            const QString key = fullKey(*pozycje, QStringLiteral("NUMER"), numer);
            pozycje->setScope(key, key);
            for (pozycje->first(); !pozycje->eof();)
                pozycje->deleteRecord();
            pozycje->setScope({}, {});
            rejestr->goTo(replaced);
            rejestr->deleteRecord();
        }

        data::Table &r = *rejestr;
        r.append();
        auto set = [&r](const char *field, const QString &value) {
            r.field(QString::fromLatin1(field)).setString(value);
        };
        set("NAZWA", texts[2].value);
        set("NIP", texts[3].value);
        set("NUMER", numer);
        r.field(QStringLiteral("DATAF")).setDate(header.dataFaktury());
        r.field(QStringLiteral("DATAS")).setDate(dataS);
        if (header.dodatkowaData())
            r.field(QStringLiteral("DATAS2")).setDate(header.dataSprzedazy2());
        set("KONTRAH", skrot);
        set("UWAGI", header.uwagi());
        set("PLATNOSC", header.platnosc());
        set("TERMIN", texts[6].value);
        r.field(QStringLiteral("BRUTTO")).setBool(doc.ObliczeniaBrutto());
        ZapiszSumyVAT(r);
        const Money wartosc = doc.Wartosc();
        r.field(QStringLiteral("WARTOSC")).setMoney(wartosc);
        r.field(QStringLiteral("DATAPLAT")).setDate(dataS.isValid() ? dataS.addDays(termin) : QDate());
        // The quantity sum and the FPR charge are known before any line is written, so the header is
        // written once, complete.
        r.field(QStringLiteral("SILOSC")).setMoney(silosc);
        if (doc.NaliczajFPR()) {
            r.field(QStringLiteral("FPR")).setMoney(fpr);
            r.field(QStringLiteral("WARTPOT")).setMoney(wartosc - fpr);
        }
        r.post();

        data::Table &p = *pozycje;
        for (const SavedLine &l : lines) {
            p.append();
            p.field(QStringLiteral("NUMER")).setString(numer);
            p.field(QStringLiteral("NAZWA")).setString(l.nazwa);
            p.field(QStringLiteral("SWW")).setString(l.sww);
            p.field(QStringLiteral("JM")).setString(l.jm);
            p.field(QStringLiteral("ILOSC")).setMoney(l.ilosc);
            p.field(QStringLiteral("CENABR")).setMoney(l.cenabr);
            p.field(QStringLiteral("CENAN")).setMoney(l.cenan);
            p.field(QStringLiteral("STAWKA")).setString(l.stawka);
            p.post();
        }
        change.commit();
    } catch (const data::EngineError &e) {
        for (data::Table *h : {rejestr.get(), pozycje.get()})
            if (h->isOpen() && h->state() != data::Table::State::Browse)
                h->cancel();
        prompt.error(e.message());
        return false;
    }
    doc.setZapisany(true);
    return true;
}

void RegisterStore::OpenInEditor()
{
    NV_TRACE("OpenInEditor");
    TDM &dm = m_ctx.dm();
    data::Table &r = dm.tbRejestr;
    DocumentHeader &header = m_ctx.header();
    Document &doc = m_ctx.document();

    const QString numer = r.field(QStringLiteral("NUMER")).asString();
    header.setNumer(numer);
    header.setDataFaktury(r.field(QStringLiteral("DATAF")).asDate());
    header.setDataSprzedazy(r.field(QStringLiteral("DATAS")).asDate());
    header.setDataSprzedazy2(r.field(QStringLiteral("DATAS2")).asDate()); // no date clears the field
    header.setPlatnosc(r.field(QStringLiteral("PLATNOSC")).asString());
    bool termOk = false;
    const int termin = r.field(QStringLiteral("TERMIN")).asString().trimmed().toInt(&termOk);
    header.setTermin(termOk ? termin : 0);
    header.setUwagi(r.field(QStringLiteral("UWAGI")).asString());
    header.showSavedCustomer(dm.tbKontrah, r.field(QStringLiteral("KONTRAH")).asString());
    const bool brutto = r.field(QStringLiteral("BRUTTO")).asBool();

    // The lines are read first, so that a failing read leaves the editor's document as it was.
    std::vector<SavedLine> lines;
    data::Table &p = dm.tbFakturyPoz;
    p.setOrder(QStringLiteral("NUMER"));
    const QString key = fullKey(p, QStringLiteral("NUMER"), numer);
    p.setScope(key, key);
    try {
        for (p.first(); !p.eof(); p.next())
            lines.push_back({p.field(QStringLiteral("NAZWA")).asString(), p.field(QStringLiteral("SWW")).asString(),
                             p.field(QStringLiteral("JM")).asString(), p.field(QStringLiteral("STAWKA")).asString(),
                             p.field(QStringLiteral("ILOSC")).asMoney(), p.field(QStringLiteral("CENAN")).asMoney(),
                             p.field(QStringLiteral("CENABR")).asMoney()});
    } catch (...) {
        p.setScope({}, {});
        throw;
    }
    p.setScope({}, {});

    doc.clearLines();
    doc.setObliczeniaBrutto(brutto);
    MemTable &t = doc.tbPozycje();
    for (const SavedLine &l : lines) {
        doc.addLine();
        {
            // Both stored prices are taken as they are: the coupling would derive one from the other and
            // could change a net price of four decimals. The post then calculates from the mode's price.
            const CouplingOff off(doc);
            t.setText(LineField::NAZWA, l.nazwa);
            t.setText(LineField::SWW, l.sww);
            t.setText(LineField::JM, l.jm);
            t.setText(LineField::STAWKA, l.stawka);
            t.setMoney(LineField::ILOSC, l.ilosc);
            t.setMoney(LineField::CENAN, l.cenan);
            t.setMoney(LineField::CENABR, l.cenabr);
        }
        t.post();
    }
    doc.setZapisany(true);
}

void RegisterStore::DeleteDocument(data::Table &rejestr)
{
    NV_TRACE("DeleteDocument");
    const QString numer = rejestr.field(QStringLiteral("NUMER")).asString();
    const std::uint32_t recno = rejestr.recNo();
    const auto pozycje = companion(m_ctx.dm().tbFakturyPoz);
    data::Change change(QStringLiteral("usunięcie dokumentu %1 z rejestru").arg(numer), {&rejestr, pozycje.get()});
    // Lines first, then the header; under the change the records are as they are now.
    pozycje->setOrder(QStringLiteral("NUMER"));
    const QString key = fullKey(*pozycje, QStringLiteral("NUMER"), numer);
    pozycje->setScope(key, key);
    for (pozycje->first(); !pozycje->eof();)
        pozycje->deleteRecord();
    pozycje->setScope({}, {});
    rejestr.goTo(recno);
    if (!rejestr.isDeleted())
        rejestr.deleteRecord();
    change.commit();
}
