/*
 * Builds a QGraphicsScene from the document's current sheet and turns mouse and keyboard work on
 * it back into document edits. DesignScene::rebuild clears and recreates every item whenever the
 * document changes. A page becomes a paper item, then a band item, a caption tab and one object
 * item per object for each band; a dialog page becomes a form item with one item per control.
 * Selection flows both ways, and m_syncing stops the two directions from feeding each other. Drags
 * only move items and record pending values; DesignView calls commitMouseEdits on left release,
 * which turns them into one document edit.
 */
#include "designer/designscene.h"

#include "report/prepared.h"
#include "report/properties.h"
#include "report/textlayout.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QGraphicsItem>
#include <QGraphicsSceneHoverEvent>
#include <QGraphicsSceneMouseEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QStyleOptionFrame>
#include <QStylePainter>
#include <QWheelEvent>

namespace design {

namespace {

// Both are in millimetres and scaled by pixelsPerMm in rebuild, so the tabs run from -(42+2) mm to
// -2 mm left of the paper's edge.
constexpr double kTabWidth = 42; // mm: the band captions left of the paper
constexpr double kTabGap = 2;
// Divided by the view's scale wherever it is used, so a handle is 7 screen pixels at any zoom.
constexpr int kHandle = 7;        // view pixels: the side of a resize handle
// Drawn above y = 0, so a control at (0, 0) lands on the corner of the page's client area.
constexpr double kFormTitle = 22; // pixels: a dialog page's title bar

// Lengths from the mouse are kept to a micrometre, so files do not fill with rounding noise.
double tidy(double v)
{
    // For example, 12.3456789 becomes 12.346.
    return std::round(v * 1000) / 1000;
}
// Used for selection outlines, filled handles and dialog title bars.
const QColor kAccent(0x2a, 0x6f, 0xdb);

// Lets items() be filtered by type(), so static_cast<ObjectItem *> is only applied where type() is
// ElementKind.
enum ItemKind { PaperKind = QGraphicsItem::UserType + 1, BandKind, TabKind, ElementKind, FormKind };

// The view's scale, to keep handles and hit margins the same size on screen at any zoom.
double viewScale(const QGraphicsItem *item)
{
    // With no view there is nothing to keep constant, so 1 is used. Only the first view's
    // horizontal scale is read, which matches the uniform scale that DesignView::setZoom sets.
    if (!item->scene() || item->scene()->views().isEmpty())
        return 1;
    return item->scene()->views().front()->transform().m11();
}

// Pastel fills that tell the kinds of band apart: page and report frames, headers, data, footers.
QColor bandTint(report::BandType t)
{
    using report::BandType;
    // Types not listed fall through to the light grey default.
    switch (t) {
    case BandType::MasterData:
    case BandType::DetailData:
        return QColor(0xe6, 0xf4, 0xe3);
    case BandType::MasterHeader:
    case BandType::DetailHeader:
    case BandType::GroupHeader:
    case BandType::ColumnHeader:
        return QColor(0xe4, 0xee, 0xfb);
    case BandType::MasterFooter:
    case BandType::DetailFooter:
    case BandType::GroupFooter:
    case BandType::ColumnFooter:
        return QColor(0xfb, 0xf1, 0xdc);
    case BandType::PageHeader:
    case BandType::PageFooter:
        return QColor(0xef, 0xe8, 0xf7);
    default:
        return QColor(0xf4, 0xf4, 0xf4);
    }
}

// The sheet of paper at scene scale. m_size may be taller than the paper when the bands need more
// room, and m_printable shows the margins. A z of -10 keeps it under the bands (-5) and the
// objects.
class PaperItem : public QGraphicsItem {
public:
    PaperItem(QSizeF size, QRectF printable, double paperHeight)
        : m_size(size), m_printable(printable), m_paperHeight(paperHeight)
    {
        setZValue(-10);
    }
    int type() const override { return PaperKind; }
    // The extra 4 pixels cover the shadow, which is drawn 3 pixels down and right.
    QRectF boundingRect() const override { return QRectF(QPointF(0, 0), m_size).adjusted(0, 0, 4, 4); }
    void paint(QPainter *p, const QStyleOptionGraphicsItem *, QWidget *) override
    {
        const QRectF paper(QPointF(0, 0), m_size);
        p->fillRect(paper.translated(3, 3), QColor(0x50, 0x50, 0x50, 90));
        p->fillRect(paper, Qt::white);
        QPen margin(QColor(0xb0, 0xb0, 0xb0), 0);
        margin.setStyle(Qt::DashLine);
        p->setPen(margin);
        p->setBrush(Qt::NoBrush);
        p->drawRect(m_printable);
        if (m_paperHeight < m_size.height()) {
            // The bands need more than one sheet of paper: where the paper ends.
            QPen end(QColor(0xd0, 0x40, 0x40), 0);
            end.setStyle(Qt::DashDotLine);
            p->setPen(end);
            p->drawLine(QPointF(0, m_paperHeight), QPointF(m_size.width(), m_paperHeight));
        }
    }

private:
    QSizeF m_size;
    QRectF m_printable;
    double m_paperHeight;
};

// A dialog page drawn as a window, with its title bar above the origin and its client area from
// (0, 0) to m_size.
class FormItem : public QGraphicsItem {
public:
    FormItem(QSizeF size, QString caption) : m_size(size), m_caption(std::move(caption)) { setZValue(-10); }
    int type() const override { return FormKind; }
    QRectF boundingRect() const override
    {
        // Reaches kFormTitle above the origin for the title and a few pixels further for the
        // outline pen and the shadow.
        return QRectF(-1, -kFormTitle - 1, m_size.width() + 5, m_size.height() + kFormTitle + 5);
    }
    void paint(QPainter *p, const QStyleOptionGraphicsItem *, QWidget *widget) override
    {
        // Takes the painting widget's palette, so the client area has the window colour of the
        // current style.
        const QPalette pal = widget ? widget->palette() : QApplication::palette();
        p->fillRect(QRectF(3, 3 - kFormTitle, m_size.width(), m_size.height() + kFormTitle),
                    QColor(0x50, 0x50, 0x50, 90));
        p->fillRect(QRectF(0, -kFormTitle, m_size.width(), kFormTitle), kAccent);
        p->setPen(Qt::white);
        QFont f = QApplication::font();
        f.setBold(true);
        p->setFont(f);
        p->drawText(QRectF(8, -kFormTitle, m_size.width() - 16, kFormTitle), Qt::AlignVCenter | Qt::AlignLeft,
                    m_caption);
        // The client area is filled after the title and the shadow, and the outline is drawn last
        // over both.
        p->fillRect(QRectF(QPointF(0, 0), m_size), pal.color(QPalette::Window));
        p->setPen(QPen(QColor(0x80, 0x80, 0x80), 0));
        p->drawRect(QRectF(0, -kFormTitle, m_size.width(), m_size.height() + kFormTitle));
    }

private:
    QSizeF m_size;
    QString m_caption;
};

} // namespace

// One band's printable strip. It keeps only the band's index and reads the band from the document
// on each paint, so it stays right until the next rebuild replaces it. Dragging its bottom edge
// changes the height, which the document only receives on release.
class BandItem : public QGraphicsItem {
public:
    BandItem(DesignScene &scene, int index, QSizeF size) : m_scene(scene), m_index(index), m_size(size)
    {
        setAcceptHoverEvents(true);
        setZValue(-5);
    }
    int type() const override { return BandKind; }
    QRectF boundingRect() const override { return QRectF(-1, -1, m_size.width() + 2, m_size.height() + 3); }
    void paint(QPainter *p, const QStyleOptionGraphicsItem *, QWidget *) override
    {
        const report::Band &b = band();
        const QRectF r(QPointF(0, 0), m_size);
        p->fillRect(r, bandTint(b.type));
        if (m_scene.gridVisible() && m_scene.gridStep() > 0) {
            // Dots where the grid lines cross; every fifth only when they would crowd.
            double step = m_scene.gridStep() * m_scene.pixelsPerMm();
            // For example, a 1 mm grid at 4 pixels per mm and zoom 1 gives a 4-pixel step. That is
            // under 6 screen pixels, so every fifth dot is drawn, 20 pixels apart.
            while (step * viewScale(this) < 6)
                step *= 5;
            QPen dot(QColor(0x9a, 0xa4, 0xb4), 0);
            p->setPen(dot);
            QVector<QPointF> points;
            // The 0.01 allowance keeps the last row and column on the band's edge from being lost
            // to floating-point rounding.
            for (double y = 0; y <= r.height() + 0.01; y += step)
                for (double x = 0; x <= r.width() + 0.01; x += step)
                    points << QPointF(x, y);
            p->drawPoints(points.constData(), static_cast<int>(points.size()));
        }
        QPen edge(QColor(0x7a, 0x86, 0x99), 0);
        edge.setStyle(Qt::DashLine);
        p->setPen(edge);
        p->drawLine(r.bottomLeft(), r.bottomRight());
        // The selected band gets an outline 2 screen pixels wide at any zoom.
        if (m_scene.document().selection().contains(Ref::bandOf(m_scene.document().sheet().index, m_index))) {
            p->setPen(QPen(kAccent, 2 / viewScale(this)));
            p->setBrush(Qt::NoBrush);
            p->drawRect(r);
        }
    }

