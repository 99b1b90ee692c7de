#pragma once
// "Wyszukiwarka": a small window above the others that finds a record of a table by a piece of text in a
// few of its fields, in the table's order and over what its filter lets through. Not modal: the window
// that owns it stays usable, and follows the table when the search moves it.

#include <QDialog>

#include <memory>

class Prompt;
class QLineEdit;
class QPushButton;
class RegisterSearch;

namespace data {
class Table;
}

class TfrmWyszukiwarka : public QDialog {
    Q_OBJECT
public:
    TfrmWyszukiwarka(Prompt &prompt, data::Table &table, const QString &fields, QWidget *parent = nullptr);
    ~TfrmWyszukiwarka() override;

    RegisterSearch &search() { return *m_search; }
    void SearchFirst();
    void SearchNext();

    QLineEdit *edtSzukaj;
    QPushButton *btnSzukaj;
    QPushButton *btnNastepny;
    QPushButton *btnZamknij;

signals:
    // The table's cursor moved (a hit) or was put back (a miss).
    void moved();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool event(QEvent *event) override;

private:
    void searched(bool found);

    Prompt &m_prompt;
    std::unique_ptr<RegisterSearch> m_search;
    bool m_placed = false;
};
