#pragma once
// "Dodawanie wydruku z pliku": a new entry of the print type list, made from a template file, a name and a
// description.

#include <QDialog>

class AppContext;
class QLineEdit;
class QPushButton;
class QToolButton;

class TfrmDodajWydruk : public QDialog {
    Q_OBJECT
public:
    explicit TfrmDodajWydruk(AppContext &ctx, QWidget *parent = nullptr);

    // The entry "Dodaj" built; set once the dialog has closed with OK.
    const QString &line() const { return m_line; }

    void btnDodajClick();
    // Closing without "Dodaj" asks first when something has been typed.
    void reject() override;

private:
    void btnPlikClick();

    AppContext &m_ctx;
    QString m_line;
    QLineEdit *ePlik = nullptr;
    QToolButton *btnPlik = nullptr;
    QLineEdit *eNazwa = nullptr;
    QLineEdit *eOpis = nullptr;
    QPushButton *btnDodaj = nullptr;
    QPushButton *btnAnuluj = nullptr;
};