    const report::Band &band() const
    {
        return m_scene.document().tmpl().pages[m_scene.document().sheet().index].bands[m_index];
    }

protected:
    // True within 4 screen pixels above or below the bottom edge.
    bool nearBottom(QPointF local) const { return std::abs(local.y() - m_size.height()) * viewScale(this) <= 4; }
    void hoverMoveEvent(QGraphicsSceneHoverEvent *e) override
    {
        setCursor(nearBottom(e->pos()) ? Qt::SizeVerCursor : Qt::ArrowCursor);
    }
    void mousePressEvent(QGraphicsSceneMouseEvent *e) override
    {
        if (e->button() != Qt::LeftButton || !nearBottom(e->pos())) {
            e->ignore(); // the view selects the band and may start a rubber band
            return;
        }
        // Because this press is not ignored, the item becomes the mouse grabber and receives the
        // later moves and the release.
        m_resizing = true;
    }
    void mouseMoveEvent(QGraphicsSceneMouseEvent *e) override
    {
        if (!m_resizing)
            return;
        // The local y in scene pixels becomes millimetres, is snapped by the scene and kept at
        // zero or more. For example, y = 83 px at 4 px/mm gives 20.75 mm before snapping.
        const double mm = std::max(0.0, m_scene.snapValue(e->pos().y() / m_scene.pixelsPerMm()));
        // boundingRect depends on m_size, so the change must be announced before the size changes.
        prepareGeometryChange();
        m_size.setHeight(mm * m_scene.pixelsPerMm());
        // Only recorded here; DesignScene::commitMouseEdits passes it to the document when the
        // view sees the release.
        m_scene.setPendingBandHeight(m_index, mm);
        update();
    }
    // Ends the drag only; the commit happens in DesignView::mouseReleaseEvent.
    void mouseReleaseEvent(QGraphicsSceneMouseEvent *) override { m_resizing = false; }

private:
    DesignScene &m_scene;
    int m_index;
    QSizeF m_size;
    bool m_resizing = false;
};

namespace {

// A band's caption to the left of the paper, carrying the dataset in its text and tooltip. A left
// click makes that band the whole selection.
class TabItem : public QGraphicsItem {
public:
    TabItem(DesignDocument &doc, int index, QRectF rect, QString caption, QString tip)
        : m_doc(doc), m_index(index), m_rect(rect), m_caption(std::move(caption))
    {
        setToolTip(tip);
        setCursor(Qt::PointingHandCursor);
    }
    int type() const override { return TabKind; }
    QRectF boundingRect() const override { return m_rect; }
    void paint(QPainter *p, const QStyleOptionGraphicsItem *, QWidget *) override
    {
        const report::Band &b = m_doc.tmpl().pages[m_doc.sheet().index].bands[m_index];
        const bool selected = m_doc.selection().contains(Ref::bandOf(m_doc.sheet().index, m_index));
        p->setRenderHint(QPainter::Antialiasing);
        p->setPen(QPen(selected ? kAccent : QColor(0x9a, 0xa4, 0xb4), 0));
        p->setBrush(selected ? QColor(0xc9, 0xdb, 0xf7) : bandTint(b.type).darker(104));
        // Unselected tabs are a shade darker than their band's own tint.
        p->drawRoundedRect(m_rect.adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
        QFont f = QApplication::font();
        // The font is 55% of the tab's height, kept between 6 and 12 pixels. For example, a
        // 16-pixel tab gives 8.8, so 8.
        f.setPixelSize(static_cast<int>(std::clamp(m_rect.height() * 0.55, 6.0, 12.0)));
        p->setFont(f);
        p->setPen(QColor(0x26, 0x30, 0x40));
        const QRectF text = m_rect.adjusted(5, 0, -4, 0);
        p->drawText(text, Qt::AlignVCenter | Qt::AlignLeft,
                    QFontMetricsF(f).elidedText(m_caption, Qt::ElideRight, text.width()));
    }

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent *e) override
    {
        if (e->button() == Qt::LeftButton)
            m_doc.select({Ref::bandOf(m_doc.sheet().index, m_index)});
    }

private:
    DesignDocument &m_doc;
    int m_index;
    QRectF m_rect;
    QString m_caption;
};

} // namespace

// An object of a band or a control of a dialog page: moved by Qt with snapping, resized by its handles.
class ObjectItem : public QGraphicsItem {
public:
    // m_rect is in the sheet's unit, relative to m_container. The position is the container plus
    // the rect's corner times unit().
    ObjectItem(DesignScene &scene, Ref ref, QRectF rect, QPointF container)
        : m_scene(scene), m_ref(ref), m_rect(rect), m_container(container)
    {
        setFlags(ItemIsSelectable | ItemIsMovable | ItemSendsGeometryChanges);
        setAcceptHoverEvents(true);
        // m_quiet keeps itemChange from snapping this position, so the stored place is shown
        // exactly. m_built records it, and commitMouseEdits compares against it to find items that
        // were dragged.
        m_quiet = true;
        setPos(container + rect.topLeft() * m_scene.unit());
        m_quiet = false;
        m_built = pos();
    }
    int type() const override { return ElementKind; }
    const Ref &ref() const { return m_ref; }
    QPointF builtPos() const { return m_built; }
    const QRectF &rect() const { return m_rect; }
    // Looks the object up by reference each time. A control has no object, so it is never a line.
    bool isLine() const
    {
        const report::Object *o = m_scene.document().object(m_ref);
        return o && o->kind == report::ObjectKind::Line;
    }

