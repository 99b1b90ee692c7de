#include "support/scriptedprompt.h"

void ScriptedPrompt::message(Icon icon, const QString &text, const QString &caption)
{
    shown.append(Shown{icon, text, caption});
}

Prompt::Button ScriptedPrompt::ask(Icon icon, const QString &text, Buttons buttons, const QString &caption)
{
    shown.append(Shown{icon, text, caption});
    if (!answers.isEmpty())
        return answers.takeFirst();
    return (buttons & static_cast<int>(Button::Cancel)) ? Button::Cancel : Button::No;
}

QStringList ScriptedPrompt::texts() const
{
    QStringList out;
    for (const Shown &s : shown)
        out << s.text;
    return out;
}
