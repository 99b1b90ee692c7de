#include "support/registerfixture.h"

void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

class RegisterStoreTest : public RegisterFixture {};

TEST_F(RegisterStoreTest, SavesTheHeaderTheRateColumnsAndTheLines)
{
    document(u"0001/2018"_qs, false,
             {{"Mleko", "23", "2", "10.00"}, {"Chleb", "23", "1.5", "3.3333"}, {"Książka", "zw", "1", "40.00"}});
    ASSERT_TRUE(save());
    EXPECT_TRUE(doc().Zapisany());
    EXPECT_TRUE(prompt.shown.isEmpty());

    // Net mode: 20.00 + 5.00 at 23 % gives 25.00 net and 5.75 VAT per rate; zw adds 40.00 net.
    EXPECT_EQ(dump(rejestr(), {u"NUMER"_qs, u"KONTRAH"_qs, u"NAZWA"_qs, u"NIP"_qs, u"DATAF"_qs, u"DATAS"_qs,
                               u"DATAS2"_qs, u"DATAPLAT"_qs, u"PLATNOSC"_qs, u"TERMIN"_qs, u"UWAGI"_qs, u"BRUTTO"_qs}),
              QStringList{u"NUMER=0001/2018 KONTRAH=KOWALSKI NAZWA=Jan Kowalski Handel NIP=123-456-32-18 "
                          "DATAF=2018-02-13 DATAS=2018-02-10 DATAS2= DATAPLAT=2018-02-24 PLATNOSC=Przelew TERMIN=14 "
                          "UWAGI=dostawa BRUTTO=F"_qs});
    EXPECT_EQ(dump(rejestr(), {u"NETTO23"_qs, u"VAT23"_qs, u"NETTOZW"_qs, u"NETTO8"_qs, u"NETTO"_qs, u"VAT"_qs,
                               u"WARTOSC"_qs, u"SILOSC"_qs, u"FPR"_qs, u"WARTPOT"_qs, u"ZAPLACONO"_qs, u"ROZLICZ"_qs}),
              QStringList{u"NETTO23=25.00 VAT23=5.75 NETTOZW=40.00 NETTO8= NETTO=65.00 VAT=5.75 WARTOSC=70.7500 "
                          "SILOSC=4.5000 FPR= WARTPOT= ZAPLACONO= ROZLICZ="_qs});
    EXPECT_EQ(dump(pozycje(), {u"NUMER"_qs, u"NAZWA"_qs, u"SWW"_qs, u"JM"_qs, u"ILOSC"_qs, u"CENAN"_qs, u"CENABR"_qs,
                               u"STAWKA"_qs}),
              (QStringList{u"NUMER=0001/2018 NAZWA=Mleko SWW= JM=szt. ILOSC=2.0000 CENAN=10.0000 CENABR=12.3000 "
                           "STAWKA=23"_qs,
                           u"NUMER=0001/2018 NAZWA=Chleb SWW= JM=szt. ILOSC=1.5000 CENAN=3.3333 CENABR=4.1000 "
                           "STAWKA=23"_qs,
                           u"NUMER=0001/2018 NAZWA=Książka SWW= JM=szt. ILOSC=1.0000 CENAN=40.0000 CENABR=40.0000 "
                           "STAWKA=zw"_qs}));
}

TEST_F(RegisterStoreTest, EdgeCasesOfTheHeader)
{
    // No lines: a header of zeros and no lines.
    document(u"PUSTY"_qs, true, {});
    // The second sale date counts only while its box is ticked.
    header().setDataSprzedazy2(QDate(2018, 2, 28));
    ASSERT_TRUE(save());
    document(u"OKRES"_qs, true, {{"A", "8", "1", "10.80"}});
    header().setDodatkowaData(true);
    header().setDataSprzedazy2(QDate(2018, 2, 28));
    header().setTermin(0);
    ASSERT_TRUE(save());

    EXPECT_EQ(dump(rejestr(), {u"NUMER"_qs, u"DATAS2"_qs, u"DATAPLAT"_qs, u"WARTOSC"_qs, u"NETTO"_qs, u"VAT"_qs,
                               u"NETTO8"_qs, u"VAT8"_qs, u"SILOSC"_qs, u"BRUTTO"_qs}),
              (QStringList{u"NUMER=OKRES DATAS2=2018-02-28 DATAPLAT=2018-02-10 WARTOSC=10.8000 NETTO=10.00 VAT=0.80 "
                           "NETTO8=10.00 VAT8=0.80 SILOSC=1.0000 BRUTTO=T"_qs,
                           u"NUMER=PUSTY DATAS2= DATAPLAT=2018-02-24 WARTOSC=0.0000 NETTO=0.00 VAT=0.00 NETTO8= "
                           "VAT8= SILOSC=0.0000 BRUTTO=T"_qs}));
    EXPECT_EQ(dump(pozycje(), {u"NUMER"_qs}), QStringList{u"NUMER=OKRES"_qs});
}

