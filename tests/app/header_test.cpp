#include "app/document.h"
#include "app/header.h"
#include "config/settings.h"
#include "data/datamodule.h"
#include "data/memtable.h"
#include "data/table.h"
#include "support/datadir.h"
#include "support/scriptedprompt.h"

#include <QLocale>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <stdexcept>

namespace {

const QString kMain = u"frmMain"_qs;
const QString kUnsaved = u"Dokument nie został zapisany.\r\nCzy chcesz go zapisać w rejestrze ?"_qs;

class HeaderTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    Settings settings{dir.filePath(u"norvata.ini"_qs)};
    ScriptedPrompt prompt;
    Document doc{settings, prompt};
    DocumentHeader header{settings, prompt, doc};
    int saves = 0;

    HeaderTest()
    {
        header.setSaver([this] { ++saves; });
    }

    // One unsaved line worth `price` (gross mode, rate 23).
    void addLine(const char *price)
    {
        doc.addLine();
        doc.tbPozycje().setText(LineField::NAZWA, u"Usługa"_qs);
        doc.tbPozycje().setNumber(LineField::ILOSC, 1);
        ASSERT_TRUE(doc.enterPrice(doc.ObliczeniaBrutto() ? LineField::CENABR : LineField::CENAN,
                                   QString::fromLatin1(price), QLocale::c()));
        doc.tbPozycje().post();
        doc.setZapisany(false);
    }
    // A header as the user left it: a customer picked, number and dates of February 2018.
    void fillHeader()
    {
        header.customerPicked(u"KOWALSKI"_qs);
        header.setNumer(u"FV/7"_qs);
        header.setDataSprzedazy(QDate(2018, 2, 10));
        header.setDataSprzedazy2(QDate(2018, 2, 11));
        header.setDataFaktury(QDate(2018, 2, 13));
        header.setUwagi(u"uwagi"_qs);
        header.setTermin(14);
    }
};

