#include "app/document.h"
#include "config/settings.h"
#include "data/memtable.h"
#include "support/scriptedprompt.h"

#include <QLocale>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <stdexcept>

namespace {

const QString kMain = u"frmMain"_qs;

struct LineIn {
    const char *nazwa;
    const char *stawka;
    double ilosc;
    const char *cena; // the price of the mode, as typed
};

class DocumentTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    Settings settings{dir.filePath(u"norvata.ini"_qs)};
    ScriptedPrompt prompt;
    Document doc{settings, prompt};
    QLocale savedLocale;

    DocumentTest() { QLocale::setDefault(QLocale(QLocale::Polish, QLocale::Poland)); }
    ~DocumentTest() override { QLocale::setDefault(savedLocale); }

    MemTable &lines() { return doc.tbPozycje(); }

    void type(const LineIn &in)
    {
        doc.addLine();
        lines().setText(LineField::NAZWA, QString::fromUtf8(in.nazwa));
        lines().setText(LineField::STAWKA, QString::fromUtf8(in.stawka));
        lines().setNumber(LineField::ILOSC, in.ilosc);
        const int priceField = doc.ObliczeniaBrutto() ? LineField::CENABR : LineField::CENAN;
        EXPECT_TRUE(doc.enterPrice(priceField, QString::fromLatin1(in.cena), QLocale::c()));
        lines().post();
    }
    // "stawka cenan cenabr netto vat brutto" of a posted line, amounts with four decimals.
    QString line(int r)
    {
        const MemTable &t = lines();
        return QStringList{t.recordText(r, LineField::STAWKA),
                           t.recordMoney(r, LineField::CENAN).toString(),
                           t.recordMoney(r, LineField::CENABR).toString(),
                           t.recordMoney(r, LineField::WARTNETTO).toString(),
                           t.recordMoney(r, LineField::WARTVAT).toString(),
                           t.recordMoney(r, LineField::WARTBRUTTO).toString()}
            .join(u' ');
    }
    // "label stawka netto vat brutto" for every summary row.
    QStringList summary()
    {
        const MemTable &v = doc.tbVAT();
        QStringList out;
        for (int r = 0; r < v.recordCount(); ++r)
            out << QStringList{v.recordText(r, VatField::NAZWA), QString::number(v.recordInteger(r, VatField::STAWKA)),
                               v.recordMoney(r, VatField::NETTO).toString(), v.recordMoney(r, VatField::VAT).toString(),
                               v.recordMoney(r, VatField::BRUTTO).toString()}
                       .join(u' ');
        return out;
    }
};

struct LineCase {
    const char *name;
    bool brutto;
    LineIn in;
    const char *expected; // stawka cenan cenabr netto vat brutto
};

void PrintTo(const LineCase &c, std::ostream *os)
{
    *os << c.name;
}

class LineCalculation : public DocumentTest, public ::testing::WithParamInterface<LineCase> {};

