/*
 * Tests RegisterView, the ordered and filtered browse over the sales register. It checks the
 * filter expressions built from a date field, a range and a payment mode, how opening and closing
 * leave the shared register handle, the footer sums and when they refresh, and deleting, settling
 * and loading the current row into the editor. The fixture's saved writes a document through the
 * editor and save(), then can mark it settled straight in the register table. visible walks the
 * view's table and puts the cursor back. Each test saves its own documents before building a
 * RegisterView over the shared context.
 */
#include "register/registerview.h"
#include "support/registerfixture.h"

// Lets gtest print QString values as quoted text in failure messages instead of as raw bytes.
void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

class RegisterViewTest : public RegisterFixture {
protected:
    // A gross-mode document of one line worth `value`, issued and sold on `issued`, due `termin` days later.
    void saved(const QString &numer, QDate issued, int termin, const char *value, bool paid = false)
    {
        // The single line has rate "23", quantity "1" and `value` as its price; the true flag
        // selects gross mode, so `value` is the document's gross amount.
        document(numer, true, {{"Towar", "23", "1", value}});
        header().setDataFaktury(issued);
        header().setDataSprzedazy(issued);
        header().setTermin(termin);
        // ASSERT_TRUE in a void helper returns only from the helper: the fatal failure is
        // recorded, but the calling test keeps running.
        ASSERT_TRUE(save());
        if (paid) {
            data::Table &r = rejestr();
            r.setOrder(1);
            // The number is padded to 40 characters because the seek on tag 1 needs a key of the
            // full stored width; without the padding the seek would not find the record.
            ASSERT_TRUE(r.seek(numer.leftJustified(40)));
            r.edit();
            // Setting ROZLICZ directly marks the document settled without going through the
            // settlement dialog.
            r.field(u"ROZLICZ"_qs).setBool(true);
            r.post();
        }
    }
    // The documents the view lets through, in its order.
    QStringList visible(RegisterView &view)
    {
        QStringList out;
        data::Table &t = view.table();
        // The position is kept so that reading the list does not move the cursor for the caller;
        // past the end, 0 is kept instead.
        const std::uint32_t at = t.eof() ? 0 : t.recNo();
        for (t.first(); !t.eof(); t.next())
            out << t.field(u"NUMER"_qs).asString();
        t.goTo(at);
        return out;
    }
};

// Passing an empty date field drops the date part. Mode 0 adds no payment part, 1 asks for settled
// documents and 2 for unsettled ones. Dates are compared as DTOS yyyymmdd strings with both bounds
// inclusive, and the payment part is joined with .AND. after the date part.
TEST(RegisterFilterTest, ExpressionsOfTheDateAndPaymentParts)
{
    const QDate from(2012, 1, 1), to(2012, 12, 31);
    const struct {
        const char *dateField;
        int mode;
        const char *expression;
    } cases[] = {
        {"", 0, ""},
        {"DATAF", 0, R"(DTOS(DATAF)>="20120101" .AND. DTOS(DATAF)<="20121231")"},
        {"DATAPLAT", 0, R"(DTOS(DATAPLAT)>="20120101" .AND. DTOS(DATAPLAT)<="20121231")"},
        {"DATAF", 2, R"(DTOS(DATAF)>="20120101" .AND. DTOS(DATAF)<="20121231" .AND. ROZLICZ = .F.)"},
        {"", 1, "ROZLICZ=.T."},
        {"", 2, "ROZLICZ = .F."},
    };
    for (const auto &c : cases)
        EXPECT_EQ(RegisterView::filterExpression(QString::fromLatin1(c.dateField), from, to, c.mode),
                  QString::fromLatin1(c.expression))
            << c.dateField << ' ' << c.mode;
}

TEST_F(RegisterViewTest, OpensInTheStoredOrderWithNoFilterAndClosesBackToTagOne)
{
    saved(u"A"_qs, QDate(2012, 3, 1), 14, "100.00");
    saved(u"B"_qs, QDate(2013, 1, 5), 14, "200.00");
    saved(u"C"_qs, QDate(2012, 12, 31), 14, "300.00");
    // Opening must clear this stale filter; otherwise only settled documents would show and none
    // of these three is settled.
    rejestr().setFilter(u"ROZLICZ=.T."_qs); // left by an earlier opening

    RegisterView view(*ctx);
    EXPECT_EQ(view.orderNames(), (QStringList{u"NUMER"_qs, u"DATA"_qs, u"DATA_ODWRO"_qs, u"DATAPLAT"_qs, u"KONTRAH"_qs,
                                              u"DATAF"_qs, u"DATAS"_qs}));
    view.open(u"DATA"_qs);
    EXPECT_EQ(view.orderName(), u"DATA"_qs);
    // Issue dates are B 2013-01-05, C 2012-12-31 and A 2012-03-01, so descending order gives B, C,
    // A.
    EXPECT_EQ(visible(view), (QStringList{u"B"_qs, u"C"_qs, u"A"_qs})); // newest issue date first
    // The sum covers every visible row: 100 + 200 + 300 = 600.00.
    EXPECT_EQ(view.sum(u"WARTOSC"_qs).toString(2), u"600.00"_qs);
    view.setOrderName(u"DATA_ODWROTNIE"_qs);
    EXPECT_EQ(visible(view), (QStringList{u"A"_qs, u"C"_qs, u"B"_qs}));

    view.open(u"NO SUCH TAG"_qs);
    // An unknown tag leaves the table in record order, tag 0.
    EXPECT_EQ(view.table().order(), 0);

    view.filterByDate(0, QDate(2013, 1, 1), QDate(2013, 12, 31));
    view.close();
    // Closing must remove whatever filter the view set and put the shared handle back on tag 1,
    // because other code reads the same table afterwards.
    EXPECT_EQ(rejestr().order(), 1);
    EXPECT_EQ(rejestr().filter(), QString());
}

