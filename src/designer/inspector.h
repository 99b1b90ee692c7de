#pragma once
// The object inspector: the selected elements' properties in a two-column list, each edited in place with
// an editor for its type (text, number, list of choices, colour, tick, picture, multi-line text).

#include <QStyledItemDelegate>
#include <QWidget>
#include <functional>

class QLabel;
class QTreeView;

namespace design {

class PropertyModel;

class PropertyDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    // `editText` edits a multi-line text (with the insert lists); nullopt when cancelled.
    using TextEditor = std::function<std::optional<QString>(const QString &caption, const QString &text)>;
    explicit PropertyDelegate(TextEditor editText, QObject *parent = nullptr)
        : QStyledItemDelegate(parent), m_editText(std::move(editText))
    {
    }
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;

private:
    TextEditor m_editText;
};

class Inspector : public QWidget {
    Q_OBJECT
public:
    Inspector(PropertyModel *model, PropertyDelegate::TextEditor editText, QWidget *parent = nullptr);
    QTreeView *view() const { return m_view; }
    // Puts the keyboard on the value of the property `key` (the first one when empty) and opens its editor
    // when `edit`.
    void focusProperty(const QString &key = {}, bool edit = false);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    PropertyModel *m_model;
    QTreeView *m_view;
    QLabel *m_caption;
    QString m_currentKey;
};

} // namespace design
