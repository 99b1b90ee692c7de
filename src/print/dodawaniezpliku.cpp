/*
 * A dialog for adding a printout from a file. It asks for the template file, a display name and a
 * description. Dodaj passes the three texts to newPrintTypeLine and closes only when that call
 * returns a line, which is kept in m_line. Every way of cancelling goes through reject, which asks
 * before anything typed is discarded.
 */
#include "print/dodawaniezpliku.h"

#include "app/appcontext.h"
#include "core/prompt.h"
#include "print/wydruki.h"

#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

TfrmDodajWydruk::TfrmDodajWydruk(AppContext &ctx, QWidget *parent) : QDialog(parent), m_ctx(ctx)
{
    setObjectName(QStringLiteral("frmDodajWydruk"));
    setWindowTitle(QStringLiteral("Dodawanie wydruku z pliku"));
    auto *layout = new QVBoxLayout(this);

    // Each edit is given a label whose buddy it is, so the label's mnemonic focuses the edit. Only
    // the label is added to the layout here, and the caller places the edit, since the file edit
    // shares a row with its button.
    auto field = [this, layout](const QString &caption, const QString &name) {
        auto *edit = new QLineEdit(this);
        edit->setObjectName(name);
        edit->setMinimumWidth(360);
        auto *label = new QLabel(caption, this);
        label->setBuddy(edit);
        layout->addWidget(label);
        return edit;
    };
    ePlik = field(QStringLiteral("Nazwa pliku z wydrukiem"), QStringLiteral("ePlik"));
    btnPlik = new QToolButton(this);
    btnPlik->setObjectName(QStringLiteral("btnPlik"));
    btnPlik->setText(QStringLiteral("..."));
    btnPlik->setToolTip(QStringLiteral("Wybierz plik wydruku (F4)"));
    // F4 opens the file chooser, as the tooltip says.
    btnPlik->setShortcut(QKeySequence(Qt::Key_F4));
    auto *fileRow = new QHBoxLayout;
    fileRow->addWidget(ePlik, 1);
    fileRow->addWidget(btnPlik);
    layout->addLayout(fileRow);
    eNazwa = field(QStringLiteral("Nazwa wyświetlana"), QStringLiteral("eNazwa"));
    layout->addWidget(eNazwa);
    eOpis = field(QStringLiteral("Opis wydruku"), QStringLiteral("eOpis"));
    layout->addWidget(eOpis);
    layout->addStretch(1);

    btnDodaj = new QPushButton(QStringLiteral("Dodaj"), this);
    btnDodaj->setObjectName(QStringLiteral("btnDodaj"));
    btnDodaj->setDefault(true);
    btnAnuluj = new QPushButton(QStringLiteral("Anuluj"), this);
    btnAnuluj->setObjectName(QStringLiteral("btnAnuluj"));
    auto *bar = new QHBoxLayout;
    bar->addStretch(1);
    bar->addWidget(btnDodaj);
    bar->addWidget(btnAnuluj);
    layout->addLayout(bar);

    connect(btnPlik, &QToolButton::clicked, this, &TfrmDodajWydruk::btnPlikClick);
    connect(btnDodaj, &QPushButton::clicked, this, &TfrmDodajWydruk::btnDodajClick);
    connect(btnAnuluj, &QPushButton::clicked, this, &TfrmDodajWydruk::reject);
    setTabOrder(ePlik, btnPlik);
    setTabOrder(btnPlik, eNazwa);
    setTabOrder(eNazwa, eOpis);
    setTabOrder(eOpis, btnDodaj);
    setTabOrder(btnDodaj, btnAnuluj);
}

void TfrmDodajWydruk::btnPlikClick()
{
    // Only an existing file can be chosen; the dialog does not change the working directory.
    const QString start = ePlik->text().isEmpty() ? m_ctx.KatalogProgramu() : ePlik->text();
    const QString path = QFileDialog::getOpenFileName(this, QStringLiteral("Wybierz plik wydruku"), start,
                                                      QStringLiteral("Wzorce wydruków (*.frf);;Wszystkie pliki (*)"));
    if (!path.isEmpty())
        ePlik->setText(QDir::toNativeSeparators(path));
}

void TfrmDodajWydruk::btnDodajClick()
{
    // The arguments go in the order name, description, file. On a nullopt result the dialog stays
    // open with everything that was entered.
    const std::optional<QString> line = newPrintTypeLine(m_ctx.prompt(), eNazwa->text(), eOpis->text(), ePlik->text());
    if (!line)
        return;
    m_line = *line;
    accept();
}

void TfrmDodajWydruk::reject()
{
    // With all three fields empty, the dialog closes without asking. Otherwise only Yes closes it,
    // and this also applies to Esc, which calls reject.
    const bool typed = !ePlik->text().isEmpty() || !eNazwa->text().isEmpty() || !eOpis->text().isEmpty();
    if (typed && m_ctx.prompt().ask(Prompt::Icon::Question,
                                    QStringLiteral("Wydruk nie został dodany do listy.\r\nCzy porzucić wpisane dane?"),
                                    Prompt::Button::Yes | Prompt::Button::No) != Prompt::Button::Yes)
        return;
    QDialog::reject();
}
