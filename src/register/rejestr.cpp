/*
 * Builds the register browser window over RegisterView: a toolbar of payment filters and actions,
 * a date filter row, a grid on RegisterModel, and a footer of sums placed under the summed
 * columns. Each step that touches the table runs through command(), which catches engine and
 * standard errors, cancels a pending edit, shows the message and resyncs the grid. Handlers then
 * call followTable and showSums so the grid, the actions and the footer match the handle. The view
 * is opened before the grid is built, the first show restores the pickers, and done() saves the
 * layout, order and pickers before closing the view.
 */
#include "register/rejestr.h"

#include "app/appcontext.h"
#include "app/application.h"
#include "app/linecolumns.h"
#include "app/widgets/datagridview.h"
#include "app/widgets/formstorage.h"
#include "app/widgets/tablemodel.h"
#include "config/settings.h"
#include "core/prompt.h"
#include "core/trace.h"
#include "data/datamodule.h"
#include "data/engineerror.h"
#include "data/table.h"
#include "print/preview.h"
#include "print/wydruk.h"
#include "export/fEksportJPK.h"
#include "register/Wyszukiwarka.h"
#include "register/fRaport.h"
#include "register/fRozliczenie.h"
#include "register/registerview.h"
#include "report/engine.h"

#include <QAbstractButton>
#include <QAction>
#include <QActionGroup>
#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

// The settings section for the stored order, and FormStorage's section for the placement and the
// picker values.
const QString kSection = QStringLiteral("frmRejestr");
// The date the filter pickers start with until FormShow restores stored ones.
const QDate kPickerDefault(2001, 7, 6);

// The designed columns: field, caption (none shows the field's name), width (0: the grid's default) and
// visibility.
QList<ColumnSpec> defaultRegisterColumns()
{
    const struct {
        const char *field;
        const char16_t *title;
        int width;
        bool visible;
    } designed[] = {
        {"NUMER", u"Numer", 100, true},
        {"DATAF", u"Data wyst.", 0, true},
        {"DATAS", u"Data s.", 0, true},
        {"DATAS2", u"Data s.2", 0, true},
        {"KONTRAH", u"Kontrahent", 157, true},
        {"NIP", u"Nr NIP", 0, true},
        {"NAZWA", u"Nazwa kontrahenta", 0, false},
        {"WARTOSC", u"Wartość", 0, true},
        {"WARTPOT", u"Wart.po potr.", 0, true},
        {"DATAPLAT", u"Termin pł.", 0, true},
        {"ZAPLACONO", u"Zapłacono", 0, true},
        {"PLATNOSC", u"Forma płat.", 80, true},
        {"TERMIN", u"Termin(dni)", 75, true},
        {"ROZLICZ", nullptr, 0, false},
        {"BRUTTO", nullptr, 0, false},
        {"NETTO23", nullptr, 0, false},
        {"VAT23", nullptr, 0, false},
        {"NETTO8", nullptr, 0, false},
        {"VAT8", nullptr, 0, false},
        {"NETTO5", nullptr, 0, false},
        {"VAT5", nullptr, 0, false},
        {"NETTOZW", nullptr, 0, false},
        {"NETTO0", nullptr, 0, false},
        {"NETTONP", nullptr, 0, false},
        {"NETTO", u"Netto", 0, true},
        {"VAT", u"Vat", 0, true},
        {"FPR", nullptr, 0, true},
        {"SILOSC", u"Suma ilości", 84, true},
        {"LICZFPR", nullptr, 0, false},
        {"DATAROZ", u"Data rozliczenia", 101, true},
        {"NETTO7", nullptr, 0, false},
        {"VAT7", nullptr, 0, false},
        {"UWAGI", u"Uwagi", 250, true},
    };
    // A null caption becomes an empty QString, which leaves the grid to show the field's own name,
    // as for FPR.
    QList<ColumnSpec> out;
    for (const auto &c : designed)
        out.append(
            {QString::fromLatin1(c.field), c.title ? QString::fromUtf16(c.title) : QString(), c.width, c.visible});
    return out;
}

