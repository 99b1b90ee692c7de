/*
 * Tests TfrmRejestr, the register browser window, and the windows it opens: the report and JPK
 * export dialogs, the TfrmRozliczenie settlement dialog, the TfrmWyszukiwarka search window and
 * the register print preview. BrowserTest's SetUp saves three documents, marks B/2012 settled and
 * flags the editor's document as saved so that loading one asks nothing. child finds widgets by
 * object name, rows reads the grid's first column and footer reads a footer label. Modal windows
 * are driven either by runModal with a callback or by QTimer::singleShot(0) callbacks, which run
 * once the modal event loop has started.
 */
#include "app/NorvataMain.h"
#include "app/application.h"
#include "config/settings.h"
#include "data/datamodule.h"
#include "data/engineerror.h"
#include "data/fileio.h"
#include "register/Wyszukiwarka.h"
#include "register/fRozliczenie.h"
#include "register/registerview.h"
#include "register/rejestr.h"
#include "print/wydruk.h"
#include "report/engine.h"
#include "support/modal.h"
#include "support/registerfixture.h"

#include <QFile>
#include <QFileInfo>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolButton>

// Lets gtest print QString values as quoted text in failure messages.
void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

class BrowserTest : public RegisterFixture {
protected:
    void SetUp() override
    {
        RegisterFixture::SetUp();
        // Any error the application reports becomes a test failure instead of a dialog that would
        // block the test.
        NorvataApplication::setErrorReporter([](const QString &m) { ADD_FAILURE() << m.toStdString(); });
        // Three documents of 2012 and 2013; the middle one settled, the newest in net mode.
        const struct {
            const char16_t *numer;
            QDate issued;
            const char *value;
            bool brutto;
        } docs[] = {{u"A/2012", QDate(2012, 3, 1), "100.00", true},
                    {u"B/2012", QDate(2012, 12, 31), "200.00", true},
                    {u"C/2013", QDate(2013, 1, 5), "400.00", false}};
        for (const auto &d : docs) {
            // Every line is rate "0" with quantity 2, so net equals gross and values double: A
            // 200, B 400 and C 800, 1400 in all, with a quantity sum of 6.
            document(QString::fromUtf16(d.numer), d.brutto, {{"Towar", "0", "2", d.value}});
            header().setDataFaktury(d.issued);
            header().setDataSprzedazy(d.issued);
            ASSERT_TRUE(save());
        }
        rejestr().setOrder(1);
        ASSERT_TRUE(rejestr().seek(u"B/2012"_qs.leftJustified(40)));
        rejestr().edit();
        rejestr().field(u"ROZLICZ"_qs).setBool(true);
        rejestr().post();
        // With the editor's document marked saved, loading one from the browser asks no question.
        doc().setZapisany(true);
    }
    template <typename T> static T *child(QWidget *w, const char *name)
    {
        // A missing object records a non-fatal failure naming it, and null is returned.
        T *c = w->findChild<T *>(QString::fromLatin1(name));
        EXPECT_NE(c, nullptr) << name;
        return c;
    }
    // Column 0 is the Numer column, so this lists the document numbers in grid order.
    static QStringList rows(QTableView *grid)
    {
        QStringList out;
        for (int r = 0; r < grid->model()->rowCount(); ++r)
            out << grid->model()->index(r, 0).data().toString();
        return out;
    }
    static QString footer(QWidget *w, const char *field)
    {
        // Footer labels are named "sum" plus the field name; trimming drops the leading space that
        // positive amounts carry.
        return child<QLabel>(w, (std::string("sum") + field).c_str())->text().trimmed();
    }
};

TEST_F(BrowserTest, RaportAndEksportJpkOpenTheirDialogs)
{
    TfrmRejestr browser(*ctx);
    QStringList opened;
    // This hook replaces running each dialog. Returning Rejected closes each dialog at once, and
    // only its title is recorded.
    browser.runDialog = [&](QDialog &d) {
        opened << d.windowTitle();
        return int(QDialog::Rejected);
    };
    child<QAction>(&browser, "actRaporty")->trigger();
    child<QAction>(&browser, "actEksportJPK")->trigger();
    EXPECT_EQ(opened, (QStringList{u"Raport sprzedaży"_qs, u"Eksport danych do pliku JPK"_qs}));
}

