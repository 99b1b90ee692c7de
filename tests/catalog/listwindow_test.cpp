/*
 * Exercises the shared catalogue list window through CountingList, a subclass whose add, edit and
 * delete commands only count their calls, over a KONTRAH table seeded with ALFA, BETA and GAMMA.
 * Each test builds the window with makeList and drives it with runModal, whose script runs while
 * the dialog is open; checks after run see what the window left at close. The tests cover four
 * things: soft seek on only while the window is open, keys and Alt letters reaching the commands,
 * movement stopping at the ends with the grid following, and the column layout saved to lista.cfg
 * at close and restored on creation.
 */
#include "support/modal.h"
#include "app/appcontext.h"
#include "app/widgets/datagridview.h"
#include "catalog/listwindow.h"
#include "config/columnlayout.h"
#include "config/settings.h"
#include "data/datamodule.h"
#include "support/appfixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// The smallest list: the commands only count what they were asked.
class CountingList : public CatalogListWindow {
public:
    using CatalogListWindow::CatalogListWindow;
    using CatalogListWindow::moveBy;
    // Counters read by the tests after or during the modal run; each override only increments one.
    int added = 0, edited = 0, removed = 0;

protected:
    void btnDodajClick() override { ++added; }
    void btnPoprawClick() override { ++edited; }
    void btnUsunClick() override { ++removed; }
};

class ListWindowTest : public AppFixture {
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        // Appends three records to the data module's table, the same table the list window
        // browses.
        data::Table &t = table();
        for (const char16_t *name : {u"ALFA", u"BETA", u"GAMMA"}) {
            t.append();
            t.field(u"SKROT"_qs).setString(QString::fromUtf16(name));
            t.post();
        }
    }
    data::Table &table() { return ctx->dm().tbKontrah; }
    // The options carry the title, a name, the layout file lista.cfg (read back by the layout
    // test), and two columns: SKROT captioned Skrót at width 120, and NIP with no caption at width
    // 90.
    std::unique_ptr<CountingList> makeList()
    {
        return std::make_unique<CountingList>(
            *ctx, table(),
            CatalogListWindow::Options{u"Lista"_qs,
                                       u"lista"_qs,
                                       u"lista.cfg"_qs,
                                       {{u"SKROT"_qs, u"Skrót"_qs, 120, true}, {u"NIP"_qs, {}, 90, true}},
                                       {}});
    }
    template <typename W> int run(W &window, const std::function<void()> &script) { return runModal(window, script); }
    // Past the last record the result is an empty string, which the tests treat as no current
    // record.
    QString current() { return table().eof() ? QString() : table().field(u"SKROT"_qs).asString(); }
};

TEST_F(ListWindowTest, SoftSeekIsOnWhileOpenAndOffAfterwardsWhateverItWasBefore)
{
    // Both starting values are tried, so the test shows the window switches soft seek off at close
    // rather than restoring the earlier value.
    for (const bool before : {true, false}) {
        ctx->dm().ApolloDB1.setSoftSeek(before);
        auto list = makeList();
        bool whileOpen = false;
        run(*list, [&] { whileOpen = ctx->dm().ApolloDB1.softSeek(); });
        EXPECT_TRUE(whileOpen);
        EXPECT_FALSE(ctx->dm().ApolloDB1.softSeek()) << "before: " << before;
    }
}

TEST_F(ListWindowTest, KeysReachTheCommandsBeforeTheFocusedControl)
{
    struct Case {
        Qt::Key key;
        int result;
        int added;
    };
    // Return and Enter accept, Escape rejects, and Insert only runs the add command without
    // accepting the dialog.
    const Case cases[] = {
        {Qt::Key_Return, QDialog::Accepted, 0},
        {Qt::Key_Enter, QDialog::Accepted, 0},
        {Qt::Key_Escape, QDialog::Rejected, 0},
        {Qt::Key_Insert, QDialog::Rejected, 1},
    };
    for (const Case &c : cases) {
        auto list = makeList();
        const int result = run(*list, [&] {
            // Focus starts in the search box, so these keys show the window handles them before
            // the line edit can.
            ASSERT_TRUE(list->searchBox()->hasFocus());
            QTest::keyClick(list->searchBox(), c.key);
        });
        EXPECT_EQ(result, c.result) << c.key;
        EXPECT_EQ(list->added, c.added) << c.key;
    }
}

