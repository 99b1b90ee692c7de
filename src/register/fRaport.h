#pragma once
// "Raport sprzedaży": the period, the customer and the assortment of a sales report, and its printout.

#include <QDialog>

#include <functional>
#include <memory>

class AppContext;
class FormStorage;
class QDateEdit;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QToolButton;
struct SalesReportOptions;

class TfrmRaport : public QDialog {
    Q_OBJECT
public:
    explicit TfrmRaport(AppContext &context, QWidget *parent = nullptr);
    ~TfrmRaport() override;

    // "Raport": builds the report tables and shows the prepared report; the dialog stays open.
    void btnRaportClick();
    // The drop-down buttons: the customer list and the product list, modally.
    void edtKontrahentButtonClick();
    void edtAsortButtonClick();

    SalesReportOptions options() const;

    // How the dialogs this one opens are run (the two lists, the preview); tests replace it.
    std::function<int(QDialog &)> runDialog = [](QDialog &d) { return d.exec(); };

    QDateEdit *dtp1 = nullptr;
    QDateEdit *dtp2 = nullptr;
    QRadioButton *rbKontrah1 = nullptr;
    QRadioButton *rbKontrahAll = nullptr;
    QLineEdit *edtKontrahent = nullptr;
    QToolButton *btnKontrahent = nullptr;
    QRadioButton *rbAsort1 = nullptr;
    QRadioButton *rbAsortAll = nullptr;
    QLineEdit *edtAsort = nullptr;
    QToolButton *btnAsort = nullptr;
    QPushButton *btnRaport = nullptr;

    void done(int result) override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    AppContext &m_ctx;
    std::unique_ptr<FormStorage> m_storage;
};
