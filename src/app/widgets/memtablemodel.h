#pragma once
// An item model over an in-memory table: one column per chosen field, display and edit formats, and the
// table's cursor and edit state followed both ways.

#include "app/widgets/cursormodel.h"

#include <QList>

#include <functional>

class MemTable;
class Prompt;
struct ColumnSpec;

class MemTableModel : public CursorModel {
    Q_OBJECT
public:
    struct Column {
        QString field;
        QString title;
        // Places shown and edited for numbers; -1 shows the number as it is.
        int displayDecimals = -1;
        int editDecimals = -1;
        bool readOnly = false;
        // Takes typed text instead of the standard conversion (the document's price entry does this).
        std::function<void(const QString &text)> enterText;
    };

    explicit MemTableModel(MemTable &table, QObject *parent = nullptr);
    ~MemTableModel() override;

    MemTable &table() { return m_table; }
    // Columns for the fields named, with their titles; numbers show and edit two decimals, whole numbers none.
    // A field the table lacks throws std::invalid_argument.
    void setColumns(const QList<ColumnSpec> &columns);
    int columnOf(QStringView field) const;
    Column &column(int column) { return m_columns[column]; }
    const Column &column(int column) const { return m_columns[column]; }
    void setDecimals(QStringView field, int display, int edit);
    void setReadOnly(QStringView field, bool readOnly);
    void setTextEntry(QStringView field, std::function<void(const QString &)> enter);

    // Failures of a typed value or of a post are shown here; without a prompt they are only refused.
    void setPrompt(Prompt *prompt) { m_prompt = prompt; }

    // The table's cursor, which the grid's current row follows. Moving it completes an open edit; false
    // when that failed and the cursor stayed. While the table announces a change of its rows, a view
    // reacting to it does not move the cursor: the table tells where it stands once the change is done.
    int currentRow() const override;
    bool setCurrentRow(int row) override;
    // Posts the row being edited (what Enter does); false when the post failed.
    bool postRow() override;
    // Drops the edit of the row (Esc outside a cell).
    void cancelRow() override;
    bool isEditing() const override;
    // Qt calls these on every change of the current row, when the table may already stand on the new
    // row, and when a cell editor is left; rows are posted and cancelled only through the two above.
    bool submit() override { return true; }
    void revert() override {}

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool setHeaderData(int section, Qt::Orientation orientation, const QVariant &value,
                       int role = Qt::EditRole) override;
    // Orders the rows through a named index of the table ("SORT").
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;


private:
    QString formatted(int row, int column, int decimals) const;
    void report(const QString &text, bool warning);
    template <typename F> bool guarded(F &&action);

    MemTable &m_table;
    QList<Column> m_columns;
    Prompt *m_prompt = nullptr;
    bool m_changing = false; // between the two signals of a structural change of the table
};