TEST_F(BrowserTest, OpensNewestFirstWithEveryDocumentAndFiltrujNarrowsTheGrid)
{
    TfrmRejestr browser(*ctx);
    runModal(browser, [&] {
        auto *grid = child<QTableView>(&browser, "grid");
        EXPECT_EQ(child<QComboBox>(&browser, "cbbPorzadek")->currentText(), u"DATA"_qs);
        EXPECT_TRUE(child<QAction>(&browser, "tbxtmWszystkie")->isChecked());
        EXPECT_EQ(rows(grid), (QStringList{u"C/2013"_qs, u"B/2012"_qs, u"A/2012"_qs}));
        EXPECT_EQ(footer(&browser, "WARTOSC"), u"1400,00"_qs);
        EXPECT_EQ(footer(&browser, "SILOSC"), u"6,00"_qs);
        EXPECT_EQ(grid->model()->headerData(0, Qt::Horizontal).toString(), u"Numer"_qs);
        // Counts every column the model offers, not only the ones on screen.
        EXPECT_EQ(grid->model()->columnCount(), 33);

        child<QDateEdit>(&browser, "data1")->setDate(QDate(2012, 1, 1));
        child<QDateEdit>(&browser, "data2")->setDate(QDate(2012, 12, 31));
        // The date pickers take effect only when btnOdswiez is clicked.
        QTest::mouseClick(child<QPushButton>(&browser, "btnOdswiez"), Qt::LeftButton);
        EXPECT_EQ(rows(grid), (QStringList{u"B/2012"_qs, u"A/2012"_qs}));
        EXPECT_EQ(footer(&browser, "WARTOSC"), u"600,00"_qs);
        // The unsettled mode is combined with the 2012 range; B/2012 is settled, so only A/2012
        // stays.
        child<QAction>(&browser, "tbxtmNiezaplacone")->trigger();
        EXPECT_EQ(rows(grid), QStringList{u"A/2012"_qs});
        EXPECT_FALSE(child<QAction>(&browser, "tbxtmWszystkie")->isChecked());

        // Nothing let through: zeros in the footer, nothing to open, delete or settle.
        child<QAction>(&browser, "tbxtmZaplacone")->trigger();
        child<QDateEdit>(&browser, "data1")->setDate(QDate(2013, 1, 1));
        child<QDateEdit>(&browser, "data2")->setDate(QDate(2013, 12, 31));
        QTest::mouseClick(child<QPushButton>(&browser, "btnOdswiez"), Qt::LeftButton);
        EXPECT_EQ(rows(grid), QStringList());
        EXPECT_EQ(footer(&browser, "WARTOSC"), u"0,00"_qs);
        // Every action that needs a current row is disabled on an empty grid.
        for (const char *action : {"actRozlicz", "actUsunRozliczenie", "actOdczyt", "Usunfakture"})
            EXPECT_FALSE(child<QAction>(&browser, action)->isEnabled()) << action;

        // btnFiltrWylacz removes only the date part; the settled mode stays, which leaves B/2012.
        QTest::mouseClick(child<QPushButton>(&browser, "btnFiltrWylacz"), Qt::LeftButton);
        EXPECT_EQ(rows(grid), QStringList{u"B/2012"_qs});
        EXPECT_TRUE(child<QAction>(&browser, "actRozlicz")->isEnabled());

        // The order list: the oldest first.
        auto *order = child<QComboBox>(&browser, "cbbPorzadek");
        child<QAction>(&browser, "tbxtmWszystkie")->trigger();
        order->setCurrentIndex(order->findText(u"DATA_ODWRO"_qs));
        // setCurrentIndex does not emit activated, which Qt sends only on user choice, so the
        // signal is emitted by hand to make the browser reorder.
        order->activated(order->currentIndex());
        EXPECT_EQ(rows(grid), (QStringList{u"A/2012"_qs, u"B/2012"_qs, u"C/2013"_qs}));
        // Escape closes the browser and ends runModal.
        QTest::keyClick(grid, Qt::Key_Escape);
    });
    // Closed: the handle sees every document on tag 1; the order, pickers and layout are kept.
    EXPECT_EQ(rejestr().filter(), QString());
    EXPECT_EQ(rejestr().order(), 1);
    // On closing, the chosen order and the picker dates are written to settings, and rejestr.cfg
    // is written next to the data.
    EXPECT_EQ(ctx->settings().readString(u"frmRejestr"_qs, u"PORZADEK"_qs), u"DATA_ODWRO"_qs);
    EXPECT_EQ(ctx->settings().readString(u"frmRejestr"_qs, u"data1_Date"_qs), u"2013-01-01"_qs);
    EXPECT_TRUE(QFile::exists(ctx->dataFile(u"rejestr.cfg"_qs)));

    TfrmRejestr again(*ctx);
    runModal(again, [&] {
        EXPECT_EQ(rows(child<QTableView>(&again, "grid")), (QStringList{u"A/2012"_qs, u"B/2012"_qs, u"C/2013"_qs}));
        EXPECT_EQ(child<QDateEdit>(&again, "data1")->date(), QDate(2013, 1, 1));
        // The order and dates come back on reopening but the payment mode does not, so all three
        // rows show, oldest first.
        EXPECT_TRUE(child<QAction>(&again, "tbxtmWszystkie")->isChecked()); // no filter comes back
    });
}

