#include "data/dbffile.h"
#include "data/engine.h"
#include "data/engineerror.h"
#include "data/fileio.h"
#include "data/table.h"

#include "core/money.h"

#include "datatestutil.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <limits>

#include <cstdlib>
#include <iostream>

using namespace data;

namespace {

std::vector<FieldDef> kontrahLayout()
{
    return {{QStringLiteral("SKROT"), 'C', 20, 0},  {QStringLiteral("WARTOSC"), 'N', 15, 2},
            {QStringLiteral("ILOSC"), 'N', 12, 4},  {QStringLiteral("DATAF"), 'D', 0, 0},
            {QStringLiteral("ROZLICZ"), 'L', 0, 0}, {QStringLiteral("UWAGI"), 'M', 0, 0}};
}

class TableTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        engine.setDataPath(dir.path());
        datatest::create(dir.filePath(QStringLiteral("KONTRAH.dbf")), kontrahLayout());
    }
    // Appends records named by `names`; a leading '*' marks the record deleted.
    void fill(Table &t, const QStringList &names)
    {
        for (const QString &n : names) {
            t.append();
            t.field(QStringLiteral("SKROT")).setString(n.startsWith(u'*') ? n.mid(1) : n);
            t.post();
            if (n.startsWith(u'*'))
                t.deleteRecord();
        }
    }
    QStringList walk(Table &t)
    {
        QStringList out;
        for (t.first(); !t.eof(); t.next())
            out << t.field(QStringLiteral("SKROT")).asString();
        return out;
    }
    QTemporaryDir dir;
    Engine engine;
};

TEST_F(TableTest, EveryFieldTypeSurvivesARoundTrip)
{
    const QByteArray longMemo = QByteArray("Uwagi: zażółć gęślą jaźń\r\n").repeated(40); // spans many 64-byte blocks
    {
        Table t(engine, QStringLiteral("kontrah"));
        t.open();
        t.append();
        t.field(QStringLiteral("SKROT")).setString(QStringLiteral("ŻÓŁW-HURT"));
        t.field(QStringLiteral("WARTOSC")).setMoney(Money::fromRaw(-1234567)); // -123.4567 -> -123.46
        t.field(QStringLiteral("ILOSC")).setString(QStringLiteral("0,125"));
        t.field(QStringLiteral("DATAF")).setDate(QDate(2012, 2, 29));
        t.field(QStringLiteral("ROZLICZ")).setBool(true);
        t.putBlob(QStringLiteral("UWAGI"), longMemo);
        t.post();
        t.append(); // a blank record: every value empty
        t.post();
    }
    Table t(engine, QStringLiteral("KONTRAH"));
    t.open();
    ASSERT_EQ(t.recCount(), 2u);
    EXPECT_EQ(t.field(QStringLiteral("SKROT")).asString(), QStringLiteral("ŻÓŁW-HURT"));
    EXPECT_EQ(t.field(QStringLiteral("SKROT")).asPadded(), QStringLiteral("ŻÓŁW-HURT").leftJustified(20));
    EXPECT_EQ(t.field(QStringLiteral("WARTOSC")).asMoney(), Money::fromRaw(-1234600));
    EXPECT_EQ(t.field(QStringLiteral("WARTOSC")).asString(), QStringLiteral("-123.46"));
    EXPECT_EQ(t.field(QStringLiteral("ILOSC")).asMoney(), Money::fromRaw(1250));
    EXPECT_EQ(t.field(QStringLiteral("DATAF")).asDate(), QDate(2012, 2, 29));
    EXPECT_TRUE(t.field(QStringLiteral("ROZLICZ")).asBool());
    EXPECT_EQ(t.blobLength(QStringLiteral("UWAGI")), longMemo.size());
    EXPECT_EQ(t.blob(QStringLiteral("UWAGI")), longMemo);
    t.next();
    EXPECT_EQ(t.field(QStringLiteral("SKROT")).asPadded(), QString(20, u' '));
    EXPECT_TRUE(t.field(QStringLiteral("WARTOSC")).asMoney().isZero());
    EXPECT_FALSE(t.field(QStringLiteral("DATAF")).asDate().isValid());
    EXPECT_FALSE(t.field(QStringLiteral("ROZLICZ")).asBool());
    EXPECT_EQ(t.blobLength(QStringLiteral("UWAGI")), 0);

    // Shrinking a memo rewrites it in place; growing it moves it to the end: both read back whole.
    for (const QByteArray &memo : {QByteArray("krótko"), longMemo + longMemo}) {
        t.first();
        t.edit();
        t.putBlob(QStringLiteral("UWAGI"), memo);
        t.post();
        EXPECT_EQ(t.blob(QStringLiteral("UWAGI")), memo);
    }
}

