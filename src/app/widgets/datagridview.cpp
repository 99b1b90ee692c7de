#include "app/widgets/datagridview.h"

#include "app/widgets/columnchooser.h"
#include "app/widgets/cursormodel.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QStyledItemDelegate>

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
    if (m && m_editing == Editing::Cells && state() != EditingState) {
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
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
    QTableView::closeEditor(editor, hint);
    // Enter in a cell editor: its text is already in the row, and the row is posted.
    if (hint == QAbstractItemDelegate::SubmitModelCache && m_editing == Editing::Cells)
        if (auto *m = qobject_cast<CursorModel *>(model()))
            m->postRow();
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
        const int width = hidden ? m_hiddenWidths.value(field, h->defaultSectionSize()) : h->sectionSize(s);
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
            if (wanted.width > 0)
                h->resizeSection(s, wanted.width);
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
