/*
 * Holds the lookups and naming helpers of the template model. Every name comparison goes through
 * one case-insensitive test, so "Text1" and "TEXT1" count as the same name. The find functions
 * walk the nested vectors in order and return a pointer into them, which is only good while those
 * vectors stay unchanged. freeName and newControl give new designer items names that are not taken
 * yet, and the three name functions map enum values to the words used in the file.
 */
#include "report/model.h"

namespace report {

namespace {
// Ignores letter case, so each lookup and the free-name check treat names that differ only in case
// as equal.
bool same(const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) == 0; }
} // namespace

Band *Page::findBand(const QString &name)
{
    // Returns the first band that matches, in band order, so when two bands share a name only the
    // earlier one can be found by name.
    for (Band &b : bands)
        if (same(b.name, name))
            return &b;
    return nullptr;
}

Object *Template::findObject(const QString &name)
{
    // Walks pages, then bands, then objects in order and returns the first match. Dialog controls
    // are not searched here.
    for (Page &p : pages)
        for (Band &b : p.bands)
            for (Object &o : b.objects)
                if (same(o.name, name))
                    return &o;
    return nullptr;
}

Band *Template::findBand(const QString &name)
{
    for (Page &p : pages)
        if (Band *b = p.findBand(name))
            return b;
    return nullptr;
}

DialogControl *Template::findControl(const QString &name)
{
    for (DialogPage &d : dialogs)
        for (DialogControl &c : d.controls)
            if (same(c.name, name))
                return &c;
    return nullptr;
}

QString Template::freeName(const QString &prefix) const
{
    // Checks band, object, dialog page and control names. Page names and variable names are not
    // checked.
    auto taken = [this](const QString &n) {
        for (const Page &p : pages)
            for (const Band &b : p.bands) {
                if (same(b.name, n))
                    return true;
                for (const Object &o : b.objects)
                    if (same(o.name, n))
                        return true;
            }
        for (const DialogPage &d : dialogs) {
            if (same(d.name, n))
                return true;
            for (const DialogControl &c : d.controls)
                if (same(c.name, n))
                    return true;
        }
        return false;
    };
    // Counts up from 1 and returns the first name not taken. For example, with "Text1" and "text2"
    // present, prefix "Text" gives "Text3".
    for (int i = 1;; ++i)
        if (const QString n = prefix + QString::number(i); !taken(n))
            return n;
}

DialogControl newControl(ControlKind kind, const Template &t)
{
    DialogControl c;
    c.kind = kind;
    // CurrEdit uses the literal "CurrEdit". Every other kind uses its file name with the first
    // letter upper-cased, so Label turns "label" into "Label" and the first one is named "Label1".
    const QString prefix = kind == ControlKind::CurrEdit ? QStringLiteral("CurrEdit") : controlKindName(kind);
    c.name = t.freeName(kind == ControlKind::CurrEdit ? prefix : prefix.left(1).toUpper() + prefix.mid(1));
    // The size is in dialog pixels at (8, 8): 100 x 21 for most kinds and 121 x 21 for CurrEdit.
    c.rect = QRectF(8, 8, kind == ControlKind::CurrEdit ? 121 : 100, 21);
    return c;
}

QString kindName(ObjectKind kind)
{
    switch (kind) {
    case ObjectKind::Text:
        return QStringLiteral("text");
    case ObjectKind::Line:
        return QStringLiteral("line");
    case ObjectKind::Shape:
        return QStringLiteral("shape");
    case ObjectKind::Picture:
        return QStringLiteral("picture");
    case ObjectKind::RichText:
        return QStringLiteral("richText");
    case ObjectKind::Barcode:
        return QStringLiteral("qrCode");
    case ObjectKind::Unsupported:
        return QStringLiteral("unsupported");
    }
    // Reached only for a value outside the enumerators, and gives an empty string.
    return {};
}

QString bandTypeName(BandType type)
{
    // Indexed by the enum value, so the order here must match the declaration order of BandType,
    // and a new enumerator needs an entry at the same position.
    static const char *const names[] = {"reportTitle",  "reportSummary", "pageHeader",   "pageFooter",
                                        "columnHeader", "columnFooter",  "masterHeader", "masterData",
                                        "masterFooter", "detailHeader",  "detailData",   "detailFooter",
                                        "groupHeader",  "groupFooter",   "child"};
    return QString::fromLatin1(names[static_cast<int>(type)]);
}

QString controlKindName(ControlKind kind)
{
    // Indexed by the enum value like the band names, so the order must follow ControlKind,
    // including the final Unsupported.
    static const char *const names[] = {"label",    "edit",   "memo",     "checkBox",   "comboBox",
                                        "dateEdit", "button", "currEdit", "unsupported"};
    return QString::fromLatin1(names[static_cast<int>(kind)]);
}

} // namespace report
