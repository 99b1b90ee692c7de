#pragma once
// Prompt for the headless tool: messages go to stderr, questions take a fixed answer.

#include "core/prompt.h"

class QTextStream;

class ConsolePrompt : public Prompt {
public:
    explicit ConsolePrompt(QTextStream &err, Button answer = Button::Cancel) : m_err(err), m_answer(answer) {}
    void message(Icon icon, const QString &text, const QString &caption = {}) override;
    Button ask(Icon icon, const QString &text, Buttons buttons, const QString &caption = {}) override;
    int errors() const { return m_errors; }

private:
    QTextStream &m_err;
    Button m_answer;
    int m_errors = 0;
};
