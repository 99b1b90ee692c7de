#pragma once
// The common frame of the catalogue lists: a search box, a grid over a stored table, the buttons Dodaj,
// Popraw, Usuń and Wybierz, a column layout file, placement in a settings section, and soft seek on
// (engine-wide) while the list is open and off after it closes.

#include "config/columnlayout.h"

#include <QDialog>
#include <QList>
#include <functional>
#include <memory>

class AppContext;
class DataGridView;
class FormStorage;
class QHBoxLayout;
class QKeyEvent;
class QLineEdit;
class QPushButton;
class TableModel;

namespace data {
class Table;
}

// Lets a window see every key pressed in any of its controls before the control does; the handler
// returns true to consume the key. Keys of other windows (a dialog opened on top) are not seen.
class KeyPreview : public QObject {
public:
    using Handler = std::function<bool(QKeyEvent *event, QWidget *focused)>;
    KeyPreview(QWidget *window, Handler handler);
    ~KeyPreview() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *m_window;
    Handler m_handler;
};

// Every letter typed into the edit becomes upper case by the engine's UPPER rule, so what is typed
// compares with keys and stored text the way the index does.
void makeUpperCase(QLineEdit *edit);

class CatalogListWindow : public QDialog {
    Q_OBJECT
public:
    struct Options {
        QString caption;
        QString section;           // settings section: placement and the subclass's stored values
        QString layoutFile;        // column layout file in the data directory, e.g. "kontrah.cfg"
        QList<ColumnSpec> columns; // the designed columns in their default order
        QString searchHint;
    };

    CatalogListWindow(AppContext &context, data::Table &table, Options options, QWidget *parent = nullptr);
    ~CatalogListWindow() override;

    data::Table &table() const { return m_table; }
    DataGridView *grid() const { return m_grid; }
    TableModel *model() const { return m_model; }
    QLineEdit *searchBox() const { return eSzukaj; }

    // Text the opener puts into the search box: sought once the window is shown, as if typed, and left
    // there for the user to go on typing.
    void startSearch(const QString &text);
    // The table can be written; false when the data directory refused writes at start (Dodaj, Popraw and
    // Usuń are then off).
    bool writable() const;

    // Closing: the column layout and placement are saved and soft seek is switched off for every table,
    // whatever it was before the list opened. Runs once, however the window is closed.
    void done(int result) override;

protected:
    // The subclass's commands behind the buttons (and Insert for Dodaj).
    virtual void btnDodajClick() = 0;
    virtual void btnPoprawClick() = 0;
    virtual void btnUsunClick() = 0;
    // Closes with the result OK; the opener reads the table's current record.
    virtual void btnWybierzClick();
    // Every change of the search text; by default seeks the text in the active order.
    virtual void eSzukajChange(const QString &text);
    // Keys before the focused control; true consumes the key. By default Enter chooses, Esc closes
    // with Cancel and Insert adds.
    virtual bool formKeyDown(QKeyEvent *event, QWidget *focused);
    // Runs when the window is first shown, after soft seek was switched on.
    virtual void formShow() {}

    AppContext &context() const { return m_ctx; }
    FormStorage &storage() const { return *m_storage; }
    // Room beside the search box for the subclass's own controls.
    QHBoxLayout *toolRow() const { return m_toolRow; }
    QPushButton *button(const QString &caption) const;

    // Seeks in the active order and moves the grid there. An engine error is shown and gives false.
    bool seek(const QString &key);
    // One record forwards or backwards in the active order. Forwards from the last record stays on it;
    // backwards from past the end goes to the last record.
    void moveBy(int step);
    bool pastEnd() const;
    // The search text is being put there by the opener, not typed by the user.
    bool searchFromOpener() const { return m_seeding; }
    // The grid follows the table after it moved in code; past the end no row is selected.
    void followTable();
    // Runs a command that writes the table. An engine error is shown with its message and a record
    // left in edit or insert state is cancelled, so the table is left as it was.
    bool tableCommand(const std::function<void()> &command);

    void showEvent(QShowEvent *event) override;

private:
    void buildColumnCorner();

    AppContext &m_ctx;
    data::Table &m_table;
    Options m_options;
    std::unique_ptr<FormStorage> m_storage;
    std::unique_ptr<KeyPreview> m_keys;
    QLineEdit *eSzukaj = nullptr;
    DataGridView *m_grid = nullptr;
    TableModel *m_model = nullptr;
    QHBoxLayout *m_toolRow = nullptr;
    QList<QPushButton *> m_buttons;
    bool m_shown = false;
    bool m_closed = false;
    QString m_startText;
    bool m_seeding = false;
};
