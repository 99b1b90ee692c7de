/*
 * Builds a sales report for a date range. Register documents in the range are read through
 * read-only tables of the report's own, optionally narrowed to one customer and one product.
 * ReportRows merges each matching line into one row per name and customer text, then writes the
 * rows into the report's memory table. Only when reading succeeds does build fill the one-record
 * header.
 */
#include "register/salesreport.h"

#include "app/appcontext.h"
#include "core/dates.h"
#include "core/prompt.h"
#include "core/rounding.h"
#include "core/trace.h"
#include "data/datamodule.h"
#include "data/engineerror.h"
#include "data/memtable.h"
#include "data/table.h"
#include "print/wydruk.h"

namespace {

// Folds only a to z to upper case; every other character, Polish letters included, comes back
// unchanged.
char16_t upperAscii(char16_t c)
{
    return c >= u'a' && c <= u'z' ? char16_t(c - (u'a' - u'A')) : c;
}

} // namespace

void ReportRows::AddReportRow(const QString &k, const QString &n, Money q, const QString &u, Money pn, Money pb)
{
    // The customer text is cut to the width these rows were made with, so texts differing only
    // past that width share a row.
    const QString customer = k.left(m_customerWidth);
    // One report passes one customer text with every line, so the rows of a report merge by the name
    // alone when it is empty and by name and customer otherwise. A spelling met before is found as it is;
    // only a new one is case-folded to find its row.
    const std::pair<QString, QString> spelling{n, customer};
    auto row = m_bySpelling.value(spelling, m_rows.end());
    if (row == m_rows.end()) {
        const std::pair<QString, QString> key{n.toCaseFolded(), customer.toCaseFolded()};
        row = m_byKey.value(key, m_rows.end());
        if (row == m_rows.end()) {
            // A new row goes in just before the row the previous call touched, so row order
            // follows the cursor rather than first appearance.
            row = m_rows.insert(m_cursor, Row{});
            m_byKey.insert(key, row);
        }
        m_bySpelling.insert(spelling, row);
    }
    m_cursor = row;
    // The row keeps the latest spelling and unit seen, while the quantity and both values
    // accumulate: "Mleko" then "MLEKO" leave one row named "MLEKO".
    row->nazwa = n;
    row->kontrahent = customer;
    row->ilosc += q;
    // Each line adds its own product of quantity and price, so the totals are sums of per-line
    // values, not the summed quantity times one price.
    row->wartNetto += Zaokraglij2Iloczyn(q, pn);
    row->wartBrutto += Zaokraglij2Iloczyn(q, pb);
    row->jm = u;
}

void ReportRows::writeTo(MemTable &t) const
{
    // Any pending edit is dropped before emptying; rows are written in list order and the table is
    // left on its first record.
    t.cancel();
    t.emptyTable();
    const int nazwa = t.field(u"NAZWA"), kontrahent = t.field(u"KONTRAHENT"), jm = t.field(u"JM"),
              ilosc = t.field(u"ILOSC"), netto = t.field(u"WARTNETTO"), brutto = t.field(u"WARTBRUTTO");
    for (const Row &r : m_rows) {
        t.append();
        t.setText(nazwa, r.nazwa);
        t.setText(kontrahent, r.kontrahent);
        t.setNumber(ilosc, r.ilosc.toDouble());
        t.setNumber(netto, r.wartNetto.toDouble());
        t.setNumber(brutto, r.wartBrutto.toDouble());
        t.setText(jm, r.jm);
        t.post();
    }
    t.first();
}

SalesReport::SalesReport(AppContext &context) : m_ctx(context) {}

bool SalesReport::sameName(const QString &a, const QString &b)
{
    // Names match only at equal length, with each character pair equal after ASCII upper-casing:
    // "kowalski" matches "KOWALSKI", but "łódź" and "ŁÓDŹ" differ.
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (upperAscii(a[i].unicode()) != upperAscii(b[i].unicode()))
            return false;
    return true;
}

