/*
 * Builds the sales report dialog: two date pickers, a customer group and an assortment group, and
 * a button that turns the chosen options into a report preview. Each group's read-only box is
 * filled only from a modal list, opened by its drop-down button or by F4 or Alt+Down in the box.
 * The event filter routes those keys to the same handlers as the buttons. options() reads the
 * widgets at click time, SalesReport builds and prepares from them, and the preview shows what the
 * context's report engine has prepared. The pickers' dates go to FormStorage on every close and
 * come back when the next dialog is built.
 */
#include "register/fRaport.h"

#include "app/appcontext.h"
#include "app/widgets/formstorage.h"
#include "catalog/listakontrah.h"
#include "catalog/listatowarow.h"
#include "core/prompt.h"
#include "data/datamodule.h"
#include "data/table.h"
#include "print/preview.h"
#include "register/salesreport.h"
#include "report/engine.h"

#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The dates until the pickers have been stored.
const QDate kFirstDate(2012, 4, 10);

// A down-arrow tool button that takes keyboard focus, so Tab stops on it and Space can press it as
// well as the mouse.
QToolButton *dropDownButton(QWidget *parent, const char *name, const QString &hint)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setArrowType(Qt::DownArrow);
    b->setToolTip(hint);
    b->setFocusPolicy(Qt::StrongFocus); // the lists are reached by keyboard too
    return b;
}

// The box shows a picked name but cannot be typed into; text gets there only through the list
// handlers.
QLineEdit *pickedBox(QWidget *parent, const char *name)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setReadOnly(true);
    e->setMinimumWidth(260);
    return e;
}

// A group of two radio buttons and a read-only box filled from a list behind the drop-down button.
QGroupBox *choiceGroup(QWidget *parent, const QString &title, QRadioButton *chosen, QRadioButton *all, QLineEdit *box,
                       QToolButton *button)
{
    // The radio buttons end up with the group as their common parent, so Qt's auto-exclusivity
    // makes the two choices exclude each other. The box and button span the row below, and the
    // stretching third column keeps the radios to the left.
    auto *group = new QGroupBox(title, parent);
    auto *layout = new QGridLayout(group);
    layout->addWidget(chosen, 0, 0);
    layout->addWidget(all, 0, 1);
    auto *row = new QHBoxLayout;
    row->setSpacing(2);
    row->addWidget(box, 1);
    row->addWidget(button);
    layout->addLayout(row, 1, 0, 1, 3);
    layout->setColumnStretch(2, 1);
    return group;
}

} // namespace

TfrmRaport::TfrmRaport(AppContext &context, QWidget *parent)
    : QDialog(parent), m_ctx(context),
      m_storage(std::make_unique<FormStorage>(context.settings(), QStringLiteral("frmRaport")))
{
    setObjectName(QStringLiteral("frmRaport"));
    setWindowTitle(QStringLiteral("Raport sprzedaży"));

    auto *period = new QGroupBox(QStringLiteral("  Okres sprzedaży"), this);
    auto *dates = new QGridLayout(period);
    // Index 0 makes the start picker dtp1 and index 1 the end picker dtp2. Each reads its stored
    // ISO date from FormStorage under its object name, the same key done() writes.
    for (int i = 0; i < 2; ++i) {
        auto *picker = new QDateEdit(period);
        picker->setObjectName(i == 0 ? QStringLiteral("dtp1") : QStringLiteral("dtp2"));
        picker->setCalendarPopup(true);
        picker->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        const QDate stored =
            QDate::fromString(m_storage->readProperty(picker->objectName(), QStringLiteral("Date")), Qt::ISODate);
        // An empty or unparsable stored text gives an invalid QDate, so the picker falls back to
        // kFirstDate.
        picker->setDate(stored.isValid() ? stored : kFirstDate);
        auto *label = new QLabel(i == 0 ? QStringLiteral("Data początkowa") : QStringLiteral("Data końcowa"), period);
        label->setBuddy(picker);
        dates->addWidget(label, 0, i);
        dates->addWidget(picker, 1, i);
        (i == 0 ? dtp1 : dtp2) = picker;
    }

    rbKontrah1 = new QRadioButton(QStringLiteral("Wybrany"), this);
    rbKontrah1->setObjectName(QStringLiteral("rbKontrah1"));
    rbKontrahAll = new QRadioButton(QStringLiteral("Wszyscy"), this);
    rbKontrahAll->setObjectName(QStringLiteral("rbKontrahAll"));
    // Both groups start on their all-choice, so a fresh dialog reports every customer and every
    // product until a name is picked.
    rbKontrahAll->setChecked(true);
    edtKontrahent = pickedBox(this, "edtKontrahent");
    btnKontrahent = dropDownButton(this, "btnKontrahent", QStringLiteral("Wybierz kontrahenta z kartoteki (F4)"));
    QGroupBox *customer =
        choiceGroup(this, QStringLiteral("  Kontrahent"), rbKontrah1, rbKontrahAll, edtKontrahent, btnKontrahent);

    rbAsort1 = new QRadioButton(QStringLiteral("Wybrany"), this);
    rbAsort1->setObjectName(QStringLiteral("rbAsort1"));
    rbAsortAll = new QRadioButton(QStringLiteral("Całość"), this);
    rbAsortAll->setObjectName(QStringLiteral("rbAsortAll"));
    rbAsortAll->setChecked(true);
    edtAsort = pickedBox(this, "edtAsort");
    btnAsort = dropDownButton(this, "btnAsort", QStringLiteral("Wybierz towar z kartoteki (F4)"));
    QGroupBox *assortment = choiceGroup(this, QStringLiteral("  Asortyment"), rbAsort1, rbAsortAll, edtAsort, btnAsort);

    btnRaport = new QPushButton(QStringLiteral("Raport"), this);
    btnRaport->setObjectName(QStringLiteral("btnRaport"));
    btnRaport->setDefault(true);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnRaport);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(period);
    layout->addWidget(customer);
    layout->addWidget(assortment);
    layout->addLayout(buttons);
    // The fixed size constraint makes the dialog exactly as big as its layout needs, and the user
    // cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // Tab walks the pickers, then each group's radios, box and button, and ends on Raport.
    setTabOrder(dtp1, dtp2);
    setTabOrder(dtp2, rbKontrah1);
    setTabOrder(rbKontrah1, rbKontrahAll);
    setTabOrder(rbKontrahAll, edtKontrahent);
    setTabOrder(edtKontrahent, btnKontrahent);
    setTabOrder(btnKontrahent, rbAsort1);
    setTabOrder(rbAsort1, rbAsortAll);
    setTabOrder(rbAsortAll, edtAsort);
    setTabOrder(edtAsort, btnAsort);
    setTabOrder(btnAsort, btnRaport);
    // The filter lets F4 and Alt+Down in the read-only boxes open the lists; see eventFilter.
    edtKontrahent->installEventFilter(this);
    edtAsort->installEventFilter(this);

    connect(btnRaport, &QPushButton::clicked, this, &TfrmRaport::btnRaportClick);
    connect(btnKontrahent, &QToolButton::clicked, this, &TfrmRaport::edtKontrahentButtonClick);
    connect(btnAsort, &QToolButton::clicked, this, &TfrmRaport::edtAsortButtonClick);
    // Placement is restored only after the layout exists, so a stored position applies to the
    // finished dialog.
    m_storage->restorePlacement(this);
    dtp1->setFocus();
}