TEST_F(TableTest, BadValuesAreRefusedWithoutTouchingTheRecord)
{
    Table t(engine, QStringLiteral("KONTRAH"));
    t.open();
    t.append();
    t.field(QStringLiteral("WARTOSC")).setString(QStringLiteral("12.50"));
    const struct {
        const char *field;
        const char *value;
    } bad[] = {{"WARTOSC", "1234567890123456"}, {"WARTOSC", "12,5x"}, {"DATAF", "31.02.2012"}, {"SKROT", "Ωmega"}};
    for (const auto &b : bad) {
        EXPECT_THROW(t.field(QString::fromLatin1(b.field)).setString(QString::fromUtf8(b.value)), EngineError)
            << b.field << "=" << b.value;
    }
    EXPECT_THROW(t.field(QStringLiteral("WARTOSC")).setInteger(std::numeric_limits<std::int64_t>::max()), EngineError);
    try {
        t.field(QStringLiteral("SKROT")).setString(QStringLiteral("Firma 😀"));
    } catch (const EngineError &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("\"😀\" (U+1F600)"))) << e.message().toStdString();
    }
    EXPECT_EQ(t.field(QStringLiteral("WARTOSC")).asMoney(), Money::fromRaw(125000));
    EXPECT_TRUE(t.field(QStringLiteral("SKROT")).isNull());
    // Writing outside an edit is an engine error, not a silent change.
    t.cancel();
    EXPECT_THROW(t.field(QStringLiteral("SKROT")).setString(QStringLiteral("X")), EngineError);
}

TEST_F(TableTest, NavigationHidesDeletedAndFilteredRecords)
{
    Table t(engine, QStringLiteral("KONTRAH"));
    t.open();
    EXPECT_TRUE(t.eof() && t.bof());
    fill(t,
         {QStringLiteral("*A"), QStringLiteral("B"), QStringLiteral("*C"), QStringLiteral("D"), QStringLiteral("*E")});
    EXPECT_EQ(walk(t), (QStringList{"B", "D"}));
    EXPECT_EQ(t.recCount(), 5u);
    EXPECT_EQ(t.queryRecCount(), 2u);
    EXPECT_EQ(t.visibleRecords(), (std::vector<std::uint32_t>{2, 4}));

    t.last();
    EXPECT_EQ(t.recNo(), 4u);
    t.next();
    EXPECT_TRUE(t.eof());
    EXPECT_EQ(t.recNo(), 6u);
    EXPECT_TRUE(t.field(QStringLiteral("SKROT")).isNull()); // past the end the buffer is blank
    t.prior();
    EXPECT_EQ(t.recNo(), 4u);
    t.first();
    t.prior();
    EXPECT_TRUE(t.bof());
    EXPECT_EQ(t.recNo(), 2u); // stays on the first visible record

    engine.setDeleted(false); // engine-wide: the same handle now sees every record
    EXPECT_EQ(walk(t).size(), 5);
    engine.setDeleted(true);

    t.setFilter(QStringLiteral("SKROT >= \"C\""));
    EXPECT_EQ(walk(t), QStringList{"D"});
    EXPECT_EQ(t.queryRecCount(), 1u);
    t.setFilter(QStringLiteral("SKROT = \"Q\""));
    EXPECT_TRUE(t.eof() && t.bof());
    EXPECT_EQ(t.queryRecCount(), 0u);
    t.setFilter(QString());
    EXPECT_EQ(t.queryRecCount(), 2u);
    EXPECT_TRUE(t.goTo(3)); // a hidden record can still be reached by number
    EXPECT_TRUE(t.isDeleted());
    EXPECT_FALSE(t.goTo(99));
    EXPECT_TRUE(t.eof());
}