QPushButton *button(QWidget *parent, const char *name, const QString &caption)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    // Not auto-default, so a focused button does not take Enter; Enter on the grid is handled by
    // keyPressEvent.
    b->setAutoDefault(false);
    return b;
}

} // namespace

// The register's rows: settled documents in green and bold; amounts with two decimals, the quantity sum
// with the quantity's places.
class RegisterModel : public TableModel {
public:
    RegisterModel(data::Table &table, int quantityPlaces, QObject *parent)
        : TableModel(table, parent), m_quantityPlaces(quantityPlaces)
    {
        // The record indicator follows the current row.
        connect(this, &CursorModel::currentRowChanged, this, [this](int row) {
            // The row that lost the marker and the row that gained it are both repainted in the
            // vertical header. Rows outside rowCount are skipped, such as -1 or a row a new filter
            // removed.
            for (int r : {m_marked, row})
                if (r >= 0 && r < rowCount())
                    emit headerDataChanged(Qt::Vertical, r, r);
            m_marked = row;
        });
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        // Only the current row's vertical header shows the marker glyph; every other row's header
        // shows nothing.
        if (orientation == Qt::Vertical && role == Qt::DisplayRole)
            return section == currentRow() ? QStringLiteral("\u25B8") : QString();
        return TableModel::headerData(section, orientation, role);
    }

    bool settled(int row) const
    {
        const data::Field f = fieldAt(row, QStringLiteral("ROZLICZ"));
        // A table without a ROZLICZ field, or a row it cannot read, counts as unsettled.
        return f.isValid() && f.asBool();
    }

    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid())
            return {};
        switch (role) {
        case Qt::ForegroundRole:
            // Settled rows are drawn in dark green and every other row in black; a selected row
            // gets its colours from RegisterDelegate instead.
            return settled(index.row()) ? QColor(0, 128, 0) : QColor(Qt::black);
        case Qt::FontRole:
            if (settled(index.row())) {
                QFont bold;
                bold.setBold(true);
                return bold;
            }
            return {};
        case Qt::DisplayRole: {
            const data::Field f = fieldAt(index.row(), fieldOf(index.column()));
            // Only non-null numeric fields with decimals are reformatted; integers and other types
            // keep the base model's text.
            if (f.isValid() && f.type() == 'N' && !f.isNull() && f.decimals() > 0) {
                // SILOSC uses the quantity places from settings, and every other such field shows
                // two, so a value stored with four decimals is shown with two.
                const int places = f.name() == QLatin1String("SILOSC") ? m_quantityPlaces : 2;
                return f.asMoney().toString(places, QLocale().decimalPoint().at(0));
            }
            return TableModel::data(index, role);
        }
        default:
            return TableModel::data(index, role);
        }
    }

private:
    int m_quantityPlaces;
    int m_marked = -1;
};

namespace {

// The selected row's background tells its state: yellow when settled, sand when not.
class RegisterDelegate : public QStyledItemDelegate {
public:
    RegisterDelegate(RegisterModel *model, QObject *parent) : QStyledItemDelegate(parent), m_model(model) {}

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        // Unselected cells keep their colours from the model's roles; only the selection colours
        // change here.
        if (!(option->state & QStyle::State_Selected))
            return;
        const bool settled = m_model->settled(index.row());
        // A settled selected row shows green text on yellow, and an unsettled one black text on
        // sand.
        option->palette.setColor(QPalette::Highlight, settled ? QColor(255, 255, 0) : QColor(234, 200, 81));
        option->palette.setColor(QPalette::HighlightedText, settled ? QColor(0, 128, 0) : QColor(Qt::black));
    }

private:
    RegisterModel *m_model;
};

} // namespace

