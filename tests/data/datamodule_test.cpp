#include "data/datamodule.h"
#include "data/dictionary.h"
#include "data/FieldByNamHack.h"
#include "datatestutil.h"
#include "support/datadir.h"
#include "support/scriptedprompt.h"

#include "core/money.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using data::DictionaryRow;

namespace {

const std::vector<DictionaryRow> kKontrah{{u"KONTRAH"_qs, u"SKROT"_qs, 'C', 40, 0},
                                          {u"KONTRAH"_qs, u"NAZWA"_qs, 'C', 200, 0},
                                          {u"KONTRAH"_qs, u"DOKDATAW"_qs, 'D', 8, 0},
                                          {u"KONTRAH"_qs, u"UWAGI"_qs, 'C', 60, 0},
                                          {u"KONTRAH"_qs, u"NOTATKA"_qs, 'M', 10, 0}};

class DataModuleTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    ScriptedPrompt prompt;
    QStringList actions;

    void dictionary(const std::vector<DictionaryRow> &rows)
    {
        data::writeDictionary(dir.filePath(u"PLIKI.dbf"_qs), rows);
    }
    std::unique_ptr<TDM> module()
    {
        auto dm = std::make_unique<TDM>(dir.path(), prompt);
        dm->onAction = [this](const QString &a) { actions << a; };
        return dm;
    }
    // Opens KONTRAH through the check, adds customers (one deleted), closes.
    void seedCustomers()
    {
        dictionary(kKontrah);
        auto dm = module();
        dm->tbKontrah.open();
        const struct {
            const char16_t *skrot, *nazwa;
            QDate date;
            const char *memo;
        } rows[] = {{u"ABC", u"Firma ABC sp. z o.o.", QDate(2001, 2, 3), "notatka o ABC"},
                    {u"ŁÓDŹ", u"Zakład Łódź", QDate(), ""},
                    {u"USUNIĘTY", u"Do usunięcia", QDate(), ""}};
        for (const auto &r : rows) {
            dm->tbKontrah.append();
            dm->tbKontrah.field(u"SKROT"_qs).setString(QString::fromUtf16(r.skrot));
            dm->tbKontrah.field(u"NAZWA"_qs).setString(QString::fromUtf16(r.nazwa));
            dm->tbKontrah.field(u"DOKDATAW"_qs).setDate(r.date);
            dm->tbKontrah.field(u"UWAGI"_qs).setString(u"12abc"_qs);
            if (*r.memo)
                dm->tbKontrah.putBlob(u"NOTATKA"_qs, QByteArray(r.memo));
            dm->tbKontrah.post();
        }
        dm->tbKontrah.deleteRecord();
        dm->tbKontrah.close();
    }
    QStringList customers(TDM &dm)
    {
        QStringList out;
        for (dm.tbKontrah.first(); !dm.tbKontrah.eof(); dm.tbKontrah.next())
            out << dm.tbKontrah.field(u"SKROT"_qs).asString();
        return out;
    }
};

TEST_F(DataModuleTest, AMissingTableIsCreatedWithEveryDictionaryField)
{
    dictionary(kKontrah);
    auto dm = module();
    dm->tbKontrah.open();
    EXPECT_EQ(dm->tbKontrah.fieldCount(), 5);
    EXPECT_EQ(dm->tbKontrah.fieldWidth(u"NAZWA"_qs), 200);
    EXPECT_EQ(dm->tbKontrah.fieldType(u"NOTATKA"_qs), 'M');
    EXPECT_TRUE(QFile::exists(dir.filePath(u"KONTRAH.dbf"_qs)));
    EXPECT_TRUE(QFile::exists(dir.filePath(u"KONTRAH.fpt"_qs)));
    EXPECT_TRUE(prompt.shown.isEmpty());
    EXPECT_EQ(actions, QStringList{u"KONTRAH: utworzono tabelę"_qs});
}

