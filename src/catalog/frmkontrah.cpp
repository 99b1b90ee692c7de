#include "catalog/frmkontrah.h"

#include "app/appcontext.h"
#include "app/widgets/dateedit.h"
#include "catalog/customerrules.h"
#include "catalog/frame_towar.h"
#include "catalog/listwindow.h"
#include "core/cp1250.h"
#include "core/prompt.h"
#include "data/engineerror.h"
#include "data/table.h"
#include "print/funkcje.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QDesktopServices>
#include <QGridLayout>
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
            // Enter moves on through the fields and ends on "Zapisz"; on a button it presses it.
            if (!pressFocusedButton(this))
                focusNextChild();
            return true;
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

    // Name, place and address show a firm's full name (60 characters and more); short fields pair up
    // two to a row, so the dialog fits a small screen.
    const int wide = fontMetrics().averageCharWidth() * 62;
    QList<QWidget *> order;
    auto makeControl = [&](const FieldLabel &f, QWidget *owner) {
        const QString field = QString::fromLatin1(f.field);
        QWidget *control = nullptr;
        if (field == u"DOKTYP") {
            auto *combo = new QComboBox(owner);
            combo->setEditable(true);
            combo->addItems({QStringLiteral("DOWÓD OSOBISTY"), QStringLiteral("PASZPORT")});
            combo->lineEdit()->setMaxLength(std::max(1, m_table.fieldWidth(field)));
            control = combo;
        } else if (field == u"DOKDATAW") {
            auto *date = new DateEdit(owner);
            date->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
            date->setCalendarPopup(true);
            date->setMinimumDate(kNoDate);
            date->setSpecialValueText(QStringLiteral(" "));
            connect(date, &DateEdit::invalidDate, this,
                    [this](const QString &typed) { m_ctx.prompt().warning(DateEdit::invalidDateMessage(typed)); });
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
        m_labels.insert(field, QString::fromUtf16(f.label));
        order << control;
        return control;
    };
    auto label = [&](const FieldLabel &f, QWidget *owner) {
        auto *l = new QLabel(QString::fromUtf16(f.label), owner);
        l->setBuddy(m_controls.value(QString::fromLatin1(f.field)));
        return l;
    };
    // One row of a page's grid: a field across the whole row, or two fields side by side.
    auto fullRow = [&](QGridLayout *grid, const FieldLabel &f, QWidget *owner) {
        QWidget *c = makeControl(f, owner);
        c->setMinimumWidth(wide);
        const int row = grid->rowCount();
        grid->addWidget(label(f, owner), row, 0);
        grid->addWidget(c, row, 1, 1, 3);
    };
    auto pairRow = [&](QGridLayout *grid, const FieldLabel &left, const FieldLabel &right, QWidget *owner) {
        const int row = grid->rowCount();
        QWidget *first = makeControl(left, owner);
        grid->addWidget(label(left, owner), row, 0);
        grid->addWidget(first, row, 1);
        QWidget *second = makeControl(right, owner);
        grid->addWidget(label(right, owner), row, 2);
        grid->addWidget(second, row, 3);
    };
    auto pageGrid = [](QWidget *owner) {
        auto *grid = new QGridLayout(owner);
        grid->setColumnStretch(1, 1);
        grid->setColumnStretch(3, 1);
        grid->setVerticalSpacing(4);
        return grid;
    };

    auto *basic = new QWidget(m_pages);
    auto *basicLayout = new QVBoxLayout(basic);
    QGridLayout *top = pageGrid(nullptr);
    pairRow(top, kBasic[0], kBasic[1], basic); // SKROT, PESEL
    fullRow(top, kBasic[2], basic);            // NAZWA
    fullRow(top, kBasic[3], basic);            // KODMIEJSC
    fullRow(top, kBasic[4], basic);            // ADRES
    // NIP with "Zły nip !" beside its label, and the representative beside it.
    {
        const int row = top->rowCount();
        QWidget *nip = makeControl(kBasic[5], basic);
        auto *caption = new QWidget(basic);
        auto *captionRow = new QHBoxLayout(caption);
        captionRow->setContentsMargins(0, 0, 0, 0);
        captionRow->addWidget(label(kBasic[5], caption));
        lblZlyNip = new QLabel(QStringLiteral("Zły nip !"), caption);
        lblZlyNip->setObjectName(QStringLiteral("lblZlyNip"));
        lblZlyNip->setStyleSheet(QStringLiteral("color: red; font-weight: bold;"));
        lblZlyNip->hide();
        captionRow->addWidget(lblZlyNip);
        captionRow->addStretch(1);
        top->addWidget(caption, row, 0);
        top->addWidget(nip, row, 1);
        QWidget *person = makeControl(kBasic[6], basic);
        top->addWidget(label(kBasic[6], basic), row, 2);
        top->addWidget(person, row, 3);
    }
    basicLayout->addLayout(top);
    auto *identity = new QGroupBox(QStringLiteral("Dokument tożsamości"), basic);
    QGridLayout *identityGrid = pageGrid(identity);
    pairRow(identityGrid, kIdentity[0], kIdentity[1], identity); // DOKTYP, DOKNUMER
    pairRow(identityGrid, kIdentity[2], kIdentity[3], identity); // DOKDATAW, DOKWYDAL
    basicLayout->addWidget(identity);
    QGridLayout *bank = pageGrid(nullptr);
    pairRow(bank, kBank[0], kBank[1], basic);
    basicLayout->addLayout(bank);
    basicLayout->addStretch(1);
    m_pages->addTab(basic, QStringLiteral("&1. Podstawowe"));

    auto *more = new QWidget(m_pages);
    auto *moreLayout = new QVBoxLayout(more);
    QGridLayout *moreGrid = pageGrid(nullptr);
    for (const FieldLabel &f : kMore) {
        QWidget *c = makeControl(f, more);
        const int row = moreGrid->rowCount();
        moreGrid->addWidget(label(f, more), row, 0);
        moreGrid->addWidget(c, row, 1);
        if (QString::fromLatin1(f.field) != u"TELEFON" && QString::fromLatin1(f.field) != u"NRGOSP")
            c->setMinimumWidth(wide);
    }
    moreLayout->addLayout(moreGrid);
    moreLayout->addStretch(1);
    m_pages->addTab(more, QStringLiteral("&2. Dodatkowe"));

    auto *email = static_cast<QLineEdit *>(m_controls.value(QStringLiteral("EMAIL")));
    QAction *send = email->addAction(style()->standardIcon(QStyle::SP_ArrowRight), QLineEdit::TrailingPosition);
    send->setObjectName(QStringLiteral("edtEMAILButton"));
    send->setToolTip(QStringLiteral("Wyślij e-mail"));
    connect(send, &QAction::triggered, this, &Tkontrah::edtEMAILButtonClick);

    // "Zapisz" before "Anuluj", left to right and in the Tab order.
    auto *buttons = new QHBoxLayout;
    auto *zapisz = new QPushButton(QStringLiteral("Zapisz"), this);
    auto *anuluj = new QPushButton(QStringLiteral("Anuluj"), this);
    zapisz->setObjectName(QStringLiteral("btnZapisz"));
    anuluj->setObjectName(QStringLiteral("btnAnuluj"));
    // Enter moves between the fields; no button takes it as a default, a focused one is pressed by it.
    zapisz->setAutoDefault(false);
    anuluj->setAutoDefault(false);
    zapisz->setDefault(true);
    connect(zapisz, &QPushButton::clicked, this, &Tkontrah::btnZapiszClick);
    connect(anuluj, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addStretch(1);
    buttons->addWidget(zapisz);
    buttons->addWidget(anuluj);
    layout->addLayout(buttons);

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
            // A character the table cannot hold is named with the field's label, as the user knows it.
            const QString bad = cp1250::firstUnencodable(value);
            const QString message =
                bad.isEmpty() ? e.message() : cp1250::refusedCharacterMessage(bad, m_labels.value(it.key()));
            for (int page = 0; page < m_pages->count(); ++page)
                if (m_pages->widget(page)->isAncestorOf(control))
                    m_pages->setCurrentIndex(page);
            control->setFocus();
            m_ctx.prompt().warning(message);
            return;
        }
    }
    accept();
}
