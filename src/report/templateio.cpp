/*
 * Converts a report template between its in-memory model and indented JSON. Reader takes each
 * known key out of a copy of a JSON object, and whatever is left becomes the element's extra.
 * Writer starts from that extra and lays the known keys over it, mostly only where they differ
 * from a default-constructed element, so properties the model does not know survive a load and
 * save. Objects and controls of an unrecognised type are kept as unsupported and written back as
 * read. An unknown band type, a wrong format name or version, or a page size out of range stops
 * reading with a FormatError.
 */
#include "report/templateio.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace report {

namespace {

// Written into every template, and required exactly (case-sensitive) by readTemplate.
const QString kFormat = QStringLiteral("norvata-report");

// Reads known keys out of a JSON object; what is left over becomes the element's `extra`.
class Reader {
public:
    explicit Reader(const QJsonObject &json) : m_rest(json) {}

    // The key is removed whatever type its value has. A known key holding the wrong type is
    // therefore dropped rather than kept in rest(), and the field keeps its previous value.
    QJsonValue take(const char *key)
    {
        const QString k = QString::fromLatin1(key);
        const QJsonValue v = m_rest.value(k);
        m_rest.remove(k);
        return v;
    }
    void text(const char *key, QString &out)
    {
        if (const QJsonValue v = take(key); v.isString())
            out = v.toString();
    }
    void number(const char *key, double &out)
    {
        if (const QJsonValue v = take(key); v.isDouble())
            out = v.toDouble();
    }
    // JSON numbers are all doubles, so an integer is accepted through isDouble.
    void integer(const char *key, int &out)
    {
        if (const QJsonValue v = take(key); v.isDouble())
            out = v.toInt();
    }
    void flag(const char *key, bool &out)
    {
        if (const QJsonValue v = take(key); v.isBool())
            out = v.toBool();
    }
    // The string "none" gives an invalid QColor, meaning no colour; any other string is parsed by
    // QColor::fromString, such as the "#rrggbb" or "#aarrggbb" forms Writer::color produces.
    void color(const char *key, QColor &out)
    {
        if (const QJsonValue v = take(key); v.isString()) {
            const QColor c = QColor::fromString(v.toString());
            out = v.toString() == u"none" ? QColor() : c;
        }
    }
    // Names match regardless of case, so "Center" and "center" give the same value. A string that
    // matches no name goes back into the rest, so it is written out again through extra while
    // `out` keeps what it held. A value that is not a string is dropped.
    template <typename E> void choice(const char *key, E &out, std::initializer_list<std::pair<const char *, E>> names)
    {
        const QJsonValue v = take(key);
        if (!v.isString())
            return;
        for (const auto &[name, value] : names)
            if (v.toString().compare(QLatin1String(name), Qt::CaseInsensitive) == 0) {
                out = value;
                return;
            }
        m_rest.insert(QString::fromLatin1(key), v); // an unknown choice is kept, the default used
    }
    // Holds only what no earlier call took, so it must be read after every known key has been
    // taken.
    QJsonObject rest() const { return m_rest; }

private:
    QJsonObject m_rest;
};

// Writes a key only when it differs from the default, over the element's extra properties.
class Writer {
public:
    // Starting from extra writes back keys the model does not know; a known key set later replaces
    // an extra entry of the same name.
    explicit Writer(const QJsonObject &extra) : m_json(extra) {}
    void set(const char *key, const QJsonValue &v) { m_json.insert(QString::fromLatin1(key), v); }
    void text(const char *key, const QString &v, const QString &def = {})
    {
        if (v != def)
            set(key, v);
    }
    void number(const char *key, double v, double def)
    {
        if (v != def)
            set(key, v);
    }
    void flag(const char *key, bool v, bool def)
    {
        if (v != def)
            set(key, v);
    }
    // A colour differing from the default is written as "none" when invalid, as #rrggbb when fully
    // opaque, and otherwise as #aarrggbb so the alpha survives; Reader::color reads all three
    // back.
    void color(const char *key, const QColor &c, const QColor &def)
    {
        if (c == def)
            return;
        if (!c.isValid())
            set(key, QStringLiteral("none"));
        else
            set(key, c.alpha() == 255 ? c.name(QColor::HexRgb) : c.name(QColor::HexArgb));
    }
    QJsonObject json() const { return m_json; }

private:
    QJsonObject m_json;
};

// Stored as [x, y, width, height].
QJsonArray rectToJson(const QRectF &r) { return {r.x(), r.y(), r.width(), r.height()}; }
QRectF rectFromJson(const QJsonValue &v)
{
    const QJsonArray a = v.toArray();
    // An array that does not hold exactly four entries gives a null rectangle; a non-numeric entry
    // reads as 0.
    if (a.size() != 4)
        return {};
    return QRectF(a[0].toDouble(), a[1].toDouble(), a[2].toDouble(), a[3].toDouble());
}

// Only fields that differ from a default Font are written, so a default font gives an empty
// object.
QJsonObject fontToJson(const Font &f)
{
    Writer w({});
    const Font def;
    w.text("family", f.family, def.family);
    w.number("size", f.size, def.size);
    w.flag("bold", f.bold, false);
    w.flag("italic", f.italic, false);
    w.flag("underline", f.underline, false);
    w.flag("strikeOut", f.strikeOut, false);
    return w.json();
}

Font fontFromJson(const QJsonObject &json)
{
    Font f;
    Reader r(json);
    r.text("family", f.family);
    r.number("size", f.size);
    r.flag("bold", f.bold);
    r.flag("italic", f.italic);
    r.flag("underline", f.underline);
    r.flag("strikeOut", f.strikeOut);
    return f;
}

// Sides become letters in the fixed order l, t, r, b; for example, left plus bottom gives "lb".
// The reader only looks for each letter, so their order does not matter.
QString frameSides(const Frame &f)
{
    QString s;
    if (f.left)
        s += u'l';
    if (f.top)
        s += u't';
    if (f.right)
        s += u'r';
    if (f.bottom)
        s += u'b';
    return s;
}

// Type names as the file spells them, matched regardless of case; "qrCode" maps to
// ObjectKind::Barcode.
constexpr std::initializer_list<std::pair<const char *, ObjectKind>> kKinds = {
    {"text", ObjectKind::Text},         {"line", ObjectKind::Line},       {"shape", ObjectKind::Shape},
    {"picture", ObjectKind::Picture},   {"richText", ObjectKind::RichText}, {"qrCode", ObjectKind::Barcode}};

} // namespace

