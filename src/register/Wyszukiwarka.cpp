/*
 * Implements the search window: a text field and three buttons whose clicks and keys lead to
 * SearchFirst, SearchNext or hiding the window. The owned RegisterSearch does the searching over
 * the table given at construction. Each search emits moved so the owner can follow the table, and
 * a miss also shows a message. Keys are caught by an application-wide event filter, installed in
 * the constructor and removed in the destructor, which acts only on widgets of this window.
 */
#include "register/Wyszukiwarka.h"

#include "core/prompt.h"
#include "register/search.h"

#include <QApplication>
#include <QFontDatabase>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QScreen>

namespace {

QFont bold(QFont f)
{
    f.setBold(true);
    return f;
}

} // namespace

// Qt::Tool together with WindowStaysOnTopHint keeps the window above its owner; the search object
// over the table and field list is owned here.
TfrmWyszukiwarka::TfrmWyszukiwarka(Prompt &prompt, data::Table &table, const QString &fields, QWidget *parent)
    : QDialog(parent, Qt::Tool | Qt::WindowStaysOnTopHint), m_prompt(prompt),
      m_search(std::make_unique<RegisterSearch>(table, fields))
{
    setObjectName(QStringLiteral("frmWyszukiwarka"));
    setWindowTitle(QStringLiteral("Wyszukiwarka"));
    setModal(false);

    auto *layout = new QGridLayout(this);
    auto *label = new QLabel(QStringLiteral("Szukaj"), this);
    label->setFont(bold(label->font()));
    edtSzukaj = new QLineEdit(this);
    edtSzukaj->setObjectName(QStringLiteral("edtSzukaj"));
    edtSzukaj->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    // At most 25 characters; the field is made wide enough for 26 wide letters so the whole text
    // stays visible in the fixed-width font.
    edtSzukaj->setMaxLength(25);
    edtSzukaj->setMinimumWidth(edtSzukaj->fontMetrics().horizontalAdvance(QString(26, u'W')));
    label->setBuddy(edtSzukaj);
    // Letters become capitals as they are typed.
    connect(edtSzukaj, &QLineEdit::textEdited, this, [this](const QString &text) {
        const QString upper = QLocale().toUpper(text);
        if (upper != text) {
            const int cursor = edtSzukaj->cursorPosition();
            edtSzukaj->setText(upper);
            edtSzukaj->setCursorPosition(cursor);
        }
    });
    layout->addWidget(label, 0, 0, 1, 3);
    layout->addWidget(edtSzukaj, 1, 0, 1, 3);

    // Each entry holds a pointer to the member that the loop fills, so btnSzukaj, btnNastepny and
    // btnZamknij are set before the connects below.
    const struct {
        QPushButton **button;
        const char *name;
        const char16_t *caption;
        const char *key;
    } buttons[] = {{&btnSzukaj, "btnSzukaj", u"Szukaj", "Enter"},
                   {&btnNastepny, "btnNastepny", u"Następny", "F3"},
                   {&btnZamknij, "btnZamknij", u"Zamknij", "Esc"}};
    int column = 0;
    for (const auto &b : buttons) {
        auto *hint = new QLabel(QString::fromLatin1(b.key), this);
        hint->setFont(bold(hint->font()));
        QPalette p = hint->palette();
        p.setColor(QPalette::WindowText, QColor(128, 0, 0));
        hint->setPalette(p);
        hint->setAlignment(Qt::AlignCenter);
        auto *button = new QPushButton(QString::fromUtf16(b.caption), this);
        button->setObjectName(QString::fromLatin1(b.name));
        button->setFont(bold(button->font()));
        // Not auto-default, so a focused button does not take Enter; the event filter turns Enter
        // into SearchFirst instead.
        button->setAutoDefault(false);
        *b.button = button;
        // Row 2 holds the key hint above its button in row 3 of the same column.
        layout->addWidget(hint, 2, column);
        layout->addWidget(button, 3, column++);
    }
    connect(btnSzukaj, &QPushButton::clicked, this, &TfrmWyszukiwarka::SearchFirst);
    connect(btnNastepny, &QPushButton::clicked, this, &TfrmWyszukiwarka::SearchNext);
    connect(btnZamknij, &QPushButton::clicked, this, &QDialog::hide);

    // Installed on the whole application because key presses go to whichever control has focus,
    // not to the dialog.
    qApp->installEventFilter(this);
}

TfrmWyszukiwarka::~TfrmWyszukiwarka()
{
    qApp->removeEventFilter(this);
}

void TfrmWyszukiwarka::SearchFirst()
{
    // An empty text does not search; it only puts the cursor back in the field.
    if (edtSzukaj->text().isEmpty()) {
        edtSzukaj->setFocus();
        return;
    }
    searched(m_search->SearchFirst(edtSzukaj->text()));
}

void TfrmWyszukiwarka::SearchNext()
{
    // Unlike SearchFirst there is no empty-text check; the F3 key reaches this only after a hit.
    searched(m_search->SearchNext(edtSzukaj->text()));
}

void TfrmWyszukiwarka::searched(bool found)
{
    emit moved();
    if (!found)
        m_prompt.message(Prompt::Icon::Information, QStringLiteral("Nie znaleziono..."),
                         QStringLiteral("Nie znaleziono"));
}

bool TfrmWyszukiwarka::eventFilter(QObject *watched, QEvent *event)
{
    // Keys of every control of this window, before the control sees them.
    if (!watched->isWidgetType() || static_cast<QWidget *>(watched)->window() != this)
        return false;
    // The window's keys are its own, never a shortcut of the window that owns it (F3 opens this one).
    if (event->type() == QEvent::ShortcutOverride) {
        // Accepting the override for these four keys lets them arrive below as KeyPress events for
        // this window.
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_F3 || key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape) {
            event->accept();
            return true;
        }
        return false;
    }
    // A key is offered once to each widget up the chain; only the first offer, to the control the key
    // was sent to, counts.
    if (event->type() != QEvent::KeyPress)
        return false;
    // With focus in this window, only the offer to the focused control is handled, so one key
    // press runs one action. When nothing here has focus, the first offer seen is taken.
    const QWidget *focused = QApplication::focusWidget();
    if (focused && focused->window() == this && watched != focused)
        return false;
    const auto *key = static_cast<QKeyEvent *>(event);
    switch (key->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        SearchFirst();
        return true;
    case Qt::Key_F3:
        // F3 is always consumed, but it searches only after a hit, while LastHit is not -1.
        if (m_search->LastHit() != -1)
            SearchNext();
        return true;
    case Qt::Key_Escape:
        // Escape hides the window the same way Zamknij does, so the window can be shown again with
        // its text intact.
        hide();
        return true;
    default:
        return false;
    }
}

void TfrmWyszukiwarka::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // In the centre of the screen the first time; where the user left it afterwards.
    if (!m_placed) {
        // m_placed is set only once, so later showings keep the position the user chose.
        m_placed = true;
        if (const QScreen *s = screen())
            move(s->availableGeometry().center() - rect().center());
    }
    edtSzukaj->setFocus();
}

bool TfrmWyszukiwarka::event(QEvent *event)
{
    // Every activation puts the cursor back in the field, so typing can start right after
    // returning from the owner window.
    if (event->type() == QEvent::WindowActivate)
        edtSzukaj->setFocus();
    return QDialog::event(event);
}
