#pragma once
// The application object of a headless command over the data directory, opened as the program opens it
// at start: every table through the structure check, then the index step. Questions get a fixed answer;
// messages are kept and printed on the error stream.

#include "cli/cli.h"
#include "cli/jsondocument.h"

#include <memory>

class AppContext;

class CliSession {
public:
    // Messages of logic are collected; a question is answered with `answer`.
    class SessionPrompt : public json::CollectingPrompt {
    public:
        Button answer = Button::Cancel;
        int errors = 0;
        void message(Icon icon, const QString &text, const QString &caption) override;
        Button ask(Icon icon, const QString &text, Buttons buttons, const QString &caption) override;
    };

    explicit CliSession(CliContext &ctx);
    ~CliSession();

    // False (with the reasons printed) when a table did not open.
    bool open();
    AppContext &app() { return *m_app; }
    SessionPrompt &prompt() { return m_prompt; }
    // Prints the collected messages, one line each, and forgets them.
    void printMessages();

private:
    CliContext &m_cli;
    SessionPrompt m_prompt;
    std::unique_ptr<AppContext> m_app;
};