TEST_F(ListWindowTest, EveryButtonHasItsAltLetter)
{
    auto list = makeList();
    const int result = run(*list, [&] {
        for (Qt::Key letter : {Qt::Key_D, Qt::Key_P, Qt::Key_U})
            QTest::keyClick(list->searchBox(), letter, Qt::AltModifier);
        // qWaitFor keeps the event loop running until the three counters add up to 3.
        EXPECT_TRUE(QTest::qWaitFor([&] { return list->added + list->edited + list->removed == 3; }));
        EXPECT_EQ(list->searchBox()->text(), QString()); // the letters went to the buttons, not the box
        // Alt+W closes the window with Accepted, as the result checked after the run shows.
        QTest::keyClick(list->searchBox(), Qt::Key_W, Qt::AltModifier);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !list->isVisible(); }));
    });
    EXPECT_EQ(result, QDialog::Accepted);
    EXPECT_EQ(std::tuple(list->added, list->edited, list->removed), std::tuple(1, 1, 1));
}

TEST_F(ListWindowTest, MovingStopsAtTheEndsAndTheGridFollows)
{
    auto list = makeList();
    table().first();
    QStringList seen;
    run(*list, [&] {
        // From ALFA: +1 goes to BETA, +1 to GAMMA, +1 stays on GAMMA as the last record, and -1
        // goes back to BETA; each step also checks the grid row.
        for (int step : {1, 1, 1, -1}) {
            list->moveBy(step);
            seen << current() + u':' + QString::number(list->grid()->currentIndex().row());
        }
    });
    EXPECT_EQ(seen, (QStringList{u"BETA:1"_qs, u"GAMMA:2"_qs, u"GAMMA:2"_qs, u"BETA:1"_qs}));
}

TEST_F(ListWindowTest, ColumnLayoutIsSavedAtCloseAndComesBackAtCreation)
{
    {
        auto list = makeList();
        run(*list, [&] {
            // The title corner opens the column chooser.
            QString chooser;
            // The chooser is modal and blocks mouseClick until closed, so the timer is queued
            // first and fires inside the chooser's event loop to record its title and close it.
            QTimer::singleShot(0, [&] {
                if (QWidget *modal = QApplication::activeModalWidget()) {
                    chooser = modal->windowTitle();
                    modal->close();
                }
            });
            // The first QAbstractButton child of the grid is the title corner clicked here.
            QTest::mouseClick(list->grid()->findChild<QAbstractButton *>(), Qt::LeftButton);
            EXPECT_EQ(chooser, u"Wybierz kolumny"_qs);
            // Moving logical section 1 to the front puts NIP first; resizing logical 0 then sets
            // SKROT, now second, to 77, which is why saved entry 1 carries width 77.
            list->grid()->horizontalHeader()->moveSection(1, 0);
            list->grid()->horizontalHeader()->resizeSection(0, 77);
        });
    }
    const auto saved = loadColumnLayout(dir.filePath(u"lista.cfg"_qs));
    ASSERT_TRUE(saved.has_value());
    ASSERT_EQ(saved->size(), 2);
    EXPECT_EQ(saved->at(0).field, u"NIP"_qs);
    EXPECT_EQ(saved->at(1).width, 77);

    auto again = makeList();
    // A new window over the same layout file starts with exactly the saved order and widths.
    EXPECT_EQ(again->grid()->columnLayout(), *saved);
}

} // namespace
