// norvata-cli check: the start-up opening and index step without a window.
#include "cli/cli.h"
#include "cli/consoleprompt.h"
#include "data/datamodule.h"
#include "data/engineerror.h"

#include <QFileInfo>

int runCheck(CliContext &ctx, const QStringList &args)
{
    bool reindex = false;
    for (const QString &a : args) {
        if (a == QLatin1String("--reindex"))
            reindex = true;
        else
            return usageError(ctx, QStringLiteral("check: unknown argument ") + a);
    }
    ConsolePrompt prompt(ctx.err);
    TDM dm(ctx.dataDir, prompt);
    dm.onAction = [&ctx](const QString &action) {
        ctx.out << action << '\n';
        ctx.out.flush();
    };
    bool opened = true;
    try {
        opened = dm.openTables();
        if (reindex)
            dm.OdtworzIndeksy();
        else
            dm.SprawdzIndeksy();
    } catch (const data::EngineError &e) {
        ctx.err << "błąd: " << e.message() << '\n';
        return ExitFailed;
    }
    return opened && prompt.errors() == 0 ? ExitOk : ExitFailed;
}
