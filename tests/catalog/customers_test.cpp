#include "support/modal.h"
#include "app/appcontext.h"
#include "app/widgets/datagridview.h"
#include "catalog/customerrules.h"
#include "catalog/frmkontrah.h"
#include "catalog/listakontrah.h"
#include "config/settings.h"
#include "data/datamodule.h"
#include "data/table.h"
#include "support/appfixture.h"

#include <QApplication>
#include <QDateEdit>
#include <QDesktopServices>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

struct Customer {
    const char16_t *skrot;
    const char16_t *nip;
};

class CustomersTest : public AppFixture {
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        ASSERT_EQ(table().order(), 1); // kontrah.cdx with its tags SKROT and NIP
    }
    data::Table &table() { return ctx->dm().tbKontrah; }
    void add(std::initializer_list<Customer> customers)
    {
        for (const Customer &c : customers) {
            table().append();
            table().field(u"SKROT"_qs).setString(QString::fromUtf16(c.skrot));
            table().field(u"NIP"_qs).setString(QString::fromUtf16(c.nip));
            table().post();
        }
    }
    QString current() { return table().eof() ? u"<eof>"_qs : table().field(u"SKROT"_qs).asString(); }
    QStringList skroty()
    {
        QStringList out;
        for (std::uint32_t r : table().visibleRecords()) {
            data::Table reader(ctx->dm().ApolloDB1, table().filePath());
            reader.open();
            reader.goTo(r);
            out << reader.field(u"SKROT"_qs).asString();
        }
        return out;
    }
    template <typename W> int run(W &window, const std::function<void()> &script) { return runModal(window, script); }
    // Answers the next modal dialog (the customer dialog opened by the list) with `script`.
    void onNextDialog(const std::function<void(Tkontrah &)> &script)
    {
        QTimer::singleShot(0, [script] {
            auto *dialog = qobject_cast<Tkontrah *>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            script(*dialog);
            if (dialog->isVisible())
                dialog->reject();
        });
    }
    static QLineEdit *edit(Tkontrah &d, const char *field)
    {
        return qobject_cast<QLineEdit *>(d.control(QString::fromLatin1(field)));
    }
};

TEST_F(CustomersTest, DodajPostsOnZapiszAndDropsTheRecordOnAnuluj)
{
    ctx->settings().writeString(u"frmMain"_qs, u"fKontrahMiejsc"_qs, u"00-950 Warszawa"_qs);
    add({{u"ALFA", u""}});
    TfrmListaKontrah list(*ctx);
    run(list, [&] {
        onNextDialog([](Tkontrah &d) {
            EXPECT_EQ(edit(d, "KODMIEJSC")->text(), u"00-950 Warszawa"_qs);
            EXPECT_FALSE(d.nipWarningShown()); // a new customer's dialog opens without the warning
            edit(d, "SKROT")->setFocus();
            edit(d, "SKROT")->insert(u"ż"_qs); // typed letters become capitals
            QTest::keyClicks(edit(d, "SKROT"), "abka");
            d.findChild<QPushButton *>(u"btnZapisz"_qs)->click();
        });
        list.findChild<QPushButton *>(u"btnDodaj"_qs)->click();
        onNextDialog([](Tkontrah &d) {
            edit(d, "SKROT")->setText(u"ANULOWANY"_qs);
            d.findChild<QPushButton *>(u"btnAnuluj"_qs)->click();
        });
        QTest::keyClick(list.searchBox(), Qt::Key_Insert);
    });
    EXPECT_EQ(skroty(), (QStringList{u"ALFA"_qs, u"ŻABKA"_qs}));
    table().goTo(2);
    EXPECT_EQ(table().field(u"KODMIEJSC"_qs).asString(), u"00-950 Warszawa"_qs);
}

TEST_F(CustomersTest, PoprawEditsTheCurrentCustomerAndOnAnEmptyListAddsOne)
{
    TfrmListaKontrah list(*ctx);
    run(list, [&] {
        onNextDialog([](Tkontrah &d) {
            edit(d, "SKROT")->setText(u"PIERWSZY"_qs);
            d.btnZapiszClick();
        });
        list.findChild<QPushButton *>(u"btnPopraw"_qs)->click();
        onNextDialog([](Tkontrah &d) {
            EXPECT_EQ(edit(d, "SKROT")->text(), u"PIERWSZY"_qs);
            edit(d, "NAZWA")->setText(u"Pierwsza Firma"_qs);
            d.btnZapiszClick();
        });
        list.findChild<QPushButton *>(u"btnPopraw"_qs)->click();
    });
    EXPECT_EQ(skroty(), QStringList{u"PIERWSZY"_qs});
    table().first();
    EXPECT_EQ(table().field(u"NAZWA"_qs).asString(), u"Pierwsza Firma"_qs);
}

