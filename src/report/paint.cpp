/*
 * Paints prepared items on any QPainter device. paintObject builds a Mapper that turns the
 * millimetre geometry of an item into device pixels, then sends the item to a painter for its
 * kind. paintPage paints a page's items in order, so later items cover earlier ones. paintReport
 * works out the copy order, sets each page's layout before that page starts and drives the paged
 * device, and writePdf wraps it for a 600-dpi PDF file. Plain text is drawn line by line exactly
 * as it was broken, while rich text is laid out by QTextDocument at paint time.
 */
#include "report/prepared.h"
#include "report/textlayout.h"

#include <QAbstractTextDocumentLayout>
#include <QImage>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPainterPath>
#include <QPdfWriter>
#include <QTextDocument>

#include <qrencode.h>

namespace report {

namespace {

// Converts millimetres to device pixels from the device's logical DPI. At 600 dpi, 1 mm is 600 /
// 25.4 ≈ 23.6 px; at 96 dpi it is about 3.78 px.
class Mapper {
public:
    Mapper(const QPaintDevice &device, QPointF origin)
        : m_kx(device.logicalDpiX() / 25.4), m_ky(device.logicalDpiY() / 25.4), m_origin(origin)
    {
    }
    // Positions add the origin, while widths and heights (w, h) only scale, so sizes must use w
    // and h rather than x and y.
    double x(double mm) const { return m_origin.x() + mm * m_kx; }
    double y(double mm) const { return m_origin.y() + mm * m_ky; }
    double w(double mm) const { return mm * m_kx; }
    double h(double mm) const { return mm * m_ky; }
    QRectF rect(const QRectF &mm) const { return QRectF(x(mm.x()), y(mm.y()), w(mm.width()), h(mm.height())); }
    QPointF point(double mx, double my) const { return QPointF(x(mx), y(my)); }

private:
    double m_kx, m_ky;
    QPointF m_origin;
};

Qt::PenStyle penStyle(LineStyle s)
{
    switch (s) {
    case LineStyle::Dash:
        return Qt::DashLine;
    case LineStyle::Dot:
        return Qt::DotLine;
    default:
        return Qt::SolidLine;
    }
}

QPen pen(const Mapper &m, double widthMm, const QColor &color, LineStyle style = LineStyle::Solid)
{
    // An invalid colour falls back to black, and a negative width is clamped to 0.
    QPen p(color.isValid() ? color : QColor(Qt::black));
    p.setWidthF(std::max(0.0, m.w(widthMm)));
    p.setStyle(penStyle(style));
    // A flat cap keeps a line from running past its end points by half its width, so frame sides
    // and lines end exactly at the rect.
    p.setCapStyle(Qt::FlatCap);
    return p;
}

void paintFrame(QPainter &painter, const Mapper &m, const Object &o)
{
    // A fill is painted only when it is valid and not fully transparent. It is painted before the
    // frame so the frame lines stay on top.
    if (o.fill.isValid() && o.fill.alpha() > 0)
        painter.fillRect(m.rect(o.rect), o.fill);
    if (!o.frame.any())
        return;
    painter.setPen(pen(m, o.frame.width, o.frame.color));
    const QRectF r = m.rect(o.rect);
    // Each side is drawn on its own, so any mix of sides works, and shared corners are drawn
    // twice.
    if (o.frame.left)
        painter.drawLine(r.topLeft(), r.bottomLeft());
    if (o.frame.top)
        painter.drawLine(r.topLeft(), r.topRight());
    if (o.frame.right)
        painter.drawLine(r.topRight(), r.bottomRight());
    if (o.frame.bottom)
        painter.drawLine(r.bottomLeft(), r.bottomRight());
}

void paintText(QPainter &painter, const Mapper &m, const Object &o)
{
    paintFrame(painter, m, o);
    if (o.text.isEmpty())
        return;
    const QStringList lines = o.text.split(u'\n');
    // lineHeight, ascent and textWidth are added straight to rect coordinates, so they are taken
    // as millimetres.
    const double lh = lineHeight(o.font);
    const double inner = o.rect.height() - 2 * o.padding;
    double top = o.rect.y() + o.padding;
    const double total = lh * lines.size();
    // Example: a rect 10 mm high with 0.5 mm padding leaves 9 mm inside. Two lines of 4 mm take 8
    // mm, so Center moves the first line down 0.5 mm and Bottom moves it down 1 mm. When the text
    // is taller than the rect, the offset is negative and the text starts above the padding.
    if (o.valign == VAlign::Center)
        top += (inner - total) / 2;
    else if (o.valign == VAlign::Bottom)
        top += inner - total;
    painter.save();
    // The clip is the rect grown by one device pixel on each side, so glyphs touching the edge are
    // not cut off, while overflow beyond that is hidden.
    painter.setClipRect(m.rect(o.rect).adjusted(-1, -1, 1, 1));
    painter.setFont(toQFont(o.font));
    painter.setPen(o.color.isValid() ? o.color : QColor(Qt::black));
    const double left = o.rect.x() + o.padding;
    const double width = o.rect.width() - 2 * o.padding;
    const double asc = ascent(o.font);
    for (int i = 0; i < lines.size(); ++i) {
        const QString &line = lines[i];
        // drawText places text on its baseline, so the ascent is added to the top of each line.
        const double baseline = top + i * lh + asc;
        if (o.cellWidth > 0) {
            // One character a box: each centred in its cell.
            for (int c = 0; c < line.size(); ++c) {
                const QString ch = line.mid(c, 1);
                // Example: with cells 5 mm wide, a 2 mm glyph at index 3 starts at left + 15 + 1.5
                // mm. halign is ignored in this mode.
                const double cx = left + c * o.cellWidth + (o.cellWidth - textWidth(o.font, ch)) / 2;
                painter.drawText(m.point(cx, baseline), ch);
            }
            continue;
        }
        double x = left;
        if (o.halign != HAlign::Left) {
            const double w = textWidth(o.font, line);
            // Right alignment puts the line's end at the inner right edge. Center splits the spare
            // width evenly.
            x += o.halign == HAlign::Center ? (width - w) / 2 : width - w;
        }
        painter.drawText(m.point(x, baseline), line);
    }
    painter.restore();
}

void paintShape(QPainter &painter, const Mapper &m, const Object &o)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // The outline uses the text colour and line style. A lineWidth of 0 or less draws no outline,
    // and an invalid fill draws no fill.
    painter.setPen(o.lineWidth > 0 ? pen(m, o.lineWidth, o.color, o.lineStyle) : QPen(Qt::NoPen));
    painter.setBrush(o.fill.isValid() ? QBrush(o.fill) : QBrush(Qt::NoBrush));
    const QRectF r = m.rect(o.rect);
    switch (o.shape) {
    case ShapeKind::Rectangle:
        painter.drawRect(r);
        break;
    case ShapeKind::RoundRect:
        // The corner radius is scaled on each axis, so it stays round in millimetres even when the
        // horizontal and vertical DPI differ.
        painter.drawRoundedRect(r, m.w(o.radius), m.h(o.radius));
        break;
    case ShapeKind::Ellipse:
        painter.drawEllipse(r);
        break;
    case ShapeKind::Triangle:
        // The apex is at the top centre and the base runs along the bottom edge.
        painter.drawPolygon(QPolygonF({QPointF(r.center().x(), r.top()), r.bottomRight(), r.bottomLeft()}));
        break;
    case ShapeKind::Diamond:
        painter.drawPolygon(QPolygonF({QPointF(r.center().x(), r.top()), QPointF(r.right(), r.center().y()),
                                       QPointF(r.center().x(), r.bottom()), QPointF(r.left(), r.center().y())}));
        break;
    }
    painter.restore();
}

void paintPicture(QPainter &painter, const Mapper &m, const Object &o)
{
    // Only the embedded bytes are painted. When they are empty or cannot be decoded, nothing is
    // drawn and no placeholder appears.
    const QImage image = QImage::fromData(o.image);
    if (image.isNull())
        return;
    QRectF target = m.rect(o.rect);
    if (o.keepAspect) {
        // Scales the image to fit inside the rect and centres it. Example: a 200 x 100 image in a
        // 100 x 100 px target becomes 100 x 50, placed 25 px down from the top.
        const QSizeF size = QSizeF(image.size()).scaled(target.size(), Qt::KeepAspectRatio);
        target = QRectF(target.center() - QPointF(size.width() / 2, size.height() / 2), size);
    }
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, image);
    painter.restore();
}

