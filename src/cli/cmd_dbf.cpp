// norvata-cli dbf: looks into a table file for support work (layout, damage, records as CSV).
#include "cli/cli.h"

#include "data/cdxerror.h"
#include "data/cdxindex.h"
#include "data/dbffile.h"
#include "data/engine.h"
#include "data/engineerror.h"
#include "data/memofile.h"
#include "data/table.h"

#include "core/paths.h"

#include <QDir>
#include <QFileInfo>

namespace {

QString versionName(std::uint8_t v)
{
    // Maps the header's version byte to the label info prints beside its hex value. Every byte not
    // listed falls to the default label, so info still reports on a file with an unfamiliar
    // version.
    switch (v) {
    case 0x03:
        return QStringLiteral("dBASE III / FoxPro 2.x bez memo");
    case 0x83:
        return QStringLiteral("dBASE III z memo (.dbt)");
    case 0xF5:
        return QStringLiteral("FoxPro 2.x z memo (.fpt)");
    case 0x30:
    case 0x31:
    case 0x32:
        return QStringLiteral("Visual FoxPro");
    default:
        return QStringLiteral("nieznana");
    }
}

QString codePageName(std::uint8_t cp)
{
    // Maps the header's code-page byte in the same way. 0x00 has its own label, distinct from the
    // default label used for a byte not listed.
    switch (cp) {
    case 0x00:
        return QStringLiteral("nieoznaczona");
    case 0x01:
        return QStringLiteral("DOS USA 437");
    case 0x03:
        return QStringLiteral("Windows ANSI 1252");
    case 0x64:
        return QStringLiteral("DOS Europa Wschodnia 852");
    case 0xC8:
        return QStringLiteral("Windows Europa Wschodnia 1250");
    default:
        return QStringLiteral("inna");
    }
}

// A file named on the command line: as given when it exists, else in the data directory.
QString locate(const CliContext &ctx, const QString &name)
{
    const QFileInfo given(name);
    if (given.exists())
        return given.absoluteFilePath();
    return paths::resolve(ctx.dataDir, name);
}

// Quotes a cell only when it holds the ';' separator, a double quote or a line break. Inner quotes
// are doubled, so a"b becomes "a""b". Any other value is written bare, exactly as the field gave
// it.
QString csvCell(QString s)
{
    if (s.contains(u';') || s.contains(u'"') || s.contains(u'\n') || s.contains(u'\r'))
        return u'"' + s.replace(u'"', QStringLiteral("\"\"")) + u'"';
    return s;
}

void printDamage(CliContext &ctx, const data::Table &t)
{
    // Each damage note the table gathered goes to the error stream with the file's bare name, so
    // the CSV on the output stream holds only data.
    for (const QString &d : t.damage())
        ctx.err << "uwaga: " << QFileInfo(t.filePath()).fileName() << ": " << d << '\n';
}

// Opens for looking only; a damaged index is reported and the table opens without it, since the records
// are what support work needs to see.
void openForReading(CliContext &ctx, data::Engine &engine, data::Table &t)
{
    // The catch below reopens this same table object, so the read-only setting also holds for the
    // second open.
    t.setReadOnly(true);
    try {
        t.open();
    } catch (const data::CdxError &e) {
        // Only an index error that reports damage is absorbed; any other index error propagates
        // unchanged.
        if (!e.damaged())
            throw;
        ctx.err << "uwaga: " << e.message() << " (indeks pominięty)\n";
        // Clearing the engine's index opener makes the second open skip the index. The engine
        // belongs to this one command, so no later run is affected.
        engine.setIndexOpener({});
        t.open();
    }
}

int info(CliContext &ctx, const QString &path)
{
    data::Engine engine(QStringLiteral("norvata"), ctx.dataDir);
    data::Table t(engine, path);
    openForReading(ctx, engine, t);
    const auto &f = *t.file();
    // Turns off the hiding of deleted records, the same switch dump flips for --deleted. The loop
    // then visits every record and can count the deleted ones.
    engine.setDeleted(false);
    std::uint32_t deleted = 0;
    for (t.first(); !t.eof(); t.next())
        deleted += t.isDeleted() ? 1 : 0;

    ctx.out << "Plik: " << QFileInfo(f.path()).fileName() << '\n';
    // Bytes print as two upper-case hex digits: 3 prints "0x03" and 0xF5 prints "0xF5".
    ctx.out << "Wersja: 0x" << QString::number(f.version(), 16).rightJustified(2, u'0').toUpper() << " ("
            << versionName(f.version()) << ")\n";
    ctx.out << "Strona kodowa: 0x" << QString::number(f.codePage(), 16).rightJustified(2, u'0').toUpper() << " ("
            << codePageName(f.codePage()) << ")\n";
    // A last-update date that is not valid prints as "-" rather than an empty value.
    ctx.out << "Ostatnia zmiana: "
            << (f.lastUpdate().isValid() ? f.lastUpdate().toString(Qt::ISODate) : QStringLiteral("-")) << '\n';
    ctx.out << "Rekordy: " << f.recordCount() << " (usunięte: " << deleted << ")\n";
    ctx.out << "Nagłówek: " << f.headerLength() << " B, rekord: " << f.recordLength() << " B\n";
    if (f.memo())
        ctx.out << "Blok memo: " << f.memo()->blockSize() << '\n';
    ctx.out << "Pola: " << t.fieldCount() << '\n';
    // Fields are numbered from 1. Each line shows the name padded to 11 characters, the type
    // letter, the width right-aligned in 4 columns, and the decimals.
    for (int i = 1; i <= t.fieldCount(); ++i) {
        const data::Field fld = t.field(i);
        ctx.out << "  " << fld.name().leftJustified(11) << ' ' << QChar(fld.type()) << ' '
                << QString::number(fld.width()).rightJustified(4) << ' ' << fld.decimals() << '\n';
    }
    // The index is looked up only when the table reports tags, and the block is skipped when that
    // lookup yields null.
    if (const auto index = t.tagCount() > 0 ? data::CdxIndex::forFile(t.file()) : nullptr) {
        ctx.out << "Indeks: " << QFileInfo(index->path()).fileName() << ", znaczniki: " << t.tagCount() << '\n';
        for (int i = 1; i <= t.tagCount(); ++i) {
            // Tag numbers also start at 1, matching the range of tagCount.
            const data::CdxTagSummary s = index->summary(i);
            ctx.out << "  " << i << ' ' << s.name.leftJustified(10) << ' ' << s.expression
                    << (s.forExpression.isEmpty() ? QString() : QStringLiteral(" FOR ") + s.forExpression) << "; "
                    << (s.descending ? "malejąco" : "rosnąco") << "; kluczy: " << s.keys << '\n';
        }
    }
    printDamage(ctx, t);
    return ExitOk;
}

int dump(CliContext &ctx, const QString &path, const QString &where, bool withDeleted, const QString &order,
         bool withRecno)
{
    data::Engine engine(QStringLiteral("norvata"), ctx.dataDir);
    // Deleted records stay hidden unless --deleted was given.
    engine.setDeleted(!withDeleted);
    engine.setExact(true);
    engine.setSoftSeek(true);
    data::Table t(engine, path);
    openForReading(ctx, engine, t);
    // Damage notes go to the error stream before any CSV line is written.
    printDamage(ctx, t);
    // --order takes either a tag number or a tag name.
    if (!order.isEmpty()) {
        bool isNumber = false;
        const int n = order.toInt(&isNumber);
        if (isNumber)
            t.setOrder(n);
        else
            t.setOrder(order);
        // A number that did not become the current order, or a name that left order 0, means no
        // such tag exists. "--order 0" is always accepted.
        if ((isNumber && n != 0 && t.order() != n) || (!isNumber && t.order() == 0)) {
            ctx.err << "norvata-cli: tabela nie ma znacznika " << order << '\n';
            return ExitFailed;
        }
    }
    // The filter is set after the order, so the filtered records are walked in the chosen tag's
    // order.
    if (!where.isEmpty())
        t.setQuery(where);

    QStringList header;
    if (withRecno)
        header << QStringLiteral("RECNO");
    // With --deleted, an unnamed second or first column holds "*" for each deleted record and
    // stays empty for the others.
    if (withDeleted)
        header << QString();
    for (int i = 1; i <= t.fieldCount(); ++i)
        header << t.fieldName(i);
    ctx.out << header.join(u';') << '\n';

    for (t.first(); !t.eof(); t.next()) {
        QStringList row;
        if (withRecno)
            row << QString::number(t.recNo());
        if (withDeleted)
            row << (t.isDeleted() ? QStringLiteral("*") : QString());
        for (int i = 1; i <= t.fieldCount(); ++i) {
            const data::Field f = t.field(i);
            QString v;
            try {
                switch (f.type()) {
                // Dates and timestamps print as ISO dates, and a date that is not valid prints as
                // an empty cell.
                case 'D':
                case 'T':
                    v = f.asDate().isValid() ? f.asDate().toString(Qt::ISODate) : QString();
                    break;
                // For G and W fields only the byte count is printed, never the content.
                case 'G':
                case 'W':
                    v = f.isNull() ? QString() : QStringLiteral("[binarne, %1 B]").arg(f.asBytes().size());
                    break;
                // Logical fields print T or F, and a null one prints as an empty cell.
                case 'L':
                    v = f.isNull() ? QString() : (f.asBool() ? QStringLiteral("T") : QStringLiteral("F"));
                    break;
                default:
                    v = f.asString();
                }
            } catch (const data::EngineError &e) {
                // A field that fails to convert is reported with its record number and field name.
                // Its cell stays empty, so the row keeps its column count.
                ctx.err << "uwaga: rekord " << t.recNo() << ", pole " << f.name() << ": " << e.message() << '\n';
            }
            row << csvCell(v);
        }
        ctx.out << row.join(u';') << '\n';
    }
    return ExitOk;
}

// Changes one record through the engine, so that its index follows: values as dump prints them (dates as
// yyyy-mm-dd, logical T or F), an empty value clears the field. Every value is checked before the record
// changes; a bad one leaves the record as it was.
int set(CliContext &ctx, const QString &path, const QString &recnoText, const QStringList &assignments)
{
    bool isNumber = false;
    // RECNO must parse as an unsigned number. Zero is rejected because records are numbered from
    // 1.
    const std::uint32_t recno = recnoText.toUInt(&isNumber);
    if (!isNumber || recno == 0)
        return usageError(ctx, QStringLiteral("dbf set: RECNO must be a record number, not ") + recnoText);
    data::Engine engine(QStringLiteral("norvata"), ctx.dataDir);
    data::Table t(engine, path);
    // Opened for writing and without the index-damage fallback of info and dump, because a change
    // must keep the index in step.
    t.open();
    printDamage(ctx, t);
    if (!t.goTo(recno)) {
        ctx.err << "norvata-cli: tabela " << QFileInfo(path).fileName() << " nie ma rekordu " << recno << '\n';
        return ExitFailed;
    }
    std::vector<std::pair<data::Field, QString>> changes;
    for (const QString &a : assignments) {
        const qsizetype eq = a.indexOf(u'=');
        // eq <= 0 rejects both a missing '=' (indexOf gives -1) and an empty field name ("=5"
        // gives 0).
        if (eq <= 0)
            return usageError(ctx, QStringLiteral("dbf set: expected FIELD=VALUE, not ") + a);
        // Only the name is trimmed; the value is kept as given. "NAZWA = x" therefore stores " x",
        // with its leading space.
        const QString name = a.left(eq).trimmed();
        const QString value = a.mid(eq + 1);
        const data::Field f = t.findField(name);
        if (!f.isValid()) {
            ctx.err << "norvata-cli: tabela nie ma pola " << name << '\n';
            return ExitFailed;
        }
        QString refused;
        const QString upper = value.trimmed().toUpper();
        // A character value longer than the field is refused; for example, 12 characters into a
        // field 10 wide.
        if (f.type() == 'C' && value.size() > f.width())
            refused = QStringLiteral("wartość ma %1 znaków, a pole %2 mieści %3")
                          .arg(value.size())
                          .arg(f.name())
                          .arg(f.width());
        else if (f.type() == 'L' && !value.isEmpty() && upper != u"T" && upper != u"F")
            refused = QStringLiteral("pole %1 przyjmuje T albo F, nie „%2”").arg(f.name(), value);
        else if (f.type() != 'C' && f.type() != 'N' && f.type() != 'F' && f.type() != 'D' && f.type() != 'L' &&
                 f.type() != 'M')
            refused = QStringLiteral("pola %1 (typ %2) nie można tu zmienić").arg(f.name()).arg(QChar(f.type()));
        if (!refused.isEmpty()) {
            ctx.err << "norvata-cli: " << refused << '\n';
            return ExitFailed;
        }
        // Nothing is written until every assignment has passed. An error on any one returns before
        // edit, so the record is untouched.
        changes.emplace_back(f, value);
    }
    // All changes happen inside one edit. Any exception cancels the edit, so no partial change is
    // posted, and is then rethrown to runDbf.
    t.edit();
    try {
        for (auto &[field, value] : changes) {
            // An empty value clears the field instead of storing an empty string.
            if (value.isEmpty())
                field.clear();
            else
                field.setString(value);
        }
        t.post();
    } catch (...) {
        t.cancel();
        throw;
    }
    QStringList names;
    for (const auto &change : changes)
        names << change.first.name();
    ctx.out << "Rekord " << recno << ", zmienione pola: " << names.join(QStringLiteral(", ")) << '\n';
    return ExitOk;
}

// Adds or rebuilds a tag in the table's own index, on the table opened exclusively.
int index(CliContext &ctx, const QString &path, const QString &tag, const QString &expression, bool descending)
{
    data::Engine engine(QStringLiteral("norvata"), ctx.dataDir);
    data::Table t(engine, path);
    // Exclusive mode is set before open, which is where it applies.
    t.setExclusive(true);
    t.open();
    printDamage(ctx, t);
    data::indexTag(t, {}, tag, expression, descending);
    // Selecting the new tag by name yields its number, which the summary and the printed line use.
    t.setOrder(tag);
    const int number = t.order();
    const auto index = data::CdxIndex::forFile(t.file());
    ctx.out << "Znacznik " << t.tagName(number) << " (nr " << number << "): " << index->summary(number).keys
            << " kluczy w " << QFileInfo(index->path()).fileName() << '\n';
    return ExitOk;
}

} // namespace