// The footer under the grid: one cell under each summed column, following its place and width.
class SumsFooter : public QWidget {
public:
    SumsFooter(DataGridView *grid, std::function<void()> onDoubleClick, QWidget *parent)
        : QWidget(parent), m_grid(grid), m_onDoubleClick(std::move(onDoubleClick))
    {
        setObjectName(QStringLiteral("footer"));
        setFixedHeight(22);
        // One sunken cell per footer field, named sum plus the field name, for example sumNETTO.
        for (const QString &field : RegisterView::footerFields()) {
            auto *cell = new QLabel(this);
            cell->setObjectName(QStringLiteral("sum") + field);
            cell->setFrameShape(QFrame::Panel);
            cell->setFrameShadow(QFrame::Sunken);
            cell->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            m_cells.append({field, cell});
        }
        QHeaderView *h = grid->horizontalHeader();
        // Resizing, moving, header geometry changes and horizontal scrolling all shift the
        // sections, so each of them re-places the cells.
        connect(h, &QHeaderView::sectionResized, this, &SumsFooter::place);
        connect(h, &QHeaderView::sectionMoved, this, &SumsFooter::place);
        connect(h, &QHeaderView::geometriesChanged, this, &SumsFooter::place);
        connect(grid->horizontalScrollBar(), &QScrollBar::valueChanged, this, &SumsFooter::place);
    }

    void show(const RegisterView &view)
    {
        // Each cell shows its field's sum with the locale's decimal point and a trailing space
        // before the right edge of its frame.
        const QChar point = QLocale().decimalPoint().at(0);
        for (const auto &[field, cell] : m_cells)
            cell->setText(RegisterView::footerText(view.sum(field), point) + u' ');
    }

    void place()
    {
        const QHeaderView *h = m_grid->horizontalHeader();
        // origin is the grid viewport's left edge in the footer's own coordinates, so header
        // viewport positions map straight onto footer x values.
        const int origin = m_grid->mapTo(parentWidget(), m_grid->viewport()->pos()).x() - x();
        for (const auto &[field, cell] : m_cells) {
            int section = -1;
            // A column is found by the field name the model reports for it; with several matches,
            // the last one wins.
            for (int c = 0; c < m_grid->model()->columnCount(); ++c)
                if (m_grid->model()->headerData(c, Qt::Horizontal, DataGridView::FieldRole).toString() == field)
                    section = c;
            // A field whose column is absent or hidden hides its cell.
            if (section < 0 || h->isSectionHidden(section)) {
                cell->hide();
                continue;
            }
            // sectionViewportPosition already allows for scrolling and moved sections; a cell
            // scrolled out of view gets a negative x and is clipped.
            cell->setGeometry(origin + h->sectionViewportPosition(section), 0, h->sectionSize(section), height());
            cell->show();
        }
    }

protected:
    void mouseDoubleClickEvent(QMouseEvent *) override { m_onDoubleClick(); }
    void resizeEvent(QResizeEvent *) override { place(); }
    bool event(QEvent *e) override
    {
        // A double click on a cell is one on the footer.
        if (e->type() == QEvent::ChildAdded)
            static_cast<QChildEvent *>(e)->child()->installEventFilter(this);
        return QWidget::event(e);
    }
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::MouseButtonDblClick) {
            m_onDoubleClick();
            return true;
        }
        // Every other event passes through, so the cells behave normally.
        return false;
    }

private:
    DataGridView *m_grid;
    std::function<void()> m_onDoubleClick;
    QList<std::pair<QString, QLabel *>> m_cells;
};

