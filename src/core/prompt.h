#pragma once
// The questions and messages that logic classes put to the user, without knowing about windows.
// The GUI answers through message boxes, the tests and the headless tool through scripted answers.

#include <QString>

class Prompt {
public:
    enum class Icon { Information, Warning, Error, Question };
    enum class Button { Ok = 1, Cancel = 2, Yes = 4, No = 8, Retry = 16 };
    using Buttons = int;

    virtual ~Prompt() = default;
    // An empty caption means the application title.
    virtual void message(Icon icon, const QString &text, const QString &caption = {}) = 0;
    virtual Button ask(Icon icon, const QString &text, Buttons buttons, const QString &caption = {}) = 0;

    void information(const QString &text, const QString &caption = {}) { message(Icon::Information, text, caption); }
    void warning(const QString &text, const QString &caption = {}) { message(Icon::Warning, text, caption); }
    void error(const QString &text, const QString &caption = {}) { message(Icon::Error, text, caption); }
};

constexpr Prompt::Buttons operator|(Prompt::Button a, Prompt::Button b)
{
    return static_cast<int>(a) | static_cast<int>(b);
}