QString SalesReport::opis(const SalesReportOptions &o)
{
    // Lines are joined with CR LF, and a filter not chosen shows its "all" wording.
    return QStringLiteral("Kontrahent : ") + (o.customerChosen ? o.customer : QStringLiteral("Wszyscy kontrahenci")) +
           QStringLiteral("\r\nAsortyment: ") + (o.productChosen ? o.product : QStringLiteral("Cały asortyment."));
}

bool SalesReport::build(const SalesReportOptions &o)
{
    NV_TRACE("btnRaportClick");
    MemTable &raport = m_ctx.tbRaport();
    // The report is emptied and re-indexed before reading, so a failed build leaves it empty
    // rather than holding an earlier report.
    raport.cancel();
    raport.emptyTable();
    raport.deleteIndexes();
    raport.addIndex(QStringLiteral("RAPORT1"), {QStringLiteral("KONTRAHENT"), QStringLiteral("NAZWA")});

    ReportRows rows(raport.fieldDef(raport.field(u"KONTRAHENT")).width);
    try {
        // Tables of the report's own, open while it is built: the register browser's filter and range on
        // the main window's handles do not reach them, and they close whatever happens.
        TDM &dm = m_ctx.dm();
        data::Table tbRej(dm.ApolloDB1, QStringLiteral("REJESTR"));
        data::Table tbPoz(dm.ApolloDB1, QStringLiteral("POZYCJEFAK"));
        for (data::Table *t : {&tbRej, &tbPoz}) {
            t->setReadOnly(true);
            t->open();
        }
        tbPoz.setOrder(1);
        tbRej.setOrder(QStringLiteral("DATAS"));
        tbRej.setScope(DateToDtos(o.from), DateToDtos(o.to));

        const data::Field numer = tbRej.field(QStringLiteral("NUMER"));
        const data::Field nazwa = tbRej.field(QStringLiteral("NAZWA"));
        const int numerWidth = tbPoz.fieldWidth(QStringLiteral("NUMER"));
        const data::Field lNazwa = tbPoz.field(QStringLiteral("NAZWA"));
        const data::Field lIlosc = tbPoz.field(QStringLiteral("ILOSC"));
        const data::Field lJm = tbPoz.field(QStringLiteral("JM"));
        const data::Field lCenaN = tbPoz.field(QStringLiteral("CENAN"));
        const data::Field lCenaBr = tbPoz.field(QStringLiteral("CENABR"));
        for (tbRej.first(); !tbRej.eof(); tbRej.next()) {
            // The register's NAZWA is compared with the chosen customer, but each added row
            // carries o.customer rather than that name.
            if (o.customerChosen && !sameName(nazwa.asString(), o.customer))
                continue;
            // The key at the field's full width: "0001/2018" does not take the lines of "0001/2018/K".
            const QString key = numer.asString().leftJustified(numerWidth, u' ', true);
            tbPoz.setScope(key, key); // stands on the first line
            for (; !tbPoz.eof(); tbPoz.next()) {
                const QString name = lNazwa.asString();
                if (o.productChosen && !sameName(name, o.product))
                    continue;
                rows.AddReportRow(o.customer, name, lIlosc.asMoney(), lJm.asString(), lCenaN.asMoney(),
                                  lCenaBr.asMoney());
            }
        }
    } catch (const data::EngineError &e) {
        // Returning here skips writeTo, so the report table stays empty and the header keeps its
        // earlier contents.
        m_ctx.prompt().error(e.message());
        return false;
    }
    rows.writeTo(raport);

    // The header gets one record: both range ends as day numbers and the text from opis.
    MemTable &header = m_ctx.tbRaportNaglowek();
    header.cancel();
    header.emptyTable();
    header.append();
    header.setNumber(u"DATA1", daynum::fromDate(o.from));
    header.setNumber(u"DATA2", daynum::fromDate(o.to));
    header.setText(u"OPIS", opis(o));
    header.post();
    return true;
}

bool SalesReport::prepare()
{
    return prepareTemplate(m_ctx, m_ctx.dataFile(QStringLiteral("raport.frf")), QStringLiteral("raport.frf"),
                           QStringLiteral("Raport sprzedaży"));
}
