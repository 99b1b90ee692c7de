/*
 * Serializes a TXMLJPK tree into XML bytes. toXml writes the declaration into a QBuffer by hand
 * and then uses a local Writer over QXmlStreamWriter, which emits the root with the schema
 * namespace as default, the header and the subject, and then the optional sales and purchase
 * parts, each as its rows followed by its control element. Writer puts every element in
 * targetNamespace and formats integers, dates and amounts through formatAmount and formatDate, so
 * the element order in the file is the call order here. write sends the same bytes to a device.
 */
#include "export/Schemat_JPK_VAT3_v111.h"

#include <QBuffer>
#include <QIODevice>
#include <QXmlStreamWriter>

namespace jpk {

namespace {

// Every element of the file is in the schema's namespace, unprefixed under the root's default namespace.
class Writer {
public:
    explicit Writer(QIODevice *device) : m_w(device)
    {
        m_w.setAutoFormatting(true);
        // Each nesting level is indented by one space.
        m_w.setAutoFormattingIndent(1);
    }
    // The namespace matches the root's default declaration, so the stream writer emits the element
    // without a prefix.
    void start(const QString &name) { m_w.writeStartElement(targetNamespace(), name); }
    void end() { m_w.writeEndElement(); }
    void text(const QString &name, const QString &value) { m_w.writeTextElement(targetNamespace(), name, value); }
    void number(const QString &name, qint64 value) { text(name, QString::number(value)); }
    void date(const QString &name, QDate value) { text(name, formatDate(value)); }
    void amount(const QString &name, Money value) { text(name, formatAmount(value)); }
    void amounts(const Kwoty &k)
    {
        // Kwoty is a std::map, so numbers come out in ascending integer order: K_9 before K_10,
        // whatever order they were inserted in.
        for (const auto &[number, value] : k)
            amount(QStringLiteral("K_%1").arg(number), value);
    }
    // Gives direct access for the attributes and mixed text that the helpers don't cover.
    QXmlStreamWriter &raw() { return m_w; }

private:
    QXmlStreamWriter m_w;
};

void writeNaglowek(Writer &w, const TXMLTNaglowek &n)
{
    w.start(QStringLiteral("Naglowek"));
    w.start(QStringLiteral("KodFormularza"));
    // Attributes have to follow writeStartElement before any characters are written into the
    // element.
    w.raw().writeAttribute(QStringLiteral("kodSystemowy"), n.KodFormularza.kodSystemowy);
    w.raw().writeAttribute(QStringLiteral("wersjaSchemy"), n.KodFormularza.wersjaSchemy);
    w.raw().writeCharacters(n.KodFormularza.Text);
    w.end();
    w.number(QStringLiteral("WariantFormularza"), n.WariantFormularza);
    w.number(QStringLiteral("CelZlozenia"), n.CelZlozenia);
    // Written as the stored text, not through formatDate, because the value carries a time.
    w.text(QStringLiteral("DataWytworzeniaJPK"), n.DataWytworzeniaJPK);
    w.date(QStringLiteral("DataOd"), n.DataOd);
    w.date(QStringLiteral("DataDo"), n.DataDo);
    w.text(QStringLiteral("NazwaSystemu"), n.NazwaSystemu);
    w.end();
}

void writePodmiot1(Writer &w, const TXMLJPK_Podmiot1 &p)
{
    w.start(QStringLiteral("Podmiot1"));
    w.text(QStringLiteral("NIP"), p.NIP);
    w.text(QStringLiteral("PelnaNazwa"), p.PelnaNazwa);
    // An unset Email leaves the element out altogether, instead of writing it empty.
    if (p.Email)
        w.text(QStringLiteral("Email"), *p.Email);
    w.end();
}

void writeSprzedaz(Writer &w, const TXMLJPK_SprzedazWiersz &r)
{
    w.start(QStringLiteral("SprzedazWiersz"));
    w.number(QStringLiteral("LpSprzedazy"), r.LpSprzedazy);
    w.text(QStringLiteral("NrKontrahenta"), r.NrKontrahenta);
    w.text(QStringLiteral("NazwaKontrahenta"), r.NazwaKontrahenta);
    w.text(QStringLiteral("AdresKontrahenta"), r.AdresKontrahenta);
    w.text(QStringLiteral("DowodSprzedazy"), r.DowodSprzedazy);
    w.date(QStringLiteral("DataWystawienia"), r.DataWystawienia);
    if (r.DataSprzedazy)
        w.date(QStringLiteral("DataSprzedazy"), *r.DataSprzedazy);
    w.amounts(r.K);
    w.end();
}

void writeZakup(Writer &w, const TXMLJPK_ZakupWiersz &r)
{
    w.start(QStringLiteral("ZakupWiersz"));
    w.number(QStringLiteral("LpZakupu"), r.LpZakupu);
    w.text(QStringLiteral("NrDostawcy"), r.NrDostawcy);
    w.text(QStringLiteral("NazwaDostawcy"), r.NazwaDostawcy);
    w.text(QStringLiteral("AdresDostawcy"), r.AdresDostawcy);
    w.text(QStringLiteral("DowodZakupu"), r.DowodZakupu);
    w.date(QStringLiteral("DataZakupu"), r.DataZakupu);
    if (r.DataWplywu)
        w.date(QStringLiteral("DataWplywu"), *r.DataWplywu);
    w.amounts(r.K);
    w.end();
}

} // namespace

QString targetNamespace()
{
    return QStringLiteral("http://jpk.mf.gov.pl/wzor/2017/11/13/1113/");
}

QString formatAmount(Money value)
{
    // Trailing zeros are trimmed from the four-decimal text: 1230.5000 becomes 1230.5, and
    // 100.0000 becomes 100. and then 100.
    QString text = value.toString(4, u'.');
    while (text.endsWith(u'0'))
        text.chop(1);
    if (text.endsWith(u'.'))
        text.chop(1);
    return text;
}

QString formatDate(QDate date)
{
    return date.toString(QStringLiteral("yyyy-MM-dd"));
}

// The header's code, variant and schema version come from the member initializers of the
// default-constructed tree.
TXMLJPK BindJpkDocument()
{
    return TXMLJPK();
}

QByteArray TXMLJPK::toXml() const
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // The declaration is written by hand for its lower-case encoding name; the writer then adds the
    // elements (it writes UTF-8 whatever the declaration says).
    buffer.write("<?xml version=\"1.0\" encoding=\"utf-8\"?>");
    // The writer is created after the declaration and never calls writeStartDocument, so the file
    // carries only the hand-written declaration.
    Writer w(&buffer);
    // Declared before the root starts, so it lands on JPK and covers every element under it.
    w.raw().writeDefaultNamespace(targetNamespace());
    w.start(QStringLiteral("JPK"));
    writeNaglowek(w, Naglowek);
    writePodmiot1(w, Podmiot1);
    // Sales rows are written only together with their control element; rows without a SprzedazCtrl
    // are dropped, and the count and tax are written as stored, not computed from the rows.
    if (SprzedazCtrl) {
        for (const TXMLJPK_SprzedazWiersz &r : SprzedazWiersz)
            writeSprzedaz(w, r);
        w.start(QStringLiteral("SprzedazCtrl"));
        w.number(QStringLiteral("LiczbaWierszySprzedazy"), SprzedazCtrl->LiczbaWierszySprzedazy);
        w.amount(QStringLiteral("PodatekNalezny"), SprzedazCtrl->PodatekNalezny);
        w.end();
    }
    if (ZakupCtrl) {
        for (const TXMLJPK_ZakupWiersz &r : ZakupWiersz)
            writeZakup(w, r);
        w.start(QStringLiteral("ZakupCtrl"));
        w.number(QStringLiteral("LiczbaWierszyZakupow"), ZakupCtrl->LiczbaWierszyZakupow);
        w.amount(QStringLiteral("PodatekNaliczony"), ZakupCtrl->PodatekNaliczony);
        w.end();
    }
    w.end();
    // Closes any element still open and flushes the writer into the buffer.
    w.raw().writeEndDocument();
    return bytes;
}

bool TXMLJPK::write(QIODevice &device) const
{
    const QByteArray bytes = toXml();
    // A partial write or a -1 error both count as failure.
    return device.write(bytes) == bytes.size();
}

} // namespace jpk
