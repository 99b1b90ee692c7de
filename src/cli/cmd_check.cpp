// norvata-cli check: the start-up opening and index step without a window, and the deep check of the indexes.
#include "cli/cli.h"
#include "cli/consoleprompt.h"
#include "data/cdxindex.h"
#include "data/datamodule.h"
#include "data/engineerror.h"

#include <QFileInfo>

namespace {

// Checks every tag of one table's index against its records and rebuilds what is wrong, with the table
// open exclusively for that time. False when something was wrong or could not be checked.
bool verifyTable(CliContext &ctx, data::Table &table)
{
    const int order = table.order();
    const QString name = QFileInfo(table.filePath()).fileName();
    bool sound = true;
    try {
        table.close();
        table.setExclusive(true);
        table.open();
        if (auto index = data::CdxIndex::forFile(table.file())) {
            const data::CdxCheck check = index->check();
            for (const QString &problem : check.fileProblems)
                ctx.out << check.file << ": " << problem << '\n';
            for (const data::CdxTagCheck &tag : check.tags) {
                ctx.out << check.file << ' ' << tag.name << ": ";
                if (!tag.broken)
                    ctx.out << "kluczy " << tag.keys << ", ";
                ctx.out << (tag.problems.isEmpty() ? QStringLiteral("bez błędów")
                                                   : tag.problems.join(QStringLiteral("; ")))
                        << '\n';
            }
            if (!check.sound()) {
                sound = false;
                index.reset();
                data::repairIndex(table, check);
                if (check.wholeFile()) {
                    ctx.out << check.file << ": plik indeksu odtworzony w całości\n";
                } else {
                    QStringList rebuilt;
                    for (const data::CdxTagCheck &tag : check.tags)
                        if (!tag.problems.isEmpty())
                            rebuilt << tag.name;
                    ctx.out << check.file << ": odtworzone znaczniki " << rebuilt.join(QStringLiteral(", ")) << '\n';
                }
            }
        }
    } catch (const data::EngineError &e) {
        ctx.err << "błąd: " << name << ": " << e.message() << '\n';
        sound = false;
    }
    ctx.out.flush();
    // Back to shared use whatever happened above.
    try {
        table.close();
        table.setExclusive(false);
        table.open();
        table.setOrder(order);
    } catch (const data::EngineError &e) {
        ctx.err << "błąd: " << name << ": " << e.message() << '\n';
        sound = false;
    }
    return sound;
}

} // namespace

int runCheck(CliContext &ctx, const QStringList &args)
{
    bool reindex = false, verify = false;
    for (const QString &a : args) {
        if (a == QLatin1String("--reindex"))
            reindex = true;
        else if (a == QLatin1String("--verify"))
            verify = true;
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
    bool sound = true;
    if (verify)
        for (data::Table *table : {&dm.tbTowary, &dm.tbKontrah, &dm.tbRejestr, &dm.tbFakturyPoz})
            if (table->isOpen() && table->tagCount() > 0)
                sound = verifyTable(ctx, *table) && sound;
    return opened && sound && prompt.errors() == 0 ? ExitOk : ExitFailed;
}
