// norvata-cli import-products: a price list from a spreadsheet into the product catalogue.
#include "catalog/productimport.h"
#include "cli/cli.h"
#include "cli/consoleprompt.h"
#include "config/settings.h"
#include "core/paths.h"
#include "data/datamodule.h"

#include <QFile>
#include <QFileInfo>

#include <exception>

namespace {
// 256 << 20 is 268,435,456 bytes, the largest file accepted.
constexpr qint64 kMaxFile = 256 << 20;
}

int runImportProducts(CliContext &ctx, const QStringList &args)
{
    if (args.size() != 1)
        return usageError(ctx, QStringLiteral("import-products needs one FILE.csv"));
    QFile file(args.first());
    // The size is checked before opening. A missing file reports size 0, passes this check, and
    // then fails at open with the system's error text.
    if (QFileInfo(file).size() > kMaxFile) {
        ctx.err << "norvata-cli: plik jest za duży: " << args.first() << '\n';
        return ExitFailed;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        ctx.err << "norvata-cli: nie mogę odczytać pliku " << args.first() << ": " << file.errorString() << '\n';
        return ExitFailed;
    }
    const QByteArray bytes = file.readAll();

    ConsolePrompt prompt(ctx.err);
    const Settings settings(paths::resolve(ctx.dataDir, QStringLiteral("norvata.ini")));
    TDM dm(ctx.dataDir, prompt);
    ImportResult result;
    try {
        dm.recoverChanges(); // a change a stopped process left is undone first
        dm.tbTowary.open();  // through the structure check, as the program opens it
        result = importProducts(dm.tbTowary, settings, bytes, args.first());
        dm.tbTowary.close();
    } catch (const std::exception &e) {
        ctx.err << "błąd: " << QString::fromUtf8(e.what()) << '\n';
        return ExitFailed;
    }
    // Errors are listed before warnings. Errors go to the error stream and warnings to the output
    // stream.
    for (const ImportIssue &e : result.errors)
        ctx.err << "wiersz " << e.line << ": " << e.message << '\n';
    for (const ImportIssue &w : result.warnings)
        ctx.out << "wiersz " << w.line << " (uwaga): " << w.message << '\n';
    // A single error means nothing was imported.
    if (!result.errors.isEmpty()) {
        ctx.err << "Nic nie zaimportowano: popraw wymienione wiersze.\n";
        return ExitFailed;
    }
    ctx.out << "Zaimportowano towarów: " << result.imported << '\n';
    return ExitOk;
}
