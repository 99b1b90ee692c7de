// The main window worked by keyboard alone: no mouse event anywhere in these tests.
#include "../catalog/cataloguefixture.h"

#include "app/NorvataMain.h"
#include "app/application.h"
#include "app/header.h"
#include "app/widgets/datagridview.h"
#include "app/widgets/dateedit.h"
#include "app/widgets/style.h"
#include "catalog/listakontrah.h"
#include "config/settings.h"
#include "data/memtable.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolButton>

void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

// The main window over a catalogue of two products and two customers, in gross mode.
class KeyboardTest : public CatalogueFixture {
protected:
    std::unique_ptr<TfrmMain> window;
    QStringList errors;

    void SetUp() override
    {
        CatalogueFixture::SetUp();
        NorvataApplication::setErrorReporter([this](const QString &m) { errors << m; });
        addProduct(u"Mleko"_qs, u"23"_qs, u"3.69"_qs, u"l"_qs);
        addProduct(u"Chleb"_qs, u"5"_qs, u"4.20"_qs);
        for (const char16_t *skrot : {u"ALFA", u"BETA"}) {
            data::Table &k = ctx->dm().tbKontrah;
            k.append();
            k.field(u"SKROT"_qs).setString(QString::fromUtf16(skrot));
            k.post();
        }
        ctx->dm().tbKontrah.first();
        window = std::make_unique<TfrmMain>(*ctx, QStringList{});
        QSignalSpy ready(window.get(), &TfrmMain::firstShowDone);
        window->show();
        ASSERT_TRUE(ready.wait(5000));
        ASSERT_TRUE(activate(window.get()));
    }
    void TearDown() override
    {
        window.reset();
        EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
    }

