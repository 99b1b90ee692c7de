/*
 * Shows the insert lists in a tree with a description label below, and turns Enter, a double click
 * or a drag on an entry into its bracketed insert text. InsertModel offers that text as drag data
 * and allows dragging only on entries that have it. fill rebuilds the model through
 * fillInsertModel. Before that, it saves the tree's expanded branches as caption paths, and it
 * reopens them afterwards. request is the one place insertRequested is emitted, both for double
 * clicks and for Enter caught by the event filter.
 */
#include "designer/insertpanel.h"

#include "designer/designscene.h"
#include "designer/insertlists.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMimeData>
#include <QSet>
#include <QStandardItemModel>
#include <QTreeView>
#include <QVBoxLayout>

namespace design {

namespace {

// Dragged items carry the text they insert.
class InsertModel : public QStandardItemModel {
public:
    using QStandardItemModel::QStandardItemModel;
    // This is the only type offered, so a drop target must accept kInsertMime to receive the text.
    QStringList mimeTypes() const override { return {QString::fromLatin1(kInsertMime)}; }
    QMimeData *mimeData(const QModelIndexList &indexes) const override
    {
        // Only the first dragged index is used; returning null for a branch means no drag starts.
        if (indexes.isEmpty() || indexes.front().data(InsertTextRole).toString().isEmpty())
            return nullptr;
        auto *data = new QMimeData;
        data->setData(QString::fromLatin1(kInsertMime), indexes.front().data(InsertTextRole).toString().toUtf8());
        return data;
    }
    // Dragging is decided by the insert text, not by the item's own flags, so branches cannot be
    // dragged even though QStandardItem enables dragging by default.
    Qt::ItemFlags flags(const QModelIndex &index) const override
    {
        Qt::ItemFlags f = QStandardItemModel::flags(index);
        if (!index.data(InsertTextRole).toString().isEmpty())
            f |= Qt::ItemIsDragEnabled;
        else
            f &= ~Qt::ItemIsDragEnabled;
        return f;
    }
};

// Records each expanded item as a slash-joined path of captions, e.g. "/Zmienne/Programu", and
// descends only into expanded items.
void collectExpanded(const QTreeView *tree, const QModelIndex &parent, const QString &path, QSet<QString> &out)
{
    for (int i = 0; i < tree->model()->rowCount(parent); ++i) {
        const QModelIndex index = tree->model()->index(i, 0, parent);
        const QString p = path + u'/' + index.data().toString();
        if (tree->isExpanded(index)) {
            out << p;
            collectExpanded(tree, index, p, out);
        }
    }
}

// Matching by caption path rather than by row survives rebuilds that add or remove rows; two
// siblings with the same caption share one path.
void restoreExpanded(QTreeView *tree, const QModelIndex &parent, const QString &path, const QSet<QString> &open)
{
    for (int i = 0; i < tree->model()->rowCount(parent); ++i) {
        const QModelIndex index = tree->model()->index(i, 0, parent);
        const QString p = path + u'/' + index.data().toString();
        if (open.contains(p)) {
            tree->expand(index);
            restoreExpanded(tree, index, p, open);
        }
    }
}

} // namespace

InsertPanel::InsertPanel(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ListyWstawiania"));
    m_model = new InsertModel(this);
    m_tree = new QTreeView(this);
    m_tree->setObjectName(QStringLiteral("tvDane"));
    m_tree->setModel(m_model);
    m_tree->setHeaderHidden(true);
    m_tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_tree->setDragEnabled(true);
    m_tree->setDragDropMode(QAbstractItemView::DragOnly);
    // The filter sees Enter before the tree's own key handling does.
    m_tree->installEventFilter(this);
    m_description = new QLabel(this);
    m_description->setObjectName(QStringLiteral("lblOpis"));
    m_description->setWordWrap(true);
    // Keeps at least three lines of height even while the text is empty.
    m_description->setMinimumHeight(m_description->fontMetrics().lineSpacing() * 3);
    m_description->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    m_description->setFrameShape(QFrame::StyledPanel);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(2);
    layout->addWidget(m_tree, 1);
    layout->addWidget(m_description);
    setFocusProxy(m_tree);
    // request ignores a double click on a branch, since a branch has no insert text.
    connect(m_tree, &QTreeView::doubleClicked, this, &InsertPanel::request);
    connect(m_tree->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex &current) { m_description->setText(current.data(DescriptionRole).toString()); });
}

void InsertPanel::fill(const report::Engine &engine, const report::Template &t)
{
    QSet<QString> open;
    // The open paths must be collected before fillInsertModel clears the model, because the old
    // indexes are gone after that.
    collectExpanded(m_tree, {}, {}, open);
    fillInsertModel(*m_model, engine, t);
    // When nothing was open (the first fill, or everything collapsed), only the top-level branches
    // are expanded.
    if (open.isEmpty()) {
        for (int i = 0; i < m_model->rowCount(); ++i)
            m_tree->expand(m_model->index(i, 0));
    } else {
        restoreExpanded(m_tree, {}, {}, open);
    }
}

void InsertPanel::request(const QModelIndex &index)
{
    const QString text = index.data(InsertTextRole).toString();
    if (!text.isEmpty())
        emit insertRequested(text);
}

// Enter on a branch opens or closes it, and Enter on a leaf requests its insert; either way the
// key is consumed so the tree does not act on it too, while other keys pass through.
bool InsertPanel::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_tree && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            const QModelIndex index = m_tree->currentIndex();
            if (index.data(InsertTextRole).toString().isEmpty())
                m_tree->setExpanded(index, !m_tree->isExpanded(index));
            else
                request(index);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace design
