#include "app/NorvataMain.h"
#include "app/appcontext.h"
#include "app/application.h"
#include "config/settings.h"
#include "support/scriptedprompt.h"

#include <QAction>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>
#include <stdexcept>

namespace {

class MainWindowTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    ScriptedPrompt prompt;
    std::unique_ptr<AppContext> ctx;
    std::unique_ptr<TfrmMain> window;

    void open(const QStringList &arguments = {})
    {
        ctx = std::make_unique<AppContext>(dir.path(), prompt);
        window = std::make_unique<TfrmMain>(*ctx, arguments);
        QSignalSpy ready(window.get(), &TfrmMain::firstShowDone);
        window->show();
        ASSERT_TRUE(ready.wait(5000));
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
    const std::pair<const char *, const char *> buttons[] = {
        {"btnNowy", "Nowa Faktura"}, {"btnKonfig", "Konfiguracja"}, {"btnRejestr", "Rejestr"},
        {"LbSpeedButton1", "Info"},  {"btnArchiwumWydrukow", "Archiwum"}};
    for (const auto &[name, text] : buttons)
        EXPECT_EQ(child<QToolButton>(name)->text(), QString::fromUtf8(text));
    const std::pair<const char *, const char *> bottom[] = {{"btnPozycjaDodaj", "Dodaj (Ins)"},
                                                            {"btnUsun", "Usuń (Del)"},
                                                            {"btnZapisRejestr", "Zapisz w rejestrze"},
                                                            {"LbSpeedButton2", "Towary"}};
    for (const auto &[name, text] : bottom)
        EXPECT_EQ(child<QPushButton>(name)->text(), QString::fromUtf8(text));
    EXPECT_EQ(child<QLabel>("lbWartosc")->text(), u"0,00"_qs);
    EXPECT_TRUE(child<QTableView>("grPozycje")->isVisible());
    // A fresh installation calculates from gross prices.
    EXPECT_TRUE(window->ObliczeniaBrutto());
    EXPECT_EQ(child<QLabel>("lblObliczenia")->text(), u" Obliczenia od cen brutto"_qs);
    EXPECT_TRUE(QDir(dir.filePath(u"Wydruki"_qs)).exists());
}

TEST_F(MainWindowTest, InsertAnywhereAddsALineAndDeleteOnlyOnTheGrid)
{
    open();
    QSignalSpy added(window.get(), &TfrmMain::lineAddRequested);
    QSignalSpy deleted(window.get(), &TfrmMain::lineDeleteRequested);
    auto *number = child<QLineEdit>("eNrFaktury");
    number->setFocus();
    number->setText(u"FV/1"_qs);
    number->setCursorPosition(0);
    QTest::keyClick(number, Qt::Key_Insert);
    EXPECT_EQ(added.count(), 1);
    QTest::keyClick(number, Qt::Key_Delete); // edits the text, deletes no line
    EXPECT_EQ(deleted.count(), 0);
    EXPECT_EQ(number->text(), u"V/1"_qs);
    auto *grid = child<QTableView>("grPozycje");
    QTest::keyClick(grid, Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(deleted.count(), 1);
}

TEST_F(MainWindowTest, PopupItemAndStatusLabelToggleTheMode)
{
    open();
    auto *action = child<QAction>("actObliczeniaBrutto");
    action->trigger();
    EXPECT_FALSE(window->ObliczeniaBrutto());
    EXPECT_EQ(child<QLabel>("lblObliczenia")->text(), u" Obliczenia od cen netto"_qs);
    EXPECT_EQ(ctx->settings().readInteger(u"frmMain"_qs, u"ObliczeniaBrutto"_qs, 9), 0);
    auto *status = child<QLabel>("lblObliczenia");
    QTest::mouseClick(status, Qt::LeftButton);
    EXPECT_TRUE(window->ObliczeniaBrutto());
    auto *menu = child<QMenu>("pmMain");
    emit menu->aboutToShow();
    EXPECT_TRUE(action->isChecked());
}

TEST_F(MainWindowTest, OpeningReportFilesReportsOnlyWhatItCannotRead)
{
    open();
    QDir::setCurrent(QDir::tempPath());
    window->OtworzPlik(dir.filePath(u"missing.frp"_qs));
    ASSERT_EQ(prompt.shown.size(), 1);
    EXPECT_EQ(prompt.shown[0].text, u"Nieprawidłowy format pliku..."_qs);
    EXPECT_EQ(prompt.shown[0].caption, u"Błąd odczytu"_qs);
    window->OtworzPlik(dir.filePath(u"missing.frf"_qs)); // the designer opens on an empty template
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