    template <typename T> T *child(const char *name) const
    {
        T *w = window->findChild<T *>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    DataGridView *grid() { return child<DataGridView>("grPozycje"); }
    MemTable &lines() { return doc().tbPozycje(); }
    QString total() { return child<QLabel>("lbWartosc")->text(); }
    static QWidget *focused() { return QApplication::focusWidget(); }
    static QString focusedName() { return focused() ? focused()->objectName() : QString(); }
    // The offscreen platform gives nothing its activation back when a window on top closes.
    static bool activate(QWidget *w)
    {
        w->activateWindow();
        return QTest::qWaitFor([w] { return QApplication::activeWindow() == w; });
    }
    // Typed one key at a time, Polish letters too, to whatever has the focus after each key.
    static void type(const QString &keys)
    {
        for (QChar c : keys)
            QTest::sendKeyEvent(QTest::Click, focused(), Qt::Key(c.toUpper().unicode()), QString(c), Qt::NoModifier);
    }
    static void key(Qt::Key k, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(focused(), k, modifiers);
        QCoreApplication::processEvents(); // Enter in a cell editor commits through a queued call
    }
    // Plays `script` in the next modal window once it is on screen, and closes it if the script did not.
    static void onNextModal(const std::function<void(QWidget *)> &script)
    {
        QTimer::singleShot(0, [script] {
            QWidget *w = QApplication::activeModalWidget();
            ASSERT_NE(w, nullptr);
            if (activate(w))
                script(w);
            if (w->isVisible())
                w->close();
        });
    }
    // The field of the grid's current cell.
    QString cell()
    {
        const QModelIndex i = grid()->currentIndex();
        return grid()->model()->headerData(i.column(), Qt::Horizontal, DataGridView::FieldRole).toString();
    }
    int row() { return grid()->currentIndex().row(); }
    // Tab until `name` has the focus; the names met on the way, `name` last.
    QStringList tabTo(const QString &name, int most = 40)
    {
        QStringList met;
        for (int i = 0; i < most && focusedName() != name; ++i) {
            key(Qt::Key_Tab);
            met << focusedName();
        }
        return met;
    }
};

TEST_F(KeyboardTest, ADocumentFromCustomerToSavingWithoutTheMouse)
{
    // A new document: Alt and the underlined letter of "Nowa Faktura".
    key(Qt::Key_N, Qt::AltModifier);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !child<QLineEdit>("eNrFaktury")->text().isEmpty(); }));
    activate(window.get());

    // The window starts in the customer field; F2 opens the list, typed letters find the customer.
    EXPECT_EQ(focusedName(), u"eOdbiorca"_qs);
    onNextModal([](QWidget *list) {
        EXPECT_EQ(list->windowTitle(), u"Kartoteka kontrahentów"_qs);
        type(u"be"_qs);
        key(Qt::Key_Return);
    });
    key(Qt::Key_F2);
    ASSERT_TRUE(activate(window.get()));
    EXPECT_EQ(child<QLineEdit>("eOdbiorca")->text(), u"BETA"_qs);
    EXPECT_TRUE(ctx->header().KontrahentWybrany());

    // Tab leads through the header into the grid; Down in an empty grid starts the first line.
    tabTo(u"grPozycje"_qs);
    ASSERT_EQ(focused(), grid());
    const struct {
        const char *name, *quantity, *rate, *price;
    } typed[] = {{"Mleko", "2", "23", "3,69"}, {"Chleb", "3", "5", "4,20"}, {"Usługa", "1", "8", "100"}};
    for (const auto &t : typed) {
        key(Qt::Key_Down);
        ASSERT_EQ(cell(), u"NAZWA"_qs);
        ASSERT_EQ(row(), lines().rowCount() - 1);
        type(QString::fromUtf8(t.name));
        key(Qt::Key_Tab);
        EXPECT_EQ(cell(), u"ILOSC"_qs);
        type(QString::fromLatin1(t.quantity));
        key(Qt::Key_Tab); // jm keeps its default
        key(Qt::Key_Tab);
        EXPECT_EQ(cell(), u"STAWKA"_qs);
        type(QString::fromLatin1(t.rate));
        key(Qt::Key_Tab);
        EXPECT_EQ(cell(), u"CENABR"_qs);
        type(QString::fromLatin1(t.price));
    }
    key(Qt::Key_Return); // the third line is posted
    ASSERT_EQ(lines().recordCount(), 3);
    EXPECT_EQ(lines().recordText(2, LineField::NAZWA), u"Usługa"_qs);
    EXPECT_EQ(lines().recordText(1, LineField::STAWKA), u"5"_qs);
    EXPECT_EQ(total(), u"119,98 "_qs); // 7,38 + 12,60 + 100,00

    // One line through the dialog: Insert, F2 in the catalogue, Enter through to "Zapisz".
    bool saved = false;
    onNextModal([&](QWidget *dialog) {
        EXPECT_EQ(dialog->windowTitle(), u"Towary"_qs);
        onNextModal([](QWidget *) {
            type(u"mle"_qs);
            key(Qt::Key_Return);
        });
        key(Qt::Key_F2);
        ASSERT_TRUE(activate(dialog));
        EXPECT_EQ(focusedName(), u"eIlosc"_qs);
        type(u"4"_qs);
        key(Qt::Key_Return);
        EXPECT_EQ(focusedName(), u"eCenaNetto"_qs);
        key(Qt::Key_Return);
        EXPECT_EQ(focusedName(), u"btnOK"_qs); // Enter moved on to "Zapisz" ...
        key(Qt::Key_Return);                   // ... and presses it there
        saved = !dialog->isVisible();
    });
    key(Qt::Key_Insert);
    EXPECT_TRUE(saved);
    activate(window.get());
    ASSERT_EQ(lines().recordCount(), 4);
    EXPECT_EQ(lines().recordText(3, LineField::NAZWA), u"Mleko"_qs);
    EXPECT_EQ(total(), u"134,74 "_qs); // and 4 x 3,69

    // After the grid the buttons of the bottom row, "Zapisz w rejestrze" among them.
    ASSERT_EQ(focused(), grid());
    const QStringList met = tabTo(u"btnZapisRejestr"_qs);
    ASSERT_EQ(focusedName(), u"btnZapisRejestr"_qs);
    EXPECT_EQ(met.mid(met.size() - 3), (QStringList{u"btnPozycjaDodaj"_qs, u"btnUsun"_qs, u"btnZapisRejestr"_qs}));
    key(Qt::Key_Tab);
    EXPECT_EQ(focusedName(), u"LbSpeedButton2"_qs);
}

