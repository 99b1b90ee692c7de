// The main window and the catalogue dialogs on small screens: nothing cut, nothing outside the window.
#include "app/NorvataMain.h"
#include "app/appcontext.h"
#include "app/application.h"
#include "app/document.h"
#include "app/widgets/datagridview.h"
#include "app/widgets/fieldgrid.h"
#include "catalog/frmkontrah.h"
#include "catalog/listakontrah.h"
#include "catalog/towary.h"
#include "config/konfig.h"
#include "config/settings.h"
#include "data/datamodule.h"
#include "data/memtable.h"
#include "data/table.h"
#include "support/datadir.h"
#include "support/scriptedprompt.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Whether `w` shows whole: at least the size its text needs, and inside `frame` (the part of the
// window it is seen through).
// With `scrolls`, the frame scrolls up and down and only its width counts.
::testing::AssertionResult shownWhole(const QWidget *w, const QWidget *frame, bool scrolls = false)
{
    const QRect r(w->mapTo(frame->window(), QPoint(0, 0)), w->size());
    QRect visible(frame->mapTo(frame->window(), QPoint(0, 0)), frame->size());
    if (scrolls)
        visible.setTop(r.top()), visible.setHeight(r.height());
    const QSize needed = qobject_cast<const QLabel *>(w) ? w->sizeHint() : w->minimumSizeHint();
    const QString name =
        w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName();
    QString text;
    if (const auto *label = qobject_cast<const QLabel *>(w))
        text = label->text();
    else if (const auto *button = qobject_cast<const QAbstractButton *>(w))
        text = button->text();
    if (!visible.contains(r))
        return ::testing::AssertionFailure()
               << name.toStdString() << " \"" << text.toStdString() << "\" at " << r.x() << "," << r.y() << " "
               << r.width() << "x" << r.height() << " outside " << visible.width() << "x" << visible.height();
    if (w->width() < needed.width() || w->height() < needed.height())
        return ::testing::AssertionFailure()
               << name.toStdString() << " \"" << text.toStdString() << "\" is " << w->width() << "x" << w->height()
               << ", needs " << needed.width() << "x" << needed.height();
    return ::testing::AssertionSuccess();
}

// Every control the user reads or types in, inside `root`.
QList<QWidget *> controls(QWidget *root)
{
    QList<QWidget *> out;
    for (QWidget *w : root->findChildren<QWidget *>()) {
        // Parts of a control (the button inside an edit, the edit inside a spin box) go with it.
        if (!w->isVisibleTo(root->window()) || w->objectName().startsWith(u"qt_") ||
            qobject_cast<QLineEdit *>(w->parentWidget()))
            continue;
        if (qobject_cast<QLabel *>(w) || qobject_cast<QAbstractButton *>(w) || qobject_cast<QComboBox *>(w) ||
            qobject_cast<QAbstractSpinBox *>(w) ||
            (qobject_cast<QLineEdit *>(w) && !qobject_cast<QComboBox *>(w->parentWidget()) &&
             !qobject_cast<QAbstractSpinBox *>(w->parentWidget())))
            out << w;
    }
    return out;
}

class SmallScreenTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    ScriptedPrompt prompt;
    std::unique_ptr<AppContext> ctx;
    std::unique_ptr<TfrmMain> window;

    SmallScreenTest()
    {
        NorvataApplication::setErrorReporter([](const QString &m) { ADD_FAILURE() << m.toStdString(); });
    }
    void open(const QSize &size)
    {
        if (!ctx) {
            ASSERT_TRUE(installDictionary(dir.path()));
        }
        Settings(dir.filePath(u"norvata.ini"_qs)).writeInteger(u"frmMain"_qs, u"PELNYEKRAN"_qs, 0);
        ctx = std::make_unique<AppContext>(dir.path(), prompt);
        window = std::make_unique<TfrmMain>(*ctx, QStringList{});
        QSignalSpy ready(window.get(), &TfrmMain::firstShowDone);
        window->show();
        ASSERT_TRUE(ready.wait(5000));
        window->resize(size);
        QTest::qWait(50); // the header settles on its columns
        QCoreApplication::processEvents();
    }
    void close()
    {
        window->close();
        window.reset();
        ctx.reset();
    }
    template <typename T> T *child(const char *name) const { return window->findChild<T *>(QString::fromLatin1(name)); }
};

