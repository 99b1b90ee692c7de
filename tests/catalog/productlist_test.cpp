/*
 * Tests the product catalogue window TfrmKartotekaTowarow over TOWARY, which the fixture seeds
 * with Chleb, Mleko, Masło and Ser. The helpers type and key send input to whichever widget has
 * focus, so the tests also pin where focus sits. They cover typed search in eSzukaj (it
 * upper-cases the text, lands on the next name when none matches, and rests past the last
 * product), the list's order in the Polish alphabet, deleting from the search box or the grid, and
 * Insert and Popraw opening the product dialog. prompt collects the messages shown, so tests can
 * assert that none appeared.
 */
#include "support/modal.h"
#include "cataloguefixture.h"

#include "app/widgets/datagridview.h"
#include "catalog/listatowarow.h"
#include "config/settings.h"
#include "data/engine.h"

#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

// Lets gtest print QString values in failed comparisons as quoted UTF-8 text; it sits outside the
// anonymous namespace so lookup on QString finds it.
void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

class ProductListTest : public CatalogueFixture {
protected:
    void SetUp() override
    {
        CatalogueFixture::SetUp();
        for (const char16_t *name : {u"Chleb", u"Mleko", u"Masło", u"Ser"})
            addProduct(QString::fromUtf16(name), u"23"_qs, u"1"_qs);
        // Each window opens with the table on its first record, Chleb.
        towary().first();
    }
    template <typename W> int run(W &window, const std::function<void()> &script) { return runModal(window, script); }
    static void type(const QString &text) { QTest::keyClicks(QApplication::focusWidget(), text); }
    static void key(Qt::Key k) { QTest::keyClick(QApplication::focusWidget(), k); }
};

TEST_F(ProductListTest, TypedTextSeeksUpperCasedAndRestsPastTheLastProduct)
{
    TfrmKartotekaTowarow list(*ctx);
    EXPECT_EQ(list.windowTitle(), u"Kartoteka Towarów"_qs);
    const int result = run(list, [&] {
        // Soft seek is on only while the window is open; it is checked off again after the run.
        EXPECT_TRUE(towary().engine().softSeek());
        auto *search = list.findChild<QLineEdit *>(u"eSzukaj"_qs);
        ASSERT_EQ(QApplication::focusWidget(), search);
        // mle is sought as MLE and lands on Mleko.
        type(u"mle"_qs);
        EXPECT_EQ(current(), u"Mleko"_qs);
        search->clear();
        // MB sorts after MASŁO and before MLEKO, so soft seek stops on Mleko.
        type(u"mb"_qs); // no name begins so: the next one after it
        EXPECT_EQ(current(), u"Mleko"_qs);
        search->setText(u"zzzz"_qs);
        EXPECT_EQ(current(), QString());
        // Two backspaces leave zz, still past every name, so the position stays past the end.
        key(Qt::Key_Backspace);
        key(Qt::Key_Backspace);
        EXPECT_EQ(current(), QString()); // past the end the search rests
        // Up from past the end goes to the last product.
        key(Qt::Key_Up);
        EXPECT_EQ(current(), u"Ser"_qs);
        search->setText(u"CH"_qs);
        EXPECT_EQ(current(), u"Chleb"_qs);
        // In key order Chleb is followed by Masło.
        key(Qt::Key_Down);
        EXPECT_EQ(current(), u"Masło"_qs);
        key(Qt::Key_Return);
    });
    EXPECT_EQ(result, QDialog::Accepted);
    EXPECT_EQ(current(), u"Masło"_qs);
    EXPECT_FALSE(towary().engine().softSeek());
    EXPECT_TRUE(prompt.shown.isEmpty()) << prompt.texts().join(u'\n').toStdString();
}

TEST_F(ProductListTest, OpenedWithATypedNameItSearchesAsUsualAndRefusesToChooseNothing)
{
    // The line dialog opens the list with a name the catalogue does not hold: past the last product.
    TfrmKartotekaTowarow list(*ctx);
    // Called before the window is shown, as the line dialog does; Sernik sorts after Ser, so the
    // table ends past the last product.
    list.startSearch(u"Sernik"_qs);
    const int result = run(list, [&] {
        auto *search = list.findChild<QLineEdit *>(u"eSzukaj"_qs);
        EXPECT_EQ(search->text(), u"Sernik"_qs);
        EXPECT_EQ(current(), QString());
        // Nothing to choose: said, and the list stays.
        key(Qt::Key_Return);
        EXPECT_EQ(prompt.texts(), QStringList{u"Nie wybrano towaru."_qs});
        EXPECT_TRUE(list.isVisible());
        // Typing searches at once, without stepping back into the list first.
        search->end(false);
        for (int i = 0; i < 3; ++i)
            key(Qt::Key_Backspace);
        EXPECT_EQ(current(), u"Ser"_qs);
        key(Qt::Key_Return);
    });
    EXPECT_EQ(result, QDialog::Accepted);
    EXPECT_EQ(current(), u"Ser"_qs);
}

