#include "catalog/listwindow.h"

#include "app/appcontext.h"
#include "app/widgets/datagridview.h"
#include "app/widgets/formstorage.h"
#include "app/widgets/tablemodel.h"
#include "core/prompt.h"
#include "data/engine.h"
#include "data/engineerror.h"
#include "data/table.h"
#include "data/textcase.h"

#include <QAbstractButton>
#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <QValidator>

namespace {

class UpperCaseValidator : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString &input, int &) const override
    {
        input = data::polishUpper(input);
        return Acceptable;
    }
};

} // namespace

KeyPreview::KeyPreview(QWidget *window, Handler handler) : m_window(window), m_handler(std::move(handler))
{
    qApp->installEventFilter(this);
}

KeyPreview::~KeyPreview()
{
    qApp->removeEventFilter(this);
}

bool KeyPreview::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
        return false;
    auto *widget = static_cast<QWidget *>(watched);
    // A key reaches the filter once per widget it is offered to; only the first offer, to the focused
    // control (or the window itself), is the user's key press.
    if (widget->window() != m_window || (QApplication::focusWidget() && widget != QApplication::focusWidget()))
        return false;
    return m_handler(static_cast<QKeyEvent *>(event), widget);
}

void makeUpperCase(QLineEdit *edit)
{
    edit->setValidator(new UpperCaseValidator(edit));
}

CatalogListWindow::CatalogListWindow(AppContext &context, data::Table &table, Options options, QWidget *parent)
    : QDialog(parent), m_ctx(context), m_table(table), m_options(std::move(options)),
      m_storage(std::make_unique<FormStorage>(context.settings(), m_options.section))
{
    setWindowTitle(m_options.caption);
    setMinimumSize(480, 300);
    resize(760, 480);

    auto *layout = new QVBoxLayout(this);
    m_toolRow = new QHBoxLayout;
    auto *searchLabel = new QLabel(QStringLiteral("Szukaj:"), this);
    eSzukaj = new QLineEdit(this);
    eSzukaj->setObjectName(QStringLiteral("eSzukaj"));
    eSzukaj->setToolTip(m_options.searchHint);
    searchLabel->setBuddy(eSzukaj);
    m_toolRow->addWidget(searchLabel);
    m_toolRow->addWidget(eSzukaj, 1);
    layout->addLayout(m_toolRow);

    m_grid = new DataGridView(this);
    m_grid->setObjectName(QStringLiteral("grid"));
    m_grid->setEditing(DataGridView::Editing::Rows);
    m_grid->verticalHeader()->setDefaultSectionSize(20);
    m_grid->verticalHeader()->setFixedWidth(16);
    m_model = new TableModel(m_table, m_grid);
    m_model->setColumns(m_options.columns);
    m_grid->setModel(m_model);
    m_grid->applyColumnLayout(m_options.columns);
    // A designed column is at least as wide as its title; a stored layout, loaded below, is the user's.
    QHeaderView *titles = m_grid->horizontalHeader();
    for (int section = 0; section < titles->count(); ++section)
        if (!titles->isSectionHidden(section) && titles->sectionSize(section) < titles->sectionSizeHint(section))
            titles->resizeSection(section, titles->sectionSizeHint(section));
    buildColumnCorner();

    auto *body = new QHBoxLayout;
    body->addWidget(m_grid, 1);
    auto *buttons = new QVBoxLayout;
    for (const char16_t *caption : {u"Dodaj", u"Popraw", u"Usuń", u"Wybierz"}) {
        // Alt and the first letter presses a button from the keyboard (D, P, U, W).
        auto *b = new QPushButton(u'&' + QString::fromUtf16(caption), this);
        b->setObjectName(QStringLiteral("btn") + QString::fromUtf16(caption));
        // Buttons leave the focus where it is, in the search box or the grid.
        b->setFocusPolicy(Qt::NoFocus);
        b->setAutoDefault(false);
        m_buttons.append(b);
        if (m_buttons.size() == 4)
            buttons->addStretch(1);
        buttons->addWidget(b);
    }
    body->addLayout(buttons);
    layout->addLayout(body, 1);

    connect(m_buttons[0], &QPushButton::clicked, this, [this] { btnDodajClick(); });
    connect(m_buttons[1], &QPushButton::clicked, this, [this] { btnPoprawClick(); });
    connect(m_buttons[2], &QPushButton::clicked, this, [this] { btnUsunClick(); });
    if (!writable()) {
        for (int i = 0; i < 3; ++i) {
            m_buttons[i]->setEnabled(false);
            m_buttons[i]->setToolTip(QStringLiteral("Katalog danych jest tylko do odczytu."));
        }
    }
    connect(m_buttons[3], &QPushButton::clicked, this, [this] { btnWybierzClick(); });
    connect(m_grid, &QAbstractItemView::doubleClicked, this, [this] { btnWybierzClick(); });
    connect(eSzukaj, &QLineEdit::textChanged, this, [this](const QString &text) { eSzukajChange(text); });

    m_keys = std::make_unique<KeyPreview>(this, [this](QKeyEvent *e, QWidget *w) { return formKeyDown(e, w); });

    m_storage->restorePlacement(this);
    // A missing or unreadable layout file leaves the designed columns.
    m_grid->loadColumnLayout(m_ctx.dataFile(m_options.layoutFile));
}