TEST_F(RegisterViewTest, FiltersAndSums)
{
    saved(u"A"_qs, QDate(2012, 3, 1), 14, "100.00", true);
    saved(u"B"_qs, QDate(2012, 12, 31), 14, "200.00");
    saved(u"C"_qs, QDate(2013, 1, 5), 0, "400.00");
    saved(u"D"_qs, QDate(2012, 6, 1), 0, "800.00");
    // A document without a due date is never inside a due-date range.
    rejestr().setOrder(1);
    ASSERT_TRUE(rejestr().seek(u"D"_qs.leftJustified(40)));
    rejestr().edit();
    rejestr().field(u"DATAPLAT"_qs).setDate(QDate());
    rejestr().post();

    RegisterView view(*ctx);
    view.open(u"NUMER"_qs);
    const QDate y2012from(2012, 1, 1), y2012to(2012, 12, 31);
    struct Step {
        const char *name;
        std::function<void()> act;
        QStringList documents;
        const char *wartosc;
    };
    // The steps build on each other. Due dates are A 2012-03-15, B 2013-01-14 and C 2013-01-05,
    // and D has none, so the 2012 due range keeps only A. Adding the unsettled mode then hides A,
    // which is settled. Removing the date part leaves B, C and D, worth 200 + 400 + 800 = 1400.00.
    // Mode 7 is ignored and mode 2 stays in force.
    const Step steps[] = {
        {"issue date 2012", [&] { view.filterByDate(0, y2012from, y2012to); }, {u"A"_qs, u"B"_qs, u"D"_qs}, "1100.00"},
        {"due date 2012", [&] { view.filterByDate(1, y2012from, y2012to); }, {u"A"_qs}, "100.00"},
        {"due date 2012, unsettled", [&] { view.SetPaymentFilter(2); }, {}, "0.00"},
        {"unsettled, date part removed", [&] { view.removeDateFilter(); }, {u"B"_qs, u"C"_qs, u"D"_qs}, "1400.00"},
        {"an unknown mode keeps the mode", [&] { view.SetPaymentFilter(7); }, {u"B"_qs, u"C"_qs, u"D"_qs}, "1400.00"},
        {"settled", [&] { view.SetPaymentFilter(1); }, {u"A"_qs}, "100.00"},
        {"all", [&] { view.SetPaymentFilter(0); }, {u"A"_qs, u"B"_qs, u"C"_qs, u"D"_qs}, "1500.00"},
        {"both bounds inclusive",
         [&] { view.filterByDate(0, QDate(2012, 3, 1), QDate(2012, 12, 31)); },
         {u"A"_qs, u"B"_qs, u"D"_qs},
         "1100.00"},
    };
    for (const Step &s : steps) {
        s.act();
        EXPECT_EQ(visible(view), s.documents) << s.name;
        EXPECT_EQ(view.sum(u"WARTOSC"_qs).toString(2), QString::fromLatin1(s.wartosc)) << s.name;
        // The footer list always has five entries, whatever the filter lets through.
        EXPECT_EQ(view.SumsList().size(), 5) << s.name;
    }
    // The footer's other columns: one line each, so SILOSC counts the documents; no FPR charged.
    EXPECT_EQ(view.sum(u"SILOSC"_qs).toString(2), u"3.00"_qs);
    EXPECT_EQ(view.sum(u"FPR"_qs).toString(2), u"0.00"_qs);
    // At 23%, net = gross / 1.23: 100 → 81.30, 200 → 162.60 and 800 → 650.41.
    EXPECT_EQ(view.sum(u"NETTO"_qs).toString(2), u"894.31"_qs); // 81.30 + 162.60 + 650.41
    // A positive amount gets a leading space where the minus sign would go, and the separator
    // passed in is used. The raw -123456789 is -12345.6789, which rounds to -12345,68.
    EXPECT_EQ(RegisterView::footerText(Money::fromUnits(1), u','), u" 1,00"_qs);
    EXPECT_EQ(RegisterView::footerText(Money::fromRaw(-123456789), u','), u"-12345,68"_qs);

    // The report dates follow the last date filter and stay when it is removed.
    EXPECT_EQ(ctx->RejestrData1(), QDate(2012, 3, 1));
    view.removeDateFilter();
    EXPECT_EQ(ctx->RejestrData2(), QDate(2012, 12, 31));
}

