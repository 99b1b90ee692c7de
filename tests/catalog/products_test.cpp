/*
 * Tests how prices are kept in step in the product catalogue, and LineProduct, which moves data
 * between a catalogue product and a document line. products::grossFromNet and netFromGross work in
 * four decimals, with ties rounded to even. Writing CENAN or CENABR in TOWARY fills the other
 * through STAWKA, except while the document's WTrakcieObliczen flag is set. copyToLine copies the
 * current product into the line according to the document's gross or net mode; checkCatalogue
 * looks a line's name up by its upper-cased key and, after asking, adds a missing product;
 * pickRate reads rate text as a signed whole number.
 */
#include "cataloguefixture.h"

#include "catalog/lineproduct.h"
#include "config/settings.h"
#include "data/engine.h"
#include "data/engineerror.h"
#include "data/memtable.h"

#include <stdexcept>

namespace {

// Settings section shared by every write in this file.
const QString kMain = u"frmMain"_qs;

class ProductsTest : public CatalogueFixture {
protected:
    MemTable &line() { return doc().tbPozycje(); }
    // Catalogue text comes back trimmed, so expected values carry no padding.
    QString field(const char *name) { return towary().field(QString::fromLatin1(name)).asString().trimmed(); }
};

// Raw values count the fourth decimal: 1000000 is 100.0000. 15 at 10% is 16.5 units and goes to
// the even 16, 25 gives 27.5 and goes to 28. 100000 (10.0000) / 1.23 = 8.130081 gives 81301. A
// rate of -100 returns the amount unchanged.
TEST(ProductPrices, FourDecimalsTiesToEven)
{
    const struct {
        Money (*convert)(Money, int);
        std::int64_t in;
        int rate;
        std::int64_t out;
    } cases[] = {
        {products::grossFromNet, 1000000, 23, 1230000},
        {products::netFromGross, 1230000, 23, 1000000},
        {products::netFromGross, 100000, 23, 81301},
        {products::grossFromNet, 15, 10, 16}, // 16.5 -> 16
        {products::grossFromNet, 25, 10, 28}, // 27.5 -> 28
        {products::netFromGross, 3, 100, 2},  // 1.5 -> 2
        {products::netFromGross, 1, 100, 0},  // 0.5 -> 0
        {products::netFromGross, -100000, 23, -81301},
        {products::netFromGross, 400000, -100, 400000},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.convert(Money::fromRaw(c.in), c.rate).raw(), c.out) << c.in << " at " << c.rate;
}

TEST_F(ProductsTest, WritingOnePriceWritesTheOtherByTheProductsRate)
{
    // Worked cases: gross 10 at 23 gives net 8.13; the rate text " 8" still counts as 8; zw, an
    // empty rate and -5 leave both prices equal; clearing CENABR sets CENAN to 0.00 and leaves
    // CENABR empty.
    const struct {
        const char *stawka;
        const char *written; // the field written
        const char *value;
        const char *cenan, *cenabr;
    } cases[] = {
        {"23", "CENAN", "100", "100.00", "123.00"}, {"23", "CENABR", "123", "100.00", "123.00"},
        {"23", "CENABR", "10", "8.13", "10.00"},    {" 8", "CENAN", "10", "10.00", "10.80"},
        {"zw", "CENABR", "50", "50.00", "50.00"},   {"", "CENAN", "7.5", "7.50", "7.50"},
        {"-5", "CENABR", "9.99", "9.99", "9.99"},   {"23", "CENABR", "", "0.00", ""},
    };
    for (const auto &c : cases) {
        towary().append();
        towary().field(u"STAWKA"_qs).setString(QString::fromLatin1(c.stawka));
        towary().field(QString::fromLatin1(c.written)).setString(QString::fromLatin1(c.value));
        EXPECT_EQ(field("CENAN"), QString::fromLatin1(c.cenan)) << c.stawka << ' ' << c.written << ' ' << c.value;
        EXPECT_EQ(field("CENABR"), QString::fromLatin1(c.cenabr)) << c.stawka << ' ' << c.written << ' ' << c.value;
        // The shared flag is back to false after each write, so the coupling does not leave the
        // guard raised.
        EXPECT_FALSE(doc().WTrakcieObliczen());
        // Each case is discarded, so the next one starts from a fresh appended record.
        towary().cancel();
    }
}

TEST_F(ProductsTest, RateChangeAloneAndTheSharedGuardKeepThePrices)
{
    towary().append();
    towary().field(u"STAWKA"_qs).setString(u"23"_qs);
    towary().field(u"CENAN"_qs).setString(u"100"_qs);
    // A change of STAWKA alone recomputes nothing: CENABR stays 123.00 at the new rate.
    towary().field(u"STAWKA"_qs).setString(u"8"_qs);
    EXPECT_EQ(field("CENABR"), u"123.00"_qs);

    // While a line is being calculated the catalogue's coupling stays out of the way.
    doc().setWTrakcieObliczen(true);
    towary().field(u"CENAN"_qs).setString(u"50"_qs);
    EXPECT_EQ(field("CENABR"), u"123.00"_qs);
    doc().setWTrakcieObliczen(false);
    towary().field(u"CENAN"_qs).setString(u"50"_qs);
    // Once the flag is cleared, the same write is coupled again: 50 × 1.08 = 54.00.
    EXPECT_EQ(field("CENABR"), u"54.00"_qs);
}

TEST_F(ProductsTest, NewProductTakesTheConfiguredCode)
{
    ctx->settings().writeString(kMain, u"fPKWIU"_qs, u"10.51.11"_qs);
    // Appending fills SWW from the fPKWIU setting and leaves NAZWA empty.
    towary().append();
    EXPECT_EQ(field("SWW"), u"10.51.11"_qs);
    EXPECT_EQ(field("NAZWA"), QString());
}

TEST_F(ProductsTest, PickCopiesTheProductInTheDocumentsMode)
{
    // For 10 gross at 23: gross mode takes the catalogue's net as stored, 8.1300, while net mode
    // gives 8.1301, the four-decimal result of 10 / 1.23. ZW comes into the line as zw, and -100
    // keeps 40 as both prices.
    const struct {
        bool grossMode;
        const char *stawka;
        const char *cenabr;
        const char *lineStawka; // after the line is posted
        const char *cenan, *lineCenabr;
    } cases[] = {
        {true, "23", "123", "23", "100.0000", "123.0000"},   {false, "23", "123", "23", "100.0000", "123.0000"},
        {true, "23", "10", "23", "8.1300", "10.0000"},       {false, "23", "10", "23", "8.1301", "10.0000"},
        {true, "ZW", "50", "zw", "50.0000", "50.0000"},      {true, "-100", "40", "-100", "40.0000", "40.0000"},
        {false, "-100", "40", "-100", "40.0000", "40.0000"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.stawka) + (c.grossMode ? " brutto" : " netto"));
        doc().clearLines();
        // The mode is set both on the document and in the settings, so the case holds whichever
        // one copyToLine reads.
        doc().setObliczeniaBrutto(c.grossMode);
        ctx->settings().writeFlag(kMain, u"ObliczeniaBrutto"_qs, c.grossMode);
        // Leading spaces in the name are expected on the line unchanged.
        addProduct(u"  Mleko łaciate"_qs, QString::fromLatin1(c.stawka), QString::fromLatin1(c.cenabr), u"litr"_qs);
        towary().edit();
        towary().field(u"SWW"_qs).setString(u"10.51"_qs);
        // With the guard raised, CENAN is overwritten and CENABR keeps its value, so the expected
        // line prices show which field the copy used.
        doc().setWTrakcieObliczen(true);
        towary().field(u"CENAN"_qs).setString(u"1"_qs); // never read by the pick
        doc().setWTrakcieObliczen(false);
        towary().post();

        doc().addLine();
        line().setNumber(LineField::ILOSC, 1);
        LineProduct(doc(), towary(), ctx->settings(), prompt).copyToLine();
        EXPECT_EQ(line().text(LineField::NAZWA), u"  Mleko łaciate"_qs);
        EXPECT_EQ(line().text(LineField::SWW), u"10.51"_qs);
        EXPECT_EQ(line().text(LineField::JM), u"litr"_qs);
        // Before posting, the rate is compared lower-cased and trimmed; after posting, the stored
        // text must match exactly.
        EXPECT_EQ(line().text(LineField::STAWKA).trimmed(), QString::fromLatin1(c.lineStawka).toLower());
        line().post();
        EXPECT_EQ(line().recordText(0, LineField::STAWKA), QString::fromLatin1(c.lineStawka));
        EXPECT_EQ(line().recordMoney(0, LineField::CENAN).toString(), QString::fromLatin1(c.cenan));
        EXPECT_EQ(line().recordMoney(0, LineField::CENABR).toString(), QString::fromLatin1(c.lineCenabr));
    }
    EXPECT_TRUE(prompt.shown.isEmpty());