TEST_F(SmallScreenTest, NoLabelOrFieldIsCutAtTheSmallestSizes)
{
    struct Case {
        QSize size;
        bool secondDate;
        const char *format;
        int columns; // of the header's fields
    };
    const Case cases[] = {
        {{740, 400}, false, "yyyy-MM-dd", 2},
        {{740, 400}, true, "yyyy-MM-dd", 2},
        {{800, 600}, true, "dd MMMM yyyy", 2},
        {{740, 400}, true, "dd MMMM yyyy", 1}, // the widest dates: one column, and the header scrolls
        {{1366, 768}, true, "yyyy-MM-dd", 3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::Message() << c.size.width() << "x" << c.size.height() << " " << c.format);
        {
            Settings settings(dir.filePath(u"norvata.ini"_qs));
            settings.writeInteger(u"frmMain"_qs, u"DATASPRZEDAZY2"_qs, c.secondDate ? 1 : 0);
            settings.writeString(u"frmMain"_qs, u"FormatDaty"_qs, QString::fromLatin1(c.format));
        }
        open(c.size);
        ASSERT_EQ(window->size(), c.size); // no minimum larger than the screen
        auto *area = window->findChild<FieldGridArea *>();
        ASSERT_NE(area, nullptr);
        EXPECT_EQ(area->fields()->columns(), c.columns);
        for (QWidget *w : controls(area->fields()))
            EXPECT_TRUE(shownWhole(w, area->viewport(), c.columns == 1));
        // The header scrolls rather than squeezing; with room for it, it shows whole.
        if (c.columns > 1) {
            EXPECT_FALSE(area->verticalScrollBar()->isVisible());
        }
        EXPECT_FALSE(area->horizontalScrollBar()->isVisible());
        for (const char *name :
             {"btnPozycjaDodaj", "btnUsun", "btnZapisRejestr", "LbSpeedButton2", "lbWartosc", "btnNowy", "btnKonfig",
              "btnRejestr", "btnArchiwumWydrukow", "LbSpeedButton1", "lblObliczenia"})
            EXPECT_TRUE(shownWhole(child<QWidget>(name), window.get()));
        // Some lines of the document stay in sight.
        EXPECT_GE(child<QWidget>("grPozycje")->height(), 4 * 20);
        close();
    }
}

TEST_F(SmallScreenTest, MaximisedTheNameColumnTakesTheSpareWidth)
{
    open(QSize(1366, 768));
    auto *grid = child<DataGridView>("grPozycje");
    const int name = grid->columnOf(u"NAZWA");
    const QHeaderView *h = grid->horizontalHeader();
    EXPECT_GT(h->sectionSize(name), 250);
    EXPECT_EQ(h->length(), grid->viewport()->width()); // the columns fill the grid, no more
    window->resize(740, 400);
    QTest::qWait(50);
    EXPECT_EQ(h->sectionSize(name), 250); // back to its own width; the grid scrolls sideways
    // The layout file keeps the column's own width, not the window's.
    window->resize(1366, 768);
    QTest::qWait(50);
    EXPECT_EQ(grid->columnLayout().first().width, 250);
}

TEST_F(SmallScreenTest, APlacementKeptOnALargerScreenIsFittedToThisOne)
{
    ASSERT_TRUE(installDictionary(dir.path()));
    {
        Settings settings(dir.filePath(u"norvata.ini"_qs));
        settings.writeInteger(u"frmMain"_qs, u"PELNYEKRAN"_qs, 0);
        for (const char *section : {"frmMain", "kontrah"}) {
            const QString s = QString::fromLatin1(section);
            settings.writeInteger(s, u"Left"_qs, 100);
            settings.writeInteger(s, u"Top"_qs, 50);
            settings.writeInteger(s, u"Width"_qs, 2400);
            settings.writeInteger(s, u"Height"_qs, 1600);
        }
    }
    ctx = std::make_unique<AppContext>(dir.path(), prompt);
    window = std::make_unique<TfrmMain>(*ctx, QStringList{});
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    const QRect placed = window->frameGeometry();
    EXPECT_TRUE(screen.contains(placed)) << placed.x() << "," << placed.y() << " " << placed.width() << "x"
                                         << placed.height();
    TfrmListaKontrah list(*ctx, window.get());
    EXPECT_TRUE(screen.contains(list.frameGeometry())) << list.width() << "x" << list.height();
}

TEST_F(SmallScreenTest, CatalogueDialogsFitTheSmallestScreen)
{
    open(QSize(740, 400));
    data::Table &customers = ctx->dm().tbKontrah;
    customers.append();
    Tkontrah customer(*ctx, customers, window.get());
    customer.show();
    QCoreApplication::processEvents();
    EXPECT_LE(customer.width(), 740);
    EXPECT_LE(customer.height(), 400 - 30); // room for a title bar
    // A firm's full name shows: at least 60 characters of it.
    auto *name = static_cast<QLineEdit *>(customer.control(u"NAZWA"_qs));
    EXPECT_GE(name->width(), name->fontMetrics().averageCharWidth() * 60);
    for (QWidget *w : controls(&customer))
        EXPECT_TRUE(shownWhole(w, &customer));
    customer.reject();
    customers.cancel();

    // The configuration dialog, with its fixed border, fits too; "Zapisz" is reached before "Anuluj".
    TfrmKonfig konfig(*ctx, window.get());
    konfig.show();
    QCoreApplication::processEvents();
    EXPECT_LE(konfig.width(), 740);
    EXPECT_LE(konfig.height(), 400 - 30);
    auto *zapisz = konfig.findChild<QPushButton *>(u"btnZapisz"_qs);
    ASSERT_NE(zapisz, nullptr);
    EXPECT_EQ(zapisz->nextInFocusChain(), konfig.findChild<QPushButton *>(u"btnAnuluj"_qs));
    konfig.reject();

    ctx->document().addLine();
    TfrmTowary line(*ctx, window.get());
    line.show();
    QCoreApplication::processEvents();
    EXPECT_LE(line.width(), 740);
    EXPECT_LE(line.height(), 400 - 30);
    for (QWidget *w : controls(&line))
        EXPECT_TRUE(shownWhole(w, &line));
    line.reject();
    ctx->document().tbPozycje().cancel();
}

} // namespace
