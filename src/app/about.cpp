#include "app/about.h"

#include "core/version.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QStyle>
#include <QUrl>
#include <QVBoxLayout>

void showAbout(const QUrl &homePage, QWidget *parent)
{
    QDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("frmAbout"));
    dialog.setWindowTitle(QStringLiteral("Info"));
    auto *layout = new QVBoxLayout(&dialog);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    auto *picture = new QLabel(&dialog);
    picture->setPixmap(dialog.style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(48, 48));
    auto *title = new QLabel(QStringLiteral("<span style=\"font-size:16pt; font-weight:bold\">Norvata</span><br>"
                                            "oprogramowanie dla firm"),
                             &dialog);
    auto *version = new QLabel(QStringLiteral("Wersja " NORVATA_VERSION), &dialog);
    version->setObjectName(QStringLiteral("lblWersja"));
    auto *heading = new QGridLayout;
    heading->addWidget(picture, 0, 0, 2, 1, Qt::AlignTop);
    heading->addWidget(title, 0, 1);
    heading->addWidget(version, 1, 1);
    heading->setColumnStretch(1, 1);
    layout->addLayout(heading);

    auto *notice = new QLabel(QStringLiteral("Program do wystawiania faktur, prowadzenia rejestru sprzedaży\n"
                                             "i przygotowania pliku JPK_VAT dla małych firm.\n\n"
                                             "Program jest darmowy (freeware): można go używać w firmie\n"
                                             "i rozpowszechniać bez opłat, w niezmienionej postaci.\n"
                                             "Program dostarczany jest bez żadnej gwarancji; autorzy nie\n"
                                             "odpowiadają za skutki jego użycia."),
                              &dialog);
    notice->setObjectName(QStringLiteral("lblLicencja"));
    layout->addWidget(notice);

    const QString mail = QString::fromLatin1(kContactMail);
    auto *links = new QLabel(QStringLiteral("Strona programu: <a href=\"%1\">%2</a><br>"
                                            "Kontakt z autorami: <a href=\"mailto:%3\">%3</a>")
                                 .arg(homePage.toString(QUrl::FullyEncoded), homePage.host().toHtmlEscaped(), mail),
                             &dialog);
    links->setObjectName(QStringLiteral("lbHomePage"));
    links->setTextFormat(Qt::RichText);
    links->setOpenExternalLinks(true);
    links->setTextInteractionFlags(Qt::TextBrowserInteraction);
    layout->addWidget(links);

    auto *credits = new QLabel(
        QStringLiteral("Zbudowano z użyciem bibliotek Qt %1.").arg(QString::fromLatin1(qVersion())), &dialog);
    credits->setEnabled(false);
    layout->addWidget(credits);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok, &dialog);
    buttons->button(QDialogButtonBox::Ok)->setDefault(true);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    layout->addWidget(buttons);
    buttons->button(QDialogButtonBox::Ok)->setFocus();
    dialog.exec();
}