TEST_F(DataModuleTest, AnAddedFieldRebuildsTheTableKeepingEveryLiveRecord)
{
    seedCustomers();
    auto rows = kKontrah;
    rows.push_back({u"KONTRAH"_qs, u"EMAIL"_qs, 'C', 80, 0});
    dictionary(rows);
    auto dm = module();
    dm->tbKontrah.open();
    EXPECT_EQ(customers(*dm), (QStringList{u"ABC"_qs, u"ŁÓDŹ"_qs})); // the deleted one stays behind
    dm->tbKontrah.first();
    EXPECT_EQ(dm->tbKontrah.field(u"NAZWA"_qs).asString(), u"Firma ABC sp. z o.o."_qs);
    EXPECT_EQ(dm->tbKontrah.field(u"DOKDATAW"_qs).asDate(), QDate(2001, 2, 3));
    EXPECT_EQ(dm->tbKontrah.blob(u"NOTATKA"_qs), QByteArray("notatka o ABC"));
    EXPECT_TRUE(dm->tbKontrah.field(u"EMAIL"_qs).isNull());
    dm->tbKontrah.next();
    EXPECT_FALSE(dm->tbKontrah.field(u"DOKDATAW"_qs).asDate().isValid()); // empty dates stay empty
    EXPECT_TRUE(prompt.shown.isEmpty());
    EXPECT_TRUE(actions.contains(u"KONTRAH: przebudowano tabelę, przeniesiono rekordów: 2"_qs));

    // The previous file stays beside the new one, deleted record and all.
    TDM other(dir.path(), prompt);
    other.tblTemp2.setTableName(dir.filePath(u"KONTRAH_old.dbf"_qs));
    other.ApolloDB1.setDeleted(false);
    other.tblTemp2.open();
    EXPECT_EQ(other.tblTemp2.queryRecCount(), 3u);
    EXPECT_EQ(other.tblTemp2.fieldNum(u"EMAIL"_qs), 0);
    EXPECT_TRUE(QFile::exists(dir.filePath(u"KONTRAH_old.fpt"_qs)));
}

TEST_F(DataModuleTest, OnlyAMissingFieldOrAWidthChangeRebuilds)
{
    struct Case {
        const char *what;
        std::function<void(std::vector<DictionaryRow> &)> change;
        bool rebuilds;
    };
    const Case cases[] = {
        {"width", [](auto &r) { r[1].width = 120; }, true},
        {"type only", [](auto &r) { r[3].type = 'N'; }, false},
        {"decimals only", [](auto &r) { r[3].decimals = 2; }, false},
        {"dropped field", [](auto &r) { r.erase(r.begin() + 3); }, false},
        {"unchanged", [](auto &) {}, false},
    };
    for (const Case &c : cases) {
        QDir(dir.path()).removeRecursively();
        QDir().mkpath(dir.path());
        actions.clear();
        seedCustomers();
        auto rows = kKontrah;
        c.change(rows);
        dictionary(rows);
        actions.clear();
        auto dm = module();
        dm->tbKontrah.open();
        EXPECT_EQ(QFile::exists(dir.filePath(u"KONTRAH_old.dbf"_qs)), c.rebuilds) << c.what;
        EXPECT_EQ(customers(*dm).size(), 2) << c.what;
    }
}

TEST_F(DataModuleTest, ValuesThatCannotBeCarriedAreBlankedAndReportedOnce)
{
    seedCustomers();
    auto rows = kKontrah;
    rows[3] = {u"KONTRAH"_qs, u"UWAGI"_qs, 'N', 10, 2}; // text "12abc" cannot become a number
    rows[1].width = 10;                                  // and long names no longer fit
    dictionary(rows);
    auto dm = module();
    dm->tbKontrah.open();
    EXPECT_EQ(customers(*dm).size(), 2);
    dm->tbKontrah.first();
    EXPECT_TRUE(dm->tbKontrah.field(u"UWAGI"_qs).isNull());
    EXPECT_EQ(dm->tbKontrah.field(u"NAZWA"_qs).asString(), u"Firma ABC"_qs);
    ASSERT_EQ(prompt.shown.size(), 1);
    EXPECT_TRUE(prompt.shown[0].text.contains(u"nie udało się przenieść 4 wartości"_qs)) << prompt.shown[0].text.toStdString();
}