TfrmRejestr::TfrmRejestr(AppContext &context, QWidget *parent)
    : QDialog(parent), m_ctx(context), m_view(std::make_unique<RegisterView>(context)),
      m_storage(std::make_unique<FormStorage>(context.settings(), kSection))
{
    NV_TRACE("TfrmRejestr");
    setObjectName(QStringLiteral("frmRejestr"));
    setWindowTitle(QStringLiteral("Rejestry dokumentów programu norvata"));
    setSizeGripEnabled(true);
    setMinimumSize(600, 320);
    resize(980, 560);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(4);
    auto *top = new QWidget(this);
    buildToolbar(top);
    layout->addWidget(top);
    auto *filters = new QWidget(this);
    buildFilterRow(filters);
    layout->addWidget(filters);

    // Opening: the stored order, no filter, every document and the sums; done before the grid reads its
    // rows, so that they are read once.
    const QString porzadek = m_ctx.settings().readString(kSection, QStringLiteral("PORZADEK"), QStringLiteral("DATA"));
    // An engine error while opening is shown, and the window is still built over whatever state
    // the handle is in.
    try {
        m_view->open(porzadek);
    } catch (const data::EngineError &e) {
        m_ctx.prompt().error(e.message());
    }
    buildGrid();
    layout->addWidget(grid, 1);
    // Double-clicking the footer recomputes the sums, as Sumuj does.
    m_footer = new SumsFooter(
        grid, [this] { actSumujExecute(); }, this);
    layout->addWidget(m_footer);
    buildMenu();
    // The stored column layout is loaded after the designed layout was applied in buildGrid.
    grid->loadColumnLayout(m_ctx.dataFile(QStringLiteral("rejestr.cfg")));
    cbbPorzadek->addItems(m_view->orderNames());
    // Order 0, no tag, leaves the combo box blank; otherwise it selects the name of the current
    // tag.
    cbbPorzadek->setCurrentIndex(m_view->table().order() == 0 ? -1
                                                              : int(m_view->orderNames().indexOf(m_view->orderName())));
    // activated fires only on a user's choice, and it is connected after the index is set, so
    // filling the box changes no order.
    connect(cbbPorzadek, &QComboBox::activated, this, &TfrmRejestr::cbbPorzadekChange);
    // Wszystkie matches the payment mode 0 that open() set.
    tbxtmWszystkie->setChecked(true);
    showSums();
    updateActions();
    m_storage->restorePlacement(this);
}

TfrmRejestr::~TfrmRejestr() = default;

void TfrmRejestr::buildToolbar(QWidget *holder)
{
    auto *rows = new QVBoxLayout(holder);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(2);
    auto *bar = new QToolBar(holder);
    bar->setObjectName(QStringLiteral("toolbar"));
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    rows->addWidget(bar);

    // The exclusive group keeps exactly one payment item checked.
    auto *payments = new QActionGroup(this);
    payments->setExclusive(true);
    const struct {
        QAction **action;
        const char *name;
        const char16_t *caption;
        int tag;
    } items[] = {{&tbxtmZaplacone, "tbxtmZaplacone", u"Zapłacone", 1},
                 {&tbxtmNiezaplacone, "tbxtmNiezaplacone", u"Niezapłacone", 2},
                 {&tbxtmWszystkie, "tbxtmWszystkie", u"Wszystkie", 0}};
    for (const auto &item : items) {
        QAction *a = bar->addAction(QString::fromUtf16(item.caption));
        a->setObjectName(QString::fromLatin1(item.name));
        a->setCheckable(true);
        // The mode is stored on the action so that SetPaymentFilter can check the action whose
        // data equals the view's mode.
        a->setData(item.tag);
        payments->addAction(a);
        *item.action = a;
        connect(a, &QAction::triggered, this, [this, tag = item.tag] { SetPaymentFilter(tag); });
    }
    bar->addSeparator();
    actRozlicz = bar->addAction(QStringLiteral("Rozlicz dokument"));
    actRozlicz->setObjectName(QStringLiteral("actRozlicz"));
    actRozlicz->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_R));
    actSzukaj = bar->addAction(QStringLiteral("Szukaj (F3)"));
    actSzukaj->setObjectName(QStringLiteral("actSzukaj"));
    actSzukaj->setShortcut(QKeySequence(Qt::Key_F3));
    bar->addSeparator();
    // The sales report and the tax export open their dialogs once they exist.
    actRaporty = bar->addAction(QStringLiteral("Raport"));
    actRaporty->setObjectName(QStringLiteral("actRaporty"));
    actEksportJPK = bar->addAction(QStringLiteral("Eksport JPK"));
    actEksportJPK->setObjectName(QStringLiteral("actEksportJPK"));
    bar->addSeparator();
    actZamknij = bar->addAction(QStringLiteral("Zamknij"));
    actZamknij->setObjectName(QStringLiteral("actZamknij"));

    // The order, and the printout of what the grid shows.
    auto *orderRow = new QHBoxLayout;
    orderRow->setContentsMargins(2, 0, 2, 0);
    auto *orderLabel = new QLabel(QStringLiteral("&Porządek:"), holder);
    cbbPorzadek = new QComboBox(holder);
    cbbPorzadek->setObjectName(QStringLiteral("cbbPorzadek"));
    cbbPorzadek->setMinimumContentsLength(14);
    orderLabel->setBuddy(cbbPorzadek);
    LbSpeedButton3 = button(holder, "LbSpeedButton3", QStringLiteral("Drukuj rejestr"));
    LbSpeedButton3->setToolTip(
        QStringLiteral("Rejestr sprzedaży VAT z dokumentów widocznych w tabeli, w jej porządku"));
    connect(LbSpeedButton3, &QPushButton::clicked, this, &TfrmRejestr::LbSpeedButton3Click);
    orderRow->addWidget(orderLabel);
    orderRow->addWidget(cbbPorzadek);
    orderRow->addStretch(1);
    orderRow->addWidget(LbSpeedButton3);
    rows->addLayout(orderRow);

    // Every button of the bar is reached with Tab as well.
    for (QAction *a : bar->actions())
        if (QWidget *w = bar->widgetForAction(a))
            w->setFocusPolicy(Qt::TabFocus);
    // Window-wide shortcuts, so Ctrl+R and F3 work while focus is in the grid or in the filter
    // row.
    for (QAction *a : {actRozlicz, actSzukaj})
        a->setShortcutContext(Qt::WindowShortcut);
    connect(actRozlicz, &QAction::triggered, this, &TfrmRejestr::actRozliczExecute);
    connect(actSzukaj, &QAction::triggered, this, &TfrmRejestr::actSzukajExecute);
    connect(actRaporty, &QAction::triggered, this, &TfrmRejestr::actRaportyExecute);
    connect(actEksportJPK, &QAction::triggered, this, &TfrmRejestr::actEksportJPKExecute);
    // Zamknij rejects, and done() still saves everything.
    connect(actZamknij, &QAction::triggered, this, &QDialog::reject);
}