TEST_F(HeaderTest, NowaFakturaAsksOnlyAboutAnUnsavedDocumentWithAValue)
{
    struct Case {
        const char *name;
        const char *price; // nullptr: no lines
        bool zapisany;
        QList<Prompt::Button> answers;
        bool asked;
        bool started;
        int saves;
    };
    const Case cases[] = {
        {"no lines", nullptr, false, {}, false, true, 0},
        {"lines worth 0.00", "0", false, {}, false, true, 0},
        {"saved", "12.30", true, {}, false, true, 0},
        {"Cancel keeps everything", "12.30", false, {Prompt::Button::Cancel}, true, false, 0},
        {"No goes on", "12.30", false, {Prompt::Button::No}, true, true, 0},
        {"Yes saves, then goes on", "12.30", false, {Prompt::Button::Yes}, true, true, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        doc.clearLines();
        saves = 0;
        prompt.shown.clear();
        if (c.price)
            addLine(c.price);
        doc.setZapisany(c.zapisany);
        fillHeader();
        const int counter = settings.readInteger(kMain, u"NumerFaktury"_qs, 1);
        prompt.answers = c.answers;

        EXPECT_EQ(header.btnNowyClick(), c.started);
        EXPECT_EQ(prompt.texts().contains(kUnsaved), c.asked);
        EXPECT_EQ(saves, c.saves);
        EXPECT_EQ(doc.tbPozycje().recordCount() == 0, c.started || !c.price);
        EXPECT_EQ(header.odbiorca().isEmpty(), c.started);
        EXPECT_EQ(header.KontrahentWybrany(), !c.started);
        EXPECT_EQ(settings.readInteger(kMain, u"NumerFaktury"_qs, 1), counter + (c.started ? 1 : 0));
    }
}

TEST_F(HeaderTest, AFailedSaveIsShownAndTheNewDocumentStartsAnyway)
{
    header.setSaver([] { throw std::runtime_error("Proszę wybrać kontrahenta przed zapisem dokumentu."); });
    addLine("10");
    prompt.answers = {Prompt::Button::Yes};
    EXPECT_TRUE(header.btnNowyClick());
    EXPECT_TRUE(prompt.texts().contains(u"Proszę wybrać kontrahenta przed zapisem dokumentu."_qs));
    EXPECT_EQ(doc.tbPozycje().recordCount(), 0);
    EXPECT_TRUE(doc.Wartosc().isZero());
}

TEST_F(HeaderTest, NowaFakturaNumbersDatesAndResets)
{
    struct Case {
        const char *name;
        bool trzymajDate;
        bool dodatkowaData;
        const char16_t *autoNumeracja; // nullptr: key absent
        const char16_t *naliczajFPR;
        const char16_t *numer;
        bool fpr;
    };
    const QString thisYear = QString::number(QDate::currentDate().year());
    const Case cases[] = {
        {"fresh installation", false, false, nullptr, nullptr, nullptr, true},
        {"dates kept: the number uses the kept invoice date", true, true, nullptr, u"0", u"0001/2018", false},
        {"numbering off keeps the number", false, true, u"0", u"1", u"FV/7", true},
        {"a flag of 2 is off", true, false, u"2", u"2", u"FV/7", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        settings.removeKey(kMain, u"NumerFaktury"_qs);
        for (auto [key, value] :
             {std::pair{u"AutoNumeracja"_qs, c.autoNumeracja}, {u"NALICZAJFPR"_qs, c.naliczajFPR}}) {
            if (value)
                settings.writeString(kMain, key, QString::fromUtf16(value));
            else
                settings.removeKey(kMain, key);
        }
        fillHeader();
        header.setTrzymajDate(c.trzymajDate);
        header.setDodatkowaData(c.dodatkowaData);
        doc.setNaliczajFPR(!c.fpr);

        ASSERT_TRUE(header.btnNowyClick());
        EXPECT_EQ(header.numer(), c.numer ? QString::fromUtf16(c.numer) : u"0001/"_qs + thisYear);
        const bool numbered = !c.autoNumeracja;
        EXPECT_EQ(settings.readInteger(kMain, u"NumerFaktury"_qs, 1), numbered ? 2 : 1);
        const QDate today = QDate::currentDate();
        EXPECT_EQ(header.dataSprzedazy(), c.trzymajDate ? QDate(2018, 2, 10) : today);
        EXPECT_EQ(header.dataFaktury(), c.trzymajDate ? QDate(2018, 2, 13) : today);
        EXPECT_EQ(header.dataSprzedazy2(), c.trzymajDate || !c.dodatkowaData ? QDate(2018, 2, 11) : today);
        EXPECT_EQ(doc.NaliczajFPR(), c.fpr);
        // What "Nowa Faktura" does not touch.
        EXPECT_EQ(header.uwagi(), u"uwagi"_qs);
        EXPECT_EQ(header.termin(), 14);
        EXPECT_EQ(header.platnosc(), u"Gotówka"_qs);
        EXPECT_TRUE(prompt.shown.isEmpty());
    }
}

TEST_F(HeaderTest, ABadPatternShowsTheErrorBoxAndStillUsesUpTheNumber)
{
    settings.writeString(kMain, u"FormatNumeru"_qs, u"FV%/%NUMER%"_qs);
    settings.writeInteger(kMain, u"NumerFaktury"_qs, 41);
    ASSERT_TRUE(header.btnNowyClick());
    EXPECT_EQ(header.numer(), u"FV%/%0:4.4d"_qs);
    EXPECT_EQ(settings.readInteger(kMain, u"NumerFaktury"_qs, 1), 42);
    ASSERT_EQ(prompt.shown.size(), 1);
    EXPECT_EQ(prompt.shown[0].icon, Prompt::Icon::Error);
    EXPECT_EQ(prompt.shown[0].caption, u"Norvata"_qs);
    EXPECT_TRUE(prompt.shown[0].text.startsWith(u"Nieprawidłowy format numeru dokumentu.\r\n"_qs));
}

TEST_F(HeaderTest, PaymentFormsGrowWhenLeftWithNewTextAndComeBackAfterRestart)
{
    header.loadPaymentForms();
    ASSERT_EQ(header.paymentForms(),
              (QStringList{u"Gotówka"_qs, u"Przelew"_qs, u"Karta płatnicza"_qs, u"Pobranie"_qs, u"Kompensata"_qs}));
    EXPECT_EQ(header.platnoscIndex(), 0); // the starting text is the first entry

    header.setPlatnosc(u"Przelew 14 dni"_qs);
    header.leavePaymentField();
    header.setPlatnosc(u"Przelew"_qs); // an entry typed again is selected, not added twice
    header.leavePaymentField();
    header.setPlatnosc(u"Czek \"A\""_qs);
    header.leavePaymentField();
    EXPECT_EQ(header.platnoscIndex(), 6);
    header.setPlatnosc({}); // an empty field adds nothing
    header.leavePaymentField();
    header.storePaymentForms();

    DocumentHeader restarted(settings, prompt, doc);
    restarted.loadPaymentForms();
    EXPECT_EQ(restarted.paymentForms(),
              (QStringList{u"Gotówka"_qs, u"Przelew"_qs, u"Karta płatnicza"_qs, u"Pobranie"_qs, u"Kompensata"_qs,
                           u"Przelew 14 dni"_qs, u"Czek \"A\""_qs}));
}

TEST_F(HeaderTest, UsunRemovesTheSelectedEntryOrClearsTheText)
{
    header.loadPaymentForms();
    header.selectPayment(1);
    header.removePayment();
    EXPECT_FALSE(header.paymentForms().contains(u"Przelew"_qs));
    EXPECT_EQ(header.platnosc(), QString());
    header.leavePaymentField(); // the removed entry does not come straight back
    EXPECT_EQ(header.paymentForms().size(), 4);

    header.setPlatnosc(u"coś nowego"_qs);
    header.removePayment();
    EXPECT_EQ(header.platnosc(), QString());
    EXPECT_EQ(header.paymentForms().size(), 4);
}

TEST_F(HeaderTest, AReopenedDocumentMovesTheCustomerTableToItsCustomer)
{
    ASSERT_TRUE(installDictionary(dir.path()));
    TDM dm(dir.path(), prompt);
    ASSERT_TRUE(dm.openTables());
    dm.SprawdzIndeksy();
    data::Table &customers = dm.tbKontrah;
    for (const char16_t *skrot : {u"ABCD", u"ABC", u"XYZ"}) {
        customers.append();
        customers.field(u"SKROT"_qs).setString(QString::fromUtf16(skrot));
        customers.field(u"NAZWA"_qs).setString(u"Firma "_qs + QString::fromUtf16(skrot));
        customers.post();
    }
    customers.setOrder(2);
    for (const bool softSeek : {false, true}) {
        dm.ApolloDB1.setSoftSeek(softSeek);
        header.showSavedCustomer(customers, u"ABC"_qs);
        EXPECT_EQ(customers.order(), 1);
        EXPECT_EQ(customers.field(u"NAZWA"_qs).asString(), u"Firma ABC"_qs) << softSeek; // not ABCD
        EXPECT_EQ(header.odbiorca(), u"ABC"_qs);
        EXPECT_FALSE(header.KontrahentWybrany());
    }
}

} // namespace