TEST_F(BrowserTest, ASettledRowIsGreenAndBoldAndYellowWhenSelected)
{
    TfrmRejestr browser(*ctx);
    runModal(browser, [&] {
        auto *grid = child<QTableView>(&browser, "grid");
        const QAbstractItemModel *m = grid->model();
        // Row 1 in DATA order is B/2012, the settled document; row 0, C/2013, is drawn in the
        // default black, non-bold look.
        EXPECT_EQ(m->index(1, 0).data(Qt::ForegroundRole).value<QColor>(), QColor(0, 128, 0));
        EXPECT_TRUE(m->index(1, 0).data(Qt::FontRole).value<QFont>().bold());
        EXPECT_EQ(m->index(0, 0).data(Qt::ForegroundRole).value<QColor>(), QColor(Qt::black));
        EXPECT_FALSE(m->index(0, 0).data(Qt::FontRole).value<QFont>().bold());

        // The style may shade the selection a little; the colour is what counts.
        auto background = [&](int row, QColor expected) {
            grid->selectRow(row);
            const QRect cell = grid->visualRect(m->index(row, 0));
            // A pixel three rows below the cell's top, at its centre, is sampled; it is compared
            // with a tolerance of 30 per channel.
            const QColor c = grid->viewport()->grab().toImage().pixelColor(cell.center().x(), cell.top() + 3);
            return std::abs(c.red() - expected.red()) < 30 && std::abs(c.green() - expected.green()) < 30 &&
                   std::abs(c.blue() - expected.blue()) < 30;
        };
        // A settled row is yellow when selected, while an unsettled one takes the other colour.
        EXPECT_TRUE(background(1, QColor(255, 255, 0)));
        EXPECT_TRUE(background(0, QColor(234, 200, 81)));
    });
}

