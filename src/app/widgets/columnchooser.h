#pragma once
// The column chooser of the data grids: which columns are visible, at least one.

#include <QDialog>

#include "config/columnlayout.h"

class Prompt;
class QListWidget;

class ColumnChooser : public QDialog {
    Q_OBJECT
public:
    ColumnChooser(const QList<ColumnSpec> &columns, Prompt &prompt, QWidget *parent = nullptr);

    // The columns as given, with the visibility ticked.
    QList<ColumnSpec> columns() const;
    // Refuses to close while no column is ticked.
    void accept() override;

private:
    QList<ColumnSpec> m_columns;
    Prompt &m_prompt;
    QListWidget *m_list;
};