TEST_F(KeyboardTest, TabVisitsTheTypedCellsAndEnterInTheLastOneStartsANewLine)
{
    tabTo(u"grPozycje"_qs);
    key(Qt::Key_Down);
    type(u"A"_qs);
    QStringList visited{cell()};
    for (int i = 0; i < 6; ++i) {
        key(Qt::Key_Tab);
        visited << cell();
    }
    // The computed values are never visited; after the last typed cell the grid is left.
    EXPECT_EQ(visited,
              (QStringList{u"NAZWA"_qs, u"ILOSC"_qs, u"JM"_qs, u"STAWKA"_qs, u"CENABR"_qs, u"CENAN"_qs, u"SWW"_qs}));
    key(Qt::Key_Tab);
    EXPECT_EQ(focusedName(), u"btnPozycjaDodaj"_qs);
    key(Qt::Key_Backtab);
    EXPECT_EQ(focused(), grid());
    EXPECT_EQ(cell(), u"SWW"_qs);
    key(Qt::Key_Backtab);
    EXPECT_EQ(cell(), u"CENAN"_qs);

    // Enter in the last typed cell of the last line: the line is posted and a new one started.
    key(Qt::Key_Tab);
    ASSERT_EQ(cell(), u"SWW"_qs);
    key(Qt::Key_Return);
    EXPECT_EQ(lines().recordCount(), 1);
    EXPECT_EQ(lines().rowCount(), 2);
    EXPECT_EQ(row(), 1);
    EXPECT_EQ(cell(), u"NAZWA"_qs);
    // Down on a new line with no name yet adds nothing; leaving it drops it.
    key(Qt::Key_Down);
    EXPECT_EQ(lines().rowCount(), 2);
    key(Qt::Key_Up);
    EXPECT_EQ(lines().rowCount(), 1);
    EXPECT_EQ(row(), 0);

    // Tab from the end of one line goes on to the next one, Shift+Tab back.
    key(Qt::Key_Down);
    type(u"B"_qs);
    key(Qt::Key_Up); // B is posted
    ASSERT_EQ(lines().recordCount(), 2);
    grid()->setCurrentIndex(grid()->model()->index(0, grid()->columnOf(u"SWW")));
    key(Qt::Key_Tab);
    EXPECT_EQ(row(), 1);
    EXPECT_EQ(cell(), u"NAZWA"_qs);
    key(Qt::Key_Backtab);
    EXPECT_EQ(row(), 0);
    EXPECT_EQ(cell(), u"SWW"_qs);
}

TEST_F(KeyboardTest, TheCustomerFieldOpensTheListFromTheKeyboard)
{
    struct Case {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        const char *search; // what the list's search box holds
    };
    const Case cases[] = {{Qt::Key_F2, Qt::NoModifier, ""},
                          {Qt::Key_Down, Qt::AltModifier, ""},
                          {Qt::Key_Return, Qt::NoModifier, ""},
                          {Qt::Key_B, Qt::NoModifier, "B"}};
    auto *field = child<QLineEdit>("eOdbiorca");
    for (const Case &c : cases) {
        field->setFocus();
        bool opened = false;
        onNextModal([&](QWidget *w) {
            auto *list = qobject_cast<TfrmListaKontrah *>(w);
            ASSERT_NE(list, nullptr);
            opened = true;
            EXPECT_EQ(list->searchBox()->text(), QString::fromLatin1(c.search));
            // The list opens on the customer whose short name starts with what was typed.
            if (*c.search) {
                EXPECT_EQ(ctx->dm().tbKontrah.field(u"SKROT"_qs).asString(), u"BETA"_qs);
            }
            key(Qt::Key_Escape);
        });
        QTest::keyClick(field, c.key, c.modifiers);
        EXPECT_TRUE(opened) << c.key;
        activate(window.get());
    }
    // With a customer in it, Enter goes on to the number.
    ctx->header().customerPicked(u"ALFA"_qs);
    field->setFocus();
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(focusedName(), u"eNrFaktury"_qs);
    EXPECT_EQ(field->text(), u"ALFA"_qs);
}

