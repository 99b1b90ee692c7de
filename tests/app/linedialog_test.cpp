#include "../catalog/cataloguefixture.h"

#include "app/NorvataMain.h"
#include "config/settings.h"
#include "data/memtable.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

// The main window over a catalogue of two products, in gross mode.
class LineDialogTest : public CatalogueFixture {
protected:
    std::unique_ptr<TfrmMain> window;

    void SetUp() override
    {
        CatalogueFixture::SetUp();
        addProduct(u"Mleko"_qs, u"23"_qs, u"3.69"_qs, u"l"_qs);
        addProduct(u"Chleb"_qs, u"ZW"_qs, u"4.32"_qs);
        window = std::make_unique<TfrmMain>(*ctx, QStringList{});
        QSignalSpy ready(window.get(), &TfrmMain::firstShowDone);
        window->show();
        ASSERT_TRUE(ready.wait(5000));
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }
    void TearDown() override { window.reset(); }

    MemTable &lines() { return doc().tbPozycje(); }
    QString total() { return window->findChild<QLabel *>(u"lbWartosc"_qs)->text(); }
    static QWidget *modal() { return QApplication::activeModalWidget(); }
    // A window just opened on top, made the one that takes the keys.
    static bool activate(QWidget *w)
    {
        w->activateWindow();
        return QTest::qWaitFor([w] { return QApplication::activeWindow() == w; });
    }
    static QString text(QWidget *dialog, const char *edit)
    {
        return dialog->findChild<QLineEdit *>(QString::fromLatin1(edit))->text();
    }
    static void type(const QString &keys) { QTest::keyClicks(QApplication::focusWidget(), keys); }
    static void key(Qt::Key k) { QTest::keyClick(QApplication::focusWidget(), k); }
    // Plays `script` in the next modal window once it is on screen, and closes it if the script did not.
    static void onNextModal(const std::function<void(QWidget *)> &script)
    {
        QTimer::singleShot(0, [script] {
            QWidget *w = modal();
            ASSERT_NE(w, nullptr);
            if (activate(w))
                script(w);
            if (w->isVisible()) // after a failed step too, so that the test goes on
                w->close();
        });
    }
    // Presses Insert in the main window and plays `script` in the line dialog it opens.
    void addLine(const std::function<void(QWidget *dialog)> &script)
    {
        bool played = false;
        onNextModal([&](QWidget *dialog) {
            EXPECT_EQ(dialog->windowTitle(), u"Towary"_qs);
            script(dialog);
            played = true;
        });
        QTest::keyClick(window.get(), Qt::Key_Insert);
        EXPECT_TRUE(played);
    }
};

TEST_F(LineDialogTest, F2PicksAProductAndZapiszPostsTheLine)
{
    addLine([&](QWidget *dialog) {
        EXPECT_EQ(QApplication::focusWidget()->objectName(), u"eNazwa"_qs);
        onNextModal([&](QWidget *list) {
            EXPECT_EQ(list->windowTitle(), u"Kartoteka Towarów"_qs);
            type(u"mle"_qs);
            key(Qt::Key_Return);
        });
        key(Qt::Key_F2);
        ASSERT_TRUE(activate(dialog)); // the offscreen platform gives nothing back its activation
        EXPECT_EQ(text(dialog, "eNazwa"), u"Mleko"_qs);
        EXPECT_EQ(text(dialog, "eJM"), u"l"_qs);
        EXPECT_EQ(text(dialog, "eCenaBrutto"), u"3,69"_qs);
        EXPECT_EQ(text(dialog, "eCenaNetto"), u"3,00"_qs);
        EXPECT_EQ(QApplication::focusWidget()->objectName(), u"eIlosc"_qs);
        type(u"2"_qs);
        key(Qt::Key_Return); // moves on, never saves
        EXPECT_TRUE(dialog->isVisible());
        QTest::mouseClick(dialog->findChild<QPushButton *>(u"btnOK"_qs), Qt::LeftButton);
    });
    EXPECT_TRUE(prompt.shown.isEmpty()) << prompt.texts().join(u'\n').toStdString();
    ASSERT_EQ(lines().recordCount(), 1);
    EXPECT_EQ(lines().recordText(0, LineField::NAZWA), u"Mleko"_qs);
    EXPECT_EQ(total(), u"7,38 "_qs);

    // A product with its rate in capitals; Esc in the dialog drops the line.
    addLine([&](QWidget *dialog) {
        onNextModal([](QWidget *) {
            type(u"ch"_qs);
            key(Qt::Key_Return);
        });
        key(Qt::Key_F2);
        ASSERT_TRUE(activate(dialog));
        EXPECT_EQ(text(dialog, "eStawka").trimmed(), u"zw"_qs);
        key(Qt::Key_Escape);
    });
    EXPECT_EQ(lines().rowCount(), 1);
    EXPECT_EQ(total(), u"7,38 "_qs);
}

TEST_F(LineDialogTest, ANewNameIsOfferedToTheCatalogueAndTheLineIsAddedEitherWay)
{
    for (const Prompt::Button answer : {Prompt::Button::Cancel, Prompt::Button::Ok}) {
        prompt.shown.clear();
        prompt.answers = {answer};
        addLine([&](QWidget *dialog) {
            // Cancelling the list leaves the line as it was.
            onNextModal([](QWidget *) { key(Qt::Key_Escape); });
            key(Qt::Key_F2);
            ASSERT_TRUE(activate(dialog));
            EXPECT_EQ(text(dialog, "eNazwa"), QString());
            EXPECT_EQ(text(dialog, "eStawka"), u"23"_qs);
            type(u"Kefir"_qs);
            key(Qt::Key_Down);
            type(u"10.51"_qs);
            key(Qt::Key_Return);
            key(Qt::Key_Return);
            key(Qt::Key_Return);
            type(u"2,46"_qs);
            key(Qt::Key_Return);
            type(u"1"_qs);
            QTest::mouseClick(dialog->findChild<QPushButton *>(u"btnOK"_qs), Qt::LeftButton);
        });
        EXPECT_EQ(prompt.texts(), QStringList{u"Dodać towar do listy?"_qs});
    }
    EXPECT_EQ(lines().recordCount(), 2);
    EXPECT_EQ(total(), u"4,92 "_qs);
    EXPECT_EQ(towary().queryRecCount(), 3u);
    ASSERT_TRUE(towary().seek(u"KEFIR"_qs));
    EXPECT_EQ(towary().field(u"SWW"_qs).asString(), u"10.51"_qs);
    EXPECT_EQ(towary().field(u"CENAN"_qs).asString().trimmed(), u"2.00"_qs);
}

} // namespace
