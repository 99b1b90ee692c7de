// norvata-cli demo: fills an empty data directory with a realistic firm, through the program's own save
// and settlement.
#include "app/appcontext.h"
#include "cli/cli.h"
#include "cli/session.h"
#include "core/paths.h"
#include "data/datamodule.h"
#include "data/engineerror.h"
#include "data/table.h"
#include "register/demo.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>

int runDemo(CliContext &ctx, const QStringList &args)
{
    DemoOptions options;
    bool given = false;
    // --documents N is required and must be 0 to 10,000,000. --seed S is optional and must be 0 to
    // 4294967295.
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString &a = args[i];
        bool ok = false;
        // An option with no value after it, a value that is not a number, or any other argument
        // leaves ok false. Each of these ends in the usage error.
        if ((a == u"--documents"_qs || a == u"--seed"_qs) && i + 1 < args.size()) {
            const qlonglong value = args[++i].toLongLong(&ok);
            if (a == u"--documents"_qs) {
                ok = ok && value >= 0 && value <= 10'000'000;
                options.documents = int(value);
                given = true;
            } else {
                ok = ok && value >= 0 && value <= 0xFFFFFFFFLL;
                options.seed = std::uint32_t(value);
            }
        }
        if (!ok)
            return usageError(ctx, QStringLiteral("demo --documents N [--seed S]: bad argument ") + a);
    }
    if (!given)
        return usageError(ctx, QStringLiteral("demo needs --documents N"));

    // A new directory needs only the dictionary, which ships beside the program.
    if (!paths::exists(ctx.dataDir, u"PLIKI.dbf"_qs)) {
        const QString shipped =
            paths::resolve(paths::withTrailingSeparator(QCoreApplication::applicationDirPath()), u"PLIKI.dbf"_qs);
        // The dictionary is copied from the program's directory into the data directory, and a
        // failed copy names the path it looked for.
        if (!QFile::copy(shipped, ctx.dataDir + u"PLIKI.dbf"_qs)) {
            ctx.err << "norvata-cli demo: brak słownika PLIKI.dbf (" << shipped << ")\n";
            return ExitFailed;
        }
    }
    CliSession session(ctx);
    if (!session.open())
        return ExitFailed;
    TDM &dm = session.app().dm();
    // Any record in any of these four tables stops the command, so the demo firm never mixes with
    // existing data.
    for (const data::Table *t : {&dm.tbRejestr, &dm.tbFakturyPoz, &dm.tbKontrah, &dm.tbTowary}) {
        if (t->recCount() > 0) {
            ctx.err << "norvata-cli demo: katalog danych nie jest pusty (" << t->tableName()
                    << " ma zapisy); przykładowa firma trafia tylko do nowego katalogu\n";
            return ExitFailed;
        }
    }
    QElapsedTimer timer;
    timer.start();
    // The progress line is rewritten in place with '\r' and flushed, so each count shows at once.
    options.progress = [&](int saved) {
        ctx.err << "\rZapisano dokumentów: " << saved << " z " << options.documents;
        ctx.err.flush();
    };
    QString stopped;
    try {
        // A non-empty return means the fill stopped. Engine errors are folded into the same path,
        // so both are reported alike.
        stopped = fillDemoFirm(session.app(), options);
    } catch (const data::EngineError &e) {
        stopped = e.message();
    }
    // Ends the progress line, so later messages start on a fresh line.
    ctx.err << '\n';
    if (!stopped.isEmpty()) {
        session.printMessages();
        ctx.err << "norvata-cli demo: " << stopped << '\n';
        return ExitFailed;
    }
    ctx.out << "Kontrahentów: " << options.customers << ", towarów: " << options.products
            << ", dokumentów: " << options.documents << " (" << timer.elapsed() / 1000.0 << " s)\n";
    return ExitOk;
}
