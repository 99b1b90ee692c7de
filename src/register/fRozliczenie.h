#pragma once
// "Rozliczenie": records a payment against the register record the browser stands on.

#include <QDialog>

#include <memory>

class AppContext;
class QLabel;
class QLineEdit;
class QPushButton;
class Settlement;

namespace data {
class Table;
}

class TfrmRozliczenie : public QDialog {
    Q_OBJECT
public:
    // Showing it fills in an amount due of 0 (written at once) and proposes what is still to be paid.
    TfrmRozliczenie(AppContext &context, data::Table &rejestr, QWidget *parent = nullptr);
    ~TfrmRozliczenie() override;

    // "Zapisz": the typed amount is added to what was paid, and the dialog closes with OK.
    void RecordPayment();

    QLabel *lblOpis1;
    QLabel *lblOpis2;
    QLabel *lbWartosc;
    QLabel *lblDoZaplaty;
    QLineEdit *edtKwota;
    QPushButton *BitBtn2;
    QPushButton *BitBtn1;

private:
    AppContext &m_ctx;
    std::unique_ptr<Settlement> m_settlement;
};
