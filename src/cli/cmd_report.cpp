// norvata-cli report: the sales report of a period as CSV rows, or printed through raport.frf into a PDF.
#include "app/appcontext.h"
#include "cli/cli.h"
#include "cli/consoleprompt.h"
#include "data/datamodule.h"
#include "data/engineerror.h"
#include "data/memtable.h"
#include "print/wydruk.h"
#include "register/salesreport.h"
#include "report/engine.h"
#include "report/error.h"
#include "report/prepared.h"

namespace {

// A text field for a ";"-separated file: quoted when it holds the separator, a quote or a line break.
QString csvText(const QString &text)
{
    if (!text.contains(u';') && !text.contains(u'"') && !text.contains(u'\n') && !text.contains(u'\r'))
        return text;
    return u'"' + QString(text).replace(u'"', QLatin1String("\"\"")) + u'"';
}

// A number with "." and no trailing zeros beyond `decimals`.
QString csvNumber(double value, int decimals)
{
    QString text = QString::number(value, 'f', decimals);
    if (text.contains(u'.')) {
        while (text.endsWith(u'0'))
            text.chop(1);
        if (text.endsWith(u'.'))
            text.chop(1);
    }
    return text == QLatin1String("-0") ? QStringLiteral("0") : text;
}

} // namespace

int runReport(CliContext &ctx, const QStringList &args)
{
    SalesReportOptions options;
    QString pdf;
    bool csv = false;
    for (int i = 0; i < args.size(); ++i) {
        const QString &a = args[i];
        auto value = [&](QString &into) {
            if (i + 1 >= args.size())
                return false;
            into = args[++i];
            return true;
        };
        QString text;
        if (a == QLatin1String("--from") || a == QLatin1String("--to")) {
            if (!value(text))
                return usageError(ctx, QStringLiteral("report: %1 needs a date yyyy-MM-dd").arg(a));
            const QDate date = QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
            if (!date.isValid())
                return usageError(ctx, QStringLiteral("report: not a date yyyy-MM-dd: ") + text);
            (a == QLatin1String("--from") ? options.from : options.to) = date;
        } else if (a == QLatin1String("--customer")) {
            if (!value(options.customer))
                return usageError(ctx, QStringLiteral("report: --customer needs the customer's name"));
            options.customerChosen = true;
        } else if (a == QLatin1String("--product")) {
            if (!value(options.product))
                return usageError(ctx, QStringLiteral("report: --product needs the product's name"));
            options.productChosen = true;
        } else if (a == QLatin1String("--csv")) {
            csv = true;
        } else if (a == QLatin1String("--pdf")) {
            if (!value(pdf))
                return usageError(ctx, QStringLiteral("report: --pdf needs a file"));
        } else {
            return usageError(ctx, QStringLiteral("report: unknown argument ") + a);
        }
    }
    if (!options.from.isValid() || !options.to.isValid())
        return usageError(ctx, QStringLiteral("report: --from and --to are needed"));
    if (csv && !pdf.isEmpty())
        return usageError(ctx, QStringLiteral("report: --csv and --pdf exclude each other"));

    ConsolePrompt prompt(ctx.err);
    AppContext app(ctx.dataDir, prompt);
    try {
        if (!app.dm().openTables())
            return ExitFailed;
        app.dm().SprawdzIndeksy();
        installReportContract(app);
        SalesReport report(app);
        if (!report.build(options))
            return ExitFailed;
        if (!pdf.isEmpty()) {
            if (!report.prepare())
                return ExitFailed;
            QString error;
            if (!report::writePdf(app.report().prepared(), pdf, &error)) {
                ctx.err << "Nie można zapisać pliku " << pdf << ": " << error << '\n';
                return ExitFailed;
            }
            ctx.out << app.report().prepared().pages.size() << " str.\n";
            return ExitOk;
        }
        const MemTable &t = app.tbRaport();
        const int nazwa = t.field(u"NAZWA"), ilosc = t.field(u"ILOSC"), jm = t.field(u"JM"),
                  netto = t.field(u"WARTNETTO"), brutto = t.field(u"WARTBRUTTO"), kontrahent = t.field(u"KONTRAHENT");
        ctx.out << "NAZWA;ILOSC;JM;WARTNETTO;WARTBRUTTO;KONTRAHENT\n";
        for (int r = 0; r < t.recordCount(); ++r)
            ctx.out << csvText(t.recordText(r, nazwa)) << ';' << csvNumber(t.recordNumber(r, ilosc), 4) << ';'
                    << csvText(t.recordText(r, jm)) << ';' << csvNumber(t.recordNumber(r, netto), 2) << ';'
                    << csvNumber(t.recordNumber(r, brutto), 2) << ';' << csvText(t.recordText(r, kontrahent)) << '\n';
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
