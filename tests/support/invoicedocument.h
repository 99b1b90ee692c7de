#pragma once
// A complete invoice in a scratch installation: firm data, a customer, the header and `lines` lines in
// three VAT rates, for printing tests and benchmarks.

#include "app/appcontext.h"
#include "app/document.h"
#include "app/header.h"
#include "config/settings.h"
#include "data/datamodule.h"
#include "data/memtable.h"
#include "data/table.h"

#include <QLocale>

inline QString invoiceLineName(int i) { return QStringLiteral("Towar nr %1 – śrubokręt żółty").arg(i); }

inline void fillInvoice(AppContext &ctx, int lines)
{
    Settings &s = ctx.settings();
    const QString main = QString::fromLatin1(AppContext::MainSection);
    s.writeString(main, QStringLiteral("fnazwa"), QStringLiteral("Przedsiębiorstwo Handlowe „Żuraw” Sp. z o.o."));
    s.writeString(main, QStringLiteral("fadres"), QStringLiteral("ul. Źródlana 5"));
    s.writeString(main, QStringLiteral("fmiejsc"), QStringLiteral("00-950 Łódź"));
    s.writeString(main, QStringLiteral("fnip"), QStringLiteral("526-000-12-46"));
    s.writeString(main, QStringLiteral("fbank"), QStringLiteral("Bank Śląski"));
    s.writeString(main, QStringLiteral("fkonto"), QStringLiteral("12 3456 7890 1234 5678 9012 3456"));
    s.writeString(main, QStringLiteral("fmiejwyst"), QStringLiteral("Łódź"));
    s.writeString(main, QStringLiteral("fnazwisko"), QStringLiteral("Jan Kowalski"));

    data::Table &k = ctx.dm().tbKontrah;
    k.append();
    k.field(QStringLiteral("SKROT")).setString(QStringLiteral("ABC"));
    k.field(QStringLiteral("NAZWA")).setString(QStringLiteral("ABC Gęśla Spółka Jawna"));
    k.field(QStringLiteral("ADRES")).setString(QStringLiteral("ul. Polna 12"));
    k.field(QStringLiteral("KODMIEJSC")).setString(QStringLiteral("30-001 Kraków"));
    k.field(QStringLiteral("NIP")).setString(QStringLiteral("123-456-32-18"));
    k.post();

    DocumentHeader &h = ctx.header();
    h.customerPicked(QStringLiteral("ABC"));
    h.setNumer(QStringLiteral("0007/2018"));
    h.setDataFaktury(QDate(2018, 2, 13));
    h.setDataSprzedazy(QDate(2018, 2, 12));
    h.setPlatnosc(QStringLiteral("Przelew"));
    h.setTermin(14);
    h.setUwagi(QStringLiteral("Dostawa własnym transportem."));

    Document &doc = ctx.document();
    static const char *const rates[] = {"23", "8", "5"};
    for (int i = 1; i <= lines; ++i) {
        doc.addLine();
        MemTable &t = doc.tbPozycje();
        t.setText(LineField::NAZWA, invoiceLineName(i));
        t.setText(LineField::SWW, QStringLiteral("25.73.10"));
        t.setText(LineField::JM, QStringLiteral("szt."));
        t.setText(LineField::STAWKA, QString::fromLatin1(rates[i % 3]));
        t.setNumber(LineField::ILOSC, i % 4 + 1);
        doc.enterPrice(doc.ObliczeniaBrutto() ? LineField::CENABR : LineField::CENAN,
                       QString::number(10 + i * 1.37, 'f', 2), QLocale::c());
        t.post();
    }
}