TEST_F(DataModuleTest, ANumberTooLargeForTheNewFieldIsCountedNotWrappedAround)
{
    auto rows = kKontrah;
    rows.push_back({u"KONTRAH"_qs, u"LIMIT"_qs, 'N', 20, 0});
    dictionary(rows);
    {
        auto dm = module();
        dm->tbKontrah.open();
        for (const double limit : {1844674407370956.0, 12.0, -1844674407370956.0}) {
            dm->tbKontrah.append();
            dm->tbKontrah.field(u"LIMIT"_qs).setDouble(limit);
            dm->tbKontrah.post();
        }
    }
    rows.back() = {u"KONTRAH"_qs, u"LIMIT"_qs, 'N', 15, 2};
    dictionary(rows);
    auto dm = module();
    dm->tbKontrah.open();
    QStringList limits;
    for (dm->tbKontrah.first(); !dm->tbKontrah.eof(); dm->tbKontrah.next())
        limits << dm->tbKontrah.field(u"LIMIT"_qs).asString();
    EXPECT_EQ(limits, (QStringList{QString(), u"12.00"_qs, QString()}));
    ASSERT_EQ(prompt.shown.size(), 1);
    EXPECT_TRUE(prompt.shown[0].text.contains(u"nie udało się przenieść 2 wartości"_qs))
        << prompt.shown[0].text.toStdString();
}

TEST_F(DataModuleTest, ASecondRebuildOverwritesTheOldCopies)
{
    seedCustomers();
    auto rows = kKontrah;
    rows[1].width = 150;
    dictionary(rows);
    module()->tbKontrah.open();
    rows[1].width = 100;
    dictionary(rows);
    {
        auto dm = module();
        dm->tbKontrah.open();
        EXPECT_EQ(dm->tbKontrah.fieldWidth(u"NAZWA"_qs), 100);
    }
    TDM other(dir.path(), prompt);
    other.tblTemp2.setTableName(dir.filePath(u"KONTRAH_old.dbf"_qs));
    other.tblTemp2.open();
    EXPECT_EQ(other.tblTemp2.fieldWidth(u"NAZWA"_qs), 150);
}

TEST_F(DataModuleTest, AFailedBackupCopyLeavesTheTableAsItWas)
{
    seedCustomers();
    QDir().mkpath(dir.filePath(u"KONTRAH_old.dbf/blocker"_qs)); // a folder where the copy must go
    auto rows = kKontrah;
    rows.push_back({u"KONTRAH"_qs, u"EMAIL"_qs, 'C', 80, 0});
    dictionary(rows);
    auto dm = module();
    dm->tbKontrah.open();
    EXPECT_EQ(customers(*dm).size(), 2);
    EXPECT_EQ(dm->tbKontrah.fieldNum(u"EMAIL"_qs), 0);
    ASSERT_EQ(prompt.shown.size(), 1);
    EXPECT_TRUE(prompt.shown[0].text.startsWith(u"Nie mogę zrobić kopii pliku KONTRAH.dbf"_qs));
}

TEST_F(DataModuleTest, OpeningReportsEachFailureAndGoesOn)
{
    dictionary(kKontrah); // only KONTRAH in the dictionary: the other tables cannot be created
    auto dm = module();
    EXPECT_FALSE(dm->openTables());
    EXPECT_TRUE(dm->tbKontrah.isOpen());
    EXPECT_FALSE(dm->tbTowary.isOpen());
    EXPECT_TRUE(prompt.texts().contains(u"CreateNew"_qs));
    EXPECT_EQ(prompt.shown.first().caption, u"BŁĄD"_qs);
}

