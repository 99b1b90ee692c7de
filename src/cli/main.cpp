// norvata-cli: the headless tool for support work, imports and checks.
#include "cli/cli.h"
#include "core/paths.h"
#include "core/version.h"

#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>

#include <cstdio>
#include <memory>
#include <span>

int runDbf(CliContext &ctx, const QStringList &args);
int runCheck(CliContext &ctx, const QStringList &args);
int runCalc(CliContext &ctx, const QStringList &args);
int runImportCustomers(CliContext &ctx, const QStringList &args);
int runImportProducts(CliContext &ctx, const QStringList &args);
int runImportInvoice(CliContext &ctx, const QStringList &args);
int runRegister(CliContext &ctx, const QStringList &args);
int runPay(CliContext &ctx, const QStringList &args);
int runDemo(CliContext &ctx, const QStringList &args);
int runPrint(CliContext &ctx, const QStringList &args);

namespace {

const CliCommand kCommands[] = {
    {"dbf",
     "info|dump FILE [--where EXPR] [--deleted] [--order TAG] [--recno] | set FILE RECNO FIELD=VALUE... | "
     "index FILE TAG EXPR [--descending]",
     "table file: layout, tags and damage (info), records as CSV (dump), change one record with its index "
     "kept (set), add a tag (index)",
     runDbf},
    {"check", "[--reindex] [--verify]",
     "open every table as the program starts: create, upgrade, build missing index files (--reindex: all); "
     "--verify checks every tag against its records and rebuilds what is wrong (exit 1 when it found any)",
     runCheck},
    {"calc", "FILE.json|-", "oblicza pozycje, podsumowanie VAT i wartość dokumentu / computes a document", runCalc},
    {"import-customers", "FILE.csv [--update]",
     "kontrahenci z pliku CSV, wszystkie wiersze albo żaden (--update: zmienia kontrahentów o tym samym skrócie) / "
     "customers from a CSV file, all rows or none",
     runImportCustomers},
    {"import-products", "FILE.csv", "importuje cennik do kartoteki towarów / imports a price list into the products",
     runImportProducts},
    {"import-invoice", "FILE.json|- [--replace]",
     "zapisuje dokument w rejestrze, numer już zapisany tylko z --replace / saves a document to the register",
     runImportInvoice},
    {"register", "[--from yyyy-MM-dd --to yyyy-MM-dd [--field DATAF|DATAPLAT]] [--paid|--unpaid] [--order TAG]",
     "rejestr dokumentów jako CSV z sumami / the register as CSV with its sums", runRegister},
    {"pay", "NUMER AMOUNT", "zapisuje wpłatę na dokument / records a payment against a document", runPay},
    {"demo", "--documents N [--seed S]",
     "przykładowa firma w pustym katalogu danych / fills an empty data directory with a sample firm", runDemo},
    {"print", "NUMER [--type NAME | --template FILE] [--pdf OUT.pdf] [--frp OUT.frp]",
     "drukuje zapisany dokument do PDF lub .frp / prints a saved document (default: the first print type)",
     runPrint},
    {nullptr, nullptr, nullptr, nullptr}, // sentinel keeps the table valid while commands are added
};

std::span<const CliCommand> commands()
{
    return {kCommands, std::size(kCommands) - 1};
}

void printHelp(QTextStream &out)
{
    out << "Norvata " NORVATA_VERSION " - narzędzie wiersza poleceń / command-line tool\n\n"
        << "Usage: norvata-cli [--data DIR] COMMAND [ARGS...]\n\n"
        << "Options:\n"
        << "  --data DIR   data directory (default: NORVATA_DATA_DIR, else the program's directory)\n"
        << "  --version    print the version\n"
        << "  --help       print this help\n\n"
        << "Commands:\n";
    for (const CliCommand &c : commands())
        out << "  " << QString::fromLatin1(c.name).leftJustified(10) << ' ' << c.usage << "\n      " << c.summary
            << '\n';
}

} // namespace

int usageError(CliContext &ctx, const QString &message)
{
    ctx.err << "norvata-cli: " << message << '\n'
            << "Usage: norvata-cli [--data DIR] COMMAND [ARGS...]  (see --help)\n";
    ctx.err.flush();
    return ExitUsage;
}

int main(int argc, char **argv)
{
    // Printing lays text out with real fonts, which needs a GUI application; it never shows a window.
    bool printing = false;
    for (int i = 1; i < argc; ++i)
        printing = printing || qstrcmp(argv[i], "print") == 0;
    if (printing && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    std::unique_ptr<QCoreApplication> application =
        printing ? std::make_unique<QGuiApplication>(argc, argv) : std::make_unique<QCoreApplication>(argc, argv);
    QCoreApplication &app = *application;
    QCoreApplication::setApplicationName(QStringLiteral("norvata-cli"));
    QCoreApplication::setApplicationVersion(QStringLiteral(NORVATA_VERSION));
    QTextStream out(stdout);
    QTextStream err(stderr);

    QStringList args = app.arguments().mid(1);
    CliContext ctx{paths::defaultDataDirectory(), out, err};

    while (!args.isEmpty() && args.first().startsWith(QLatin1String("--"))) {
        const QString opt = args.takeFirst();
        if (opt == QLatin1String("--version")) {
            out << "Norvata " NORVATA_VERSION "\n";
            return ExitOk;
        }
        if (opt == QLatin1String("--help")) {
            printHelp(out);
            return ExitOk;
        }
        if (opt == QLatin1String("--data")) {
            if (args.isEmpty())
                return usageError(ctx, QStringLiteral("--data needs a directory"));
            const QString dir = args.takeFirst();
            if (!QDir(dir).exists()) {
                err << "norvata-cli: katalog danych nie istnieje: " << dir << '\n';
                return ExitFailed;
            }
            ctx.dataDir = paths::withTrailingSeparator(QDir(dir).absolutePath());
            continue;
        }
        return usageError(ctx, QStringLiteral("unknown option ") + opt);
    }
    if (args.isEmpty())
        return usageError(ctx, QStringLiteral("no command given"));

    const QString name = args.takeFirst();
    for (const CliCommand &c : commands()) {
        if (name == QLatin1String(c.name)) {
            const int rc = c.run(ctx, args);
            out.flush();
            err.flush();
            return rc;
        }
    }
    return usageError(ctx, QStringLiteral("unknown command ") + name);
}
