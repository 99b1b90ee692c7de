/*
 * Paints the designer's icons by hand with QPainter on a 24 by 24 logical canvas, chosen by a name
 * string. icon() is the entry point: it looks the name up in a static cache and, on a miss,
 * renders it at pixel ratios 1 and 2, then stores the resulting QIcon. draw() picks the picture by
 * comparing the name with fixed strings; related names share one base drawing and differ only by a
 * few extra strokes. The helpers bars, sheet and letters cover repeated fills, outlined paper
 * rectangles and centred text. A name that no branch matches leaves both pixmaps transparent.
 */
#include "designer/icons.h"

#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace design {

namespace {

// One shared palette for every icon; each branch sets its own pen and brush from these.
const QColor kInk(0x33, 0x3d, 0x4d);
const QColor kAccent(0x2a, 0x6f, 0xdb);
const QColor kPaper(0xff, 0xff, 0xff);
const QColor kSoft(0xd8, 0xe4, 0xf8);

// fillRect ignores the painter's pen and brush, so filling bars leaves the current stroke settings
// as they were.
void bars(QPainter &p, std::initializer_list<QRectF> rects, const QColor &color = kInk)
{
    for (const QRectF &r : rects)
        p.fillRect(r, color);
}

// The pen and brush set here stay set after the call, so a later shape in the same branch draws
// with a 1.2 ink outline and a paper fill unless it changes them. In "copy" the second sheet is
// drawn after the first and covers its corner.
void sheet(QPainter &p, const QRectF &r)
{
    p.setPen(QPen(kInk, 1.2));
    p.setBrush(kPaper);
    p.drawRect(r);
}

// The font size is given in pixels, not points, so glyphs scale with the pixmap's device pixel
// ratio like the other strokes. The pen is left set to `color`.
void letters(QPainter &p, const QRectF &r, const QString &text, int px, bool bold = true, const QColor &color = kInk)
{
    QFont f(QStringLiteral("Liberation Sans"));
    f.setPixelSize(px);
    f.setBold(bold);
    p.setFont(f);
    p.setPen(color);
    p.drawText(r, Qt::AlignCenter, text);
}

// Paints in a 24 by 24 logical space and relies on antialiasing for the many fractional
// coordinates. Branches change pen, brush and transform freely, because nothing is drawn after the
// chosen branch.
void draw(QPainter &p, const QString &n)
{
    p.setRenderHint(QPainter::Antialiasing);
    const QPen ink(kInk, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(ink);
    // "new" and "page" share the folded-corner outline; "page" adds three text lines.
    if (n == u"new" || n == u"page") {
        QPainterPath path;
        path.moveTo(5, 2.5);
        path.lineTo(14.5, 2.5);
        path.lineTo(19.5, 7.5);
        path.lineTo(19.5, 21.5);
        path.lineTo(5, 21.5);
        path.closeSubpath();
        p.setBrush(kPaper);
        p.drawPath(path);
        // These two strokes draw the folded corner, a 5 by 5 triangle cut by the path's diagonal
        // edge.
        p.drawLine(QPointF(14.5, 2.5), QPointF(14.5, 7.5));
        p.drawLine(QPointF(14.5, 7.5), QPointF(19.5, 7.5));
        if (n == u"page")
            bars(p, {QRectF(7.5, 11, 9, 1.5), QRectF(7.5, 14, 9, 1.5), QRectF(7.5, 17, 6, 1.5)});
    } else if (n == u"open") {
        // The back of the folder with its tab is drawn first, so the lighter front flap overlaps
        // it.
        p.setBrush(QColor(0xf3, 0xc8, 0x5a));
        p.drawPolygon(QPolygonF(
            {QPointF(2.5, 6), QPointF(9, 6), QPointF(11, 8), QPointF(20, 8), QPointF(20, 19.5), QPointF(2.5, 19.5)}));
        p.setBrush(QColor(0xf8, 0xdc, 0x8a));
        p.drawPolygon(QPolygonF({QPointF(2.5, 19.5), QPointF(5.5, 11), QPointF(22.5, 11), QPointF(20, 19.5)}));
    } else if (n == u"save") {
        p.setBrush(kAccent);
        p.drawRoundedRect(QRectF(3, 3, 18, 18), 2, 2);
        p.fillRect(QRectF(7, 4, 10, 6), kPaper);
        p.fillRect(QRectF(6.5, 13.5, 11, 6.5), kSoft);
    } else if (n == u"preview" || n == u"zoomIn" || n == u"zoomOut") {
        p.setBrush(kSoft);
        p.drawEllipse(QPointF(10, 10), 6.5, 6.5);
        p.setPen(QPen(kInk, 3, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(15, 15), QPointF(21, 21));
        p.setPen(QPen(kInk, 1.6));
        if (n != u"preview")
            p.drawLine(QPointF(7, 10), QPointF(13, 10));
        if (n == u"zoomIn")
            p.drawLine(QPointF(10, 7), QPointF(10, 13));
    } else if (n == u"undo" || n == u"redo") {
        // Redo mirrors undo: after translate(24, 0) and scale(-1, 1) a point x lands at 24 - x, so
        // the arrow tip at x = 3 ends up at x = 21.
        if (n == u"redo") {
            p.translate(24, 0);
            p.scale(-1, 1);
        }
        QPainterPath path;
        path.moveTo(8, 8);
        path.cubicTo(15, 6, 21, 9, 20, 15);
        path.cubicTo(19.5, 18, 16, 20, 12, 20);
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(kAccent, 2.2, Qt::SolidLine, Qt::RoundCap));
        p.drawPath(path);
        p.setBrush(kAccent);
        // No pen, so the arrowhead is only filled and has no round-capped outline thickening it.
        p.setPen(Qt::NoPen);
        p.drawPolygon(QPolygonF({QPointF(3, 8), QPointF(10, 3), QPointF(10, 13)}));
    } else if (n == u"cut") {
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QPointF(7, 18), 3, 3);
        p.drawEllipse(QPointF(17, 18), 3, 3);
        // Each blade runs from above its ring up to the opposite top corner, so the two blades
        // cross.
        p.drawLine(QPointF(9, 15.5), QPointF(17, 3));
        p.drawLine(QPointF(15, 15.5), QPointF(7, 3));
    } else if (n == u"copy") {
        sheet(p, QRectF(3.5, 3.5, 11, 13));
        sheet(p, QRectF(9.5, 7.5, 11, 13));
    } else if (n == u"paste") {
        p.setBrush(QColor(0xc9, 0x9a, 0x5b));
        p.drawRoundedRect(QRectF(3.5, 4.5, 14, 17), 1.5, 1.5);
        p.fillRect(QRectF(7, 3, 7, 3.5), kInk);
        sheet(p, QRectF(10.5, 10.5, 10, 11));
    } else if (n == u"delete") {
        p.setPen(QPen(QColor(0xc6, 0x28, 0x28), 3, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(6, 6), QPointF(18, 18));
        p.drawLine(QPointF(18, 6), QPointF(6, 18));
    } else if (n == u"text") {
        letters(p, QRectF(0, 0, 24, 24), QStringLiteral("T"), 20);
    } else if (n == u"line") {
        p.setPen(QPen(kInk, 2.2, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(4, 20), QPointF(20, 4));
    } else if (n == u"shape") {
        p.setBrush(kSoft);
        p.drawRect(QRectF(3.5, 6.5, 17, 11));
    } else if (n == u"picture") {
        p.setBrush(kPaper);
        p.drawRect(QRectF(2.5, 4.5, 19, 15));
        p.setBrush(QColor(0x5b, 0xa3, 0x5b));
        p.setPen(Qt::NoPen);
        p.drawPolygon(
            QPolygonF({QPointF(4, 18), QPointF(10, 10), QPointF(14, 15), QPointF(16.5, 12.5), QPointF(20, 18)}));
        p.setBrush(QColor(0xf3, 0xc8, 0x5a));
        p.drawEllipse(QPointF(16.5, 8.5), 2, 2);
    } else if (n == u"richText") {
        letters(p, QRectF(0, 0, 14, 20), QStringLiteral("A"), 15);
        letters(p, QRectF(10, 6, 14, 18), QStringLiteral("a"), 13, false, kAccent);
    } else if (n == u"qrCode") {
        p.setPen(Qt::NoPen);
        p.setBrush(kInk);
        // Three finder squares sit at the top-left, top-right and bottom-left corners. Each one is
        // an ink square, a paper inset and an ink centre. bars then scatters small modules into
        // the empty fourth corner.
        for (const QPointF c : {QPointF(3, 3), QPointF(14, 3), QPointF(3, 14)}) {
            p.drawRect(QRectF(c, QSizeF(7, 7)));
            p.fillRect(QRectF(c + QPointF(1.5, 1.5), QSizeF(4, 4)), kPaper);
            p.fillRect(QRectF(c + QPointF(2.5, 2.5), QSizeF(2, 2)), kInk);
        }
        bars(p,
             {QRectF(14, 14, 2.5, 2.5), QRectF(18, 16, 2.5, 2.5), QRectF(15, 18.5, 2.5, 2.5), QRectF(19, 19.5, 2, 2)});
    } else if (n == u"band") {
        // Three stacked bands in different fills, then one outline around all of them.
        p.fillRect(QRectF(2, 4, 20, 5), kSoft);
        p.fillRect(QRectF(2, 10, 20, 5), QColor(0xdc, 0xef, 0xd8));
        p.fillRect(QRectF(2, 16, 20, 5), QColor(0xf8, 0xec, 0xc8));
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(2, 4, 20, 17));
    } else if (n == u"dialog") {
        p.setBrush(kPaper);
        p.drawRect(QRectF(2.5, 4.5, 19, 15));
        p.fillRect(QRectF(2.5, 4.5, 19, 4), kAccent);
        p.fillRect(QRectF(13, 15, 6, 2.5), kInk);
    } else if (n == u"label") {
        letters(p, QRectF(0, 0, 24, 24), QStringLiteral("Ab"), 13);
    } else if (n == u"edit" || n == u"currEdit" || n == u"dateEdit" || n == u"comboBox") {
        p.setBrush(kPaper);
        p.drawRect(QRectF(2.5, 7, 19, 10));
        if (n == u"edit")
            p.drawLine(QPointF(6, 9.5), QPointF(6, 14.5));
        else if (n == u"currEdit")
            letters(p, QRectF(3, 7, 18, 10), QStringLiteral("zł"), 9, true, kAccent);
        else if (n == u"dateEdit")
            letters(p, QRectF(3, 7, 18, 10), QStringLiteral("31"), 9, true, kAccent);
        else
            p.fillRect(QRectF(15, 7.5, 6, 9), kSoft);
    } else if (n == u"memo") {
        p.setBrush(kPaper);
        p.drawRect(QRectF(2.5, 3.5, 19, 17));
        bars(p, {QRectF(5, 7, 14, 1.4), QRectF(5, 10.5, 14, 1.4), QRectF(5, 14, 9, 1.4)});
    } else if (n == u"checkBox") {
        p.setBrush(kPaper);
        p.drawRect(QRectF(4.5, 4.5, 15, 15));
        p.setPen(QPen(kAccent, 2.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPolyline(QPolygonF({QPointF(7.5, 12), QPointF(11, 15.5), QPointF(17, 8)}));
    } else if (n == u"button") {
        p.setBrush(kSoft);
        p.drawRoundedRect(QRectF(2.5, 6.5, 19, 11), 3, 3);
        letters(p, QRectF(2.5, 6.5, 19, 11), QStringLiteral("OK"), 8);
    } else if (n.startsWith(u"align")) {
        p.setPen(QPen(kAccent, 1.6));
        if (n == u"alignLeft") {
            p.drawLine(QPointF(3.5, 2), QPointF(3.5, 22));
            bars(p, {QRectF(5, 5, 14, 5), QRectF(5, 13, 9, 5)});
        } else if (n == u"alignRight") {
            p.drawLine(QPointF(20.5, 2), QPointF(20.5, 22));
            bars(p, {QRectF(5, 5, 14, 5), QRectF(10, 13, 9, 5)});
        } else if (n == u"alignTop") {
            p.drawLine(QPointF(2, 3.5), QPointF(22, 3.5));
            bars(p, {QRectF(5, 5, 5, 14), QRectF(13, 5, 5, 9)});
        } else if (n == u"alignBottom") {
            p.drawLine(QPointF(2, 20.5), QPointF(22, 20.5));
            bars(p, {QRectF(5, 5, 5, 14), QRectF(13, 10, 5, 9)});
        } else if (n == u"alignCenterH") {
            p.drawLine(QPointF(12, 2), QPointF(12, 22));
            bars(p, {QRectF(5, 5, 14, 5), QRectF(7.5, 13, 9, 5)});
        } else {
            p.drawLine(QPointF(2, 12), QPointF(22, 12));
            bars(p, {QRectF(5, 5, 5, 14), QRectF(13, 7.5, 5, 9)});
        }
    } else if (n.startsWith(u"same")) {
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(3.5, 3.5, 12, 7));
        p.drawRect(QRectF(3.5, 13.5, 12, 7));
        p.setPen(QPen(kAccent, 1.6, Qt::SolidLine, Qt::RoundCap));
        if (n != u"sameHeight")
            p.drawLine(QPointF(3.5, 12), QPointF(15.5, 12));
        if (n != u"sameWidth")
            p.drawLine(QPointF(19, 3.5), QPointF(19, 20.5));
    } else if (n == u"grid" || n == u"snap") {
        p.setPen(Qt::NoPen);
        p.setBrush(kInk);
        // This draws a 5 by 5 dot lattice at 4, 8, ..., 20 on each axis. "snap" adds a filled
        // square over the middle dots.
        for (int x = 4; x <= 20; x += 4)
            for (int y = 4; y <= 20; y += 4)
                p.drawEllipse(QPointF(x, y), 0.9, 0.9);
        if (n == u"snap") {
            p.setBrush(kAccent);
            p.drawRect(QRectF(8, 8, 8, 8));
        }
    } else if (n == u"pageSetup") {
        // A page with a dashed inner rectangle for its margins.
        sheet(p, QRectF(4.5, 2.5, 15, 19));
        p.setPen(QPen(kAccent, 1, Qt::DashLine));
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(7, 5, 10, 14));
    } else if (n == u"variables") {
        letters(p, QRectF(0, 0, 24, 24), QStringLiteral("[x]"), 11);
    }
}

} // namespace

// Returns the cached QIcon for `name`, rendering it on the first request only. Unknown names are
// cached as well.
QIcon icon(const QString &name)
{
    static QHash<QString, QIcon> cache;
    if (auto it = cache.find(name); it != cache.end())
        return *it;
    QIcon result;
    // A 24 px pixmap at ratio 1 and a 48 px one at ratio 2 share the same 24 logical size, so
    // draw()'s coordinates fit both and QIcon can pick the sharper one on high-density screens.
    for (const int scale : {1, 2}) {
        QPixmap pixmap(24 * scale, 24 * scale);
        pixmap.setDevicePixelRatio(scale);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        draw(painter, name);
        // The painter is ended before addPixmap so the pixmap is no longer being painted on when
        // the icon takes it.
        painter.end();
        result.addPixmap(pixmap);
    }
    cache.insert(name, result);
    return result;
}

} // namespace design