    // Past the last product there is nothing to copy: the line keeps what was typed.
    doc().addLine();
    line().setText(LineField::NAZWA, u"Kefir"_qs);
    // Moves past the last product, which leaves the table at eof.
    towary().last();
    towary().next();
    ASSERT_TRUE(towary().eof());
    // With nothing to copy, copyToLine returns false and leaves the typed values alone.
    EXPECT_FALSE(LineProduct(doc(), towary(), ctx->settings(), prompt).copyToLine());
    EXPECT_EQ(line().text(LineField::NAZWA), u"Kefir"_qs);
    EXPECT_EQ(line().text(LineField::STAWKA), u"23"_qs);
}

TEST_F(ProductsTest, ZapiszAsksOnlyAboutANameNoProductBeginsWith)
{
    addProduct(u"Mleko"_qs, u"23"_qs, u"3.69"_qs);
    addProduct(u"Chleb żytni"_qs, u"8"_qs, u"4.32"_qs);
    data::Engine &engine = towary().engine();
    // Exact matching is on before the checks start; each call must turn it off.
    ASSERT_TRUE(engine.exact());
    const struct {
        const char *name;
        Prompt::Button answer;
        bool asked, added;
    } cases[] = {
        {"MLE", Prompt::Button::Ok, false, false}, // the name of MLEKO begins with it
        {"mleko", Prompt::Button::Ok, false, false},
        {"chleb ŻYTNI", Prompt::Button::Ok, false, false}, // upper-cased as the index upper-cases
        {"Mleko 2%", Prompt::Button::Cancel, true, false},
        {"  ", Prompt::Button::Ok, false, false},           // a nameless line is dropped anyway
        {"Ser \"Gouda\")", Prompt::Button::Ok, true, true}, // quotes are characters of the key, nothing more
        {"ser \"gouda\")", Prompt::Button::Ok, false, false},
    };
    for (const auto &c : cases) {
        const QString name = QString::fromUtf8(c.name);
        prompt.shown.clear();
        prompt.answers = {c.answer};
        // checkCatalogue returns true only when a product was actually added; the fields passed
        // are name, SWW, JM, STAWKA and the gross price.
        EXPECT_EQ(LineProduct(doc(), towary(), ctx->settings(), prompt)
                      .checkCatalogue({name, u"10.51"_qs, u"kg"_qs, u"5"_qs, 21.0}),
                  c.added)
            << c.name;
        // A name found in the catalogue, or a blank one, shows no question at all.
        ASSERT_EQ(prompt.shown.size(), c.asked ? 1 : 0) << c.name;
        if (c.asked) {
            EXPECT_EQ(prompt.shown[0].text, u"Dodać towar do listy?"_qs);
            EXPECT_EQ(prompt.shown[0].caption, u"?"_qs);
            EXPECT_EQ(prompt.shown[0].icon, Prompt::Icon::Question);
        }
        // Switched off engine-wide and left so.
        EXPECT_FALSE(engine.exact());
        EXPECT_FALSE(engine.softSeek());
    }
    EXPECT_EQ(towary().queryRecCount(), 3u);
    ASSERT_TRUE(towary().seek(u"SER"_qs));
    // The added product got gross 21.00 and net 21 / 1.05 = 20.00 from its rate of 5.
    EXPECT_EQ(
        QStringList({field("NAZWA"), field("SWW"), field("JM"), field("STAWKA"), field("CENABR"), field("CENAN")}),
        QStringList({u"Ser \"Gouda\")"_qs, u"10.51"_qs, u"kg"_qs, u"5"_qs, u"21.00"_qs, u"20.00"_qs}));

    // A name the table cannot hold: refused before anything is asked, named by the dialog's label, and
    // the catalogue stays as it was.
    prompt.shown.clear();
    prompt.answers = {Prompt::Button::Ok};
    try {
        // The emoji cannot be stored in NAZWA, so checkCatalogue throws before asking anything.
        LineProduct(doc(), towary(), ctx->settings(), prompt).checkCatalogue({u"Ser 😀"_qs, {}, {}, u"5"_qs, 1.0});
        ADD_FAILURE() << "accepted";
    } catch (const data::EngineError &e) {
        // The message names the character with its code point and the dialog's field label.
        EXPECT_TRUE(e.message().contains(u"„😀” (U+1F600)"_qs)) << e.message().toStdString();
        EXPECT_TRUE(e.message().contains(u"„Nazwa towaru”"_qs)) << e.message().toStdString();
    }
    EXPECT_TRUE(prompt.shown.isEmpty());
    // Browse state and an unchanged count show no half-made product was left behind.
    EXPECT_EQ(towary().state(), data::Table::State::Browse);
    EXPECT_EQ(towary().queryRecCount(), 3u);
}

