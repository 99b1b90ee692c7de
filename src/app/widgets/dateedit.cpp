#include "app/widgets/dateedit.h"

#include "core/dates.h"

#include <QKeyEvent>
#include <QLineEdit>

namespace {

bool isDateCharacter(QChar c)
{
    return (c >= u'0' && c <= u'9') || c == u'.' || c == u'-' || c == u'/' || c == u',' || c == u' ';
}

} // namespace

DateEdit::DateEdit(QWidget *parent) : DateEdit(QDate(2000, 1, 1), parent) {}

DateEdit::DateEdit(QDate date, QWidget *parent) : QDateEdit(date, parent)
{
    // A date set from outside while the user was typing (a new document) wins over the unfinished text.
    connect(this, &QDateEdit::dateChanged, this, [this] {
        if (!m_committing) {
            m_typing = false;
            m_typed.clear();
        }
    });
}

QString DateEdit::invalidDateMessage(const QString &typed)
{
    return QStringLiteral("„%1” nie jest poprawną datą.\r\nWpisz dzień, miesiąc i rok, np. 13122026, 13.12.2026 "
                          "albo 2026-12-13.")
        .arg(typed);
}

void DateEdit::startTyping()
{
    m_typing = true;
    m_typed.clear();
}

void DateEdit::showTyped()
{
    lineEdit()->setText(m_typed);
    lineEdit()->setCursorPosition(static_cast<int>(m_typed.size()));
}

void DateEdit::stopTyping()
{
    m_typing = false;
    m_typed.clear();
    // The date the field holds, shown again as its format (or its blank text) writes it.
    const bool blank = !specialValueText().isEmpty() && date() == minimumDate();
    lineEdit()->setText(blank ? specialValueText() : textFromDateTime(dateTime()));
}

bool DateEdit::commitTyped()
{
    if (!m_typing)
        return true;
    if (m_typed.trimmed().isEmpty()) {
        // Everything erased: a field that can be blank becomes blank, any other keeps its date.
        if (!specialValueText().isEmpty()) {
            m_committing = true;
            setDate(minimumDate());
            m_committing = false;
        }
        stopTyping();
        return true;
    }
    const std::optional<QDate> typed = parseTypedDate(m_typed, QDate::currentDate());
    if (!typed || *typed < minimumDate() || *typed > maximumDate())
        return false;
    m_typing = false;
    m_typed.clear();
    m_committing = true;
    setDate(*typed);
    m_committing = false;
    stopTyping(); // the same date typed again changes nothing, and the text must still be redrawn
    return true;
}

void DateEdit::keyPressEvent(QKeyEvent *event)
{
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    const QString text = event->text();
    const bool plain = !(modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    if (plain && text.size() == 1 && isDateCharacter(text.front())) {
        // The first digit replaces the whole date: a date is typed in one go, not part by part.
        if (!m_typing)
            startTyping();
        m_typed += text.front();
        showTyped();
        event->accept();
        return;
    }
    const bool allSelected = !lineEdit()->text().isEmpty() && lineEdit()->selectedText() == lineEdit()->text();
    switch (event->key()) {
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
        if (m_typing) {
            if (event->key() == Qt::Key_Backspace)
                m_typed.chop(1);
            else
                m_typed.clear();
            showTyped();
            event->accept();
            return;
        }
        if (allSelected) {
            startTyping();
            showTyped();
            event->accept();
            return;
        }
        break;
    case Qt::Key_Escape:
        if (m_typing) {
            stopTyping();
            event->accept();
            return;
        }
        break;
    default:
        // Any other key (arrows, Enter) first takes what was typed as the date.
        if (m_typing && !commitTyped()) {
            const QString typed = m_typed;
            emit invalidDate(typed);
            event->accept();
            return;
        }
        break;
    }
    QDateEdit::keyPressEvent(event);
}

bool DateEdit::focusNextPrevChild(bool next)
{
    if (m_typing && !commitTyped()) {
        // The typed text stays for correcting; the message says what was wrong.
        const QString typed = m_typed;
        QMetaObject::invokeMethod(
            this, [this, typed] { emit invalidDate(typed); }, Qt::QueuedConnection);
        return true;
    }
    // One Tab leaves the whole date rather than moving from day to month to year.
    return QWidget::focusNextPrevChild(next);
}

void DateEdit::focusOutEvent(QFocusEvent *event)
{
    if (m_typing && !commitTyped()) {
        const QString typed = m_typed;
        stopTyping();
        QMetaObject::invokeMethod(
            this, [this, typed] { emit invalidDate(typed); }, Qt::QueuedConnection);
    }
    QDateEdit::focusOutEvent(event);
}

QValidator::State DateEdit::validate(QString &input, int &pos) const
{
    // Half-typed text is no date yet; the section parser must not correct it under the user's fingers.
    if (m_typing)
        return QValidator::Intermediate;
    return QDateEdit::validate(input, pos);
}
