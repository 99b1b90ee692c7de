#include "app/widgets/fieldgrid.h"

#include <QEvent>
#include <QGridLayout>

#include <algorithm>

namespace {

constexpr int kGap = 14; // between one label-and-field column and the next

int fieldWidth(const QWidget *w)
{
    return std::max(w->minimumSizeHint().width(), w->minimumWidth());
}

} // namespace

FieldGrid::FieldGrid(int mainColumns, QWidget *parent)
    : QWidget(parent), m_mainColumns(std::max(1, mainColumns)), m_grid(new QGridLayout(this))
{
    m_grid->setContentsMargins(0, 0, 4, 0); // a little air beside a scroll bar
    m_grid->setHorizontalSpacing(6);
    m_grid->setVerticalSpacing(5);
    // The height follows the arrangement; the width is whatever the window gives.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void FieldGrid::addField(QWidget *label, QWidget *field)
{
    m_cells.append(Cell{label, field, false});
    arrange(m_columns ? m_columns : m_mainColumns + 1);
}

void FieldGrid::addSideField(QWidget *label, QWidget *field)
{
    m_cells.append(Cell{label, field, true});
    arrange(m_columns ? m_columns : m_mainColumns + 1);
}

QList<FieldGrid::Place> FieldGrid::placesFor(int columns) const
{
    QList<Place> places(m_cells.size());
    int main = 0;
    int side = 0;
    const bool sideColumn = columns > m_mainColumns;
    // Main fields first, row by row; side fields either down their own column or after the main ones.
    for (qsizetype i = 0; i < m_cells.size(); ++i) {
        if (m_cells[i].side)
            continue;
        const int k = std::min(columns, m_mainColumns);
        places[i] = Place{main / k, main % k};
        ++main;
    }
    for (qsizetype i = 0; i < m_cells.size(); ++i) {
        if (!m_cells[i].side)
            continue;
        if (sideColumn) {
            places[i] = Place{side++, m_mainColumns};
        } else {
            const int k = std::min(columns, m_mainColumns);
            // The side fields start on a row of their own.
            const int start = (main + k - 1) / k * k;
            places[i] = Place{(start + side) / k, (start + side) % k};
            ++side;
        }
    }
    return places;
}

int FieldGrid::widthFor(int columns) const
{
    const QList<Place> places = placesFor(columns);
    QList<int> labels(columns, 0);
    QList<int> fields(columns, 0);
    QList<int> spans(columns, 0);
    const int spacing = m_grid->horizontalSpacing();
    for (qsizetype i = 0; i < m_cells.size(); ++i) {
        const Cell &cell = m_cells[i];
        const int c = places[i].column;
        if (cell.label) {
            labels[c] = std::max(labels[c], cell.label->sizeHint().width());
            fields[c] = std::max(fields[c], fieldWidth(cell.field));
        } else {
            spans[c] = std::max(spans[c], fieldWidth(cell.field));
        }
    }
    int total = 0;
    for (int c = 0; c < columns; ++c)
        total += std::max(labels[c] + spacing + fields[c], spans[c]);
    const QMargins m = contentsMargins();
    return total + (columns - 1) * (kGap + spacing) + m.left() + m.right();
}

int FieldGrid::columnsFor(int width) const
{
    for (int k = m_mainColumns + 1; k > 1; --k)
        if (widthFor(k) <= width)
            return k;
    return 1;
}

void FieldGrid::arrange(int columns)
{
    m_arranging = true;
    while (QLayoutItem *item = m_grid->takeAt(0))
        delete item; // the wrapper only; the widgets stay
    for (int c = 0; c < m_grid->columnCount(); ++c) {
        m_grid->setColumnStretch(c, 0);
        m_grid->setColumnMinimumWidth(c, 0);
    }
    const QList<Place> places = placesFor(columns);
    for (qsizetype i = 0; i < m_cells.size(); ++i) {
        const Cell &cell = m_cells[i];
        const int base = places[i].column * 3;
        if (cell.label) {
            m_grid->addWidget(cell.label, places[i].row, base, Qt::AlignLeft | Qt::AlignVCenter);
            m_grid->addWidget(cell.field, places[i].row, base + 1);
        } else {
            m_grid->addWidget(cell.field, places[i].row, base, 1, 2);
        }
    }
    for (int c = 0; c < columns; ++c) {
        m_grid->setColumnStretch(c * 3 + 1, c < m_mainColumns ? 3 : 2);
        if (c + 1 < columns)
            m_grid->setColumnMinimumWidth(c * 3 + 2, kGap);
    }
    m_columns = columns;
    m_arranging = false;
    updateGeometry();
}

void FieldGrid::fit()
{
    if (m_arranging || m_cells.isEmpty() || width() <= 0)
        return;
    const int wanted = columnsFor(width());
    if (wanted != m_columns)
        arrange(wanted);
}

QSize FieldGrid::minimumSizeHint() const
{
    return QSize(widthFor(1), m_grid->totalMinimumSize().height());
}

void FieldGrid::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    fit();
}

bool FieldGrid::event(QEvent *event)
{
    // A field grew or shrank (the second sale date shown, a longer text chosen): the columns may change.
    if (event->type() == QEvent::LayoutRequest)
        fit();
    return QWidget::event(event);
}

FieldGridArea::FieldGridArea(FieldGrid *fields, QWidget *parent) : QScrollArea(parent), m_fields(fields)
{
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // The panel's own colour shows through.
    setBackgroundRole(QPalette::NoRole);
    viewport()->setAutoFillBackground(false);
    fields->setAutoFillBackground(false);
    setWidget(fields);
    fields->installEventFilter(this);
}

QSize FieldGridArea::sizeHint() const
{
    const QSize inner = m_fields->sizeHint().expandedTo(m_fields->minimumSizeHint());
    return QSize(inner.width(), m_fields->minimumSizeHint().height());
}

QSize FieldGridArea::minimumSizeHint() const
{
    // One row and a scroll bar: the window's lines keep their room on a very low screen.
    const int row = m_fields->fontMetrics().height() + 12;
    return QSize(m_fields->minimumSizeHint().width(), std::min(row * 2, m_fields->minimumSizeHint().height()));
}

bool FieldGridArea::eventFilter(QObject *watched, QEvent *event)
{
    // The panel wrapped into more or fewer rows: the area asks for the new height.
    if (watched == m_fields && event->type() == QEvent::LayoutRequest)
        updateGeometry();
    return QScrollArea::eventFilter(watched, event);
}
