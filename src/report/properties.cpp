/*
 * Describes the editable properties of report objects, bands, pages, dialog controls, dialog pages
 * and the template, and lets callers list, read and validate writes to them by string key. Each
 * element type gets a static table of Prop entries, built once on first use; each entry pairs a
 * PropertyInfo with a getter, a validating setter and an optional predicate that limits it to some
 * element kinds. Small factories build the common entry shapes (text, number, integer, flag,
 * color, choice, rect side), and when() attaches the predicate. The public propertiesOf, property
 * and setProperty overloads all pass their table to one of three shared helpers, listOf, getOf and
 * setOf. Setters report failure through an optional error string and, for pages, leave the element
 * unchanged when a check fails.
 */
#include "report/properties.h"

#include <QDate>
#include <QImage>
#include <cmath>
#include <functional>

namespace report {

namespace {

// The largest length anywhere in a template, as the file reader accepts for pages.
constexpr double kMaxLength = 5000;

// One editable property of an element of type T: its description, how to read it as a QVariant,
// how to validate and write it, and which elements have it.
template <typename T> struct Prop {
    // Key, caption, editor type and, for choices, the stored names with their display captions.
    PropertyInfo info;
    // Reads the current value; never fails.
    std::function<QVariant(const T &)> get;
    // Converts and checks the value, writes it only when every check passes, and otherwise returns
    // false with a message in the optional error string.
    std::function<bool(T &, const QVariant &, QString *)> set;
    // Checked before listing, reading or writing, so an element that fails it behaves as if the
    // key did not exist.
    std::function<bool(const T &)> applies; // empty: every element has it
};

// Lets each setter report and return in one statement; a null error pointer just drops the
// message.
bool fail(QString *error, const QString &message)
{
    if (error)
        *error = message;
    return false;
}

// Numbers come as numbers or as typed text with a decimal comma or point.
bool toNumber(const QVariant &v, double &out)
{
    // ok stays false for invalid or unconvertible variants, so those are rejected without touching
    // out on the non-string path.
    bool ok = false;
    // Typed text is normalised before parsing: "1 234,5" loses its space and its comma becomes a
    // point, giving "1234.5" and then 1234.5.
    if (v.typeId() == QMetaType::QString) {
        QString s = v.toString().trimmed();
        s.remove(u' ');
        // U+00A0 is the no-break space some locales use as a thousands separator.
        s.remove(QChar(0x00A0));
        s.replace(u',', u'.');
        out = s.toDouble(&ok);
    } else if (v.canConvert<double>() && v.isValid()) {
        // Non-string variants such as int or double convert directly.
        out = v.toDouble(&ok);
    }
    // Infinity and NaN are rejected even when parsing succeeded, so no range check later sees
    // them.
    return ok && std::isfinite(out);
}

// Formats range limits for messages with up to ten significant digits, so 5000 prints as "5000"
// rather than "5000.00".
QString numberText(double v)
{
    return QString::number(v, 'g', 10);
}

// Builds a PropertyInfo; the key is Latin-1 and the caption UTF-8 because captions hold Polish
// letters.
PropertyInfo info(const char *key, const char *caption, PropertyType type, QStringList choices = {},
                  QStringList captions = {})
{
    return {QString::fromLatin1(key), QString::fromUtf8(caption), type, std::move(choices), std::move(captions)};
}

// Accessors are generic lambdas returning a reference to the field, usable on const and non-const elements.
template <typename T, typename R> Prop<T> text(const char *key, const char *caption, PropertyType type, R ref)
{
    // Text setters accept any variant through toString and never fail, so any value can be
    // written.
    return {info(key, caption, type),
            [ref](const T &e) { return QVariant(ref(e)); },
            [ref](T &e, const QVariant &v, QString *) {
                ref(e) = v.toString();
                return true;
            },
            {}};
}

template <typename T, typename R> Prop<T> number(const char *key, const char *caption, double min, double max, R ref)
{
    return {info(key, caption, PropertyType::Number),
            [ref](const T &e) { return QVariant(double(ref(e))); },
            [ref, min, max](T &e, const QVariant &v, QString *error) {
                double d = 0;
                if (!toNumber(v, d))
                    return fail(error, QStringLiteral("Wartość musi być liczbą."));
                if (d < min || d > max)
                    return fail(
                        error,
                        QStringLiteral("Wartość musi leżeć między %1 a %2.").arg(numberText(min), numberText(max)));
                // The field is assigned only after both checks pass, so a rejected value leaves
                // the element unchanged.
                ref(e) = d;
                return true;
            },
            {}};
}

template <typename T, typename R> Prop<T> integer(const char *key, const char *caption, int min, int max, R ref)
{
    return {info(key, caption, PropertyType::Integer),
            [ref](const T &e) { return QVariant(int(ref(e))); },
            [ref, min, max](T &e, const QVariant &v, QString *error) {
                double d = 0;
                // Accepts only whole numbers, even as text: "3" and "3,0" pass, while "2,5" fails
                // because 2.5 differs from its floor.
                if (!toNumber(v, d) || d != std::floor(d))
                    return fail(error, QStringLiteral("Wartość musi być liczbą całkowitą."));
                // Range is checked on the double before the cast, so the cast below always
                // receives a value that fits within the given int limits.
                if (d < min || d > max)
                    return fail(error, QStringLiteral("Wartość musi leżeć między %1 a %2.").arg(min).arg(max));
                ref(e) = static_cast<int>(d);
                return true;
            },
            {}};
}

template <typename T, typename R> Prop<T> flag(const char *key, const char *caption, R ref)
{
    return {info(key, caption, PropertyType::Flag),
            [ref](const T &e) { return QVariant(bool(ref(e))); },
            [ref](T &e, const QVariant &v, QString *error) {
                // Accepts a real bool or anything Qt can convert to bool; the value then goes
                // through QVariant::toBool.
                if (v.typeId() != QMetaType::Bool && !v.canConvert<bool>())
                    return fail(error, QStringLiteral("Wartość musi być tak albo nie."));
                ref(e) = v.toBool();
                return true;
            },
            {}};
}

template <typename T, typename R> Prop<T> color(const char *key, const char *caption, R ref)
{
    return {info(key, caption, PropertyType::Color),
            [ref](const T &e) { return QVariant(ref(e)); },
            [ref](T &e, const QVariant &v, QString *error) {
                QColor c;
                // A QColor variant is used as is; anything else is treated as text.
                if (v.typeId() == QMetaType::QColor) {
                    c = v.value<QColor>();
                } else {
                    const QString s = v.toString().trimmed();
                    // Empty text, "none" or "brak" (any case) leave c as a default, invalid
                    // QColor, which is stored to mean no color.
                    if (!s.isEmpty() && s.compare(u"none", Qt::CaseInsensitive) != 0 &&
                        s.compare(u"brak", Qt::CaseInsensitive) != 0) {
                        // Other text goes to QColor::fromString, so names such as "red" and forms
                        // such as "#ff0000" are accepted, and unknown text fails.
                        c = QColor::fromString(s);
                        if (!c.isValid())
                            return fail(error, QStringLiteral("Nieznany kolor „%1”.").arg(s));
                    }
                }
                ref(e) = c;
                return true;
            },
            {}};
}

// A choice between enumerated values, stored in the file by the names in `names`.
template <typename T, typename E, typename R>
Prop<T> choice(const char *key, const char *caption, std::initializer_list<std::pair<const char *, E>> values,
               QStringList captions, R ref)
{
    // Builds the name/value table and the list of stored names in the same order, so names and
    // captions line up with the values by position.
    std::vector<std::pair<QString, E>> table;
    QStringList names;
    for (const auto &[name, value] : values) {
        table.emplace_back(QString::fromLatin1(name), value);
        names << QString::fromLatin1(name);
    }
    return {info(key, caption, PropertyType::Choice, names, captions),
            [ref, table](const T &e) {
                for (const auto &[name, value] : table)
                    if (value == ref(e))
                        return QVariant(name);
                return QVariant();
            },
            [ref, table](T &e, const QVariant &v, QString *error) {
                // Matching ignores case, so "CENTER" sets the same value as "center"; the getter
                // always returns the name as spelled in the table.
                for (const auto &[name, value] : table)
                    if (name.compare(v.toString(), Qt::CaseInsensitive) == 0) {
                        ref(e) = value;
                        return true;
                    }
                return fail(error, QStringLiteral("Nieznana wartość „%1”.").arg(v.toString()));
            },
            {}};
}

// Takes the entry by value and returns a copy limited to elements for which applies is true,
// replacing any earlier predicate.
template <typename T> Prop<T> when(Prop<T> p, std::function<bool(const T &)> applies)
{
    p.applies = std::move(applies);
    return p;
}

// The rect's four numbers; lines may run right-to-left or upwards, everything else has a positive size.
template <typename T>
void addRect(std::vector<Prop<T>> &props, const char *unit, std::function<bool(const T &)> signedSize)
{
    // Captions carry the unit in brackets, for example the millimetres for report objects and
    // pixels for dialog controls.
    const QByteArray x = QByteArray("Lewo (") + unit + ")", y = QByteArray("Góra (") + unit + ")",
                     w = QByteArray("Szerokość (") + unit + ")", h = QByteArray("Wysokość (") + unit + ")";
    // which selects the side: 0 left, 1 top, 2 width, 3 height.
    auto side = [signedSize](const char *key, const QByteArray &caption, int which) {
        Prop<T> p;
        p.info = {QString::fromLatin1(key), QString::fromUtf8(caption), PropertyType::Number, {}, {}};
        p.get = [which](const T &e) {
            const QRectF &r = e.rect;
            // Reads all four numbers and picks one by index, keeping getter and setter on the same
            // numbering.
            const double v[] = {r.x(), r.y(), r.width(), r.height()};
            return QVariant(v[which]);
        };
        p.set = [which, signedSize](T &e, const QVariant &value, QString *error) {
            double d = 0;
            if (!toNumber(value, d))
                return fail(error, QStringLiteral("Wartość musi być liczbą."));
            // Left and top may go down to -kMaxLength; width and height may too only when
            // signedSize exists and returns true for this element, otherwise they start at 0. A
            // Line may take width -20, while a Shape given -20 is rejected.
            const double min = which >= 2 && !(signedSize && signedSize(e)) ? 0 : -kMaxLength;
            if (d < min || d > kMaxLength)
                return fail(
                    error,
                    QStringLiteral("Wartość musi leżeć między %1 a %2.").arg(numberText(min), numberText(kMaxLength)));
            QRectF &r = e.rect;
            // moveLeft and moveTop keep the size, and setWidth and setHeight keep the top-left
            // corner, so each key changes only its own number.
            if (which == 0)
                r.moveLeft(d);
            else if (which == 1)
                r.moveTop(d);
            else if (which == 2)
                r.setWidth(d);
            else
                r.setHeight(d);
            return true;
        };
        return p;
    };
    props.push_back(side("left", x, 0));
    props.push_back(side("top", y, 1));
    props.push_back(side("width", w, 2));
    props.push_back(side("height", h, 3));
}

// Plain text alone is aligned, wrapped and boxed by character.
bool isTextLike(const Object &o)
{
    // Alignment, word wrap and character cells apply only to this kind, not to rich text.
    return o.kind == ObjectKind::Text;
}
// Font and the stretch and padding settings apply to plain and rich text.
bool hasFont(const Object &o)
{
    return o.kind == ObjectKind::Text || o.kind == ObjectKind::RichText;
}
// Every kind with [expressions] in its text shows their values by the display pattern and may hide zeros.
bool hasText(const Object &o)
{
    return o.kind == ObjectKind::Text || o.kind == ObjectKind::RichText || o.kind == ObjectKind::Barcode;
}
// Frames are offered exactly where fonts are.
bool hasFrame(const Object &o)
{
    return hasFont(o);
}
// Lines and shapes have a line width and line style.
bool isOutline(const Object &o)
{
    return o.kind == ObjectKind::Line || o.kind == ObjectKind::Shape;
}
// Pictures and rich text get no color entry; the color entry also excludes Unsupported below.
bool hasColor(const Object &o)
{
    return o.kind != ObjectKind::Picture && o.kind != ObjectKind::RichText;
}
// Fill applies to both text kinds and to shapes.
bool hasFill(const Object &o)
{
    return hasFont(o) || o.kind == ObjectKind::Shape;
}

// The table is built once on first call and then shared; the order of push_back calls is the order
// in which propertiesOf lists the properties.
const std::vector<Prop<Object>> &objectProps()
{
    using O = Object;
    static const std::vector<Prop<O>> props = [] {
        std::vector<Prop<O>> p;
        // Limits the visibility expression to kinds the program handles.
        auto known = [](const O &o) { return o.kind != ObjectKind::Unsupported; };
        p.push_back(text<O>(
            "name", "Nazwa", PropertyType::Text, [](auto &o) -> auto & { return o.name; }));
        // Only lines may have a negative width or height, so they can run right-to-left or
        // upwards.
        addRect<O>(p, "mm", [](const O &o) { return o.kind == ObjectKind::Line; });
        p.push_back(when<O>(text<O>(
                                "text", "Tekst", PropertyType::Multiline, [](auto &o) -> auto & { return o.text; }),
                            hasText));
        p.push_back(when<O>(
            text<O>(
                "format", "Format wyświetlania", PropertyType::Text, [](auto &o) -> auto & { return o.format; }),
            hasText));
        p.push_back(when<O>(
            text<O>(
                "font.family", "Czcionka", PropertyType::FontFamily, [](auto &o) -> auto & { return o.font.family; }),
            hasFont));
        p.push_back(
            when<O>(number<O>(
                        "font.size", "Rozmiar czcionki (pkt)", 1, 500, [](auto &o) -> auto & { return o.font.size; }),
                    hasFont));
        p.push_back(when<O>(flag<O>(
                                "font.bold", "Pogrubienie", [](auto &o) -> auto & { return o.font.bold; }),
                            hasFont));
        p.push_back(when<O>(flag<O>(
                                "font.italic", "Kursywa", [](auto &o) -> auto & { return o.font.italic; }),
                            hasFont));
        p.push_back(when<O>(flag<O>(
                                "font.underline", "Podkreślenie", [](auto &o) -> auto & { return o.font.underline; }),
                            hasFont));
        p.push_back(when<O>(flag<O>(
                                "font.strikeOut", "Przekreślenie", [](auto &o) -> auto & { return o.font.strikeOut; }),
                            hasFont));
        p.push_back(when<O>(color<O>(
                                "color", "Kolor", [](auto &o) -> auto & { return o.color; }),
                            [](const O &o) { return hasColor(o) && o.kind != ObjectKind::Unsupported; }));
        p.push_back(when<O>(color<O>(
                                "fill", "Wypełnienie", [](auto &o) -> auto & { return o.fill; }),
                            hasFill));
        p.push_back(when<O>(choice<O, HAlign>(
                                "align", "Wyrównanie w poziomie",
                                {{"left", HAlign::Left}, {"center", HAlign::Center}, {"right", HAlign::Right}},
                                {QStringLiteral("do lewej"), QStringLiteral("do środka"), QStringLiteral("do prawej")},
                                [](auto &o) -> auto & { return o.halign; }),
                            isTextLike));
        p.push_back(when<O>(choice<O, VAlign>(
                                "valign", "Wyrównanie w pionie",
                                {{"top", VAlign::Top}, {"center", VAlign::Center}, {"bottom", VAlign::Bottom}},
                                {QStringLiteral("do góry"), QStringLiteral("do środka"), QStringLiteral("do dołu")},
                                [](auto &o) -> auto & { return o.valign; }),
                            isTextLike));
        p.push_back(when<O>(flag<O>(
                                "wordWrap", "Zawijanie wierszy", [](auto &o) -> auto & { return o.wordWrap; }),
                            isTextLike));
        p.push_back(when<O>(flag<O>(
                                "stretch", "Rozciąganie w dół", [](auto &o) -> auto & { return o.stretch; }),
                            hasFont));
        p.push_back(when<O>(flag<O>(
                                "hideZeros", "Ukrywanie zer", [](auto &o) -> auto & { return o.hideZeros; }),
                            hasText));
        p.push_back(when<O>(number<O>(
                                "padding", "Odstęp od ramki (mm)", 0, 100, [](auto &o) -> auto & { return o.padding; }),
                            hasFont));
        p.push_back(when<O>(
            number<O>(
                "cellWidth", "Szerokość kratki znaku (mm)", 0, 100, [](auto &o) -> auto & { return o.cellWidth; }),
            isTextLike));
        p.push_back(when<O>(flag<O>(
                                "frame.left", "Ramka z lewej", [](auto &o) -> auto & { return o.frame.left; }),
                            hasFrame));
        p.push_back(when<O>(flag<O>(
                                "frame.top", "Ramka u góry", [](auto &o) -> auto & { return o.frame.top; }),
                            hasFrame));
        p.push_back(when<O>(flag<O>(
                                "frame.right", "Ramka z prawej", [](auto &o) -> auto & { return o.frame.right; }),
                            hasFrame));
        p.push_back(when<O>(flag<O>(
                                "frame.bottom", "Ramka u dołu", [](auto &o) -> auto & { return o.frame.bottom; }),
                            hasFrame));
        p.push_back(
            when<O>(number<O>(
                        "frame.width", "Grubość ramki (mm)", 0, 20, [](auto &o) -> auto & { return o.frame.width; }),
                    hasFrame));
        p.push_back(when<O>(color<O>(
                                "frame.color", "Kolor ramki", [](auto &o) -> auto & { return o.frame.color; }),
                            hasFrame));
        p.push_back(
            when<O>(number<O>(
                        "lineWidth", "Grubość linii (mm)", 0, 20, [](auto &o) -> auto & { return o.lineWidth; }),
                    isOutline));
        p.push_back(when<O>(choice<O, LineStyle>(
                                "lineStyle", "Rodzaj linii",
                                {{"solid", LineStyle::Solid}, {"dash", LineStyle::Dash}, {"dot", LineStyle::Dot}},
                                {QStringLiteral("ciągła"), QStringLiteral("kreskowana"), QStringLiteral("kropkowana")},
                                [](auto &o) -> auto & { return o.lineStyle; }),
                            isOutline));
        p.push_back(when<O>(choice<O, ShapeKind>(
                                "shape", "Kształt",
                                {{"rectangle", ShapeKind::Rectangle},
                                 {"roundRect", ShapeKind::RoundRect},
                                 {"ellipse", ShapeKind::Ellipse},
                                 {"triangle", ShapeKind::Triangle},
                                 {"diamond", ShapeKind::Diamond}},
                                {QStringLiteral("prostokąt"), QStringLiteral("zaokrąglony prostokąt"),
                                 QStringLiteral("elipsa"), QStringLiteral("trójkąt"), QStringLiteral("romb")},
                                [](auto &o) -> auto & { return o.shape; }),
                            [](const O &o) { return o.kind == ObjectKind::Shape; }));
        p.push_back(
            when<O>(number<O>(
                        "radius", "Promień narożników (mm)", 0, 1000, [](auto &o) -> auto & { return o.radius; }),
                    [](const O &o) { return o.kind == ObjectKind::Shape; }));
        auto picture = [](const O &o) { return o.kind == ObjectKind::Picture; };
        p.push_back(when<O>(text<O>(
                                "file", "Plik obrazu", PropertyType::Text, [](auto &o) -> auto & { return o.file; }),
                            picture));
        // The image entry is written out directly because its value is raw bytes; the picture
        // predicate goes in as the fourth member instead of through when().
        Prop<O> image{info("image", "Obraz", PropertyType::Image), [](const O &o) { return QVariant(o.image); },
                      [](O &o, const QVariant &v, QString *error) {
                          const QByteArray bytes = v.toByteArray();
                          // Empty bytes are accepted and clear the image; non-empty bytes must
                          // load through QImage::fromData, or the write fails and the old image
                          // stays.
                          if (!bytes.isEmpty() && QImage::fromData(bytes).isNull())
                              return fail(error, QStringLiteral("To nie jest obraz PNG ani JPEG."));
                          o.image = bytes;
                          return true;
                      },
                      picture};
        p.push_back(image);
        p.push_back(when<O>(flag<O>(
                                "keepAspect", "Zachowanie proporcji", [](auto &o) -> auto & { return o.keepAspect; }),
                            picture));
        // The stored values are the letters themselves, so the field holds the same text that the
        // file stores.
        p.push_back(when<O>(choice<O, QString>(
                                "errorLevel", "Poziom korekcji błędów",
                                {{"L", QStringLiteral("L")},
                                 {"M", QStringLiteral("M")},
                                 {"Q", QStringLiteral("Q")},
                                 {"H", QStringLiteral("H")}},
                                {QStringLiteral("L (7%)"), QStringLiteral("M (15%)"), QStringLiteral("Q (25%)"),
                                 QStringLiteral("H (30%)")},
                                [](auto &o) -> auto & { return o.errorLevel; }),
                            [](const O &o) { return o.kind == ObjectKind::Barcode; }));
        p.push_back(when<O>(
            text<O>(
                "visibleIf", "Widoczny, gdy", PropertyType::Expression, [](auto &o) -> auto & { return o.visibleIf; }),
            known));
        return p;
    }();
    return props;
}

const QStringList &bandTypeNames()
{
    // Holds the name of each band type at the index equal to its enum value, from 0 to Child, so
    // indexOf on a name gives the enum back.
    static const QStringList names = [] {
        QStringList n;
        for (int i = 0; i <= static_cast<int>(BandType::Child); ++i)
            n << bandTypeName(static_cast<BandType>(i));
        return n;
    }();
    return names;
}

bool isHeaderOrFooter(BandType t)
{
    // Master, detail and group headers and footers; page and column bands are not included.
    return t == BandType::MasterHeader || t == BandType::MasterFooter || t == BandType::DetailHeader ||
           t == BandType::DetailFooter || t == BandType::GroupHeader || t == BandType::GroupFooter;
}

// Built once on first call, like the object table.
const std::vector<Prop<Band>> &bandProps()
{
    using B = Band;
    static const std::vector<Prop<B>> props = [] {
        std::vector<Prop<B>> p;
        // Written out by hand because the names come from bandTypeName rather than a literal
        // table; the setter's match is case-sensitive, unlike choice().
        Prop<B> type{info("type", "Rodzaj pasma", PropertyType::Choice),
                     [](const B &b) { return QVariant(bandTypeName(b.type)); },
                     [](B &b, const QVariant &v, QString *error) {
                         const qsizetype i = bandTypeNames().indexOf(v.toString());
                         if (i < 0)
                             return fail(error, QStringLiteral("Nieznany rodzaj pasma „%1”.").arg(v.toString()));
                         // Safe only because the list index equals the enum value, as
                         // bandTypeNames builds it.
                         b.type = static_cast<BandType>(i);
                         return true;
                     },
                     {}};
        // Choices and captions are filled in after construction, both from 0 to Child, so they
        // stay aligned.
        type.info.choices = bandTypeNames();
        for (int i = 0; i <= static_cast<int>(BandType::Child); ++i)
            type.info.choiceCaptions << bandTypeCaption(static_cast<BandType>(i));
        p.push_back(type);
        p.push_back(text<B>(
            "name", "Nazwa", PropertyType::Text, [](auto &b) -> auto & { return b.name; }));
        p.push_back(number<B>(
            "height", "Wysokość (mm)", 0, kMaxLength, [](auto &b) -> auto & { return b.height; }));
        // Data bands are those for which Band::isData returns true; they get a source, a record
        // count and a filter.
        auto data = [](const B &b) { return b.isData(); };
        p.push_back(
            when<B>(text<B>(
                        "dataset", "Źródło danych", PropertyType::DataSet, [](auto &b) -> auto & { return b.dataset; }),
                    data));
        p.push_back(
            when<B>(integer<B>(
                        "count", "Liczba rekordów bez źródła", 0, 100000, [](auto &b) -> auto & { return b.count; }),
                    data));
        // Headers, footers and detail data bands name the data band they belong to.
        p.push_back(when<B>(
            text<B>(
                "dataBand", "Pasmo danych", PropertyType::BandName, [](auto &b) -> auto & { return b.dataBand; }),
            [](const B &b) { return isHeaderOrFooter(b.type) || b.type == BandType::DetailData; }));
        p.push_back(when<B>(
            text<B>(
                "condition", "Warunek grupy", PropertyType::Expression, [](auto &b) -> auto & { return b.condition; }),
            [](const B &b) { return b.type == BandType::GroupHeader; }));
        p.push_back(when<B>(
            text<B>(
                "filter", "Filtr rekordów", PropertyType::Expression, [](auto &b) -> auto & { return b.filter; }),
            data));
        p.push_back(text<B>(
            "visibleIf", "Drukowane, gdy", PropertyType::Expression, [](auto &b) -> auto & { return b.visibleIf; }));
        p.push_back(text<B>(
            "child", "Pasmo podrzędne", PropertyType::BandName, [](auto &b) -> auto & { return b.child; }));
        p.push_back(flag<B>(
            "stretch", "Rozciąganie", [](auto &b) -> auto & { return b.stretch; }));
        p.push_back(flag<B>(
            "pageBreakAfter", "Nowa strona po paśmie", [](auto &b) -> auto & { return b.pageBreakAfter; }));
        auto pageBand = [](const B &b) { return b.type == BandType::PageHeader || b.type == BandType::PageFooter; };
        p.push_back(when<B>(
            flag<B>(
                "printOnFirstPage", "Na pierwszej stronie", [](auto &b) -> auto & { return b.printOnFirstPage; }),
            pageBand));
        p.push_back(
            when<B>(flag<B>(
                        "printOnLastPage", "Na ostatniej stronie", [](auto &b) -> auto & { return b.printOnLastPage; }),
                    pageBand));
        p.push_back(when<B>(flag<B>(
                                "repeatOnEveryPage", "Powtarzane na każdej stronie",
                                [](auto &b) -> auto & { return b.repeatOnEveryPage; }),
                            [](const B &b) {
                                return b.type == BandType::MasterHeader || b.type == BandType::DetailHeader ||
                                       b.type == BandType::GroupHeader;
                            }));
        // Applies to master and detail headers and footers; group bands get no such entry.
        p.push_back(when<B>(
            flag<B>(
                "printIfEmpty", "Drukowane bez rekordów", [](auto &b) -> auto & { return b.printIfEmpty; }),
            [](const B &b) {
                return isHeaderOrFooter(b.type) && b.type != BandType::GroupHeader && b.type != BandType::GroupFooter;
            }));
        return p;
    }();
    return props;
}

const std::vector<Prop<Page>> &pageProps()
{
    using P = Page;
    static const std::vector<Prop<P>> props = [] {
        std::vector<Prop<P>> p;
        // The g parameter is a page; lambdas throughout use one-letter names for the element.
        p.push_back(text<P>(
            "name", "Nazwa", PropertyType::Text, [](auto &g) -> auto & { return g.name; }));
        // The paper keeps room for its margins.
        auto paper = [](const char *key, const char *caption, bool isWidth) {
            // isWidth picks the field at call time, so one lambda serves both the width and the
            // height entry.
            Prop<P> q = number<P>(
                key, caption, 1, kMaxLength, [isWidth](auto &g) -> auto & { return isWidth ? g.width : g.height; });
            auto plain = q.set;
            q.set = [plain, isWidth](P &g, const QVariant &v, QString *error) {
                // Writes to a copy so a failed margin check leaves the page as it was, even though
                // the plain setter has already succeeded.
                P copy = g;
                if (!plain(copy, v, error))
                    return false;
                const double room =
                    isWidth ? copy.margins.left() + copy.margins.right() : copy.margins.top() + copy.margins.bottom();
                // Width 210 with 20 mm margins each side: 40 fails, as 40 <= 40, while 41 is
                // accepted.
                if ((isWidth ? copy.width : copy.height) <= room)
                    return fail(error, QStringLiteral("Marginesy nie mieszczą się na stronie."));
                g = copy;
                return true;
            };
            return q;
        };
        p.push_back(paper("width", "Szerokość papieru (mm)", true));
        p.push_back(paper("height", "Wysokość papieru (mm)", false));
        Prop<P> orientation{info("orientation", "Orientacja", PropertyType::Choice,
                                 {QStringLiteral("portrait"), QStringLiteral("landscape")},
                                 {QStringLiteral("pionowa"), QStringLiteral("pozioma")}),
                            [](const P &g) {
                                return QVariant(g.landscape() ? QStringLiteral("landscape")
                                                              : QStringLiteral("portrait"));
                            },
                            [](P &g, const QVariant &v, QString *error) {
                                // Only the exact lowercase names are accepted here, unlike
                                // choice() entries.
                                const QString s = v.toString();
                                if (s != u"portrait" && s != u"landscape")
                                    return fail(error, QStringLiteral("Nieznana orientacja „%1”.").arg(s));
                                // Turning the paper swaps its sides; the margins stay where they were.
                                if ((s == u"landscape") != g.landscape() && g.width != g.height) {
                                    P copy = g;
                                    std::swap(copy.width, copy.height);
                                    // The swapped sides must still be larger than the unchanged
                                    // margins, or nothing is changed.
                                    if (copy.width <= copy.margins.left() + copy.margins.right() ||
                                        copy.height <= copy.margins.top() + copy.margins.bottom())
                                        return fail(error, QStringLiteral("Marginesy nie mieszczą się na stronie."));
                                    g = copy;
                                }
                                return true;
                            },
                            {}};
        p.push_back(orientation);
        // side uses QMarginsF order: 0 left, 1 top, 2 right, 3 bottom.
        auto margin = [](const char *key, const char *caption, int side) {
            Prop<P> q;
            q.info = info(key, caption, PropertyType::Number);
            q.get = [side](const P &g) {
                const double m[] = {g.margins.left(), g.margins.top(), g.margins.right(), g.margins.bottom()};
                return QVariant(m[side]);
            };
            q.set = [side](P &g, const QVariant &v, QString *error) {
                double d = 0;
                if (!toNumber(v, d))
                    return fail(error, QStringLiteral("Wartość musi być liczbą."));
                // The new margin goes into a copy first, so both axis sums can be checked before
                // anything is stored.
                QMarginsF m = g.margins;
                if (side == 0)
                    m.setLeft(d);
                else if (side == 1)
                    m.setTop(d);
                else if (side == 2)
                    m.setRight(d);
                else
                    m.setBottom(d);
                // Negative margins fail, and each pair must stay strictly below the paper size;
                // with width 210 and left 100, setting right to 110 fails, as 210 >= 210.
                if (d < 0 || m.left() + m.right() >= g.width || m.top() + m.bottom() >= g.height)
                    return fail(error, QStringLiteral("Marginesy nie mieszczą się na stronie."));
                g.margins = m;
                return true;
            };
            return q;
        };
        p.push_back(margin("margins.left", "Margines lewy (mm)", 0));
        p.push_back(margin("margins.top", "Margines górny (mm)", 1));
        p.push_back(margin("margins.right", "Margines prawy (mm)", 2));
        p.push_back(margin("margins.bottom", "Margines dolny (mm)", 3));
        return p;
    }();
    return props;
}

// Date and amount controls have no text entry, nor do unsupported controls.
bool controlHasText(const DialogControl &c)
{
    return c.kind != ControlKind::DateEdit && c.kind != ControlKind::CurrEdit && c.kind != ControlKind::Unsupported;
}

// Built once on first call, like the other tables.
const std::vector<Prop<DialogControl>> &controlProps()
{
    using C = DialogControl;
    static const std::vector<Prop<C>> props = [] {
        std::vector<Prop<C>> p;
        p.push_back(text<C>(
            "name", "Nazwa", PropertyType::Text, [](auto &c) -> auto & { return c.name; }));
        // No signed-size predicate, so control widths and heights are always at least 0.
        addRect<C>(p, "piksele", {});
        p.push_back(when<C>(text<C>(
                                "text", "Tekst", PropertyType::Text, [](auto &c) -> auto & { return c.text; }),
                            controlHasText));
        Prop<C> items{info("items", "Pozycje listy", PropertyType::Items), [](const C &c) { return QVariant(c.items); },
                      [](C &c, const QVariant &v, QString *) {
                          // A string list is stored as is; any other value is split on newlines,
                          // so "a\nb" gives two items. Always succeeds.
                          c.items = v.typeId() == QMetaType::QStringList ? v.toStringList() : v.toString().split(u'\n');
                          return true;
                      },
                      [](const C &c) { return c.kind == ControlKind::ComboBox; }};
        p.push_back(items);
        p.push_back(when<C>(flag<C>(
                                "checked", "Zaznaczone", [](auto &c) -> auto & { return c.checked; }),
                            [](const C &c) { return c.kind == ControlKind::CheckBox; }));
        // Amount controls use capitalised keys, "Value" and "ReadOnly"; edit and memo controls use
        // "readOnly". Both read-only keys write the same field, and since key lookup is exact,
        // each key stays distinct.
        auto amount = [](const C &c) { return c.kind == ControlKind::CurrEdit; };
        p.push_back(when<C>(number<C>(
                                "Value", "Value (kwota)", -1e13, 1e13, [](auto &c) -> auto & { return c.value; }),
                            amount));
        p.push_back(
            when<C>(flag<C>(
                        "ReadOnly", "ReadOnly (tylko do odczytu)", [](auto &c) -> auto & { return c.readOnly; }),
                    amount));
        p.push_back(when<C>(flag<C>(
                                "readOnly", "Tylko do odczytu", [](auto &c) -> auto & { return c.readOnly; }),
                            [](const C &c) { return c.kind == ControlKind::Edit || c.kind == ControlKind::Memo; }));
        Prop<C> date{info("date", "Data", PropertyType::Date), [](const C &c) { return QVariant(c.date); },
                     [](C &c, const QVariant &v, QString *error) {
                         // A QDate variant is used directly; text must be an ISO date such as
                         // 2024-03-15.
                         QDate d = v.typeId() == QMetaType::QDate
                                       ? v.toDate()
                                       : QDate::fromString(v.toString().trimmed(), Qt::ISODate);
                         // Empty text is accepted and stores an invalid QDate, which clears the
                         // date; other unparsable text fails.
                         if (!d.isValid() && !v.toString().trimmed().isEmpty())
                             return fail(error, QStringLiteral("Data musi mieć postać rrrr-mm-dd."));
                         c.date = d;
                         return true;
                     },
                     [](const C &c) { return c.kind == ControlKind::DateEdit; }};
        p.push_back(date);
        p.push_back(when<C>(choice<C, ModalResult>(
                                "modalResult", "Zamyka okno jako",
                                {{"none", ModalResult::None}, {"ok", ModalResult::Ok}, {"cancel", ModalResult::Cancel}},
                                {QStringLiteral("nie zamyka"), QStringLiteral("OK"), QStringLiteral("Anuluj")},
                                [](auto &c) -> auto & { return c.modalResult; }),
                            [](const C &c) { return c.kind == ControlKind::Button; }));
        return p;
    }();
    return props;
}

const std::vector<Prop<DialogPage>> &dialogProps()
{
    using D = DialogPage;
    static const std::vector<Prop<D>> props = [] {
        std::vector<Prop<D>> p;
        p.push_back(text<D>(
            "name", "Nazwa", PropertyType::Text, [](auto &d) -> auto & { return d.name; }));
        p.push_back(text<D>(
            "caption", "Tytuł okna", PropertyType::Text, [](auto &d) -> auto & { return d.caption; }));
        // Dialog sizes are limited to 50 to 4000 pixels on each side.
        p.push_back(number<D>(
            "width", "Szerokość (piksele)", 50, 4000, [](auto &d) -> auto & { return d.width; }));
        p.push_back(number<D>(
            "height", "Wysokość (piksele)", 50, 4000, [](auto &d) -> auto & { return d.height; }));
        return p;
    }();
    return props;
}

const std::vector<Prop<Template>> &templateProps()
{
    // The template has only its title.
    static const std::vector<Prop<Template>> props = {text<Template>(
        "name", "Tytuł wzorca", PropertyType::Text, [](auto &t) -> auto & { return t.name; })};
    return props;
}

// Keeps table order and skips entries whose predicate rejects the element.
template <typename T> QList<PropertyInfo> listOf(const std::vector<Prop<T>> &props, const T &e)
{
    QList<PropertyInfo> out;
    for (const Prop<T> &p : props)
        if (!p.applies || p.applies(e))
            out << p.info;
    return out;
}

// Stops at the first entry with the key, so keys must be unique within a table; a matching entry
// whose predicate fails yields nullptr and no later entry is tried.
template <typename T> const Prop<T> *find(const std::vector<Prop<T>> &props, const T &e, const QString &key)
{
    for (const Prop<T> &p : props)
        if (p.info.key == key)
            return !p.applies || p.applies(e) ? &p : nullptr;
    return nullptr;
}

template <typename T> QVariant getOf(const std::vector<Prop<T>> &props, const T &e, const QString &key)
{
    const Prop<T> *p = find(props, e, key);
    // An unknown or inapplicable key reads as an empty QVariant, indistinguishable from an empty
    // value.
    return p ? p->get(e) : QVariant();
}

template <typename T>
bool setOf(const std::vector<Prop<T>> &props, T &e, const QString &key, const QVariant &v, QString *error)
{
    const Prop<T> *p = find(props, e, key);
    // An unknown key and a key this element kind does not have give the same message.
    if (!p)
        return fail(error, QStringLiteral("Ten element nie ma właściwości „%1”.").arg(key));
    // Only the entry's own checks remain; the element changes only if they all pass.
    return p->set(e, v, error);
}

} // namespace

// Lists the properties this object has, in table order.
QList<PropertyInfo> propertiesOf(const Object &o)
{
    return listOf(objectProps(), o);
}
QList<PropertyInfo> propertiesOf(const Band &b)
{
    return listOf(bandProps(), b);
}
QList<PropertyInfo> propertiesOf(const Page &p)
{
    return listOf(pageProps(), p);
}
QList<PropertyInfo> propertiesOf(const DialogControl &c)
{
    return listOf(controlProps(), c);
}
QList<PropertyInfo> propertiesOf(const DialogPage &d)
{
    return listOf(dialogProps(), d);
}
QList<PropertyInfo> propertiesOf(const Template &t)
{
    return listOf(templateProps(), t);
}

// Reads one property; empty QVariant when the object does not have the key.
QVariant property(const Object &o, const QString &key)
{
    return getOf(objectProps(), o, key);
}
QVariant property(const Band &b, const QString &key)
{
    return getOf(bandProps(), b, key);
}
QVariant property(const Page &p, const QString &key)
{
    return getOf(pageProps(), p, key);
}
QVariant property(const DialogControl &c, const QString &key)
{
    return getOf(controlProps(), c, key);
}
QVariant property(const DialogPage &d, const QString &key)
{
    return getOf(dialogProps(), d, key);
}
QVariant property(const Template &t, const QString &key)
{
    return getOf(templateProps(), t, key);
}

// Validates and writes one property, returning false with a message on failure.
bool setProperty(Object &o, const QString &key, const QVariant &v, QString *error)
{
    return setOf(objectProps(), o, key, v, error);
}
bool setProperty(Band &b, const QString &key, const QVariant &v, QString *error)
{
    return setOf(bandProps(), b, key, v, error);
}
bool setProperty(Page &p, const QString &key, const QVariant &v, QString *error)
{
    return setOf(pageProps(), p, key, v, error);
}
bool setProperty(DialogControl &c, const QString &key, const QVariant &v, QString *error)
{
    return setOf(controlProps(), c, key, v, error);
}
bool setProperty(DialogPage &d, const QString &key, const QVariant &v, QString *error)
{
    return setOf(dialogProps(), d, key, v, error);
}
bool setProperty(Template &t, const QString &key, const QVariant &v, QString *error)
{
    return setOf(templateProps(), t, key, v, error);
}

QString bandTypeCaption(BandType type)
{
    // Captions are indexed by enum value, so their order must follow BandType's order.
    static const char *const captions[] = {
        "Tytuł raportu",    "Podsumowanie raportu", "Nagłówek strony", "Stopka strony", "Nagłówek kolumn",
        "Stopka kolumn",    "Nagłówek danych",      "Dane główne",     "Stopka danych", "Nagłówek szczegółów",
        "Dane szczegółowe", "Stopka szczegółów",    "Nagłówek grupy",  "Stopka grupy",  "Pasmo podrzędne"};
    return QString::fromUtf8(captions[static_cast<int>(type)]);
}

QString controlKindCaption(ControlKind kind)
{
    // Indexed by ControlKind value, in the enum's order.
    static const char *const captions[] = {"Etykieta",    "Pole tekstowe",   "Pole wielowierszowe",
                                           "Pole wyboru", "Lista rozwijana", "Data",
                                           "Przycisk",    "Kwota",           "Nieobsługiwana kontrolka"};
    return QString::fromUtf8(captions[static_cast<int>(kind)]);
}

QString objectKindCaption(ObjectKind kind)
{
    // Indexed by ObjectKind value, in the enum's order.
    static const char *const captions[] = {
        "Tekst", "Linia", "Kształt", "Obraz", "Tekst sformatowany", "Kod QR", "Nieobsługiwany obiekt"};
    return QString::fromUtf8(captions[static_cast<int>(kind)]);
}

} // namespace report