QJsonObject objectToJson(const Object &o)
{
    Writer w(o.extra);
    const Object def;
    // An unsupported object writes back the type string it was read with, so the file keeps it.
    w.set("type", o.kind == ObjectKind::Unsupported ? o.sourceKind : kindName(o.kind));
    w.text("name", o.name);
    w.set("rect", rectToJson(o.rect));
    // All other data of an unsupported object sits in extra, which the Writer already holds.
    if (o.kind == ObjectKind::Unsupported)
        return w.json();
    w.text("text", o.text);
    w.text("visibleIf", o.visibleIf);
    switch (o.kind) {
    case ObjectKind::Text:
    case ObjectKind::RichText:
    case ObjectKind::Barcode:
        w.text("format", o.format);
        if (!(o.font == def.font))
            w.set("font", fontToJson(o.font));
        w.color("color", o.color, def.color);
        w.color("fill", o.fill, def.fill);
        // A non-default horizontal alignment is spelled "center" when centred and "right"
        // otherwise; valign below works the same way with "bottom".
        if (o.halign != def.halign)
            w.set("align", o.halign == HAlign::Center ? QStringLiteral("center") : QStringLiteral("right"));
        if (o.valign != def.valign)
            w.set("valign", o.valign == VAlign::Center ? QStringLiteral("center") : QStringLiteral("bottom"));
        w.flag("wordWrap", o.wordWrap, def.wordWrap);
        w.flag("stretch", o.stretch, def.stretch);
        w.flag("hideZeros", o.hideZeros, def.hideZeros);
        w.number("padding", o.padding, def.padding);
        w.number("cellWidth", o.cellWidth, def.cellWidth);
        // A frame's width and colour are kept even with no side drawn, so a side switched on later uses them.
        if (!(o.frame == def.frame)) {
            Writer f({});
            // Sides are always written once the frame differs from the default, even as an empty
            // string when no side is drawn.
            f.set("sides", frameSides(o.frame));
            f.number("width", o.frame.width, def.frame.width);
            f.color("color", o.frame.color, def.frame.color);
            w.set("frame", f.json());
        }
        w.text("errorLevel", o.errorLevel, def.errorLevel);
        break;
    case ObjectKind::Line:
    case ObjectKind::Shape:
        w.number("lineWidth", o.lineWidth, def.lineWidth);
        if (o.lineStyle != def.lineStyle)
            w.set("lineStyle", o.lineStyle == LineStyle::Dash ? QStringLiteral("dash") : QStringLiteral("dot"));
        w.color("color", o.color, def.color);
        w.color("fill", o.fill, def.fill);
        if (o.kind == ObjectKind::Shape) {
            // The names are indexed by the enum's ordinal, so they must stay in ShapeKind's order;
            // they use the same spellings as the reader's list.
            static const char *const shapes[] = {"rectangle", "roundRect", "ellipse", "triangle", "diamond"};
            w.set("shape", QString::fromLatin1(shapes[static_cast<int>(o.shape)]));
            w.number("radius", o.radius, def.radius);
        }
        break;
    case ObjectKind::Picture:
        w.text("file", o.file);
        // The raw image bytes are stored as a base64 ASCII string.
        if (!o.image.isEmpty())
            w.set("image", QString::fromLatin1(o.image.toBase64()));
        w.flag("keepAspect", o.keepAspect, def.keepAspect);
        break;
    case ObjectKind::Unsupported:
        break;
    }
    return w.json();
}

