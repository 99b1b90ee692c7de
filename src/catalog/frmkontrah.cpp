#include "catalog/frmkontrah.h"

#include "app/appcontext.h"
#include "catalog/customerrules.h"
#include "catalog/listwindow.h"
#include "core/prompt.h"
#include "data/engineerror.h"
#include "data/table.h"
#include "print/funkcje.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// A date edit shows this, as blank, for a record without a date.
const QDate kNoDate(1900, 1, 1);

struct FieldLabel {
    const char *field;
    const char16_t *label;
};

// Page order is tab order.
const FieldLabel kBasic[] = {{"SKROT", u"Skrót"},          {"PESEL", u"Nr PESEL"},
                             {"NAZWA", u"Nazwa firmy"},    {"KODMIEJSC", u"Kod pocztowy i miejscowość"},
                             {"ADRES", u"Adres"},          {"NIP", u"Numer NIP"},
                             {"NAZWISKO", u"Reprezentant"}};
const FieldLabel kIdentity[] = {{"DOKTYP", u"Nazwa dokumentu"},
                                {"DOKNUMER", u"Seria i numer"},
                                {"DOKDATAW", u"Data wydania"},
                                {"DOKWYDAL", u"Nazwa organu wydającego"}};
const FieldLabel kBank[] = {{"BANK", u"Bank"}, {"KONTO", u"Nr konta"}};
const FieldLabel kMore[] = {
    {"TELEFON", u"Telefon"}, {"EMAIL", u"Adres e-mail"}, {"UWAGI", u"Uwagi"}, {"NRGOSP", u"Nr gospodarstwa"}};

} // namespace

Tkontrah::Tkontrah(AppContext &context, data::Table &table, QWidget *parent)
    : QDialog(parent), m_ctx(context), m_table(table)
{
    setObjectName(QStringLiteral("kontrah"));
    setWindowTitle(QStringLiteral("Dane kontrahenta"));
    buildPages();

    // A new customer starts in the configured place.
    if (m_table.state() == data::Table::State::Insert) {
        try {
            m_table.field(QStringLiteral("KODMIEJSC")).setString(newCustomerPlace(m_ctx.settings()));
        } catch (const data::EngineError &) {
            // A place the table cannot hold is left out; the user types one.
        }
    }
    load();
    if (m_table.state() != data::Table::State::Insert)
        DBEdit4Exit(); // the warning reflects the stored number

    m_keys = std::make_unique<KeyPreview>(this, [this](QKeyEvent *e, QWidget *) {
        if (e->modifiers() & (Qt::ControlModifier | Qt::AltModifier))
            return false;
        switch (e->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Down:
            focusNextChild();
            return true;
        case Qt::Key_Up:
            focusPreviousChild();
            return true;
        case Qt::Key_Escape:
            reject();
            return true;
        default:
            return false;
        }
    });
    m_controls.value(QStringLiteral("NIP"))->installEventFilter(this);
}

bool Tkontrah::eventFilter(QObject *watched, QEvent *event)
{
    // Leaving the NIP field for another field; switching to another window is no leaving.
    if (event->type() == QEvent::FocusOut && watched == m_controls.value(QStringLiteral("NIP")) &&
        static_cast<QFocusEvent *>(event)->reason() != Qt::ActiveWindowFocusReason &&
        static_cast<QFocusEvent *>(event)->reason() != Qt::PopupFocusReason)
        DBEdit4Exit();
    return QDialog::eventFilter(watched, event);
}

Tkontrah::~Tkontrah() = default;