CatalogListWindow::~CatalogListWindow() = default;

void CatalogListWindow::buildColumnCorner()
{
    // The title corner opens the column chooser instead of selecting every row.
    auto *corner = m_grid->findChild<QAbstractButton *>(QString(), Qt::FindDirectChildrenOnly);
    if (!corner)
        return;
    corner->disconnect(m_grid);
    corner->setToolTip(QStringLiteral("Kolumny tabeli"));
    connect(corner, &QAbstractButton::clicked, this, [this] { m_grid->chooseColumns(m_ctx.prompt()); });
}

QPushButton *CatalogListWindow::button(const QString &caption) const
{
    for (QPushButton *b : m_buttons)
        if (QString(b->text()).remove(u'&') == caption)
            return b;
    return nullptr;
}

void CatalogListWindow::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (m_shown)
        return;
    m_shown = true;
    m_table.engine().setSoftSeek(true);
    formShow();
    followTable();
    eSzukaj->setFocus();
    if (!m_startText.isEmpty()) {
        // The box's own rule (upper case in the customer list) applies as to typed text.
        QString text = m_startText;
        int position = static_cast<int>(text.size());
        if (const QValidator *v = eSzukaj->validator())
            v->validate(text, position);
        m_seeding = true;
        eSzukaj->setText(text);
        m_seeding = false;
    }
}

void CatalogListWindow::startSearch(const QString &text)
{
    m_startText = text;
}

bool CatalogListWindow::writable() const
{
    return m_table.isOpen() && !m_table.readOnly();
}

void CatalogListWindow::done(int result)
{
    if (!m_closed) {
        m_closed = true;
        m_grid->saveColumnLayout(m_ctx.dataFile(m_options.layoutFile));
        m_storage->savePlacement(this);
        m_table.engine().setSoftSeek(false);
    }
    QDialog::done(result);
}

void CatalogListWindow::btnWybierzClick()
{
    accept();
}

void CatalogListWindow::eSzukajChange(const QString &text)
{
    seek(text);
}

bool CatalogListWindow::formKeyDown(QKeyEvent *event, QWidget *)
{
    if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier))
        return false;
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        btnWybierzClick();
        return true;
    case Qt::Key_Escape:
        reject();
        return true;
    case Qt::Key_Insert:
        if (writable())
            btnDodajClick();
        return true;
    default:
        return false;
    }
}

bool CatalogListWindow::seek(const QString &key)
{
    bool found = false;
    try {
        found = m_table.seek(key);
    } catch (const data::EngineError &e) {
        m_ctx.prompt().error(e.message());
    }
    followTable();
    return found;
}

void CatalogListWindow::moveBy(int step)
{
    tableCommand([&] {
        if (step > 0 && !m_table.eof()) {
            m_table.next();
            if (m_table.eof())
                m_table.last();
        } else if (step < 0) {
            m_table.prior();
        }
    });
    followTable();
}

bool CatalogListWindow::pastEnd() const
{
    return !m_table.isOpen() || m_table.eof();
}

void CatalogListWindow::followTable()
{
    m_model->syncCurrent();
    if (m_model->currentRow() < 0)
        m_grid->selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::Clear);
}

bool CatalogListWindow::tableCommand(const std::function<void()> &command)
{
    try {
        command();
        return true;
    } catch (const data::EngineError &e) {
        try {
            if (m_table.isOpen() && m_table.state() != data::Table::State::Browse)
                m_table.cancel();
        } catch (const data::EngineError &) {
        }
        m_ctx.prompt().error(e.message());
        followTable();
        return false;
    }
}
