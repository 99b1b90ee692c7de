#include "app/widgets/datagridview.h"

#include "app/widgets/columnchooser.h"
#include "app/widgets/cursormodel.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QStyledItemDelegate>

#include <algorithm>

namespace {

// Cell editors that hold no more characters than the field does, aligned as the cell.
class GridDelegate : public QStyledItemDelegate {
public:
    explicit GridDelegate(QPointer<QWidget> &lastEditor, QObject *parent)
        : QStyledItemDelegate(parent), m_lastEditor(lastEditor)
    {
    }

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QWidget *editor = QStyledItemDelegate::createEditor(parent, option, index);
        if (auto *line = qobject_cast<QLineEdit *>(editor)) {
            if (const int width = index.data(DataGridView::FieldWidthRole).toInt(); width > 0)
                line->setMaxLength(width);
            const QVariant align = index.data(Qt::TextAlignmentRole);
            if (align.isValid())
                line->setAlignment(align.value<Qt::Alignment>());
        }
        m_lastEditor = editor;
        return editor;
    }

private:
    QPointer<QWidget> &m_lastEditor;
};

} // namespace

DataGridView::DataGridView(QWidget *parent) : QTableView(parent)
{
    setAlternatingRowColors(true);
    setItemDelegate(new GridDelegate(m_editor, this));
    horizontalHeader()->setSectionsMovable(true);
    horizontalHeader()->setSectionsClickable(true);
    horizontalHeader()->setHighlightSections(false);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this](int section) { emit titleClicked(fieldOf(section)); });
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this](int section, int, int size) {
        if (m_fitting || m_stretchField.isEmpty() || fieldOf(section).compare(m_stretchField, Qt::CaseInsensitive))
            return;
        m_stretchWidth = size; // dragged by the user: the new narrowest width
    });
    connect(
        horizontalHeader(), &QHeaderView::sectionResized, this, [this] { fitStretchColumn(); }, Qt::QueuedConnection);
    setEditing(Editing::Cells);
}

DataGridView::~DataGridView() = default;

void DataGridView::setEditing(Editing editing)
{
    m_editing = editing;
    setSelectionMode(QAbstractItemView::SingleSelection);
    if (editing == Editing::Rows) {
        setSelectionBehavior(QAbstractItemView::SelectRows);
        setEditTriggers(QAbstractItemView::NoEditTriggers);
    } else {
        setSelectionBehavior(QAbstractItemView::SelectItems);
        setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                        QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked);
    }
}

void DataGridView::setModel(QAbstractItemModel *model)
{
    if (auto *old = qobject_cast<CursorModel *>(this->model()))
        disconnect(old, &CursorModel::currentRowChanged, this, nullptr);
    QTableView::setModel(model);
    if (auto *m = qobject_cast<CursorModel *>(model)) {
        connect(m, &CursorModel::currentRowChanged, this, &DataGridView::followModelRow);
        followModelRow(m->currentRow());
    }
}

void DataGridView::followModelRow(int row)
{
    if (!model() || row < 0 || row >= model()->rowCount())
        return;
    if (currentIndex().isValid() && currentIndex().row() == row)
        return;
    int column = currentIndex().isValid() ? currentIndex().column() : -1;
    if (column < 0)
        column = horizontalHeader()->logicalIndex(0);
    for (int v = 0; column >= 0 && isColumnHidden(column) && v < horizontalHeader()->count(); ++v)
        column = horizontalHeader()->logicalIndex(v);
    if (column < 0)
        return;
    selectionModel()->setCurrentIndex(
        model()->index(row, column),
        QItemSelectionModel::ClearAndSelect |
            (m_editing == Editing::Rows ? QItemSelectionModel::Rows : QItemSelectionModel::NoUpdate));
}

void DataGridView::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    QTableView::currentChanged(current, previous);
    auto *m = qobject_cast<CursorModel *>(model());
    if (!m || !current.isValid() || current.row() == m->currentRow())
        return;
    if (!m->setCurrentRow(current.row())) {
        // The row being edited could not be posted: the grid goes back to it, once the view has
        // finished moving.
        QMetaObject::invokeMethod(
            this, [this, m] { followModelRow(m->currentRow()); }, Qt::QueuedConnection);
    }
}