TEST_F(BrowserTest, DoubleClickLoadsTheDocumentIntoTheEditorInItsMode)
{
    ctx.reset(); // the main window makes its own application object over the same directory
    ctx = std::make_unique<AppContext>(dir.path(), prompt);
    // Gross mode is switched on so that loading C/2013, a net document, must switch it off.
    ctx->settings().writeFlag(u"frmMain"_qs, u"ObliczeniaBrutto"_qs, true);
    TfrmMain window(*ctx, {});
    QSignalSpy ready(&window, &TfrmMain::firstShowDone);
    window.show();
    // The test waits up to five seconds for the window's first showing before touching its
    // widgets.
    ASSERT_TRUE(ready.wait(5000));
    // A sale date is set here so the test can check that loading a document without one clears it.
    child<QDateEdit>(&window, "eDataSprzedazy2")->setDate(QDate(2020, 5, 5));
    ASSERT_TRUE(ctx->document().ObliczeniaBrutto());

    // This callback runs inside the browser's modal loop, which starts once the click on
    // btnRejestr below is processed; that click blocks until the browser closes.
    QTimer::singleShot(0, [&] {
        auto *browser = qobject_cast<TfrmRejestr *>(QApplication::activeModalWidget());
        ASSERT_NE(browser, nullptr);
        EXPECT_TRUE(QTest::qWaitForWindowActive(browser));
        auto *grid = child<QTableView>(browser, "grid");
        const QRect cell = grid->visualRect(grid->model()->index(0, 0)); // C/2013, net mode
        // A single click selects the row first, then the double click loads it.
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
        // The browser is rejected if it is still open, so that the click on btnRejestr returns.
        if (browser->isVisible())
            browser->reject();
    });
    QTest::mouseClick(child<QToolButton>(&window, "btnRejestr"), Qt::LeftButton);
    EXPECT_EQ(child<QLineEdit>(&window, "eNrFaktury")->text(), u"C/2013"_qs);
    EXPECT_EQ(child<QLineEdit>(&window, "eOdbiorca")->text(), u"KOWALSKI"_qs);
    EXPECT_FALSE(ctx->document().ObliczeniaBrutto());
    EXPECT_EQ(child<QLabel>(&window, "lblObliczenia")->text(), u" Obliczenia od cen netto"_qs);
    EXPECT_EQ(child<QTableView>(&window, "grPozycje")->model()->rowCount(), 1);
    // 2 × 400 at 0% VAT gives 800,00.
    EXPECT_EQ(child<QLabel>(&window, "lbWartosc")->text(), u"800,00 "_qs);
    EXPECT_EQ(child<QDateEdit>(&window, "eDataSprzedazy2")->text().trimmed(), QString()); // none stored
    EXPECT_TRUE(prompt.shown.isEmpty());
}

TEST_F(BrowserTest, SettlementDialogProposesTheRestAndRecordsThePayment)
{
    rejestr().setOrder(1);
    ASSERT_TRUE(rejestr().seek(u"C/2013"_qs.leftJustified(40)));
    // The cursor is on C/2013 before the dialog is built, and the dialog works on the record under
    // the cursor.
    TfrmRozliczenie dialog(*ctx, rejestr());
    EXPECT_EQ(dialog.lblOpis1->text(), u"C/2013::2013-01-05"_qs);
    EXPECT_EQ(dialog.lbWartosc->text(), u"Wartość początkowa:  800,00"_qs);
    EXPECT_EQ(dialog.lblDoZaplaty->text(), u"Pozostało do zapłaty: 800,00"_qs);
    EXPECT_EQ(dialog.edtKwota->text(), u"800,00"_qs);
    // The amount due is already stored in WARTPOT when the dialog is constructed, before any
    // answer is given.
    EXPECT_EQ(rejestr().field(u"WARTPOT"_qs).asMoney().toString(2), u"800.00"_qs); // written on showing
    runModal(dialog, [&] {
        dialog.edtKwota->selectAll();
        // The field accepts at most two decimals, so the final 5 is dropped.
        QTest::keyClicks(dialog.edtKwota, "-12,505"); // the third decimal is refused while typing
        EXPECT_EQ(dialog.edtKwota->text(), u"-12,50"_qs);
        dialog.edtKwota->setText(u"300,50"_qs);
        QTest::keyClick(dialog.edtKwota, Qt::Key_Return);
    });
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(rejestr().field(u"ZAPLACONO"_qs).asMoney().toString(2), u"300.50"_qs);
    // A partial payment of 300.50 against 800.00 leaves the document unsettled.
    EXPECT_FALSE(rejestr().field(u"ROZLICZ"_qs).asBool());

    TfrmRozliczenie cancelled(*ctx, rejestr());
    // The remainder is 800.00 - 300.50 = 499.50.
    EXPECT_EQ(cancelled.lblDoZaplaty->text(), u"Pozostało do zapłaty: 499,50"_qs);
    runModal(cancelled, [&] { QTest::keyClick(cancelled.edtKwota, Qt::Key_Escape); });
    // Escape cancels, so the earlier payment stays as it was.
    EXPECT_EQ(rejestr().field(u"ZAPLACONO"_qs).asMoney().toString(2), u"300.50"_qs);
}