    // The size in scene pixels with the origin at pos(). For a line, width and height may be
    // negative because it runs from (0, 0) to bottomRight, hence the normalized() calls elsewhere.
    QRectF local() const { return QRectF(0, 0, m_rect.width() * m_scene.unit(), m_rect.height() * m_scene.unit()); }
    QRectF boundingRect() const override
    {
        // The bounds reach a handle plus 2 screen pixels past the object, so handles centred on
        // its corners are repainted.
        const double m = (kHandle + 2) / viewScale(this);
        return local().normalized().adjusted(-m, -m, m, m);
    }
    QPainterPath shape() const override
    {
        QPainterPath path;
        // A hit margin of 3 screen pixels. A line is hit along a stroke 2m+1 wide, so a thin or
        // diagonal line can still be clicked without catching its empty bounding box.
        const double m = 3 / viewScale(this);
        if (isLine()) {
            QPainterPath line;
            line.moveTo(0, 0);
            line.lineTo(local().bottomRight());
            QPainterPathStroker stroker;
            stroker.setWidth(2 * m + 1);
            path = stroker.createStroke(line);
        } else {
            path.addRect(local().normalized().adjusted(-m, -m, m, m));
        }
        // Handles overlap the object: the winding rule keeps the overlap inside.
        path.setFillRule(Qt::WindingFill);
        // Handles are added only while the item is selected, so a press on a handle's outer half
        // still reaches this item.
        if (isSelected())
            for (const QRectF &h : handles())
                if (!h.isNull())
                    path.addRect(h);
        return path;
    }

    void paint(QPainter *p, const QStyleOptionGraphicsItem *, QWidget *widget) override
    {
        if (m_ref.kind == Ref::Kind::Control)
            paintControl(p, widget);
        else
            paintObject(p);
        if (isSelected()) {
            p->setRenderHint(QPainter::Antialiasing, false);
            QPen outline(kAccent, 0);
            outline.setStyle(Qt::DashLine);
            p->setPen(outline);
            p->setBrush(Qt::NoBrush);
            if (!isLine())
                p->drawRect(local().normalized());
            p->setPen(QPen(kAccent.darker(130), 0));
            p->setBrush(Qt::white);
            const QList<QRectF> hs = handles();
            for (int i = 0; i < hs.size(); ++i) {
                // The first selected is the one the others align to: its handles are filled.
                if (m_scene.document().selection().value(0) == m_ref)
                    p->setBrush(kAccent);
                if (!hs[i].isNull())
                    p->drawRect(hs[i]);
            }
        }
    }

protected:
    QVariant itemChange(GraphicsItemChange change, const QVariant &value) override
    {
        // Only moves made by Qt's dragging are snapped. Placements from code run with m_quiet set,
        // and nothing is snapped while snapping is off.
        if (change == ItemPositionChange && !m_quiet && m_scene.snapping()) {
            // The new place snaps to the grid of the band it now lies in.
            QPointF p = value.toPointF();
            QPointF origin = m_container;
            if (m_ref.kind == Ref::Kind::Object) {
                // An object snaps to the grid of whatever band lies under its new position, which
                // may differ from the one it was built in. A control snaps relative to its page's
                // corner.
                const int band = m_scene.bandAtScene(p);
                if (band >= 0)
                    origin = m_scene.bandOrigin(band);
            }
            const double u = m_scene.unit();
            // For example, p = (61, 113), origin (40, 100) and unit 4 give (5.25, 3.25) in sheet
            // units before snapping.
            const QPointF at = (p - origin) / u;
            return origin + QPointF(m_scene.snapValue(at.x()), m_scene.snapValue(at.y())) * u;
        }
        // Selection adds or removes the handles in boundingRect and shape, so Qt must be told the
        // geometry changes.
        if (change == ItemSelectedHasChanged)
            prepareGeometryChange();
        return QGraphicsItem::itemChange(change, value);
    }

    void hoverMoveEvent(QGraphicsSceneHoverEvent *e) override
    {
        const int h = isSelected() ? handleAt(e->pos()) : -1;
        // Indexed by handle number, clockwise from the top-left: diagonal arrows at the corners,
        // vertical at the top and bottom middles, horizontal at the sides. A line shows a cross
        // instead.
        static const Qt::CursorShape shapes[] = {Qt::SizeFDiagCursor, Qt::SizeVerCursor,   Qt::SizeBDiagCursor,
                                                 Qt::SizeHorCursor,   Qt::SizeFDiagCursor, Qt::SizeVerCursor,
                                                 Qt::SizeBDiagCursor, Qt::SizeHorCursor};
        setCursor(h < 0 ? Qt::SizeAllCursor : isLine() ? Qt::CrossCursor : shapes[h]);
    }