TEST_F(DataModuleTest, FieldLookupIgnoresCaseAndNamesTheComponent)
{
    dictionary(kKontrah);
    auto dm = module();
    dm->tbKontrah.open();
    const IFieldList list = CreateFieldList(dm->tbKontrah, u"tbKontrah"_qs);
    EXPECT_EQ(list->Find(u"skrot"_qs).name(), u"SKROT"_qs);
    EXPECT_FALSE(list->Find(u"BRAK"_qs).isValid());
    try {
        list->Get(u"Brak"_qs);
        FAIL() << "no error for an absent field";
    } catch (const data::EngineError &e) {
        EXPECT_EQ(e.message(), u"tbKontrah: nie ma pola 'Brak'"_qs);
    }
}

} // namespace

namespace {

class IndexStepTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    ScriptedPrompt prompt;
    QStringList actions;

    void SetUp() override { ASSERT_TRUE(installDictionary(dir.path())); }
    std::unique_ptr<TDM> start()
    {
        auto dm = std::make_unique<TDM>(dir.path(), prompt);
        dm->onAction = [this](const QString &a) { actions << a; };
        dm->openTables();
        dm->SprawdzIndeksy();
        return dm;
    }
    static QStringList tags(data::Table &t)
    {
        QStringList out;
        for (int i = 1; i <= t.tagCount(); ++i)
            out << t.tagName(i);
        return out;
    }
};

const QStringList kRegisterTags{u"NUMER"_qs,   u"DATA"_qs,  u"DATA_ODWRO"_qs, u"DATAPLAT"_qs,
                                u"KONTRAH"_qs, u"DATAF"_qs, u"DATAS"_qs};

TEST_F(IndexStepTest, AFreshDirectoryGetsEveryTableAndIndexInOneStart)
{
    auto dm = start();
    EXPECT_TRUE(prompt.shown.isEmpty()) << prompt.texts().join(u'|').toStdString();
    for (const QString &file : TDM::indexFiles())
        EXPECT_TRUE(QFile::exists(dir.filePath(file))) << file.toStdString();
    EXPECT_EQ(tags(dm->tbRejestr), kRegisterTags);
    EXPECT_EQ(tags(dm->tbKontrah), (QStringList{u"SKROT"_qs, u"NIP"_qs}));
    EXPECT_EQ(tags(dm->tbTowary), QStringList{u"NAZWA"_qs});
    EXPECT_EQ(tags(dm->tbFakturyPoz), QStringList{u"NUMER"_qs});
    for (data::Table *t : {&dm->tbKontrah, &dm->tbTowary, &dm->tbRejestr, &dm->tbFakturyPoz})
        EXPECT_EQ(t->order(), 1) << t->tableName().toStdString();
    EXPECT_FALSE(dm->tbRejestr.exclusive());

    // The register's second tag lists the newest issue date first.
    for (const auto &[numer, date] : {std::pair{u"0001/2018"_qs, QDate(2018, 1, 5)}, {u"0002/2018"_qs, QDate(2018, 3, 1)}}) {
        dm->tbRejestr.append();
        dm->tbRejestr.field(u"NUMER"_qs).setString(numer);
        dm->tbRejestr.field(u"DATAF"_qs).setDate(date);
        dm->tbRejestr.post();
    }
    dm->tbRejestr.setOrder(u"DATA"_qs);
    dm->tbRejestr.first();
    EXPECT_EQ(dm->tbRejestr.field(u"NUMER"_qs).asString(), u"0002/2018"_qs);

    // Independent readers see what we wrote.
    const QString python = datatest::debianPython();
    if (python.isEmpty())
        GTEST_SKIP() << "python3-dbf is not installed; independent read skipped";
    dm.reset();
    QString error;
    const QString out = datatest::runPython(
        u"import dbf,sys\nfor f in sys.argv[1:]:\n t=dbf.Table(f); t.open(); print(len(t)); t.close()\n"_qs,
        {dir.filePath(u"REJESTR.dbf"_qs), dir.filePath(u"KONTRAH.dbf"_qs), dir.filePath(u"TOWARY.dbf"_qs),
         dir.filePath(u"POZYCJEFAK.dbf"_qs), dir.filePath(u"WYDRUKIARCH.dbf"_qs)},
        &error);
    EXPECT_EQ(out.split(u'\n', Qt::SkipEmptyParts), (QStringList{u"2"_qs, u"0"_qs, u"0"_qs, u"0"_qs, u"0"_qs}))
        << error.toStdString();
}