Object objectFromJson(const QJsonObject &json)
{
    Object o;
    Reader r(json);
    const QString type = r.take("type").toString();
    o.kind = ObjectKind::Unsupported;
    for (const auto &[name, kind] : kKinds)
        if (type.compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
            o.kind = kind;
    if (o.kind == ObjectKind::Unsupported)
        o.sourceKind = type.isEmpty() ? QStringLiteral("unknown") : type;
    r.text("name", o.name);
    // The rectangle is read before the unsupported branch, so even an object that cannot be drawn
    // keeps its place and size.
    o.rect = rectFromJson(r.take("rect"));
    if (o.kind == ObjectKind::Unsupported) {
        // Everything of an object we cannot draw is kept as it stood.
        o.extra = r.rest();
        return o;
    }
    // Every known key is read whatever the kind, so a key such as "lineWidth" on a text object
    // ends up in its field and not in extra; objectToJson writes only the keys of the object's own
    // kind.
    r.text("text", o.text);
    r.text("visibleIf", o.visibleIf);
    r.text("format", o.format);
    // A "font" that is not an object is taken and ignored, leaving the default font.
    if (const QJsonValue f = r.take("font"); f.isObject())
        o.font = fontFromJson(f.toObject());
    r.color("color", o.color);
    r.color("fill", o.fill);
    r.choice("align", o.halign, {{"left", HAlign::Left}, {"center", HAlign::Center}, {"right", HAlign::Right}});
    r.choice("valign", o.valign, {{"top", VAlign::Top}, {"center", VAlign::Center}, {"bottom", VAlign::Bottom}});
    r.flag("wordWrap", o.wordWrap);
    r.flag("stretch", o.stretch);
    r.flag("hideZeros", o.hideZeros);
    r.number("padding", o.padding);
    r.number("cellWidth", o.cellWidth);
    // Each side is drawn only when its letter appears in "sides", so a frame without "sides" draws
    // nothing; width and colour keep their defaults when absent.
    if (const QJsonValue f = r.take("frame"); f.isObject()) {
        Reader fr(f.toObject());
        const QString sides = fr.take("sides").toString();
        o.frame.left = sides.contains(u'l');
        o.frame.top = sides.contains(u't');
        o.frame.right = sides.contains(u'r');
        o.frame.bottom = sides.contains(u'b');
        fr.number("width", o.frame.width);
        fr.color("color", o.frame.color);
    }
    r.text("errorLevel", o.errorLevel);
    r.number("lineWidth", o.lineWidth);
    r.choice("lineStyle", o.lineStyle, {{"solid", LineStyle::Solid}, {"dash", LineStyle::Dash}, {"dot", LineStyle::Dot}});
    r.choice("shape", o.shape,
             {{"rectangle", ShapeKind::Rectangle},
              {"roundRect", ShapeKind::RoundRect},
              {"ellipse", ShapeKind::Ellipse},
              {"triangle", ShapeKind::Triangle},
              {"diamond", ShapeKind::Diamond}});
    r.number("radius", o.radius);
    r.text("file", o.file);
    if (const QJsonValue v = r.take("image"); v.isString())
        o.image = QByteArray::fromBase64(v.toString().toLatin1());
    r.flag("keepAspect", o.keepAspect);
    // Whatever no read above took is stored as extra, so objectToJson writes it back.
    o.extra = r.rest();
    return o;
}

namespace {

constexpr std::initializer_list<std::pair<const char *, BandType>> kBandTypes = {
    {"reportTitle", BandType::ReportTitle},   {"reportSummary", BandType::ReportSummary},
    {"pageHeader", BandType::PageHeader},     {"pageFooter", BandType::PageFooter},
    {"columnHeader", BandType::ColumnHeader}, {"columnFooter", BandType::ColumnFooter},
    {"masterHeader", BandType::MasterHeader}, {"masterData", BandType::MasterData},
    {"masterFooter", BandType::MasterFooter}, {"detailHeader", BandType::DetailHeader},
    {"detailData", BandType::DetailData},     {"detailFooter", BandType::DetailFooter},
    {"groupHeader", BandType::GroupHeader},   {"groupFooter", BandType::GroupFooter},
    {"child", BandType::Child}};

constexpr std::initializer_list<std::pair<const char *, ControlKind>> kControlKinds = {
    {"label", ControlKind::Label},       {"edit", ControlKind::Edit},         {"memo", ControlKind::Memo},
    {"checkBox", ControlKind::CheckBox}, {"comboBox", ControlKind::ComboBox}, {"dateEdit", ControlKind::DateEdit},
    {"button", ControlKind::Button},     {"currEdit", ControlKind::CurrEdit}};

// Height and the objects array are always written, even when zero or empty; the other fields are
// written only when they are not at their defaults.
QJsonObject bandToJson(const Band &b)
{
    Writer w(b.extra);
    const Band def;
    w.set("type", bandTypeName(b.type));
    w.text("name", b.name);
    w.set("height", b.height);
    w.text("dataset", b.dataset);
    w.number("count", b.count, def.count);
    w.text("dataBand", b.dataBand);
    w.text("condition", b.condition);
    w.text("filter", b.filter);
    w.text("visibleIf", b.visibleIf);
    w.text("child", b.child);
    w.flag("stretch", b.stretch, def.stretch);
    w.flag("pageBreakAfter", b.pageBreakAfter, def.pageBreakAfter);
    w.flag("printOnFirstPage", b.printOnFirstPage, def.printOnFirstPage);
    w.flag("printOnLastPage", b.printOnLastPage, def.printOnLastPage);
    w.flag("repeatOnEveryPage", b.repeatOnEveryPage, def.repeatOnEveryPage);
    w.flag("printIfEmpty", b.printIfEmpty, def.printIfEmpty);
    QJsonArray objects;
    for (const Object &o : b.objects)
        objects.append(objectToJson(o));
    w.set("objects", objects);
    return w.json();
}

Band bandFromJson(const QJsonObject &json)
{
    Band b;
    Reader r(json);
    // The type is matched regardless of case. Unlike objects and controls, a band of unknown type
    // is not kept: the whole read fails with a FormatError naming the type.
    const QJsonValue type = r.take("type");
    bool known = false;
    for (const auto &[name, t] : kBandTypes)
        if (type.toString().compare(QLatin1String(name), Qt::CaseInsensitive) == 0) {
            b.type = t;
            known = true;
        }
    if (!known)
        throw FormatError(QStringLiteral("Nieznany rodzaj pasma „%1”").arg(type.toString()));
    r.text("name", b.name);
    r.number("height", b.height);
    r.text("dataset", b.dataset);
    r.integer("count", b.count);
    r.text("dataBand", b.dataBand);
    r.text("condition", b.condition);
    r.text("filter", b.filter);
    r.text("visibleIf", b.visibleIf);
    r.text("child", b.child);
    r.flag("stretch", b.stretch);
    r.flag("pageBreakAfter", b.pageBreakAfter);
    r.flag("printOnFirstPage", b.printOnFirstPage);
    r.flag("printOnLastPage", b.printOnLastPage);
    r.flag("repeatOnEveryPage", b.repeatOnEveryPage);
    r.flag("printIfEmpty", b.printIfEmpty);
    // An array entry that is not an object becomes an empty object, which objectFromJson turns
    // into an unsupported object of type "unknown".
    for (const QJsonValue &o : r.take("objects").toArray())
        b.objects.push_back(objectFromJson(o.toObject()));
    b.extra = r.rest();
    return b;
}

// The amount edit's properties are matched in upper case, whatever the file's spelling.
QJsonValue takeUpper(QJsonObject &json, const char *upper)
{
    // Each key is compared in upper case with `upper`, so "Value", "value" and "VALUE" all match.
    // Only the first match in the object's key order is removed and returned; another spelling
    // stays in json and so in extra. No match gives an undefined value.
    for (auto it = json.begin(); it != json.end(); ++it)
        if (it.key().toUpper() == QLatin1String(upper)) {
            const QJsonValue v = it.value();
            json.erase(it);
            return v;
        }
    return {};
}

} // namespace

QJsonObject controlToJson(const DialogControl &c)
{
    Writer w(c.extra);
    const DialogControl def;
    // An unsupported control writes back the file's own type string.
    w.set("type", c.kind == ControlKind::Unsupported ? c.sourceKind : controlKindName(c.kind));
    w.text("name", c.name);
    w.set("rect", rectToJson(c.rect));
    w.text("text", c.text);
    if (!c.items.isEmpty())
        w.set("items", QJsonArray::fromStringList(c.items));
    w.flag("checked", c.checked, def.checked);
    // The amount edit keeps its two properties under the names templates use for them.
    if (c.kind == ControlKind::CurrEdit) {
        // Unlike other fields, these two are written even at their defaults.
        w.set("Value", c.value);
        w.set("ReadOnly", c.readOnly);
    } else {
        w.flag("readOnly", c.readOnly, def.readOnly);
    }
    // Written in ISO form (yyyy-MM-dd) only when valid; an unset date leaves no key.
    if (c.date.isValid())
        w.set("date", c.date.toString(Qt::ISODate));
    // Ok is spelled "ok", and any other value apart from None is spelled "cancel".
    if (c.modalResult != ModalResult::None)
        w.set("modalResult", c.modalResult == ModalResult::Ok ? QStringLiteral("ok") : QStringLiteral("cancel"));
    return w.json();
}

// The JSON is taken by value because takeUpper removes the amount edit's keys from it before the
// Reader copies the rest.
DialogControl controlFromJson(QJsonObject json)
{
    DialogControl c;
    const QString type = json.take(QStringLiteral("type")).toString();
    c.kind = ControlKind::Unsupported;
    for (const auto &[name, k] : kControlKinds)
        if (type.compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
            c.kind = k;
    // An unrecognised kind keeps the file's type string, which is empty when the file gave none;
    // objects use "unknown" in that case instead.
    if (c.kind == ControlKind::Unsupported)
        c.sourceKind = type;
    // For an amount edit, Value and ReadOnly are taken first in any letter case, and a missing one
    // reads as 0 or false. Because "readOnly" also matches READONLY, the r.flag("readOnly") call
    // below finds nothing for this kind.
    if (c.kind == ControlKind::CurrEdit) {
        c.value = takeUpper(json, "VALUE").toDouble();
        c.readOnly = takeUpper(json, "READONLY").toBool();
    }
    Reader r(json);
    r.text("name", c.name);
    c.rect = rectFromJson(r.take("rect"));
    r.text("text", c.text);
    // An entry that is not a string becomes an empty item.
    for (const QJsonValue &i : r.take("items").toArray())
        c.items << i.toString();
    r.flag("checked", c.checked);
    r.flag("readOnly", c.readOnly);
    if (const QJsonValue d = r.take("date"); d.isString())
        c.date = QDate::fromString(d.toString(), Qt::ISODate);
    r.choice("modalResult", c.modalResult, {{"ok", ModalResult::Ok}, {"cancel", ModalResult::Cancel}});
    c.extra = r.rest();
    return c;
}

// The format name and version are set after extra is loaded, so they always reflect this build.
// Page width, height and margins ([left, top, right, bottom]) are always written.
QByteArray writeTemplate(const Template &t)
{
    Writer w(t.extra);
    w.set("format", kFormat);
    w.set("version", Template::FormatVersion);
    w.text("name", t.name);
    QJsonArray pages;
    for (const Page &p : t.pages) {
        Writer pw(p.extra);
        pw.text("name", p.name);
        pw.set("width", p.width);
        pw.set("height", p.height);
        pw.set("margins", QJsonArray{p.margins.left(), p.margins.top(), p.margins.right(), p.margins.bottom()});
        QJsonArray bands;
        for (const Band &b : p.bands)
            bands.append(bandToJson(b));
        pw.set("bands", bands);
        pages.append(pw.json());
    }
    w.set("pages", pages);
    // Dialogs and variables are written only when present, so a template without them has neither
    // key.
    if (!t.dialogs.empty()) {
        QJsonArray dialogs;
        for (const DialogPage &d : t.dialogs) {
            Writer dw(d.extra);
            dw.text("name", d.name);
            dw.text("caption", d.caption);
            dw.set("width", d.width);
            dw.set("height", d.height);
            QJsonArray controls;
            for (const DialogControl &c : d.controls)
                controls.append(controlToJson(c));
            dw.set("controls", controls);
            dialogs.append(dw.json());
        }
        w.set("dialogs", dialogs);
    }
    if (!t.variables.empty()) {
        QJsonArray vars;
        // Each variable is stored as just its name and expression; no other key of a variable is
        // kept.
        for (const Variable &v : t.variables)
            vars.append(QJsonObject{{QStringLiteral("name"), v.name}, {QStringLiteral("expression"), v.expression}});
        w.set("variables", vars);
    }
    return QJsonDocument(w.json()).toJson(QJsonDocument::Indented);
}

Template readTemplate(const QByteArray &bytes)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    // Malformed JSON, or a top level that is not an object, fails with a FormatError that carries
    // Qt's parse error text.
    if (doc.isNull() || !doc.isObject())
        throw FormatError(QStringLiteral("To nie jest plik wzorca wydruku (%1)").arg(error.errorString()));
    Reader r(doc.object());
    if (r.take("format").toString() != kFormat)
        throw FormatError(QStringLiteral("To nie jest plik wzorca wydruku"));
    // A missing or non-numeric version reads as 0 and is rejected, as is any version above
    // Template::FormatVersion.
    const int version = r.take("version").toInt(0);
    if (version < 1 || version > Template::FormatVersion)
        throw FormatError(QStringLiteral("Nieobsługiwana wersja wzorca wydruku: %1").arg(version));
    Template t;
    r.text("name", t.name);
    for (const QJsonValue &pv : r.take("pages").toArray()) {
        Page p;
        Reader pr(pv.toObject());
        pr.text("name", p.name);
        pr.number("width", p.width);
        pr.number("height", p.height);
        // Margins are replaced only when given as exactly four entries; otherwise the page keeps
        // its default margins.
        if (const QJsonArray m = pr.take("margins").toArray(); m.size() == 4)
            p.margins = QMarginsF(m[0].toDouble(), m[1].toDouble(), m[2].toDouble(), m[3].toDouble());
        // The size is checked before any band is read: a page at or below 0, or above 5000 mm, in
        // either direction stops the read.
        if (p.width <= 0 || p.height <= 0 || p.width > 5000 || p.height > 5000)
            throw FormatError(QStringLiteral("Błędny rozmiar strony %1 x %2 mm").arg(p.width).arg(p.height));
        for (const QJsonValue &b : pr.take("bands").toArray())
            p.bands.push_back(bandFromJson(b.toObject()));
        p.extra = pr.rest();
        t.pages.push_back(std::move(p));
    }
    for (const QJsonValue &dv : r.take("dialogs").toArray()) {
        DialogPage d;
        Reader dr(dv.toObject());
        dr.text("name", d.name);
        dr.text("caption", d.caption);
        dr.number("width", d.width);
        dr.number("height", d.height);
        for (const QJsonValue &c : dr.take("controls").toArray())
            d.controls.push_back(controlFromJson(c.toObject()));
        d.extra = dr.rest();
        t.dialogs.push_back(std::move(d));
    }
    // An entry that is not an object gives a variable with an empty name and expression.
    for (const QJsonValue &v : r.take("variables").toArray())
        t.variables.push_back({v[QStringLiteral("name")].toString(), v[QStringLiteral("expression")].toString()});
    t.extra = r.rest();
    return t;
}

Template loadTemplateFile(const QString &path) { return readTemplate(readWholeFile(path)); }

// The result, and any message in `error`, come from writeWholeFile.
bool saveTemplateFile(const Template &t, const QString &path, QString *error)
{
    return writeWholeFile(path, writeTemplate(t), error);
}

} // namespace report
