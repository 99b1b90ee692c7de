/*
 * Tests the sales report dialog TfrmRaport against a data set with one customer, one product and
 * one saved two-line document. The dialog's runDialog hook is replaced so that the customer and
 * product lists it opens are recorded by class name and answered at once. The tests cover the
 * period dates loaded from and stored to settings, filling the customer and product boxes from
 * those lists, the options the dialog reports, and the report button.
 */
#include "app/widgets/formstorage.h"
#include "catalog/listakontrah.h"
#include "catalog/listatowarow.h"
#include "config/settings.h"
#include "data/memtable.h"
#include "print/preview.h"
#include "print/wydruk.h"
#include "register/fRaport.h"
#include "register/salesreport.h"
#include "support/appfixture.h"
#include "support/salesregister.h"

#include <QDateEdit>
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>

namespace {

class RaportDialogTest : public AppFixture {
protected:
    // The document is dated in the same month as the dates the first test expects the dialog to
    // open with.
    void SetUp() override
    {
        AppFixture::SetUp();
        installReportContract(*ctx);
        addCustomer(*ctx, u"ABC"_qs, u"ABC Gęśla Spółka Jawna"_qs);
        data::Table &t = ctx->dm().tbTowary;
        t.append();
        t.field(u"NAZWA"_qs).setString(u"Mleko"_qs);
        t.post();
        saveDocument(*ctx, {u"1/2012"_qs,
                            u"ABC"_qs,
                            QDate(2012, 4, 10),
                            QDate(2012, 4, 10),
                            {{"Mleko", "5", "2", "3.00"}, {"Ser", "5", "1", "20.00"}}});
    }
    // The dialogs the report dialog opened, by class name; each list "closes" with `answer`.
    QStringList opened;
    // The result every faked dialog returns; tests change it before triggering a list.
    int answer = QDialog::Accepted;
    void fake(TfrmRaport &d)
    {
        // The hook stands in for showing a modal dialog: it records the dialog's class and returns
        // answer without any user input, so the tests never block.
        d.runDialog = [this](QDialog &shown) {
            opened << QString::fromLatin1(shown.metaObject()->className());
            return answer;
        };
    }
};

TEST_F(RaportDialogTest, StartsWithTheStoredDatesAndEveryoneAndStoresTheDatesOnClosing)
{
    {
        TfrmRaport d(*ctx);
        EXPECT_EQ(d.windowTitle(), u"Raport sprzedaży"_qs);
        EXPECT_EQ(d.dtp1->date(), QDate(2012, 4, 10));
        EXPECT_EQ(d.dtp2->date(), QDate(2012, 4, 10));
        EXPECT_TRUE(d.rbKontrahAll->isChecked());
        EXPECT_TRUE(d.rbAsortAll->isChecked());
        EXPECT_TRUE(d.edtKontrahent->isReadOnly());
        QStringList titles;
        for (const QGroupBox *g : d.findChildren<QGroupBox *>())
            titles << g->title();
        EXPECT_EQ(titles, (QStringList{u"  Okres sprzedaży"_qs, u"  Kontrahent"_qs, u"  Asortyment"_qs}));
        const QSize size = d.sizeHint();
        EXPECT_LE(size.width(), 740);
        EXPECT_LE(size.height(), 400);
        d.dtp1->setDate(QDate(2018, 3, 1));
        d.dtp2->setDate(QDate(2018, 3, 31));
        d.reject();
    }
    // The date is stored in settings under the dialog's own section, in year-month-day form.
    EXPECT_EQ(ctx->settings().readString(u"frmRaport"_qs, u"dtp1_Date"_qs), u"2018-03-01"_qs);
    TfrmRaport again(*ctx);
    EXPECT_EQ(again.dtp1->date(), QDate(2018, 3, 1));
    EXPECT_EQ(again.dtp2->date(), QDate(2018, 3, 31));
}

TEST_F(RaportDialogTest, TheListsFillTheBoxesAndTickWybrany)
{
    TfrmRaport d(*ctx);
    fake(d);
    // The window has to be shown and exposed before the key clicks below reach the boxes.
    d.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
    data::Table &k = ctx->dm().tbKontrah;
    // Each table is put on its first record before an accepted list, and the box then receives
    // that record's name.
    k.first();

    // A cancelled list leaves the box empty and keeps "all customers" ticked.
    answer = QDialog::Rejected;
    d.btnKontrahent->click();
    EXPECT_EQ(d.edtKontrahent->text(), QString());
    EXPECT_TRUE(d.rbKontrahAll->isChecked());

    // F4 in the box opens the list as the button does.
    answer = QDialog::Accepted;
    d.edtKontrahent->setFocus();
    QTest::keyClick(d.edtKontrahent, Qt::Key_F4);
    EXPECT_EQ(d.edtKontrahent->text(), u"ABC Gęśla Spółka Jawna"_qs);
    EXPECT_TRUE(d.rbKontrah1->isChecked());

    ctx->dm().tbTowary.first();
    // Alt+Down opens the product list the same way F4 opens the customer list.
    QTest::keyClick(d.edtAsort, Qt::Key_Down, Qt::AltModifier);
    EXPECT_EQ(d.edtAsort->text(), u"Mleko"_qs);
    EXPECT_TRUE(d.rbAsort1->isChecked());
    // The cancelled and the accepted customer list are both recorded, followed by the product
    // list.
    EXPECT_EQ(opened, (QStringList{u"TfrmListaKontrah"_qs, u"TfrmListaKontrah"_qs, u"TfrmKartotekaTowarow"_qs}));

    // Ticking "Wszyscy" keeps the picked name in the box: the report still labels its rows with it.
    d.rbKontrahAll->setChecked(true);
    const SalesReportOptions o = d.options();
    EXPECT_FALSE(o.customerChosen);
    EXPECT_EQ(o.customer, u"ABC Gęśla Spółka Jawna"_qs);
    EXPECT_TRUE(o.productChosen);
}

TEST_F(RaportDialogTest, RaportPreviewsTheTemplateOrReportsItMissing)
{
    TfrmRaport d(*ctx);
    fake(d);
    d.btnRaport->click();
    // The message names the missing template file, with CRLF line breaks.
    EXPECT_EQ(prompt.texts(), QStringList{u"Nie znaleziono pliku wzorca wydruku \r\nraport.frf\r\n\r\n"_qs});
    EXPECT_EQ(opened, QStringList());
    // Two records, one for each line of the saved document.
    EXPECT_EQ(ctx->tbRaport().recordCount(), 2); // the tables are filled before the template is looked for

    ASSERT_TRUE(QFile::copy(u"" NORVATA_SOURCE_DIR "/tests/register/raport.frf"_qs, ctx->dataFile(u"raport.frf"_qs)));
    d.btnRaport->click();
    // Once the template is present, the report opens as a preview window through the same hook,
    // and no further message is shown.
    EXPECT_EQ(opened, QStringList{u"PreviewWindow"_qs});
    EXPECT_EQ(prompt.shown.size(), 1);
}

} // namespace