TEST_F(TableTest, DeletingMovesToTheNextVisibleRecord)
{
    Table t(engine, QStringLiteral("KONTRAH"));
    t.open();
    fill(t, {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")});
    t.goTo(2);
    t.deleteRecord();
    EXPECT_EQ(t.recNo(), 3u);
    t.deleteRecord();
    EXPECT_EQ(t.recNo(), 1u); // the last one gone: back to the new last
    t.deleteRecord();
    EXPECT_TRUE(t.eof() && t.bof());
    EXPECT_EQ(t.recCount(), 3u); // marked only; the file keeps every record
    EXPECT_THROW(t.deleteRecord(), EngineError);
}

TEST_F(TableTest, HandlesShareTheFileButNotTheirPosition)
{
    Table a(engine, QStringLiteral("KONTRAH"));
    Table b(engine, QStringLiteral("kontrah.DBF"));
    a.open();
    b.open();
    fill(a, {QStringLiteral("A"), QStringLiteral("B")});
    b.first();
    EXPECT_EQ(b.queryRecCount(), 2u);
    b.last();
    EXPECT_EQ(b.field(QStringLiteral("SKROT")).asString(), QStringLiteral("B"));
    a.first();
    a.edit();
    a.field(QStringLiteral("SKROT")).setString(QStringLiteral("A2"));
    a.post();
    b.first();
    EXPECT_EQ(b.field(QStringLiteral("SKROT")).asString(), QStringLiteral("A2"));
    b.setFilter(QStringLiteral("SKROT = \"B\""));
    EXPECT_EQ(a.queryRecCount(), 2u); // the filter is the handle's own
    EXPECT_EQ(a.recNo(), 1u);
}

TEST_F(TableTest, EditingFollowsTheDataSetRules)
{
    Table t(engine, QStringLiteral("KONTRAH"));
    t.setAfterInsert([](Table &tb) { tb.field(QStringLiteral("SKROT")).setString(QStringLiteral("NOWY")); });
    int posts = 0;
    t.setAfterPost([&](Table &) { ++posts; });
    t.open();
    t.edit(); // an empty table starts a new record instead
    EXPECT_EQ(t.state(), Table::State::Insert);
    EXPECT_EQ(t.field(QStringLiteral("SKROT")).asString(), QStringLiteral("NOWY"));
    t.first(); // moving posts the modified record
    EXPECT_EQ(posts, 1);
    EXPECT_EQ(t.recCount(), 1u);

    t.append();
    t.cancel();
    EXPECT_EQ(t.recCount(), 1u);
    EXPECT_EQ(t.recNo(), 1u);

    t.setBeforePost([](Table &tb) {
        if (tb.field(QStringLiteral("SKROT")).asString().isEmpty())
            throw EngineError(QStringLiteral("Pusty skrót"));
    });
    t.edit();
    t.field(QStringLiteral("SKROT")).clear();
    EXPECT_THROW(t.post(), EngineError);
    EXPECT_EQ(t.state(), Table::State::Edit); // nothing lost: the edit can go on
    t.cancel();
    EXPECT_EQ(t.field(QStringLiteral("SKROT")).asString(), QStringLiteral("NOWY"));
}

TEST_F(TableTest, FieldHooksAndListenersSeeEveryWrite)
{
    Table t(engine, QStringLiteral("KONTRAH"));
    Table other(engine, QStringLiteral("KONTRAH"));
    // A coupling like the catalogue's net/gross prices: one field drives the other, guarded by the handler.
    bool guard = false;
    auto couple = [&](Field changed) {
        if (guard)
            return;
        guard = true;
        const bool isValue = changed.name() == u"WARTOSC";
        t.field(isValue ? QStringLiteral("ILOSC") : QStringLiteral("WARTOSC"))
            .setMoney(changed.asMoney() + Money::fromUnits(1));
        guard = false;
    };
    t.onFieldChange(QStringLiteral("wartosc"), couple);
    t.onFieldChange(QStringLiteral("ILOSC"), couple);

    struct Recorder : TableListener {
        QStringList events;
        void recordChanged(std::uint32_t r) override { events << QStringLiteral("changed %1").arg(r); }
        void recordAppended(std::uint32_t r) override { events << QStringLiteral("appended %1").arg(r); }
        void reset() override { events << QStringLiteral("reset"); }
    } rec;
    other.addListener(&rec);
    t.open();
    other.open();
    t.append();
    t.field(QStringLiteral("WARTOSC")).setMoney(Money::fromUnits(10));
    EXPECT_EQ(t.field(QStringLiteral("ILOSC")).asMoney(), Money::fromUnits(11));
    t.field(QStringLiteral("ILOSC")).setMoney(Money::fromUnits(5));
    EXPECT_EQ(t.field(QStringLiteral("WARTOSC")).asMoney(), Money::fromUnits(6));
    t.post();
    t.deleteRecord();
    EXPECT_EQ(rec.events, (QStringList{"reset", "appended 1", "changed 1"}));
    other.removeListener(&rec);
}

TEST_F(TableTest, LocateFindsTheWholeValue)
{
    Table t(engine, QStringLiteral("KONTRAH"));
    t.open();
    fill(t, {QStringLiteral("ABC"), QStringLiteral("*ABCD"), QStringLiteral("ABCD"), QStringLiteral("abcd")});
    engine.setExact(false); // locate compares whole values whatever the switch says
    EXPECT_TRUE(t.locate(QStringLiteral("SKROT"), QStringLiteral("ABCD")));
    EXPECT_EQ(t.recNo(), 3u);
    EXPECT_TRUE(t.locate(QStringLiteral("skrot"), QStringLiteral("abcd")));
    EXPECT_EQ(t.recNo(), 4u);
    EXPECT_FALSE(t.locate(QStringLiteral("SKROT"), QStringLiteral("AB")));
    EXPECT_EQ(t.recNo(), 4u); // a miss leaves the cursor where it was
    EXPECT_EQ(t.field(QStringLiteral("SKROT")).asString(), QStringLiteral("abcd"));
    EXPECT_THROW(t.locate(QStringLiteral("NIEMA"), QStringLiteral("x")), EngineError);
}

TEST_F(TableTest, FieldInfoAndOrderWithoutIndex)
{
    Table t(engine, QStringLiteral("KONTRAH"));
    const auto closed = [&](auto &&op) {
        try {
            op();
            return QString();
        } catch (const EngineError &e) {
            return e.message();
        }
    };
    const QString closedMsg = QStringLiteral("Tabela jest zamknięta: nie można wykonać tej operacji");
    EXPECT_EQ(closed([&] { t.first(); }), closedMsg);
    EXPECT_EQ(closed([&] { t.append(); }), closedMsg);
    EXPECT_EQ(closed([&] { t.fieldCount(); }), closedMsg);
    EXPECT_EQ(closed([&] { t.evalString(QStringLiteral("1")); }), closedMsg);

    t.open();
    EXPECT_EQ(t.fieldCount(), 6);
    EXPECT_EQ(t.fieldName(2), QStringLiteral("WARTOSC"));
    EXPECT_EQ(t.fieldNum(QStringLiteral("dataf")), 4);
    EXPECT_EQ(t.fieldNum(QStringLiteral("NIEMA")), 0);
    EXPECT_EQ(t.fieldType(QStringLiteral("UWAGI")), 'M');
    EXPECT_EQ(t.fieldWidth(QStringLiteral("UWAGI")), 10);
    EXPECT_EQ(t.fieldWidth(QStringLiteral("DATAF")), 8);
    EXPECT_EQ(t.fieldDecimals(QStringLiteral("ILOSC")), 4);
    EXPECT_EQ(t.fieldWidth(QStringLiteral("NIEMA")), 0);
    EXPECT_EQ(closed([&] { t.field(QStringLiteral("NIEMA")); }), QStringLiteral("KONTRAH: nie ma pola 'NIEMA'"));

    t.setOrder(QStringLiteral("SKROT")); // no index: a name without a tag gives order 0
    EXPECT_EQ(t.order(), 0);
    EXPECT_THROW(t.seek(QStringLiteral("A")), EngineError);
    EXPECT_THROW(t.setScope(QStringLiteral("A"), QStringLiteral("B")), EngineError);
    EXPECT_NO_THROW(t.setScope(QString(), QString()));
}

TEST(CreateTable, RefusesLayoutsItCannotWrite)
{
    QTemporaryDir dir;
    const struct {
        FieldDef field;
        const char *why;
    } cases[] = {{{QStringLiteral("TOOLONGNAME1"), 'C', 10, 0}, "name over ten characters"},
                 {{QStringLiteral("1ABC"), 'C', 10, 0}, "name starting with a digit"},
                 {{QStringLiteral("NAZWA"), 'C', 0, 0}, "zero width"},
                 {{QStringLiteral("NAZWA"), 'C', 300, 0}, "text over 254"},
                 {{QStringLiteral("KWOTA"), 'N', 5, 4}, "decimals leave no room"},
                 {{QStringLiteral("X"), 'Q', 5, 0}, "unknown type"}};
    for (const auto &c : cases) {
        QString error;
        EXPECT_FALSE(createTable(dir.filePath(QStringLiteral("T.dbf")), {c.field}, &error)) << c.why;
        EXPECT_FALSE(error.isEmpty()) << c.why;
        EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("T.dbf")))) << c.why;
    }
    QString error;
    EXPECT_FALSE(createTable(dir.filePath(QStringLiteral("T.dbf")),
                             {{QStringLiteral("A"), 'C', 5, 0}, {QStringLiteral("a"), 'N', 5, 0}}, &error));
    ASSERT_TRUE(createTable(dir.filePath(QStringLiteral("T.dbf")), {{QStringLiteral("A"), 'C', 5, 0}}, &error));
    const QByteArray before = datatest::readAll(dir.filePath(QStringLiteral("T.dbf")));
    EXPECT_FALSE(createTable(dir.filePath(QStringLiteral("T.dbf")), {{QStringLiteral("B"), 'C', 5, 0}}, &error));
    EXPECT_EQ(datatest::readAll(dir.filePath(QStringLiteral("T.dbf"))), before); // an existing table is never replaced
}