void paintRichText(QPainter &painter, const Mapper &m, const Object &o)
{
    paintFrame(painter, m, o);
    QTextDocument doc;
    // Laying out against the painter's device makes the font metrics match that resolution rather
    // than the screen's.
    doc.documentLayout()->setPaintDevice(painter.device());
    doc.setDefaultFont(toQFont(o.font));
    // The document margin is set to zero so that the item's padding is the only inset.
    doc.setDocumentMargin(0);
    doc.setHtml(o.text);
    const QRectF r = m.rect(o.rect.adjusted(o.padding, o.padding, -o.padding, -o.padding));
    doc.setTextWidth(r.width());
    painter.save();
    painter.translate(r.topLeft());
    // The painter is translated to the inner top-left, and drawContents is clipped to the inner
    // size, so overflowing rich text is cut off at the padding.
    doc.drawContents(&painter, QRectF(QPointF(0, 0), r.size()));
    painter.restore();
}

void paintBarcode(QPainter &painter, const Mapper &m, const Object &o)
{
    if (o.text.isEmpty())
        return;
    // Unknown or empty levels fall back to M. The level letter is matched without regard to case.
    QRecLevel level = QR_ECLEVEL_M;
    const QString l = o.errorLevel.toUpper();
    if (l == u"L")
        level = QR_ECLEVEL_L;
    else if (l == u"Q")
        level = QR_ECLEVEL_Q;
    else if (l == u"H")
        level = QR_ECLEVEL_H;
    const QByteArray data = o.text.toUtf8();
    // Version 0 lets libqrencode pick the smallest version that holds the data. A null result, for
    // example when the data is too long for any version, paints nothing.
    QRcode *code = QRcode_encodeData(static_cast<int>(data.size()), reinterpret_cast<const unsigned char *>(data.constData()),
                                     0, level);
    if (!code)
        return;
    const QRectF r = m.rect(o.rect);
    // The code is kept square: it takes the shorter side of the rect and is centred along the
    // longer one. Example: a 300 x 200 px rect gives a 200 px square starting 50 px from the left.
    const double side = std::min(r.width(), r.height());
    const double cell = side / code->width;
    const QPointF origin(r.x() + (r.width() - side) / 2, r.y() + (r.height() - side) / 2);
    QPainterPath path;
    for (int y = 0; y < code->width; ++y)
        for (int x = 0; x < code->width; ++x)
            if (code->data[y * code->width + x] & 1)
                path.addRect(QRectF(origin.x() + x * cell, origin.y() + y * cell, cell, cell));
    QRcode_free(code);
    painter.save();
    painter.setPen(Qt::NoPen);
    painter.setBrush(o.color.isValid() ? o.color : QColor(Qt::black));
    // Simplifying merges the touching squares into one outline, so no hairline seams show between
    // modules when antialiased.
    painter.drawPath(path.simplified());
    painter.restore();
}