void TfrmRejestr::buildFilterRow(QWidget *holder)
{
    auto *row = new QHBoxLayout(holder);
    row->setContentsMargins(2, 0, 2, 0);
    row->setSpacing(4);
    // Every picker starts on kPickerDefault with a calendar popup and ISO-style display.
    auto picker = [holder](const char *name) {
        auto *d = new QDateEdit(kPickerDefault, holder);
        d->setObjectName(QString::fromLatin1(name));
        d->setCalendarPopup(true);
        d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        return d;
    };
    data1 = picker("data1");
    data2 = picker("data2");
    cbbDataNazwa = new QComboBox(holder);
    cbbDataNazwa->setObjectName(QStringLiteral("cbbDataNazwa"));
    // Index 0 filters on DATAF and index 1 on DATAPLAT when the index is passed to filterByDate.
    cbbDataNazwa->addItems({QStringLiteral("Data faktury"), QStringLiteral("Termin płatności")});
    cbbDataNazwa->setCurrentIndex(0);
    btnOdswiez = button(holder, "btnOdswiez", QStringLiteral("Filtruj"));
    btnFiltrWylacz = button(holder, "btnFiltrWylacz", QStringLiteral("Wyłącz"));

    const std::pair<const char16_t *, QWidget *> labelled[] = {
        {u"Data początkowa", data1}, {u"Data końcowa", data2}, {u"Pole", cbbDataNazwa}};
    // Each label is the buddy of the widget after it, so its mnemonic moves focus there.
    for (const auto &[text, w] : labelled) {
        auto *l = new QLabel(QString::fromUtf16(text), holder);
        l->setBuddy(w);
        row->addWidget(l);
        row->addWidget(w);
    }
    row->addWidget(btnOdswiez);
    row->addWidget(btnFiltrWylacz);
    row->addStretch(1);
    connect(btnOdswiez, &QPushButton::clicked, this, &TfrmRejestr::btnOdswiezClick);
    connect(btnFiltrWylacz, &QPushButton::clicked, this, &TfrmRejestr::btnFiltrWylaczClick);
}

