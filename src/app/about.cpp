#include "app/about.h"

#include "app/widgets/messageboxprompt.h"
#include "core/version.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QUrl>
#include <QVBoxLayout>

void showAbout(QWidget *parent)
{
    QDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("frmAbout"));
    dialog.setWindowTitle(QStringLiteral("Info"));
    auto *layout = new QVBoxLayout(&dialog);

    auto *title = new QLabel(QStringLiteral("<h2>Norvata</h2>"), &dialog);
    auto *version = new QLabel(QStringLiteral("Wersja " NORVATA_VERSION), &dialog);
    auto *notice = new QLabel(QStringLiteral("Program do wystawiania faktur dla małych firm.\n\n"
                                             "Program jest darmowy (freeware): można go używać i rozpowszechniać\n"
                                             "bez opłat. Autorzy nie odpowiadają za skutki jego użycia."),
                              &dialog);
    const QString home = QString::fromLatin1(kHomePage);
    auto *link = new QLabel(QStringLiteral("<a href=\"%1\">%2</a>").arg(home, QUrl(home).host()), &dialog);
    link->setObjectName(QStringLiteral("lbHomePage"));
    link->setOpenExternalLinks(true);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);

    for (QWidget *w : {static_cast<QWidget *>(title), static_cast<QWidget *>(version),
                       static_cast<QWidget *>(notice), static_cast<QWidget *>(link)})
        layout->addWidget(w, 0, Qt::AlignHCenter);
    layout->addWidget(buttons);
    dialog.exec();
}
