#pragma once
// A fresh installation with two customers, and the steps of typing a document and saving it to the
// register as a user does, for the tests of saving, the register browser and its tools.

#include "app/document.h"
#include "app/header.h"
#include "app/registerstore.h"
#include "data/memtable.h"
#include "data/table.h"
#include "support/appfixture.h"

#include <QLocale>

#include <vector>

struct LineIn {
    const char *nazwa;
    const char *stawka;
    const char *ilosc;
    const char *cena; // the mode's price, as typed
};

class RegisterFixture : public AppFixture {
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        addCustomer(u"KOWALSKI"_qs, u"Jan Kowalski Handel"_qs, u"123-456-32-18"_qs);
        addCustomer(u"NOWAK"_qs, u"Anna Nowak"_qs, u"725-18-01-126"_qs);
    }
    Document &doc() { return ctx->document(); }
    DocumentHeader &header() { return ctx->header(); }
    data::Table &rejestr() { return ctx->dm().tbRejestr; }
    data::Table &pozycje() { return ctx->dm().tbFakturyPoz; }

    void addCustomer(const QString &skrot, const QString &nazwa, const QString &nip)
    {
        data::Table &k = ctx->dm().tbKontrah;
        k.append();
        k.field(u"SKROT"_qs).setString(skrot);
        k.field(u"NAZWA"_qs).setString(nazwa);
        k.field(u"NIP"_qs).setString(nip);
        k.post();
    }
    // The customer list closed with OK on `skrot`.
    void pick(const QString &skrot)
    {
        data::Table &k = ctx->dm().tbKontrah;
        k.setOrder(1);
        ASSERT_TRUE(k.seek(skrot.leftJustified(k.fieldWidth(u"SKROT"_qs))));
        header().customerPicked(skrot);
    }
    void type(const LineIn &in, bool post = true)
    {
        MemTable &t = doc().tbPozycje();
        doc().addLine();
        t.setText(LineField::NAZWA, QString::fromUtf8(in.nazwa));
        t.setText(LineField::STAWKA, QString::fromUtf8(in.stawka));
        t.setNumber(LineField::ILOSC, QString::fromLatin1(in.ilosc).toDouble());
        ASSERT_TRUE(doc().enterPrice(doc().ObliczeniaBrutto() ? LineField::CENABR : LineField::CENAN,
                                     QString::fromLatin1(in.cena), QLocale::c()));
        if (post)
            t.post();
    }
    // A document of February 2018 for KOWALSKI, in the given mode.
    void document(const QString &numer, bool brutto, std::initializer_list<LineIn> lines)
    {
        document(numer, brutto, std::vector<LineIn>(lines));
    }
    void document(const QString &numer, bool brutto, const std::vector<LineIn> &lines)
    {
        doc().setZapisany(true); // whatever became of the previous one
        header().btnNowyClick();
        doc().setNaliczajFPR(false);
        doc().setObliczeniaBrutto(brutto);
        pick(u"KOWALSKI"_qs);
        header().setNumer(numer);
        header().setDataSprzedazy(QDate(2018, 2, 10));
        header().setDataFaktury(QDate(2018, 2, 13));
        header().setTermin(14);
        header().setPlatnosc(u"Przelew"_qs);
        header().setUwagi(u"dostawa"_qs);
        for (const LineIn &l : lines)
            type(l);
    }
    bool save() { return RegisterStore(*ctx).ZapiszRejestr(); }

    // The visible records of a table as "FIELD=value" texts, fields in the given order.
    QStringList dump(data::Table &t, const QStringList &fields, const QString &order = u"NUMER"_qs)
    {
        t.setFilter({});
        t.setOrder(order);
        QStringList out;
        for (t.first(); !t.eof(); t.next()) {
            QStringList row;
            for (const QString &f : fields) {
                const data::Field field = t.field(f);
                QString v = field.asString();
                if (field.type() == 'D')
                    v = field.asDate().toString(Qt::ISODate);
                row << f + u'=' + v;
            }
            out << row.join(u' ');
        }
        return out;
    }
};
