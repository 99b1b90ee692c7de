#include "app/NorvataMain.h"
#include "app/appcontext.h"
#include "app/application.h"
#include "app/document.h"
#include "app/header.h"
#include "catalog/listakontrah.h"
#include "config/settings.h"
#include "data/datamodule.h"
#include "data/table.h"
#include "support/datadir.h"
#include "support/scriptedprompt.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

class HeaderPanelTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    ScriptedPrompt prompt;
    std::unique_ptr<AppContext> ctx;
    std::unique_ptr<TfrmMain> window;

    HeaderPanelTest()
    {
        NorvataApplication::setErrorReporter([](const QString &m) { ADD_FAILURE() << m.toStdString(); });
    }
    void open()
    {
        if (!ctx) {
            ASSERT_TRUE(installDictionary(dir.path()));
        }
        ctx = std::make_unique<AppContext>(dir.path(), prompt);
        window = std::make_unique<TfrmMain>(*ctx, QStringList{});
        QSignalSpy ready(window.get(), &TfrmMain::firstShowDone);
        window->show();
        ASSERT_TRUE(ready.wait(5000));
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }
    void restart()
    {
        window->close();
        window.reset();
        open();
    }
    template <typename T> T *child(const char *name) const
    {
        T *w = window->findChild<T *>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    QComboBox *payment() { return child<QComboBox>("ePlatnosc"); }
    // Opens the customer list from the customer field's button and plays `script` in it.
    void pickCustomer(const std::function<void(TfrmListaKontrah &)> &script)
    {
        QTimer::singleShot(0, [script] {
            auto *list = qobject_cast<TfrmListaKontrah *>(QApplication::activeModalWidget());
            ASSERT_NE(list, nullptr);
            EXPECT_TRUE(QTest::qWaitForWindowActive(list));
            script(*list);
            if (list->isVisible())
                list->reject();
        });
        child<QLineEdit>("eOdbiorca")->findChild<QAction *>(u"actOdbiorca"_qs)->trigger();
    }
};

TEST_F(HeaderPanelTest, WybierzFillsTheCustomerFieldAndMarksTheCustomerPicked)
{
    open();
    data::Table &customers = ctx->dm().tbKontrah;
    for (const char16_t *skrot : {u"ALFA", u"BETA"}) {
        customers.append();
        customers.field(u"SKROT"_qs).setString(QString::fromUtf16(skrot));
        customers.post();
    }
    customers.first();
    pickCustomer([](TfrmListaKontrah &) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape); // Cancel: no choice
    });
    EXPECT_EQ(child<QLineEdit>("eOdbiorca")->text(), QString());
    EXPECT_FALSE(ctx->header().KontrahentWybrany());

    pickCustomer([](TfrmListaKontrah &list) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        list.findChild<QPushButton *>(u"btnWybierz"_qs)->click();
    });
    EXPECT_EQ(child<QLineEdit>("eOdbiorca")->text(), u"BETA"_qs);
    EXPECT_TRUE(ctx->header().KontrahentWybrany());
    EXPECT_EQ(customers.field(u"SKROT"_qs).asString(), u"BETA"_qs); // the table stays on the customer

    QTest::mouseClick(child<QToolButton>("btnNowy"), Qt::LeftButton);
    EXPECT_EQ(child<QLineEdit>("eOdbiorca")->text(), QString());
    EXPECT_FALSE(ctx->header().KontrahentWybrany());
}

TEST_F(HeaderPanelTest, NowaFakturaNumbersTheDocumentAndAppliesTheFprSetting)
{
    open();
    child<QCheckBox>("chkData2")->setChecked(true);
    child<QCheckBox>("chkTrzymajDate")->setChecked(true);
    child<QDateEdit>("eDataFaktury")->setDate(QDate(2018, 2, 13));
    child<QSpinBox>("eTermin")->setValue(14);
    EXPECT_FALSE(child<QCheckBox>("chkFPR")->isChecked()); // off until a new document applies the setting

    QTest::mouseClick(child<QToolButton>("btnNowy"), Qt::LeftButton);
    EXPECT_EQ(child<QLineEdit>("eNrFaktury")->text(), u"0001/2018"_qs);
    EXPECT_EQ(ctx->settings().readInteger(u"frmMain"_qs, u"NumerFaktury"_qs, 0), 2);
    EXPECT_TRUE(child<QCheckBox>("chkFPR")->isChecked());
    EXPECT_TRUE(ctx->document().NaliczajFPR());
    EXPECT_EQ(child<QDateEdit>("eDataFaktury")->date(), QDate(2018, 2, 13));
    EXPECT_TRUE(child<QDateEdit>("eDataSprzedazy2")->isVisible());
    EXPECT_EQ(child<QSpinBox>("eTermin")->value(), 14);

    // Typed into the number field, the header sees it; saved at close, shown at the next start.
    child<QLineEdit>("eNrFaktury")->setText(u"FV/9"_qs);
    child<QSpinBox>("eIlekopii")->setValue(3);
    EXPECT_EQ(ctx->header().numer(), u"FV/9"_qs);
    restart();
    EXPECT_EQ(child<QLineEdit>("eNrFaktury")->text(), u"FV/9"_qs);
    EXPECT_EQ(ctx->header().numer(), u"FV/9"_qs);
    EXPECT_EQ(child<QSpinBox>("eIlekopii")->value(), 3);
    EXPECT_EQ(ctx->header().ilekopii(), 3);
}

TEST_F(HeaderPanelTest, PaymentTextIsKeptWhenTheFieldIsLeftAndStoredAtClose)
{
    open();
    EXPECT_EQ(payment()->currentText(), u"Gotówka"_qs);
    ASSERT_EQ(payment()->count(), 5);

    payment()->setFocus();
    payment()->lineEdit()->selectAll();
    QTest::keyClicks(payment()->lineEdit(), "Przelew 14 dni");
    child<QLineEdit>("eUwagi")->setFocus();
    ASSERT_EQ(payment()->count(), 6);
    EXPECT_EQ(payment()->itemText(5), u"Przelew 14 dni"_qs);
    EXPECT_EQ(payment()->currentIndex(), 5);

    // "Usuń" of the field's menu takes the selected entry away.
    payment()->setCurrentIndex(1);
    payment()->activated(1);
    window->findChild<QMenu *>(u"pmPlatnosc"_qs)->actions().first()->trigger();
    EXPECT_EQ(payment()->count(), 5);
    EXPECT_EQ(payment()->findText(u"Przelew"_qs), -1);

    restart();
    EXPECT_EQ(ctx->settings().readString(u"frmMain"_qs, u"FormyPlatnosci"_qs),
              u"Gotówka;\"Karta płatnicza\";Pobranie;Kompensata;\"Przelew 14 dni\""_qs);
    ASSERT_EQ(payment()->count(), 5);
    EXPECT_EQ(payment()->itemText(4), u"Przelew 14 dni"_qs);
}

} // namespace
