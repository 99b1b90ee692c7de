/*
 * Connects the application's state to the report engine and drives the printing of a document.
 * installReportContract registers the table sources, the variable callback frReport1GetValue, the
 * ROUND2 function and the function library on the engine. Templates prepared later read header
 * fields and firm settings through that callback. prepareDocumentPrint recomputes the VAT summary,
 * finds the chosen print type's template in the data directory and hands it to prepareTemplate.
 * When the setting is on, it then saves the prepared pages through archiveCopy. Everything reads
 * and writes through the one AppContext passed in.
 */
#include "print/wydruk.h"

#include "app/appcontext.h"
#include "app/document.h"
#include "app/header.h"
#include "config/settings.h"
#include "core/dates.h"
#include "core/prompt.h"
#include "core/rounding.h"
#include "core/trace.h"
#include "data/datamodule.h"
#include "print/frQMBFunction.h"
#include "print/reportsources.h"
#include "report/engine.h"
#include "report/templateio.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

using report::Value;

namespace {

// The settings section that holds every key read in this file.
const QString kMain = QString::fromLatin1(AppContext::MainSection);

QString setting(AppContext &ctx, const char *key)
{
    return ctx.settings().readString(kMain, QString::fromLatin1(key));
}

bool flag(AppContext &ctx, const QString &key, bool def) { return ctx.settings().readFlag(kMain, key, def); }

// A date as a day number with no time part, unlike DATAFAKTURY below.
double wholeDays(QDate d) { return daynum::fromDate(d); }

} // namespace

std::optional<Value> frReport1GetValue(AppContext &ctx, const QString &name)
{
    // Names are matched in upper case, so a template may write "Numer" or "numer".
    const QString n = name.toUpper();
    const DocumentHeader &h = ctx.header();
    if (n == u"FORMATDATY")
        return Value(ctx.FormatDaty());
    if (n == u"FMIEJWYST")
        return Value(setting(ctx, "fmiejwyst"));
    if (n == u"FNAZWISKO")
        return Value(setting(ctx, "fnazwisko"));
    if (n == u"UWAGI")
        return Value(h.uwagi());
    if (n == u"NUMER")
        return Value(h.numer());
    if (n == u"TERMIN")
        return Value(QString::number(h.termin()));
    if (n == u"PLATNOSC")
        return Value(h.platnosc());
    if (n == u"DATASPRZEDAZY")
        return Value(wholeDays(h.dataSprzedazy()));
    // Without the additional date, the template gets the number 0 instead of a date.
    if (n == u"DATASPRZEDAZY2")
        return h.dodatkowaData() ? Value(wholeDays(h.dataSprzedazy2())) : Value(qint64(0));
    // The invoice date is combined with the current time of day, so the value is a date-time that
    // differs from one preparation to the next.
    if (n == u"DATAFAKTURY")
        return Value(report::DateTime{daynum::fromDateTime(QDateTime(h.dataFaktury(), QTime::currentTime()))});
    if (n == u"FNAZWA")
        return Value(setting(ctx, "fnazwa"));
    if (n == u"FMIEJSC")
        return Value(setting(ctx, "fmiejsc"));
    if (n == u"FADRES")
        return Value(setting(ctx, "fadres"));
    if (n == u"FNIP")
        return Value(setting(ctx, "fnip"));
    if (n == u"FBANK")
        return Value(setting(ctx, "fbank"));
    if (n == u"FKONTO")
        return Value(setting(ctx, "fkonto"));
    // The text "MP" when MALYPODATNIK is 1, otherwise empty; a missing key also gives empty, since
    // the default is 0.
    if (n == u"MP")
        return Value(ctx.settings().readInteger(kMain, QStringLiteral("MALYPODATNIK"), 0) == 1 ? QStringLiteral("MP")
                                                                                                  : QString());
    if (n == u"OBLICZENIA")
        return Value(ctx.document().ObliczeniaBrutto());
    if (n == u"CENAINFO")
        return Value(ctx.settings().readInteger(kMain, QStringLiteral("Wydruk_CenaInfo"), 0) == 1);
    if (n == u"DATA1")
        return Value(report::DateTime{daynum::fromDate(ctx.RejestrData1())});
    if (n == u"DATA2")
        return Value(report::DateTime{daynum::fromDate(ctx.RejestrData2())});
    // Any other name is left to the engine.
    return std::nullopt;
}