    void mousePressEvent(QGraphicsSceneMouseEvent *e) override
    {
        // A resize starts only on a handle of an already selected item. Any other press goes to Qt
        // for selecting and moving.
        m_resize = e->button() == Qt::LeftButton && isSelected() ? handleAt(e->pos()) : -1;
        if (m_resize >= 0) {
            m_start = m_rect;
            // Accepting the press makes the item the grabber, and m_resize >= 0 keeps Qt's move
            // logic out of the later events.
            e->accept();
            return;
        }
        QGraphicsItem::mousePressEvent(e);
    }

    void mouseMoveEvent(QGraphicsSceneMouseEvent *e) override
    {
        if (m_resize < 0) {
            QGraphicsItem::mouseMoveEvent(e);
            return;
        }
        const double u = m_scene.unit();
        // The mouse position in sheet units relative to the container the item was built in, so a
        // resize never moves the object to another band.
        const QPointF at = (e->scenePos() - m_container) / u;
        const double x = tidy(m_scene.snapValue(at.x())), y = tidy(m_scene.snapValue(at.y()));
        QRectF r = m_start;
        if (isLine()) {
            // A line's handles are its two ends.
            if (m_resize == 0)
                r = QRectF(QPointF(x, y), QSizeF(m_start.right() - x, m_start.bottom() - y));
            else
                r = QRectF(m_start.topLeft(), QSizeF(x - m_start.x(), y - m_start.y()));
        } else {
            double left = r.left(), top = r.top(), right = r.right(), bottom = r.bottom();
            // Handles 0, 6 and 7 are on the left side, 2–4 on the right, 0–2 on the top and 4–6 on
            // the bottom. The min and max calls stop an edge at its opposite edge, so the size
            // never goes below zero.
            if (m_resize == 0 || m_resize == 6 || m_resize == 7)
                left = std::min(x, right);
            if (m_resize >= 2 && m_resize <= 4)
                right = std::max(x, left);
            if (m_resize <= 2)
                top = std::min(y, bottom);
            if (m_resize >= 4 && m_resize <= 6)
                bottom = std::max(y, top);
            r = QRectF(QPointF(left, top), QPointF(right, bottom));
        }
        prepareGeometryChange();
        m_rect = r;
        m_quiet = true;
        // Set quietly so itemChange does not snap the new corner a second time relative to the
        // band under it.
        setPos(m_container + r.topLeft() * u);
        m_quiet = false;
        m_built = pos(); // a resize is not also a move
        // Only the latest rect is kept; commitMouseEdits turns it into one placement on release.
        m_scene.setPendingResize(m_ref, r);
        update();
    }

    void mouseReleaseEvent(QGraphicsSceneMouseEvent *e) override
    {
        // Ends a resize without calling the base, so Qt's move handling never sees it.
        if (m_resize >= 0) {
            m_resize = -1;
            return;
        }
        QGraphicsItem::mouseReleaseEvent(e);
    }

private:
    // Handles clockwise from the top-left corner. A short object has no handles in the middle of its top
    // and bottom edges, a narrow one none on its sides, so that its middle is left for moving it (a missing
    // handle is an empty rect).
    QList<QRectF> handles() const
    {
        // s is the handle side in scene units. For example, at zoom 1, s = 7, so an object 20
        // pixels wide (under 3 × 7) gets no side handles.
        const double s = kHandle / viewScale(this);
        const QRectF r = local();
        auto at = [s](QPointF c) { return QRectF(c.x() - s / 2, c.y() - s / 2, s, s); };
        if (isLine())
            return {at(r.topLeft()), at(r.bottomRight())};
        const QRectF n = r.normalized();
        const bool wide = n.width() >= 3 * s, tall = n.height() >= 3 * s;
        return {at(n.topLeft()),     tall ? at(QPointF(n.center().x(), n.top())) : QRectF(),
                at(n.topRight()),    wide ? at(QPointF(n.right(), n.center().y())) : QRectF(),
                at(n.bottomRight()), tall ? at(QPointF(n.center().x(), n.bottom())) : QRectF(),
                at(n.bottomLeft()),  wide ? at(QPointF(n.left(), n.center().y())) : QRectF()};
    }
    // Handles are numbered clockwise from the top-left corner (a line's: 0 its start, 4 its end).
    int handleAt(QPointF local) const
    {
        // Each handle is hit one scene unit beyond its square.
        const QList<QRectF> hs = handles();
        for (int i = 0; i < hs.size(); ++i)
            if (!hs[i].isNull() && hs[i].adjusted(-1, -1, 1, 1).contains(local))
                return isLine() ? i * 4 : i;
        return -1;
    }

    void paintObject(QPainter *p)
    {
        const report::Object *o = m_scene.document().object(m_ref);
        if (!o)
            return;
        // Computed on the first paint only. Every document change rebuilds the scene with new
        // items, which compute it again.
        if (!m_shownReady) {
            m_shown = shownObject(*o);
            m_shownReady = true;
        }
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        p->setRenderHint(QPainter::TextAntialiasing);
        report::paintObject(*p, m_shown);
        p->restore();
        // Items that draw an outline of their own: a frame, a fill on anything but a line, or a
        // line or shape kind.
        const bool framed = o->frame.any() || (o->fill.isValid() && o->kind != report::ObjectKind::Line) ||
                            o->kind == report::ObjectKind::Line || o->kind == report::ObjectKind::Shape;
        if (!framed) {
            // Objects without a frame of their own show their extent in the designer only.
            QPen hint(QColor(0xa0, 0xa8, 0xb8), 0);
            hint.setStyle(Qt::DotLine);
            p->setPen(hint);
            p->setBrush(Qt::NoBrush);
            p->drawRect(local().normalized());
        }
        // An empty text object shows its name in grey italics so it can be found on the band.
        if (o->kind == report::ObjectKind::Text && o->text.isEmpty()) {
            QFont f = QApplication::font();
            f.setItalic(true);
            // The font is 60% of the object's height, capped at 12 pixels and never below 6.
            f.setPixelSize(std::max(6, static_cast<int>(std::min(local().height() * 0.6, 12.0))));
            p->setFont(f);
            p->setPen(QColor(0x90, 0x98, 0xa8));
            p->drawText(local().normalized().adjusted(3, 0, -3, 0), Qt::AlignVCenter | Qt::AlignLeft, o->name);
        }
    }

