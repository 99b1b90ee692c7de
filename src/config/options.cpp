#include "config/options.h"

#include "app/appcontext.h"
#include "app/document.h"
#include "config/settings.h"
#include "core/cp1250.h"
#include "print/wydruki.h"

#include <QDate>
#include <algorithm>

namespace {

const QString kMain = QString::fromLatin1(AppContext::MainSection);
const QString kList = QStringLiteral("wydruki.txt");

QString key(const char *name)
{
    return QString::fromUtf8(name);
}

} // namespace

const QStringList &Options::textFields()
{
    static const QStringList fields{// "Ustawienia podstawowe"
                                    QStringLiteral("fmiejwyst"), QStringLiteral("fnazwisko"), QStringLiteral("fPKWIU"),
                                    QStringLiteral("cbDomyslnaJm"), QStringLiteral("fKontrahMiejsc"),
                                    // "Dane firmy"
                                    QStringLiteral("fNazwa"), QStringLiteral("fmiejsc"), QStringLiteral("fadres"),
                                    QStringLiteral("fnip"), QStringLiteral("fbank"), QStringLiteral("fkonto")};
    return fields;
}

QString Options::text(const QString &field) const
{
    return texts.value(textFields().indexOf(field));
}

void Options::setText(const QString &field, const QString &value)
{
    const qsizetype i = textFields().indexOf(field);
    if (i < 0)
        return;
    while (texts.size() < textFields().size())
        texts << QString();
    texts[i] = value;
}

Options WczytajKonfig(AppContext &ctx)
{
    const Settings &s = ctx.settings();
    Options o;
    o.wydruki = readPrintListLines(ctx.dataFile(kList));
    for (const QString &field : Options::textFields())
        o.texts << s.readString(kMain, field);
    o.podglad = s.readFlag(kMain, key("PodglądWydruku"), true);
    o.obliczeniaBrutto = ctx.document().ObliczeniaBrutto();
    o.zapisWydrukow = s.readFlag(kMain, key("ZapisWydruków"), true);
    const QString rate = s.readString(kMain, key("DomyslnaStawka"));
    o.stawka.clear();
    for (const char *offered : kDefaultRates)
        if (rate == QLatin1String(offered))
            o.stawka = rate;
    // The unit field shows "DomyslnaJm", replacing its own key's copy.
    o.domyslnaJm = s.readString(kMain, key("DomyslnaJm"), QStringLiteral("szt."));
    o.setText(QStringLiteral("cbDomyslnaJm"), o.domyslnaJm);
    o.iloscFormat = std::clamp(s.readInteger(kMain, key("IloscFormat"), 2), 0, 4);
    o.numerFaktury = s.readString(kMain, key("NumerFaktury"), QStringLiteral("1"));
    o.formatNumeru = s.readString(kMain, key("FormatNumeru"), QStringLiteral("%NUMER%/%ROK%"));
    o.autoNumeracja = s.readFlag(kMain, key("AutoNumeracja"), false);
    o.malyPodatnik = s.readFlag(kMain, key("MalyPodatnik"), false);
    o.naliczajFPR = s.readFlag(kMain, key("NALICZAJFPR"), false);
    o.sposobTerminu = s.readFlag(kMain, key("SPOSOBTERMINPLATNOSCI"), true);
    o.dataSprzedazy2 = s.readFlag(kMain, key("DATASPRZEDAZY2"), false);
    o.pelnyEkran = s.readFlag(kMain, key("PELNYEKRAN"), true);
    const QString format = s.readString(kMain, key("FormatDaty"), QStringLiteral("yyyy-MM-dd"));
    o.formatDaty = -1;
    for (std::size_t i = 0; i < kDateFormats.size(); ++i)
        if (format == QLatin1String(kDateFormats[i].format))
            o.formatDaty = static_cast<int>(i);
    o.cenaInfo = s.readFlag(kMain, key("Wydruk_CenaInfo"), false);
    return o;
}