std::optional<Value> frReport1UserFunction(const QString &name, const report::Args &args)
{
    // Other function names return nullopt, so the engine does not treat them as ROUND2.
    if (name.compare(u"ROUND2", Qt::CaseInsensitive) != 0)
        return std::nullopt;
    // A call without an argument raises an expression error; any arguments beyond the first are
    // ignored.
    if (args.size() < 1)
        throw report::ExprError(QStringLiteral("Funkcja ROUND2 wymaga argumentu"));
    // The first argument read as a number, rounded by Zaokraglij2 and returned as a double.
    return Value(Zaokraglij2(args.value(0).toNumber()).toDouble());
}

void installReportContract(AppContext &ctx)
{
    report::Engine &e = ctx.report();
    TDM &dm = ctx.dm();
    // The document's lines and VAT summary come from in-memory tables; customers, goods and the
    // register come from the data module's tables.
    e.addDataSource(QStringLiteral("Pozycje"), std::make_shared<MemTableSource>(ctx.document().tbPozycje()));
    e.addDataSource(QStringLiteral("VAT"), std::make_shared<MemTableSource>(ctx.document().tbVAT()));
    e.addDataSource(QStringLiteral("Kontrahenci"), std::make_shared<DbfTableSource>(dm.tbKontrah));
    e.addDataSource(QStringLiteral("Towary"), std::make_shared<DbfTableSource>(dm.tbTowary));
    e.addDataSource(QStringLiteral("Rejestr"), std::make_shared<DbfTableSource>(dm.tbRejestr));
    e.addDataSource(QStringLiteral("Raport"), std::make_shared<MemTableSource>(ctx.tbRaport()));
    // The sales report's header record: DATA1, DATA2 and OPIS.
    e.addDataSource(QStringLiteral("NaglowekRaportu"), std::make_shared<MemTableSource>(ctx.tbRaportNaglowek()));
    e.setHiddenDataSources({QStringLiteral("tbWydrukiArch"), QStringLiteral("dm.tblTemp2"), QStringLiteral("dm.tbPliki"),
                            QStringLiteral("dm.tblTemp")});
    // The callback holds a reference to ctx, so ctx must outlive the engine's use of it.
    e.setVariableCallback([&ctx](const QString &name) { return frReport1GetValue(ctx, name); });
    e.setUserFunction(frReport1UserFunction);
    e.setUserFunctionDescriptions({{QStringLiteral("ROUND2"), QStringLiteral("Liczby"),
                                    QStringLiteral("ROUND2(<Liczba>)/Zaokrągla liczbę do groszy.")}});
    // These are the same 21 names that frReport1GetValue answers; a variable added there belongs
    // in this list too.
    e.setVariableNames({QStringLiteral("FORMATDATY"), QStringLiteral("FMIEJWYST"), QStringLiteral("FNAZWISKO"),
                        QStringLiteral("UWAGI"), QStringLiteral("NUMER"), QStringLiteral("TERMIN"),
                        QStringLiteral("PLATNOSC"), QStringLiteral("DATASPRZEDAZY"), QStringLiteral("DATASPRZEDAZY2"),
                        QStringLiteral("DATAFAKTURY"), QStringLiteral("FNAZWA"), QStringLiteral("FMIEJSC"),
                        QStringLiteral("FADRES"), QStringLiteral("FNIP"), QStringLiteral("FBANK"), QStringLiteral("FKONTO"),
                        QStringLiteral("MP"), QStringLiteral("OBLICZENIA"), QStringLiteral("CENAINFO"),
                        QStringLiteral("DATA1"), QStringLiteral("DATA2")});
    // One library object serves the whole process, so every call registers that same instance.
    static const auto library = std::make_shared<TQMBFunctionLibrary>();
    e.registerLibrary(library);
}