void TfrmRejestr::buildGrid()
{
    grid = new DataGridView(this);
    grid->setObjectName(QStringLiteral("grid"));
    grid->setEditing(DataGridView::Editing::Rows);
    grid->verticalHeader()->setDefaultSectionSize(20);
    grid->verticalHeader()->setFixedWidth(16);
    grid->horizontalHeader()->setFixedHeight(20);
    // Every other row in the light 3D colour: half way between the base and the midlight.
    QPalette p = grid->palette();
    const QColor base = p.color(QPalette::Base), mid = p.color(QPalette::Midlight);
    // Each channel is the integer mean of the two: a base of 255 and a midlight of 227 give 241.
    p.setColor(QPalette::AlternateBase,
               QColor((base.red() + mid.red()) / 2, (base.green() + mid.green()) / 2, (base.blue() + mid.blue()) / 2));
    grid->setPalette(p);
    // The model is parented to the grid and goes with it, and the quantity sum uses the decimal
    // places from settings.
    m_model = new RegisterModel(m_view->table(), quantityDecimals(m_ctx.settings()), grid);
    const QList<ColumnSpec> columns = defaultRegisterColumns();
    m_model->setColumns(columns);
    grid->setModel(m_model);
    grid->setItemDelegate(new RegisterDelegate(m_model, grid));
    grid->applyColumnLayout(columns);
    grid->setContextMenuPolicy(Qt::CustomContextMenu);

    // The title corner opens the column chooser instead of selecting every row.
    if (auto *corner = grid->findChild<QAbstractButton *>(QString(), Qt::FindDirectChildrenOnly)) {
        // Disconnecting the corner from the grid drops its select-all before the column chooser is
        // attached.
        corner->disconnect(grid);
        corner->setToolTip(QStringLiteral("Kolumny tabeli"));
        connect(corner, &QAbstractButton::clicked, this, [this] { grid->chooseColumns(m_ctx.prompt()); });
    }
    connect(grid, &QAbstractItemView::doubleClicked, this, &TfrmRejestr::OpenInEditor);
    // Changes in the row count re-evaluate which actions need a document.
    connect(m_model, &QAbstractItemModel::modelReset, this, &TfrmRejestr::updateActions);
    connect(m_model, &QAbstractItemModel::rowsRemoved, this, &TfrmRejestr::updateActions);
    connect(m_model, &QAbstractItemModel::rowsInserted, this, &TfrmRejestr::updateActions);
}

void TfrmRejestr::buildMenu()
{
    pmGrid = new QMenu(this);
    pmGrid->setObjectName(QStringLiteral("pmGrid"));
    actOdczyt = pmGrid->addAction(QStringLiteral("Odczyt dokumentu"));
    actOdczyt->setObjectName(QStringLiteral("actOdczyt"));
    Usunfakture = pmGrid->addAction(QStringLiteral("Usuń dokument z rejestru"));
    Usunfakture->setObjectName(QStringLiteral("Usunfakture"));
    // actRozlicz is the toolbar's action, shared with the menu, so both places are enabled
    // together.
    pmGrid->addAction(actRozlicz);
    actSumuj = pmGrid->addAction(QStringLiteral("Sumuj"));
    actSumuj->setObjectName(QStringLiteral("actSumuj"));
    actSumuj->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    QMenu *other = pmGrid->addMenu(QStringLiteral("Inne"));
    actUsunRozliczenie = other->addAction(QStringLiteral("Usuń rozliczenie"));
    actUsunRozliczenie->setObjectName(QStringLiteral("actUsunRozliczenie"));
    // actwalktest has no menu entry; only its Ctrl+1 shortcut reaches it, once it is added to the
    // dialog below.
    actwalktest = new QAction(this);
    actwalktest->setObjectName(QStringLiteral("actwalktest"));
    actwalktest->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_1));
    // Shortcuts of the menu work while the menu is closed.
    for (QAction *a : {actSumuj, actwalktest}) {
        a->setShortcutContext(Qt::WindowShortcut);
        // Adding the action to the dialog is what keeps its shortcut live while the menu is
        // closed.
        addAction(a);
    }
    connect(actOdczyt, &QAction::triggered, this, &TfrmRejestr::OpenInEditor);
    connect(Usunfakture, &QAction::triggered, this, &TfrmRejestr::DeleteDocument);
    connect(actSumuj, &QAction::triggered, this, &TfrmRejestr::actSumujExecute);
    connect(actUsunRozliczenie, &QAction::triggered, this, &TfrmRejestr::RemoveSettlement);
    connect(actwalktest, &QAction::triggered, this, &TfrmRejestr::actwalktestExecute);
    // The menu pops up at the click point, mapped from viewport to screen coordinates.
    connect(grid, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { pmGrid->popup(grid->viewport()->mapToGlobal(pos)); });
}

