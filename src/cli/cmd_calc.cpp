// norvata-cli calc: computes a document given as JSON through the document object the main window uses.
#include "app/document.h"
#include "cli/cli.h"
#include "cli/jsondocument.h"
#include "config/settings.h"
#include "core/paths.h"
#include "data/memtable.h"

#include <QFile>
#include <QTemporaryDir>

using namespace json;

namespace {

QString amount(Money m)
{
    return quoted(m.toString(4));
}

QString result(const Document &doc, Money fpr)
{
    const MemTable &t = doc.tbPozycje();
    QStringList lines;
    for (int r = 0; r < t.recordCount(); ++r) {
        lines << QStringLiteral("{\"nazwa\": %1, \"stawka\": %2, \"ilosc\": %3, \"cenan\": %4, \"cenabr\": %5, "
                                "\"wartnetto\": %6, \"wartvat\": %7, \"wartbrutto\": %8}")
                     .arg(quoted(t.recordText(r, LineField::NAZWA)), quoted(t.recordText(r, LineField::STAWKA)),
                          amount(t.recordMoney(r, LineField::ILOSC)), amount(t.recordMoney(r, LineField::CENAN)),
                          amount(t.recordMoney(r, LineField::CENABR)), amount(t.recordMoney(r, LineField::WARTNETTO)),
                          amount(t.recordMoney(r, LineField::WARTVAT)),
                          amount(t.recordMoney(r, LineField::WARTBRUTTO)));
    }
    const MemTable &v = doc.tbVAT();
    QStringList rates;
    for (int r = 0; r < v.recordCount(); ++r) {
        rates << QStringLiteral("{\"nazwa\": %1, \"stawka\": %2, \"netto\": %3, \"vat\": %4, \"brutto\": %5}")
                     .arg(quoted(v.recordText(r, VatField::NAZWA)),
                          QString::number(v.recordInteger(r, VatField::STAWKA)),
                          amount(v.recordMoney(r, VatField::NETTO)), amount(v.recordMoney(r, VatField::VAT)),
                          amount(v.recordMoney(r, VatField::BRUTTO)));
    }
    return QStringLiteral("{\"pozycje\": [%1], \"vat\": [%2], \"wartosc\": %3, \"fpr\": %4}")
        .arg(lines.join(u", "_qs), rates.join(u", "_qs), amount(doc.Wartosc()), amount(fpr));
}

// One line on the error stream, whatever line breaks the input put into the message.
int fail(CliContext &ctx, QString message)
{
    message.replace(u"\r\n"_qs, u" "_qs).replace(u'\n', u' ').replace(u'\r', u' ');
    ctx.err << "norvata-cli calc: " << message << '\n';
    return ExitFailed;
}

} // namespace

int runCalc(CliContext &ctx, const QStringList &args)
{
    if (args.size() != 1)
        return usageError(ctx, QStringLiteral("calc needs one FILE.json, or - for standard input"));
    try {
        const QJsonObject root = readObject(args.first());
        checkKeys(root, {u"brutto"_qs, u"fpr"_qs, u"pozycje"_qs}, {});

        // The installation's settings give the line defaults; the document's own writes (the mode) go to a
        // copy, so that a calculation never changes the installation.
        QTemporaryDir scratch;
        const QString iniCopy = scratch.filePath(u"norvata.ini"_qs);
        const QString ini = paths::resolve(ctx.dataDir, u"norvata.ini"_qs);
        if (QFile::exists(ini) && !QFile::copy(ini, iniCopy))
            throw InputError{QStringLiteral("nie można odczytać ustawień %1").arg(ini)};
        Settings settings(iniCopy);
        CollectingPrompt prompt;
        Document doc(settings, prompt);
        doc.setObliczeniaBrutto(
            flag(root, u"brutto"_qs, settings.readFlag(u"frmMain"_qs, u"ObliczeniaBrutto"_qs, true)));
        doc.setNaliczajFPR(flag(root, u"fpr"_qs, false));

        typeLines(doc, prompt, root);

        ctx.out << result(doc, doc.NaliczajFPR() ? doc.fprCharge() : Money()) << '\n';
        return ExitOk;
    } catch (const InputError &e) {
        return fail(ctx, e.what);
    } catch (const std::exception &e) {
        return fail(ctx, QString::fromUtf8(e.what()));
    }
}