TEST_F(ProductsTest, ALongerNameThanTheCatalogueKeepsIsOfferedAsItsFirstCharacters)
{
    const int width = towary().fieldWidth(u"NAZWA"_qs);
    // One character past the NAZWA width and more, so the name cannot be stored whole.
    const QString name = QString(width, u'A') + u" koniec nazwy"_qs;
    LineProduct line(doc(), towary(), ctx->settings(), prompt);
    // Cancel first: nothing is added and false is returned; then Ok adds the product with its
    // first width characters.
    for (const Prompt::Button answer : {Prompt::Button::Cancel, Prompt::Button::Ok}) {
        prompt.shown.clear();
        prompt.answers = {answer};
        EXPECT_EQ(line.checkCatalogue({name, {}, u"szt."_qs, u"23"_qs, 1.0}), answer == Prompt::Button::Ok);
        ASSERT_EQ(prompt.shown.size(), 1);
        // The user learns what the catalogue keeps before deciding; nothing is cut unsaid.
        const QString question = prompt.shown[0].text;
        EXPECT_TRUE(question.startsWith(u"Dodać towar do listy?"_qs));
        // The question states the width and quotes the part that would be dropped, so the user
        // sees the cut before deciding.
        EXPECT_TRUE(question.contains(QString::number(width))) << question.toStdString();
        EXPECT_TRUE(question.contains(u"„ koniec nazwy”"_qs)) << question.toStdString();
    }
    ASSERT_TRUE(towary().seek(QString(width, u'A')));
    EXPECT_EQ(field("NAZWA"), QString(width, u'A'));
    // The same long name is found again: no second product, no question.
    prompt.shown.clear();
    // The lookup compares the first width characters, so the same long name matches the stored
    // product, with no question and no second record.
    EXPECT_FALSE(line.checkCatalogue({name, {}, u"szt."_qs, u"23"_qs, 1.0}));
    EXPECT_TRUE(prompt.shown.isEmpty());
    EXPECT_EQ(towary().queryRecCount(), 1u);
}

TEST(PickRate, KeepsNegativeRatesAndReadsWordsAsZero)
{
    // Only a signed whole number counts: -100 stays -100 and +5 is 5, while zw, empty, a lone
    // minus, - 5, 23% and -+5 all read as 0.
    const std::pair<const char *, int> cases[] = {{"23", 23}, {" 8 ", 8}, {"-100", -100}, {"zw", 0},  {"", 0},
                                                  {"-", 0},   {"- 5", 0}, {"+5", 5},      {"23%", 0}, {"-+5", 0}};
    for (const auto &[text, rate] : cases)
        EXPECT_EQ(LineProduct::pickRate(QString::fromLatin1(text)), rate) << text;
}

} // namespace