TEST_F(RegisterStoreTest, FprIsChargedOnlyWhileSwitchedOn)
{
    // Net sum 12 345.67: 0.1 % is 12.35, rounded to whole złoty 12.00.
    for (const bool fpr : {true, false}) {
        document(fpr ? u"Z FPR"_qs : u"BEZ FPR"_qs, false, {{"Zboże", "8", "1", "12345.67"}});
        doc().setNaliczajFPR(fpr);
        ASSERT_TRUE(save());
    }
    EXPECT_EQ(dump(rejestr(), {u"NUMER"_qs, u"WARTOSC"_qs, u"FPR"_qs, u"WARTPOT"_qs}),
              (QStringList{u"NUMER=BEZ FPR WARTOSC=13333.3200 FPR= WARTPOT="_qs,
                           u"NUMER=Z FPR WARTOSC=13333.3200 FPR=12.00 WARTPOT=13321.3200"_qs}));
}

TEST_F(RegisterStoreTest, ALineStillBeingTypedIsSavedWithItsValues)
{
    document(u"1/2018"_qs, true, {{"A", "23", "1", "10.00"}});
    type({"B", "23", "2", "5.00"}, false);
    ASSERT_TRUE(save());
    EXPECT_EQ(dump(rejestr(), {u"WARTOSC"_qs}), QStringList{u"WARTOSC=20.0000"_qs});
    EXPECT_EQ(dump(pozycje(), {u"NAZWA"_qs}), (QStringList{u"NAZWA=A"_qs, u"NAZWA=B"_qs}));
}

TEST_F(RegisterStoreTest, ARepeatedNumberIsReplacedOnlyWithOk)
{
    document(u"0001/2018"_qs, true, {{"A", "23", "1", "10.00"}, {"B", "23", "1", "10.00"}});
    ASSERT_TRUE(save());
    // A payment on the first version: replacing drops it with the old record.
    rejestr().setOrder(1);
    rejestr().first();
    rejestr().edit();
    rejestr().field(u"ZAPLACONO"_qs).setString(u"20"_qs);
    rejestr().field(u"ROZLICZ"_qs).setBool(true);
    rejestr().post();

    doc().tbPozycje().first();
    doc().deleteLine();
    prompt.answers = {Prompt::Button::Cancel};
    EXPECT_FALSE(save());
    EXPECT_FALSE(doc().Zapisany());
    ASSERT_EQ(prompt.shown.size(), 2);
    EXPECT_EQ(prompt.shown[0].text, u"W rejestrze jest dokument o tym numerze.\rCzy chcesz go zastąpić?"_qs);
    EXPECT_EQ(prompt.shown[0].caption, u"Powtórzony numer..."_qs);
    EXPECT_EQ(prompt.shown[1].text, u"Dokument nie został zapisany..."_qs);
    EXPECT_EQ(prompt.shown[1].caption, u"Uwaga!"_qs);
    EXPECT_EQ(dump(pozycje(), {u"NAZWA"_qs}), (QStringList{u"NAZWA=A"_qs, u"NAZWA=B"_qs}));

    prompt.answers = {Prompt::Button::Ok};
    ASSERT_TRUE(save());
    EXPECT_EQ(dump(rejestr(), {u"NUMER"_qs, u"WARTOSC"_qs, u"ZAPLACONO"_qs, u"ROZLICZ"_qs}),
              QStringList{u"NUMER=0001/2018 WARTOSC=10.0000 ZAPLACONO= ROZLICZ="_qs});
    EXPECT_EQ(dump(pozycje(), {u"NAZWA"_qs}), QStringList{u"NAZWA=B"_qs});
}

