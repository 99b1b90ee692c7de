#include "cli/jsondocument.h"

#include "app/document.h"
#include "data/memtable.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocale>

#include <cmath>

namespace json {
namespace {

constexpr qint64 kMaxInput = 64 << 20;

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

} // namespace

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

QJsonObject readObject(const QString &name)
{
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(readInput(name), &parseError);
    if (parseError.error != QJsonParseError::NoError)
        throw InputError{
            QStringLiteral("niepoprawny JSON: %1 (znak %2)").arg(parseError.errorString()).arg(parseError.offset)};
    if (!doc.isObject())
        throw InputError{QStringLiteral("oczekiwany obiekt JSON")};
    return doc.object();
}

void typeLines(Document &doc, CollectingPrompt &prompt, const QJsonObject &root)
{
    if (!root.value(u"pozycje"_qs).isArray())
        throw InputError{QStringLiteral("brak listy \"pozycje\"")};
    const QJsonArray lines = root.value(u"pozycje"_qs).toArray();
    for (qsizetype i = 0; i < lines.size(); ++i)
        typeLine(doc, prompt, lines[i], static_cast<int>(i));
}

} // namespace json