    // The object as the engine would paint it, with its text as written broken into lines.
    report::Object shownObject(const report::Object &o) const
    {
        report::Object s = o;
        // Moved to the origin because the painter is already at the item's position.
        s.rect = QRectF(0, 0, o.rect.width(), o.rect.height());
        if (o.kind == report::ObjectKind::Text) {
            // Wrapping applies only when wordWrap is on and no cell width is set. The width for
            // breaking leaves the padding on both sides.
            const bool wrap = o.wordWrap && o.cellWidth <= 0;
            s.text = report::wrapText(o.text, o.font, o.rect.width() - 2 * o.padding, wrap).join(u'\n');
        } else if (o.kind == report::ObjectKind::Picture && o.image.isEmpty() && !o.file.isEmpty()) {
            // A relative file name is resolved against the folder of the template's path. If the
            // file cannot be opened, the picture stays empty.
            const QString dir = QFileInfo(m_scene.document().path()).absolutePath();
            QFile file(QFileInfo(o.file).isAbsolute() ? o.file : dir + u'/' + o.file);
            if (file.open(QIODevice::ReadOnly))
                s.image = file.readAll();
        } else if (o.kind == report::ObjectKind::Unsupported) {
            // An unsupported object shows the kind it was read as, so it is not invisible.
            s.text = QStringLiteral("Obiekt typu „%1”").arg(o.sourceKind);
        }
        return s;
    }

    void paintControl(QPainter *p, QWidget *widget)
    {
        const report::DialogControl *c = m_scene.document().control(m_ref);
        if (!c)
            return;
        // Uses the painting widget's style and palette when there is one, else the application's,
        // so controls look as they would on screen.
        QStyle *style = widget ? widget->style() : QApplication::style();
        const QRect r = local().toRect();
        QPalette pal = widget ? widget->palette() : QApplication::palette();
        p->save();
        switch (c->kind) {
        case report::ControlKind::Label:
            p->setPen(pal.color(QPalette::WindowText));
            p->drawText(r, Qt::AlignVCenter | Qt::AlignLeft, c->text);
            break;
        case report::ControlKind::Button: {
            QStyleOptionButton o;
            o.rect = r;
            o.text = c->text;
            o.palette = pal;
            o.state = QStyle::State_Enabled | QStyle::State_Raised;
            style->drawControl(QStyle::CE_PushButton, &o, p, widget);
            break;
        }
        case report::ControlKind::CheckBox: {
            QStyleOptionButton o;
            o.rect = r;
            o.text = c->text;
            o.palette = pal;
            o.state = QStyle::State_Enabled | (c->checked ? QStyle::State_On : QStyle::State_Off);
            style->drawControl(QStyle::CE_CheckBox, &o, p, widget);
            break;
        }
        case report::ControlKind::ComboBox: {
            QStyleOptionComboBox o;
            o.rect = r;
            o.currentText = c->text;
            o.editable = true;
            o.palette = pal;
            o.state = QStyle::State_Enabled;
            style->drawComplexControl(QStyle::CC_ComboBox, &o, p, widget);
            style->drawControl(QStyle::CE_ComboBoxLabel, &o, p, widget);
            break;
        }
        default: {
            // Edits, the memo, the date and the amount: a sunken field with what it shows.
            QStyleOptionFrame o;
            o.rect = r;
            o.palette = pal;
            o.lineWidth = 1;
            o.state = QStyle::State_Enabled | QStyle::State_Sunken;
            p->fillRect(r, pal.color(QPalette::Base));
            style->drawPrimitive(QStyle::PE_PanelLineEdit, &o, p, widget);
            QString shown = c->text;
            Qt::Alignment align =
                Qt::AlignLeft | (c->kind == report::ControlKind::Memo ? Qt::AlignTop : Qt::AlignVCenter);
            if (c->kind == report::ControlKind::CurrEdit) {
                // An amount shows with two decimals in the Polish locale and aligned right. For
                // example, 12.5 shows as 12,50.
                shown = QLocale(QLocale::Polish).toString(c->value, 'f', 2);
                align = Qt::AlignRight | Qt::AlignVCenter;
            } else if (c->kind == report::ControlKind::DateEdit) {
                // An unset date shows a placeholder in the ISO order that set dates use.
                shown = c->date.isValid() ? c->date.toString(Qt::ISODate) : QStringLiteral("rrrr-mm-dd");
            } else if (c->kind == report::ControlKind::Unsupported) {
                shown = c->sourceKind;
            }
            // Read-only fields use the placeholder colour, so they look inactive.
            p->setPen(pal.color(c->readOnly ? QPalette::PlaceholderText : QPalette::Text));
            p->drawText(r.adjusted(4, 2, -4, -2), align, shown);
            break;
        }
        }
        p->restore();
    }