TEST_F(KeyboardTest, DatesAreTypedWholeAndLeftWithOneTab)
{
    auto *date = child<DateEdit>("eDataFaktury");
    const struct {
        const char *typed;
        QDate date;
    } cases[] = {{"13122026", {2026, 12, 13}},
                 {"13.12.2026", {2026, 12, 13}},
                 {"2026-12-13", {2026, 12, 13}},
                 {"1.2.2027", {2027, 2, 1}}};
    for (const auto &c : cases) {
        date->setDate(QDate(2020, 1, 1));
        date->setFocus();
        type(QString::fromLatin1(c.typed));
        key(Qt::Key_Tab);
        EXPECT_EQ(date->date(), c.date) << c.typed;
        EXPECT_EQ(focusedName(), u"chkTrzymajDate"_qs) << c.typed; // one Tab leaves the whole date
        EXPECT_EQ(ctx->header().dataFaktury(), c.date) << c.typed;
    }
    // The arrows still step the part under the cursor: here the day, at the end of yyyy-MM-dd.
    date->setFocus();
    key(Qt::Key_End);
    key(Qt::Key_Up);
    EXPECT_EQ(date->date(), QDate(2027, 2, 2));

    // Text that makes no date keeps the field for correcting and says why.
    prompt.shown.clear();
    type(u"31.02.2027"_qs);
    key(Qt::Key_Tab);
    QCoreApplication::processEvents();
    EXPECT_EQ(focused(), date);
    ASSERT_EQ(prompt.shown.size(), 1);
    EXPECT_TRUE(prompt.shown[0].text.startsWith(u"„31.02.2027” nie jest poprawną datą."_qs));
    EXPECT_EQ(date->date(), QDate(2027, 2, 2));
    key(Qt::Key_Backspace);
    key(Qt::Key_Backspace);
    key(Qt::Key_Backspace);
    key(Qt::Key_Backspace);
    key(Qt::Key_Backspace);
    key(Qt::Key_Backspace);
    type(u"3.2027"_qs);
    key(Qt::Key_Tab);
    EXPECT_EQ(date->date(), QDate(2027, 3, 31));

    // A date set while the user was typing (a new document) wins over the unfinished text.
    date->setFocus();
    type(u"1312"_qs);
    date->setDate(QDate(2030, 1, 1));
    key(Qt::Key_Tab);
    EXPECT_EQ(date->date(), QDate(2030, 1, 1));
    EXPECT_EQ(date->text(), u"2030-01-01"_qs);
}

TEST_F(KeyboardTest, TheFocusedControlAlwaysShowsItsFrame)
{
    // Given by a click or by the program rather than by Tab, the platform's style shows no frame; ours
    // frames whatever has the focus.
    auto *button = child<QPushButton>("btnZapisRejestr");
    auto look = [&](bool focus) {
        if (focus)
            button->setFocus(Qt::OtherFocusReason);
        else
            button->clearFocus();
        window->setAttribute(Qt::WA_KeyboardFocusChange, false);
        return button->grab().toImage();
    };
    const QString platform = QApplication::style()->name();
    EXPECT_EQ(look(false), look(true));
    installNorvataStyle();
    EXPECT_NE(look(false), look(true));
    QApplication::setStyle(platform);
}

} // namespace
