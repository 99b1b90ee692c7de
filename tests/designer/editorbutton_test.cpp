// "Popraw (Edytor wydruku)" in the configuration opens the designer on the selected template's file, or
// on the template the engine holds when nothing is selected.
#include "config/konfig.h"
#include "designer/designerwindow.h"
#include "print/wydruki.h"
#include "report/engine.h"
#include "support/appfixture.h"
#include "support/modal.h"

#include <QApplication>
#include <QFile>
#include <QListView>
#include <QPushButton>
#include <QTimer>

namespace {

class EditorButton : public AppFixture {
protected:
    // Clicks the button and reports the designer it opened (its file and template title), closing it.
    QString clickEditor(TfrmKonfig &dialog)
    {
        QString seen;
        QTimer::singleShot(0, [&seen] {
            auto *designer = qobject_cast<design::DesignerWindow *>(QApplication::activeModalWidget());
            if (!designer)
                return;
            seen = designer->document().path() + u'|' + designer->document().tmpl().name;
            designer->close();
        });
        dialog.findChild<QPushButton *>(QStringLiteral("btnEdytor"))->click();
        return seen;
    }
};

TEST_F(EditorButton, OpensTheSelectedTemplateOrWhatTheEngineHolds)
{
    ASSERT_TRUE(QFile::copy(QStringLiteral(NORVATA_SOURCE_DIR "/dist/faktura.frf"), dir.filePath(QStringLiteral("faktura.frf"))));
    ASSERT_TRUE(writePrintList(dir.filePath(QStringLiteral("wydruki.txt")),
                               {QStringLiteral("FAKTURA |Faktura VAT |faktura.frf"), QStringLiteral("KP |Kasa |kp.frf")}));
    TfrmKonfig dialog(*ctx);
    runModal(dialog, [&] {
        auto *list = dialog.findChild<QListView *>(QStringLiteral("lbWydruki"));
        list->setCurrentIndex(list->model()->index(0, 0));
        EXPECT_EQ(clickEditor(dialog), dir.filePath(QStringLiteral("faktura.frf")) + QStringLiteral("|Faktura VAT"));
        // A listed file that is not there yet: a new template to be saved under its name.
        list->setCurrentIndex(list->model()->index(1, 0));
        EXPECT_EQ(clickEditor(dialog), dir.filePath(QStringLiteral("kp.frf")) + u'|');
        // Nothing selected: the engine still holds the invoice loaded by the first click.
        list->setCurrentIndex({});
        EXPECT_EQ(clickEditor(dialog), dir.filePath(QStringLiteral("faktura.frf")) + QStringLiteral("|Faktura VAT"));
        dialog.reject();
    });
    EXPECT_TRUE(prompt.shown.isEmpty());
}

} // namespace