void TfrmRejestr::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // m_shown limits FormShow to the first show; later shows after hiding restore nothing.
    if (m_shown)
        return;
    m_shown = true;
    FormShow();
}

void TfrmRejestr::FormShow()
{
    // The pickers and the kind of date come back from the last run; the filter itself does not.
    for (QDateEdit *d : {data1, data2}) {
        const QDate stored =
            QDate::fromString(m_storage->readProperty(d->objectName(), QStringLiteral("Date")), Qt::ISODate);
        if (stored.isValid())
            d->setDate(stored);
    }
    bool ok = false;
    // A stored index that is not a number or not a valid item leaves the combo box on item 0.
    const int item = m_storage->readProperty(QStringLiteral("cbbDataNazwa"), QStringLiteral("ItemIndex")).toInt(&ok);
    if (ok && item >= 0 && item < cbbDataNazwa->count())
        cbbDataNazwa->setCurrentIndex(item);
    // The footer is placed only once the window is shown, when the grid's geometry is real.
    followTable();
    showSums();
    m_footer->place();
    grid->setFocus();
}

void TfrmRejestr::done(int result)
{
    // m_closed makes the saving and closing run once, even if done() is called again.
    if (!m_closed) {
        m_closed = true;
        if (m_search)
            m_search->hide();
        grid->saveColumnLayout(m_ctx.dataFile(QStringLiteral("rejestr.cfg")));
        m_ctx.settings().writeString(kSection, QStringLiteral("PORZADEK"), m_view->orderName());
        for (QDateEdit *d : {data1, data2})
            m_storage->writeProperty(d->objectName(), QStringLiteral("Date"), d->date().toString(Qt::ISODate));
        m_storage->writeProperty(QStringLiteral("cbbDataNazwa"), QStringLiteral("ItemIndex"),
                                 QString::number(cbbDataNazwa->currentIndex()));
        m_storage->savePlacement(this);
        // Closing the view clears the filter and resets the order. It runs through command, so an
        // engine error is shown and the dialog still closes.
        command([&] { m_view->close(); });
    }
    QDialog::done(result);
}

void TfrmRejestr::keyPressEvent(QKeyEvent *event)
{
    // Enter on the grid opens the document, as a double click does.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && grid->hasFocus()) {
        // Only while the grid has focus; elsewhere Enter goes on to QDialog as usual.
        OpenInEditor();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TfrmRejestr::LbSpeedButton3Click()
{
    bool ready = false;
    // A throw or a false return from prepareRegisterPrint ends the click with no preview.
    if (!command([&] { ready = prepareRegisterPrint(m_ctx); }) || !ready)
        return;
    PreviewWindow preview(m_ctx.report().prepared(), m_ctx.prompt(), this);
    preview.exec();
}

bool TfrmRejestr::command(const std::function<void()> &step)
{
    try {
        step();
        return true;
    } catch (const data::EngineError &e) {
        data::Table &t = m_view->table();
        // An engine error in the middle of an edit or insert cancels it, so the handle is back to
        // browsing before the message.
        if (t.isOpen() && t.state() != data::Table::State::Browse)
            t.cancel();
        m_ctx.prompt().error(e.message());
    } catch (const std::exception &e) {
        m_ctx.prompt().error(QString::fromUtf8(e.what()));
    }
    // Only a failure resyncs here; after success, callers call followTable themselves where they
    // need to.
    followTable();
    return false;
}

void TfrmRejestr::followTable()
{
    // The model's current row is taken from the handle, and with no row the grid's current index
    // is cleared as well.
    m_model->syncCurrent();
    if (m_model->currentRow() < 0 && grid->selectionModel())
        grid->selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::Clear);
    updateActions();
}

