// norvata-cli print: a saved document reopened as the register's "Odczyt dokumentu" does, printed through
// a print type or a template into a PDF or a prepared report.
#include "app/appcontext.h"
#include "app/registerstore.h"
#include "cli/cli.h"
#include "cli/consoleprompt.h"
#include "data/datamodule.h"
#include "data/engineerror.h"
#include "data/table.h"
#include "print/wydruk.h"
#include "print/wydruki.h"
#include "report/engine.h"
#include "report/templateio.h"

#include <QFileInfo>

int runPrint(CliContext &ctx, const QStringList &args)
{
    QString numer, typeName, templateFile, pdf, frp;
    for (int i = 0; i < args.size(); ++i) {
        const QString &a = args[i];
        auto value = [&](QString &into) {
            if (i + 1 >= args.size())
                return false;
            into = args[++i];
            return true;
        };
        if (a == QLatin1String("--type")) {
            if (!value(typeName))
                return usageError(ctx, QStringLiteral("print: --type needs a print type name"));
        } else if (a == QLatin1String("--template")) {
            if (!value(templateFile))
                return usageError(ctx, QStringLiteral("print: --template needs a file"));
        } else if (a == QLatin1String("--pdf")) {
            if (!value(pdf))
                return usageError(ctx, QStringLiteral("print: --pdf needs a file"));
        } else if (a == QLatin1String("--frp")) {
            if (!value(frp))
                return usageError(ctx, QStringLiteral("print: --frp needs a file"));
        } else if (a.startsWith(QLatin1String("--")) || !numer.isNull()) {
            return usageError(ctx, QStringLiteral("print: unknown argument ") + a);
        } else {
            numer = a;
        }
    }
    if (numer.isNull())
        return usageError(ctx, QStringLiteral("print: no document number given"));
    if (!typeName.isEmpty() && !templateFile.isEmpty())
        return usageError(ctx, QStringLiteral("print: --type and --template exclude each other"));
    if (pdf.isEmpty() && frp.isEmpty())
        return usageError(ctx, QStringLiteral("print: --pdf or --frp is needed"));

    ConsolePrompt prompt(ctx.err);
    AppContext app(ctx.dataDir, prompt);
    try {
        if (!app.dm().openTables())
            return ExitFailed;
        app.dm().SprawdzIndeksy();
        installReportContract(app);

        RegisterStore store(app);
        const std::uint32_t recno = store.findDocument(numer);
        if (recno == 0) {
            ctx.err << "Brak dokumentu " << numer << " w rejestrze.\n";
            return ExitFailed;
        }
        app.dm().tbRejestr.goTo(recno);
        store.OpenInEditor();

        bool prepared = false;
        if (!templateFile.isEmpty()) {
            prepared = prepareTemplate(app, templateFile, templateFile, QFileInfo(templateFile).completeBaseName());
        } else {
            const QList<PrintType> list = readPrintList(app.dataFile(QStringLiteral("wydruki.txt")));
            const PrintType *type = list.isEmpty() ? nullptr : &list.first();
            if (!typeName.isEmpty()) {
                type = nullptr;
                for (const PrintType &t : list)
                    if (t.name.trimmed().compare(typeName.trimmed(), Qt::CaseInsensitive) == 0)
                        type = &t;
                if (!type) {
                    ctx.err << "Nie ma rodzaju wydruku " << typeName << " w pliku wydruki.txt.\n";
                    return ExitFailed;
                }
            }
            prepared = prepareDocumentPrint(app, type);
        }
        if (!prepared)
            return ExitFailed;
        QString error;
        if (!pdf.isEmpty() && !report::writePdf(app.report().prepared(), pdf, &error)) {
            ctx.err << "Nie można zapisać pliku " << pdf << ": " << error << '\n';
            return ExitFailed;
        }
        if (!frp.isEmpty() && !app.report().savePrepared(frp, &error)) {
            ctx.err << "Nie można zapisać pliku " << frp << ": " << error << '\n';
            return ExitFailed;
        }
        ctx.out << app.report().prepared().pages.size() << " str.\n";
    } catch (const report::FormatError &e) {
        ctx.err << "Błąd wzorca wydruku: " << e.message() << '\n';
        return ExitFailed;
    } catch (const report::ReportError &e) {
        ctx.err << e.message() << '\n';
        return ExitFailed;
    } catch (const data::EngineError &e) {
        ctx.err << "błąd: " << e.message() << '\n';
        return ExitFailed;
    }
    return ExitOk;
}
