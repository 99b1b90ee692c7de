#pragma once
// Filling a scratch register for the sales report and the JPK export: customers, and documents saved
// through the program's own save; a saved record's fields can then be changed by hand.

#include "app/appcontext.h"
#include "app/document.h"
#include "app/header.h"
#include "app/registerstore.h"
#include "core/money.h"
#include "data/datamodule.h"
#include "data/memtable.h"
#include "data/table.h"

#include <QDate>
#include <QLocale>
#include <gtest/gtest.h>

struct SaleLine {
    const char *nazwa;
    const char *stawka;
    const char *ilosc;
    const char *cena; // the mode's price as typed: net, or gross in gross mode
    const char *jm = "szt.";
};

struct SaleDocument {
    QString numer;
    QString kontrah; // the customer's SKROT
    QDate dataF;
    QDate dataS; // invalid: saved without a sale date
    std::vector<SaleLine> lines;
    bool brutto = false;
};

inline void addCustomer(AppContext &ctx, const QString &skrot, const QString &nazwa, const QString &nip = {},
                        const QString &kodMiejsc = {}, const QString &adres = {})
{
    data::Table &k = ctx.dm().tbKontrah;
    k.append();
    k.field(QStringLiteral("SKROT")).setString(skrot);
    k.field(QStringLiteral("NAZWA")).setString(nazwa);
    k.field(QStringLiteral("NIP")).setString(nip);
    k.field(QStringLiteral("KODMIEJSC")).setString(kodMiejsc);
    k.field(QStringLiteral("ADRES")).setString(adres);
    k.post();
}

// Saves the document as "Zapisz w rejestrze" does; a failed save fails the test.
inline void saveDocument(AppContext &ctx, const SaleDocument &d)
{
    Document &doc = ctx.document();
    DocumentHeader &h = ctx.header();
    doc.setZapisany(true); // whatever became of the previous one
    h.btnNowyClick();
    doc.setNaliczajFPR(false);
    doc.setObliczeniaBrutto(d.brutto);
    h.customerPicked(d.kontrah);
    h.setNumer(d.numer);
    h.setDataFaktury(d.dataF);
    h.setDataSprzedazy(d.dataS);
    h.setTermin(14);
    h.setPlatnosc(QStringLiteral("Przelew"));
    for (const SaleLine &l : d.lines) {
        doc.addLine();
        MemTable &t = doc.tbPozycje();
        t.setText(LineField::NAZWA, QString::fromUtf8(l.nazwa));
        t.setText(LineField::JM, QString::fromUtf8(l.jm));
        t.setText(LineField::STAWKA, QString::fromLatin1(l.stawka));
        t.setNumber(LineField::ILOSC, QString::fromLatin1(l.ilosc).toDouble());
        ASSERT_TRUE(
            doc.enterPrice(d.brutto ? LineField::CENABR : LineField::CENAN, QString::fromLatin1(l.cena), QLocale::c()));
        t.post();
    }
    ASSERT_TRUE(RegisterStore(ctx).ZapiszRejestr()) << d.numer.toStdString();
}

// Changes fields of a saved document's register record: a value as the field's text ("12.3456", a date
// as yyyy-MM-dd), or empty to clear the field.
inline void setRegisterFields(AppContext &ctx, const QString &numer,
                              std::initializer_list<std::pair<const char *, const char *>> values)
{
    const std::uint32_t recno = RegisterStore(ctx).findDocument(numer);
    ASSERT_NE(recno, 0u) << numer.toStdString();
    data::Table &r = ctx.dm().tbRejestr;
    r.setFilter({});
    ASSERT_TRUE(r.goTo(recno));
    r.edit();
    for (const auto &[name, value] : values) {
        data::Field f = r.field(QString::fromLatin1(name));
        const QString text = QString::fromUtf8(value);
        if (text.isEmpty())
            f.clear();
        else if (f.type() == 'D')
            f.setDate(QDate::fromString(text, Qt::ISODate));
        else if (f.type() == 'N')
            f.setMoney(*Money::parse(text));
        else
            f.setString(text);
    }
    r.post();
}