// A file layer that fails writes on demand: a failed post must leave the record in the buffer and the file
// as it was.
TEST_F(TableTest, FailedWriteKeepsTheRecordInTheBuffer)
{
    bool failWrites = false;
    struct Failing : FileIO {
        Failing(std::unique_ptr<FileIO> real, bool &fail) : FileIO(real->path()), r(std::move(real)), f(fail) {}
        std::int64_t readAt(std::int64_t o, void *b, std::int64_t l) override { return r->readAt(o, b, l); }
        void writeAt(std::int64_t o, const void *b, std::int64_t l) override
        {
            if (f)
                throw EngineError(QStringLiteral("KONTRAH.dbf"), QStringLiteral("błąd zapisu: brak miejsca"));
            r->writeAt(o, b, l);
        }
        std::int64_t size() override { return r->size(); }
        void flush() override { r->flush(); }
        bool tryLock(std::int64_t o, std::int64_t l, Lock k) override { return r->tryLock(o, l, k); }
        void unlock(std::int64_t o, std::int64_t l) override { r->unlock(o, l); }
        std::unique_ptr<FileIO> r;
        bool &f;
    };
    setFileFactory([&](const QString &path, OpenMode mode) -> std::unique_ptr<FileIO> {
        return std::make_unique<Failing>(openPosixFile(path, mode), failWrites);
    });
    {
        Table t(engine, QStringLiteral("KONTRAH"));
        t.open();
        const QByteArray before = datatest::readAll(t.filePath());
        t.append();
        t.field(QStringLiteral("SKROT")).setString(QStringLiteral("ABC"));
        failWrites = true;
        try {
            t.post();
            ADD_FAILURE() << "post succeeded";
        } catch (const EngineError &e) {
            EXPECT_TRUE(e.message().contains(QStringLiteral("KONTRAH.dbf"))) << e.message().toStdString();
        }
        EXPECT_EQ(t.state(), Table::State::Insert);
        EXPECT_EQ(t.field(QStringLiteral("SKROT")).asString(), QStringLiteral("ABC"));
        EXPECT_EQ(datatest::readAll(t.filePath()), before);
        failWrites = false;
        t.post();
        EXPECT_EQ(t.recCount(), 1u);
    }
    setFileFactory({});
}

} // namespace
