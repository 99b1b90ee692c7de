/*
 * Checks that the register search finds documents the way the browser shows them. The fixture
 * saves three documents, then opens a RegisterView ordered by date and builds a RegisterSearch
 * over five named columns of rejestr(). The tests expect the view's order and filter to decide
 * what SearchFirst and SearchNext reach, and each result is read back through the register cursor.
 * Text is matched against fields as they are displayed. RegisterSearch::fieldText is also checked
 * on its own, on a temporary table.
 */
#include "register/registerview.h"
#include "register/search.h"
#include "support/registerfixture.h"

namespace {

class SearchTest : public RegisterFixture {
protected:
    void SetUp() override
    {
        RegisterFixture::SetUp();
        // Each document gets one line worth value. Its sale date is set one day before its issue
        // date, and the date-matching case below relies on that.
        const struct {
            const char16_t *numer;
            QDate issued;
            const char *value;
            const char16_t *customer;
        } docs[] = {{u"FV/1/2012", QDate(2012, 4, 10), "1230.50", u"KOWALSKI"},
                    {u"R/7/2012", QDate(2012, 5, 2), "99.00", u"NOWAK"},
                    {u"FV/2/2012", QDate(2012, 6, 1), "10.00", u"KOWALSKI"}};
        for (const auto &d : docs) {
            document(QString::fromUtf16(d.numer), true, {{"Towar", "23", "1", d.value}});
            pick(QString::fromUtf16(d.customer));
            header().setDataFaktury(d.issued);
            header().setDataSprzedazy(d.issued.addDays(-1));
            // A fatal failure in SetUp keeps the test body from running, so no test works on a
            // partly filled register.
            ASSERT_TRUE(save());
        }
        view = std::make_unique<RegisterView>(*ctx);
        search = std::make_unique<RegisterSearch>(rejestr(), u"NUMER,DATAF,DATAS,KONTRAH,WARTOSC"_qs);
        view->open(u"DATA_ODWROTNIE"_qs); // oldest first
    }
    // Shows the cursor as the current record's NUMER, or a marker once it is past the end, so a
    // failed expectation names the record.
    QString current() { return rejestr().eof() ? u"<koniec>"_qs : rejestr().field(u"NUMER"_qs).asString(); }

    std::unique_ptr<RegisterView> view;
    std::unique_ptr<RegisterSearch> search;
};

TEST_F(SearchTest, FindsInTheBrowsersOrderAndNeverWrapsAround)
{
    // The cursor starts on the last record, yet the first hit is still the first match in view
    // order.
    rejestr().last();
    EXPECT_EQ(search->LastHit(), -1);
    EXPECT_TRUE(search->SearchFirst(u"fv"_qs)); // lower case matches too
    EXPECT_EQ(current(), u"FV/1/2012"_qs);
    EXPECT_EQ(search->LastHit(), std::int64_t(rejestr().recNo()));
    EXPECT_TRUE(search->SearchNext(u"FV"_qs));
    EXPECT_EQ(current(), u"FV/2/2012"_qs);
    // Only two numbers start with FV, so a third search fails. The cursor stays on the earlier
    // hit, and LastHit keeps that hit instead of going back to -1.
    EXPECT_FALSE(search->SearchNext(u"FV"_qs));
    EXPECT_EQ(current(), u"FV/2/2012"_qs); // back where the search started
    EXPECT_NE(search->LastHit(), -1);
}

TEST_F(SearchTest, ComparesTheFieldsAsTheyAreShown)
{
    const struct {
        const char16_t *text;
        const char16_t *hit; // nullptr: no hit
    } cases[] = {
        {u"2012-04", u"FV/1/2012"},                        // the issue date
        {u"05-01", u"R/7/2012"},                           // the sale date, the day before
        {u"1230", u"FV/1/2012"},                           // part of 1230,5
        {u"1230,5", u"FV/1/2012"},  {u"1230,50", nullptr}, // no trailing zeros
        {u"nowak", u"R/7/2012"},    {u"", nullptr},        {u"ZZZ", nullptr},
    };
    for (const auto &c : cases) {
        // Every case starts from the last record, so a miss can be told apart from a hit: a miss
        // must leave the cursor where it was.
        rejestr().last();
        const QString before = current();
        EXPECT_EQ(search->SearchFirst(QString::fromUtf16(c.text)), c.hit != nullptr)
            << QString::fromUtf16(c.text).toStdString();
        EXPECT_EQ(current(), c.hit ? QString::fromUtf16(c.hit) : before) << QString::fromUtf16(c.text).toStdString();
    }
}

TEST_F(SearchTest, SearchesOnlyWhatTheFilterLetsThrough)
{
    // Only FV/2/2012 has an issue date inside this range, so the other customer's document is out
    // of the search's reach.
    view->filterByDate(0, QDate(2012, 6, 1), QDate(2012, 12, 31));
    EXPECT_FALSE(search->SearchFirst(u"NOWAK"_qs));
    EXPECT_TRUE(search->SearchFirst(u"KOWALSKI"_qs));
    EXPECT_EQ(current(), u"FV/2/2012"_qs);
}

TEST(SearchTextTest, NumbersWithFifteenDigitsAndNoTrailingZeros)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"T.dbf"_qs);
    // A numeric column 16 wide with 4 decimals, so stored values keep up to four decimal places.
    ASSERT_TRUE(data::createTable(path, {{u"N"_qs, 'N', 16, 4}}));
    data::Engine engine;
    data::Table t(engine, path);
    t.open();
    const struct {
        const char *stored;
        const char16_t *text;
    } cases[] = {{"1230.5", u"1230,5"},
                 {"100", u"100"},
                 {"0.0001", u"0,0001"},
                 {"-7.25", u"-7,25"},
                 {"123456789.1234", u"123456789,1234"},
                 {"", u""}};
    // Polish formatting gives the comma separator and drops trailing zeros: stored 1230.5 shows as
    // 1230,5, and an empty stored value shows as empty text.
    const QLocale polish(QLocale::Polish, QLocale::Poland);
    for (const auto &c : cases) {
        t.append();
        t.field(u"N"_qs).setString(QString::fromLatin1(c.stored));
        t.post();
        EXPECT_EQ(RegisterSearch::fieldText(t.field(u"N"_qs), polish), QString::fromUtf16(c.text)) << c.stored;
    }
}

} // namespace
