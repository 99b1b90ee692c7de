#include "data/memtable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>

namespace {

enum { NAZWA, ILOSC, CENA, LP };

class MemTableTest : public ::testing::Test {
protected:
    MemTable t{u"T"_qs,
               {{u"NAZWA"_qs, FieldType::Text, 5},
                {u"ILOSC"_qs, FieldType::Float},
                {u"CENA"_qs, FieldType::Currency},
                {u"LP"_qs, FieldType::Integer}}};

    void add(const QString &name, double ilosc = 0)
    {
        t.append();
        t.setText(NAZWA, name);
        t.setNumber(ILOSC, ilosc);
        t.post();
    }
    QStringList names() const
    {
        QStringList out;
        for (int r = 0; r < t.rowCount(); ++r)
            out << MemTable::toText(t.valueAt(r, NAZWA));
        return out;
    }
};

TEST_F(MemTableTest, RecordsChangeOnlyWhenPosted)
{
    add(u"A"_qs, 1);
    add(u"B"_qs, 2);
    t.first();
    t.edit();
    t.setText(NAZWA, u"X"_qs);
    EXPECT_EQ(t.recordText(0, NAZWA), u"A"_qs); // calculations see the stored line
    EXPECT_EQ(t.text(NAZWA), u"X"_qs);          // the grid sees what is typed
    t.cancel();
    EXPECT_EQ(t.text(NAZWA), u"A"_qs);

    // A row inserted before the second one shows at its place, but is no record until posted.
    t.setRecNo(1);
    t.insert();
    t.setText(NAZWA, u"N"_qs);
    EXPECT_EQ(t.recordCount(), 2);
    EXPECT_EQ(names(), (QStringList{u"A"_qs, u"N"_qs, u"B"_qs}));
    t.post();
    EXPECT_EQ(t.recordCount(), 3);
    EXPECT_EQ(t.recNo(), 1);
    t.insert();
    t.cancel();
    EXPECT_EQ(names(), (QStringList{u"A"_qs, u"N"_qs, u"B"_qs}));
    EXPECT_EQ(t.recNo(), 1);
}

TEST_F(MemTableTest, MovingTheCursorPostsTypedRowsAndDropsUntouchedOnes)
{
    t.onNewRecord = [this] { t.setText(NAZWA, u"def"_qs); };
    add(u"A"_qs);
    add(u"B"_qs);
    add(u"C"_qs);

    // A new row with only its defaults is dropped, and the row the user clicked keeps its identity.
    t.setRecNo(1);
    t.insert();
    EXPECT_FALSE(t.isModified());
    t.setRecNo(3); // "C" while the new row stands at 1
    EXPECT_EQ(t.recordCount(), 3);
    EXPECT_EQ(t.text(NAZWA), u"C"_qs);

    t.append();
    t.setText(NAZWA, u"D"_qs);
    t.first();
    EXPECT_EQ(t.recordCount(), 4);
    EXPECT_EQ(t.recordText(3, NAZWA), u"D"_qs);
    EXPECT_EQ(t.state(), MemTable::State::Browse);
}

TEST_F(MemTableTest, HooksRunAroundPostAndDelete)
{
    QStringList log;
    t.beforePost = [&] {
        log << u"before"_qs;
        if (t.text(NAZWA) == u"bad"_qs)
            throw std::runtime_error("refused");
    };
    t.afterPost = [&] {
        log << u"after"_qs;
        if (t.text(NAZWA).isEmpty())
            t.deleteRecord();
    };
    t.afterDelete = [&] { log << u"deleted"_qs; };

    add(u"A"_qs);
    t.append();
    t.setText(NAZWA, u"bad"_qs);
    EXPECT_THROW(t.post(), std::runtime_error);
    EXPECT_EQ(t.state(), MemTable::State::Insert); // the refused row stays open for correction
    t.setText(NAZWA, {});
    t.post(); // an empty name removes the row from within afterPost
    EXPECT_EQ(t.recordCount(), 1);
    EXPECT_EQ(log, (QStringList{u"before"_qs, u"after"_qs, u"before"_qs, u"before"_qs, u"after"_qs, u"deleted"_qs}));

    log.clear();
    t.append();
    t.deleteRecord(); // deleting a row being inserted only cancels it
    EXPECT_TRUE(log.isEmpty());
    EXPECT_EQ(t.recordCount(), 1);
    t.deleteRecord();
    t.deleteRecord(); // nothing left: no hook, no failure
    EXPECT_EQ(log, QStringList{u"deleted"_qs});
    EXPECT_EQ(t.recNo(), -1);
}

TEST_F(MemTableTest, ChangeHandlersSeeTheWrittenValue)
{
    double seen = -1;
    t.setChangeHandler(ILOSC, [&] { seen = t.number(ILOSC); });
    t.append();
    t.setNumber(ILOSC, 2.5);
    EXPECT_EQ(seen, 2.5);
}

TEST_F(MemTableTest, ValuesTakeTheFieldsType)
{
    t.append();
    t.setText(NAZWA, u"abcdefgh"_qs); // cut to the width of 5, as a fixed-width field stores it
    t.setNumber(CENA, 10.00016);
    t.setMoney(ILOSC, Money::fromRaw(123456));
    t.setNumber(LP, 2.5);
    EXPECT_EQ(t.text(NAZWA), u"abcde"_qs);
    EXPECT_EQ(t.money(CENA).raw(), 100002);
    EXPECT_EQ(t.number(ILOSC), 12.3456);
    EXPECT_EQ(t.integer(LP), 3);
    t.setNumber(ILOSC, 2.71828);
    EXPECT_EQ(t.money(ILOSC).raw(), 27183); // a floating value enters calculations with 4 decimals
    t.clear(CENA);
    EXPECT_TRUE(t.isNull(CENA));
    EXPECT_EQ(t.money(CENA).raw(), 0);

    EXPECT_THROW(t.setNumber(ILOSC, std::numeric_limits<double>::quiet_NaN()), std::range_error);
    EXPECT_THROW(t.setNumber(CENA, 1e300), std::range_error);
    EXPECT_THROW(t.setText(ILOSC, u"1"_qs), std::invalid_argument);
    EXPECT_THROW(t.field(u"BRAK"), std::invalid_argument);
    EXPECT_EQ(t.fieldIndex(u"ilosc"), ILOSC);
    t.post();
    EXPECT_THROW(t.setText(NAZWA, u"x"_qs), std::logic_error); // writes need edit or insert state
}

TEST_F(MemTableTest, LocateMatchesEveryFieldWithTheRequestedCase)
{
    add(u"Mleko"_qs, 1);
    add(u"mleko"_qs, 2);
    add(u"Ser"_qs, 2);
    const struct {
        QStringList fields;
        QVariantList values;
        Qt::CaseSensitivity cs;
        int row;
    } cases[] = {
        {{u"NAZWA"_qs}, {u"mleko"_qs}, Qt::CaseSensitive, 1},
        {{u"NAZWA"_qs}, {u"MLEKO"_qs}, Qt::CaseInsensitive, 0},
        {{u"NAZWA"_qs}, {u"MLEKO"_qs}, Qt::CaseSensitive, -1},
        {{u"ILOSC"_qs, u"nazwa"_qs}, {2.0, u"SER"_qs}, Qt::CaseInsensitive, 2},
        {{u"CENA"_qs}, {QVariant()}, Qt::CaseSensitive, 0},
        {{u"CENA"_qs}, {0.0}, Qt::CaseSensitive, -1},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(t.find(c.fields, c.values, c.cs), c.row) << c.fields.join(u';').toStdString();
    }
    t.last();
    EXPECT_FALSE(t.locate({u"NAZWA"_qs}, {u"Chleb"_qs}));
    EXPECT_EQ(t.recNo(), 2);
    EXPECT_TRUE(t.locate({u"NAZWA"_qs}, {u"MLEKO"_qs}, Qt::CaseInsensitive));
    EXPECT_EQ(t.recNo(), 0);
}

TEST_F(MemTableTest, InsertingAtTheCursorGivesTheOrderOfMerging)
{
    // Each new row goes before the row written last; a row found again is only edited.
    for (const QString &name : {u"A"_qs, u"B"_qs, u"A"_qs, u"C"_qs}) {
        if (t.locate({u"NAZWA"_qs}, {name}, Qt::CaseInsensitive)) {
            t.edit();
        } else {
            t.insert();
            t.setText(NAZWA, name);
        }
        t.setNumber(ILOSC, t.number(ILOSC) + 1);
        t.post();
    }
    EXPECT_EQ(names(), (QStringList{u"B"_qs, u"C"_qs, u"A"_qs}));
    EXPECT_EQ(t.recordNumber(2, ILOSC), 2);
}

TEST_F(MemTableTest, CurrentIndexOrdersRecordsAndPostedRowsFindTheirPlace)
{
    add(u"b"_qs, 2);
    add(u"A"_qs, 1);
    add(u"c"_qs, 3);
    t.addIndex(u"BYNAME"_qs, {u"NAZWA"_qs}, Qt::CaseInsensitive);
    EXPECT_EQ(names(), (QStringList{u"b"_qs, u"A"_qs, u"c"_qs})); // defined, not yet the order
    t.setIndexName(u"byname"_qs);
    EXPECT_EQ(names(), (QStringList{u"A"_qs, u"b"_qs, u"c"_qs}));
    EXPECT_EQ(t.text(NAZWA), u"c"_qs); // the cursor stays on its record

    add(u"B"_qs, 4);
    EXPECT_EQ(names(), (QStringList{u"A"_qs, u"b"_qs, u"B"_qs, u"c"_qs}));
    EXPECT_EQ(t.text(NAZWA), u"B"_qs);
    t.first();
    t.edit();
    t.setText(NAZWA, u"z"_qs);
    t.post();
    EXPECT_EQ(names(), (QStringList{u"b"_qs, u"B"_qs, u"c"_qs, u"z"_qs}));

    t.setIndexName({});
    add(u"a"_qs);
    EXPECT_EQ(names().last(), u"a"_qs);
    EXPECT_THROW(t.setIndexName(u"NONE"_qs), std::invalid_argument);
    t.deleteIndexes();
    EXPECT_TRUE(t.indexNames().isEmpty());
}

TEST_F(MemTableTest, StructuralSignalsComeInPairsAroundTheChange)
{
    QStringList log;
    auto note = [&](const char *what) {
        return
            [&, what](int row) { log << u"%1 %2 n=%3"_qs.arg(QString::fromLatin1(what)).arg(row).arg(t.rowCount()); };
    };
    QObject::connect(&t, &MemTable::rowAboutToBeInserted, note("+?"));
    QObject::connect(&t, &MemTable::rowInserted, note("+"));
    QObject::connect(&t, &MemTable::rowAboutToBeRemoved, note("-?"));
    QObject::connect(&t, &MemTable::rowRemoved, note("-"));
    QObject::connect(&t, &MemTable::aboutToReset, [&] { log << u"reset? n=%1"_qs.arg(t.rowCount()); });
    QObject::connect(&t, &MemTable::reset, [&] { log << u"reset n=%1"_qs.arg(t.rowCount()); });

    add(u"A"_qs); // the inserted row appears at append and stays when posted
    t.append();
    t.cancel();
    t.deleteRecord();
    add(u"B"_qs);
    t.emptyTable();
    EXPECT_EQ(log, (QStringList{u"+? 0 n=0"_qs, u"+ 0 n=1"_qs, u"+? 1 n=1"_qs, u"+ 1 n=2"_qs, u"-? 1 n=2"_qs,
                                u"- 1 n=1"_qs, u"-? 0 n=1"_qs, u"- 0 n=0"_qs, u"+? 0 n=0"_qs, u"+ 0 n=1"_qs,
                                u"reset? n=1"_qs, u"reset n=0"_qs}));
}

} // namespace