    DesignScene &m_scene;
    Ref m_ref;
    QRectF m_rect;       // in the sheet's unit, within its band or dialog page
    QPointF m_container; // scene point of the band's or dialog page's corner
    QPointF m_built;
    bool m_quiet = false;
    // The handle being dragged, numbered as in handleAt, or -1 when no resize is under way.
    int m_resize = -1;
    // The rect at the start of the resize; each move rebuilds from it rather than from the last
    // step.
    QRectF m_start;
    report::Object m_shown;
    bool m_shownReady = false;
};

DesignScene::DesignScene(DesignDocument &doc, double pixelsPerMm, QObject *parent)
    : QGraphicsScene(parent), m_doc(doc), m_k(pixelsPerMm)
{
    // Handles keep their size on screen, so items' bounds change with the zoom; a sheet holds few enough
    // items to be searched without an index that would go stale.
    setItemIndexMethod(NoIndex);
    // Every document change recreates all items, so no item outlives the data it indexes.
    connect(&m_doc, &DesignDocument::changed, this, &DesignScene::rebuild);
    // A selection change that came with a switch of sheet needs new items; otherwise only the
    // items' selected state is updated.
    connect(&m_doc, &DesignDocument::selectionChanged, this, [this] {
        if (!(m_doc.sheet() == m_builtSheet))
            rebuild();
        else
            syncSelectionFromDocument();
    });
    connect(this, &QGraphicsScene::selectionChanged, this, &DesignScene::selectionFromScene);
    rebuild();
}

DesignScene::~DesignScene()
{
    // Items are deleted by the scene; selection signals from that are of no interest any more.
    disconnect(this, &QGraphicsScene::selectionChanged, this, nullptr);
}

void DesignScene::setGridStep(double mm)
{
    // A negative step is treated as 0, which BandItem::paint takes as no grid.
    m_grid = std::max(0.0, mm);
    update();
}

void DesignScene::setGridVisible(bool on)
{
    m_showGrid = on;
    update();
}

int DesignScene::bandAtScene(QPointF p) const
{
    // Dialog pages have no bands.
    if (m_doc.sheet().dialog)
        return -1;
    // The scene y is converted to millimetres before asking which band lies there.
    return bandAt(m_doc.tmpl().pages[m_doc.sheet().index], p.y() / m_k);
}

QPointF DesignScene::bandOrigin(int band) const
{
    const report::Page &page = m_doc.tmpl().pages[m_doc.sheet().index];
    const QList<double> tops = bandTops(page);
    // An index outside the page gives the top margin. The result is in scene pixels, at the left
    // margin.
    return QPointF(page.margins.left(), tops.value(band, page.margins.top())) * m_k;
}

QRectF DesignScene::sceneRectOf(const Ref &ref) const
{
    // A linear search, which is enough for the few items a sheet holds. An item's own rect comes
    // first, so objects and controls are found whatever sheet they belong to.
    for (QGraphicsItem *item : items())
        if (item->type() == ElementKind && static_cast<ObjectItem *>(item)->ref() == ref)
            return item->mapRectToScene(static_cast<ObjectItem *>(item)->local().normalized());
    if (ref.kind == Ref::Kind::Band && !m_doc.sheet().dialog) {
        const report::Page &page = m_doc.tmpl().pages[m_doc.sheet().index];
        if (ref.band >= 0 && ref.band < static_cast<int>(page.bands.size()))
            return QRectF(bandOrigin(ref.band),
                          QSizeF(page.width - page.margins.left() - page.margins.right(), page.bands[ref.band].height) *
                              m_k);
    }
    // Any reference not drawn on this sheet gives an empty rect.
    return {};
}

std::optional<Ref> DesignScene::elementAt(QPointF p) const
{
    // items(p) lists the topmost item first, so the element drawn on top wins over the band under
    // it.
    for (QGraphicsItem *item : items(p))
        if (item->type() == ElementKind)
            return static_cast<ObjectItem *>(item)->ref();
    if (const int band = bandAtScene(p); band >= 0)
        return Ref::bandOf(m_doc.sheet().index, band);
    return std::nullopt;
}

void DesignScene::rebuild()
{
    // While m_syncing is set, selectionFromScene ignores the selection signals that clearing and
    // adding items may raise, so the document keeps its selection.
    m_syncing = true;
    clear();
    // Remembered so the selection handler can tell when the document has moved to another sheet.
    m_builtSheet = m_doc.sheet();
    const report::Template &t = m_doc.tmpl();
    if (!m_builtSheet.dialog) {
        const report::Page &page = t.pages[m_builtSheet.index];
        const QList<double> tops = bandTops(page);
        // For example, band tops {10, 30} with a last band 50 mm tall end at 80 mm. The paper is
        // then max(page height, 80 + bottom margin) tall, and PaperItem marks where the real sheet
        // ends.
        const double bandsEnd = tops.isEmpty() ? page.margins.top() : tops.back() + page.bands.back().height;
        const double height = std::max(page.height, bandsEnd + page.margins.bottom());
        const double printable = page.width - page.margins.left() - page.margins.right();
        // The printable rect uses the real page height, not the grown one.
        addItem(new PaperItem(QSizeF(page.width, height) * m_k,
                              QRectF(page.margins.left() * m_k, page.margins.top() * m_k, printable * m_k,
                                     (page.height - page.margins.top() - page.margins.bottom()) * m_k),
                              page.height * m_k));
        for (int i = 0; i < static_cast<int>(page.bands.size()); ++i) {
            const report::Band &b = page.bands[i];
            auto *band = new BandItem(*this, i, QSizeF(printable, b.height) * m_k);
            band->setPos(bandOrigin(i));
            addItem(band);
            QString caption = report::bandTypeCaption(b.type);
            if (!b.name.isEmpty())
                caption += QStringLiteral(": ") + b.name;
            QString tip = caption;
            if (!b.dataset.isEmpty())
                tip += QStringLiteral("\nŹródło danych: ") + b.dataset;
            // A tab is at least 12 pixels tall, so a band of zero height still has a caption to
            // click.
            const double h = std::max(b.height * m_k, 12.0);
            addItem(new TabItem(m_doc, i, QRectF(-(kTabWidth + kTabGap) * m_k, tops[i] * m_k, kTabWidth * m_k, h),
                                b.dataset.isEmpty() ? caption : caption + QStringLiteral(" [") + b.dataset + u']',
                                tip));
            for (int j = 0; j < static_cast<int>(b.objects.size()); ++j)
                addItem(new ObjectItem(*this, Ref::object(m_builtSheet.index, i, j), b.objects[j].rect, bandOrigin(i)));
        }
        // The scene reaches past the paper for the tabs on the left and a few millimetres of grey
        // on the other sides.
        setSceneRect(QRectF(-(kTabWidth + kTabGap + 4) * m_k, -6 * m_k, (page.width + kTabWidth + kTabGap + 10) * m_k,
                            (height + 12) * m_k));
    } else {
        const report::DialogPage &d = t.dialogs[m_builtSheet.index];
        // Dialog page sizes are used as scene pixels without the millimetre scale.
        addItem(new FormItem(QSizeF(d.width, d.height), d.caption.isEmpty() ? d.name : d.caption));
        for (int j = 0; j < static_cast<int>(d.controls.size()); ++j)
            addItem(new ObjectItem(*this, Ref::control(m_builtSheet.index, j), d.controls[j].rect, QPointF(0, 0)));
        setSceneRect(QRectF(-40, -kFormTitle - 40, d.width + 80, d.height + kFormTitle + 80));
    }
    m_syncing = false;
    // Items are new and unselected, so the document's selection is applied to them after the flag
    // is cleared.
    syncSelectionFromDocument();
}

void DesignScene::syncSelectionFromDocument()
{
    // Setting items selected raises scene selection signals, which m_syncing keeps from being sent
    // back to the document.
    m_syncing = true;
    const QList<Ref> &sel = m_doc.selection();
    for (QGraphicsItem *item : items())
        if (item->type() == ElementKind)
            item->setSelected(sel.contains(static_cast<ObjectItem *>(item)->ref()));
    m_syncing = false;
    update();
}

void DesignScene::selectionFromScene()
{
    if (m_syncing)
        return;
    // The order of selecting is kept: the first selected is the one others align to.
    QList<Ref> selected;
    for (QGraphicsItem *item : selectedItems())
        if (item->type() == ElementKind)
            selected << static_cast<ObjectItem *>(item)->ref();
    QList<Ref> ordered;
    for (const Ref &r : m_doc.selection())
        if (selected.contains(r))
            ordered << r;
    std::sort(selected.begin(), selected.end(),
              [](const Ref &a, const Ref &b) { return std::tie(a.band, a.index) < std::tie(b.band, b.index); });
    for (const Ref &r : selected)
        if (!ordered.contains(r))
            ordered << r;
    // Guards against the echo: the document's selectionChanged reselects the items, which would
    // call back into this method.
    m_syncing = true;
    m_doc.select(ordered);
    m_syncing = false;
    update();
}

void DesignScene::commitMouseEdits()
{
    // A reference of kind Template marks that no resize is pending. A resize takes priority, then
    // a band height, then moved items, and only one of these is committed per release.
    if (m_pendingResize.first.kind != Ref::Kind::Template) {
        const auto [ref, rect] = m_pendingResize;
        m_pendingResize = {Ref{Ref::Kind::Template}, {}};
        m_doc.place({{ref, rect, -1}});
        return;
    }
    if (m_pendingBand.first >= 0) {
        const auto [band, height] = m_pendingBand;
        m_pendingBand = {-1, 0};
        m_doc.setBandHeight(m_doc.sheet().index, band, height);
        return;
    }
    QList<DesignDocument::Placement> moves;
    for (QGraphicsItem *item : items()) {
        if (item->type() != ElementKind)
            continue;
        auto *e = static_cast<ObjectItem *>(item);
        // Items whose position is still where they were built were not dragged; a resize resets
        // m_built, so it is not counted again here.
        if (e->pos() == e->builtPos())
            continue;
        if (e->ref().kind == Ref::Kind::Control) {
            // Controls have their container at (0, 0), so the scene position is already in page
            // pixels and is snapped directly.
            const QPointF at(tidy(snapValue(e->pos().x())), tidy(snapValue(e->pos().y())));
            moves.append({e->ref(), QRectF(at, e->rect().size()), -1});
            continue;
        }
        // An object belongs to the band under its top edge; above the first band it joins the first,
        // below the last the last.
        const report::Page &page = m_doc.tmpl().pages[m_doc.sheet().index];
        int band = bandAtScene(e->pos());
        if (band < 0)
            band = e->pos().y() < bandOrigin(0).y() ? 0 : static_cast<int>(page.bands.size()) - 1;
        const QPointF mm = (e->pos() - bandOrigin(band)) / m_k;
        // y is kept at zero or more so an object never starts above its band's top; x is not
        // limited.
        const QPointF at(tidy(snapValue(mm.x())), std::max(0.0, tidy(snapValue(mm.y()))));
        moves.append({e->ref(), QRectF(at, e->rect().size()), band});
    }
    if (!moves.isEmpty())
        m_doc.place(moves);
}

DesignView::DesignView(DesignScene *scene, QWidget *parent) : QGraphicsView(scene, parent), m_scene(scene)
{
    setObjectName(QStringLiteral("gvProjekt"));
    setDragMode(RubberBandDrag);
    // Rubber band selection tests item shapes, so a diagonal line is caught only by its stroke.
    setRubberBandSelectionMode(Qt::IntersectsItemShape);
    setBackgroundBrush(QColor(0x8a, 0x8f, 0x98));
    setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    setViewportUpdateMode(FullViewportUpdate);
    setAcceptDrops(true);
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
}

void DesignView::setZoom(double zoom)
{
    // The zoom is kept between 0.25 and 8. For example, Ctrl+wheel at 8 gives 9.2, which stays 8,
    // and the equal-zoom check then returns without emitting.
    zoom = std::clamp(zoom, 0.25, 8.0);
    if (qFuzzyCompare(zoom, m_zoom))
        return;
    m_zoom = zoom;
    // The transform is replaced, not multiplied, so the zoom never accumulates rounding.
    setTransform(QTransform::fromScale(zoom, zoom));
    // What is being worked on stays in sight.
    if (!m_scene->document().selection().isEmpty())
        ensureVisible(m_scene->sceneRectOf(m_scene->document().selection().front()), 20, 20);
    emit zoomChanged(zoom);
    emit viewMoved();
}

double DesignView::fitWidthZoom() const
{
    const double width = sceneRect().width();
    // For example, a viewport 808 pixels wide and a scene 400 wide give 2.0. With no scene width,
    // 1 is used.
    return width > 0 ? (viewport()->width() - 8) / width : 1;
}

void DesignView::selectNext(bool backwards)
{
    DesignDocument &doc = m_scene->document();
    // Pages list each band followed by its objects; dialogs list their controls.
    QList<Ref> order;
    const Sheet s = doc.sheet();
    if (s.dialog) {
        for (int j = 0; j < static_cast<int>(doc.tmpl().dialogs[s.index].controls.size()); ++j)
            order << Ref::control(s.index, j);
    } else {
        const auto &bands = doc.tmpl().pages[s.index].bands;
        for (int i = 0; i < static_cast<int>(bands.size()); ++i) {
            order << Ref::bandOf(s.index, i);
            for (int j = 0; j < static_cast<int>(bands[i].objects.size()); ++j)
                order << Ref::object(s.index, i, j);
        }
    }
    if (order.isEmpty())
        return;
    const qsizetype at = doc.selection().isEmpty() ? -1 : order.indexOf(doc.selection().back());
    const qsizetype n = order.size();
    // Wraps both ways. For example, with n = 5 and the last selected at 0, going backwards gives
    // (0 + 4) % 5 = 4. A selection not in this list starts from the first or last entry.
    const qsizetype next = at < 0 ? (backwards ? n - 1 : 0) : (at + (backwards ? n - 1 : 1)) % n;
    doc.select({order[next]});
    ensureVisible(m_scene->sceneRectOf(order[next]), 20, 20);
}

// Handled in event() because QWidget::event would otherwise use Tab to move focus before
// keyPressEvent sees it.
bool DesignView::event(QEvent *event)
{
    // Tab walks through the sheet's elements here; F6 leaves for the other panes.
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if ((key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) &&
            !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
            selectNext(key->key() == Qt::Key_Backtab || (key->modifiers() & Qt::ShiftModifier));
            return true;
        }
    }
    return QGraphicsView::event(event);
}

