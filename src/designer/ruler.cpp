/*
 * Draws a ruler strip along one side of the designer view and repaints it whenever the view
 * reports that it moved. Each paint maps the scene's origin into the ruler's own coordinates and
 * takes the pixels per unit from the scene's unit times the view's zoom. It then draws ticks and
 * labels on both sides of that origin, and a marker for the position last given to setCursorAt.
 * The strip has a fixed thickness and stretches along the view.
 */
#include "designer/ruler.h"

#include "designer/designscene.h"

#include <QPainter>

namespace design {

namespace {
// The ruler's thickness in pixels, which also scales the ticks: labelled ticks are 18, every fifth
// step 10, and the others 5.
constexpr int kThickness = 20;
}

Ruler::Ruler(Qt::Orientation orientation, DesignView *view, DesignScene *scene, QWidget *parent)
    : QWidget(parent), m_orientation(orientation), m_view(view), m_scene(scene)
{
    setObjectName(orientation == Qt::Horizontal ? QStringLiteral("linijkaPozioma") : QStringLiteral("linijkaPionowa"));
    // qOverload picks the argument-less update(), because QWidget::update is overloaded; the ruler
    // repaints after each scroll or zoom of the view.
    connect(view, &DesignView::viewMoved, this, qOverload<>(&QWidget::update));
    // The ruler keeps its thickness across and stretches along the view.
    setSizePolicy(orientation == Qt::Horizontal ? QSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed)
                                                : QSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding));
}

QSize Ruler::sizeHint() const
{
    return m_orientation == Qt::Horizontal ? QSize(100, kThickness) : QSize(kThickness, 100);
}

void Ruler::setCursorAt(double value)
{
    m_cursor = value;
    update();
}

void Ruler::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), QColor(0xf2, 0xf3, 0xf5));
    const bool horizontal = m_orientation == Qt::Horizontal;
    // Where the sheet's zero lies on this ruler, and how many pixels one unit takes.
    const QPoint zero = mapFromGlobal(m_view->viewport()->mapToGlobal(m_view->mapFromScene(m_scene->origin())));
    const double start = horizontal ? zero.x() : zero.y();
    // For example, a unit of 2 pixels at zoom 1.5 gives 3 pixels per unit.
    const double perUnit = m_scene->unit() * m_view->zoom();
    const bool pixels = m_scene->document().sheet().dialog;
    // Ticks every unit, 5 and 10 units (pixels: 10, 50, 100), thinned out when they would crowd.
    double minor = pixels ? 10 : 1;
    // The minor step grows until ticks are at least 4 pixels apart: 1, 5, 25 for millimetres and
    // 10, 20, 40 for pixels; at 0.5 pixels per millimetre, 1 and 5 are too close, so 25 is used.
    while (minor * perUnit < 4)
        minor *= pixels ? 2 : 5;
    // Labels start at every tenth minor step and double until they are at least 40 pixels apart;
    // with minor 1 at 3 pixels per unit, 10 gives 30 pixels, so the label step becomes 20.
    double label = minor * 10;
    while (label * perUnit < 40)
        label *= 2;
    const int length = horizontal ? width() : height();
    QFont f = font();
    f.setPixelSize(9);
    p.setFont(f);
    p.setPen(QColor(0x55, 0x5d, 0x6a));
    const long long labelEvery = std::llround(label);
    // Starts at the first step at or before the ruler's near edge; with start 35, 2 pixels per
    // unit and minor 5, floor(-3.5) is -4, which gives v -20 at -5 (skipped), and then v -15 at 5.
    for (long long i = static_cast<long long>(std::floor(-start / perUnit / minor));; ++i) {
        const double v = i * minor;
        const double at = start + v * perUnit;
        if (at > length)
            break;
        if (at < 0)
            continue;
        // Values before the origin are labelled too, because a remainder of 0 stays 0 for negative
        // multiples; the middle length goes by step index, not by value.
        const bool labelled = std::llround(v) % labelEvery == 0;
        const int tick = labelled ? kThickness - 2 : i % 5 == 0 ? kThickness / 2 : kThickness / 4;
        if (horizontal)
            p.drawLine(QPointF(at, kThickness - tick), QPointF(at, kThickness));
        else
            p.drawLine(QPointF(kThickness - tick, at), QPointF(kThickness, at));
        if (labelled) {
            const QString text = QString::number(std::llround(v));
            if (horizontal) {
                p.drawText(QPointF(at + 2, 9), text);
            } else {
                // A vertical label is turned to read along the ruler; save and restore keep the
                // rotation away from later ticks.
                p.save();
                p.translate(9, at - 2);
                p.rotate(-90);
                p.drawText(QPointF(0, 0), text);
                p.restore();
            }
        }
    }
    // m_cursor starts at -1, so no marker is drawn until a position is set, and negative positions
    // are never marked.
    if (m_cursor >= 0) {
        const double at = start + m_cursor * perUnit;
        p.setPen(QColor(0xd0, 0x30, 0x30));
        if (horizontal)
            p.drawLine(QPointF(at, 0), QPointF(at, kThickness));
        else
            p.drawLine(QPointF(0, at), QPointF(kThickness, at));
    }
    // Closes the strip with a line along the edge from which the ticks rise.
    p.setPen(QColor(0xb0, 0xb4, 0xbb));
    if (horizontal)
        p.drawLine(0, kThickness - 1, width(), kThickness - 1);
    else
        p.drawLine(kThickness - 1, 0, kThickness - 1, height());
}

} // namespace design
