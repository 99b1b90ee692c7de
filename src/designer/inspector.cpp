/*
 * Edits the selected elements' properties in place. PropertyDelegate picks an editor from the
 * row's TypeRole: a ChoiceBox for list-like types, a ButtonEditor with a dialog for multi-line
 * text, item lists, images and colours, and a plain line edit for everything else. setEditorData
 * and setModelData convert between these editors and the PropertyModel, and they write only when
 * the value changed. Inspector shows the model in a two-column tree under a caption label. It
 * keeps the keyboard on the value column, restores the current property by key after model resets,
 * and handles Enter and Space itself to open editors or toggle flags.
 */
#include "designer/inspector.h"

#include "designer/propertymodel.h"

#include <QApplication>
#include <QColorDialog>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QImage>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace design {

namespace {

using report::PropertyType;

// PropertyModel::data stores the type as an int under TypeRole, and this casts it back to the
// enum.
PropertyType typeOf(const QModelIndex &index)
{
    return static_cast<PropertyType>(index.data(PropertyModel::TypeRole).toInt());
}

// A value shown as text with a "…" button that opens a dialog for it; Enter or F4 opens the dialog too.
class ButtonEditor : public QWidget {
    Q_OBJECT
public:
    // typing decides whether the line accepts typed text, and only colours pass true; when typing,
    // Enter commits the text through returnPressed, and when read-only, eventFilter makes Enter
    // open the dialog.
    ButtonEditor(bool typing, QWidget *parent) : QWidget(parent)
    {
        auto *layout = new QHBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        m_text = new QLineEdit(this);
        m_text->setReadOnly(!typing);
        m_text->setFrame(false);
        m_button = new QToolButton(this);
        m_button->setText(QStringLiteral("…"));
        m_button->setToolTip(QStringLiteral("Zmień (F4)"));
        layout->addWidget(m_text, 1);
        layout->addWidget(m_button);
        setFocusProxy(m_text);
        m_text->installEventFilter(this);
        connect(m_button, &QToolButton::clicked, this, &ButtonEditor::open);
        connect(m_text, &QLineEdit::returnPressed, this, [this] {
            if (!m_text->isReadOnly())
                emit done();
        });
    }
    // The value the editor holds; show sets it, and setModelData writes it unless a colour was
    // typed.
    QVariant value;
    // dialog returns the new value, or nullopt when cancelled, and shown turns a value into text;
    // createEditor sets both right after construction, and show and open call them without a
    // check.
    std::function<std::optional<QVariant>(const QVariant &)> dialog;
    std::function<QString(const QVariant &)> shown;
    QLineEdit *text() const { return m_text; }
    void show(const QVariant &v)
    {
        value = v;
        m_text->setText(shown(v));
    }
    // A cancelled dialog leaves the value and the text unchanged and emits nothing, so the editor
    // stays open.
    void open()
    {
        if (const std::optional<QVariant> v = dialog(value)) {
            show(*v);
            emit done();
        }
    }

signals:
    void done();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_text && event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            // F4 always opens the dialog, but Enter opens it only on a read-only line, because a
            // typing line commits on Enter instead.
            if (key == Qt::Key_F4 || ((key == Qt::Key_Return || key == Qt::Key_Enter) && m_text->isReadOnly())) {
                open();
                return true;
            }
        }
        return QWidget::eventFilter(watched, event);
    }

private:
    QLineEdit *m_text;
    QToolButton *m_button;
};

// A list of choices that takes a pick from its open list at once; arrows on the closed box only move.
class ChoiceBox : public QComboBox {
public:
    using QComboBox::QComboBox;
    // Cleared when the popup opens and set when it closes; createEditor's activated handler
    // commits only while it is set.
    bool picked = false;
    void showPopup() override
    {
        picked = false;
        QComboBox::showPopup();
    }
    void hidePopup() override
    {
        picked = true;
        QComboBox::hidePopup();
    }
};

} // namespace

