#pragma once
// The customer list "Kartoteka kontrahentów": search by short name or NIP, add, edit, delete and pick.

#include "catalog/listwindow.h"

class QRadioButton;

// Works on the main window's customer table. Closing with OK leaves the table on the chosen customer.
class TfrmListaKontrah : public CatalogListWindow {
    Q_OBJECT
public:
    explicit TfrmListaKontrah(AppContext &context, QWidget *parent = nullptr);
    ~TfrmListaKontrah() override;

    static QList<ColumnSpec> defaultColumns();

    // Search order: tag SKROT while "Skrót" is selected, else tag NIP; the focus goes to the search box.
    // The text already there is not sought again.
    void rbSkrotClick();
    void done(int result) override;

protected:
    void btnDodajClick() override;
    void btnPoprawClick() override;
    void btnUsunClick() override;
    bool formKeyDown(QKeyEvent *event, QWidget *focused) override;
    void formShow() override;

private:
    // The customer dialog over the record in insert or edit state: OK posts, anything else cancels.
    void editInDialog();

    QRadioButton *rbSkrot = nullptr;
    QRadioButton *rbNIP = nullptr;
};
