#pragma once
// The main window: the document being edited and the buttons that open every other window.

#include "print/wydruki.h"

#include <QMainWindow>
#include <functional>
#include <memory>

class AppContext;
class DataGridView;
class DesktopAlert;
class WebCheck;
class Document;
class FormStorage;
class MemTableModel;
class LinkLabel;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QMenu;
class QAction;
class QPushButton;
class QSpinBox;
class QToolButton;
class QTimer;

class TfrmMain : public QMainWindow {
    Q_OBJECT
public:
    // `arguments` are the command-line arguments after the program name.
    TfrmMain(AppContext &context, QStringList arguments, QWidget *parent = nullptr);
    ~TfrmMain() override;

    AppContext &context() { return m_ctx; }

    // The document's calculation mode; the status label follows it.
    bool ObliczeniaBrutto() const;
    void setObliczeniaBrutto(bool value);
    QString FormatDaty() const { return m_formatDaty; }
    void setFormatDaty(const QString &format);

    // Opens a prepared report (".frp") in the preview, anything else in the report designer.
    void OtworzPlik(const QString &path);
    // The print type list from "wydruki.txt" into "Rodzaj wydruku", the stored choice selected.
    void WczytajWydruki();
    // "Drukuj": the chosen print type prepared, then previewed or printed.
    void btnDrukujClick();
    const QList<PrintType> &ListaWydrukow() const { return m_listaWydrukow; }
    // The new-version note in the status bar.
    void PokazNowaWersje();

    // "Konfiguracja": the configuration dialog; after "Zapisz" the print types and the date format follow.
    void btnKonfigClick();
    // The update check: the timer's one firing starts the check thread and marks the day as checked; the
    // thread's answer (0 newer, 1 not newer) is handled on this thread.
    void tmAktualizacjeTimer();
    void SprawdzAktualizacje();
    void WM_WERSJA(int wParam);

    // "Nowa Faktura": the header's new document, after the line being typed is completed.
    void btnNowyClick();
    // The customer field's button: the customer list; a customer picked with OK goes into the header.
    // `search` is typed into the list's search box once it is open.
    void eOdbiorcaButtonClick(const QString &search = {});

    // A new line filled in the line dialog; deleting the current line; the product catalogue.
    void btnPozycjaDodajClick();
    void btnUsunClick();
    void LbSpeedButton2Click();

signals:
    // Fired once the first showing's steps have all run (tables open, lists loaded).
    void firstShowDone();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    void FormCreate();
    void FormShow();
    bool FormCloseQuery();
    void FormClose();
    void buildTopPanel(QWidget *panel);
    void buildHeaderPanel(QWidget *panel);
    void buildBottomPanel(QWidget *panel);
    void buildStatusBar();
    void buildPopupMenu();
    // The header's values and the header controls follow each other.
    void bindHeader();
    void showHeader();
    void showPaymentForms();
    void restoreStoredProperties();
    void storeProperties();
    void lbwwwlinkClick();
    void lbWartoscClick();
    // Runs a command on the document's lines; a failure is shown by the general error handler and ends
    // only this command.
    bool lineCommand(const std::function<void()> &command);
    void buildLineGrid(QWidget *parent);
    // Down on the last line or Enter in its last cell: the line is completed and a new one started in
    // the grid, its name cell current.
    void grPozycjeNewRow();
    void buildTabOrder();
    // Keys of the customer field: F2, Alt+Down and Enter on an empty field open the customer list;
    // typing a letter opens it searching for what is typed. True when the key was taken.
    bool eOdbiorcaKeyDown(QKeyEvent *event);
    // Write actions switched off when the data directory cannot be written.
    void applyReadOnly();
    // "Zapisz w rejestrze": the document into the register; false when it was not saved (the user has
    // been told why).
    void btnZapisRejestrClick();
    // "Rejestr": the register browser; a document it opens comes into this window.
    void btnRejestrClick();
    bool ZapiszRejestr();
    Document &document();

    AppContext &m_ctx;
    QStringList m_arguments;
    std::unique_ptr<FormStorage> m_storage;
    bool m_firstShowDone = false;
    QString m_formatDaty;
    QList<PrintType> m_listaWydrukow;

    // Top panel.
    LinkLabel *lbwwwlink = nullptr;
    QLabel *Label6 = nullptr;
    QToolButton *btnNowy = nullptr;
    QToolButton *btnKonfig = nullptr;
    QToolButton *btnRejestr = nullptr;
    QToolButton *LbSpeedButton1 = nullptr;
    QToolButton *btnArchiwumWydrukow = nullptr;
    // Header panel.
    QLineEdit *eOdbiorca = nullptr;
    QLineEdit *eNrFaktury = nullptr;
    QDateEdit *eDataSprzedazy = nullptr;
    QDateEdit *eDataSprzedazy2 = nullptr;
    QCheckBox *chkData2 = nullptr;
    QDateEdit *eDataFaktury = nullptr;
    QCheckBox *chkTrzymajDate = nullptr;
    QComboBox *ePlatnosc = nullptr;
    QSpinBox *eTermin = nullptr;
    QLineEdit *eUwagi = nullptr;
    QSpinBox *eIlekopii = nullptr;
    QComboBox *cbWydruki = nullptr;
    QPushButton *btnDrukuj = nullptr;
    QCheckBox *chkFPR = nullptr;
    QAction *actOdbiorca = nullptr;
    QMenu *pmPlatnosc = nullptr;
    // Lines and bottom panel.
    DataGridView *grPozycje = nullptr;
    MemTableModel *m_lineModel = nullptr;
    QPushButton *btnPozycjaDodaj = nullptr;
    QPushButton *btnUsun = nullptr;
    QPushButton *btnZapisRejestr = nullptr;
    QPushButton *LbSpeedButton2 = nullptr;
    QLabel *Label7 = nullptr;
    LinkLabel *lbWartosc = nullptr;
    // Status bar and popup menu.
    LinkLabel *lblObliczenia = nullptr;
    QLabel *lblNowaWersja = nullptr;
    QMenu *pmMain = nullptr;
    QAction *actObliczeniaBrutto = nullptr;
    // The update check.
    QTimer *tmAktualizacje = nullptr;
    DesktopAlert *WersjaAlert = nullptr;
    WebCheck *m_webCheck = nullptr; // at most one a run, kept until the window goes
    QAction *actKolumnyTabeli = nullptr;
};
