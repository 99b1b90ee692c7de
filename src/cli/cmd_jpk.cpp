// norvata-cli jpk: the JPK_VAT(3) file of one month, through the export the dialog runs.
#include "app/appcontext.h"
#include "cli/cli.h"
#include "cli/consoleprompt.h"
#include "data/datamodule.h"
#include "data/engineerror.h"
#include "export/jpkexport.h"

namespace {

// The file was written, but the message lines list errors in the exported data.
constexpr int ExitWrittenWithErrors = 3;

} // namespace

int runJpk(CliContext &ctx, const QStringList &args)
{
    QDate month;
    int cel = 0;
    QString out;
    for (int i = 0; i < args.size(); ++i) {
        const QString &a = args[i];
        const bool hasValue = i + 1 < args.size();
        if (a == QLatin1String("--month")) {
            if (hasValue)
                month = QDate::fromString(args[++i] + QStringLiteral("-01"), QStringLiteral("yyyy-MM-dd"));
            if (!month.isValid())
                return usageError(ctx, QStringLiteral("jpk: --month needs a month yyyy-MM"));
        } else if (a == QLatin1String("--cel")) {
            bool ok = false;
            if (hasValue)
                cel = args[++i].toInt(&ok);
            // A missing value leaves ok false, so it fails the same way as a non-number or a value
            // outside 0 to 99.
            if (!ok || cel < 0 || cel > 99)
                return usageError(ctx, QStringLiteral("jpk: --cel needs a number from 0 to 99"));
        } else if (a == QLatin1String("--out")) {
            if (!hasValue)
                return usageError(ctx, QStringLiteral("jpk: --out needs a file"));
            out = args[++i];
        } else {
            return usageError(ctx, QStringLiteral("jpk: unknown argument ") + a);
        }
    }
    // --cel is optional and defaults to 0. --month and --out are both required.
    if (!month.isValid() || out.isEmpty())
        return usageError(ctx, QStringLiteral("jpk: --month and --out are needed"));

    ConsolePrompt prompt(ctx.err);
    AppContext app(ctx.dataDir, prompt);
    try {
        // When the tables do not open, the command ends without a message of its own.
        if (!app.dm().openTables())
            return ExitFailed;
        app.dm().SprawdzIndeksy();
    } catch (const data::EngineError &e) {
        ctx.err << "błąd: " << e.message() << '\n';
        return ExitFailed;
    }
    JpkExport exporter(app);
    // Each message line the export produces is printed to the output stream as it comes.
    exporter.onLine = [&ctx](const QString &line) { ctx.out << line << '\n'; };
    // Written maps to ExitOk, WrittenWithErrors to 3, and NotWritten falls through to ExitFailed
    // below.
    switch (exporter.EksportujJPK(month, cel, out)) {
    case JpkExport::Outcome::Written:
        return ExitOk;
    case JpkExport::Outcome::WrittenWithErrors:
        return ExitWrittenWithErrors;
    case JpkExport::Outcome::NotWritten:
        break;
    }
    return ExitFailed;
}