void DesignView::keyPressEvent(QKeyEvent *event)
{
    DesignDocument &doc = m_scene->document();
    const bool dialog = doc.sheet().dialog;
    // Steps are in the sheet's unit: the grid while snapping, else 1 pixel on dialogs or 0.5 mm on
    // pages. With Ctrl, 1 pixel or 0.1 mm.
    double step = m_scene->snapping() ? m_scene->sheetGrid() : (dialog ? 1 : 0.5);
    if (event->modifiers() & Qt::ControlModifier)
        step = dialog ? 1 : 0.1;
    QPointF d;
    switch (event->key()) {
    case Qt::Key_Left:
        d = {-step, 0};
        break;
    case Qt::Key_Right:
        d = {step, 0};
        break;
    case Qt::Key_Up:
        d = {0, -step};
        break;
    case Qt::Key_Down:
        d = {0, step};
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_F2:
        if (!doc.selection().isEmpty())
            emit editRequested();
        return;
    case Qt::Key_Escape:
        doc.select({});
        return;
    default:
        QGraphicsView::keyPressEvent(event);
        return;
    }
    const QList<Ref> sel = doc.selection();
    if (sel.isEmpty()) {
        QGraphicsView::keyPressEvent(event); // with nothing to move the arrows scroll
        return;
    }
    // A band selected alone takes no moves: other arrows and unshifted arrows are swallowed.
    if (sel.size() == 1 && sel.front().kind == Ref::Kind::Band) {
        // A band grows and shrinks with Shift and the vertical arrows.
        if ((event->modifiers() & Qt::ShiftModifier) && d.y() != 0)
            doc.setBandHeight(sel.front().sheet, sel.front().band, doc.band(sel.front())->height + d.y());
        return;
    }
    // Shift with an arrow resizes every selected element; without it they all move.
    if (event->modifiers() & Qt::ShiftModifier)
        doc.resizeSelection(QSizeF(d.x(), d.y()), true);
    else
        doc.moveSelection(d, true);
    if (!doc.selection().isEmpty())
        ensureVisible(m_scene->sceneRectOf(doc.selection().front()), 20, 20);
}

