/*
 * Checks how the report engine lays bands out on pages: stretching text, breaking data across
 * pages under repeated headers with page numbers, and aggregates per group, page and report. It
 * also covers keeping a header with its first row, dialog values, error messages, and where a data
 * source is left after printing. Each test builds a template with the rt helpers, registers data
 * sources on the fixture's engine and calls prepare. It then reads the prepared pages, mostly as
 * the text list rt::texts returns.
 */
#include "reporttestutil.h"

#include <gtest/gtest.h>

using report::BandType;

namespace {

class LayoutTest : public ::testing::Test {
protected:
    report::Engine engine;

    // Installs the template, prepares it and returns the engine's prepared report by reference, so
    // the result holds only until the next prepare on this engine. A failed preparation is
    // recorded as a failure but still returns.
    const report::PreparedReport &prepare(report::Template t)
    {
        engine.setTemplate(std::move(t));
        EXPECT_TRUE(engine.prepareReport());
        return engine.prepared();
    }
};

TEST_F(LayoutTest, StretchingMemoGrowsItsRowAndPushesTheNextDown)
{
    auto memo = rt::text(QStringLiteral("Opis"), QStringLiteral("[Dane.NAZWA]"), QRectF(0, 0, 30, 8));
    memo.stretch = true;
    auto frame = rt::text(QStringLiteral("Ramka"), QString(), QRectF(30, 0, 20, 8));
    frame.stretch = true;
    // Forty words cannot fit one line of a 30 mm memo, so the memo must wrap and grow. The empty
    // frame beside it stretches to the same height.
    const QString longText = QStringLiteral("słowo ").repeated(40).trimmed();
    engine.addDataSource(QStringLiteral("Dane"),
                         std::make_shared<report::RowsSource>(
                             QStringList{QStringLiteral("NAZWA")},
                             std::vector<std::vector<report::Value>>{{report::Value(longText)},
                                                                     {report::Value(QStringLiteral("krótko"))}}));
    auto data = rt::band(BandType::MasterData, QStringLiteral("Wiersze"), 8, {memo, frame}, QStringLiteral("Dane"));
    const auto &r = prepare(rt::singlePage({data}));
    ASSERT_EQ(r.pages.size(), 1u);
    const auto &items = r.pages[0].items;
    // Two rows of two objects give four items: the long memo and its frame, then the short memo
    // and its frame.
    ASSERT_EQ(items.size(), 4u);
    const QStringList lines = items[0].text.split(u'\n');
    EXPECT_GT(lines.size(), 5);
    // Joining the broken lines with spaces restores the text, so lines break only at spaces and no
    // word is dropped.
    EXPECT_EQ(lines.join(u' '), longText); // nothing lost in the breaking
    // The stretched memo must end up taller than 20 mm, well past its 8 mm design height.
    EXPECT_GT(items[0].rect.height(), 5 * 4);
    EXPECT_DOUBLE_EQ(items[1].rect.height(), items[0].rect.height()); // the row's frames meet
    EXPECT_DOUBLE_EQ(items[2].rect.top(), items[0].rect.bottom());    // the next row starts below
    // The short second row fits its 8 mm and keeps that height.
    EXPECT_DOUBLE_EQ(items[2].rect.height(), 8);
}

TEST_F(LayoutTest, DataBreaksAcrossPagesUnderRepeatedHeadersWithPageXOfY)
{
    // Sixty rows at five per page need 12 pages.
    engine.addDataSource(QStringLiteral("Dane"), rt::numbers(60));
    auto header = rt::band(BandType::PageHeader, QStringLiteral("Naglowek"), 10,
                           {rt::text(QStringLiteral("H"), QStringLiteral("Nagłówek"), QRectF(0, 0, 50, 10))});
    auto titles = rt::band(BandType::MasterHeader, QStringLiteral("Tytuly"), 8,
                           {rt::text(QStringLiteral("T"), QStringLiteral("Lp. Nazwa"), QRectF(0, 0, 50, 8))});
    // repeatOnEveryPage puts the column titles under the page header on every page, which the loop
    // below checks.
    titles.repeatOnEveryPage = true;
    auto data = rt::band(BandType::MasterData, QStringLiteral("Wiersze"), 10,
                         {rt::text(QStringLiteral("W"), QStringLiteral("[LINE#]. [Dane.NAZWA]"), QRectF(0, 0, 80, 10))},
                         QStringLiteral("Dane"));
    auto last = rt::text(QStringLiteral("Koniec"), QStringLiteral("Ostatnia strona"), QRectF(50, 0, 50, 10));
    last.visibleIf = QStringLiteral("[PAGE#] = [TOTALPAGES]"); // known only once every page is laid out
    auto footer = rt::band(BandType::PageFooter, QStringLiteral("Stopka"), 10,
                           {last, rt::text(QStringLiteral("S"), QStringLiteral("Strona [PAGE#] z [TOTALPAGES]"),
                                           QRectF(0, 0, 50, 10))});
    // 100 mm pages, 10 mm margins: 80 mm less header and footer leaves 60 mm: 5 rows under the titles.
    const auto &r = prepare(rt::singlePage({header, titles, data, footer}, 100));
    ASSERT_EQ(r.pages.size(), 12u);
    int row = 0;
    // On each page the loop checks the header, the titles and the footer, and numbers the rows
    // through row. This shows rows stay in order, with none lost or repeated at a break. The inner
    // loop stops before the footer texts: one on each page but the last, two there.
    for (size_t p = 0; p < r.pages.size(); ++p) {
        const QStringList t = rt::texts(r.pages[p]);
        ASSERT_GE(t.size(), 3);
        EXPECT_EQ(t.first(), QStringLiteral("Nagłówek"));
        EXPECT_EQ(t[1], QStringLiteral("Lp. Nazwa"));
        EXPECT_EQ(t.last(), QStringLiteral("Strona %1 z 12").arg(p + 1));
        const bool lastPage = p + 1 == r.pages.size();
        EXPECT_EQ(t.contains(QStringLiteral("Ostatnia strona")), lastPage) << p;
        for (int i = 2; i < t.size() - (lastPage ? 2 : 1); ++i)
            EXPECT_EQ(t[i], QStringLiteral("%1. Pozycja %1").arg(++row));
        // Every item lies on the page, above the footer's top.
        for (const auto &o : r.pages[p].items)
            EXPECT_LE(o.rect.bottom(), 90.0 + 1e-9);
    }
    EXPECT_EQ(row, 60);
}

TEST_F(LayoutTest, AggregatesPerPagePerGroupAndPerReport)
{
    auto groupHeader = rt::band(BandType::GroupHeader, QStringLiteral("Grupa"), 5,
                                {rt::text(QStringLiteral("GH"), QStringLiteral("Grupa [Dane.GRUPA]"), QRectF(0, 0, 50, 5))});
    // With Dane.GRUPA as the condition, the four A records and the two B records form two groups.
    groupHeader.condition = QStringLiteral("Dane.GRUPA");
    // In the data band SUM runs over the rows so far, so row 3 shows 1 + 2 + 3 = 6.
    auto data = rt::band(BandType::MasterData, QStringLiteral("Wiersze"), 5,
                         {rt::text(QStringLiteral("W"), QStringLiteral("[Dane.NR] [SUM(Dane.NR)]"), QRectF(0, 0, 50, 5))},
                         QStringLiteral("Dane"));
    // The group footer's SUM and COUNT cover only its group: 1 + 2 + 3 + 4 = 10 over 4 rows for A,
    // and 5 + 6 = 11 over 2 rows for B.
    auto groupFooter = rt::band(BandType::GroupFooter, QStringLiteral("KoniecGrupy"), 5,
                                {rt::text(QStringLiteral("GF"), QStringLiteral("Razem [Dane.GRUPA]: [SUM(Dane.NR)] ([COUNT()])"),
                                          QRectF(0, 0, 80, 5))});
    auto pageFooter = rt::band(BandType::PageFooter, QStringLiteral("Stopka"), 5,
                               {rt::text(QStringLiteral("PF"), QStringLiteral("Strona: [SUM([Dane.NR])]"), QRectF(0, 0, 50, 5))});
    // The summary covers the whole report: sum 21, minimum 1, maximum 6 and average 21 / 6 = 3,5.
    auto summary = rt::band(BandType::ReportSummary, QStringLiteral("Podsumowanie"), 5,
                            {rt::text(QStringLiteral("RS"),
                                      QStringLiteral("[SUM(Dane.NR)] [MIN(Dane.NR)] [MAX(Dane.NR)] [AVG(Dane.NR)]"),
                                      QRectF(0, 0, 80, 5))});
    // Groups follow the source's order: four records of A, then two of B.
    std::vector<std::vector<report::Value>> rows;
    for (int i = 1; i <= 6; ++i)
        rows.push_back({report::Value(qint64(i)), report::Value(QString()),
                        report::Value(i <= 4 ? QStringLiteral("A") : QStringLiteral("B"))});
    engine.addDataSource(QStringLiteral("Dane"), std::make_shared<report::RowsSource>(
                                                     QStringList{QStringLiteral("NR"), QStringLiteral("NAZWA"),
                                                                 QStringLiteral("GRUPA")},
                                                     rows));
    // Eleven bands (two group headers, six rows, two group footers and the summary) fill the page
    // exactly, so the page footer's sum equals the report's 21.
    const auto &r = prepare(rt::singlePage({groupHeader, data, groupFooter, summary, pageFooter}, 80));
    QStringList all;
    for (const auto &p : r.pages)
        all += rt::texts(p);
    const QStringList expected = {
        QStringLiteral("Grupa A"), QStringLiteral("1 1"),  QStringLiteral("2 3"),  QStringLiteral("3 6"),
        QStringLiteral("4 10"),    QStringLiteral("Razem A: 10 (4)"),
        // the page (80 mm less 20 mm margins and the 5 mm footer) holds 11 bands of 5 mm
        QStringLiteral("Grupa B"), QStringLiteral("5 15"), QStringLiteral("6 21"), QStringLiteral("Razem B: 11 (2)"),
        QStringLiteral("21 1 6 3,5"), QStringLiteral("Strona: 21")};
    EXPECT_EQ(all, expected);
}

TEST_F(LayoutTest, PageFooterSumsOnlyItsPage)
{
    engine.addDataSource(QStringLiteral("Dane"), rt::numbers(7));
    auto data = rt::band(BandType::MasterData, QStringLiteral("Wiersze"), 10,
                         {rt::text(QStringLiteral("W"), QStringLiteral("[Dane.NR]"), QRectF(0, 0, 50, 10))},
                         QStringLiteral("Dane"));
    // The page header's SUM shows what earlier pages carried over: 0 on the first page, and 1 + …
    // + 6 = 21 on the third.
    auto carried = rt::band(BandType::PageHeader, QStringLiteral("Przeniesienie"), 5,
                            {rt::text(QStringLiteral("PH"), QStringLiteral("Z przeniesienia: [SUM(Dane.NR)]"),
                                      QRectF(0, 0, 50, 5))});
    // The footer's plain SUM counts only its own page (1 + 2 + 3 = 6, later 7). The form with
    // Wiersze and 1 keeps a running total, reaching 28 after all seven rows.
    auto footer = rt::band(BandType::PageFooter, QStringLiteral("Stopka"), 5,
                           {rt::text(QStringLiteral("PF"), QStringLiteral("Suma strony: [SUM(Dane.NR)], narastająco: [SUM(Dane.NR, Wiersze, 1)]"),
                                     QRectF(0, 0, 120, 5))});
    // 60 mm pages: 40 mm less 10 mm of header and footer hold three rows.
    const auto &r = prepare(rt::singlePage({carried, data, footer}, 60));
    // Seven rows at three per page fill pages with 3, 3 and 1 rows.
    ASSERT_EQ(r.pages.size(), 3u);
    EXPECT_EQ(rt::texts(r.pages[0]), (QStringList{QStringLiteral("Z przeniesienia: 0"), QStringLiteral("1"),
                                                  QStringLiteral("2"), QStringLiteral("3"),
                                                  QStringLiteral("Suma strony: 6, narastająco: 6")}));
    EXPECT_EQ(rt::texts(r.pages[2]), (QStringList{QStringLiteral("Z przeniesienia: 21"), QStringLiteral("7"),
                                                  QStringLiteral("Suma strony: 7, narastająco: 28")}));
}

TEST_F(LayoutTest, AHeaderDoesNotStayAloneAtThePageFoot)
{
    engine.addDataSource(QStringLiteral("Dane"), rt::numbers(2));
    auto filler = rt::band(BandType::ReportTitle, QStringLiteral("Tytul"), 30,
                           {rt::text(QStringLiteral("T"), QStringLiteral("Tytuł"), QRectF(0, 0, 50, 10))});
    auto header = rt::band(BandType::MasterHeader, QStringLiteral("Tytuly"), 8,
                           {rt::text(QStringLiteral("H"), QStringLiteral("Kolumny"), QRectF(0, 0, 50, 8))});
    auto data = rt::band(BandType::MasterData, QStringLiteral("Wiersze"), 8,
                         {rt::text(QStringLiteral("W"), QStringLiteral("[Dane.NR]"), QRectF(0, 0, 50, 8))},
                         QStringLiteral("Dane"));
    // 60 mm pages hold 40 mm: after the 30 mm title the header would fit, its first row not.
    const auto &r = prepare(rt::singlePage({filler, header, data}, 60));
    // 30 + 8 + 8 = 46 mm is more than 40, so the header moves to the second page with both rows,
    // and the first page carries only the title.
    ASSERT_EQ(r.pages.size(), 2u);
    EXPECT_EQ(rt::texts(r.pages[0]), QStringList{QStringLiteral("Tytuł")});
    EXPECT_EQ(rt::texts(r.pages[1]), (QStringList{QStringLiteral("Kolumny"), QStringLiteral("1"), QStringLiteral("2")}));
}

TEST_F(LayoutTest, DialogValuesFeedExpressionsAndCancelStops)
{
    auto t = rt::singlePage({rt::band(BandType::ReportTitle, QStringLiteral("Tytul"), 10,
                                      {rt::text(QStringLiteral("K"), QStringLiteral("Kwota: [CurrEdit1.Value] [SLOWO]"),
                                                QRectF(0, 0, 100, 10))})});
    // CURREDIT1.READONLY resolves regardless of case. The new control is not read-only, so SLOWO
    // becomes 'zmienna'.
    t.variables.push_back({QStringLiteral("SLOWO"), QStringLiteral("IF([CURREDIT1.READONLY], 'stała', 'zmienna')")});
    report::DialogPage dialog;
    dialog.name = QStringLiteral("Dialog1");
    dialog.controls.push_back(report::newControl(report::ControlKind::CurrEdit, t));
    t.dialogs.push_back(dialog);
    ASSERT_EQ(t.dialogs[0].controls[0].name, QStringLiteral("CurrEdit1"));
    EXPECT_EQ(t.dialogs[0].controls[0].rect.size(), QSizeF(121, 21));

    // The runner gets the template and may edit it. Returning true goes on to print with the value
    // it set, shown as 1234,5.
    engine.setDialogRunner([](report::Template &tpl) {
        tpl.findControl(QStringLiteral("CurrEdit1"))->value = 1234.5;
        return true;
    });
    EXPECT_EQ(rt::texts(prepare(t).pages[0]), QStringList{QStringLiteral("Kwota: 1234,5 zmienna")});

    // A runner that returns false cancels: prepareReport fails and leaves no prepared report.
    engine.setDialogRunner([](report::Template &) { return false; });
    engine.setTemplate(t);
    EXPECT_FALSE(engine.prepareReport());
    EXPECT_FALSE(engine.hasPrepared());
}

TEST_F(LayoutTest, TemplateFaultsNameTheObjectAndTheExpression)
{
    struct Case {
        const char *text;
        const char *part;
    };
    // Each faulty expression sits in a memo named Memo7. The ReportError must name the memo in „…”
    // quotes, quote the expression without its outer brackets (mid(1).chopped(1) strips them), and
    // include the expression error's text.
    for (const Case &c : {Case{"[NIEZNANA]", "Nieznana zmienna"}, Case{"[1 +]", "Niedokończone"},
                          Case{"[Brak.POLE]", "Nieznane źródło danych"}}) {
        engine.setTemplate(rt::singlePage({rt::band(BandType::ReportTitle, QStringLiteral("Tytul"), 10,
                                                    {rt::text(QStringLiteral("Memo7"), QString::fromUtf8(c.text),
                                                              QRectF(0, 0, 50, 10))})}));
        // prepareReport is expected to throw, so returning normally counts as a failure.
        try {
            engine.prepareReport();
            ADD_FAILURE() << c.text;
        } catch (const report::ReportError &e) {
            EXPECT_TRUE(e.message().contains(QStringLiteral("„Memo7”"))) << e.what();
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.text).mid(1).chopped(1))) << e.what();
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.part))) << e.what();
        }
    }
}