QWidget *PropertyDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &index) const
{
    const PropertyType type = typeOf(index);
    // The property's caption from column 0 becomes the title of the dialogs opened below.
    const QString caption = index.siblingAtColumn(0).data().toString();
    switch (type) {
    case PropertyType::Choice:
    case PropertyType::DataSet:
    case PropertyType::BandName:
    case PropertyType::FontFamily: {
        auto *combo = new ChoiceBox(parent);
        // Only Choice lists are closed; data sets, band names and font families also accept typed
        // text.
        combo->setEditable(type != PropertyType::Choice);
        const QStringList values = index.data(PropertyModel::ChoicesRole).toStringList();
        const QStringList captions = index.data(PropertyModel::ChoiceCaptionsRole).toStringList();
        // The item data is always the raw value. The shown text is the caption for a Choice,
        // falling back to the raw value when captions run short, and the value itself otherwise.
        for (int i = 0; i < values.size(); ++i)
            combo->addItem(type == PropertyType::Choice ? captions.value(i, values[i])
                           : values[i].isEmpty()        ? QStringLiteral("")
                                                        : values[i],
                           values[i]);
        // A choice is taken as soon as it is picked from the list.
        connect(combo, &QComboBox::activated, this, [this, combo] {
            if (!combo->picked)
                return;
            // The cast is needed because createEditor is const while commitData and closeEditor
            // are signals that need a non-const delegate.
            auto *self = const_cast<PropertyDelegate *>(this);
            emit self->commitData(combo);
            emit self->closeEditor(combo);
        });
        return combo;
    }
    case PropertyType::Multiline:
    case PropertyType::Items:
    case PropertyType::Image:
    case PropertyType::Color: {
        // Only a colour gets a line the user can type into.
        auto *editor = new ButtonEditor(type == PropertyType::Color, parent);
        // The shown text is built from the row's type alone; the info's other fields stay default,
        // and display does not use them for these four types.
        editor->shown = [index](const QVariant &v) {
            report::PropertyInfo info;
            info.type = typeOf(index);
            return PropertyModel::display(info, v);
        };
        // The text editor is copied into the lambda, so the dialog does not reach back through the
        // delegate.
        TextEditor editText = m_editText;
        editor->dialog = [type, caption, editText, editor](const QVariant &v) -> std::optional<QVariant> {
            switch (type) {
            case PropertyType::Multiline:
                // With no text editor set, a multi-line value cannot be changed through the
                // button, and the dialog acts as cancelled.
                if (editText)
                    if (const auto text = editText(caption, v.toString()))
                        return *text;
                return std::nullopt;
            case PropertyType::Items: {
                bool ok = false;
                const QString text = QInputDialog::getMultiLineText(
                    editor, caption, QStringLiteral("Jedna pozycja w wierszu:"), v.toStringList().join(u'\n'), &ok);
                // Each line becomes one item, e.g. "a\nb" gives ["a", "b"], and an empty text
                // gives one empty item.
                return ok ? std::optional<QVariant>(text.split(u'\n')) : std::nullopt;
            }
            case PropertyType::Image: {
                const QString file = QFileDialog::getOpenFileName(editor, QStringLiteral("Wybierz obraz"), QString(),
                                                                  QStringLiteral("Obrazy (*.png *.jpg *.jpeg)"));
                if (file.isEmpty())
                    return std::nullopt;
                QFile f(file);
                if (!f.open(QIODevice::ReadOnly))
                    return QVariant(QByteArray("?")); // refused by the model with its message
                // The file's raw bytes are passed on unchecked; display then shows their size in
                // kB.
                return QVariant(f.readAll());
            }
            default: {
                // The dialog starts from the current colour, or from black when there is none; a
                // cancelled dialog returns an invalid colour, which is treated as a cancel.
                const QColor c = QColorDialog::getColor(v.value<QColor>().isValid() ? v.value<QColor>() : Qt::black,
                                                        editor, caption);
                return c.isValid() ? std::optional<QVariant>(c) : std::nullopt;
            }
            }
        };
        // done comes from Enter on a typing line or from a finished dialog, and both commit and
        // close the editor in one step.
        connect(editor, &ButtonEditor::done, this, [this, editor] {
            auto *self = const_cast<PropertyDelegate *>(this);
            emit self->commitData(editor);
            emit self->closeEditor(editor);
        });
        return editor;
    }
    default: {
        // Numbers, dates and texts are typed; numbers the Polish way, with a decimal comma.
        auto *line = new QLineEdit(parent);
        line->setFrame(false);
        return line;
    }
    }
}

void PropertyDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    // findData matches the raw value. An unlisted value is shown as typed text in an editable box,
    // and it leaves a closed Choice box with no selection.
    const QVariant v = index.data(Qt::EditRole);
    if (auto *combo = qobject_cast<QComboBox *>(editor)) {
        const int at = combo->findData(v.toString());
        if (at >= 0)
            combo->setCurrentIndex(at);
        else if (combo->isEditable())
            combo->setEditText(v.toString());
        else
            combo->setCurrentIndex(-1);
        return;
    }
    if (auto *button = qobject_cast<ButtonEditor *>(editor)) {
        button->show(v);
        return;
    }
    if (auto *line = qobject_cast<QLineEdit *>(editor)) {
        // Numbers are typed the Polish way, with a decimal comma.
        line->setText(index.data(Qt::DisplayRole).toString());
        if (typeOf(index) != PropertyType::Number && typeOf(index) != PropertyType::Integer &&
            typeOf(index) != PropertyType::Date)
            line->setText(v.toString());
        return;
    }
    QStyledItemDelegate::setEditorData(editor, index);
}

void PropertyDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    if (auto *combo = qobject_cast<QComboBox *>(editor)) {
        // An editable box normally takes the typed text, but when that text equals the current
        // item's shown text, the item's raw value is used; a closed box with no selection writes
        // nothing.
        const QString typed = combo->currentText();
        const int at = combo->currentIndex();
        QString value = combo->isEditable() ? typed : combo->itemData(at).toString();
        if (combo->isEditable() && at >= 0 && combo->itemText(at) == typed)
            value = combo->itemData(at).toString();
        if (at < 0 && !combo->isEditable())
            return;
        // Writing only on a change keeps an editor that was opened and left unchanged from
        // reaching setProperty.
        if (value != index.data(Qt::EditRole).toString())
            model->setData(index, value);
        return;
    }
    if (auto *button = qobject_cast<ButtonEditor *>(editor)) {
        QVariant v = button->value;
        // For a colour, a line text that differs from what the held value would show means the
        // user typed, so that string is passed on to the model.
        if (typeOf(index) == PropertyType::Color && button->text()->text() != button->shown(button->value))
            v = button->text()->text(); // a colour typed as #rrggbb or "brak"
        if (v != index.data(Qt::EditRole))
            model->setData(index, v);
        return;
    }
    if (auto *line = qobject_cast<QLineEdit *>(editor)) {
        const bool number = typeOf(index) == PropertyType::Number || typeOf(index) == PropertyType::Integer ||
                            typeOf(index) == PropertyType::Date;
        // Number-like rows are compared with the display text because that is what setEditorData
        // put in; an untouched line writes nothing, including a mixed selection whose empty
        // display stays empty.
        if (line->text() != (number ? index.data(Qt::DisplayRole).toString() : index.data(Qt::EditRole).toString()))
            model->setData(index, line->text());
        return;
    }
    QStyledItemDelegate::setModelData(editor, model, index);
}

