#include "app/NorvataMain.h"
#include "app/appcontext.h"
#include "app/application.h"
#include "app/document.h"
#include "app/header.h"
#include "app/linecolumns.h"
#include "app/widgets/columnchooser.h"
#include "config/columnlayout.h"
#include "config/settings.h"
#include "data/datamodule.h"
#include "data/memtable.h"
#include "data/table.h"
#include "support/datadir.h"
#include "support/scriptedprompt.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QHeaderView>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QSet>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>
#include <stdexcept>

void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

class MainWindowTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    ScriptedPrompt prompt;
    QStringList errors; // what the general error handler would show
    std::unique_ptr<AppContext> ctx;
    std::unique_ptr<TfrmMain> window;
    QLocale savedLocale;

    MainWindowTest()
    {
        QLocale::setDefault(QLocale(QLocale::Polish, QLocale::Poland));
        NorvataApplication::setErrorReporter([this](const QString &m) { errors << m; });
    }
    ~MainWindowTest() override { QLocale::setDefault(savedLocale); }

    void open(const QStringList &arguments = {})
    {
        ASSERT_TRUE(installDictionary(dir.path()));
        ctx = std::make_unique<AppContext>(dir.path(), prompt);
        window = std::make_unique<TfrmMain>(*ctx, arguments);
        QSignalSpy ready(window.get(), &TfrmMain::firstShowDone);
        window->show();
        ASSERT_TRUE(ready.wait(5000));
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }
    Document &doc() { return ctx->document(); }
    QTableView *grid() { return child<QTableView>("grPozycje"); }
    QString total() { return child<QLabel>("lbWartosc")->text(); }
    int column(const char *field)
    {
        for (int c = 0; c < grid()->model()->columnCount(); ++c)
            if (grid()->model()->headerData(c, Qt::Horizontal, Qt::UserRole + 100).toString() == QLatin1String(field))
                return c;
        return -1;
    }
    // Keys as the user types them: to whatever has the focus, the grid or the cell editor it opened.
    void keys(const QString &text)
    {
        for (QChar c : text)
            QTest::keyClick(QApplication::focusWidget(), c.toLatin1());
    }
    void key(Qt::Key k, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(QApplication::focusWidget(), k, modifiers);
        QCoreApplication::processEvents(); // Enter in a cell editor commits through a queued call
    }
    // A new line typed into the grid from its name cell ("Dodaj (Ins)" opens the line dialog instead).
    void startLine()
    {
        doc().addLine();
        grid()->setFocus();
        grid()->setCurrentIndex(grid()->model()->index(doc().tbPozycje().recNo(), column("NAZWA")));
    }
    // Name, quantity and the mode's price typed into a new line's cells.
    void typeLine(const QString &name, const QString &quantity, const QString &price)
    {
        startLine();
        keys(name);
        key(Qt::Key_Tab);
        keys(quantity);
        grid()->setCurrentIndex(
            grid()->model()->index(doc().tbPozycje().recNo(), column(doc().ObliczeniaBrutto() ? "CENABR" : "CENAN")));
        keys(price);
    }
    template <typename T> T *child(const char *name) const
    {
        T *w = window->findChild<T *>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
};