TEST_F(RegisterViewTest, SumsKeepThePositionAndAreRecomputedOnlyWhenAsked)
{
    saved(u"A"_qs, QDate(2012, 3, 1), 14, "100.00");
    saved(u"B"_qs, QDate(2012, 4, 1), 14, "200.00");
    RegisterView view(*ctx);
    view.open(u"NUMER"_qs);
    view.table().last();
    // RecalcSums reads every row but leaves the cursor on the row it was on, here B.
    view.RecalcSums();
    EXPECT_EQ(view.table().field(u"NUMER"_qs).asString(), u"B"_qs);

    prompt.answers = {Prompt::Button::Cancel};
    // A Cancel answer deletes nothing and returns false.
    EXPECT_FALSE(view.DeleteDocument());
    EXPECT_EQ(prompt.shown.last().text, u"Usunąć dokument?"_qs);
    EXPECT_EQ(prompt.shown.last().caption, u"Usuwanie..."_qs);
    prompt.answers = {Prompt::Button::Ok};
    EXPECT_TRUE(view.DeleteDocument());
    EXPECT_EQ(visible(view), QStringList{u"A"_qs});
    // Sums are cached, so the deleted B still counts until RecalcSums is called.
    EXPECT_EQ(view.sum(u"WARTOSC"_qs).toString(2), u"300.00"_qs); // until "Sumuj"
    view.RecalcSums();
    EXPECT_EQ(view.sum(u"WARTOSC"_qs).toString(2), u"100.00"_qs);

    // An empty view has nothing to delete, open or settle.
    view.SetPaymentFilter(1);
    EXPECT_FALSE(view.hasDocument());
    prompt.shown.clear();
    EXPECT_FALSE(view.DeleteDocument());
    EXPECT_FALSE(view.OpenInEditor());
    // With no row, neither call asks a question.
    EXPECT_TRUE(prompt.shown.isEmpty());
}

TEST_F(RegisterViewTest, RemovingASettlementKeepsTheAmountDue)
{
    saved(u"A"_qs, QDate(2012, 3, 1), 14, "100.00");
    RegisterView view(*ctx);
    view.open(u"NUMER"_qs);
    data::Table &r = view.table();
    r.edit();
    r.field(u"WARTPOT"_qs).setString(u"100"_qs);
    r.field(u"ZAPLACONO"_qs).setString(u"100"_qs);
    r.field(u"ROZLICZ"_qs).setBool(true);
    r.field(u"DATAROZ"_qs).setDate(QDate(2012, 3, 5));
    r.post();
    // Settlement fields are cleared, but WARTPOT, the amount due, is left as it was.
    view.RemoveSettlement();
    EXPECT_EQ(r.field(u"ZAPLACONO"_qs).asMoney().toString(2), u"0.00"_qs);
    EXPECT_FALSE(r.field(u"DATAROZ"_qs).asDate().isValid());
    EXPECT_FALSE(r.field(u"ROZLICZ"_qs).asBool());
    EXPECT_EQ(r.field(u"WARTPOT"_qs).asMoney().toString(2), u"100.00"_qs);
}

TEST_F(RegisterViewTest, OpeningADocumentAsksAboutTheUnsavedOneInTheEditor)
{
    saved(u"A"_qs, QDate(2012, 3, 1), 14, "100.00");
    RegisterView view(*ctx);
    view.open(u"NUMER"_qs);
    // Starts a new, unsaved document in the editor, so loading another one must ask what to do
    // with it.
    document(u"NOWY"_qs, true, {{"Inny", "23", "1", "5.00"}});

    prompt.answers = {Prompt::Button::Cancel};
    // Cancel loads nothing and leaves the editor holding NOWY.
    EXPECT_FALSE(view.OpenInEditor());
    EXPECT_EQ(header().numer(), u"NOWY"_qs);
    prompt.answers = {Prompt::Button::No};
    // No discards NOWY and loads A.
    EXPECT_TRUE(view.OpenInEditor());
    EXPECT_EQ(header().numer(), u"A"_qs);
    EXPECT_EQ(doc().Wartosc().toString(2), u"100.00"_qs);

    // Yes saves the edited document first; the browser's filter and position are not disturbed by it.
    document(u"NOWY"_qs, true, {{"Inny", "23", "1", "5.00"}});
    view.SetPaymentFilter(2);
    prompt.answers = {Prompt::Button::Yes};
    EXPECT_TRUE(view.OpenInEditor());
    EXPECT_EQ(header().numer(), u"A"_qs);
    // Saving NOWY writes to the register table, but the browser's unsettled filter is still in
    // place afterwards.
    EXPECT_EQ(rejestr().filter(), u"ROZLICZ = .F."_qs);
    // A non-zero result from findDocument shows that Yes stored NOWY before A was loaded.
    EXPECT_EQ(RegisterStore(*ctx).findDocument(u"NOWY"_qs) != 0, true);
}

} // namespace