Inspector::Inspector(PropertyModel *model, PropertyDelegate::TextEditor editText, QWidget *parent)
    : QWidget(parent), m_model(model)
{
    setObjectName(QStringLiteral("Inspektor"));
    m_caption = new QLabel(this);
    m_caption->setObjectName(QStringLiteral("lblElement"));
    QFont bold = m_caption->font();
    bold.setBold(true);
    m_caption->setFont(bold);
    m_caption->setTextInteractionFlags(Qt::NoTextInteraction);
    m_view = new QTreeView(this);
    m_view->setObjectName(QStringLiteral("tvWlasciwosci"));
    m_view->setModel(model);
    // The delegate is parented to the view, which owns it, and takes over the text editor.
    m_view->setItemDelegate(new PropertyDelegate(std::move(editText), m_view));
    m_view->setRootIsDecorated(false);
    m_view->setUniformRowHeights(true);
    m_view->setAlternatingRowColors(true);
    m_view->setAllColumnsShowFocus(false);
    // AnyKeyPressed lets typing on a row start its editor with that key.
    m_view->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked |
                            QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    m_view->header()->setSectionResizeMode(0, QHeaderView::Interactive);
    m_view->header()->setStretchLastSection(true);
    // The name column starts 150 pixels wide, and the value column stretches to fill the rest.
    m_view->header()->resizeSection(0, 150);
    // The filter sees Enter and Space before the view acts on them.
    m_view->installEventFilter(this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(2);
    layout->addWidget(m_caption);
    layout->addWidget(m_view, 1);
    setFocusProxy(m_view);

    // The caption is refreshed at construction, after each reset and on every data change, so a
    // renamed element updates it.
    auto showCaption = [this] { m_caption->setText(m_model->subjectCaption()); };
    showCaption();
    // The keyboard stays on the value column, and on the same property when the rows are rebuilt.
    connect(m_view->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex &current) {
        // Moving to column 1 fires currentChanged again with column 1, and that second call
        // records the key, so the key always comes from a value cell.
        if (current.isValid() && current.column() == 0)
            m_view->setCurrentIndex(current.siblingAtColumn(1));
        else if (current.isValid())
            m_currentKey = m_model->keyAt(current.row());
    });
    // After a reset, the previous property is found again by key; if it is gone, rowOf gives -1
    // and the first row is used, and an empty model selects nothing.
    connect(m_model, &QAbstractItemModel::modelReset, this, [this, showCaption] {
        showCaption();
        // rowOf skips unknown rows, so a key that was current on an extra row also falls back to
        // the first row.
        const int row = std::max(0, m_model->rowOf(m_currentKey));
        if (row < m_model->rowCount())
            m_view->selectionModel()->setCurrentIndex(m_model->index(row, 1),
                                                      QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    });
    connect(m_model, &QAbstractItemModel::dataChanged, this, showCaption);
}

void Inspector::focusProperty(const QString &key, bool edit)
{
    // An empty key means the first row; a key not found gives -1, and nothing happens.
    const int row = key.isEmpty() ? 0 : m_model->rowOf(key);
    if (row < 0 || row >= m_model->rowCount())
        return;
    const QModelIndex index = m_model->index(row, 1);
    // Focus moves to the view before selecting, so the editor opens in a focused view.
    m_view->setFocus();
    m_view->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    if (edit)
        m_view->edit(index);
}

bool Inspector::eventFilter(QObject *watched, QEvent *event)
{
    // Keys that reach the list from an open editor (its Enter) are the editor's.
    if (watched == m_view && event->type() == QEvent::KeyPress && QApplication::focusWidget() == m_view) {
        auto *key = static_cast<QKeyEvent *>(event);
        const QModelIndex current = m_view->currentIndex().siblingAtColumn(1);
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && current.isValid()) {
            // Flag rows toggle on Enter instead of opening an editor; a mixed state
            // (PartiallyChecked) is not Checked, so it becomes Checked.
            if (m_model->flags(current) & Qt::ItemIsUserCheckable)
                m_model->setData(current,
                                 current.data(Qt::CheckStateRole).toInt() == Qt::Checked ? Qt::Unchecked : Qt::Checked,
                                 Qt::CheckStateRole);
            else
                m_view->edit(current);
            // Consumed so the view does not also act on the same Enter.
            return true;
        }
        // Space toggles only flag rows; on other rows it passes on to the view.
        if (key->key() == Qt::Key_Space && current.isValid() && (m_model->flags(current) & Qt::ItemIsUserCheckable)) {
            m_model->setData(current,
                             current.data(Qt::CheckStateRole).toInt() == Qt::Checked ? Qt::Unchecked : Qt::Checked,
                             Qt::CheckStateRole);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace design

#include "inspector.moc"