TEST_P(LineCalculation, DerivesPriceAndValuesFromTheModesPrice)
{
    doc.setObliczeniaBrutto(GetParam().brutto);
    type(GetParam().in);
    EXPECT_EQ(line(0), QString::fromLatin1(GetParam().expected));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LineCalculation,
    ::testing::Values(
        LineCase{"gross", true, {"Mleko", "23", 3, "10.00"}, "23 8.1300 10.0000 24.3900 5.6100 30.0000"},
        LineCase{"net", false, {"Mleko", "23", 3, "8.13"}, "23 8.1300 10.0000 24.3900 5.6100 30.0000"},
        // The gross price stays as typed; the derived net price is rounded to cents.
        LineCase{"grossThirdDecimal", true, {"A", "23", 1, "10.005"}, "23 8.1300 10.0050 8.1400 1.8700 10.0100"},
        LineCase{"exemptWithBlank", true, {"A", "ZW ", 2, "5.00"}, "zw 5.0000 5.0000 10.0000 0.0000 10.0000"},
        LineCase{"leadingZero", false, {"A", "023", 1, "100"}, "023 100.0000 123.0000 100.0000 23.0000 123.0000"},
        LineCase{
            "emptyRateTakesDefault", false, {"A", " ", 1, "100"}, "23 100.0000 123.0000 100.0000 23.0000 123.0000"},
        LineCase{
            "percentSignIsNoNumber", false, {"A", "23 %", 1, "100"}, "23% 100.0000 100.0000 100.0000 0.0000 100.0000"},
        LineCase{"negativeRateIsZero", false, {"A", "-5", 1, "100"}, "-5 100.0000 100.0000 100.0000 0.0000 100.0000"},
        // 0.0045 x 1.11 = 0.004995 exactly: rounding the product to four decimals first would give 0.01.
        LineCase{"exactProduct", false, {"A", "11", 1, "0.0045"}, "11 0.0045 0.0000 0.0000 0.0000 0.0000"},
        LineCase{"fifteenDigitForm", true, {"A", "0", 1, "2.675"}, "0 2.6800 2.6750 2.6800 0.0000 2.6800"},
        LineCase{"quantityWithFourDecimals", false, {"A", "8", 2.5, "3.33"}, "8 3.3300 3.6000 8.3300 0.6700 9.0000"},
        LineCase{"negativeQuantity", true, {"A", "23", -1, "10.00"}, "23 8.1300 10.0000 -8.1300 -1.8700 -10.0000"}),
    [](const auto &info) { return std::string(info.param.name); });

struct SummaryCase {
    const char *name;
    bool brutto;
    std::vector<LineIn> lines;
    QStringList expected; // label stawka netto vat brutto
    const char *total;
};

void PrintTo(const SummaryCase &c, std::ostream *os)
{
    *os << c.name;
}

class Summary : public DocumentTest, public ::testing::WithParamInterface<SummaryCase> {};

