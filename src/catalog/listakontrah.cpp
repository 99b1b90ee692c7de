#include "catalog/listakontrah.h"

#include "app/appcontext.h"
#include "app/widgets/formstorage.h"
#include "catalog/frmkontrah.h"
#include "config/settings.h"
#include "core/prompt.h"
#include "data/datamodule.h"
#include "data/table.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRadioButton>

namespace {

const QString kSection = QStringLiteral("kontrah");

} // namespace

TfrmListaKontrah::TfrmListaKontrah(AppContext &context, QWidget *parent)
    : CatalogListWindow(context, context.dm().tbKontrah,
                        Options{QStringLiteral("Kartoteka kontrahentów"), kSection, QStringLiteral("kontrah.cfg"),
                                defaultColumns(),
                                QStringLiteral("Pole służące do wyszukiwania kontrahenta. Wpisz początkowe litery "
                                               "nazwy lub cyfry numeru nip...")},
                        parent)
{
    setObjectName(QStringLiteral("frmListaKontrah"));
    makeUpperCase(searchBox());
    // Alt+S and Alt+N choose the order from the keyboard; the buttons themselves take no focus.
    rbSkrot = new QRadioButton(QStringLiteral("&Skrót"), this);
    rbSkrot->setObjectName(QStringLiteral("rbSkrot"));
    rbNIP = new QRadioButton(QStringLiteral("&NIP"), this);
    rbNIP->setObjectName(QStringLiteral("rbNIP"));
    for (QRadioButton *rb : {rbSkrot, rbNIP}) {
        rb->setFocusPolicy(Qt::NoFocus);
        toolRow()->addWidget(rb);
        connect(rb, &QRadioButton::clicked, this, &TfrmListaKontrah::rbSkrotClick);
    }
    const Settings &settings = context.settings();
    const bool byNip = settings.readBool(kSection, QStringLiteral("rbNIP_Checked"), false) &&
                       !settings.readBool(kSection, QStringLiteral("rbSkrot_Checked"), false);
    (byNip ? rbNIP : rbSkrot)->setChecked(true);
}

TfrmListaKontrah::~TfrmListaKontrah() = default;

QList<ColumnSpec> TfrmListaKontrah::defaultColumns()
{
    struct Column {
        const char *field;
        const char16_t *title;
        int width;
    };
    const Column designed[] = {{"SKROT", u"Skrót", 120},
                               {"NIP", u"NIP", 100},
                               {"NAZWA", u"Nazwa firmy", 220},
                               {"KODMIEJSC", u"Kod pocztowy i miejscowość", 160},
                               {"ADRES", u"Adres", 180},
                               {"NAZWISKO", u"Reprezentant", 140},
                               {"TELEFON", u"Telefon", 100},
                               {"BANK", u"Bank", 140},
                               {"KONTO", u"Nr konta", 200},
                               {"PESEL", u"Nr PESEL", 90},
                               {"DOKTYP", u"Nazwa dokumentu", 120},
                               {"DOKNUMER", u"Seria i numer", 100},
                               {"DOKDATAW", u"Data wydania", 80},
                               {"DOKWYDAL", u"Organ wydający", 140},
                               {"EMAIL", u"Adres e-mail", 160},
                               {"UWAGI", u"Uwagi", 200},
                               {"NRGOSP", u"Nr gospodarstwa", 100}};
    QList<ColumnSpec> columns;
    for (const Column &c : designed)
        columns.append({QString::fromLatin1(c.field), QString::fromUtf16(c.title), c.width, true});
    return columns;
}

void TfrmListaKontrah::formShow()
{
    rbSkrotClick();
}

void TfrmListaKontrah::rbSkrotClick()
{
    tableCommand([&] { table().setOrder(rbSkrot->isChecked() ? 1 : 2); });
    followTable();
    searchBox()->setFocus();
}

void TfrmListaKontrah::done(int result)
{
    storage().settings().writeBool(kSection, QStringLiteral("rbSkrot_Checked"), rbSkrot->isChecked());
    storage().settings().writeBool(kSection, QStringLiteral("rbNIP_Checked"), rbNIP->isChecked());
    CatalogListWindow::done(result);
}

void TfrmListaKontrah::editInDialog()
{
    Tkontrah dialog(context(), table(), this);
    const bool ok = dialog.exec() == QDialog::Accepted;
    tableCommand([&] {
        if (ok)
            table().post();
        else
            table().cancel();
    });
    followTable();
}

void TfrmListaKontrah::btnDodajClick()
{
    if (!writable())
        return;
    if (tableCommand([&] { table().append(); }))
        editInDialog();
}

void TfrmListaKontrah::btnPoprawClick()
{
    if (!writable())
        return;
    // Past the end of a list that has customers there is nothing to edit; an empty table starts a new
    // record instead, as editing an empty data set does.
    if (pastEnd() && table().queryRecCount() > 0)
        return;
    if (tableCommand([&] { table().edit(); }))
        editInDialog();
}

void TfrmListaKontrah::btnUsunClick()
{
    if (!writable())
        return;
    if (pastEnd())
        return;
    if (context().prompt().ask(Prompt::Icon::Question, QStringLiteral("Usunąć kontrahenta ?"),
                               Prompt::Button::Ok | Prompt::Button::Cancel,
                               QStringLiteral("Usuwanie")) != Prompt::Button::Ok)
        return;
    tableCommand([&] { table().deleteRecord(); });
    followTable();
}

bool TfrmListaKontrah::formKeyDown(QKeyEvent *event, QWidget *focused)
{
    if (event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier) {
        if (event->key() == Qt::Key_Down || event->key() == Qt::Key_Up) {
            moveBy(event->key() == Qt::Key_Down ? 1 : -1);
            return true;
        }
    }
    return CatalogListWindow::formKeyDown(event, focused);
}