void DesignView::mousePressEvent(QMouseEvent *event)
{
    // The base runs first, so items get the press and may grab the mouse before the band is looked
    // at.
    QGraphicsView::mousePressEvent(event);
    const QPointF at = mapToScene(event->position().toPoint());
    const int band = m_scene->bandAtScene(at);
    if (event->button() == Qt::LeftButton && band >= 0) {
        const QPointF mm = (at - m_scene->bandOrigin(band)) / m_scene->pixelsPerMm();
        // The press point in millimetres within its band, snapped, with x kept at zero or more.
        emit pressedAt(band, QPointF(m_scene->snapValue(std::max(0.0, mm.x())), m_scene->snapValue(mm.y())));
    }
    // A grabber means an object, a tab or a band's bottom edge took the press, so the band is not
    // selected.
    if (event->button() != Qt::LeftButton || m_scene->mouseGrabberItem())
        return;
    // A click on a band's free area selects the band.
    DesignDocument &doc = m_scene->document();
    // Ctrl or Shift leave the selection to Qt's rubber band and item handling.
    if (band >= 0 && !(event->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier)))
        doc.select({Ref::bandOf(doc.sheet().index, band)});
}

void DesignView::mouseMoveEvent(QMouseEvent *event)
{
    QGraphicsView::mouseMoveEvent(event);
    // Reported in the sheet's unit rather than in scene pixels.
    emit cursorAt(mapToScene(event->position().toPoint()) / m_scene->unit());
}

void DesignView::mouseReleaseEvent(QMouseEvent *event)
{
    QGraphicsView::mouseReleaseEvent(event);
    // Committed after the base has delivered the release to items, so a band or handle drag has
    // ended first.
    if (event->button() == Qt::LeftButton)
        m_scene->commitMouseEdits();
}

void DesignView::mouseDoubleClickEvent(QMouseEvent *event)
{
    QGraphicsView::mouseDoubleClickEvent(event);
    if (event->button() == Qt::LeftButton && !m_scene->document().selection().isEmpty())
        emit editRequested();
}

void DesignView::wheelEvent(QWheelEvent *event)
{
    if (event->modifiers() & Qt::ControlModifier) {
        // Each wheel event changes the zoom by 15%, whatever the size of its delta.
        setZoom(m_zoom * (event->angleDelta().y() > 0 ? 1.15 : 1 / 1.15));
        return;
    }
    QGraphicsView::wheelEvent(event);
}

void DesignView::scrollContentsBy(int dx, int dy)
{
    QGraphicsView::scrollContentsBy(dx, dy);
    emit viewMoved();
}

void DesignView::dragEnterEvent(QDragEnterEvent *event)
{
    // Inserts from the lists are accepted only on pages; dialog pages have no bands to receive
    // them.
    if (event->mimeData()->hasFormat(QString::fromLatin1(kInsertMime)) && !m_scene->document().sheet().dialog)
        event->acceptProposedAction();
    else
        event->ignore();
}

void DesignView::dragMoveEvent(QDragMoveEvent *event)
{
    const bool overBand = m_scene->bandAtScene(mapToScene(event->position().toPoint())) >= 0;
    if (overBand && event->mimeData()->hasFormat(QString::fromLatin1(kInsertMime)))
        event->acceptProposedAction();
    else
        event->ignore();
}

void DesignView::dropEvent(QDropEvent *event)
{
    const QPointF at = mapToScene(event->position().toPoint());
    const int band = m_scene->bandAtScene(at);
    // A drop outside every band is left unaccepted and inserts nothing.
    if (band < 0)
        return;
    const QPointF mm = (at - m_scene->bandOrigin(band)) / m_scene->pixelsPerMm();
    // The drop point is snapped to millimetres within the band, and the dragged data is passed on
    // as UTF-8 text. Unlike a press, x is not kept at zero or more here.
    emit insertDropped(band, QPointF(m_scene->snapValue(mm.x()), m_scene->snapValue(mm.y())),
                       QString::fromUtf8(event->mimeData()->data(QString::fromLatin1(kInsertMime))));
    event->acceptProposedAction();
}

} // namespace design