bool prepareTemplate(AppContext &ctx, const QString &path, const QString &shown, const QString &reportName)
{
    qCDebug(lcTrace).noquote() << "fname = " + path;
    // A missing file gets a warning offering Retry and Cancel, and the function returns false
    // after it.
    if (!QFileInfo(path).isFile()) {
        ctx.prompt().ask(Prompt::Icon::Warning,
                         QStringLiteral("Nie znaleziono pliku wzorca wydruku \r\n%1\r\n\r\n").arg(shown),
                         Prompt::Button::Retry | Prompt::Button::Cancel);
        return false;
    }
    // Opening and closing the file first separates an unreadable file, which gets its own message,
    // from contents the engine rejects.
    QFile probe(path);
    if (!probe.open(QIODevice::ReadOnly)) {
        ctx.prompt().warning(QStringLiteral("Błąd podczas ładowania wydruku\r\n%1\r\n\r\n").arg(shown));
        return false;
    }
    probe.close();
    report::Engine &e = ctx.report();
    e.loadTemplate(path); // contents the engine rejects raise its error
    e.setReportName(reportName);
    // The result of the whole call is the result of preparing the report.
    return e.prepareReport();
}

bool prepareDocumentPrint(AppContext &ctx, const PrintType *type, QDate today)
{
    NV_TRACE("btnDrukujClick");
    // The VAT summary is recomputed first, even when no print type is chosen, so the "VAT" source
    // is current when the template reads it.
    ctx.document().PrzeliczVAT();
    if (!type) {
        ctx.prompt().information(QStringLiteral("Proszę wybrać rodzaj wydruku."));
        return false;
    }
    // Only the file name counts: templates always come from the data directory.
    if (!prepareTemplate(ctx, ctx.dataFile(type->fileName()), type->file, type->name))
        return false;
    // Archiving comes after preparation because archiveCopy saves the pages just prepared; the
    // path it returns is not used here.
    if (ctx.settings().readFlag(kMain, QStringLiteral("ZapisWydruków"), false))
        archiveCopy(ctx, today);
    return true;
}

QString archiveName(const QString &numer, QDate today, const QString &odbiorca)
{
    // The customer follows the date with no separator. Example: number "12/5" and customer "ABC"
    // give "12_5_", then the date, then "ABC", because "/" becomes "_".
    QString name = numer + u'_' + today.toString(QStringLiteral("yyyy-MM-dd")) + odbiorca;
    for (QChar c : {u'\'', u'"', u':', u'?', u'*', u'\\', u'/'})
        name.replace(c, u'_');
    return name;
}

QString archiveCopy(AppContext &ctx, QDate today)
{
    const QString folder = ctx.dataFile(QStringLiteral("wydruki"));
    // The folder is created when needed. Its result is not checked, so a failure shows up as a
    // failed save.
    QDir().mkpath(folder);
    const QString file = QDir(folder).filePath(archiveName(ctx.header().numer(), today, ctx.header().odbiorca()) +
                                               QStringLiteral(".frp"));
    // Failures are not reported: the printout matters more than its copy.
    QString written;
    // Any earlier file of the same name is removed first, so a failed save cannot leave an older
    // printout there to be taken for this one.
    QFile::remove(file);
    if (ctx.report().savePrepared(file))
        written = file;
    // The last-printout copy is rewritten under its fixed name whether or not the named copy was
    // saved.
    ctx.report().savePrepared(QDir(folder).filePath(QStringLiteral("_ostatni.frp")));
    return written;
}

bool previewWanted(AppContext &ctx) { return flag(ctx, QStringLiteral("PodglądWydruku"), true); }
