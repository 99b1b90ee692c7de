#pragma once
// An item model over a stored table's visible records in its active order, for the catalogue and
// register lists. Rows are read through a second handle of the same file, so painting never moves
// the table the windows work on; the table's cursor is the grid's current row.

#include "app/widgets/cursormodel.h"
#include "data/table.h"

#include <QHash>
#include <QList>
#include <memory>
#include <vector>

struct ColumnSpec;

class TableModel : public CursorModel, private data::TableListener {
    Q_OBJECT
public:
    explicit TableModel(data::Table &table, QObject *parent = nullptr);
    ~TableModel() override;

    data::Table &table() { return m_table; }
    // Columns for the fields named, with their titles; fields the table lacks are skipped.
    void setColumns(const QList<ColumnSpec> &columns);
    int columnOf(QStringView field) const;
    QString fieldOf(int column) const;
    // Reads the visible records again (after a seek, an order, filter or scope change made in code)
    // and tells the grid where the table stands.
    void reload();
    // The table moved in code (a seek): the grid follows.
    void syncCurrent();
    // Record number shown in a row, 0 for none.
    std::uint32_t recordAt(int row) const;
    // A field of the record shown in a row, read through the model's own handle; invalid when the row or
    // the field is not there. Valid until the next read.
    data::Field fieldAt(int row, const QString &name) const;

    int currentRow() const override;
    bool setCurrentRow(int row) override;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool setHeaderData(int section, Qt::Orientation orientation, const QVariant &value,
                       int role = Qt::EditRole) override;

    // Text of a field as the lists show it: numbers with their decimals and the locale's separator,
    // dates as yyyy-MM-dd, memos by their first line.
    static QString displayText(const data::Field &field);

private:
    void recordChanged(std::uint32_t recno) override;
    void recordAppended(std::uint32_t recno) override;
    void reset() override;
    void refreshRows(std::uint32_t changed);
    bool ensureReader() const;

    struct Column {
        QString field;
        QString title;
    };
    data::Table &m_table;
    mutable std::unique_ptr<data::Table> m_reader;
    QList<Column> m_columns;
    std::vector<std::uint32_t> m_rows;
    QHash<std::uint32_t, int> m_rowOf;
    bool m_moving = false; // while the grid moves the table, its own notifications are not echoed
};
