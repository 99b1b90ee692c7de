#pragma once
// The customer dialog "Dane kontrahenta": the fields of the customer table's current record on two pages.

#include <QDialog>
#include <QHash>
#include <memory>

class AppContext;
class KeyPreview;
class QLabel;
class QLineEdit;
class QTabWidget;

namespace data {
class Table;
}

// Shows the record the table stands on, in insert or edit state. "Zapisz" writes the changed controls
// into the record and closes with OK; the caller posts or cancels, the dialog never does.
class Tkontrah : public QDialog {
    Q_OBJECT
public:
    Tkontrah(AppContext &context, data::Table &table, QWidget *parent = nullptr);
    ~Tkontrah() override;

    // The control of a field, by field name.
    QWidget *control(const QString &field) const { return m_controls.value(field); }
    bool nipWarningShown() const;

    // Leaving the NIP field: "Zły nip !" unless the number is in a 13-character dashed form with a right
    // check digit.
    void DBEdit4Exit();
    void edtEMAILButtonClick();
    // A value the record cannot hold (a character outside Windows-1250) is named and the dialog stays.
    void btnZapiszClick();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildPages();
    QString text(const QString &field) const;
    void load();

    AppContext &m_ctx;
    data::Table &m_table;
    QTabWidget *m_pages = nullptr;
    QLabel *lblZlyNip = nullptr;
    QHash<QString, QWidget *> m_controls;
    QHash<QString, QString> m_labels; // each field's label, for messages
    QHash<QString, QString> m_loaded; // each control's value as the record gave it
    std::unique_ptr<KeyPreview> m_keys;
};
