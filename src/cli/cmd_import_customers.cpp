// norvata-cli import-customers: customers from a spreadsheet's CSV file, all rows or none.
#include "catalog/customerrules.h"
#include "cli/cli.h"
#include "cli/consoleprompt.h"
#include "config/settings.h"
#include "core/paths.h"
#include "data/datamodule.h"
#include "data/engineerror.h"

#include <QFile>

int runImportCustomers(CliContext &ctx, const QStringList &args)
{
    QStringList files;
    bool update = false;
    // --update may appear anywhere. Any other "--" argument is an error, and exactly one file must
    // remain.
    for (const QString &a : args) {
        if (a == QLatin1String("--update"))
            update = true;
        else if (a.startsWith(QLatin1String("--")))
            return usageError(ctx, QStringLiteral("import-customers: unknown option ") + a);
        else
            files << a;
    }
    if (files.size() != 1)
        return usageError(ctx, QStringLiteral("import-customers: podaj jeden plik CSV / give one CSV file"));
    QFile file(files.first());
    if (!file.open(QIODevice::ReadOnly)) {
        ctx.err << "Nie mogę odczytać pliku " << files.first() << ": " << file.errorString() << '\n';
        return ExitFailed;
    }
    // The whole file is read into memory before any table is opened.
    const QByteArray bytes = file.readAll();

    ConsolePrompt prompt(ctx.err);
    TDM dm(ctx.dataDir, prompt);
    const Settings settings(paths::resolve(ctx.dataDir, QStringLiteral("norvata.ini")));
    ImportResult result;
    try {
        // A change a stopped process left is undone first; the structure check creates or upgrades the table
        // before it opens, as at the program's start.
        dm.recoverChanges();
        dm.tbKontrah.open();
        // The import sees the raw bytes and the file name. The update flag decides whether rows
        // that match existing customers change them.
        result = importCustomers(dm.tbKontrah, settings, bytes, update, files.first());
        dm.tbKontrah.close();
    } catch (const data::EngineError &e) {
        ctx.err << "Błąd: " << e.message() << '\n';
        return ExitFailed;
    }

    // Warnings are printed even when the import fails; errors then follow on the error stream.
    for (const ImportIssue &w : result.warnings)
        ctx.out << "wiersz " << w.line << ": uwaga: " << w.message << '\n';
    // Any error means no customer was imported, so the count is printed only on success.
    if (!result.errors.isEmpty()) {
        for (const ImportIssue &e : result.errors)
            ctx.err << "wiersz " << e.line << ": " << e.message << '\n';
        ctx.err << "Nie zaimportowano żadnego kontrahenta.\n";
        return ExitFailed;
    }
    ctx.out << "Zaimportowano kontrahentów: " << result.imported << '\n';
    // The updated count is printed only when --update was given.
    if (update)
        ctx.out << "Zaktualizowano kontrahentów: " << result.updated << '\n';
    return ExitOk;
}