int runDbf(CliContext &ctx, const QStringList &argsIn)
{
    QStringList args = argsIn;
    if (args.isEmpty())
        return usageError(ctx, QStringLiteral("dbf needs info, dump, set or index"));
    // The first argument names the subcommand; everything after it is options and positional
    // arguments.
    const QString sub = args.takeFirst();
    QString file, where, order;
    QStringList positional;
    bool withDeleted = false, descending = false, withRecno = false;
    // A value may itself begin with "--": set takes its arguments as they come.
    if (sub == u"set")
        positional = args, args.clear();
    while (!args.isEmpty()) {
        const QString a = args.takeFirst();
        // --where and --order take the next argument as their value, and a missing value is a
        // usage error. A repeated option keeps its last value.
        if (a == u"--where" || a == u"--order") {
            if (args.isEmpty())
                return usageError(ctx, a + QStringLiteral(" needs a value"));
            (a == u"--where" ? where : order) = args.takeFirst();
        } else if (a == u"--deleted") {
            withDeleted = true;
        } else if (a == u"--recno" && sub == u"dump") {
            withRecno = true;
        } else if (a == u"--descending" && sub == u"index") {
            descending = true;
        } else if (a.startsWith(QLatin1String("--")) || positional.size() >= (sub == u"index" ? 3 : 1)) {
            return usageError(ctx, QStringLiteral("unexpected argument ") + a);
        } else {
            positional << a;
        }
    }
    if (!positional.isEmpty())
        file = positional.first();
    if (file.isEmpty())
        return usageError(ctx, QStringLiteral("dbf ") + sub + QStringLiteral(" needs a FILE"));
    // Output is written as UTF-8, so the Polish labels and field text come out the same whatever
    // the console's locale.
    ctx.out.setEncoding(QStringConverter::Utf8);
    try {
        if (sub == u"info") {
            if (!where.isEmpty() || !order.isEmpty() || withDeleted)
                return usageError(ctx, QStringLiteral("dbf info takes only a FILE"));
            return info(ctx, locate(ctx, file));
        }
        if (sub == u"dump")
            return dump(ctx, locate(ctx, file), where, withDeleted, order, withRecno);
        if (sub == u"set") {
            if (positional.size() < 3)
                return usageError(ctx, QStringLiteral("dbf set needs FILE RECNO FIELD=VALUE [FIELD=VALUE ...]"));
            return set(ctx, locate(ctx, file), positional[1], positional.mid(2));
        }
        if (sub == u"index") {
            if (positional.size() != 3 || !where.isEmpty() || !order.isEmpty() || withDeleted)
                return usageError(ctx, QStringLiteral("dbf index needs FILE TAG EXPR [--descending]"));
            return index(ctx, locate(ctx, file), positional[1], positional[2], descending);
        }
    } catch (const data::EngineError &e) {
        // Output is flushed before the error message, so the CSV rows already produced come out
        // ahead of it.
        ctx.out.flush();
        ctx.err << "norvata-cli: " << e.message() << '\n';
        return ExitFailed;
    }
    // Reached only for an unknown subcommand, and only after the file check. "dbf foo" with no
    // file therefore reports the missing FILE first.
    return usageError(ctx, QStringLiteral("unknown dbf command ") + sub);
}
