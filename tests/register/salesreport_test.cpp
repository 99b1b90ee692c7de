/*
 * Tests SalesReport, which sums sales over a sale-date period into ctx->tbRaport, one row per
 * product, with one header record in tbRaportNaglowek. It also tests ReportRows, which merges
 * lines into those rows. The fixture registers two customers, saves documents through saveDocument
 * and reads result rows as pipe-joined strings. The tests cover the period bounds, line rounding,
 * the customer and product choices, case matching limited to A to Z, row order on merging,
 * truncation of the customer to the field width, failure on a missing index and preparing the
 * report template.
 */
#include "core/dates.h"
#include "data/memtable.h"
#include "print/wydruk.h"
#include "register/salesreport.h"
#include "report/engine.h"
#include "support/appfixture.h"
#include "support/salesregister.h"

#include <QFile>

namespace {

// Both names contain Polish letters, so the matching is tested on more than plain A to Z.
const QString kAbc = QStringLiteral("ABC Gęśla Spółka Jawna");
const QString kXyz = QStringLiteral("XYZ Żuraw Sp. z o.o.");

class SalesReportTest : public AppFixture {
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        addCustomer(*ctx, u"ABC"_qs, kAbc);
        addCustomer(*ctx, u"XYZ"_qs, kXyz);
    }
    void save(const QString &numer, const QString &kontrah, QDate dataF, QDate dataS, std::vector<SaleLine> lines)
    {
        saveDocument(*ctx, {numer, kontrah, dataF, dataS, std::move(lines)});
    }
    bool build(const SalesReportOptions &o)
    {
        // Prompts are cleared so that each build's messages can be checked on their own.
        prompt.shown.clear();
        return SalesReport(*ctx).build(o);
    }
    static SalesReportOptions period(QDate from, QDate to)
    {
        SalesReportOptions o;
        o.from = from;
        o.to = to;
        return o;
    }
    static SalesReportOptions march() { return period(QDate(2018, 3, 1), QDate(2018, 3, 31)); }

    // The result rows in the table's order: NAZWA|ILOSC|JM|WARTNETTO|WARTBRUTTO|KONTRAHENT.
    QStringList rows() const
    {
        const MemTable &t = ctx->tbRaport();
        QStringList out;
        for (int r = 0; r < t.recordCount(); ++r) {
            auto text = [&](const char16_t *f) { return t.recordText(r, t.field(f)); };
            auto number = [&](const char16_t *f) { return QString::number(t.recordNumber(r, t.field(f)), 'f', 2); };
            // Quantities go through QString::number without a format, so whole quantities print
            // with no decimals.
            out << QStringList{text(u"NAZWA"),        QString::number(t.recordNumber(r, t.field(u"ILOSC"))),
                               text(u"JM"),           number(u"WARTNETTO"),
                               number(u"WARTBRUTTO"), text(u"KONTRAHENT")}
                       .join(u'|');
        }
        return out;
    }
    QString opis() const { return ctx->tbRaportNaglowek().text(u"OPIS"); }
};