TEST_F(CustomersTest, UsunAsksFirstAndPastTheEndDoesNothing)
{
    add({{u"ALFA", u""}, {u"BETA", u""}});
    TfrmListaKontrah list(*ctx);
    table().first();
    prompt.answers = {Prompt::Button::Cancel, Prompt::Button::Ok};
    run(list, [&] {
        QPushButton *usun = list.findChild<QPushButton *>(u"btnUsuń"_qs);
        usun->click(); // Cancel
        usun->click(); // OK
        table().goTo(2);
        table().next(); // past the end
        usun->click();
    });
    ASSERT_EQ(prompt.shown.size(), 2);
    EXPECT_EQ(prompt.shown[0].text, u"Usunąć kontrahenta ?"_qs);
    EXPECT_EQ(prompt.shown[0].caption, u"Usuwanie"_qs);
    EXPECT_EQ(skroty(), QStringList{u"BETA"_qs});
}

TEST_F(CustomersTest, KeysMoveThroughTheListAndChoose)
{
    add({{u"ALFA", u""}, {u"BETA", u""}, {u"GAMMA", u""}});
    table().first();
    TfrmListaKontrah list(*ctx);
    const int result = run(list, [&] {
        for (Qt::Key k : {Qt::Key_Down, Qt::Key_Down, Qt::Key_Down, Qt::Key_Up})
            QTest::keyClick(QApplication::focusWidget(), k);
        EXPECT_TRUE(list.searchBox()->hasFocus()); // the keys were the list's, not the search box's
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    });
    EXPECT_EQ(result, QDialog::Accepted);
    EXPECT_EQ(current(), u"BETA"_qs);
}

TEST_F(CustomersTest, SearchModeSurvivesARestart)
{
    for (const char *mode : {"rbNIP", "rbSkrot"}) {
        {
            TfrmListaKontrah list(*ctx);
            run(list, [&] { list.findChild<QRadioButton *>(QString::fromLatin1(mode))->click(); });
        }
        ctx->settings().reload();
        TfrmListaKontrah again(*ctx);
        EXPECT_TRUE(again.findChild<QRadioButton *>(QString::fromLatin1(mode))->isChecked()) << mode;
    }
}

TEST_F(CustomersTest, SearchMovesToTheFirstKeyAtOrAfterTheTypedText)
{
    add({{u"BETA", u"987-654-32-10"},
         {u"ALFA", u"526-025-02-74"},
         {u"GAMMA", u"111-222-33-44"},
         {u"BETON", u"526-111-11-11"}});
    struct Case {
        const char *mode;
        const char *typed;
        const char16_t *lands; // nullptr: past the last customer, no row selected
    };
    const Case cases[] = {
        {"rbSkrot", "be", u"BETA"},   {"rbSkrot", "beto", u"BETON"}, {"rbSkrot", "bf", u"GAMMA"},
        {"rbSkrot", "a", u"ALFA"},    {"rbSkrot", "zz", nullptr},    {"rbNIP", "5", u"ALFA"},
        {"rbNIP", "526-1", u"BETON"}, {"rbNIP", "6", u"BETA"},       {"rbNIP", "99", nullptr},
    };
    for (const Case &c : cases) {
        TfrmListaKontrah list(*ctx);
        run(list, [&] {
            list.findChild<QRadioButton *>(QString::fromLatin1(c.mode))->click();
            QTest::keyClicks(list.searchBox(), c.typed);
            EXPECT_EQ(list.searchBox()->text(), QString::fromLatin1(c.typed).toUpper());
            const int row = list.grid()->currentIndex().row();
            if (c.lands) {
                EXPECT_EQ(current(), QString::fromUtf16(c.lands)) << c.mode << ' ' << c.typed;
                ASSERT_GE(row, 0);
                EXPECT_EQ(list.grid()->model()->index(row, 0).data().toString(), QString::fromUtf16(c.lands));
            } else {
                EXPECT_TRUE(table().eof()) << c.mode << ' ' << c.typed;
                EXPECT_EQ(row, -1);
            }
        });
    }
}