// Names in the Polish alphabet's order (the key is the upper-cased name), whatever order they came in.
TEST_F(ProductListTest, ListShowsNamesInThePolishAlphabet)
{
    const QStringList added{u"Abc"_qs,  u"ąbc"_qs,  u"CMA"_qs,  u"Ćma"_qs,  u"LODZ"_qs,   u"Łódź"_qs,
                            u"MAKA"_qs, u"mała"_qs, u"Mama"_qs, u"ZETA"_qs, u"Źródło"_qs, u"ŻABKA"_qs};
    // Products are added in a shuffled order, so the order shown comes from the key and not from
    // insertion.
    for (const int i : {7, 11, 0, 3, 9, 5, 1, 10, 2, 8, 4, 6})
        addProduct(added[i], u"23"_qs, u"1"_qs);
    // The expected order puts Ą after A, Ć after C, Ł after L, and Ź then Ż after Z; mała compared
    // as MAŁA falls between MAKA and MAMA.
    const QStringList alphabetical{u"Abc"_qs,  u"ąbc"_qs,  u"Chleb"_qs,  u"CMA"_qs,  u"Ćma"_qs,   u"LODZ"_qs,
                                   u"Łódź"_qs, u"MAKA"_qs, u"mała"_qs,   u"Mama"_qs, u"Masło"_qs, u"Mleko"_qs,
                                   u"Ser"_qs,  u"ZETA"_qs, u"Źródło"_qs, u"ŻABKA"_qs};
    TfrmKartotekaTowarow list(*ctx);
    run(list, [&] {
        QAbstractItemModel *model = list.findChild<DataGridView *>()->model();
        QStringList shown;
        for (int row = 0; row < model->rowCount(); ++row)
            shown << model->index(row, 0).data().toString();
        EXPECT_EQ(shown, alphabetical);
        list.findChild<QLineEdit *>(u"eSzukaj"_qs)->setText(u"mał"_qs); // keyClicks types ASCII only
        EXPECT_EQ(current(), u"mała"_qs);
    });
}

TEST_F(ProductListTest, DeleteRemovesTheCurrentProductWhereverTheFocusIs)
{
    TfrmKartotekaTowarow list(*ctx);
    run(list, [&] {
        auto *search = list.findChild<QLineEdit *>(u"eSzukaj"_qs);
        // mlek lands on Mleko; with the cursor after mle, Delete both removes Mleko and deletes
        // the k.
        type(u"mlek"_qs);
        search->setCursorPosition(3);
        key(Qt::Key_Delete); // the product goes, and the key still deletes a character
        EXPECT_EQ(search->text(), u"mle"_qs);
        EXPECT_EQ(towary().queryRecCount(), 3u);
        list.grid()->setFocus();
        // With focus in the grid, Delete removes the product now current, leaving two.
        QTest::keyClick(list.grid(), Qt::Key_Delete);
        EXPECT_EQ(towary().queryRecCount(), 2u);
    });
    // Chleb is the first record, so it survived both deletions.
    towary().first();
    EXPECT_EQ(current(), u"Chleb"_qs);

    // On an empty list Usuń, Delete and Popraw do nothing.
    while (towary().queryRecCount() > 0) {
        towary().first();
        towary().deleteRecord();
    }
    TfrmKartotekaTowarow empty(*ctx);
    run(empty, [&] {
        key(Qt::Key_Delete);
        QTest::mouseClick(empty.findChild<QPushButton *>(u"btnUsuń"_qs), Qt::LeftButton);
        QTest::mouseClick(empty.findChild<QPushButton *>(u"btnPopraw"_qs), Qt::LeftButton);
        // No other dialog came up, so none of the three actions opened a question or an editor.
        EXPECT_EQ(QApplication::activeModalWidget(), &empty);
    });
    EXPECT_TRUE(prompt.shown.isEmpty()) << prompt.texts().join(u'\n').toStdString();
}

TEST_F(ProductListTest, DodajAndPoprawOpenTheProductDialog)
{
    // The configured code is expected in eSWW of the new product's dialog.
    ctx->settings().writeString(u"frmMain"_qs, u"fPKWIU"_qs, u"10.51"_qs);
    TfrmKartotekaTowarow list(*ctx);
    run(list, [&] {
        // The product dialog is modal and blocks the key press that opens it, so the script is
        // queued first and runs inside the dialog's event loop.
        QTimer::singleShot(0, [&] {
            QWidget *dialog = QApplication::activeModalWidget();
            ASSERT_NE(dialog, &list);
            EXPECT_EQ(dialog->windowTitle(), u"Edycja danych towaru/usługi"_qs);
            EXPECT_EQ(dialog->findChild<QLineEdit *>(u"eSWW"_qs)->text(), u"10.51"_qs);
            dialog->findChild<QLineEdit *>(u"eNazwa"_qs)->setText(u"Jogurt"_qs);
            // setText does not mark a QLineEdit as modified, so the flag is set by hand as typing
            // would set it.
            dialog->findChild<QLineEdit *>(u"eNazwa"_qs)->setModified(true);
            dialog->findChild<QPushButton *>(u"btnZapisz"_qs)->click();
        });
        key(Qt::Key_Insert);
        EXPECT_EQ(current(), u"Jogurt"_qs);

        // Popraw opens the same dialog on Jogurt; Anuluj must leave the table back in Browse
        // state.
        QTimer::singleShot(0, [&] {
            QWidget *dialog = QApplication::activeModalWidget();
            EXPECT_EQ(dialog->findChild<QLineEdit *>(u"eNazwa"_qs)->text(), u"Jogurt"_qs);
            dialog->findChild<QPushButton *>(u"btnAnuluj"_qs)->click();
        });
        QTest::mouseClick(list.findChild<QPushButton *>(u"btnPopraw"_qs), Qt::LeftButton);
        EXPECT_EQ(towary().state(), data::Table::State::Browse);
    });
    // The four seeded products plus Jogurt; the cancelled edit added nothing.
    EXPECT_EQ(towary().queryRecCount(), 5u);
    EXPECT_EQ(list.grid()->horizontalHeader()->count(), 6);
}

} // namespace