TEST_F(SalesReportTest, ThePeriodIsTheSaleDateBothEndsIncluded)
{
    // Only sale dates count: 3/2018 is issued in March but sold on 2018-04-01, so it is left out,
    // while 1/2018 is issued in February but sold on 2018-03-01, so it counts.
    save(u"1/2018"_qs, u"ABC"_qs, QDate(2018, 2, 28), QDate(2018, 3, 1), {{"Mleko", "5", "2", "3.00"}});
    save(u"2/2018"_qs, u"XYZ"_qs, QDate(2018, 3, 31), QDate(2018, 3, 31),
         {{"Chleb", "5", "1", "4.00"}, {"Mleko", "5", "1", "3.00", "l"}});
    save(u"3/2018"_qs, u"ABC"_qs, QDate(2018, 3, 31), QDate(2018, 4, 1), {{"Mleko", "5", "10", "3.00"}});
    save(u"4/2018"_qs, u"ABC"_qs, QDate(2018, 2, 28), QDate(2018, 2, 28), {{"Ser", "5", "1", "20.00"}});
    // DATAS order puts 1/2018 first: Mleko, then Chleb before it, then Mleko again.
    ASSERT_TRUE(build(march()));
    // Mleko merges 2 + 1 = 3 at 3.00 for 9.00 net, and 5% gives 9.45 gross. The unit "l" comes
    // from the last line merged, while a line without a unit shows "szt.".
    EXPECT_EQ(rows(), (QStringList{u"Chleb|1|szt.|4.00|4.20|"_qs, u"Mleko|3|l|9.00|9.45|"_qs}));
    EXPECT_EQ(opis(), u"Kontrahent : Wszyscy kontrahenci\r\nAsortyment: Cały asortyment."_qs);
    const MemTable &h = ctx->tbRaportNaglowek();
    EXPECT_EQ(h.recordCount(), 1);
    EXPECT_EQ(h.number(u"DATA1"), daynum::fromDate(QDate(2018, 3, 1)));
    EXPECT_EQ(h.number(u"DATA2"), daynum::fromDate(QDate(2018, 3, 31)));
    // The RAPORT1 index exists after a build, but none is left active.
    EXPECT_EQ(ctx->tbRaport().indexNames(), QStringList{u"RAPORT1"_qs});
    EXPECT_EQ(ctx->tbRaport().indexName(), QString());

    // A period with nothing in it leaves the table empty, with its header.
    ASSERT_TRUE(build(period(QDate(2019, 1, 1), QDate(2019, 1, 31))));
    EXPECT_EQ(rows(), QStringList());
    // The header record is written even when the period has no sales.
    EXPECT_EQ(h.recordCount(), 1);
}

TEST_F(SalesReportTest, OneProductAtThreePricesIsOneRowOfRoundedLineValues)
{
    // Each line's value is rounded to cents before it is added: 0.005 + 0.015 + 0.0255 gives 0.01 + 0.02 +
    // 0.03, not the 0.05 of the rounded sum.
    save(u"1/2018"_qs, u"ABC"_qs, QDate(2018, 3, 5), QDate(2018, 3, 5),
         {{"Podkładka", "zw", "1", "0.005"}, {"Podkładka", "zw", "2", "0.0075", "kg"}});
    save(u"2/2018"_qs, u"XYZ"_qs, QDate(2018, 3, 6), QDate(2018, 3, 6), {{"Podkładka", "zw", "3", "0.0085", "op."}});
    ASSERT_TRUE(build(march()));
    // The unit "op." is that of the last line merged. The "zw" rate adds nothing, so net equals
    // gross.
    EXPECT_EQ(rows(), QStringList{u"Podkładka|6|op.|0.06|0.06|"_qs});
}

TEST_F(SalesReportTest, APickedCustomerCountsOnlyTheirDocumentsAndLabelsEveryRow)
{
    save(u"1/2018"_qs, u"ABC"_qs, QDate(2018, 3, 5), QDate(2018, 3, 5), {{"Mleko", "5", "2", "3.00"}});
    save(u"2/2018"_qs, u"XYZ"_qs, QDate(2018, 3, 6), QDate(2018, 3, 6),
         {{"Mleko", "5", "1", "3.00"}, {"Ser", "5", "1", "20.00"}});
    save(u"3/2018"_qs, u"ABC"_qs, QDate(2018, 3, 7), QDate(2018, 3, 7), {{"Chleb", "5", "1", "4.00"}});

    // The document's name matches whatever the case of A to Z.
    SalesReportOptions picked = march();
    picked.customerChosen = true;
    picked.customer = u"abc Gęśla spółka jawna"_qs;
    ASSERT_TRUE(build(picked));
    // Only ABC's documents count. Chleb, added after Mleko, comes first, and each row carries the
    // name as typed, not as stored.
    EXPECT_EQ(rows(), (QStringList{u"Chleb|1|szt.|4.00|4.20|abc Gęśla spółka jawna"_qs,
                                   u"Mleko|2|szt.|6.00|6.30|abc Gęśla spółka jawna"_qs}));
    EXPECT_EQ(opis(), u"Kontrahent : abc Gęśla spółka jawna\r\nAsortyment: Cały asortyment."_qs);

    // "Wszyscy" with the name still in the box: every document counts, every row carries the name.
    picked.customerChosen = false;
    picked.customer = kXyz;
    ASSERT_TRUE(build(picked));
    EXPECT_EQ(rows(), (QStringList{u"Chleb|1|szt.|4.00|4.20|"_qs + kXyz, u"Ser|1|szt.|20.00|21.00|"_qs + kXyz,
                                   u"Mleko|3|szt.|9.00|9.45|"_qs + kXyz}));
    EXPECT_EQ(opis(), u"Kontrahent : Wszyscy kontrahenci\r\nAsortyment: Cały asortyment."_qs);
}