TEST_F(MainWindowTest, ShowsItsControlsWithTheirCaptions)
{
    open();
    EXPECT_EQ(window->windowTitle(), u"Norvata wersja: 1.42"_qs);
    EXPECT_GE(window->minimumWidth(), 740);
    EXPECT_GE(window->minimumHeight(), 400);
    const std::pair<const char *, const char *> buttons[] = {{"btnNowy", "Nowa Faktura"},
                                                             {"btnKonfig", "Konfiguracja"},
                                                             {"btnRejestr", "Rejestr"},
                                                             {"LbSpeedButton1", "Info"},
                                                             {"btnArchiwumWydrukow", "Archiwum"}};
    // The captions as shown; every toolbar button has an Alt letter of its own.
    QSet<QKeySequence> letters;
    for (const auto &[name, text] : buttons) {
        const QString caption = child<QToolButton>(name)->text();
        EXPECT_EQ(QString(caption).remove(u'&'), QString::fromUtf8(text));
        const QKeySequence letter = QKeySequence::mnemonic(caption);
        EXPECT_FALSE(letter.isEmpty()) << name;
        letters.insert(letter);
    }
    const std::pair<const char *, const char *> bottom[] = {{"btnPozycjaDodaj", "Dodaj (Ins)"},
                                                            {"btnUsun", "Usuń (Del)"},
                                                            {"btnZapisRejestr", "Zapisz w rejestrze"},
                                                            {"LbSpeedButton2", "Towary"}};
    for (const auto &[name, text] : bottom) {
        const QString caption = child<QPushButton>(name)->text();
        EXPECT_EQ(QString(caption).remove(u'&'), QString::fromUtf8(text));
        if (!QKeySequence::mnemonic(caption).isEmpty())
            letters.insert(QKeySequence::mnemonic(caption));
    }
    EXPECT_EQ(letters.size(), 7); // five toolbar letters and two of the bottom row, none twice
    EXPECT_EQ(child<QLabel>("lbWartosc")->text(), u"0,00"_qs);
    EXPECT_TRUE(child<QTableView>("grPozycje")->isVisible());
    // A fresh installation calculates from gross prices.
    EXPECT_TRUE(window->ObliczeniaBrutto());
    EXPECT_EQ(child<QLabel>("lblObliczenia")->text(), u" Obliczenia od cen brutto"_qs);
    EXPECT_TRUE(QDir(dir.filePath(u"Wydruki"_qs)).exists());
    // A fresh data directory holding only the dictionary opens without a word.
    EXPECT_TRUE(prompt.shown.isEmpty());
    for (const data::Table *t : {&ctx->dm().tbTowary, &ctx->dm().tbKontrah, &ctx->dm().tbRejestr,
                                 &ctx->dm().tbFakturyPoz, &ctx->dm().tbWydrukiArch})
        EXPECT_TRUE(t->isOpen()) << t->tableName().toStdString();
}

