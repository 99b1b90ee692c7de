#include "catalog/listatowarow.h"

#include "app/appcontext.h"
#include "app/widgets/datagridview.h"
#include "app/widgets/tablemodel.h"
#include "catalog/towaredit.h"
#include "core/prompt.h"
#include "data/datamodule.h"
#include "data/table.h"
#include "data/textcase.h"

#include <QKeyEvent>
#include <QPushButton>

namespace {
constexpr int kUsualWidth = 64;
}

QList<ColumnSpec> TfrmKartotekaTowarow::defaultColumns()
{
    return {
        {QStringLiteral("NAZWA"), QStringLiteral("Nazwa towaru"), 200, true},
        {QStringLiteral("JM"), QStringLiteral("jm"), kUsualWidth, true},
        {QStringLiteral("SWW"), QStringLiteral("PKWiU"), kUsualWidth, true},
        {QStringLiteral("STAWKA"), QStringLiteral("Stawka VAT"), 80, true},
        {QStringLiteral("CENABR"), QStringLiteral("Cena brutto"), 80, true},
        {QStringLiteral("CENAN"), QStringLiteral("Cena netto"), 80, true},
    };
}

TfrmKartotekaTowarow::TfrmKartotekaTowarow(AppContext &context, QWidget *parent)
    : CatalogListWindow(context, context.dm().tbTowary,
                        Options{QStringLiteral("Kartoteka Towarów"), QStringLiteral("TOWARY"),
                                QStringLiteral("towary.cfg"), defaultColumns(),
                                QStringLiteral("Wpisz początek nazwy towaru")},
                        parent)
{
    setObjectName(QStringLiteral("frmKartotekaTowarow"));
    if (QPushButton *wybierz = button(QStringLiteral("Wybierz"))) {
        QFont bold = wybierz->font();
        bold.setBold(true);
        wybierz->setFont(bold);
    }
}

void TfrmKartotekaTowarow::eSzukajChange(const QString &text)
{
    // Past the last product the search rests until the user steps back into the list, once the user's
    // own typing took it there from a product. A list that opened past its end (or that the opener's
    // text put there) searches on as usual.
    if (pastEnd() && m_resting)
        return;
    const bool onProduct = !pastEnd();
    seek(data::polishUpper(text));
    m_resting = pastEnd() && onProduct && !searchFromOpener();
}

void TfrmKartotekaTowarow::btnWybierzClick()
{
    if (pastEnd()) {
        context().prompt().information(QStringLiteral("Nie wybrano towaru."));
        return;
    }
    CatalogListWindow::btnWybierzClick();
}

void TfrmKartotekaTowarow::editProduct()
{
    TfrmTowarEdit dialog(table(), context().prompt(), this);
    dialog.exec();
    model()->reload();
    followTable();
}

void TfrmKartotekaTowarow::btnDodajClick()
{
    if (!writable())
        return;
    // The new record takes its default code as it is appended.
    if (tableCommand([&] { table().append(); }))
        editProduct();
}

void TfrmKartotekaTowarow::btnPoprawClick()
{
    if (!writable())
        return;
    if (pastEnd())
        return;
    if (tableCommand([&] { table().edit(); }))
        editProduct();
}

void TfrmKartotekaTowarow::btnUsunClick()
{
    if (!writable())
        return;
    if (pastEnd())
        return;
    tableCommand([&] { table().deleteRecord(); });
    model()->reload();
    followTable();
}

bool TfrmKartotekaTowarow::formKeyDown(QKeyEvent *event, QWidget *focused)
{
    if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier))
        return CatalogListWindow::formKeyDown(event, focused);
    switch (event->key()) {
    case Qt::Key_Delete:
        btnUsunClick();
        return false; // the key still reaches the focused control
    case Qt::Key_Down:
    case Qt::Key_Up:
        if (focused == grid() || grid()->isAncestorOf(focused))
            return false;
        moveBy(event->key() == Qt::Key_Down ? 1 : -1);
        return true;
    default:
        return CatalogListWindow::formKeyDown(event, focused);
    }
}