TEST_F(SalesReportTest, NamesMatchIgnoringTheCaseOfAToZOnly)
{
    // Only A to Z fold: Ż and ż differ, a trailing space counts, and [x] and {X} differ even
    // though [ and { are 0x20 apart like letter cases.
    const std::tuple<const char *, const char *, bool> cases[] = {
        {"Mleko 3,2%", "MLEKO 3,2%", true}, {"mleko", "Mleko", true},   {"Żółw", "żółw", false},
        {"ŁOSOŚ", "ŁOSOŚ", true},           {"Mleko", "Mleko ", false}, {"", "", true},
        {"Mleko", "Mlek", false},           {"[x]", "{X}", false},
    };
    for (const auto &[a, b, same] : cases)
        EXPECT_EQ(SalesReport::sameName(QString::fromUtf8(a), QString::fromUtf8(b)), same) << a << " / " << b;
}

TEST_F(SalesReportTest, APickedProductCountsOnlyItsLines)
{
    save(u"1/2018"_qs, u"ABC"_qs, QDate(2018, 3, 5), QDate(2018, 3, 5),
         {{"Mleko", "5", "2", "3.00"},
          {"MLEKO", "5", "1", "3.00", "l"},
          {"Mleko 2%", "5", "1", "3.50"},
          {"Ser", "5", "1", "20.00"}});
    SalesReportOptions o = march();
    o.productChosen = true;
    o.product = u"mleko"_qs;
    ASSERT_TRUE(build(o));
    // Both spellings merge into one row, named as the last line merged.
    EXPECT_EQ(rows(), QStringList{u"MLEKO|3|l|9.00|9.45|"_qs});
    EXPECT_EQ(opis(), u"Kontrahent : Wszyscy kontrahenci\r\nAsortyment: mleko"_qs);
}

TEST_F(SalesReportTest, NewRowsGoBeforeTheRowMergedInto)
{
    // The sequence of product names merged, and the rows' order afterwards.
    const std::pair<const char *, const char *> cases[] = {
        {"ABAC", "BCA"}, {"ABC", "CBA"}, {"AAB", "BA"}, {"ABCBD", "CDBA"}, {"A", "A"}, {"", ""},
    };
    for (const auto &[lines, order] : cases) {
        // The 40 is the width the customer name is cut to, as the long-name test shows.
        ReportRows r(40);
        for (const char *c = lines; *c; ++c)
            r.AddReportRow({}, QString(QChar::fromLatin1(*c)), Money::fromUnits(1), {}, {}, {});
        QString got;
        for (const ReportRows::Row &row : r.rows())
            got += row.nazwa;
        EXPECT_EQ(got, QString::fromLatin1(order)) << lines;
    }

    // The same through the register: lines A, B, A, C of one document give B, C, A.
    save(u"1/2018"_qs, u"ABC"_qs, QDate(2018, 3, 5), QDate(2018, 3, 5),
         {{"A", "5", "1", "1.00"}, {"B", "5", "1", "1.00"}, {"A", "5", "1", "1.00"}, {"C", "5", "1", "1.00"}});
    ASSERT_TRUE(build(march()));
    EXPECT_EQ(rows(), (QStringList{u"B|1|szt.|1.00|1.05|"_qs, u"C|1|szt.|1.00|1.05|"_qs, u"A|2|szt.|2.00|2.10|"_qs}));
}

