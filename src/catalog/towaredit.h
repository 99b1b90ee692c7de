#pragma once
// The product dialog "Edycja danych towaru/usługi": edits the catalogue's current product in place.

#include <QDialog>

#include <memory>

class FrameRecord;
class KeyPreview;
class QKeyEvent;
class Prompt;
class QPushButton;
class TFrame2;

namespace data {
class Table;
}

class TfrmTowarEdit : public QDialog {
    Q_OBJECT
public:
    // `tbTowary` stands on the product in edit or insert state; "Zapisz" posts it, "Anuluj" cancels it,
    // and closing through the window frame leaves it as it is.
    TfrmTowarEdit(data::Table &tbTowary, Prompt &prompt, QWidget *parent = nullptr);
    ~TfrmTowarEdit() override;

    void btnZapiszClick();
    void btnAnulujClick();
    void done(int result) override;

private:
    // The dialog sees every key before its controls; true consumes it.
    bool formKeyDown(QKeyEvent *event);

    data::Table &m_table;
    Prompt &m_prompt;
    std::unique_ptr<FrameRecord> m_record;
    std::unique_ptr<KeyPreview> m_keys;
    TFrame2 *Frame21;
    QPushButton *btnZapisz;
    QPushButton *btnAnuluj;
};