TEST_F(RegisterStoreTest, TheRepeatedNumberIsFoundExactlyWhateverTheRegisterHandleShows)
{
    document(u"0001/2018/K"_qs, true, {{"A", "23", "1", "10.00"}});
    ASSERT_TRUE(save());
    // What a register browser may leave behind: another order, a filter hiding everything, Exact off.
    rejestr().setOrder(u"DATA"_qs);
    rejestr().setFilter(u"ROZLICZ=.T."_qs);
    ctx->dm().ApolloDB1.setExact(false);

    document(u"0001/2018"_qs, true, {{"B", "23", "1", "10.00"}});
    ASSERT_TRUE(save()); // a longer number beginning the same way is another document
    EXPECT_TRUE(prompt.shown.isEmpty());
    prompt.answers = {Prompt::Button::Cancel};
    EXPECT_FALSE(save());
    ASSERT_FALSE(prompt.shown.isEmpty());
    EXPECT_EQ(prompt.shown[0].caption, u"Powtórzony numer..."_qs);
    EXPECT_EQ(dump(pozycje(), {u"NUMER"_qs, u"NAZWA"_qs}),
              (QStringList{u"NUMER=0001/2018 NAZWA=B"_qs, u"NUMER=0001/2018/K NAZWA=A"_qs}));
}

TEST_F(RegisterStoreTest, RefusalsWriteNothing)
{
    struct Case {
        const char *name;
        std::function<void()> arrange;
        QString message;
    };
    const QString noCustomer = u"Proszę wybrać kontrahenta przed zapisem dokumentu."_qs;
    const Case cases[] = {
        {"no customer picked",
         [&] {
             doc().setZapisany(true);
             header().btnNowyClick();
             type({"A", "23", "1", "10.00"});
         },
         noCustomer},
        {"notes longer than the register keeps", [&] { header().setUwagi(QString(201, u'x')); },
         u"Pole uwag ma 201 znaków, a w rejestrze mieści się najwyżej 200.\r\nDokument nie został zapisany."_qs},
        {"a line name with a character the code page lacks",
         [&] {
             type({"Kubek \xF0\x9F\x98\x80", "23", "1", "5.00"});
         },
         u"Pozycja 2: nazwa zawiera znak „\U0001F600”, którego nie można zapisać w rejestrze.\r\n"
         "Dokument nie został zapisany."_qs},
        {"the picked customer was deleted since",
         [&] {
             data::Table &k = ctx->dm().tbKontrah;
             k.deleteRecord();
         },
         noCustomer},
    };
    for (const Case &c : cases) {
        document(u"X/1"_qs, true, {{"A", "23", "1", "10.00"}});
        c.arrange();
        prompt.shown.clear();
        EXPECT_FALSE(save()) << c.name;
        EXPECT_EQ(prompt.texts(), QStringList{c.message}) << c.name;
        EXPECT_FALSE(doc().Zapisany()) << c.name;
        EXPECT_EQ(rejestr().recCount(), 0u) << c.name;
        EXPECT_EQ(pozycje().recCount(), 0u) << c.name;
    }
}

TEST_F(RegisterStoreTest, NameAndNipComeFromTheDocumentsCustomerEvenWhenTheTableWasMoved)
{
    document(u"1"_qs, true, {{"A", "23", "1", "10.00"}});
    ctx->dm().tbKontrah.last(); // a list browsed and cancelled leaves the table elsewhere
    ASSERT_TRUE(save());
    EXPECT_EQ(dump(rejestr(), {u"KONTRAH"_qs, u"NAZWA"_qs}),
              QStringList{u"KONTRAH=KOWALSKI NAZWA=Jan Kowalski Handel"_qs});
}