void Tkontrah::buildPages()
{
    auto *layout = new QVBoxLayout(this);
    m_pages = new QTabWidget(this);
    layout->addWidget(m_pages);

    QList<QWidget *> order;
    auto addEdit = [&](QFormLayout *form, const FieldLabel &f, QWidget *owner) {
        const QString field = QString::fromLatin1(f.field);
        QWidget *control = nullptr;
        if (field == u"DOKTYP") {
            auto *combo = new QComboBox(owner);
            combo->setEditable(true);
            combo->addItems({QStringLiteral("DOWÓD OSOBISTY"), QStringLiteral("PASZPORT")});
            combo->lineEdit()->setMaxLength(std::max(1, m_table.fieldWidth(field)));
            control = combo;
        } else if (field == u"DOKDATAW") {
            auto *date = new QDateEdit(owner);
            date->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
            date->setCalendarPopup(true);
            date->setMinimumDate(kNoDate);
            date->setSpecialValueText(QStringLiteral(" "));
            control = date;
        } else {
            auto *edit = new QLineEdit(owner);
            // No more characters than the field holds: nothing typed is cut off unseen.
            if (const int width = m_table.fieldWidth(field); width > 0)
                edit->setMaxLength(width);
            if (field == u"SKROT" || field == u"TELEFON")
                makeUpperCase(edit);
            control = edit;
        }
        control->setObjectName(QStringLiteral("e") + field);
        m_controls.insert(field, control);
        order << control;
        auto *label = new QLabel(QString::fromUtf16(f.label), owner);
        label->setBuddy(control);
        if (field == u"NIP") {
            lblZlyNip = new QLabel(QStringLiteral("Zły nip !"), owner);
            lblZlyNip->setObjectName(QStringLiteral("lblZlyNip"));
            lblZlyNip->setStyleSheet(QStringLiteral("color: red; font-weight: bold;"));
            lblZlyNip->hide();
            auto *caption = new QWidget(owner);
            auto *row = new QHBoxLayout(caption);
            row->setContentsMargins(0, 0, 0, 0);
            label->setParent(caption);
            lblZlyNip->setParent(caption);
            row->addWidget(label);
            row->addWidget(lblZlyNip);
            row->addStretch(1);
            form->addRow(caption, control);
        } else {
            form->addRow(label, control);
        }
    };

    auto *basic = new QWidget(m_pages);
    auto *basicLayout = new QVBoxLayout(basic);
    auto *basicForm = new QFormLayout;
    for (const FieldLabel &f : kBasic)
        addEdit(basicForm, f, basic);
    basicLayout->addLayout(basicForm);
    auto *identity = new QGroupBox(QStringLiteral("Dokument tożsamości"), basic);
    auto *identityForm = new QFormLayout(identity);
    for (const FieldLabel &f : kIdentity)
        addEdit(identityForm, f, identity);
    basicLayout->addWidget(identity);
    auto *bankForm = new QFormLayout;
    for (const FieldLabel &f : kBank)
        addEdit(bankForm, f, basic);
    basicLayout->addLayout(bankForm);
    m_pages->addTab(basic, QStringLiteral("&1. Podstawowe"));

    auto *more = new QWidget(m_pages);
    auto *moreLayout = new QVBoxLayout(more);
    auto *moreForm = new QFormLayout;
    for (const FieldLabel &f : kMore)
        addEdit(moreForm, f, more);
    moreLayout->addLayout(moreForm);
    moreLayout->addStretch(1);
    m_pages->addTab(more, QStringLiteral("&2. Dodatkowe"));

    auto *email = static_cast<QLineEdit *>(m_controls.value(QStringLiteral("EMAIL")));
    QAction *send = email->addAction(style()->standardIcon(QStyle::SP_ArrowRight), QLineEdit::TrailingPosition);
    send->setObjectName(QStringLiteral("edtEMAILButton"));
    send->setToolTip(QStringLiteral("Wyślij e-mail"));
    connect(send, &QAction::triggered, this, &Tkontrah::edtEMAILButtonClick);

    auto *buttons = new QDialogButtonBox(this);
    QPushButton *zapisz = buttons->addButton(QStringLiteral("Zapisz"), QDialogButtonBox::AcceptRole);
    QPushButton *anuluj = buttons->addButton(QStringLiteral("Anuluj"), QDialogButtonBox::RejectRole);
    zapisz->setObjectName(QStringLiteral("btnZapisz"));
    anuluj->setObjectName(QStringLiteral("btnAnuluj"));
    // Enter moves between the fields; no button takes it as a default.
    zapisz->setAutoDefault(false);
    anuluj->setAutoDefault(false);
    connect(zapisz, &QPushButton::clicked, this, &Tkontrah::btnZapiszClick);
    connect(anuluj, &QPushButton::clicked, this, &QDialog::reject);
    layout->addWidget(buttons);

    order << zapisz << anuluj;
    for (qsizetype i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);
    order.first()->setFocus();
}

QString Tkontrah::text(const QString &field) const
{
    const QWidget *w = m_controls.value(field);
    if (const auto *edit = qobject_cast<const QLineEdit *>(w))
        return edit->text();
    if (const auto *combo = qobject_cast<const QComboBox *>(w))
        return combo->currentText();
    if (const auto *date = qobject_cast<const QDateEdit *>(w))
        return date->date() == kNoDate ? QString() : date->date().toString(Qt::ISODate);
    return {};
}

void Tkontrah::load()
{
    for (auto it = m_controls.cbegin(); it != m_controls.cend(); ++it) {
        const data::Field f = m_table.findField(it.key());
        if (!f.isValid()) {
            it.value()->setEnabled(false); // an older table without the field
            continue;
        }
        if (auto *date = qobject_cast<QDateEdit *>(it.value())) {
            date->setDate(f.asDate().isValid() ? f.asDate() : kNoDate);
        } else if (auto *combo = qobject_cast<QComboBox *>(it.value())) {
            combo->setCurrentIndex(-1);
            combo->setEditText(f.asString());
        } else if (auto *edit = qobject_cast<QLineEdit *>(it.value())) {
            edit->setText(f.asString());
        }
        m_loaded.insert(it.key(), text(it.key()));
    }
}

bool Tkontrah::nipWarningShown() const
{
    return !lblZlyNip->isHidden();
}

void Tkontrah::DBEdit4Exit()
{
    lblZlyNip->setVisible(!NipValid(text(QStringLiteral("NIP"))));
}

void Tkontrah::edtEMAILButtonClick()
{
    const QUrl url = mailtoUrl(text(QStringLiteral("EMAIL")));
    if (url.isValid())
        QDesktopServices::openUrl(url); // a desktop without a mail program says nothing, as intended
}

void Tkontrah::btnZapiszClick()
{
    for (auto it = m_loaded.cbegin(); it != m_loaded.cend(); ++it) {
        const QString value = text(it.key());
        if (value == it.value())
            continue;
        try {
            data::Field f = m_table.field(it.key());
            if (f.type() == 'D')
                f.setDate(QDate::fromString(value, Qt::ISODate));
            else
                f.setString(value);
        } catch (const data::EngineError &e) {
            QWidget *control = m_controls.value(it.key());
            for (int page = 0; page < m_pages->count(); ++page)
                if (m_pages->widget(page)->isAncestorOf(control))
                    m_pages->setCurrentIndex(page);
            control->setFocus();
            m_ctx.prompt().warning(e.message());
            return;
        }
    }
    accept();
}