TfrmRaport::~TfrmRaport() = default;

bool TfrmRaport::eventFilter(QObject *watched, QEvent *event)
{
    // F4 or Alt+Down in a box opens its list, as on a combo box.
    if (event->type() == QEvent::KeyPress && (watched == edtKontrahent || watched == edtAsort)) {
        // The cast is valid because the event type was checked to be KeyPress.
        const auto *key = static_cast<QKeyEvent *>(event);
        // Alt is tested as one bit among the modifiers, so Alt+Shift+Down also opens the list.
        if (key->key() == Qt::Key_F4 || (key->key() == Qt::Key_Down && key->modifiers() & Qt::AltModifier)) {
            watched == edtKontrahent ? edtKontrahentButtonClick() : edtAsortButtonClick();
            // Returning true swallows the key, so the box itself never handles it.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

SalesReportOptions TfrmRaport::options() const
{
    // Both box texts are passed even when the all-choice is checked; the chosen flags tell the
    // report whether to use them.
    SalesReportOptions o;
    o.from = dtp1->date();
    o.to = dtp2->date();
    o.customer = edtKontrahent->text();
    o.customerChosen = rbKontrah1->isChecked();
    o.product = edtAsort->text();
    o.productChosen = rbAsort1->isChecked();
    return o;
}

void TfrmRaport::btnRaportClick()
{
    SalesReport report(m_ctx);
    try {
        // If either step returns false, the click ends with no preview and no message from here,
        // and the dialog stays open either way.
        if (!report.build(options()) || !report.prepare())
            return;
    } catch (const std::exception &e) {
        // A template the engine rejects: its message names the fault; nothing is shown.
        m_ctx.prompt().error(QString::fromUtf8(e.what()));
        return;
    }
    // The preview shows the result the context's report engine holds after prepare() succeeded.
    PreviewWindow preview(m_ctx.report().prepared(), m_ctx.prompt(), this);
    runDialog(preview);
}

void TfrmRaport::edtKontrahentButtonClick()
{
    TfrmListaKontrah list(m_ctx, this);
    // A rejected list changes neither the box nor the radio buttons.
    if (runDialog(list) != QDialog::Accepted)
        return;
    rbKontrah1->setChecked(true);
    // The name is read from the record the shared customer table stands on once the list closes. A
    // closed table, or one past its end, leaves the box empty while Wybrany is still checked.
    const data::Table &k = m_ctx.dm().tbKontrah;
    edtKontrahent->setText(k.isOpen() && !k.eof() ? k.field(QStringLiteral("NAZWA")).asString() : QString());
}

void TfrmRaport::edtAsortButtonClick()
{
    TfrmKartotekaTowarow list(m_ctx, this);
    if (runDialog(list) != QDialog::Accepted)
        return;
    // As for the customer: the product name comes from the shared product table's current record,
    // or is empty when that table is closed or past its end.
    const data::Table &t = m_ctx.dm().tbTowary;
    edtAsort->setText(t.isOpen() && !t.eof() ? t.field(QStringLiteral("NAZWA")).asString() : QString());
    rbAsort1->setChecked(true);
}

void TfrmRaport::done(int result)
{
    // This runs on accept and on reject alike, so the dates are kept however the dialog closes.
    // They are written before QDialog::done hides it.
    for (const QDateEdit *picker : {dtp1, dtp2})
        m_storage->writeProperty(picker->objectName(), QStringLiteral("Date"), picker->date().toString(Qt::ISODate));
    m_storage->savePlacement(this);
    QDialog::done(result);
}
