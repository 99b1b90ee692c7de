#pragma once
// The data grid of the document lines, the catalogues and the register: alternate rows, row or cell
// editing, Enter posts, a sort arrow in titles, column layouts kept in ".cfg" files and a column chooser.

#include <QHash>
#include <QPointer>
#include <QTableView>

#include "config/columnlayout.h"

class Prompt;

class DataGridView : public QTableView {
    Q_OBJECT
public:
    // Header role naming a column's field: the key of the column layout. Models shown here answer it.
    static constexpr int FieldRole = Qt::UserRole + 100;
    // Item role with the most characters a cell takes (0: no limit); the cell editor refuses more.
    static constexpr int FieldWidthRole = Qt::UserRole + 101;

    enum class Editing {
        Rows,  // whole rows are selected and nothing is typed (lists)
        Cells, // cells are typed into directly; Enter posts the row, Esc outside a cell cancels it
    };

    explicit DataGridView(QWidget *parent = nullptr);
    ~DataGridView() override;

    void setEditing(Editing editing);
    Editing editing() const { return m_editing; }

    // A CursorModel's current row and the grid's current row follow each other.
    void setModel(QAbstractItemModel *model) override;

    // Columns in display order with field, title, width and visibility.
    QList<ColumnSpec> columnLayout() const;
    // Columns named in the layout take its order, titles, widths and visibility; fields the model lacks
    // are skipped, and model columns the layout does not name keep their place after the named ones.
    void applyColumnLayout(const QList<ColumnSpec> &layout);
    // A missing or unreadable file leaves the columns as they are and returns false.
    bool loadColumnLayout(const QString &path);
    bool saveColumnLayout(const QString &path) const;

    // The column chooser ("Wybierz kolumny"); true when it closed with OK and the layout was applied.
    bool chooseColumns(Prompt &prompt);

    // Puts the text of an open cell editor into its row and closes the editor, so that a command given
    // from outside the grid (a button, a label, a key the window takes) sees what was typed.
    void commitEditor();

    // The column that takes the spare width of a wide grid. Its own width (designed, stored or dragged)
    // stays its narrowest, and is what the column layout keeps.
    void setStretchColumn(const QString &field);
    // The first cell of `row` that can be typed into, in display order (typed cells only).
    QModelIndex firstEditableCell(int row) const;
    // The column of a field, or -1.
    int columnOf(QStringView field) const { return sectionOf(field); }

signals:
    void titleClicked(const QString &field);
    // Typed cells: Down on the last row, or Enter in the last typed cell of the last row (or after it).
    // The owner starts a new row, or does nothing when it will not.
    void newRowRequested();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
    void closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint) override;
    // Typed cells: Tab and Shift+Tab visit only the cells that can be typed into, row after row, and
    // leave the grid after the last one (or before the first).
    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;
    bool viewportEvent(QEvent *event) override;

private:
    int sectionOf(QStringView field) const;
    QString fieldOf(int section) const;
    void followModelRow(int row);
    bool editableAt(int row, int visual) const;
    // The current cell is the last typed cell of the last row, or stands after it.
    bool atLastCellOfLastRow() const;
    void fitStretchColumn();

    Editing m_editing = Editing::Cells;
    QPointer<QWidget> m_editor;         // the cell editor opened last
    QHash<QString, int> m_hiddenWidths; // a hidden section reports no width; its last one is kept here
    QString m_stretchField;
    int m_stretchWidth = 0; // the stretching column's own width
    bool m_fitting = false;
};
