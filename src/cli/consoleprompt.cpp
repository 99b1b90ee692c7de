#include "cli/consoleprompt.h"

#include <QTextStream>

namespace {

QString oneLine(QString text)
{
    text.replace(QLatin1String("\r\n"), QLatin1String(" ")).replace(u'\n', u' ').replace(u'\r', u' ');
    return text;
}

} // namespace

void ConsolePrompt::message(Icon icon, const QString &text, const QString &caption)
{
    const char *kind = icon == Icon::Error ? "błąd" : icon == Icon::Warning ? "uwaga" : "informacja";
    if (icon == Icon::Error)
        ++m_errors;
    m_err << kind << ": " << oneLine(text);
    if (!caption.isEmpty())
        m_err << " [" << caption << ']';
    m_err << '\n';
    m_err.flush();
}

Prompt::Button ConsolePrompt::ask(Icon icon, const QString &text, Buttons, const QString &caption)
{
    message(icon == Icon::Error ? Icon::Warning : icon, text, caption);
    return m_answer;
}
