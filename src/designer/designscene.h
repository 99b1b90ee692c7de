#pragma once
// The designer's drawing: the sheet shown (a page with its bands to scale, or a dialog page) as a graphics
// scene over the edited template, and the view that moves, resizes and selects with mouse and keys.

#include "designer/designdocument.h"

#include <QGraphicsScene>
#include <QGraphicsView>
#include <optional>

namespace design {

class ObjectItem;
class BandItem;

class DesignScene : public QGraphicsScene {
    Q_OBJECT
public:
    // `pixelsPerMm` at zoom 1: the view's logical resolution, so fonts and lengths agree.
    DesignScene(DesignDocument &doc, double pixelsPerMm, QObject *parent = nullptr);
    ~DesignScene() override;

    DesignDocument &document() { return m_doc; }
    double pixelsPerMm() const { return m_k; }
    // Scene units per length unit of the sheet shown: mm on a page, pixels on a dialog page.
    double unit() const { return m_doc.sheet().dialog ? 1.0 : m_k; }

    // Grid step in mm (dialog pages use 4 pixels); snapping puts dragged edges on it.
    double gridStep() const { return m_grid; }
    void setGridStep(double mm);
    bool gridVisible() const { return m_showGrid; }
    void setGridVisible(bool on);
    bool snapping() const { return m_snap; }
    void setSnapping(bool on) { m_snap = on; }
    // The step the sheet shown snaps to, in its unit.
    double sheetGrid() const { return m_doc.sheet().dialog ? 4.0 : m_grid; }
    double snapValue(double v) const { return m_snap ? snap(v, sheetGrid()) : v; }

    // Where the paper (or the dialog's form) starts: the rulers' zero.
    QPointF origin() const { return {0, 0}; }
    // The band of the page shown under scene point `p` (-1: none), and a band's top-left in the scene.
    int bandAtScene(QPointF p) const;
    QPointF bandOrigin(int band) const;
    // The scene rectangle of an element of the sheet shown (objects, bands, controls).
    QRectF sceneRectOf(const Ref &ref) const;
    // The object or control under a scene point, else its band; nullopt over nothing.
    std::optional<Ref> elementAt(QPointF p) const;

    // Turns what the mouse did into one undo step: moved objects (into the band under their top edge),
    // a resized object or a band's new height. Called by the view when the button is released.
    void commitMouseEdits();
    void setPendingResize(const Ref &ref, const QRectF &rect) { m_pendingResize = {ref, rect}; }
    void setPendingBandHeight(int band, double height) { m_pendingBand = {band, height}; }

    // Rebuilds every item from the document (after any change of the model or the sheet).
    void rebuild();

private:
    void syncSelectionFromDocument();
    void selectionFromScene();

    DesignDocument &m_doc;
    double m_k;
    double m_grid = 1;
    bool m_showGrid = true;
    bool m_snap = true;
    bool m_syncing = false;
    Sheet m_builtSheet{false, -1};
    std::pair<Ref, QRectF> m_pendingResize{Ref{Ref::Kind::Template}, {}};
    std::pair<int, double> m_pendingBand{-1, 0};
    friend class ObjectItem;
    friend class BandItem;
};

class DesignView : public QGraphicsView {
    Q_OBJECT
public:
    explicit DesignView(DesignScene *scene, QWidget *parent = nullptr);

    double zoom() const { return m_zoom; }
    void setZoom(double zoom);
    // The zoom at which the sheet's width fills the view.
    double fitWidthZoom() const;
    // Tab order through the sheet: each band followed by its objects; dialog controls in order.
    void selectNext(bool backwards);

signals:
    void zoomChanged(double zoom);
    void viewMoved();                  // scrolled or zoomed: the rulers follow
    void cursorAt(QPointF sheetPoint); // the mouse over the sheet, in its unit
    // Enter (or a double click) on an element: edit its text, or go to the inspector.
    void editRequested();
    // The left button went down over band `band` at `at` (mm within the band, on the grid).
    void pressedAt(int band, QPointF at);
    // A text dropped from the lists at a point of a band.
    void insertDropped(int band, QPointF at, const QString &text);

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    DesignScene *m_scene;
    double m_zoom = 1;
};

// The drag format of the insert lists.
inline constexpr const char *kInsertMime = "application/x-norvata-insert";

} // namespace design
