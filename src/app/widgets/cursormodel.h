#pragma once
// An item model whose rows are a table's records and whose current row is the table's cursor:
// the data grid follows it both ways.

#include <QAbstractTableModel>

class CursorModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;

    // The row the table stands on, -1 when none.
    virtual int currentRow() const = 0;
    // Moves the table; false when it could not move (an edit that failed to post).
    virtual bool setCurrentRow(int row) = 0;
    // Enter and Esc of a grid that types into cells.
    virtual bool postRow() { return true; }
    virtual void cancelRow() {}
    virtual bool isEditing() const { return false; }

signals:
    void currentRowChanged(int row);
};