// Short names in the Polish alphabet's order, as the other programs on the same files list them; a search
// lands by the same order.
TEST_F(CustomersTest, ListShowsShortNamesInThePolishAlphabet)
{
    const QStringList alphabetical{u"ABC"_qs,  u"ĄBC"_qs,  u"CMA"_qs,  u"ĆMA"_qs,  u"LODZ"_qs,   u"ŁÓDŹ"_qs,
                                   u"MAKA"_qs, u"MAŁA"_qs, u"MAMA"_qs, u"ZETA"_qs, u"ŹRÓDŁO"_qs, u"ŻABKA"_qs};
    for (const int i : {7, 11, 0, 3, 9, 5, 1, 10, 2, 8, 4, 6}) {
        table().append();
        table().field(u"SKROT"_qs).setString(alphabetical[i]);
        table().post();
    }
    TfrmListaKontrah list(*ctx);
    run(list, [&] {
        QAbstractItemModel *model = list.grid()->model();
        QStringList shown;
        for (int row = 0; row < model->rowCount(); ++row)
            shown << model->index(row, 0).data().toString();
        EXPECT_EQ(shown, alphabetical);
        for (const auto &[typed, lands] :
             {std::pair{"ł", u"ŁÓDŹ"}, {"zf", u"ŹRÓDŁO"}, {"mał", u"MAŁA"}, {"ć", u"ĆMA"}}) {
            list.searchBox()->setText(QString::fromUtf8(typed)); // keyClicks types ASCII only
            EXPECT_EQ(current(), QString::fromUtf16(lands)) << typed;
        }
    });
}

TEST_F(CustomersTest, SwitchingTheOrderDoesNotSearchAgain)
{
    add({{u"ALFA", u"9"}, {u"BETA", u"1"}});
    TfrmListaKontrah list(*ctx);
    run(list, [&] {
        QTest::keyClicks(list.searchBox(), "b");
        ASSERT_EQ(current(), u"BETA"_qs);
        list.findChild<QRadioButton *>(u"rbNIP"_qs)->click();
        EXPECT_EQ(table().order(), 2);
        EXPECT_EQ(current(), u"BETA"_qs); // "B" sought by NIP would have gone past the end
        EXPECT_TRUE(list.searchBox()->hasFocus());
    });
}

TEST_F(CustomersTest, NipWarningFollowsTheThirteenCharacterRule)
{
    struct Case {
        const char16_t *nip;
        bool warning;
    };
    const Case cases[] = {
        {u"", true},
        {u"5260250274", true},      // right check digit, but no dashes
        {u"526-025-02-74", false},  // the same number dashed
        {u"526-02-50-274", false},  // the other dashed form
        {u"526-025-02-75", true},   // wrong check digit
        {u"PL526-025-02-74", true}, // the prefix makes it longer than 13
        {u"123-456-32-60", true},   // remainder 10 never matches
    };
    add({{u"STARY", u"526-025-02-75"}});
    table().first();
    table().edit();
    Tkontrah dialog(*ctx, table());
    EXPECT_TRUE(dialog.nipWarningShown()); // the stored number is checked at opening
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    for (const Case &c : cases) {
        edit(dialog, "NIP")->setFocus();
        edit(dialog, "NIP")->setText(QString::fromUtf16(c.nip));
        edit(dialog, "NAZWA")->setFocus(); // leaving the field checks it
        EXPECT_EQ(dialog.nipWarningShown(), c.warning) << QString::fromUtf16(c.nip).toStdString();
    }
    table().cancel();
}

TEST_F(CustomersTest, DialogKeysMoveBetweenFieldsAndEscCancels)
{
    table().append();
    Tkontrah dialog(*ctx, table());
    const int result = run(dialog, [&] {
        edit(dialog, "SKROT")->setFocus();
        for (Qt::Key k : {Qt::Key_Return, Qt::Key_Down, Qt::Key_Down, Qt::Key_Up})
            QTest::keyClick(QApplication::focusWidget(), k);
        EXPECT_EQ(QApplication::focusWidget()->objectName(), u"eNAZWA"_qs);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    });
    EXPECT_EQ(result, QDialog::Rejected);
    table().cancel();
}