TEST_F(BrowserTest, SearchWindowKeys)
{
    TfrmRejestr browser(*ctx);
    runModal(browser, [&] {
        auto *grid = child<QTableView>(&browser, "grid");
        QTest::keyClick(grid, Qt::Key_F3);
        // F3 on the grid opens the search window as a child of the browser and keeps it on top.
        auto *search = browser.findChild<TfrmWyszukiwarka *>();
        ASSERT_NE(search, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowActive(search));
        EXPECT_TRUE(search->isVisible());
        EXPECT_TRUE(search->windowFlags() & Qt::WindowStaysOnTopHint);

        // F3 before any search has been entered does nothing and shows no message.
        QTest::keyClick(search->edtSzukaj, Qt::Key_F3); // no hit yet: nothing
        EXPECT_TRUE(prompt.shown.isEmpty());
        QTest::keyClicks(search->edtSzukaj, "/2012");
        EXPECT_EQ(search->edtSzukaj->text(), u"/2012"_qs);
        QTest::keyClick(search->edtSzukaj, Qt::Key_Return);
        // Rows in DATA order are C/2013, B/2012 and A/2012. C/2013 does not contain "/2012", so
        // Return stops on row 1.
        EXPECT_EQ(grid->currentIndex().row(), 1); // B/2012 in DATA order
        QTest::keyClick(search->edtSzukaj, Qt::Key_F3);
        EXPECT_EQ(grid->currentIndex().row(), 2);
        QTest::keyClick(search->btnNastepny, Qt::Key_F3);
        // There is no further match past A/2012, so a message is shown and the position stays on
        // row 2.
        ASSERT_EQ(prompt.shown.size(), 1);
        EXPECT_EQ(prompt.shown[0].text, u"Nie znaleziono..."_qs);
        EXPECT_EQ(prompt.shown[0].caption, u"Nie znaleziono"_qs);
        EXPECT_EQ(grid->currentIndex().row(), 2);

        search->edtSzukaj->clear();
        QTest::keyClicks(search->edtSzukaj, "kow");
        // Typed text is turned to upper case.
        EXPECT_EQ(search->edtSzukaj->text(), u"KOW"_qs);
        QTest::keyClick(search->edtSzukaj, Qt::Key_Escape);
        // Escape hides only the search window; the browser stays open.
        EXPECT_FALSE(search->isVisible());
        EXPECT_TRUE(browser.isVisible());
        browser.reject();
    });
}

TEST_F(BrowserTest, ADataDirectoryThatRefusesWritesLeavesOnlyReading)
{
    // The same register opened again where nothing can be created or written.
    const QString path = ctx->KatalogProgramu();
    ctx.reset();
    // Any open other than read-only throws, the way a directory without write permission would.
    data::setFileFactory([](const QString &file, data::OpenMode mode) -> std::unique_ptr<data::FileIO> {
        if (mode != data::OpenMode::ReadOnly)
            throw data::EngineError(QFileInfo(file).fileName(), u"nie można otworzyć pliku: brak uprawnień"_qs);
        return data::openPosixFile(file, mode);
    });
    ctx = std::make_unique<AppContext>(path, prompt);
    ctx->dm().openTables();
    // The data module must have fallen back to read-only after the failed write opens.
    ASSERT_TRUE(ctx->dm().readOnly());
    {
        TfrmRejestr browser(*ctx);
        ASSERT_GT(browser.findChild<QTableView *>()->model()->rowCount(), 0);
        EXPECT_TRUE(child<QAction>(&browser, "actOdczyt")->isEnabled()); // opening one into the editor reads
        for (const char *writing : {"actRozlicz", "actUsunRozliczenie", "Usunfakture"})
            EXPECT_FALSE(child<QAction>(&browser, writing)->isEnabled()) << writing;
    }
    // The default factory is restored so later tests can write again.
    data::setFileFactory({});
}