TEST_F(SalesReportTest, ALongCustomerNameMergesByWhatTheFieldHolds)
{
    ReportRows r(40);
    // The name is 45 characters long, five more than the field holds.
    const QString name = QString(45, u'K');
    r.AddReportRow(name, u"Mleko"_qs, Money::fromUnits(1), u"l"_qs, Money::fromUnits(3), Money::fromUnits(3));
    r.AddReportRow(name, u"Mleko"_qs, Money::fromUnits(2), u"l"_qs, Money::fromUnits(3), Money::fromUnits(3));
    // The second call compares against the stored, truncated name, so it merges into the first row
    // instead of adding one.
    ASSERT_EQ(r.rows().size(), 1u);
    EXPECT_EQ(r.rows().front().kontrahent, QString(40, u'K'));
    EXPECT_EQ(r.rows().front().ilosc, Money::fromUnits(3));
}

TEST_F(SalesReportTest, AFailureWhileReadingEndsTheReportWithAnEmptyTable)
{
    save(u"1/2018"_qs, u"ABC"_qs, QDate(2018, 3, 5), QDate(2018, 3, 5), {{"Mleko", "5", "2", "3.00"}});
    ASSERT_TRUE(build(march()));
    ASSERT_EQ(rows().size(), 1);

    // Without its index the register has no sale date order to read the period by.
    ctx->dm().ApolloDB1.closeAll();
    ASSERT_TRUE(QFile::remove(ctx->dataFile(u"rejestr.cdx"_qs)));
    // Without the sale-date index the build fails, leaves the table empty and shows one error
    // prompt.
    EXPECT_FALSE(build(march()));
    EXPECT_EQ(rows(), QStringList());
    ASSERT_EQ(prompt.shown.size(), 1);
    EXPECT_EQ(prompt.shown[0].icon, Prompt::Icon::Error);
}

TEST_F(SalesReportTest, TheTemplateIsPreparedOverTheRowsOrReportedMissing)
{
    installReportContract(*ctx);
    save(u"1/2018"_qs, u"ABC"_qs, QDate(2018, 3, 5), QDate(2018, 3, 5),
         {{"Mleko", "5", "2", "3.00"}, {"Ser", "5", "1", "20.00"}});
    ASSERT_TRUE(build(march()));

    SalesReport report(*ctx);
    // With raport.frf absent, prepare shows the missing-template message and returns false.
    EXPECT_FALSE(report.prepare());
    EXPECT_EQ(prompt.texts(), QStringList{u"Nie znaleziono pliku wzorca wydruku \r\nraport.frf\r\n\r\n"_qs});

    ASSERT_TRUE(QFile::copy(u"" NORVATA_SOURCE_DIR "/tests/register/raport.frf"_qs, ctx->dataFile(u"raport.frf"_qs)));
    ASSERT_TRUE(report.prepare());
    QStringList texts;
    for (const report::Object &item : ctx->report().prepared().pages.at(0).items)
        texts << item.text;
    // The template shows the period, the description with a plain newline and then the rows in
    // table order, with Ser ahead of Mleko because it was added later.
    EXPECT_EQ(texts, (QStringList{u"Okres 2018-03-01 – 2018-03-31"_qs,
                                  u"Kontrahent : Wszyscy kontrahenci\nAsortyment: Cały asortyment."_qs,
                                  u"Ser | 1 szt. | 20,00 | 21,00 | "_qs, u"Mleko | 2 szt. | 6,00 | 6,30 | "_qs}));
    EXPECT_EQ(ctx->report().prepared().name, u"Raport sprzedaży"_qs);
}

} // namespace