TEST_F(LayoutTest, WalkedSourceIsLeftWhereItWas)
{
    // Two next() calls leave the source on its third record, whose NR is 3.
    auto source = rt::numbers(5);
    source->next();
    source->next();
    engine.addDataSource(QStringLiteral("Dane"), source);
    auto data = rt::band(BandType::MasterData, QStringLiteral("Wiersze"), 5,
                         {rt::text(QStringLiteral("W"), QStringLiteral("[Dane.NR]"), QRectF(0, 0, 50, 5))},
                         QStringLiteral("Dane"));
    // An unbound use of the source reads its current record.
    auto title = rt::band(BandType::ReportTitle, QStringLiteral("Tytul"), 5,
                          {rt::text(QStringLiteral("T"), QStringLiteral("Bieżący [Dane.NR]"), QRectF(0, 0, 50, 5))});
    // The title prints the current record, then the data band walks all five rows, six texts in
    // all. Afterwards the source must be back on record 3.
    const auto &r = prepare(rt::singlePage({title, data}));
    EXPECT_EQ(rt::texts(r.pages[0]).first(), QStringLiteral("Bieżący 3"));
    EXPECT_EQ(rt::texts(r.pages[0]).size(), 6);
    EXPECT_EQ(source->field(QStringLiteral("NR"))->toInteger(), 3);
}

} // namespace
