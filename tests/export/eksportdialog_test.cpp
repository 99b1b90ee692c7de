/*
 * Tests the JPK export dialog against a data directory in which the fixture stores the firm's tax
 * number and name, one customer and one sales document dated 2018-03-10. The first test checks the
 * state the dialog starts in. The second swaps the dialog's openFolder hook for a recorder. It
 * then saves March, then an empty April, then March again under a full path with purpose 2, so it
 * can check what each click writes, which messages pile up and when the folder is opened.
 */
#include "config/settings.h"
#include "export/fEksportJPK.h"
#include "jpkfile.h"
#include "support/appfixture.h"
#include "support/salesregister.h"

#include <QDateEdit>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>

namespace {

class EksportDialogTest : public AppFixture {
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        const QString main = QString::fromLatin1(AppContext::MainSection);
        ctx->settings().writeString(main, u"fnip"_qs, u"5260001246"_qs);
        ctx->settings().writeString(main, u"fnazwa"_qs, u"Firma"_qs);
        addCustomer(*ctx, u"ABC"_qs, u"ABC Sp. j."_qs, u"1234567890"_qs, u"30-001 Kraków"_qs, u"ul. Polna 12"_qs);
        saveDocument(*ctx,
                     {u"1/2018"_qs, u"ABC"_qs, QDate(2018, 3, 10), QDate(2018, 3, 10), {{"Mleko", "5", "2", "3.00"}}});
    }
};

TEST_F(EksportDialogTest, StartsWithTodayTheTestFileAndAnEmptyMessageBox)
{
    TfrmEksportJPK d(*ctx);
    EXPECT_EQ(d.windowTitle(), u"Eksport danych do pliku JPK"_qs);
    // Building the dialog alone is expected to create the jpk_eksport folder in the data
    // directory, before anything is saved.
    EXPECT_TRUE(QFileInfo(dir.filePath(u"jpk_eksport"_qs)).isDir());
    EXPECT_EQ(d.edtOkres->date(), QDate::currentDate());
    EXPECT_EQ(d.edtOkres->displayFormat(), u"yyyy-MM"_qs);
    EXPECT_EQ(d.edtFileName->text(), u"test_jpk.xml"_qs);
    EXPECT_EQ(d.edtCel->value(), 0);
    EXPECT_EQ(d.edtCel->maximum(), 99);
    EXPECT_TRUE(d.mmo1->toPlainText().isEmpty());
    // Both the size hint and the actual size must fit within 740 by 400.
    EXPECT_LE(d.minimumSizeHint().width(), 740);
    EXPECT_LE(d.minimumSizeHint().height(), 400);
    EXPECT_LE(d.width(), 740);
    EXPECT_LE(d.height(), 400);
}

TEST_F(EksportDialogTest, ZapiszWritesIntoTheExportFolderKeepsTheMessagesAndOpensTheFolder)
{
    TfrmEksportJPK d(*ctx);
    QStringList opened;
    // The hook only records the folder, so the test can see whether and where a folder would have
    // been opened without opening anything.
    d.openFolder = [&](const QString &folder) { opened << folder; };
    d.edtOkres->setDate(QDate(2018, 3, 20));
    d.btnZapisz->click();
    // A bare file name from edtFileName is placed inside exportFolder().
    const QString file = QDir(d.exportFolder()).filePath(u"test_jpk.xml"_qs);
    EXPECT_EQ(schemaErrors(file), QString());
    EXPECT_EQ(prompt.texts(), QStringList{u"Plik zapisany."_qs});
    EXPECT_EQ(opened, QStringList{d.exportFolder()});

    // A month without documents writes nothing and opens nothing; the earlier lines stay.
    d.edtOkres->setDate(QDate(2018, 4, 1));
    d.btnZapisz->click();
    // The message box is not cleared between saves: the March count line stays and the April count
    // of zero is appended below it.
    EXPECT_EQ(d.mmo1->toPlainText(), u"Ilość dokumentów w zakresie: 1\nIlość dokumentów w zakresie: 0"_qs);
    EXPECT_EQ(opened.size(), 1);

    // A name with a folder is taken as it is.
    const QString elsewhere = dir.filePath(u"marzec.xml"_qs);
    d.edtFileName->setText(elsewhere);
    d.edtOkres->setDate(QDate(2018, 3, 1));
    // The spin box value becomes CelZlozenia in the written header, checked below.
    d.edtCel->setValue(2);
    d.btnZapisz->click();
    EXPECT_TRUE(readJpk(elsewhere).single[u"Naglowek"_qs].contains(u"CelZlozenia=2 "_qs));
}

} // namespace
