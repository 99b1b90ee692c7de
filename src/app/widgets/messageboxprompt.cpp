#include "app/widgets/messageboxprompt.h"

#include "core/version.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>

QString appTitle() { return QStringLiteral("Norvata " NORVATA_VERSION); }

namespace {

QMessageBox::Icon toIcon(Prompt::Icon icon)
{
    switch (icon) {
    case Prompt::Icon::Information:
        return QMessageBox::Information;
    case Prompt::Icon::Warning:
        return QMessageBox::Warning;
    case Prompt::Icon::Error:
        return QMessageBox::Critical;
    case Prompt::Icon::Question:
        return QMessageBox::Question;
    }
    return QMessageBox::NoIcon;
}

QWidget *parentFor(QWidget *given) { return given ? given : QApplication::activeWindow(); }

} // namespace

void MessageBoxPrompt::message(Icon icon, const QString &text, const QString &caption)
{
    QMessageBox box(toIcon(icon), caption.isEmpty() ? appTitle() : caption, text, QMessageBox::Ok, parentFor(m_parent));
    box.exec();
}

Prompt::Button MessageBoxPrompt::ask(Icon icon, const QString &text, Buttons buttons, const QString &caption)
{
    QMessageBox::StandardButtons qtButtons;
    if (buttons & static_cast<int>(Button::Ok))
        qtButtons |= QMessageBox::Ok;
    if (buttons & static_cast<int>(Button::Cancel))
        qtButtons |= QMessageBox::Cancel;
    if (buttons & static_cast<int>(Button::Yes))
        qtButtons |= QMessageBox::Yes;
    if (buttons & static_cast<int>(Button::No))
        qtButtons |= QMessageBox::No;
    if (buttons & static_cast<int>(Button::Retry))
        qtButtons |= QMessageBox::Retry;
    QMessageBox box(toIcon(icon), caption.isEmpty() ? appTitle() : caption, text, qtButtons, parentFor(m_parent));
    const std::pair<QMessageBox::StandardButton, const char16_t *> polish[] = {
        {QMessageBox::Yes, u"&Tak"}, {QMessageBox::No, u"&Nie"}, {QMessageBox::Cancel, u"Anuluj"}, {QMessageBox::Retry, u"&Ponów"}};
    for (const auto &[button, text] : polish)
        if (QAbstractButton *b = box.button(button))
            b->setText(QString::fromUtf16(text));
    switch (box.exec()) {
    case QMessageBox::Ok:
        return Button::Ok;
    case QMessageBox::Yes:
        return Button::Yes;
    case QMessageBox::No:
        return Button::No;
    case QMessageBox::Retry:
        return Button::Retry;
    default:
        return Button::Cancel;
    }
}