TEST_F(IndexStepTest, AnIndexDeletedByHandIsRebuiltAtTheNextStart)
{
    start();
    ASSERT_TRUE(QFile::remove(dir.filePath(u"rejestr.cdx"_qs)));
    actions.clear();
    auto dm = start();
    EXPECT_EQ(actions, QStringList{u"rejestr.cdx: utworzono plik indeksu"_qs});
    EXPECT_EQ(tags(dm->tbRejestr), kRegisterTags);
    EXPECT_TRUE(prompt.shown.isEmpty());
}

TEST_F(IndexStepTest, ADamagedIndexIsReportedAndRebuilt)
{
    {
        auto dm = start();
        dm->tbKontrah.append();
        dm->tbKontrah.field(u"SKROT"_qs).setString(u"ABC"_qs);
        dm->tbKontrah.post();
    }
    QFile cdx(dir.filePath(u"kontrah.cdx"_qs));
    ASSERT_TRUE(cdx.open(QIODevice::ReadWrite));
    cdx.resize(700); // cut in the middle of a page
    cdx.close();
    auto dm = start();
    ASSERT_EQ(prompt.shown.size(), 1);
    EXPECT_TRUE(prompt.shown[0].text.startsWith(u"Uszkodzony plik indeksu"_qs)) << prompt.shown[0].text.toStdString();
    EXPECT_EQ(tags(dm->tbKontrah), (QStringList{u"SKROT"_qs, u"NIP"_qs}));
    EXPECT_TRUE(dm->tbKontrah.seek(u"ABC"_qs));
}

TEST_F(IndexStepTest, ATableHeldByAnotherProgramIsReported)
{
    start();
    ASSERT_TRUE(QFile::remove(dir.filePath(u"kontrah.cdx"_qs)));
    datatest::OtherProgram other(dir.filePath(u"KONTRAH.dbf"_qs), u"shared"_qs);
    ASSERT_EQ(other.answer(), u"READY"_qs);
    auto dm = start();
    ASSERT_EQ(prompt.shown.size(), 1);
    EXPECT_EQ(prompt.shown[0].text, u"Nie mogę otworzyć pliku (ktoś go używa?)"_qs);
    EXPECT_EQ(prompt.shown[0].caption, u"Błąd! (kontrah.cdx)"_qs);
    EXPECT_TRUE(dm->tbKontrah.isOpen()); // shared use goes on without the index
    EXPECT_FALSE(dm->tbKontrah.exclusive());
}

TEST_F(IndexStepTest, RebuildOnRequestRecreatesAllFourAndReopens)
{
    auto dm = start();
    actions.clear();
    dm->OdtworzIndeksy();
    EXPECT_EQ(actions.size(), 4);
    for (data::Table *t : {&dm->tbKontrah, &dm->tbTowary, &dm->tbRejestr, &dm->tbFakturyPoz, &dm->tbWydrukiArch})
        EXPECT_TRUE(t->isOpen()) << t->tableName().toStdString();
    EXPECT_EQ(dm->tbRejestr.order(), 1);
}

} // namespace
