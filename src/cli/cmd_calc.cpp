// norvata-cli calc: computes a document given as JSON through the document object the main window uses.
#include "app/document.h"
#include "cli/cli.h"
#include "config/settings.h"
#include "core/paths.h"
#include "core/prompt.h"
#include "data/memtable.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QTemporaryDir>

#include <cmath>
#include <stdexcept>

namespace {

constexpr qint64 kMaxInput = 64 << 20;

struct InputError {
    QString what;
};

// What the document would show in a message box becomes the error of the input line.
class CollectingPrompt : public Prompt {
public:
    void message(Icon, const QString &text, const QString &) override { messages << text; }
    Button ask(Icon, const QString &text, Buttons, const QString &) override
    {
        messages << text;
        return Button::Cancel;
    }
    QStringList messages;
};

QString quoted(const QString &s)
{
    QString out = QStringLiteral("\"");
    for (QChar c : s) {
        switch (c.unicode()) {
        case '"':
            out += QLatin1String("\\\"");
            break;
        case '\\':
            out += QLatin1String("\\\\");
            break;
        case '\n':
            out += QLatin1String("\\n");
            break;
        case '\r':
            out += QLatin1String("\\r");
            break;
        case '\t':
            out += QLatin1String("\\t");
            break;
        default:
            if (c.unicode() < 0x20)
                out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QChar(u'0'));
            else
                out += c;
        }
    }
    return out + u'"';
}

QString amount(Money m)
{
    return quoted(m.toString(4));
}

void checkKeys(const QJsonObject &o, const QStringList &allowed, const QString &where)
{
    for (auto it = o.begin(); it != o.end(); ++it)
        if (!allowed.contains(it.key()))
            throw InputError{QStringLiteral("%1nieznane pole \"%2\"").arg(where, it.key())};
}

bool flag(const QJsonObject &o, const QString &key, bool defaultValue)
{
    const QJsonValue v = o.value(key);
    if (v.isUndefined())
        return defaultValue;
    if (!v.isBool())
        throw InputError{QStringLiteral("pole \"%1\" musi mieć wartość true albo false").arg(key)};
    return v.toBool();
}

QString text(const QJsonValue &v, const QString &path, int width, bool numberAllowed)
{
    QString s;
    if (v.isString())
        s = v.toString();
    else if (numberAllowed && v.isDouble())
        s = QString::number(v.toDouble(), 'g', 15);
    else
        throw InputError{QStringLiteral("%1: oczekiwany tekst").arg(path)};
    if (s.size() > width)
        throw InputError{QStringLiteral("%1: tekst dłuższy niż %2 znaków").arg(path).arg(width)};
    return s;
}

// A number given as a JSON number or as text with "." for the decimal point.
QString numberText(const QJsonValue &v, const QString &path)
{
    if (v.isDouble())
        return QString::number(v.toDouble(), 'g', 17);
    if (v.isString())
        return v.toString();
    throw InputError{QStringLiteral("%1: oczekiwana liczba").arg(path)};
}

double quantity(const QJsonValue &v, const QString &path)
{
    const QString t = numberText(v, path);
    QLocale c = QLocale::c();
    c.setNumberOptions(QLocale::RejectGroupSeparator);
    bool ok = false;
    const double d = c.toDouble(t.trimmed(), &ok);
    if (!ok || !std::isfinite(d))
        throw InputError{QStringLiteral("%1: \"%2\" nie jest liczbą").arg(path, t)};
    return d;
}

void typeLine(Document &doc, CollectingPrompt &prompt, const QJsonValue &value, int index)
{
    const QString where = QStringLiteral("pozycje[%1]").arg(index);
    if (!value.isObject())
        throw InputError{where + QStringLiteral(": oczekiwany obiekt")};
    const QJsonObject o = value.toObject();
    checkKeys(o, {u"nazwa"_qs, u"sww"_qs, u"jm"_qs, u"stawka"_qs, u"ilosc"_qs, u"cena"_qs}, where + u": "_qs);
    MemTable &t = doc.tbPozycje();
    auto path = [&](const char *key) { return where + u'.' + QLatin1String(key); };

    doc.addLine();
    // Text fields are checked against their widths here: the grid's editors refuse longer text, and
    // cutting it silently would lose what was given.
    const struct {
        const char *key;
        int field;
        bool numberAllowed;
    } texts[] = {{"nazwa", LineField::NAZWA, false},
                 {"sww", LineField::SWW, false},
                 {"jm", LineField::JM, false},
                 {"stawka", LineField::STAWKA, true}};
    for (const auto &f : texts) {
        const QJsonValue v = o.value(QLatin1String(f.key));
        if (!v.isUndefined())
            t.setText(f.field, text(v, path(f.key), t.fieldDef(f.field).width, f.numberAllowed));
    }
    if (o.contains(u"ilosc"_qs))
        t.setNumber(LineField::ILOSC, quantity(o.value(u"ilosc"_qs), path("ilosc")));
    if (o.contains(u"cena"_qs)) {
        const int field = doc.ObliczeniaBrutto() ? LineField::CENABR : LineField::CENAN;
        prompt.messages.clear();
        if (!doc.enterPrice(field, numberText(o.value(u"cena"_qs), path("cena")), QLocale::c()))
            throw InputError{path("cena") + u": "_qs + prompt.messages.join(u' ')};
    }
    try {
        t.post();
    } catch (const std::exception &e) {
        throw InputError{where + u": "_qs + QString::fromUtf8(e.what())};
    }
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

QByteArray readInput(const QString &name)
{
    QFile file;
    bool opened;
    if (name == u"-"_qs) {
        opened = file.open(stdin, QIODevice::ReadOnly);
    } else {
        file.setFileName(name);
        opened = file.open(QIODevice::ReadOnly);
    }
    if (!opened)
        throw InputError{QStringLiteral("nie można odczytać pliku %1").arg(name)};
    QByteArray data = file.read(kMaxInput + 1);
    if (data.size() > kMaxInput)
        throw InputError{QStringLiteral("plik %1 jest za duży").arg(name)};
    return data;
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
        QJsonParseError parseError;
        const QJsonDocument json = QJsonDocument::fromJson(readInput(args.first()), &parseError);
        if (parseError.error != QJsonParseError::NoError)
            throw InputError{
                QStringLiteral("niepoprawny JSON: %1 (znak %2)").arg(parseError.errorString()).arg(parseError.offset)};
        if (!json.isObject())
            throw InputError{QStringLiteral("oczekiwany obiekt JSON")};
        const QJsonObject root = json.object();
        checkKeys(root, {u"brutto"_qs, u"fpr"_qs, u"pozycje"_qs}, {});
        if (!root.value(u"pozycje"_qs).isArray())
            throw InputError{QStringLiteral("brak listy \"pozycje\"")};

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

        const QJsonArray lines = root.value(u"pozycje"_qs).toArray();
        for (qsizetype i = 0; i < lines.size(); ++i)
            typeLine(doc, prompt, lines[i], static_cast<int>(i));

        ctx.out << result(doc, doc.NaliczajFPR() ? doc.fprCharge() : Money()) << '\n';
        return ExitOk;
    } catch (const InputError &e) {
        return fail(ctx, e.what);
    } catch (const std::exception &e) {
        return fail(ctx, QString::fromUtf8(e.what()));
    }
}