TEST_F(BrowserTest, FitsTheSmallestScreen)
{
    TfrmRejestr browser(*ctx);
    // The browser's minimum size must fit within 740 × 400.
    EXPECT_LE(browser.minimumSizeHint().width(), 740);
    EXPECT_LE(browser.minimumSizeHint().height(), 400);
    TfrmRozliczenie dialog(*ctx, rejestr());
    EXPECT_LE(dialog.width(), 740);
}

TEST_F(BrowserTest, DrukujRejestrPreviewsWhatTheGridShowsOrReportsAMissingTemplate)
{
    installReportContract(*ctx);
    // The print template is copied into the data directory, where the browser looks for it.
    ASSERT_TRUE(QFile::copy(QStringLiteral(NORVATA_SOURCE_DIR "/dist/rejestrvat.frf"), ctx->dataFile(u"rejestrvat.frf"_qs)));
    TfrmRejestr browser(*ctx);
    runModal(browser, [&] {
        child<QDateEdit>(&browser, "data1")->setDate(QDate(2012, 1, 1));
        child<QDateEdit>(&browser, "data2")->setDate(QDate(2012, 12, 31));
        QTest::mouseClick(child<QPushButton>(&browser, "btnOdswiez"), Qt::LeftButton);
        QString seen;
        // The preview opens as a modal over the browser; this callback records its object name and
        // closes it so the click returns.
        QTimer::singleShot(0, [&] {
            if (QWidget *modal = QApplication::activeModalWidget()) {
                seen = modal->objectName();
                modal->close();
            }
        });
        QTest::mouseClick(child<QPushButton>(&browser, "LbSpeedButton3"), Qt::LeftButton);
        EXPECT_EQ(seen, u"frmPodglad"_qs);
        const report::PreparedReport &r = ctx->report().prepared();
        EXPECT_EQ(r.name, u"Rejestr sprzedaży VAT"_qs);
        QStringList numbers;
        QString total, period;
        for (const report::Object &o : r.pages.at(0).items) {
            if (o.name == u"Numer")
                numbers << o.text;
            if (o.name == u"OkresBrutto")
                total = o.text;
            if (o.name == u"Okres")
                period = o.text;
        }
        // The report lists the same documents as the grid, in the grid's order.
        EXPECT_EQ(numbers, rows(child<QTableView>(&browser, "grid")));
        EXPECT_EQ(total, footer(&browser, "WARTOSC"));
        // The period line is built from the picker dates, in dd.MM.yyyy form.
        EXPECT_EQ(period, u"za okres od 01.01.2012 do 31.12.2012"_qs);

        ASSERT_TRUE(QFile::remove(ctx->dataFile(u"rejestrvat.frf"_qs)));
        seen.clear();
        QTimer::singleShot(0, [&] {
            if (QWidget *modal = QApplication::activeModalWidget())
                if (modal != &browser) {
                    seen = modal->objectName();
                    modal->close();
                }
        });
        QTest::mouseClick(child<QPushButton>(&browser, "LbSpeedButton3"), Qt::LeftButton);
        EXPECT_EQ(seen, QString()); // no preview of what the engine held
        // With the template missing, a message names the file and no preview is shown.
        EXPECT_EQ(prompt.texts().value(0), u"Nie znaleziono pliku wzorca wydruku \r\nrejestrvat.frf\r\n\r\n"_qs);
        browser.reject();
    });
}

} // namespace