TEST_F(MainWindowTest, InsertAnywhereAddsALineAndDeleteOnlyOnTheGrid)
{
    open();
    auto *number = child<QLineEdit>("eNrFaktury");
    number->setFocus();
    number->setText(u"FV/1"_qs);
    number->setCursorPosition(0);
    bool dialogShown = false;
    QTimer::singleShot(0, [&] {
        QWidget *dialog = QApplication::activeModalWidget();
        ASSERT_NE(dialog, nullptr);
        dialogShown = dialog->windowTitle() == u"Towary"_qs;
        EXPECT_EQ(doc().tbPozycje().state(), MemTable::State::Insert);
        QTest::keyClick(dialog, Qt::Key_Escape);
    });
    QTest::keyClick(number, Qt::Key_Insert);
    EXPECT_TRUE(dialogShown);
    EXPECT_EQ(doc().tbPozycje().rowCount(), 0);
    EXPECT_EQ(number->text(), u"FV/1"_qs);
    EXPECT_EQ(window->focusWidget(), grid());
    window->activateWindow(); // the offscreen platform activates nothing by itself when a dialog closes
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    startLine();
    keys(u"Mleko"_qs);
    key(Qt::Key_Return);
    EXPECT_EQ(doc().tbPozycje().recordCount(), 1);

    number->setFocus();
    QTest::keyClick(number, Qt::Key_Delete); // edits the text, deletes no line
    EXPECT_EQ(number->text(), u"V/1"_qs);
    EXPECT_EQ(doc().tbPozycje().recordCount(), 1);
    grid()->setFocus();
    grid()->setCurrentIndex(grid()->model()->index(0, column("ILOSC")));
    keys(u"2"_qs);
    key(Qt::Key_Delete); // inside the cell editor: a character, not the line
    EXPECT_EQ(doc().tbPozycje().recordCount(), 1);
    key(Qt::Key_Escape);
    QTest::keyClick(grid(), Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(doc().tbPozycje().rowCount(), 0);
    EXPECT_EQ(total(), u"0,00 "_qs);
}

TEST_F(MainWindowTest, ALineTypedIntoTheGridIsPostedWithEnterAndTheTotalFollows)
{
    open();
    typeLine(u"Mleko"_qs, u"3"_qs, u"10,00"_qs);
    EXPECT_EQ(total(), u"0,00"_qs);
    key(Qt::Key_Return);
    EXPECT_EQ(total(), u"30,00 "_qs);
    EXPECT_EQ(doc().tbPozycje().recordMoney(0, LineField::CENAN).toString(), u"8.1300"_qs);

    // A click on the total completes the line being typed; a line without a name is dropped.
    typeLine(u"Chleb"_qs, u"2"_qs, u"5"_qs);
    QTest::mouseClick(child<QLabel>("lbWartosc"), Qt::LeftButton);
    EXPECT_EQ(total(), u"40,00 "_qs);
    EXPECT_EQ(doc().tbPozycje().state(), MemTable::State::Browse);
    startLine();
    QTest::mouseClick(child<QLabel>("lbWartosc"), Qt::LeftButton);
    EXPECT_EQ(doc().tbPozycje().rowCount(), 2);

    // "Usuń (Del)" deletes the current line and the total drops by its value.
    QTest::mouseClick(child<QPushButton>("btnUsun"), Qt::LeftButton);
    EXPECT_EQ(total(), u"30,00 "_qs);
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
}

TEST_F(MainWindowTest, PopupItemAndStatusLabelToggleTheMode)
{
    open();
    typeLine(u"A"_qs, u"1"_qs, u"10,005"_qs);
    key(Qt::Key_Return);
    ASSERT_EQ(total(), u"10,01 "_qs);

    auto *status = child<QLabel>("lblObliczenia");
    QTest::mouseClick(status, Qt::LeftButton);
    EXPECT_FALSE(window->ObliczeniaBrutto());
    EXPECT_EQ(status->text(), u" Obliczenia od cen netto"_qs);
    EXPECT_EQ(ctx->settings().readInteger(u"frmMain"_qs, u"ObliczeniaBrutto"_qs, 9), 0);
    EXPECT_EQ(total(), u"10,00 "_qs); // every line recomputed from its net price 8.13
    EXPECT_EQ(grid()->model()->index(0, column("CENABR")).data().toString(), u"10,00"_qs);

    auto *action = child<QAction>("actObliczeniaBrutto");
    action->trigger();
    EXPECT_TRUE(window->ObliczeniaBrutto());
    EXPECT_EQ(status->text(), u" Obliczenia od cen brutto"_qs);
    auto *menu = child<QMenu>("pmMain");
    emit menu->aboutToShow();
    EXPECT_TRUE(action->isChecked());
}

TEST_F(MainWindowTest, FprBoxAndPropertyFollowEachOther)
{
    open();
    auto *box = child<QCheckBox>("chkFPR");
    doc().setNaliczajFPR(true);
    EXPECT_TRUE(box->isChecked());
    box->click();
    EXPECT_FALSE(doc().NaliczajFPR());
}

TEST_F(MainWindowTest, QuantityPlacesComeFromTheSettings)
{
    Settings(dir.filePath(u"norvata.ini"_qs)).writeInteger(u"frmMain"_qs, u"IloscFormat"_qs, 3);
    open();
    typeLine(u"A"_qs, u"2"_qs, u"1"_qs);
    key(Qt::Key_Return);
    EXPECT_EQ(grid()->model()->index(0, column("ILOSC")).data().toString(), u"2,000"_qs);
}

TEST_F(MainWindowTest, ColumnLayoutIsLoadedAtCreationChosenAndSavedAtClose)
{
    QList<ColumnSpec> stored = defaultLineColumns();
    stored.move(2, 0);         // JM first
    stored[6].visible = false; // SWW
    const QString path = dir.filePath(u"POZYCJE.CFG"_qs);
    ASSERT_TRUE(saveColumnLayout(path, stored));
    open();
    EXPECT_TRUE(grid()->isColumnHidden(column("SWW")));
    EXPECT_EQ(grid()->horizontalHeader()->logicalIndex(0), column("JM"));

    // "Kolumny tabeli": unticking everything is refused, then one column goes.
    QTimer::singleShot(0, [this] {
        auto *chooser = qobject_cast<ColumnChooser *>(QApplication::activeModalWidget());
        ASSERT_NE(chooser, nullptr);
        auto *list = chooser->findChild<QListWidget *>(u"lbKolumny"_qs);
        auto *ok = chooser->findChild<QPushButton *>(u"btnOK"_qs);
        for (int i = 0; i < list->count(); ++i)
            list->item(i)->setCheckState(Qt::Unchecked);
        ok->click();
        EXPECT_TRUE(chooser->isVisible());
        for (int i = 0; i < list->count(); ++i)
            list->item(i)->setCheckState(
                list->item(i)->text() == u"Symbol SWW"_qs || list->item(i)->text() == u"Wart. VAT"_qs ? Qt::Unchecked
                                                                                                      : Qt::Checked);
        ok->click();
    });
    child<QAction>("actKolumnyTabeli")->trigger();
    EXPECT_EQ(prompt.texts(), QStringList{u"Przynajmniej 1 powinna być widoczna"_qs});
    EXPECT_TRUE(grid()->isColumnHidden(column("WARTVAT")));

    ASSERT_TRUE(window->close());
    const auto saved = loadColumnLayout(path);
    ASSERT_TRUE(saved.has_value());
    stored[8].visible = false; // WARTVAT
    EXPECT_EQ(*saved, stored);
}

TEST_F(MainWindowTest, ClosingAnUnsavedDocumentAsksFirst)
{
    const struct {
        Prompt::Button answer;
        bool customer;
        bool closes;
        int messages;
    } cases[] = {{Prompt::Button::Cancel, true, false, 1},
                 {Prompt::Button::No, false, true, 1},
                 {Prompt::Button::Yes, true, true, 1},
                 // Yes with nothing to save it for: the save says why and the document stays on screen.
                 {Prompt::Button::Yes, false, false, 2}};
    for (const auto &c : cases) {
        open();
        if (c.customer) {
            data::Table &k = ctx->dm().tbKontrah;
            k.append();
            k.field(u"SKROT"_qs).setString(u"ABC"_qs);
            k.post();
            ctx->header().customerPicked(u"ABC"_qs);
        }
        typeLine(u"A"_qs, u"1"_qs, u"2"_qs); // still being typed: the question sees it
        prompt.shown.clear();
        prompt.answers = {c.answer};
        const std::uint32_t documents = ctx->dm().tbRejestr.recCount();
        EXPECT_EQ(window->close(), c.closes) << int(c.answer);
        ASSERT_EQ(prompt.shown.size(), c.messages);
        EXPECT_EQ(prompt.shown[0].text, u"Dokument nie został zapisany.\r\nCzy chcesz go zapisać w rejestrze ?"_qs);
        EXPECT_EQ(prompt.shown[0].icon, Prompt::Icon::Question);
        EXPECT_EQ(window->isVisible(), !c.closes);
        // Yes saved the document, the line being typed included.
        EXPECT_EQ(ctx->dm().tbRejestr.recCount() - documents, c.answer == Prompt::Button::Yes && c.customer ? 1u : 0u);
        window.reset();
        ctx.reset();
    }

    open(); // nothing to lose: no question
    prompt.shown.clear();
    typeLine(u""_qs, u"1"_qs, u"2"_qs);
    EXPECT_TRUE(window->close());
    EXPECT_TRUE(prompt.shown.isEmpty());
}

TEST_F(MainWindowTest, OpeningReportFilesReportsOnlyWhatItCannotRead)
{
    open();
    QDir::setCurrent(QDir::tempPath());
    window->OtworzPlik(dir.filePath(u"missing.frp"_qs));
    ASSERT_EQ(prompt.shown.size(), 1);
    EXPECT_EQ(prompt.shown[0].text, u"Nieprawidłowy format pliku..."_qs);
    EXPECT_EQ(prompt.shown[0].caption, u"Błąd odczytu"_qs);
    // A template that does not exist yet: the designer opens on a new one to be saved under that name.
    QString designer;
    QTimer::singleShot(0, [&designer] {
        if (QWidget *modal = QApplication::activeModalWidget()) {
            designer = modal->objectName() + u' ' + modal->windowTitle();
            modal->close();
        }
    });
    window->OtworzPlik(dir.filePath(u"missing.frf"_qs));
    EXPECT_EQ(designer, u"frmProjektant Projektant wydruku - missing.frf[*]"_qs);
    EXPECT_EQ(prompt.shown.size(), 1);
    EXPECT_EQ(QDir::current().absolutePath(), QDir(dir.path()).absolutePath());
}

TEST_F(MainWindowTest, StoredControlValuesComeBackAtTheNextStart)
{
    open();
    child<QLineEdit>("eNrFaktury")->setText(u"0007/2018"_qs);
    window->close();
    window.reset();
    ctx.reset();
    open();
    EXPECT_EQ(child<QLineEdit>("eNrFaktury")->text(), u"0007/2018"_qs);
    EXPECT_EQ(ctx->settings().readInteger(u"frmMain"_qs, u"Wydruk"_qs, 5), -1);
}

TEST(ErrorHandlerTest, AnEscapedErrorEndsTheActionNotTheProgram)
{
    QStringList reported;
    NorvataApplication::setErrorReporter([&](const QString &m) { reported << m; });
    EXPECT_FALSE(NorvataApplication::guarded([]() -> bool { throw std::runtime_error("Błąd zapisu pliku"); }));
    EXPECT_TRUE(NorvataApplication::guarded([] { return true; }));
    EXPECT_EQ(reported, QStringList{u"Błąd zapisu pliku"_qs});
}

} // namespace
