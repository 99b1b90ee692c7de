#pragma once
// A panel of labelled fields that takes as many columns as its width allows and wraps into more rows
// when narrow, so that no label or field is ever cut.

#include <QScrollArea>
#include <QWidget>

class QGridLayout;

class FieldGrid : public QWidget {
    Q_OBJECT
public:
    // `mainColumns` columns of main fields; the side fields stand in one more column at the right when
    // there is room for it, and follow the main fields below when there is not.
    explicit FieldGrid(int mainColumns, QWidget *parent = nullptr);

    // Fields in reading order. A field without a label takes the label's place too.
    void addField(QWidget *label, QWidget *field);
    void addSideField(QWidget *label, QWidget *field);

    // The columns of label and field now shown.
    int columns() const { return m_columns; }
    // The narrowest arrangement: one column.
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool event(QEvent *event) override;

private:
    struct Cell {
        QWidget *label;
        QWidget *field;
        bool side;
    };
    struct Place {
        int row;
        int column;
    };
    QList<Place> placesFor(int columns) const;
    int widthFor(int columns) const;
    int columnsFor(int width) const;
    void arrange(int columns);
    void fit();

    int m_mainColumns;
    QList<Cell> m_cells;
    QGridLayout *m_grid;
    int m_columns = 0;
    bool m_arranging = false;
};

// The field panel in a frameless scroll area: the panel takes its whole height when the window has
// room for it, and scrolls (instead of squeezing its rows) when the window is too low for all of it.
class FieldGridArea : public QScrollArea {
    Q_OBJECT
public:
    explicit FieldGridArea(FieldGrid *fields, QWidget *parent = nullptr);
    FieldGrid *fields() const { return m_fields; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    FieldGrid *m_fields;
};
