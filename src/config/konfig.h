#pragma once
// "Konfiguracja": every setting of the main window's section on five tabs, the print type list, the index
// rebuild and the way into the template designer.

#include "config/options.h"

#include <QDialog>
#include <QStyledItemDelegate>

class AppContext;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListView;
class QPushButton;
class QSpinBox;
class QStringListModel;
class QTabWidget;

// Draws an entry of the print type list on two lines: its name in bold, its description below.
class WydrukiDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    static QFont nameFont();
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};

class TfrmKonfig : public QDialog {
    Q_OBJECT
public:
    explicit TfrmKonfig(AppContext &ctx, QWidget *parent = nullptr);
    ~TfrmKonfig() override;

    // What the controls show now.
    Options values() const;

    // The buttons.
    void btnZapiszClick();
    void btnTestFormatNumeruClick();
    void btnEdytorClick();
    void btnDodajWydrukClick();
    void btnUsunWydrukClick();
    void btnIndeksyClick();
    // "Anuluj", Esc and the window's close: changes that were not saved are asked about first.
    void reject() override;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildPodstawowe(QWidget *page);
    void buildCd(QWidget *page);
    void buildFirma(QWidget *page);
    void buildWydruki(QWidget *page);
    void buildAdministracja(QWidget *page);
    void display(const Options &options);
    QLineEdit *textField(const QString &name) const;

    AppContext &m_ctx;
    Options m_loaded; // what was shown at opening, to tell whether anything changed
    bool m_shown = false;

    QTabWidget *PageControl1 = nullptr;
    // "Ustawienia podstawowe"
    QLineEdit *fmiejwyst = nullptr;
    QLineEdit *fnazwisko = nullptr;
    QCheckBox *cbBrutto = nullptr;
    QCheckBox *cbPodglad = nullptr;
    QCheckBox *cbZapisWydrukow = nullptr;
    QComboBox *cbbFormatDaty = nullptr;
    QComboBox *cbDomyslnaStawka = nullptr;
    QLineEdit *fPKWIU = nullptr;
    QLineEdit *cbDomyslnaJm = nullptr;
    QSpinBox *eDisplayFormat = nullptr;
    QLineEdit *fKontrahMiejsc = nullptr;
    // "Ustawienia c.d."
    QLineEdit *eNumerFormat = nullptr;
    QPushButton *btnTestFormatNumeru = nullptr;
    QLineEdit *eTestNum = nullptr;
    QLineEdit *eNumerFaktury = nullptr;
    QCheckBox *cbAutoNum = nullptr;
    QCheckBox *chkCenaInfo = nullptr;
    QCheckBox *chkDomyslnieFPR = nullptr;
    QCheckBox *chkSposTerminPlat = nullptr;
    QCheckBox *chkDataSprzedazy2 = nullptr;
    // "Dane firmy"
    QLineEdit *fNazwa = nullptr;
    QLineEdit *fmiejsc = nullptr;
    QLineEdit *fadres = nullptr;
    QLineEdit *fnip = nullptr;
    QLineEdit *fbank = nullptr;
    QLineEdit *fkonto = nullptr;
    QCheckBox *chkMalyPodatnik = nullptr;
    // "Dostępne wydruki"
    QListView *lbWydruki = nullptr;
    QStringListModel *m_wydruki = nullptr;
    QPushButton *btnEdytor = nullptr;
    QPushButton *btnDodajWydruk = nullptr;
    QPushButton *btnUsunWydruk = nullptr;
    // "Administracja"
    QPushButton *btnIndeksy = nullptr;
    QCheckBox *chkPelnyEkran = nullptr;
    // Bottom bar.
    QPushButton *btnAnuluj = nullptr;
    QPushButton *btnZapisz = nullptr;
};
