#pragma once
// A Prompt that records every message and answers questions from a script, for tests.

#include "core/prompt.h"

#include <QList>
#include <QStringList>

class ScriptedPrompt : public Prompt {
public:
    struct Shown {
        Icon icon;
        QString text;
        QString caption;
    };

    void message(Icon icon, const QString &text, const QString &caption = {}) override;
    Button ask(Icon icon, const QString &text, Buttons buttons, const QString &caption = {}) override;

    // Answers given to the next questions, in order; when the script runs out, Cancel (or No).
    QList<Button> answers;
    QList<Shown> shown;
    QStringList texts() const;
};