void paintPlaceholder(QPainter &painter, const Mapper &m, const Object &o)
{
    painter.save();
    QPen p(Qt::gray);
    p.setStyle(Qt::DashLine);
    painter.setPen(p);
    painter.setBrush(Qt::NoBrush);
    const QRectF r = m.rect(o.rect);
    painter.drawRect(r);
    painter.setFont(toQFont(Font{}));
    // Shows the item's text, in the default font, inside a grey dashed box in place of a kind that
    // cannot be painted.
    painter.drawText(r, Qt::AlignCenter | Qt::TextWordWrap, o.text);
    painter.restore();
}

} // namespace

void paintObject(QPainter &painter, const Object &o, QPointF origin)
{
    // A new Mapper is built for each item from the painter's current device, so the same item
    // paints at the right size on screen, printer or PDF.
    const Mapper m(*painter.device(), origin);
    switch (o.kind) {
    case ObjectKind::Text:
        paintText(painter, m, o);
        break;
    case ObjectKind::Line:
        painter.save();
        painter.setPen(pen(m, o.lineWidth, o.color, o.lineStyle));
        // A line runs from the rect's top-left to its bottom-right corner, so the rect's width and
        // height give its direction.
        painter.drawLine(m.point(o.rect.left(), o.rect.top()), m.point(o.rect.right(), o.rect.bottom()));
        painter.restore();
        break;
    case ObjectKind::Shape:
        paintShape(painter, m, o);
        break;
    case ObjectKind::Picture:
        paintPicture(painter, m, o);
        break;
    case ObjectKind::RichText:
        paintRichText(painter, m, o);
        break;
    case ObjectKind::Barcode:
        paintBarcode(painter, m, o);
        break;
    case ObjectKind::Unsupported:
        paintPlaceholder(painter, m, o);
        break;
    }
}