QString chosenDateFormat(int position, const QString &stored)
{
    if (position >= 0 && position < static_cast<int>(kDateFormats.size()))
        return QString::fromLatin1(kDateFormats[static_cast<std::size_t>(position)].format);
    // A format kept by hand in the file stays while it still shows a date: something of the sample
    // date must come out of it.
    const QString sample = QDate(2011, 6, 21).toString(stored);
    const bool showsDate = sample.contains(QLatin1String("21")) || sample.contains(QLatin1String("06")) ||
                           sample.contains(QLatin1String("11")) || sample.contains(QDate(2011, 6, 21).toString(u"MMM"));
    return !stored.trimmed().isEmpty() && sample != stored && showsDate ? stored : QStringLiteral("yyyy-MM-dd");
}

bool ZapiszKonfig(AppContext &ctx, const Options &o, QString *error)
{
    const auto fail = [&](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    // Everything is checked before anything is written, so a refused value leaves both files as they were.
    QStringList texts = o.texts;
    texts << o.domyslnaJm << o.formatNumeru;
    for (const QString &t : texts)
        for (const char32_t c : t.toUcs4()) {
            const QString character = QString::fromUcs4(&c, 1);
            if (!cp1250::canEncode(character))
                return fail(QStringLiteral("Znaku \"%1\" w tekście \"%2\" nie można zapisać w ustawieniach.")
                                .arg(character, t));
        }
    QString why;
    if (!writePrintList(ctx.dataFile(kList), o.wydruki, &why))
        return fail(QStringLiteral("Nie można zapisać listy wydruków (wydruki.txt):\r\n") + why);

    Settings &s = ctx.settings();
    Document &doc = ctx.document();
    const QString format = chosenDateFormat(o.formatDaty, s.readString(kMain, key("FormatDaty")));
    bool ok = false;
    int numer = o.numerFaktury.toInt(&ok, 10);
    if (!ok)
        numer = 1;
    s.beginBatch();
    for (const QString &field : Options::textFields())
        s.writeString(kMain, field, o.text(field));
    s.writeFlag(kMain, key("PodglądWydruku"), o.podglad);
    // The mode and the printout option are stored when they change, as their owners store them.
    if (o.obliczeniaBrutto != doc.ObliczeniaBrutto())
        s.writeFlag(kMain, key("ObliczeniaBrutto"), o.obliczeniaBrutto);
    if (o.cenaInfo != s.readFlag(kMain, key("Wydruk_CenaInfo"), false))
        s.writeFlag(kMain, key("Wydruk_CenaInfo"), o.cenaInfo);
    s.writeFlag(kMain, key("ZapisWydruków"), o.zapisWydrukow);
    s.writeInteger(kMain, key("DomyslnaStawka"), o.stawka.isEmpty() ? 23 : o.stawka.toInt());
    s.writeString(kMain, key("DomyslnaJm"), o.domyslnaJm);
    s.writeInteger(kMain, key("NumerFaktury"), numer);
    s.writeString(kMain, key("FormatNumeru"), o.formatNumeru);
    s.writeFlag(kMain, key("AutoNumeracja"), o.autoNumeracja);
    s.writeInteger(kMain, key("IloscFormat"), std::clamp(o.iloscFormat, 0, 4));
    s.writeFlag(kMain, key("MalyPodatnik"), o.malyPodatnik);
    s.writeFlag(kMain, key("NALICZAJFPR"), o.naliczajFPR);
    s.writeFlag(kMain, key("SPOSOBTERMINPLATNOSCI"), o.sposobTerminu);
    s.writeFlag(kMain, key("DATASPRZEDAZY2"), o.dataSprzedazy2);
    s.writeFlag(kMain, key("PELNYEKRAN"), o.pelnyEkran);
    s.writeString(kMain, key("FormatDaty"), format);
    if (!s.commitBatch())
        return fail(QStringLiteral("Nie można zapisać pliku ustawień:\r\n") + s.filePath());

    // The stored mode is already the new one; the document now recalculates its lines in it.
    doc.setObliczeniaBrutto(o.obliczeniaBrutto);
    ctx.setFormatDaty(format);
    return true;
}
