#include "cataloguefixture.h"

#include "catalog/calculator.h"
#include "catalog/frame_towar.h"
#include "catalog/numberedit.h"
#include "catalog/towaredit.h"
#include "config/settings.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

TEST(Calculator, WorksLikeAPocketCalculator)
{
    const std::pair<const char *, const char *> cases[] = {
        {"12+3=", "15"},  {"10/4=", "2,5"}, {"7*3-1=", "20"}, {",5+1=", "1,5"}, {"123\b", "12"},   {"5+C", "0"},
        {"1/0=", "Błąd"}, {"1/0=4", "4"},   {"2*=", "4"},     {"9-10=", "-1"},  {"1,2,3", "1,23"}, {"0007", "7"},
    };
    for (const auto &[keys, shown] : cases) {
        Calculator calc(0, u',');
        for (char k : std::string(keys))
            calc.press(QChar::fromLatin1(k));
        EXPECT_EQ(calc.display(), QString::fromUtf8(shown)) << keys;
    }
    Calculator start(12.5, u',');
    EXPECT_EQ(start.display(), u"12,5"_qs);
    start.press(u'/');
    start.press(u'0');
    start.press(u'=');
    EXPECT_FALSE(start.value().has_value());
}

class ProductDialogTest : public CatalogueFixture {
protected:
    QString field(const char *name) { return towary().field(QString::fromLatin1(name)).asString(); }

    std::unique_ptr<TfrmTowarEdit> open()
    {
        auto dialog = std::make_unique<TfrmTowarEdit>(towary(), prompt);
        dialog->show();
        dialog->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(dialog.get()));
        return dialog;
    }
    template <typename T> static T *child(QWidget *w, const char *name)
    {
        T *c = w->findChild<T *>(QString::fromLatin1(name));
        EXPECT_NE(c, nullptr) << name;
        return c;
    }
    static void type(const QString &text) { QTest::keyClicks(QApplication::focusWidget(), text); }
    static void key(Qt::Key k) { QTest::keyClick(QApplication::focusWidget(), k); }
};

TEST_F(ProductDialogTest, NewProductIsTypedInTabOrderAndSaved)
{
    ctx->settings().writeString(u"frmMain"_qs, u"fPKWIU"_qs, u"10.51"_qs);
    towary().append();
    auto dialog = open();
    EXPECT_EQ(dialog->windowTitle(), u"Edycja danych towaru/usługi"_qs);
    EXPECT_FALSE(child<QLineEdit>(dialog.get(), "eIlosc")->isVisible());
    EXPECT_EQ(child<QLineEdit>(dialog.get(), "eSWW")->text(), u"10.51"_qs);

    // Enter and Down move on, Up moves back: NAZWA, SWW, JM, STAWKA, gross, net.
    const char *const order[] = {"eNazwa", "eSWW", "eJM", "eStawka", "eCenaBrutto", "eCenaNetto"};
    EXPECT_EQ(QApplication::focusWidget()->objectName(), QString::fromLatin1(order[0]));
    type(u"Mleko"_qs);
    key(Qt::Key_Return);
    key(Qt::Key_Down);
    EXPECT_EQ(QApplication::focusWidget()->objectName(), QString::fromLatin1(order[2]));
    key(Qt::Key_Up);
    EXPECT_EQ(QApplication::focusWidget()->objectName(), QString::fromLatin1(order[1]));
    key(Qt::Key_Return);
    type(u"litr"_qs);
    key(Qt::Key_Return);
    type(u"23"_qs);
    key(Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget()->objectName(), QString::fromLatin1(order[4]));
    type(u"12.3"_qs); // either key gives the decimal comma
    key(Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget()->objectName(), QString::fromLatin1(order[5]));
    EXPECT_EQ(child<QLineEdit>(dialog.get(), "eCenaNetto")->text(), u"10,00"_qs);
    EXPECT_EQ(child<QLineEdit>(dialog.get(), "eCenaBrutto")->text(), u"12,30"_qs);

    QTest::mouseClick(child<QPushButton>(dialog.get(), "btnZapisz"), Qt::LeftButton);
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(towary().state(), data::Table::State::Browse);
    ASSERT_EQ(towary().queryRecCount(), 1u);
    EXPECT_EQ(field("NAZWA"), u"Mleko"_qs);
    EXPECT_EQ(field("JM"), u"litr"_qs);
    EXPECT_EQ(field("CENAN"), u"10.00"_qs);
    EXPECT_TRUE(prompt.shown.isEmpty()) << prompt.texts().join(u'\n').toStdString();
}

TEST_F(ProductDialogTest, AnulujAndEscCancelTheChangesTheFrameLeavesThemPending)
{
    towary().append();
    towary().field(u"NAZWA"_qs).setString(u"Chleb"_qs);
    towary().post();
    for (const char *way : {"Anuluj", "Esc", "frame"}) {
        towary().edit();
        auto dialog = open();
        key(Qt::Key_End);
        type(u" razowy"_qs);
        key(Qt::Key_Return); // the name reaches the record
        if (way == std::string("Anuluj"))
            QTest::mouseClick(child<QPushButton>(dialog.get(), "btnAnuluj"), Qt::LeftButton);
        else if (way == std::string("Esc"))
            key(Qt::Key_Escape);
        else
            dialog->close();
        EXPECT_EQ(dialog->result(), QDialog::Rejected) << way;
        const bool pending = way == std::string("frame");
        EXPECT_EQ(towary().state(), pending ? data::Table::State::Edit : data::Table::State::Browse) << way;
        EXPECT_EQ(field("NAZWA"), pending ? u"Chleb razowy"_qs : u"Chleb"_qs) << way;
        towary().cancel();
    }
}

TEST_F(ProductDialogTest, TextThatIsNoNumberIsRefusedAndTheFieldKeepsItsValue)
{
    towary().append();
    towary().field(u"STAWKA"_qs).setString(u"8"_qs);
    towary().field(u"CENABR"_qs).setString(u"10.80"_qs);
    auto dialog = open();
    auto *gross = child<NumberEdit>(dialog.get(), "eCenaBrutto");
    gross->setFocus();
    gross->setText(u"1,2,3"_qs); // as pasted: the validator lets no such text be typed
    gross->setModified(true);
    key(Qt::Key_Return);
    EXPECT_EQ(prompt.texts(), QStringList{u"1,2,3\r\nnie jest poprawną liczbą."_qs});
    EXPECT_EQ(field("CENABR"), u"10.80"_qs);
    EXPECT_EQ(gross->text(), u"10,80"_qs);
    EXPECT_EQ(child<QLineEdit>(dialog.get(), "eCenaNetto")->text(), u"10,00"_qs);
}

} // namespace