void paintPage(QPainter &painter, const PreparedPage &page, QPointF origin)
{
    for (const Object &o : page.items)
        paintObject(painter, o, origin);
}

bool paintReport(QPagedPaintDevice &device, const PreparedReport &report, int copies, bool collate)
{
    if (report.pages.empty())
        return false;
    // A copy count below 1 prints once. Collated order for pages A and B with two copies is A B A
    // B; uncollated order is A A B B.
    copies = std::max(1, copies);
    std::vector<const PreparedPage *> order;
    if (collate) {
        for (int c = 0; c < copies; ++c)
            for (const PreparedPage &p : report.pages)
                order.push_back(&p);
    } else {
        for (const PreparedPage &p : report.pages)
            for (int c = 0; c < copies; ++c)
                order.push_back(&p);
    }
    // A landscape layout turns the page size round; the size is given as it stands for portrait.
    auto apply = [&](const PreparedPage &p) {
        const bool landscape = p.width > p.height;
        // QPageSize takes the portrait size, so a landscape page swaps its sides. Example: 297 x
        // 210 gives a size of 210 x 297 with Landscape orientation.
        const QPageSize size(QSizeF(landscape ? p.height : p.width, landscape ? p.width : p.height),
                             QPageSize::Millimeter, QString(), QPageSize::FuzzyMatch);
        // Zero margins put the painter's origin at the corner of the paper, which matches item
        // rects measured from the page's top-left.
        device.setPageLayout(QPageLayout(size, landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                                         QMarginsF(0, 0, 0, 0)));
    };
    // The first page's layout must be set before begin(), and each later page's layout before
    // newPage(), so that every page starts with its own size.
    apply(*order.front());
    QPainter painter;
    if (!painter.begin(&device))
        return false;
    for (size_t i = 0; i < order.size(); ++i) {
        if (i > 0) {
            apply(*order[i]);
            if (!device.newPage())
                return false;
        }
        paintPage(painter, *order[i]);
    }
    // The result of end() decides success, so a failure while finishing the output is reported as
    // false.
    return painter.end();
}

bool writePdf(const PreparedReport &report, const QString &path, QString *error)
{
    QPdfWriter writer(path);
    // 600 dpi sets how finely millimetres map to PDF device units: about 23.6 units per mm.
    writer.setResolution(600);
    writer.setCreator(QStringLiteral("Norvata"));
    writer.setTitle(report.name);
    if (!paintReport(writer, report)) {
        // There are two messages: one when the report has no pages, and one naming the path for
        // any other failure from paintReport.
        if (error)
            *error = report.pages.empty() ? QStringLiteral("Raport nie ma stron")
                                          : QStringLiteral("Nie można zapisać pliku %1").arg(path);
        return false;
    }
    return true;
}

} // namespace report
