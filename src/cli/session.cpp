#include "cli/session.h"

#include "app/appcontext.h"
#include "data/datamodule.h"
#include "data/engineerror.h"

void CliSession::SessionPrompt::message(Icon icon, const QString &text, const QString &caption)
{
    if (icon == Icon::Error)
        ++errors;
    CollectingPrompt::message(icon, text, caption);
}

Prompt::Button CliSession::SessionPrompt::ask(Icon icon, const QString &text, Buttons buttons, const QString &caption)
{
    CollectingPrompt::ask(icon, text, buttons, caption);
    return answer;
}

CliSession::CliSession(CliContext &ctx) : m_cli(ctx), m_app(std::make_unique<AppContext>(ctx.dataDir, m_prompt)) {}

CliSession::~CliSession() = default;

bool CliSession::open()
{
    // What the opening did (a table created, an index built, a stopped change undone) is told on the
    // error stream, apart from the command's output.
    m_app->dm().onAction = [this](const QString &action) {
        m_cli.err << action << '\n';
        m_cli.err.flush();
    };
    bool opened = false;
    try {
        opened = m_app->dm().openTables();
        m_app->dm().SprawdzIndeksy();
    } catch (const data::EngineError &e) {
        m_prompt.messages << e.message();
        opened = false;
    }
    if (!opened || m_prompt.errors > 0) {
        printMessages();
        return false;
    }
    return true;
}

void CliSession::printMessages()
{
    for (QString m : std::as_const(m_prompt.messages)) {
        m.replace(u"\r\n"_qs, u" "_qs).replace(u'\n', u' ').replace(u'\r', u' ');
        m_cli.err << m << '\n';
    }
    m_cli.err.flush();
    m_prompt.messages.clear();
}
