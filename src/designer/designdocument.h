#pragma once
// The template being designed: the model, its file, the selection and every edit as one undo step.

#include "report/model.h"

#include <QList>
#include <QObject>
#include <QPointF>
#include <QUndoStack>
#include <QVariant>
#include <functional>
#include <optional>

namespace design {

// An element of the template by position. Pages and dialog pages are "sheets": `sheet` is the index
// of the page (Object, Band, Page) or of the dialog page (Control, Dialog); Template is the whole.
struct Ref {
    enum class Kind { Object, Band, Page, Control, Dialog, Template };
    Kind kind = Kind::Object;
    int sheet = 0;
    int band = -1;  // Object, Band
    int index = -1; // Object within its band, Control within its dialog page
    bool operator==(const Ref &) const = default;

    static Ref object(int page, int band, int index) { return {Kind::Object, page, band, index}; }
    static Ref bandOf(int page, int band) { return {Kind::Band, page, band, -1}; }
    static Ref page(int page) { return {Kind::Page, page, -1, -1}; }
    static Ref control(int dialog, int index) { return {Kind::Control, dialog, -1, index}; }
    static Ref dialog(int dialog) { return {Kind::Dialog, dialog, -1, -1}; }
    static Ref whole() { return {Kind::Template, 0, -1, -1}; }
};

// What the designer shows: a page of bands or a dialog page.
struct Sheet {
    bool dialog = false;
    int index = 0;
    bool operator==(const Sheet &) const = default;
};

enum class Align { Left, Right, Top, Bottom, CenterHorizontal, CenterVertical };
enum class SameSize { Width, Height, Both };

// The clipboard's format for objects and dialog controls.
inline constexpr const char *kClipboardMime = "application/x-norvata-report-elements";

class DesignDocument : public QObject {
    Q_OBJECT
public:
    explicit DesignDocument(report::Template t = newTemplate(), QString path = {}, QObject *parent = nullptr);
    ~DesignDocument() override;

    // A new template: one A4 page with a report title band.
    static report::Template newTemplate();

    const report::Template &tmpl() const { return m_t; }
    const QString &path() const { return m_path; }
    // Starts over on another template (opening, "Nowy"); the undo history is cleared.
    void reset(report::Template t, QString path);
    // Writes the file in one step; on success it is the document's file and the state is unchanged since.
    bool save(const QString &path, QString *error = nullptr);
    bool isModified() const { return !m_undo.isClean(); }
    QUndoStack &undoStack() { return m_undo; }

    // The sheet shown; it follows the selection and is kept valid after every edit.
    Sheet sheet() const { return m_sheet; }
    void setSheet(Sheet sheet);

    const QList<Ref> &selection() const { return m_selection; }
    void select(QList<Ref> refs);
    // The band new objects go into: the selected band, the band of the first selected object, else the
    // sheet's first data band, else its first band; -1 on a dialog page or a page without bands.
    int currentBand() const;

    // Lookups; null for a reference that does not exist.
    const report::Object *object(const Ref &r) const;
    const report::Band *band(const Ref &r) const;
    const report::DialogControl *control(const Ref &r) const;
    bool exists(const Ref &r) const;

    // Every edit below is one undo step named `what`; a refused edit changes nothing, leaves no step and
    // gives a Polish reason.
    bool setProperty(const QList<Ref> &refs, const QString &key, const QVariant &value, QString *error = nullptr);
    // A new object of `kind` in band `band` of page `page` at `at` (mm within the band), selected; the
    // band grows to hold it. A prototype gives its properties (text, picture) and, when not empty, its size.
    Ref insertObject(int page, int band, report::ObjectKind kind, QPointF at = {});
    Ref insertObject(int page, int band, const report::Object &prototype, QPointF at = {});
    // A new control on dialog page `dialog` at `at` (pixels), by default under the controls already there;
    // selected.
    Ref insertControl(int dialog, report::ControlKind kind, std::optional<QPointF> at = std::nullopt);
    // A new band placed where its type prints (a header before the selected band, a page header first,
    // a page footer last, others after the selected band), selected.
    Ref insertBand(int page, report::BandType type, const QString &dataset = {});
    // A new page or dialog page after the others, shown.
    void addPage();
    void addDialog();
    // Removes the selected elements (objects, controls, bands with their objects, pages, dialogs); the
    // template always keeps one page. References to a removed band by other bands are cleared.
    bool removeSelection(QString *error = nullptr);
    // Moves the selected objects or controls by `delta` (mm, or pixels on a dialog page). Successive moves
    // of the same selection with `merge` make one undo step, so arrow-key nudges undo together.
    void moveSelection(QPointF delta, bool merge);
    // Grows or shrinks the selected objects or controls; sizes stop at 0 (a line may turn round).
    void resizeSelection(QSizeF delta, bool merge);
    // Sets the rects of objects or controls; an object whose new top lies in another band of the same
    // page is given `bands` entry as its band (positions in mm within that band). One step.
    struct Placement {
        Ref ref;
        QRectF rect;
        int band = -1; // objects: the band it ends in (-1: its own)
    };
    void place(const QList<Placement> &placements);
    // Sets a band's height (a drag of its lower edge).
    void setBandHeight(int page, int band, double height);
    // Moves the selected band one place up or down in its page.
    void moveBand(int direction);
    // Aligns the selected objects or controls to the first selected; makes them the first one's size.
    void align(Align how);
    void sameSize(SameSize how);
    // Page setup and the template's variables as single steps.
    bool setPageSetup(int page, double width, double height, const QMarginsF &margins, QString *error = nullptr);
    void setVariables(std::vector<report::Variable> variables);

    // The selected objects or controls for the clipboard; empty when none is selected.
    QByteArray copySelection() const;
    // Pastes clipboard data into the current band (objects) or dialog page (controls). Names already used
    // get the next free name of their kind; elements that would land on their originals move one grid step.
    // False when the data holds nothing that fits the sheet shown.
    bool paste(const QByteArray &data, double offset = 2);

signals:
    void changed();          // the model changed: views rebuild from it
    void selectionChanged(); // the selection or the sheet changed
    void modifiedChanged(bool modified);

private:
    friend class Snapshot;
    struct State {
        report::Template t;
        QList<Ref> selection;
        Sheet sheet;
    };
    // Runs `edit` on a copy; when it returns true the copy becomes the template as one undo step.
    bool edit(const QString &what, const std::function<bool(State &)> &edit, const QString &mergeKey = {});
    void restore(const State &s);
    void fixSelection(State &s) const;
    State state() const { return {m_t, m_selection, m_sheet}; }

    report::Template m_t;
    QString m_path;
    QList<Ref> m_selection;
    Sheet m_sheet;
    QUndoStack m_undo;
    quint64 m_session = 0; // changes with the selection and on saving; nudges merge only within one
};

// Default size of a new object, in mm.
QSizeF defaultSize(report::ObjectKind kind);
// Rounds to the nearest multiple of `step` (none for a step of 0).
double snap(double value, double step);
// The rank that decides where a band of a type is placed among others.
int bandRank(report::BandType type);

// Bands of a page stacked from its top margin in the order of the page: the top of each in mm from the
// paper's top edge.
QList<double> bandTops(const report::Page &page);
// The band at `y` mm from the paper's top; -1 above the first band or below the last one.
int bandAt(const report::Page &page, double y);

} // namespace design
