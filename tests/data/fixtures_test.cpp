// Files written by other programs read with the values their authors put in.
#include "data/dbffile.h"
#include "data/engine.h"
#include "data/memofile.h"
#include "data/table.h"

#include "core/money.h"

#include "datatestutil.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace data;

namespace {

class FixtureTest : public ::testing::Test {
protected:
    void SetUp() override { engine.setDataPath(QStringLiteral(NORVATA_DATA_FIXTURES)); }
    // Fixtures are opened read-only in place: reading must not change a byte of them.
    Table &open(const QString &name)
    {
        table = std::make_unique<Table>(engine, name);
        table->setReadOnly(true);
        table->open();
        return *table;
    }
    QString text(const char *field) { return table->field(QString::fromLatin1(field)).asString(); }
    Engine engine;
    std::unique_ptr<Table> table;
};

TEST_F(FixtureTest, FoxPro2TableWithMemos)
{
    Table &t = open(QStringLiteral("example")); // EXAMPLE.DBF, found whatever the case
    EXPECT_EQ(t.file()->version(), 0xF5);
    EXPECT_EQ(t.file()->memo()->blockSize(), 512);
    const struct {
        const char *first, *last;
        Money grade;
        int id;
        QDate born;
        bool pass;
    } rows[] = {{"Fred", "Jones", Money::fromRaw(768000), 164534, {1965, 10, 12}, false},
                {"Mary", "Borgerson", Money::fromRaw(892000), 145464, {1964, 8, 21}, true},
                {"Larry", "Smith", Money::fromRaw(454000), 134578, {1965, 4, 30}, true},
                {"Sara", "Abbott", Money::fromRaw(540000), 124344, {1964, 11, 2}, true}};
    t.first();
    for (const auto &r : rows) {
        ASSERT_FALSE(t.eof());
        EXPECT_EQ(text("F_NAME"), QString::fromLatin1(r.first));
        EXPECT_EQ(text("L_NAME"), QString::fromLatin1(r.last));
        EXPECT_EQ(t.field(QStringLiteral("GRADE")).asMoney(), r.grade);
        EXPECT_EQ(t.field(QStringLiteral("STUDENT_ID")).asInteger(), r.id);
        EXPECT_EQ(t.field(QStringLiteral("BIRTHDT")).asDate(), r.born);
        EXPECT_EQ(t.field(QStringLiteral("WILL_PASS")).asBool(), r.pass);
        t.next();
    }
    EXPECT_TRUE(t.eof());
    t.first();
    EXPECT_EQ(text("NOTES"), QStringLiteral("Fred must study more, and be more attentive."));
}

TEST_F(FixtureTest, VisualFoxProNullsVarcharsAndGeneralFields)
{
    Table &t = open(QStringLiteral("categories.dbf"));
    EXPECT_EQ(t.fieldCount(), 4); // _NullFlags stays hidden
    EXPECT_EQ(t.queryRecCount(), 8u);
    t.first();
    EXPECT_EQ(t.field(QStringLiteral("CATEGORYID")).asInteger(), 1);
    EXPECT_EQ(text("CATEGORYNA"), QStringLiteral("Beverages"));
    EXPECT_EQ(text("DESCRIPTIO"), QStringLiteral("Soft drinks, coffees, teas, beers, and ales"));
    EXPECT_GT(t.blobLength(QStringLiteral("PICTURE")), 1000);
    ASSERT_TRUE(t.goTo(9));
    EXPECT_TRUE(t.isDeleted());
    EXPECT_EQ(t.field(QStringLiteral("CATEGORYID")).asInteger(), 9);
    EXPECT_EQ(t.blobLength(QStringLiteral("DESCRIPTIO")), 0);

    Table &c = open(QStringLiteral("customers.dbf"));
    EXPECT_EQ(c.recCount(), 91u);
    c.first();
    EXPECT_EQ(c.field(QStringLiteral("CUSTOMERID")).asString(), QStringLiteral("ALFKI"));
    EXPECT_EQ(c.field(QStringLiteral("COMPANYNAM")).asString(), QStringLiteral("Alfreds Futterkiste"));
    EXPECT_TRUE(c.field(QStringLiteral("REGION")).isNull());
    EXPECT_EQ(c.evalString(QStringLiteral("UPPER(city) + \"|\"")), QStringLiteral("BERLIN").leftJustified(15) + u'|');
}

TEST_F(FixtureTest, Windows1250TextIsReadAsStored)
{
    Table &t = open(QStringLiteral("Cz-1250.dbf"));
    EXPECT_EQ(t.file()->codePage(), 0xC8);
    EXPECT_EQ(text("TEXT"), QStringLiteral("Příliš žluťoučký kůň úpěl ďábelské ódy"));
    EXPECT_EQ(t.field(QStringLiteral("NUMBER")).asInteger(), 777);

    Table &u = open(QStringLiteral("issue115.dbf"));
    EXPECT_EQ(u.queryRecCount(), 9u); // records another writer appended after the index was made
    u.last();
    EXPECT_EQ(text("COD"), QStringLiteral("a"));
    EXPECT_EQ(u.field(QStringLiteral("BLOCAT")).asInteger(), 1);
}

TEST_F(FixtureTest, RegisterWrittenByAnotherEngine)
{
    Table &t = open(QStringLiteral("rejestr"));
    EXPECT_EQ(t.recCount(), 2000u);
    EXPECT_EQ(t.queryRecCount(), 2000u - 153u);
    std::uint32_t memos = 0, noDueDate = 0;
    for (t.first(); !t.eof(); t.next()) {
        memos += t.blobLength(QStringLiteral("UWAGI")) > 0;
        noDueDate += !t.field(QStringLiteral("DATAPLAT")).asDate().isValid();
    }
    EXPECT_GT(memos, 0u);
    EXPECT_GT(noDueDate, 0u);
    // Deleted records are every 13th; an empty due date never passes a date-range filter.
    engine.setDeleted(false);
    t.setFilter(QStringLiteral("DELETED()"));
    EXPECT_EQ(t.queryRecCount(), 153u);
    t.setFilter(QString());
    std::uint32_t allWithoutDueDate = 0;
    for (t.first(); !t.eof(); t.next())
        allWithoutDueDate += !t.field(QStringLiteral("DATAPLAT")).asDate().isValid();
    t.setFilter(QStringLiteral("DTOS(DATAPLAT) >= \"19000101\""));
    EXPECT_EQ(t.queryRecCount(), 2000u - allWithoutDueDate);
    t.first();
    EXPECT_EQ(text("NUMER"), QStringLiteral("1910/2017"));
    EXPECT_EQ(text("KONTRAH"), QStringLiteral("ŁÓDŹ-HURT"));
    EXPECT_EQ(t.field(QStringLiteral("WARTOSC")).asMoney(), Money::fromRaw(1234500));
}

} // namespace
