#pragma once
// The product list "Kartoteka Towarów": browse, search by name, add, edit, delete and choose a product.

#include "catalog/listwindow.h"

class TfrmKartotekaTowarow : public CatalogListWindow {
    Q_OBJECT
public:
    // Works on the catalogue's tbTowary; closing with OK leaves it on the chosen product.
    explicit TfrmKartotekaTowarow(AppContext &context, QWidget *parent = nullptr);

    // The designed grid columns: NAZWA, JM, SWW, STAWKA, CENABR, CENAN.
    static QList<ColumnSpec> defaultColumns();

protected:
    void btnDodajClick() override;
    void btnPoprawClick() override;
    void btnUsunClick() override;
    // Past the last product the search rests once the user's own typing took it there from a product; a
    // list opened past its end (or put there by the opener's text) searches as usual.
    void eSzukajChange(const QString &text) override;
    bool formKeyDown(QKeyEvent *event, QWidget *focused) override;
    // Past the last product nothing is chosen: "Nie wybrano towaru." and the list stays open.
    void btnWybierzClick() override;

private:
    void editProduct();

    bool m_resting = false;
};
