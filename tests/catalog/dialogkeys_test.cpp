// The catalogue dialogs by keyboard: their Tab order, Enter that moves on and presses a focused button,
// "Zapisz" before "Anuluj", Esc that cancels.
#include "cataloguefixture.h"

#include "catalog/frmkontrah.h"
#include "catalog/towaredit.h"
#include "catalog/towary.h"
#include "data/memtable.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>

#include <functional>

void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

class DialogKeysTest : public CatalogueFixture {
protected:
    struct Dialog {
        const char *title;
        std::function<std::unique_ptr<QDialog>()> open;
        std::function<void()> settle; // puts the record back as it was
        QStringList tabOrder;         // from the first field round to it again
        const char *accepting;        // the default button
    };

    QList<Dialog> dialogs()
    {
        return {
            {"Edycja danych towaru/usługi",
             [this] {
                 towary().append();
                 return std::unique_ptr<QDialog>(new TfrmTowarEdit(towary(), prompt));
             },
             [this] { towary().cancel(); },
             {u"eNazwa"_qs, u"eSWW"_qs, u"eJM"_qs, u"eStawka"_qs, u"eCenaBrutto"_qs, u"eCenaNetto"_qs, u"btnZapisz"_qs,
              u"btnAnuluj"_qs, u"eNazwa"_qs},
             "btnZapisz"},
            {"Towary",
             [this] {
                 doc().addLine();
                 return std::unique_ptr<QDialog>(new TfrmTowary(*ctx, nullptr));
             },
             [this] { doc().tbPozycje().cancel(); },
             {u"eNazwa"_qs, u"eSWW"_qs, u"eJM"_qs, u"eStawka"_qs, u"eCenaBrutto"_qs, u"eIlosc"_qs, u"eCenaNetto"_qs,
              u"btnOK"_qs, u"btnAnuluj"_qs, u"btnListaTowarow"_qs, u"eNazwa"_qs},
             "btnOK"},
            {"Dane kontrahenta",
             [this] {
                 ctx->dm().tbKontrah.append();
                 return std::unique_ptr<QDialog>(new Tkontrah(*ctx, ctx->dm().tbKontrah));
             },
             [this] { ctx->dm().tbKontrah.cancel(); },
             {u"eSKROT"_qs, u"ePESEL"_qs, u"eNAZWA"_qs, u"eKODMIEJSC"_qs, u"eADRES"_qs, u"eNIP"_qs, u"eNAZWISKO"_qs,
              u"eDOKTYP"_qs, u"eDOKNUMER"_qs, u"eDOKDATAW"_qs, u"eDOKWYDAL"_qs, u"eBANK"_qs, u"eKONTO"_qs,
              u"btnZapisz"_qs, u"btnAnuluj"_qs, u"qt_tabwidget_tabbar"_qs, u"eSKROT"_qs},
             "btnZapisz"},
        };
    }
    static QString focusedName()
    {
        QWidget *w = QApplication::focusWidget();
        // The edit inside a drop-down list stands for the list.
        while (w && w->objectName().isEmpty())
            w = w->parentWidget();
        return w ? w->objectName() : QString();
    }
    static void key(Qt::Key k) { QTest::keyClick(QApplication::focusWidget(), k); }
    static bool shown(QDialog &dialog)
    {
        dialog.show();
        dialog.activateWindow();
        return QTest::qWaitForWindowActive(&dialog);
    }
};

TEST_F(DialogKeysTest, TabOrderOfEveryDialog)
{
    for (const Dialog &d : dialogs()) {
        SCOPED_TRACE(d.title);
        auto dialog = d.open();
        EXPECT_EQ(dialog->windowTitle(), QString::fromUtf8(d.title));
        ASSERT_TRUE(shown(*dialog));
        QStringList order{focusedName()};
        for (qsizetype i = 1; i < d.tabOrder.size(); ++i) {
            key(Qt::Key_Tab);
            order << focusedName();
        }
        EXPECT_EQ(order, d.tabOrder);
        dialog->reject();
        d.settle();
    }
}

TEST_F(DialogKeysTest, EnterMovesOnToZapiszAndPressesItThere)
{
    for (const Dialog &d : dialogs()) {
        SCOPED_TRACE(d.title);
        auto dialog = d.open();
        auto *accepting = dialog->findChild<QPushButton *>(QString::fromLatin1(d.accepting));
        ASSERT_NE(accepting, nullptr);
        EXPECT_TRUE(accepting->isDefault());
        ASSERT_TRUE(shown(*dialog));
        // Enter never leaves the dialog from a field: it walks the fields and stops on "Zapisz".
        for (int i = 0; i < 30 && focusedName() != QString::fromLatin1(d.accepting); ++i) {
            key(Qt::Key_Return);
            ASSERT_TRUE(dialog->isVisible()) << focusedName().toStdString();
        }
        ASSERT_EQ(focusedName(), QString::fromLatin1(d.accepting));
        key(Qt::Key_Return);
        EXPECT_FALSE(dialog->isVisible());
        EXPECT_EQ(dialog->result(), QDialog::Accepted);
        d.settle();

        // Esc is "Anuluj" wherever the focus is.
        dialog = d.open();
        ASSERT_TRUE(shown(*dialog));
        key(Qt::Key_Tab);
        key(Qt::Key_Escape);
        EXPECT_EQ(dialog->result(), QDialog::Rejected);
        d.settle();
    }
    EXPECT_TRUE(prompt.shown.isEmpty()) << prompt.texts().join(u'\n').toStdString();
}

} // namespace