TEST_P(Summary, RecomputesEachRateFromItsSum)
{
    QSignalSpy totals(&doc, &Document::totalChanged);
    doc.setObliczeniaBrutto(GetParam().brutto);
    for (const LineIn &in : GetParam().lines)
        type(in);
    EXPECT_EQ(summary(), GetParam().expected);
    EXPECT_EQ(doc.Wartosc().toString(), QString::fromLatin1(GetParam().total));
    if (!GetParam().lines.empty()) {
        ASSERT_FALSE(totals.isEmpty());
        EXPECT_EQ(totals.last().at(0).toString(), doc.totalText());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Summary,
    ::testing::Values(
        // Each line's VAT is 0.00, but the rate's net sum 0.04 gives 0.0492 -> 0.05 gross.
        SummaryCase{"netSmallLines",
                    false,
                    {{"A", "23", 1, "0.02"}, {"B", "23", 1, "0.02"}},
                    {u"23% 23 0.0400 0.0100 0.0500"_qs},
                    "0.0500"},
        // Gross sums stand; the rate's net is derived from 0.06, not summed from the lines' 0.02 + 0.02.
        SummaryCase{"grossSmallLines",
                    true,
                    {{"A", "23", 1, "0.03"}, {"B", "23", 1, "0.03"}},
                    {u"23% 23 0.0500 0.0100 0.0600"_qs},
                    "0.0600"},
        SummaryCase{"orderOfFirstAppearance",
                    false,
                    {{"A", "8", 1, "10"},
                     {"B", "zw", 1, "10"},
                     {"C", "23", 1, "10"},
                     {"D", "8", 1, "10"},
                     {"E", "023", 1, "10"}},
                    {u"8% 8 20.0000 1.6000 21.6000"_qs, u"zw 0 10.0000 0.0000 10.0000"_qs,
                     u"23% 23 10.0000 2.3000 12.3000"_qs, u"023 23 10.0000 2.3000 12.3000"_qs},
                    "56.2000"},
        SummaryCase{"exemptAndNp",
                    true,
                    {{"A", "np", 1, "7"}, {"B", "ZW", 1, "3"}, {"C", "zw", 1, "1"}},
                    {u"np 0 7.0000 0.0000 7.0000"_qs, u"zw 0 4.0000 0.0000 4.0000"_qs},
                    "11.0000"},
        // The lines of a negative rate are computed at 0 %, and so is their summary row.
        SummaryCase{"negativeRate", false, {{"A", "-5", 1, "100"}}, {u"-5 0 100.0000 0.0000 100.0000"_qs}, "100.0000"},
        SummaryCase{"empty", true, {}, {}, "0.0000"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(DocumentTest, RemovingLinesKeepsTotalAndSummaryInStep)
{
    doc.setObliczeniaBrutto(true);
    type({"A", "23", 1, "10.00"});
    type({"B", "8", 2, "5.00"});
    EXPECT_EQ(doc.totalText(), u"20,00 "_qs);

    // A line whose name is cleared and posted is removed, and the total drops by its value.
    lines().first();
    lines().edit();
    lines().setText(LineField::NAZWA, {});
    lines().post();
    EXPECT_EQ(lines().recordCount(), 1);
    EXPECT_EQ(doc.totalText(), u"10,00 "_qs);
    EXPECT_EQ(summary(), QStringList{u"8% 8 9.2600 0.7400 10.0000"_qs});

    doc.setZapisany(true);
    doc.deleteLine();
    EXPECT_EQ(lines().recordCount(), 0);
    EXPECT_EQ(doc.totalText(), u"0,00 "_qs);
    EXPECT_TRUE(summary().isEmpty());
    EXPECT_FALSE(doc.Zapisany());
}

TEST_F(DocumentTest, SwitchingModesRecomputesEveryLineFromTheNewModesPrice)
{
    QSignalSpy modes(&doc, &Document::modeChanged);
    doc.setObliczeniaBrutto(true);
    type({"A", "23", 1, "10.005"});
    type({"B", "zw", 3, "0.10"});
    ASSERT_EQ(line(0), u"23 8.1300 10.0050 8.1400 1.8700 10.0100"_qs);

    doc.setObliczeniaBrutto(false);
    EXPECT_EQ(line(0), u"23 8.1300 10.0000 8.1300 1.8700 10.0000"_qs);
    EXPECT_EQ(line(1), u"zw 0.1000 0.1000 0.3000 0.0000 0.3000"_qs);
    EXPECT_EQ(summary(), (QStringList{u"23% 23 8.1300 1.8700 10.0000"_qs, u"zw 0 0.3000 0.0000 0.3000"_qs}));
    EXPECT_EQ(doc.totalText(), u"10,30 "_qs);
    EXPECT_FALSE(settings.readFlag(kMain, u"ObliczeniaBrutto"_qs, true));

    doc.toggleObliczeniaBrutto();
    EXPECT_EQ(line(0), u"23 8.1300 10.0000 8.1300 1.8700 10.0000"_qs);
    EXPECT_TRUE(settings.readFlag(kMain, u"ObliczeniaBrutto"_qs, false));
    doc.setObliczeniaBrutto(true); // the same value: nothing happens
    ASSERT_EQ(modes.size(), 3);
    EXPECT_EQ(modes[1].at(0).toString(), u" Obliczenia od cen netto"_qs);
    EXPECT_EQ(modes[2].at(0).toString(), u" Obliczenia od cen brutto"_qs);
}

TEST_F(DocumentTest, SwitchingModesCompletesTheLineBeingTyped)
{
    doc.setObliczeniaBrutto(true);
    type({"A", "23", 1, "1.23"});
    doc.addLine();
    lines().setText(LineField::NAZWA, u"B"_qs);
    lines().setNumber(LineField::ILOSC, 2);
    doc.enterPrice(LineField::CENABR, u"2,46"_qs, QLocale());
    doc.setObliczeniaBrutto(false);
    EXPECT_EQ(lines().state(), MemTable::State::Browse);
    EXPECT_EQ(line(1), u"23 2.0000 2.4600 4.0000 0.9200 4.9200"_qs);
    EXPECT_EQ(doc.totalText(), u"6,15 "_qs);
}

TEST_F(DocumentTest, PriceEntryReadsLocaleTextAndWarnsAboutTheRest)
{
    const struct {
        const char *typed;
        const char *cenabr; // after the entry, four decimals
        bool ok;
    } cases[] = {
        {"12,30", "12.3000", true},        {" 1 234,5 ", "1234.5000", true},
        {"1\u00a0000", "1000.0000", true}, {"12.30", "0.0000", false},
        {"abc", "0.0000", false},          {"", "0.0000", false},
        {"1e400", "0.0000", false},        {"99999999999999999", "0.0000", false},
    };
    doc.addLine();
    for (const auto &c : cases) {
        prompt.shown.clear();
        const QString typed = QString::fromUtf8(c.typed);
        EXPECT_EQ(doc.enterPrice(LineField::CENABR, typed, QLocale()), c.ok) << c.typed;
        EXPECT_EQ(lines().money(LineField::CENABR).toString(), QString::fromLatin1(c.cenabr)) << c.typed;
        if (c.ok) {
            EXPECT_TRUE(prompt.shown.isEmpty());
        } else {
            ASSERT_EQ(prompt.shown.size(), 1) << c.typed;
            EXPECT_EQ(prompt.shown[0].text, typed + u"\r\nnie jest poprawnym zapisem wartości."_qs);
            EXPECT_EQ(prompt.shown[0].icon, Prompt::Icon::Warning);
            EXPECT_TRUE(prompt.shown[0].caption.isEmpty()); // the application title
        }
        EXPECT_FALSE(doc.WTrakcieObliczen()) << c.typed;
    }
}

TEST_F(DocumentTest, PricesFollowEachOtherWhileTyping)
{
    doc.addLine(); // rate 23 by default
    doc.enterPrice(LineField::CENABR, u"12,30"_qs, QLocale());
    EXPECT_EQ(lines().money(LineField::CENAN).toString(), u"10.0000"_qs);
    doc.enterPrice(LineField::CENAN, u"8,13"_qs, QLocale());
    EXPECT_EQ(lines().money(LineField::CENABR).toString(), u"10.0000"_qs);

    // While a calculation holds the guard, a price write leaves the other price alone.
    doc.setWTrakcieObliczen(true);
    lines().setMoney(LineField::CENAN, Money::fromUnits(1));
    doc.setWTrakcieObliczen(false);
    EXPECT_EQ(lines().money(LineField::CENABR).toString(), u"10.0000"_qs);
}

TEST_F(DocumentTest, NewLinesTakeTheirDefaultsFromTheSettings)
{
    const struct {
        const char *rate; // nullptr: key missing
        const char *unit;
        const char *pkwiu;
        const char *expected; // STAWKA|JM|SWW
    } cases[] = {
        {nullptr, nullptr, nullptr, "23|szt.|"},
        {"8", "kg", "10.51.1", "8|kg|10.51.1"},
        {"-5", "opak.", "", "0|opak.|"},
        {"", "szt.", "", "0|szt.|"}, // an empty integer reads as 0
    };
    for (const auto &c : cases) {
        for (const auto &[key, value] :
             {std::pair{"DomyslnaStawka", c.rate}, {"DomyslnaJm", c.unit}, {"fPKWIU", c.pkwiu}}) {
            if (value)
                settings.writeString(kMain, QString::fromLatin1(key), QString::fromUtf8(value));
            else
                settings.removeKey(kMain, QString::fromLatin1(key));
        }
        doc.setZapisany(true);
        doc.addLine();
        EXPECT_FALSE(doc.Zapisany());
        EXPECT_FALSE(lines().isModified()); // defaults alone do not make a line worth keeping
        EXPECT_EQ(
            QStringList({lines().text(LineField::STAWKA), lines().text(LineField::JM), lines().text(LineField::SWW)})
                .join(u'|'),
            QString::fromLatin1(c.expected));
        lines().cancel();
    }

    type({"A", "", 1, "1"});
    doc.setZapisany(true);
    lines().edit();
    EXPECT_FALSE(doc.Zapisany());
}

TEST_F(DocumentTest, CompletingTheEditedLineFromTheTotal)
{
    doc.completeLine(); // nothing being edited: nothing happens
    doc.addLine();
    lines().setNumber(LineField::ILOSC, 1);
    doc.completeLine(); // no name: dropped
    EXPECT_EQ(lines().rowCount(), 0);

    doc.addLine();
    lines().setText(LineField::NAZWA, u"A"_qs);
    lines().setNumber(LineField::ILOSC, 2);
    doc.enterPrice(LineField::CENAN, u"5"_qs, QLocale());
    doc.completeLine();
    EXPECT_EQ(lines().recordCount(), 1);
    EXPECT_EQ(doc.totalText(), u"12,30 "_qs);
}

TEST_F(DocumentTest, FailedCalculationLeavesTheLineOpenAndTheGuardDown)
{
    doc.setObliczeniaBrutto(true);
    doc.addLine();
    lines().setText(LineField::NAZWA, u"A"_qs);
    lines().setNumber(LineField::ILOSC, 1e9);
    doc.enterPrice(LineField::CENABR, u"1000000"_qs, QLocale());
    EXPECT_THROW(lines().post(), std::range_error);
    EXPECT_EQ(lines().state(), MemTable::State::Insert);
    EXPECT_FALSE(doc.WTrakcieObliczen());
    lines().setNumber(LineField::ILOSC, 2);
    lines().post();
    EXPECT_EQ(doc.totalText(), u"2000000,00 "_qs);
}

TEST_F(DocumentTest, FprChargeIsATenthOfAPercentInWholeZloty)
{
    const struct {
        std::vector<LineIn> lines;
        const char *fpr;
    } cases[] = {
        {{{"A", "23", 1, "12345.67"}}, "12.0000"},
        {{{"A", "23", 1, "12500.00"}}, "13.0000"},
        {{{"A", "23", 1, "12499.99"}}, "13.0000"}, // 12.49999 -> 12.50 -> 13
        {{{"A", "23", 1, "12494.99"}}, "12.0000"},
        // The net sum is exact: 3 x 4166.6667 = 12500.0001, no per-line rounding.
        {{{"A", "8", 3, "4166.6667"}}, "13.0000"},
        {{{"A", "23", 2, "3000"}, {"B", "zw", 1, "500"}}, "7.0000"},
        {{}, "0.0000"},
    };
    doc.setObliczeniaBrutto(false);
    for (const auto &c : cases) {
        doc.clearLines();
        for (const LineIn &in : c.lines)
            type(in);
        EXPECT_EQ(doc.fprCharge().toString(), QString::fromLatin1(c.fpr)) << c.lines.size();
    }
}

TEST_F(DocumentTest, TotalTextUsesTheLocalesSeparatorWithoutGrouping)
{
    EXPECT_EQ(Document::formatTotal(Money::fromRaw(12345678900), QLocale(QLocale::Polish)), u"1234567,89 "_qs);
    EXPECT_EQ(Document::formatTotal(Money::fromRaw(-50000), QLocale(QLocale::English)), u"-5.00 "_qs);
    EXPECT_EQ(Document::formatTotal(Money(), QLocale(QLocale::German)), u"0,00 "_qs);
}

TEST_F(DocumentTest, DefaultRateIsWrittenOnlyWhenItChanges)
{
    doc.setDefaultRate(23);
    EXPECT_FALSE(settings.hasKey(kMain, u"DomyslnaStawka"_qs));
    doc.setDefaultRate(8);
    EXPECT_EQ(doc.defaultRate(), 8);
    EXPECT_EQ(settings.readInteger(kMain, u"DomyslnaStawka"_qs, 0), 8);
}

TEST_F(DocumentTest, QuantityKeepsThePlacesTheGridShows)
{
    const struct {
        int places; // setting "IloscFormat"
        const char *typed;
        const char *kept; // empty: refused, the field keeps its value
    } cases[] = {
        {2, "3,333", "3.3300"},   {2, "3,335", "3.3400"},   {2, "1 000,5", "1000.5000"},
        {0, "2,5", "3.0000"},     {3, "0,0005", "0.0010"},  {4, "1,23456", "1.2346"},
        {9, "1,23456", "1.2346"}, {2, "-1,005", "-1.0100"}, {2, "abc", ""},
        {2, "1.5", ""},           {2, "1e400", ""},
    };
    doc.setObliczeniaBrutto(true);
    for (const auto &c : cases) {
        settings.writeInteger(kMain, u"IloscFormat"_qs, c.places);
        prompt.shown.clear();
        doc.addLine();
        lines().setText(LineField::NAZWA, u"A"_qs);
        lines().setNumber(LineField::ILOSC, 7);
        const bool kept = doc.enterQuantity(QString::fromUtf8(c.typed), QLocale());
        EXPECT_EQ(kept, *c.kept != 0) << c.typed;
        EXPECT_EQ(lines().money(LineField::ILOSC).toString(), *c.kept ? QString::fromLatin1(c.kept) : u"7.0000"_qs)
            << c.typed;
        EXPECT_EQ(prompt.shown.size(), *c.kept ? 0 : 1) << c.typed;
        lines().cancel();
    }
    // The line is computed from the quantity shown: 3,33 x 10,00, not 3,333 x 10,00.
    settings.writeInteger(kMain, u"IloscFormat"_qs, 2);
    doc.addLine();
    lines().setText(LineField::NAZWA, u"A"_qs);
    doc.enterQuantity(u"3,333"_qs, QLocale());
    doc.enterPrice(LineField::CENABR, u"10"_qs, QLocale());
    lines().post();
    EXPECT_EQ(doc.totalText(), u"33,30 "_qs);
}

TEST_F(DocumentTest, StartingTheNextLineCompletesTheOneBeingTyped)
{
    doc.setObliczeniaBrutto(true);
    EXPECT_TRUE(doc.startNextLine());  // an empty document starts its first line
    EXPECT_FALSE(doc.startNextLine()); // a new line without a name yet is the line to type in
    EXPECT_EQ(lines().rowCount(), 1);
    lines().setText(LineField::NAZWA, u"A"_qs);
    lines().setNumber(LineField::ILOSC, 1);
    doc.enterPrice(LineField::CENABR, u"2"_qs, QLocale());
    EXPECT_TRUE(doc.startNextLine());
    EXPECT_EQ(lines().recordCount(), 1); // the first is posted, the second being inserted
    EXPECT_EQ(lines().state(), MemTable::State::Insert);
    EXPECT_EQ(doc.totalText(), u"2,00 "_qs);
    // A line whose name was cleared is dropped as it is left, as leaving any row drops it.
    lines().cancel();
    lines().setRecNo(0);
    lines().edit();
    lines().setText(LineField::NAZWA, QString());
    EXPECT_TRUE(doc.startNextLine());
    EXPECT_EQ(lines().recordCount(), 0);
    EXPECT_EQ(doc.totalText(), u"0,00 "_qs);
}

TEST_F(DocumentTest, FprSwitchIsAnnouncedOnChange)
{
    QSignalSpy spy(&doc, &Document::fprChanged);
    doc.setNaliczajFPR(true);
    doc.setNaliczajFPR(true);
    doc.setNaliczajFPR(false);
    ASSERT_EQ(spy.size(), 2);
    EXPECT_TRUE(spy[0].at(0).toBool());
    EXPECT_FALSE(doc.NaliczajFPR());
}

} // namespace
