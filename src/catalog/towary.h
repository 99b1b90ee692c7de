#pragma once
// The line dialog "Towary": fills the document's new current line by hand or from the product catalogue.

#include <QDialog>

#include <memory>

class AppContext;
class FrameRecord;
class KeyPreview;
class QKeyEvent;
class QPushButton;
class TFrame2;

class TfrmTowary : public QDialog {
    Q_OBJECT
public:
    // Works on the current line of the document's tbPozycje, which the caller appended; the dialog never
    // posts or cancels it.
    explicit TfrmTowary(AppContext &context, QWidget *parent = nullptr);
    ~TfrmTowary() override;

    // "Lista Towarów (F2)": the product chosen in the catalogue list goes into the line.
    void btnListaTowarowClick();
    // "Zapisz": the typed name is checked against the catalogue (and may be added), then OK.
    void btnOKClick();

    void done(int result) override;

private:
    // The dialog sees every key before its controls; true consumes it.
    bool formKeyDown(QKeyEvent *event);

    AppContext &m_ctx;
    std::unique_ptr<FrameRecord> m_line;
    std::unique_ptr<KeyPreview> m_keys;
    TFrame2 *Frame21;
    QPushButton *btnAnuluj;
    QPushButton *btnListaTowarow;
    QPushButton *btnOK;
};
