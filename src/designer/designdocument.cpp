/*
 * Keeps an editable report template together with the current sheet (a page or a dialog) and the
 * selection, and sends every change through edit(). edit() runs a callback on a copy of the whole
 * State, then fixSelection drops refs that no longer resolve. If the template changed, a Snapshot
 * holding the before and after states is pushed on the QUndoStack, whose redo installs the new
 * state through restore. Edits with the same merge key in one session fold into a single undo
 * step, and m_session is bumped on reset, save and selection or sheet changes so that later edits
 * start a new step. The free functions at the end give default object sizes, grid snapping, band
 * print order and the vertical position of each band.
 */
#include "designer/designdocument.h"

#include "report/properties.h"
#include "report/templateio.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <algorithm>

namespace design {

namespace {

// Names compare ignoring case, so "Memo1" and "memo1" count as the same name wherever uniqueness
// is checked.
bool same(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Objects sorted so that removing them one by one never shifts the ones still to be removed.
bool laterFirst(const Ref &a, const Ref &b)
{
    // std::tie compares lexicographically, so the order is descending: (0,2,5) comes before
    // (0,2,1), which comes before (0,1,9). Erasing index 5 first leaves index 1 pointing at the
    // same object.
    return std::tie(a.sheet, a.band, a.index) > std::tie(b.sheet, b.band, b.index);
}

// Gives the stem handed to Template::freeName for new objects, and for pasted objects whose name
// has no stem. Unsupported and any unlisted value fall through to the generic stem.
QString kindPrefix(report::ObjectKind kind)
{
    switch (kind) {
    case report::ObjectKind::Text:
        return QStringLiteral("Tekst");
    case report::ObjectKind::Line:
        return QStringLiteral("Linia");
    case report::ObjectKind::Shape:
        return QStringLiteral("Ksztalt");
    case report::ObjectKind::Picture:
        return QStringLiteral("Obraz");
    case report::ObjectKind::RichText:
        return QStringLiteral("TekstSformatowany");
    case report::ObjectKind::Barcode:
        return QStringLiteral("KodQR");
    case report::ObjectKind::Unsupported:
        break;
    }
    return QStringLiteral("Obiekt");
}

// "Memo12" pastes as "Memo13" (or the next free number); a name without a stem takes the kind's.
QString stemOf(const QString &name, const QString &fallback)
{
    QString stem = name;
    // Only trailing digits go: "A1B2" gives "A1B", and "123" gives an empty string, which then
    // takes the fallback.
    stem.remove(QRegularExpression(QStringLiteral("\\d+$")));
    return stem.isEmpty() ? fallback : stem;
}

// Covers band and object names on every page and dialog and control names on every dialog. Page
// names are not part of this set. The cost is linear in the size of the template.
bool nameTaken(const report::Template &t, const QString &name)
{
    for (const auto &p : t.pages)
        for (const auto &b : p.bands) {
            if (same(b.name, name))
                return true;
            for (const auto &o : b.objects)
                if (same(o.name, name))
                    return true;
        }
    for (const auto &d : t.dialogs) {
        if (same(d.name, name))
            return true;
        for (const auto &c : d.controls)
            if (same(c.name, name))
                return true;
    }
    return false;
}

// Bounds-checks a ref against the given template, which may be an edit's copy rather than m_t. For
// Object, Band and Page refs, sheet indexes pages; for Control and Dialog refs it indexes dialogs.
// A Template ref always exists.
bool refExists(const report::Template &t, const Ref &r)
{
    const int pages = static_cast<int>(t.pages.size()), dialogs = static_cast<int>(t.dialogs.size());
    switch (r.kind) {
    case Ref::Kind::Object:
        return r.sheet >= 0 && r.sheet < pages && r.band >= 0 &&
               r.band < static_cast<int>(t.pages[r.sheet].bands.size()) && r.index >= 0 &&
               r.index < static_cast<int>(t.pages[r.sheet].bands[r.band].objects.size());
    case Ref::Kind::Band:
        return r.sheet >= 0 && r.sheet < pages && r.band >= 0 &&
               r.band < static_cast<int>(t.pages[r.sheet].bands.size());
    case Ref::Kind::Page:
        return r.sheet >= 0 && r.sheet < pages;
    case Ref::Kind::Control:
        return r.sheet >= 0 && r.sheet < dialogs && r.index >= 0 &&
               r.index < static_cast<int>(t.dialogs[r.sheet].controls.size());
    case Ref::Kind::Dialog:
        return r.sheet >= 0 && r.sheet < dialogs;
    case Ref::Kind::Template:
        return true;
    }
    return false;
}

// Nothing is placed further than this from its band or dialog corner, in mm or pixels.
constexpr double kMaxOffset = 5000;

} // namespace

// One edit: the whole state before and after, so undo and redo are exact whatever the edit did.
class Snapshot : public QUndoCommand {
public:
    // Both states are full copies, so one step costs two templates. The text is the undo label,
    // and an empty mergeKey means the step never merges.
    Snapshot(DesignDocument &doc, DesignDocument::State before, DesignDocument::State after, const QString &text,
             QString mergeKey)
        : QUndoCommand(text), m_doc(doc), m_before(std::move(before)), m_after(std::move(after)),
          m_merge(std::move(mergeKey))
    {
    }
    void undo() override { m_doc.restore(m_before); }
    void redo() override { m_doc.restore(m_after); }
    // All mergeable snapshots share id 1; -1 tells QUndoStack never to try. The actual key
    // comparison happens in mergeWith.
    int id() const override { return m_merge.isEmpty() ? -1 : 1; }
    bool mergeWith(const QUndoCommand *other) override
    {
        // The cast relies on id 1 being returned by Snapshot commands.
        const auto *o = static_cast<const Snapshot *>(other);
        if (o->m_merge != m_merge)
            return false;
        // The older before state is kept and only the after state is replaced. Three merged moves
        // of +1 mm each therefore undo as a single 3 mm step.
        m_after = o->m_after;
        return true;
    }

private:
    DesignDocument &m_doc;
    DesignDocument::State m_before, m_after;
    QString m_merge;
};

// A template with no pages receives the default page from newTemplate, so sheet index 0 always
// resolves to a page.
DesignDocument::DesignDocument(report::Template t, QString path, QObject *parent)
    : QObject(parent), m_t(std::move(t)), m_path(std::move(path))
{
    // Each of the up to 200 steps holds two complete template copies.
    m_undo.setUndoLimit(200);
    // QUndoStack reports clean when its index reaches the one marked by setClean in save; modified
    // is the negation.
    connect(&m_undo, &QUndoStack::cleanChanged, this, [this](bool clean) { emit modifiedChanged(!clean); });
    if (m_t.pages.empty())
        m_t.pages.push_back(newTemplate().pages.front());
}

DesignDocument::~DesignDocument() = default;

// Builds one page holding a single report title band 20 high.
report::Template DesignDocument::newTemplate()
{
    report::Template t;
    report::Page p;
    p.name = QStringLiteral("Strona1");
    report::Band title;
    title.type = report::BandType::ReportTitle;
    title.name = QStringLiteral("Pasmo1");
    title.height = 20;
    p.bands.push_back(title);
    t.pages.push_back(p);
    return t;
}

// The undo history is cleared because its snapshots hold the old template. The session bump stops
// any merge across the reset.
void DesignDocument::reset(report::Template t, QString path)
{
    m_t = std::move(t);
    if (m_t.pages.empty())
        m_t.pages.push_back(newTemplate().pages.front());
    m_path = std::move(path);
    m_selection.clear();
    m_sheet = {};
    m_undo.clear();
    ++m_session;
    emit changed();
    emit selectionChanged();
    emit modifiedChanged(false);
}

// On failure, the path and the clean mark stay as they were.
bool DesignDocument::save(const QString &path, QString *error)
{
    if (!report::saveTemplateFile(m_t, path, error))
        return false;
    m_path = path;
    m_undo.setClean();
    ++m_session; // an edit after saving never merges into the one before
    return true;
}

// Out-of-range indexes and the current sheet are ignored. Switching clears the selection and bumps
// the session, so the next drag starts a fresh undo step.
void DesignDocument::setSheet(Sheet sheet)
{
    const int count = static_cast<int>(sheet.dialog ? m_t.dialogs.size() : m_t.pages.size());
    if (sheet.index < 0 || sheet.index >= count || sheet == m_sheet)
        return;
    m_sheet = sheet;
    m_selection.clear();
    ++m_session;
    emit selectionChanged();
}

// Not undoable. The refs are checked against the current template: stale and duplicate refs are
// dropped, and the sheet follows the first ref, so selecting a control on dialog 1 while page 0 is
// shown switches the sheet to dialog 1.
void DesignDocument::select(QList<Ref> refs)
{
    State s = state();
    s.selection = std::move(refs);
    fixSelection(s);
    if (s.selection == m_selection && s.sheet == m_sheet)
        return;
    m_selection = s.selection;
    m_sheet = s.sheet;
    ++m_session;
    emit selectionChanged();
}

// Returns the band of the first selected band or object on the shown page, otherwise the first
// data band, otherwise 0. It returns -1 for dialogs and for pages without bands. paste uses it as
// its target.
int DesignDocument::currentBand() const
{
    if (m_sheet.dialog)
        return -1;
    for (const Ref &r : m_selection)
        if ((r.kind == Ref::Kind::Band || r.kind == Ref::Kind::Object) && r.sheet == m_sheet.index)
            return r.band;
    // Relies on m_sheet.index being a valid page index, which setSheet and fixSelection maintain.
    const auto &bands = m_t.pages[m_sheet.index].bands;
    for (int i = 0; i < static_cast<int>(bands.size()); ++i)
        if (bands[i].isData())
            return i;
    return bands.empty() ? -1 : 0;
}

// Returns null for a non-object ref or any out-of-range index. The pointer refers into m_t, whose
// contents each edit and restore replace.
const report::Object *DesignDocument::object(const Ref &r) const
{
    if (r.kind != Ref::Kind::Object || r.sheet < 0 || r.sheet >= static_cast<int>(m_t.pages.size()))
        return nullptr;
    const auto &bands = m_t.pages[r.sheet].bands;
    if (r.band < 0 || r.band >= static_cast<int>(bands.size()))
        return nullptr;
    const auto &objects = bands[r.band].objects;
    return r.index >= 0 && r.index < static_cast<int>(objects.size()) ? &objects[r.index] : nullptr;
}

// Object refs are accepted as well and yield the band that holds the object.
const report::Band *DesignDocument::band(const Ref &r) const
{
    if ((r.kind != Ref::Kind::Band && r.kind != Ref::Kind::Object) || r.sheet < 0 ||
        r.sheet >= static_cast<int>(m_t.pages.size()))
        return nullptr;
    const auto &bands = m_t.pages[r.sheet].bands;
    return r.band >= 0 && r.band < static_cast<int>(bands.size()) ? &bands[r.band] : nullptr;
}

const report::DialogControl *DesignDocument::control(const Ref &r) const
{
    if (r.kind != Ref::Kind::Control || r.sheet < 0 || r.sheet >= static_cast<int>(m_t.dialogs.size()))
        return nullptr;
    const auto &controls = m_t.dialogs[r.sheet].controls;
    return r.index >= 0 && r.index < static_cast<int>(controls.size()) ? &controls[r.index] : nullptr;
}

bool DesignDocument::exists(const Ref &r) const
{
    return refExists(m_t, r);
}

// The first surviving ref decides the sheet, except a Template ref, which leaves it alone. An
// out-of-range sheet falls back to a page. For example, after removing page 2 of three while
// viewing {false,2}, the count is 2, so the index clamps to 1.
void DesignDocument::fixSelection(State &s) const
{
    // Checked against the state's own template, which may be the one an edit is about to install.
    QList<Ref> kept;
    for (const Ref &r : s.selection)
        if (refExists(s.t, r) && !kept.contains(r))
            kept << r;
    s.selection = kept;
    if (!kept.isEmpty()) {
        const Ref &r = kept.front();
        if (r.kind != Ref::Kind::Template)
            s.sheet = {r.kind == Ref::Kind::Control || r.kind == Ref::Kind::Dialog, r.sheet};
    }
    const int count = static_cast<int>(s.sheet.dialog ? s.t.dialogs.size() : s.t.pages.size());
    if (s.sheet.index >= count || s.sheet.index < 0)
        s.sheet = {false, std::clamp(s.sheet.index, 0, static_cast<int>(s.t.pages.size()) - 1)};
}

// If fn returns false, the edit is abandoned with no change. If the template is unchanged, only
// the selection is updated, with no undo step and no changed() signal. The session prefix turns
// key "move" into "4|move" in session 4, so it cannot merge with "3|move".
bool DesignDocument::edit(const QString &what, const std::function<bool(State &)> &fn, const QString &mergeKey)
{
    State s = state();
    if (!fn(s))
        return false;
    fixSelection(s);
    if (s.t == m_t) {
        // Nothing to undo; a changed selection still shows.
        if (s.selection != m_selection || !(s.sheet == m_sheet)) {
            m_selection = s.selection;
            m_sheet = s.sheet;
            emit selectionChanged();
        }
        return true;
    }
    const QString key = mergeKey.isEmpty() ? QString() : QString::number(m_session) + u'|' + mergeKey;
    // QUndoStack::push calls redo at once, which runs restore, installs s and emits both signals.
    m_undo.push(new Snapshot(*this, state(), std::move(s), what, key));
    return true;
}

// Both signals fire even when only the template or only the selection differs.
void DesignDocument::restore(const State &s)
{
    m_t = s.t;
    m_selection = s.selection;
    m_sheet = s.sheet;
    emit changed();
    emit selectionChanged();
}

// All refs change within one undo step. Any failure aborts the whole edit, so no target is
// changed. A name must be non-empty after trimming and may go to only one target.
bool DesignDocument::setProperty(const QList<Ref> &refs, const QString &key, const QVariant &value, QString *error)
{
    if (refs.isEmpty())
        return false;
    // Setting a value equal to the current one still returns true, but edit records no step.
    return edit(QStringLiteral("Zmiana właściwości"), [&](State &s) {
        report::Template &t = s.t;
        if (key == u"name") {
            const QString name = value.toString().trimmed();
            if (name.isEmpty()) {
                if (error)
                    *error = QStringLiteral("Nazwa nie może być pusta.");
                return false;
            }
            if (refs.size() > 1) {
                if (error)
                    *error = QStringLiteral("Kilka elementów nie może mieć tej samej nazwy.");
                return false;
            }
        }
        for (const Ref &r : refs) {
            if (!refExists(t, r))
                return false;
            QString why;
            bool ok = false;
            QString oldName;
            switch (r.kind) {
            case Ref::Kind::Object: {
                auto &o = t.pages[r.sheet].bands[r.band].objects[r.index];
                oldName = o.name;
                // report::setProperty validates the key and value and reports its reason through
                // why.
                ok = report::setProperty(o, key, value, &why);
                break;
            }
            case Ref::Kind::Band: {
                auto &b = t.pages[r.sheet].bands[r.band];
                oldName = b.name;
                ok = report::setProperty(b, key, value, &why);
                break;
            }
            // Pages and the template record no old name, and the name checks below skip them.
            case Ref::Kind::Page:
                ok = report::setProperty(t.pages[r.sheet], key, value, &why);
                break;
            case Ref::Kind::Control: {
                auto &c = t.dialogs[r.sheet].controls[r.index];
                oldName = c.name;
                ok = report::setProperty(c, key, value, &why);
                break;
            }
            case Ref::Kind::Dialog:
                oldName = t.dialogs[r.sheet].name;
                ok = report::setProperty(t.dialogs[r.sheet], key, value, &why);
                break;
            case Ref::Kind::Template:
                ok = report::setProperty(t, key, value, &why);
                break;
            }
            if (!ok) {
                if (error)
                    *error = why;
                return false;
            }
            // A rename that only changes case, such as "memo1" to "Memo1", skips the check below,
            // because same() would find the element itself.
            if (key == u"name" && r.kind != Ref::Kind::Page && r.kind != Ref::Kind::Template &&
                !same(oldName, value.toString().trimmed())) {
                // Names are unique among objects, bands, controls and dialog pages.
                const QString name = value.toString().trimmed();
                // Checked against m_t, because the copy already carries the new name and would
                // always match it.
                if (nameTaken(m_t, name)) {
                    if (error)
                        *error = QStringLiteral("Nazwa „%1” jest już używana.").arg(name);
                    return false;
                }
                // Bands of the page that named the renamed band follow it.
                if (r.kind == Ref::Kind::Band)
                    for (auto &b : t.pages[r.sheet].bands) {
                        // An empty old name is skipped; otherwise every band with an empty child
                        // or data band link would pick up the new name.
                        if (!oldName.isEmpty() && same(b.child, oldName))
                            b.child = name;
                        if (!oldName.isEmpty() && same(b.dataBand, oldName))
                            b.dataBand = name;
                    }
            }
        }
        return true;
    });
}

// A blank prototype has an empty rect, so the object takes defaultSize for its kind.
Ref DesignDocument::insertObject(int page, int bandIndex, report::ObjectKind kind, QPointF at)
{
    report::Object prototype;
    prototype.kind = kind;
    return insertObject(page, bandIndex, prototype, at);
}

// The object is named by freeName from its kind's stem, placed within the printable width, and
// becomes the sole selection. made stays default-constructed when the page or band index is out of
// range.
Ref DesignDocument::insertObject(int page, int bandIndex, const report::Object &prototype, QPointF at)
{
    Ref made;
    edit(QStringLiteral("Wstawienie obiektu"), [&](State &s) {
        if (page < 0 || page >= static_cast<int>(s.t.pages.size()))
            return false;
        report::Page &p = s.t.pages[page];
        if (bandIndex < 0 || bandIndex >= static_cast<int>(p.bands.size()))
            return false;
        report::Band &b = p.bands[bandIndex];
        report::Object o = prototype;
        o.name = s.t.freeName(kindPrefix(o.kind));
        // An empty size (any side zero or negative) takes the default, except for lines, which may
        // be zero-thick; a line takes the default only when both sides are zero. So a 50x0 line
        // keeps 50x0, and a 40x0 text becomes 40x5.
        const QSizeF size = prototype.rect.size().isEmpty() && o.kind != report::ObjectKind::Line ? defaultSize(o.kind)
                            : prototype.rect.size().isNull()                                      ? defaultSize(o.kind)
                                                             : prototype.rect.size();
        const double printable = p.width - p.margins.left() - p.margins.right();
        // With page width 210 and margins of 10 on each side, printable is 190; a 40-wide text
        // then has x at most 150, so a drop at 180 lands at 150. Anything wider than printable
        // lands at 0.
        const double x = std::clamp(at.x(), 0.0, std::max(0.0, printable - size.width()));
        const double y = std::max(0.0, at.y());
        o.rect = QRectF(QPointF(x, y), size);
        // The band grows to hold what is put into it.
        b.height = std::max(b.height, y + size.height());
        b.objects.push_back(o);
        made = Ref::object(page, bandIndex, static_cast<int>(b.objects.size()) - 1);
        s.selection = {made};
        return true;
    });
    return made;
}

// newControl supplies the default rect and name. Without a point, the control goes 8 below the
// lowest existing control, and it is then clamped inside the dialog; a control larger than the
// dialog sits at 0. Labels, check boxes and buttons show their name as their text.
Ref DesignDocument::insertControl(int dialog, report::ControlKind kind, std::optional<QPointF> at)
{
    Ref made;
    edit(QStringLiteral("Wstawienie kontrolki"), [&](State &s) {
        if (dialog < 0 || dialog >= static_cast<int>(s.t.dialogs.size()))
            return false;
        report::DialogControl c = report::newControl(kind, s.t);
        report::DialogPage &d = s.t.dialogs[dialog];
        QPointF place = c.rect.topLeft();
        if (at) {
            place = *at;
        } else {
            for (const report::DialogControl &other : d.controls)
                place.setY(std::max(place.y(), other.rect.bottom() + 8));
        }
        c.rect.moveTopLeft(QPointF(std::clamp(place.x(), 0.0, std::max(0.0, d.width - c.rect.width())),
                                   std::clamp(place.y(), 0.0, std::max(0.0, d.height - c.rect.height()))));
        if (kind == report::ControlKind::Label || kind == report::ControlKind::CheckBox ||
            kind == report::ControlKind::Button)
            c.text = c.name;
        d.controls.push_back(c);
        made = Ref::control(dialog, static_cast<int>(d.controls.size()) - 1);
        s.selection = {made};
        return true;
    });
    return made;
}

Ref DesignDocument::insertBand(int page, report::BandType type, const QString &dataset)
{
    Ref made;
    edit(QStringLiteral("Dodanie pasma"), [&](State &s) {
        if (page < 0 || page >= static_cast<int>(s.t.pages.size()))
            return false;
        auto &bands = s.t.pages[page].bands;
        report::Band b;
        b.type = type;
        b.name = s.t.freeName(QStringLiteral("Pasmo"));
        b.height = 10;
        if (b.isData())
            b.dataset = dataset;
        int selected = -1;
        for (const Ref &r : s.selection)
            if ((r.kind == Ref::Kind::Band || r.kind == Ref::Kind::Object) && r.sheet == page) {
                selected = r.band;
                break;
            }
        // Header bands go before the selected band and other types go after it. Page headers
        // always go first and page footers always go last.
        int at = static_cast<int>(bands.size());
        const bool header = type == report::BandType::MasterHeader || type == report::BandType::DetailHeader ||
                            type == report::BandType::GroupHeader;
        if (type == report::BandType::PageHeader) {
            at = 0;
        } else if (type == report::BandType::PageFooter) {
            at = static_cast<int>(bands.size());
        } else if (selected >= 0) {
            // With band 2 selected, a GroupHeader is inserted at 2 and pushes the selected band to
            // 3, while a GroupFooter goes to 3.
            at = header ? selected : selected + 1;
        } else {
            // After the last band that prints before it.
            at = 0;
            // For bands ranked [0,1,5,14], inserting a GroupHeader (rank 4) gives at = 2, right
            // after the report title.
            for (int i = 0; i < static_cast<int>(bands.size()); ++i)
                if (bandRank(bands[i].type) <= bandRank(type))
                    at = i + 1;
        }
        bands.insert(bands.begin() + at, b);
        made = Ref::bandOf(page, at);
        s.selection = {made};
        return true;
    });
    return made;
}

// The new page copies the paper size and margins of the last page. Its number starts at page count
// + 1 and skips names already used, so with pages "Strona1" and "Strona3", 3 is taken and 4 is
// used. The view switches to the new page.
void DesignDocument::addPage()
{
    edit(QStringLiteral("Dodanie strony"), [&](State &s) {
        report::Page p;
        const report::Page &last = s.t.pages.back();
        p.width = last.width;
        p.height = last.height;
        p.margins = last.margins;
        for (int i = static_cast<int>(s.t.pages.size()) + 1;; ++i) {
            const QString name = QStringLiteral("Strona%1").arg(i);
            if (std::none_of(s.t.pages.begin(), s.t.pages.end(), [&](const auto &x) { return same(x.name, name); })) {
                p.name = name;
                break;
            }
        }
        s.t.pages.push_back(p);
        s.selection.clear();
        s.sheet = {false, static_cast<int>(s.t.pages.size()) - 1};
        return true;
    });
}

// The caption starts out equal to the free name, and the view switches to the new dialog.
void DesignDocument::addDialog()
{
    edit(QStringLiteral("Dodanie strony dialogu"), [&](State &s) {
        report::DialogPage d;
        d.name = s.t.freeName(QStringLiteral("Dialog"));
        d.caption = d.name;
        s.t.dialogs.push_back(d);
        s.selection.clear();
        s.sheet = {true, static_cast<int>(s.t.dialogs.size()) - 1};
        return true;
    });
}

// An empty selection returns false before edit runs. Removing every page is refused with an error,
// leaving the template unchanged.
bool DesignDocument::removeSelection(QString *error)
{
    if (m_selection.isEmpty())
        return false;
    return edit(QStringLiteral("Usunięcie"), [&](State &s) {
        QList<Ref> refs = s.selection;
        std::sort(refs.begin(), refs.end(), laterFirst);
        const int pagesRemoved = static_cast<int>(
            std::count_if(refs.begin(), refs.end(), [](const Ref &r) { return r.kind == Ref::Kind::Page; }));
        // fixSelection has already dropped duplicates, so each page is counted once.
        if (pagesRemoved >= static_cast<int>(s.t.pages.size())) {
            if (error)
                *error = QStringLiteral("Wzorzec musi mieć co najmniej jedną stronę.");
            return false;
        }
        // Objects and controls first, then the bands and pages holding others, so positions stay valid.
        for (const Ref &r : refs) {
            if (r.kind == Ref::Kind::Object)
                s.t.pages[r.sheet].bands[r.band].objects.erase(s.t.pages[r.sheet].bands[r.band].objects.begin() +
                                                               r.index);
            else if (r.kind == Ref::Kind::Control)
                s.t.dialogs[r.sheet].controls.erase(s.t.dialogs[r.sheet].controls.begin() + r.index);
        }
        // Thanks to the descending sort, a higher band index on a page is erased before a lower
        // one. Child and data band links naming the removed band are cleared on that page.
        for (const Ref &r : refs)
            if (r.kind == Ref::Kind::Band) {
                auto &bands = s.t.pages[r.sheet].bands;
                const QString name = bands[r.band].name;
                bands.erase(bands.begin() + r.band);
                for (auto &b : bands) {
                    if (!name.isEmpty() && same(b.child, name))
                        b.child.clear();
                    if (!name.isEmpty() && same(b.dataBand, name))
                        b.dataBand.clear();
                }
            }
        // Pages and dialogs are each erased in descending sheet order within their own list, so
        // earlier indexes stay valid.
        for (const Ref &r : refs) {
            if (r.kind == Ref::Kind::Page)
                s.t.pages.erase(s.t.pages.begin() + r.sheet);
            else if (r.kind == Ref::Kind::Dialog)
                s.t.dialogs.erase(s.t.dialogs.begin() + r.sheet);
        }
        // With the selection cleared, fixSelection pulls the sheet back into range if its page or
        // dialog was removed.
        s.selection.clear();
        return true;
    });
}

// Only objects and controls move. If nothing movable is selected, fn returns false and no step is
// recorded. With merge set, consecutive moves in one session fold into one undo step.
void DesignDocument::moveSelection(QPointF delta, bool merge)
{
    edit(
        QStringLiteral("Przesunięcie"),
        [&](State &s) {
            bool any = false;
            for (const Ref &r : s.selection) {
                QRectF *rect = nullptr;
                if (r.kind == Ref::Kind::Object)
                    rect = &s.t.pages[r.sheet].bands[r.band].objects[r.index].rect;
                else if (r.kind == Ref::Kind::Control)
                    rect = &s.t.dialogs[r.sheet].controls[r.index].rect;
                if (!rect)
                    continue;
                // Nothing is pushed above its band's top or off a dialog's corner.
                const double minX = r.kind == Ref::Kind::Control ? 0 : -kMaxOffset;
                // Controls stop at x 0 and objects at -kMaxOffset; both stop at y 0, so an object
                // at y 2 moved by -5 ends at 0. There is no upper bound.
                rect->moveTo(std::max(minX, rect->x() + delta.x()), std::max(0.0, rect->y() + delta.y()));
                any = true;
            }
            return any;
        },
        merge ? QStringLiteral("move") : QString());
}

// Only objects and controls resize, and merged resizes fold into one step just as moves do.
void DesignDocument::resizeSelection(QSizeF delta, bool merge)
{
    edit(
        QStringLiteral("Zmiana rozmiaru"),
        [&](State &s) {
            bool any = false;
            for (const Ref &r : s.selection) {
                QRectF *rect = nullptr;
                bool line = false;
                if (r.kind == Ref::Kind::Object) {
                    auto &o = s.t.pages[r.sheet].bands[r.band].objects[r.index];
                    rect = &o.rect;
                    line = o.kind == report::ObjectKind::Line;
                } else if (r.kind == Ref::Kind::Control) {
                    rect = &s.t.dialogs[r.sheet].controls[r.index].rect;
                }
                if (!rect)
                    continue;
                const double w = rect->width() + delta.width(), h = rect->height() + delta.height();
                // Line rects may get a negative width or height; other rects stop at zero size.
                rect->setWidth(line ? w : std::max(0.0, w));
                rect->setHeight(line ? h : std::max(0.0, h));
                any = true;
            }
            return any;
        },
        merge ? QStringLiteral("resize") : QString());
}

// Applies absolute rects from drags and may move objects to another band on the same page. The
// rect is set before the object is copied for the move, so it arrives with its new position.
void DesignDocument::place(const QList<Placement> &placements)
{
    edit(QStringLiteral("Przesunięcie"), [&](State &s) {
        // New positions of every object on the pages touched: old (band, index) -> new (band, index).
        struct Moved {
            int page, from, index, to;
            report::Object object;
        };
        std::vector<Moved> moved;
        for (const Placement &p : placements) {
            if (!refExists(s.t, p.ref))
                return false;
            if (p.ref.kind == Ref::Kind::Control) {
                s.t.dialogs[p.ref.sheet].controls[p.ref.index].rect = p.rect;
                continue;
            }
            if (p.ref.kind != Ref::Kind::Object)
                continue;
            auto &page = s.t.pages[p.ref.sheet];
            auto &o = page.bands[p.ref.band].objects[p.ref.index];
            o.rect = p.rect;
            // A band change happens only when the target band exists and differs from the current
            // one; otherwise the object stays in its band.
            if (p.band >= 0 && p.band != p.ref.band && p.band < static_cast<int>(page.bands.size()))
                moved.push_back({p.ref.sheet, p.ref.band, p.ref.index, p.band, o});
        }
        if (moved.empty())
            return true;
        // Objects leaving a band are taken out from the back, then appended to their new bands in order.
        std::vector<Moved> order = moved;
        std::sort(order.begin(), order.end(), [](const Moved &a, const Moved &b) {
            return std::tie(a.page, a.from, a.index) > std::tie(b.page, b.from, b.index);
        });
        // Objects staying in a source band shift down by the number of leaving objects before
        // them. If objects 1 and 3 leave a band of five, object 4 becomes 2 and object 2 becomes
        // 1.
        auto newIndex = [&](const Ref &r) -> Ref {
            for (const Moved &m : moved)
                if (m.page == r.sheet && m.from == r.band && m.index == r.index)
                    return r; // resolved below
            int shift = 0;
            for (const Moved &m : moved)
                shift += m.page == r.sheet && m.from == r.band && m.index < r.index;
            return Ref::object(r.sheet, r.band, r.index - shift);
        };
        QList<Ref> selection;
        for (const Ref &r : s.selection) {
            const bool leaving = std::any_of(moved.begin(), moved.end(), [&](const Moved &m) {
                return r.kind == Ref::Kind::Object && m.page == r.sheet && m.from == r.band && m.index == r.index;
            });
            if (r.kind == Ref::Kind::Object && !leaving)
                selection << newIndex(r);
            else if (r.kind != Ref::Kind::Object)
                selection << r;
        }
        // Erasing from the highest (page, band, index) first keeps the lower indexes valid.
        for (const Moved &m : order) {
            auto &objects = s.t.pages[m.page].bands[m.from].objects;
            objects.erase(objects.begin() + m.index);
        }
        // Moved objects are appended in placement order, and their new positions replace them in
        // the selection.
        for (const Moved &m : moved) {
            auto &objects = s.t.pages[m.page].bands[m.to].objects;
            objects.push_back(m.object);
            selection << Ref::object(m.page, m.to, static_cast<int>(objects.size()) - 1);
        }
        s.selection = selection;
        return true;
    });
}

// The height is clamped to between 0 and kMaxOffset, and the band becomes the sole selection, even
// when the height was already that value.
void DesignDocument::setBandHeight(int page, int bandIndex, double height)
{
    edit(QStringLiteral("Zmiana wysokości pasma"), [&](State &s) {
        if (page < 0 || page >= static_cast<int>(s.t.pages.size()) || bandIndex < 0 ||
            bandIndex >= static_cast<int>(s.t.pages[page].bands.size()))
            return false;
        s.t.pages[page].bands[bandIndex].height = std::clamp(height, 0.0, kMaxOffset);
        s.selection = {Ref::bandOf(page, bandIndex)};
        return true;
    });
}

// Only the first selected band moves one step, swapping with its neighbour, objects and all. At
// either end, no step is recorded. The selection becomes just that band at its new index.
void DesignDocument::moveBand(int direction)
{
    edit(QStringLiteral("Przesunięcie pasma"), [&](State &s) {
        for (Ref &r : s.selection)
            if (r.kind == Ref::Kind::Band) {
                auto &bands = s.t.pages[r.sheet].bands;
                const int to = r.band + (direction < 0 ? -1 : 1);
                if (to < 0 || to >= static_cast<int>(bands.size()))
                    return false;
                std::swap(bands[r.band], bands[to]);
                s.selection = {Ref::bandOf(r.sheet, to)};
                return true;
            }
        return false;
    });
}

namespace {

// There is no bounds check; callers pass refs from a selection already run through fixSelection.
QRectF *rectOf(report::Template &t, const Ref &r)
{
    if (r.kind == Ref::Kind::Object)
        return &t.pages[r.sheet].bands[r.band].objects[r.index].rect;
    if (r.kind == Ref::Kind::Control)
        return &t.dialogs[r.sheet].controls[r.index].rect;
    return nullptr;
}

} // namespace

// The first selected rect is the reference, and the others move without resizing. For Right, with
// the first at x 10 and width 50, a 20-wide rect moves to x 40. Fewer than two movable items
// record no step.
void DesignDocument::align(Align how)
{
    edit(QStringLiteral("Wyrównanie"), [&](State &s) {
        QList<QRectF *> rects;
        for (const Ref &r : s.selection)
            if (QRectF *rect = rectOf(s.t, r))
                rects << rect;
        if (rects.size() < 2)
            return false;
        const QRectF first = *rects.front();
        for (QRectF *r : rects.mid(1)) {
            switch (how) {
            case Align::Left:
                r->moveLeft(first.left());
                break;
            case Align::Right:
                r->moveLeft(first.x() + first.width() - r->width());
                break;
            case Align::Top:
                r->moveTop(first.top());
                break;
            case Align::Bottom:
                r->moveTop(first.y() + first.height() - r->height());
                break;
            case Align::CenterHorizontal:
                r->moveLeft(first.x() + (first.width() - r->width()) / 2);
                break;
            case Align::CenterVertical:
                r->moveTop(first.y() + (first.height() - r->height()) / 2);
                break;
            }
        }
        return true;
    });
}

// Takes the first rect's size: Width copies only the width, Height only the height, and any other
// value copies both.
void DesignDocument::sameSize(SameSize how)
{
    edit(QStringLiteral("Ten sam rozmiar"), [&](State &s) {
        QList<QRectF *> rects;
        for (const Ref &r : s.selection)
            if (QRectF *rect = rectOf(s.t, r))
                rects << rect;
        if (rects.size() < 2)
            return false;
        const QSizeF size = rects.front()->size();
        for (QRectF *r : rects.mid(1)) {
            if (how != SameSize::Height)
                r->setWidth(size.width());
            if (how != SameSize::Width)
                r->setHeight(size.height());
        }
        return true;
    });
}

// Works on a copy, so the first rejected value leaves the page untouched and its reason in error.
// For example, shrinking the paper while the old margins stay in place could be rejected; hence
// the order.
bool DesignDocument::setPageSetup(int page, double width, double height, const QMarginsF &margins, QString *error)
{
    return edit(QStringLiteral("Ustawienia strony"), [&](State &s) {
        if (page < 0 || page >= static_cast<int>(s.t.pages.size()))
            return false;
        report::Page p = s.t.pages[page];
        // Margins first at zero so that any new paper size is accepted before its margins are checked.
        const bool ok = report::setProperty(p, QStringLiteral("margins.left"), 0, error) &&
                        report::setProperty(p, QStringLiteral("margins.right"), 0, error) &&
                        report::setProperty(p, QStringLiteral("margins.top"), 0, error) &&
                        report::setProperty(p, QStringLiteral("margins.bottom"), 0, error) &&
                        report::setProperty(p, QStringLiteral("width"), width, error) &&
                        report::setProperty(p, QStringLiteral("height"), height, error) &&
                        report::setProperty(p, QStringLiteral("margins.left"), margins.left(), error) &&
                        report::setProperty(p, QStringLiteral("margins.right"), margins.right(), error) &&
                        report::setProperty(p, QStringLiteral("margins.top"), margins.top(), error) &&
                        report::setProperty(p, QStringLiteral("margins.bottom"), margins.bottom(), error);
        if (!ok)
            return false;
        s.t.pages[page] = p;
        return true;
    });
}

// An identical list leaves the template equal, so no undo step is recorded.
void DesignDocument::setVariables(std::vector<report::Variable> variables)
{
    edit(QStringLiteral("Zmienne wzorca"), [&](State &s) {
        s.t.variables = variables;
        return true;
    });
}

// Serializes the selected objects and controls in selection order, as compact JSON tagged with a
// format name. Bands, pages and dialogs are skipped. An empty array means nothing copyable was
// selected.
QByteArray DesignDocument::copySelection() const
{
    QJsonArray objects, controls;
    for (const Ref &r : m_selection) {
        if (const report::Object *o = object(r))
            objects.append(report::objectToJson(*o));
        else if (const report::DialogControl *c = control(r))
            controls.append(report::controlToJson(*c));
    }
    if (objects.isEmpty() && controls.isEmpty())
        return {};
    QJsonObject json{{QStringLiteral("format"), QStringLiteral("norvata-report-elements")}};
    if (!objects.isEmpty())
        json.insert(QStringLiteral("objects"), objects);
    if (!controls.isEmpty())
        json.insert(QStringLiteral("controls"), controls);
    return QJsonDocument(json).toJson(QJsonDocument::Compact);
}

bool DesignDocument::paste(const QByteArray &data, double offset)
{
    const QJsonDocument doc = QJsonDocument::fromJson(data);
    // Data that is not a JSON object or carries another format tag is rejected before any edit.
    if (!doc.isObject() || doc[QStringLiteral("format")].toString() != u"norvata-report-elements")
        return false;
    const QJsonArray objects = doc[QStringLiteral("objects")].toArray();
    const QJsonArray controls = doc[QStringLiteral("controls")].toArray();
    // Computed from the current state, which is also what edit's copy starts from, so the index is
    // valid inside the callback.
    const int target = currentBand();
    return edit(QStringLiteral("Wklejenie"), [&](State &s) {
        QList<Ref> pasted;
        // Objects paste only onto a page with a band, and controls only onto a dialog; the other
        // kind in the data is ignored. If nothing lands, no step is recorded.
        if (!s.sheet.dialog && target >= 0 && !objects.isEmpty()) {
            auto &objs = s.t.pages[s.sheet.index].bands[target].objects;
            for (const QJsonValue &v : objects) {
                report::Object o = report::objectFromJson(v.toObject());
                // Empty or taken names are regenerated from their stem, so a pasted "Memo12" is
                // renamed while the original still exists.
                if (o.name.isEmpty() || nameTaken(s.t, o.name))
                    o.name = s.t.freeName(stemOf(o.name, kindPrefix(o.kind)));
                // With offset 5, a copy of an object at (10,10) lands at (15,15); pasting again
                // gives (20,20), since (15,15) is now taken as well.
                while (std::any_of(objs.begin(), objs.end(), [&](const auto &x) { return x.rect == o.rect; }))
                    o.rect.translate(offset, offset);
                objs.push_back(o);
                pasted << Ref::object(s.sheet.index, target, static_cast<int>(objs.size()) - 1);
            }
        } else if (s.sheet.dialog && !controls.isEmpty()) {
            auto &ctrls = s.t.dialogs[s.sheet.index].controls;
            for (const QJsonValue &v : controls) {
                report::DialogControl c = report::controlFromJson(v.toObject());
                if (c.name.isEmpty() || nameTaken(s.t, c.name))
                    c.name = s.t.freeName(stemOf(c.name, QStringLiteral("Kontrolka")));
                while (std::any_of(ctrls.begin(), ctrls.end(), [&](const auto &x) { return x.rect == c.rect; }))
                    c.rect.translate(8, 8);
                ctrls.push_back(c);
                pasted << Ref::control(s.sheet.index, static_cast<int>(ctrls.size()) - 1);
            }
        }
        if (pasted.isEmpty())
            return false;
        s.selection = pasted;
        return true;
    });
}

// Sizes are in the page's units; a line has zero height. Unsupported and any unlisted kind get
// 20x10.
QSizeF defaultSize(report::ObjectKind kind)
{
    switch (kind) {
    case report::ObjectKind::Text:
        return {40, 5};
    case report::ObjectKind::Line:
        return {40, 0};
    case report::ObjectKind::Shape:
        return {30, 15};
    case report::ObjectKind::Picture:
        return {30, 20};
    case report::ObjectKind::RichText:
        return {60, 10};
    case report::ObjectKind::Barcode:
        return {20, 20};
    case report::ObjectKind::Unsupported:
        break;
    }
    return {20, 10};
}

// A non-positive step leaves the value unchanged. For example, 7.4 with step 2.5 gives 2.96, which
// rounds to 3, so the result is 7.5.
double snap(double value, double step)
{
    if (step <= 0)
        return value;
    // Rounded to a tenth of a micrometre so that 0.1 + 0.2 lands on the grid.
    return std::round(std::round(value / step) * step * 10000) / 10000;
}

// Orders band types top to bottom as they print; insertBand uses it to place a band when none is
// selected. An unlisted type ranks 15, after page footers.
int bandRank(report::BandType type)
{
    using report::BandType;
    switch (type) {
    case BandType::PageHeader:
        return 0;
    case BandType::ReportTitle:
        return 1;
    case BandType::ColumnHeader:
        return 2;
    case BandType::MasterHeader:
        return 3;
    case BandType::GroupHeader:
        return 4;
    case BandType::MasterData:
        return 5;
    case BandType::DetailHeader:
        return 6;
    case BandType::DetailData:
        return 7;
    case BandType::DetailFooter:
        return 8;
    case BandType::Child:
        return 9;
    case BandType::GroupFooter:
        return 10;
    case BandType::MasterFooter:
        return 11;
    case BandType::ReportSummary:
        return 12;
    case BandType::ColumnFooter:
        return 13;
    case BandType::PageFooter:
        return 14;
    }
    return 15;
}

// Bands stack downward from the top margin in list order: with a margin of 10 and heights 20 and
// 15, the tops are 10 and 30.
QList<double> bandTops(const report::Page &page)
{
    QList<double> tops;
    double y = page.margins.top();
    for (const report::Band &b : page.bands) {
        tops << y;
        y += b.height;
    }
    return tops;
}

// Scans from the last band, and the first band whose top is at or above y decides the result. With
// tops 10 and 30 and heights 20 and 15: y 35 gives 1, y 50 gives -1 (past the bottom at 45), and y
// 5 gives -1.
int bandAt(const report::Page &page, double y)
{
    const QList<double> tops = bandTops(page);
    for (int i = static_cast<int>(tops.size()) - 1; i >= 0; --i)
        if (y >= tops[i])
            return y < tops[i] + page.bands[i].height ? i : -1;
    return -1;
}

} // namespace design