void DataGridView::keyPressEvent(QKeyEvent *event)
{
    auto *m = qobject_cast<CursorModel *>(model());
    const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    if (m && m_editing == Editing::Cells && plain && event->key() == Qt::Key_Down &&
        (m->rowCount() == 0 || (currentIndex().isValid() && currentIndex().row() == m->rowCount() - 1))) {
        emit newRowRequested();
        event->accept();
        return;
    }
    if (m && m_editing == Editing::Cells && state() != EditingState) {
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            if (atLastCellOfLastRow())
                emit newRowRequested();
            else
                m->postRow();
            event->accept();
            return;
        }
        if (event->key() == Qt::Key_Escape && m->isEditing()) {
            m->cancelRow();
            event->accept();
            return;
        }
    }
    QTableView::keyPressEvent(event);
}

void DataGridView::closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint)
{
    // Tab in the last typed cell of the grid (or Shift+Tab in the first) leaves the grid.
    const bool onward = hint == QAbstractItemDelegate::EditNextItem || hint == QAbstractItemDelegate::EditPreviousItem;
    const bool leaves =
        onward && m_editing == Editing::Cells &&
        !moveCursor(hint == QAbstractItemDelegate::EditNextItem ? MoveNext : MovePrevious, Qt::NoModifier).isValid();
    QTableView::closeEditor(editor, hint);
    if (leaves) {
        QWidget::focusNextPrevChild(hint == QAbstractItemDelegate::EditNextItem);
        return;
    }
    // Enter in a cell editor: its text is already in the row, and the row is posted (or, in the last
    // cell of the last row, a new row is asked for, which posts it first).
    if (hint == QAbstractItemDelegate::SubmitModelCache && m_editing == Editing::Cells)
        if (auto *m = qobject_cast<CursorModel *>(model())) {
            if (atLastCellOfLastRow())
                emit newRowRequested();
            else
                m->postRow();
        }
}

bool DataGridView::editableAt(int row, int visual) const
{
    const int section = horizontalHeader()->logicalIndex(visual);
    if (section < 0 || isColumnHidden(section))
        return false;
    return model()->flags(model()->index(row, section)) & Qt::ItemIsEditable;
}

QModelIndex DataGridView::firstEditableCell(int row) const
{
    if (!model() || row < 0 || row >= model()->rowCount())
        return {};
    for (int v = 0; v < horizontalHeader()->count(); ++v)
        if (editableAt(row, v))
            return model()->index(row, horizontalHeader()->logicalIndex(v));
    return {};
}

bool DataGridView::atLastCellOfLastRow() const
{
    const QModelIndex current = currentIndex();
    if (!model() || !current.isValid() || current.row() != model()->rowCount() - 1)
        return false;
    const int here = horizontalHeader()->visualIndex(current.column());
    for (int v = here + 1; v < horizontalHeader()->count(); ++v)
        if (editableAt(current.row(), v))
            return false;
    return true;
}

QModelIndex DataGridView::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers)
{
    if (m_editing != Editing::Cells || (cursorAction != MoveNext && cursorAction != MovePrevious) || !model())
        return QTableView::moveCursor(cursorAction, modifiers);
    const QModelIndex current = currentIndex();
    const int rows = model()->rowCount();
    const int columns = horizontalHeader()->count();
    if (!current.isValid() || rows == 0 || columns == 0)
        return {};
    const int step = cursorAction == MoveNext ? 1 : -1;
    int row = current.row();
    int visual = horizontalHeader()->visualIndex(current.column());
    for (;;) {
        visual += step;
        if (visual >= columns) {
            visual = 0;
            ++row;
        } else if (visual < 0) {
            visual = columns - 1;
            --row;
        }
        if (row < 0 || row >= rows)
            return {};
        if (editableAt(row, visual))
            return model()->index(row, horizontalHeader()->logicalIndex(visual));
    }
}

void DataGridView::setStretchColumn(const QString &field)
{
    m_stretchField = field;
    const int s = sectionOf(field);
    m_stretchWidth = s >= 0 ? horizontalHeader()->sectionSize(s) : 0;
    fitStretchColumn();
}

