#pragma once
// The register browser "Rejestry dokumentów programu norvata": the saved documents in a grid over the
// main window's register handle, filtered, ordered and summed, with the way into the editor, deletion,
// settlement and search. The logic is RegisterView's; the window wires controls to it.

#include <QDialog>

#include <functional>
#include <memory>

class AppContext;
class DataGridView;
class FormStorage;
class QAction;
class QComboBox;
class QDateEdit;
class QLabel;
class QMenu;
class QPushButton;
class RegisterModel;
class RegisterView;
class SumsFooter;
class TfrmWyszukiwarka;

class TfrmRejestr : public QDialog {
    Q_OBJECT
public:
    TfrmRejestr(AppContext &context, QWidget *parent = nullptr);
    ~TfrmRejestr() override;

    RegisterView &view() { return *m_view; }

    // Closing, however it happens: the column layout, the order and the pickers are kept, and the
    // register handle is left with no filter and on tag 1.
    void done(int result) override;

    // The window's commands.
    void SetPaymentFilter(int mode);
    void btnOdswiezClick();
    void btnFiltrWylaczClick();
    void OpenInEditor();
    void DeleteDocument();
    void RemoveSettlement();
    void actRozliczExecute();
    void actSzukajExecute();
    void actSumujExecute();
    void actwalktestExecute();

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void buildToolbar(QWidget *bar);
    void buildFilterRow(QWidget *row);
    void buildGrid();
    void buildMenu();
    void FormShow();
    void cbbPorzadekChange(int index);
    // The grid follows the register handle after it moved in code.
    void followTable();
    void updateActions();
    void showSums();
    // Runs a command on the register; an error is shown and the record left as it was.
    bool command(const std::function<void()> &step);

    AppContext &m_ctx;
    std::unique_ptr<RegisterView> m_view;
    std::unique_ptr<FormStorage> m_storage;
    bool m_shown = false;
    bool m_closed = false;

    QAction *tbxtmZaplacone = nullptr;
    QAction *tbxtmNiezaplacone = nullptr;
    QAction *tbxtmWszystkie = nullptr;
    QAction *actRozlicz = nullptr;
    QAction *actSzukaj = nullptr;
    QAction *actRaporty = nullptr;
    QAction *actEksportJPK = nullptr;
    QAction *actZamknij = nullptr;
    QAction *actOdczyt = nullptr;
    QAction *Usunfakture = nullptr;
    QAction *actSumuj = nullptr;
    QAction *actUsunRozliczenie = nullptr;
    QAction *actwalktest = nullptr;
    QComboBox *cbbPorzadek = nullptr;
    QDateEdit *data1 = nullptr;
    QDateEdit *data2 = nullptr;
    QComboBox *cbbDataNazwa = nullptr;
    QPushButton *btnOdswiez = nullptr;
    QPushButton *btnFiltrWylacz = nullptr;
    QPushButton *LbSpeedButton3 = nullptr;
    DataGridView *grid = nullptr;
    RegisterModel *m_model = nullptr;
    SumsFooter *m_footer = nullptr;
    QMenu *pmGrid = nullptr;
    TfrmWyszukiwarka *m_search = nullptr;
};