TEST_F(RegisterStoreTest, AReopenedDocumentIsTheSavedOne)
{
    // Net mode with a four-decimal net price: the price coupling must not round it on the way back.
    document(u"0007/2018"_qs, false, {{"Śruba", "23", "3", "1.2345"}, {"Usługa", "zw", "1", "100.00"}});
    header().setDodatkowaData(true);
    header().setDataSprzedazy2(QDate(2018, 2, 11));
    ASSERT_TRUE(save());
    const QString saved = QString::number(doc().Wartosc().toDouble());
    document(u"0008/2018"_qs, true, {{"Inne", "8", "1", "1.00"}});
    ASSERT_TRUE(save());

    header().btnNowyClick();
    doc().setObliczeniaBrutto(true);
    header().setDataSprzedazy2(QDate(2020, 1, 1));
    pick(u"NOWAK"_qs); // a customer picked this session lets the reopened document be saved again
    ASSERT_TRUE(RegisterStore(*ctx).findDocument(u"0007/2018"_qs));
    rejestr().setOrder(1);
    ASSERT_TRUE(rejestr().seek(u"0007/2018"_qs));
    RegisterStore(*ctx).OpenInEditor();

    EXPECT_EQ(header().numer(), u"0007/2018"_qs);
    EXPECT_EQ(header().dataFaktury(), QDate(2018, 2, 13));
    EXPECT_EQ(header().dataSprzedazy(), QDate(2018, 2, 10));
    EXPECT_EQ(header().dataSprzedazy2(), QDate(2018, 2, 11));
    EXPECT_EQ(header().platnosc(), u"Przelew"_qs);
    EXPECT_EQ(header().termin(), 14);
    EXPECT_EQ(header().uwagi(), u"dostawa"_qs);
    EXPECT_EQ(header().odbiorca(), u"KOWALSKI"_qs);
    EXPECT_EQ(ctx->dm().tbKontrah.field(u"NAZWA"_qs).asString(), u"Jan Kowalski Handel"_qs);
    EXPECT_FALSE(doc().ObliczeniaBrutto());
    EXPECT_TRUE(doc().Zapisany());
    const MemTable &t = doc().tbPozycje();
    ASSERT_EQ(t.recordCount(), 2);
    EXPECT_EQ(t.recordText(0, LineField::NAZWA), u"Śruba"_qs);
    EXPECT_EQ(t.recordMoney(0, LineField::CENAN).toString(), u"1.2345"_qs);
    EXPECT_EQ(t.recordMoney(0, LineField::WARTNETTO).toString(), u"3.7000"_qs);
    EXPECT_EQ(t.recordText(1, LineField::STAWKA), u"zw"_qs);
    EXPECT_EQ(QString::number(doc().Wartosc().toDouble()), saved);

    // Saved again unchanged, it replaces itself with the same values.
    prompt.answers = {Prompt::Button::Ok};
    ASSERT_TRUE(save());
    EXPECT_EQ(dump(pozycje(), {u"NUMER"_qs, u"CENAN"_qs}),
              (QStringList{u"NUMER=0007/2018 CENAN=1.2345"_qs, u"NUMER=0007/2018 CENAN=100.0000"_qs,
                           u"NUMER=0008/2018 CENAN=0.9300"_qs}));
}

TEST_F(RegisterStoreTest, ADocumentWhoseCustomerIsGoneOpensWithNoBuyer)
{
    document(u"1"_qs, false, {{"A", "23", "1", "10.00"}});
    ASSERT_TRUE(save());
    data::Table &k = ctx->dm().tbKontrah;
    k.setOrder(1);
    ASSERT_TRUE(k.seek(u"KOWALSKI"_qs));
    k.deleteRecord();
    k.first(); // stands on NOWAK

    rejestr().setOrder(1);
    rejestr().first();
    RegisterStore(*ctx).OpenInEditor();
    EXPECT_EQ(header().odbiorca(), u"KOWALSKI"_qs);
    EXPECT_TRUE(k.eof());
    EXPECT_EQ(k.field(u"NAZWA"_qs).asString(), QString());
    EXPECT_EQ(header().dataSprzedazy2(), QDate()); // none stored: the field is cleared
}

TEST_F(RegisterStoreTest, DeletingADocumentKeepsTheLinesOfNumbersThatBeginTheSame)
{
    for (const char16_t *numer : {u"0001/2018", u"0001/2018/K", u"0002/2018"}) {
        document(QString::fromUtf16(numer), true, {{"A", "23", "1", "10.00"}, {"B", "23", "1", "10.00"}});
        ASSERT_TRUE(save());
    }
    rejestr().setOrder(1);
    ASSERT_TRUE(rejestr().seek(u"0001/2018"_qs.leftJustified(40)));
    RegisterStore(*ctx).DeleteDocument(rejestr());
    EXPECT_EQ(rejestr().field(u"NUMER"_qs).asString(), u"0001/2018/K"_qs); // the next document
    EXPECT_EQ(dump(rejestr(), {u"NUMER"_qs}), (QStringList{u"NUMER=0001/2018/K"_qs, u"NUMER=0002/2018"_qs}));
    EXPECT_EQ(dump(pozycje(), {u"NUMER"_qs}), (QStringList{u"NUMER=0001/2018/K"_qs, u"NUMER=0001/2018/K"_qs,
                                                           u"NUMER=0002/2018"_qs, u"NUMER=0002/2018"_qs}));
    EXPECT_EQ(rejestr().recCount(), 3u); // deleted records stay in the file, marked
}

} // namespace
