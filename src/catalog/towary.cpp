#include "catalog/towary.h"

#include "app/appcontext.h"
#include "app/document.h"
#include "catalog/frame_towar.h"
#include "catalog/lineproduct.h"
#include "catalog/listatowarow.h"
#include "catalog/listwindow.h"
#include "catalog/numberedit.h"
#include "catalog/reported.h"
#include "config/settings.h"
#include "core/prompt.h"
#include "data/datamodule.h"
#include "data/memtable.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The document's current line as the frame's record. Prices go through the document's price entry,
// as typing them into the grid does.
class LineRecord : public FrameRecord {
public:
    LineRecord(Document &document, Prompt &prompt) : m_document(document), m_prompt(prompt) {}

    MemTable &t() const { return m_document.tbPozycje(); }
    QString text(const QString &field) const override { return t().text(field); }
    std::optional<double> number(const QString &field) const override
    {
        if (t().isNull(t().field(field)))
            return std::nullopt;
        return t().number(field);
    }
    int width(const QString &field) const override { return t().fieldDef(t().field(field)).width; }
    void setText(const QString &field, const QString &value) override
    {
        if (!t().isEditing())
            t().edit();
        t().setText(field, value);
    }
    void enterNumber(const QString &field, const QString &typed) override
    {
        const int f = t().field(field);
        if (f == LineField::CENABR || f == LineField::CENAN) {
            m_document.enterPrice(f, typed, QLocale());
            return;
        }
        if (f == LineField::ILOSC) {
            m_document.enterQuantity(typed, QLocale());
            return;
        }
        std::optional<double> value;
        if (!readTypedNumber(typed, m_prompt, value))
            return; // the field keeps its value
        if (!t().isEditing())
            t().edit();
        if (value)
            t().setNumber(f, *value);
        else
            t().clear(f);
    }

private:
    Document &m_document;
    Prompt &m_prompt;
};

} // namespace

TfrmTowary::TfrmTowary(AppContext &context, QWidget *parent)
    : QDialog(parent), m_ctx(context), m_line(std::make_unique<LineRecord>(context.document(), context.prompt()))
{
    setObjectName(QStringLiteral("frmTowary"));
    setWindowTitle(QStringLiteral("Towary"));
    auto *layout = new QVBoxLayout(this);
    Frame21 = new TFrame2(context.prompt(), this);
    layout->addWidget(Frame21);
    auto *buttons = new QHBoxLayout;
    btnListaTowarow = dialogButton(this, "btnListaTowarow", QStringLiteral("Lista Towarów (F2)"));
    btnOK = dialogButton(this, "btnOK", QStringLiteral("Zapisz"));
    btnAnuluj = dialogButton(this, "btnAnuluj", QStringLiteral("Anuluj"));
    btnOK->setDefault(true);
    buttons->addWidget(btnListaTowarow);
    buttons->addStretch(1);
    buttons->addWidget(btnOK);
    buttons->addWidget(btnAnuluj);
    layout->addLayout(buttons);
    // After the last field comes "Zapisz", so Enter, which moves on through the fields, ends on it;
    // the catalogue has its own key (F2).
    setTabOrder(Frame21->eCenaNetto, btnOK);
    setTabOrder(btnOK, btnAnuluj);
    setTabOrder(btnAnuluj, btnListaTowarow);
    setMinimumWidth(560);

    connect(btnAnuluj, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnListaTowarow, &QPushButton::clicked, this, &TfrmTowary::btnListaTowarowClick);
    connect(btnOK, &QPushButton::clicked, this, &TfrmTowary::btnOKClick);

    Frame21->bind(m_line.get());
    Frame21->eNazwa->setFocus();
    // The dialog sees every key before its controls.
    m_keys = std::make_unique<KeyPreview>(this, [this](QKeyEvent *e, QWidget *) { return formKeyDown(e); });
}

TfrmTowary::~TfrmTowary() = default;

void TfrmTowary::done(int result)
{
    // What is typed reaches the line only through the buttons; after closing the line is the caller's.
    Frame21->bind(nullptr);
    QDialog::done(result);
}

void TfrmTowary::btnListaTowarowClick()
{
    // The list leaves the catalogue's table on the chosen product. It opens searching for the name typed
    // so far, so a product the user began to type is found without typing it again.
    TfrmKartotekaTowarow list(m_ctx, this);
    list.startSearch(Frame21->eNazwa->text());
    if (list.exec() != QDialog::Accepted)
        return;
    bool copied = false;
    runReported(m_ctx.prompt(), [&] {
        copied = LineProduct(m_ctx.document(), m_ctx.dm().tbTowary, m_ctx.settings(), m_ctx.prompt()).copyToLine();
    });
    if (!copied)
        return;
    Frame21->bind(m_line.get());
    Frame21->eIlosc->setFocus();
}

void TfrmTowary::btnOKClick()
{
    if (!Frame21->commitAll())
        return;
    LineProduct::Typed typed{Frame21->eNazwa->text(), Frame21->eSWW->text(), Frame21->eJM->text(),
                             Frame21->eStawka->text(), m_ctx.document().tbPozycje().number(LineField::CENABR)};
    // An engine error while adding the product is reported; the dialog stays open with what was typed.
    const bool checked = runReported(m_ctx.prompt(), [&] {
        LineProduct(m_ctx.document(), m_ctx.dm().tbTowary, m_ctx.settings(), m_ctx.prompt()).checkCatalogue(typed);
    });
    if (checked)
        accept();
}

bool TfrmTowary::formKeyDown(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_F2:
        btnListaTowarowClick();
        return true;
    case Qt::Key_Up:
        focusNextPrevChild(false);
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Enter moves on through the fields and never saves by itself; on a button it presses it.
        if (pressFocusedButton(this))
            return true;
        focusNextPrevChild(true);
        return true;
    case Qt::Key_Down:
        focusNextPrevChild(true);
        return true;
    case Qt::Key_Escape:
        reject();
        return true;
    default:
        return false;
    }
}