void TfrmRejestr::updateActions()
{
    const bool any = m_model->rowCount() > 0;
    // A data directory that refused writes at start leaves reading: opening a document into the editor.
    const bool writable = !m_ctx.dm().readOnly();
    // The actions can still be null when the model signals during buildGrid, before buildMenu
    // creates them. Each needs at least one row; on a read-only data directory only actOdczyt
    // stays enabled, so three rows on a read-only directory enable Odczyt dokumentu alone.
    for (QAction *a : {actRozlicz, actUsunRozliczenie, actOdczyt, Usunfakture})
        if (a)
            a->setEnabled(any && (a == actOdczyt || writable));
}

void TfrmRejestr::showSums()
{
    m_footer->show(*m_view);
}

void TfrmRejestr::SetPaymentFilter(int mode)
{
    if (command([&] { m_view->SetPaymentFilter(mode); })) {
        // The check marks are set to the view's mode only when the filter was applied.
        for (QAction *a : {tbxtmZaplacone, tbxtmNiezaplacone, tbxtmWszystkie})
            a->setChecked(a->data().toInt() == m_view->PaymentMode);
    }
    // The grid and the footer are resynced whether or not the filter was applied.
    followTable();
    showSums();
}

void TfrmRejestr::btnOdswiezClick()
{
    // The combo box index is passed as the item: 0 filters on DATAF, 1 on DATAPLAT.
    command([&] { m_view->filterByDate(cbbDataNazwa->currentIndex(), data1->date(), data2->date()); });
    followTable();
    showSums();
}

void TfrmRejestr::btnFiltrWylaczClick()
{
    command([&] { m_view->removeDateFilter(); });
    followTable();
    showSums();
}

void TfrmRejestr::cbbPorzadekChange(int index)
{
    // A new order leaves the filtered set, and so the sums, unchanged; only the grid is resynced.
    command([&] { m_view->setOrderName(cbbPorzadek->itemText(index)); });
    followTable();
}

void TfrmRejestr::OpenInEditor()
{
    if (!m_view->hasDocument())
        return;
    bool loaded = false;
    // The browser closes with accept only when a document was loaded; a cancelled question or a
    // failed save keeps it open.
    if (command([&] { loaded = m_view->OpenInEditor(); }) && loaded)
        accept();
}

void TfrmRejestr::DeleteDocument()
{
    // The grid is resynced whether the user confirmed the deletion or not.
    command([&] { m_view->DeleteDocument(); });
    followTable();
}

void TfrmRejestr::RemoveSettlement()
{
    command([&] { m_view->RemoveSettlement(); });
    followTable();
}

void TfrmRejestr::actRozliczExecute()
{
    if (!m_view->hasDocument())
        return;
    // The dialog is built inside command because its constructor prepares the settlement and
    // writes to the table, which can throw.
    command([&] {
        TfrmRozliczenie dialog(m_ctx, m_view->table(), this);
        dialog.exec();
    });
    followTable();
}

void TfrmRejestr::actSzukajExecute()
{
    // The search window is made once and kept; later calls only bring it forward. Its moved signal
    // keeps the grid on the record it finds.
    if (!m_search) {
        m_search = new TfrmWyszukiwarka(m_ctx.prompt(), m_view->table(),
                                        QStringLiteral("NUMER,DATAF,DATAS,KONTRAH,WARTOSC"), this);
        connect(m_search, &TfrmWyszukiwarka::moved, this, &TfrmRejestr::followTable);
    }
    m_search->show();
    m_search->raise();
    m_search->activateWindow();
}

void TfrmRejestr::actRaportyExecute()
{
    TfrmRaport dialog(m_ctx, this);
    // The sales report runs through runDialog, like the export dialog below.
    runDialog(dialog);
}

void TfrmRejestr::actEksportJPKExecute()
{
    TfrmEksportJPK dialog(m_ctx, this);
    runDialog(dialog);
}

void TfrmRejestr::actSumujExecute()
{
    // The sums are recomputed over the records the current filter lets through, and the footer is
    // refreshed even after a failure.
    command([&] { m_view->RecalcSums(); });
    showSums();
}

void TfrmRejestr::actwalktestExecute()
{
    // Steps the handle through every record the filter lets through and ends on the last one;
    // errors go through command.
    command([&] {
        data::Table &t = m_view->table();
        for (t.first(); !t.eof(); t.next())
            ;
        t.last();
    });
    followTable();
}
