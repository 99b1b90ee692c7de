#include "app/widgets/datagridview.h"
#include "app/widgets/tablemodel.h"
#include "config/columnlayout.h"
#include "data/engine.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class TableModelTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    data::Engine engine{u"norvata"_qs, dir.path()};
    data::Table table{engine, u"KONTRAH"_qs};

    void SetUp() override
    {
        ASSERT_TRUE(data::createTable(dir.filePath(u"KONTRAH.dbf"_qs),
                                      {{u"SKROT"_qs, 'C', 20, 0}, {u"SALDO"_qs, 'N', 10, 2}, {u"DATA"_qs, 'D', 8, 0}}));
        table.open();
        for (const char16_t *name : {u"ALFA", u"BETA", u"GAMMA"}) {
            table.append();
            table.field(u"SKROT"_qs).setString(QString::fromUtf16(name));
            table.field(u"SALDO"_qs).setString(u"12.5"_qs);
            table.field(u"DATA"_qs).setDate(QDate(2018, 2, 13));
            table.post();
        }
    }
};

TEST_F(TableModelTest, RowsAreTheVisibleRecordsAndTheCursorIsTheCurrentRow)
{
    TableModel model(table);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Warning);
    model.setColumns({{u"SKROT"_qs, u"Skrót"_qs, 80, true}, {u"SALDO"_qs, {}, 60, true}, {u"DATA"_qs, {}, 60, true},
                      {u"BRAK"_qs, {}, 60, true}});
    ASSERT_EQ(model.columnCount(), 3); // a field the table lacks is skipped
    ASSERT_EQ(model.rowCount(), 3);
    EXPECT_EQ(model.headerData(0, Qt::Horizontal).toString(), u"Skrót"_qs);
    EXPECT_EQ(model.headerData(1, Qt::Horizontal, DataGridView::FieldRole).toString(), u"SALDO"_qs);
    EXPECT_EQ(model.index(1, 1).data().toString(), u"12,50"_qs);
    EXPECT_EQ(model.index(1, 2).data().toString(), u"2018-02-13"_qs);

    // Painting reads through its own handle: the table stays where it stands.
    table.first();
    EXPECT_EQ(model.index(2, 0).data().toString(), u"GAMMA"_qs);
    EXPECT_EQ(table.recNo(), 1u);

    ASSERT_TRUE(model.setCurrentRow(2));
    EXPECT_EQ(table.field(u"SKROT"_qs).asString(), u"GAMMA"_qs);
    EXPECT_EQ(model.currentRow(), 2);
}

TEST_F(TableModelTest, FollowsChangesMadeThroughAnyHandle)
{
    TableModel model(table);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Warning);
    model.setColumns({{u"SKROT"_qs, {}, 80, true}});
    data::Table other(engine, u"KONTRAH"_qs);
    other.open();
    other.goTo(2);
    other.edit();
    other.field(u"SKROT"_qs).setString(u"BETA 2"_qs);
    other.post();
    EXPECT_EQ(model.index(1, 0).data().toString(), u"BETA 2"_qs);
    other.deleteRecord();
    EXPECT_EQ(model.rowCount(), 2);
    other.append();
    other.field(u"SKROT"_qs).setString(u"DELTA"_qs);
    other.post();
    EXPECT_EQ(model.rowCount(), 3);
    EXPECT_EQ(model.index(2, 0).data().toString(), u"DELTA"_qs);
}

} // namespace