bool DataGridView::viewportEvent(QEvent *event)
{
    if (event->type() == QEvent::Resize)
        QMetaObject::invokeMethod(this, &DataGridView::fitStretchColumn, Qt::QueuedConnection);
    return QTableView::viewportEvent(event);
}

void DataGridView::fitStretchColumn()
{
    const int s = m_stretchField.isEmpty() ? -1 : sectionOf(m_stretchField);
    if (m_fitting || s < 0 || isColumnHidden(s))
        return;
    const QHeaderView *h = horizontalHeader();
    int others = 0;
    for (int i = 0; i < h->count(); ++i)
        if (i != s && !h->isSectionHidden(i))
            others += h->sectionSize(i);
    const int wanted = std::max(m_stretchWidth, viewport()->width() - others);
    if (wanted == h->sectionSize(s))
        return;
    m_fitting = true;
    horizontalHeader()->resizeSection(s, wanted);
    m_fitting = false;
}

QString DataGridView::fieldOf(int section) const
{
    return model() ? model()->headerData(section, Qt::Horizontal, FieldRole).toString() : QString();
}

int DataGridView::sectionOf(QStringView field) const
{
    if (!model())
        return -1;
    for (int s = 0; s < model()->columnCount(); ++s)
        if (fieldOf(s).compare(field, Qt::CaseInsensitive) == 0)
            return s;
    return -1;
}

QList<ColumnSpec> DataGridView::columnLayout() const
{
    QList<ColumnSpec> out;
    const QHeaderView *h = horizontalHeader();
    for (int v = 0; v < h->count(); ++v) {
        const int s = h->logicalIndex(v);
        const QString field = fieldOf(s);
        const bool hidden = h->isSectionHidden(s);
        int width = hidden ? m_hiddenWidths.value(field, h->defaultSectionSize()) : h->sectionSize(s);
        if (!hidden && !m_stretchField.isEmpty() && field.compare(m_stretchField, Qt::CaseInsensitive) == 0)
            width = m_stretchWidth; // the spare width it takes on is the window's, not the user's choice
        out.append(ColumnSpec{field, model()->headerData(s, Qt::Horizontal).toString(), width, !hidden});
    }
    return out;
}

void DataGridView::applyColumnLayout(const QList<ColumnSpec> &layout)
{
    QHeaderView *h = horizontalHeader();
    int position = 0;
    for (const ColumnSpec &wanted : layout) {
        const int s = sectionOf(wanted.field);
        if (s < 0)
            continue;
        h->moveSection(h->visualIndex(s), position++);
        if (!wanted.title.isEmpty())
            model()->setHeaderData(s, Qt::Horizontal, wanted.title);
        const QString field = fieldOf(s);
        if (wanted.visible) {
            h->showSection(s);
            if (wanted.width > 0) {
                h->resizeSection(s, wanted.width);
                if (!m_stretchField.isEmpty() && field.compare(m_stretchField, Qt::CaseInsensitive) == 0)
                    m_stretchWidth = wanted.width;
            }
            m_hiddenWidths.remove(field);
        } else {
            const int width = wanted.width > 0 ? wanted.width : (h->isSectionHidden(s) ? 0 : h->sectionSize(s));
            if (width > 0)
                m_hiddenWidths.insert(field, width);
            if (wanted.width > 0)
                h->resizeSection(s, wanted.width); // comes back at this width when shown again
            h->hideSection(s);
        }
    }
}

bool DataGridView::loadColumnLayout(const QString &path)
{
    const std::optional<QList<ColumnSpec>> layout = ::loadColumnLayout(path);
    if (!layout)
        return false;
    applyColumnLayout(*layout);
    return true;
}

bool DataGridView::saveColumnLayout(const QString &path) const
{
    return ::saveColumnLayout(path, columnLayout());
}

void DataGridView::commitEditor()
{
    if (state() != EditingState || !m_editor)
        return;
    QWidget *editor = m_editor;
    commitData(editor);
    QTableView::closeEditor(editor, QAbstractItemDelegate::NoHint);
}

bool DataGridView::chooseColumns(Prompt &prompt)
{
    ColumnChooser chooser(columnLayout(), prompt, this);
    if (chooser.exec() != QDialog::Accepted)
        return false;
    applyColumnLayout(chooser.columns());
    return true;
}