TEST_F(CustomersTest, TextTheTableCannotHoldKeepsTheDialogOpenWithAMessage)
{
    table().append();
    Tkontrah dialog(*ctx, table());
    dialog.show();
    edit(dialog, "NAZWA")->setText(u"Firma"_qs);
    // Neither the arrow nor the emoji has a Windows-1250 code; the message shows the character whole
    // (not half of a surrogate pair) and names the field by its label.
    edit(dialog, "UWAGI")->setText(u"dostawa → magazyn"_qs);
    dialog.btnZapiszClick();
    EXPECT_EQ(dialog.result(), 0);
    EXPECT_TRUE(dialog.isVisible());
    ASSERT_EQ(prompt.shown.size(), 1);
    EXPECT_TRUE(prompt.shown[0].text.contains(u"„→” (U+2192)"_qs)) << prompt.shown[0].text.toStdString();
    EXPECT_TRUE(prompt.shown[0].text.contains(u"„Uwagi”"_qs)) << prompt.shown[0].text.toStdString();
    EXPECT_EQ(dialog.findChild<QTabWidget *>()->currentIndex(), 1); // the page of the field is shown
    EXPECT_EQ(edit(dialog, "UWAGI")->text(), u"dostawa → magazyn"_qs);
    edit(dialog, "UWAGI")->setText(u"dostawa - magazyn"_qs);
    edit(dialog, "NAZWA")->setText(u"Firma 😀"_qs);
    dialog.btnZapiszClick();
    ASSERT_EQ(prompt.shown.size(), 2);
    EXPECT_TRUE(prompt.shown[1].text.contains(u"„😀” (U+1F600)"_qs)) << prompt.shown[1].text.toStdString();
    EXPECT_TRUE(prompt.shown[1].text.contains(u"„Nazwa firmy”"_qs)) << prompt.shown[1].text.toStdString();
    EXPECT_FALSE(prompt.shown[1].text.contains(QChar(QChar::ReplacementCharacter)));
    EXPECT_EQ(dialog.findChild<QTabWidget *>()->currentIndex(), 0);
    edit(dialog, "NAZWA")->setText(u"Firma"_qs);

    edit(dialog, "UWAGI")->setText(u"dostawa - magazyn"_qs);
    dialog.btnZapiszClick();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    table().post();
    table().first();
    EXPECT_EQ(table().field(u"NAZWA"_qs).asString(), u"Firma"_qs);
    EXPECT_EQ(table().field(u"UWAGI"_qs).asString(), u"dostawa - magazyn"_qs);
}

class MailHandler : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    void open(const QUrl &url) { opened << url; }
};

TEST(MailtoTest, TheStoredTextIsOnlyEverOneAddress)
{
    struct Case {
        const char16_t *email;
        const char *url; // nullptr: nothing is opened
    };
    const Case cases[] = {
        {u"jan@firma.pl", "mailto:jan@firma.pl"},
        {u"  mailto:jan@firma.pl ", "mailto:jan@firma.pl"},
        {u"jan@firma.pl?subject=x&body=y#z", "mailto:jan@firma.pl%3Fsubject%3Dx%26body%3Dy%23z"},
        {u"file:///etc/passwd", "mailto:file%3A%2F%2F%2Fetc%2Fpasswd"},
        {u"http://example.com/", "mailto:http%3A%2F%2Fexample.com%2F"},
        {u"\"; rm -rf ~", "mailto:%22%3B%20rm%20-rf%20~"},
        {u"łucja@poczta.pl", "mailto:%C5%82ucja@poczta.pl"},
        {u"   ", nullptr},
    };
    for (const Case &c : cases) {
        const QUrl url = mailtoUrl(QString::fromUtf16(c.email));
        if (!c.url) {
            EXPECT_FALSE(url.isValid());
            continue;
        }
        EXPECT_EQ(url.scheme(), u"mailto"_qs);
        EXPECT_EQ(url.toEncoded(), QByteArray(c.url));
    }
}

TEST_F(CustomersTest, TheEmailButtonOpensTheMailtoLink)
{
    MailHandler handler;
    QDesktopServices::setUrlHandler(u"mailto"_qs, &handler, "open");
    table().append();
    table().field(u"EMAIL"_qs).setString(u"biuro@firma.pl?cc=obcy@x.pl"_qs);
    Tkontrah dialog(*ctx, table());
    dialog.edtEMAILButtonClick();
    QDesktopServices::unsetUrlHandler(u"mailto"_qs);
    ASSERT_EQ(handler.opened.size(), 1);
    EXPECT_EQ(handler.opened[0].toEncoded(), QByteArray("mailto:biuro@firma.pl%3Fcc%3Dobcy@x.pl"));
    table().cancel();
}

} // namespace

#include "customers_test.moc"
