#include "catalog/towaredit.h"

#include "catalog/frame_towar.h"
#include "catalog/listwindow.h"
#include "catalog/numberedit.h"
#include "catalog/reported.h"
#include "core/cp1250.h"
#include "core/prompt.h"
#include "data/engineerror.h"
#include "data/table.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The catalogue's current product as the frame's record. Writing a price runs the table's price coupling.
class ProductRecord : public FrameRecord {
public:
    ProductRecord(data::Table &table, Prompt &prompt) : m_table(table), m_prompt(prompt) {}

    QString text(const QString &field) const override { return m_table.field(field).asString(); }
    std::optional<double> number(const QString &field) const override
    {
        const data::Field f = m_table.field(field);
        if (f.isNull())
            return std::nullopt;
        return f.asDouble();
    }
    int width(const QString &field) const override { return m_table.fieldWidth(field); }
    void setText(const QString &field, const QString &value) override
    {
        // A character the table cannot hold is named with the field's label, as the dialog shows it.
        if (const QString bad = cp1250::firstUnencodable(value); !bad.isEmpty())
            throw data::EngineError(cp1250::refusedCharacterMessage(bad, TFrame2::labelOf(field)));
        m_table.field(field).setString(value);
    }
    void enterNumber(const QString &field, const QString &typed) override
    {
        std::optional<double> value;
        if (!readTypedNumber(typed, m_prompt, value))
            return; // the field keeps its value
        if (value)
            m_table.field(field).setDouble(*value);
        else
            m_table.field(field).clear();
    }

private:
    data::Table &m_table;
    Prompt &m_prompt;
};

} // namespace

TfrmTowarEdit::TfrmTowarEdit(data::Table &tbTowary, Prompt &prompt, QWidget *parent)
    : QDialog(parent), m_table(tbTowary), m_prompt(prompt), m_record(std::make_unique<ProductRecord>(tbTowary, prompt))
{
    setObjectName(QStringLiteral("frmTowarEdit"));
    setWindowTitle(QStringLiteral("Edycja danych towaru/usługi"));
    auto *layout = new QVBoxLayout(this);
    Frame21 = new TFrame2(prompt, this);
    layout->addWidget(Frame21);
    auto *buttons = new QHBoxLayout;
    btnZapisz = dialogButton(this, "btnZapisz", QStringLiteral("Zapisz"));
    btnAnuluj = dialogButton(this, "btnAnuluj", QStringLiteral("Anuluj"));
    btnZapisz->setDefault(true);
    buttons->addStretch(1);
    buttons->addWidget(btnZapisz);
    buttons->addWidget(btnAnuluj);
    setTabOrder(Frame21->eCenaNetto, btnZapisz);
    setTabOrder(btnZapisz, btnAnuluj);
    layout->addLayout(buttons);
    setMinimumWidth(560);

    connect(btnZapisz, &QPushButton::clicked, this, &TfrmTowarEdit::btnZapiszClick);
    connect(btnAnuluj, &QPushButton::clicked, this, &TfrmTowarEdit::btnAnulujClick);

    // The quantity edit belongs to the line dialog's use of the frame: here it is never shown.
    Frame21->bind(m_record.get(), false);
    Frame21->eNazwa->setFocus();
    m_keys = std::make_unique<KeyPreview>(this, [this](QKeyEvent *e, QWidget *) { return formKeyDown(e); });
}

TfrmTowarEdit::~TfrmTowarEdit() = default;

void TfrmTowarEdit::done(int result)
{
    Frame21->bind(nullptr, false);
    QDialog::done(result);
}

void TfrmTowarEdit::btnZapiszClick()
{
    if (!Frame21->commitAll())
        return;
    if (runReported(m_prompt, [&] { m_table.post(); }))
        accept();
}

void TfrmTowarEdit::btnAnulujClick()
{
    runReported(m_prompt, [&] { m_table.cancel(); });
    reject();
}

bool TfrmTowarEdit::formKeyDown(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Enter moves on through the fields; on a button it presses it.
        if (pressFocusedButton(this))
            return true;
        focusNextPrevChild(true);
        return true;
    case Qt::Key_Down:
        focusNextPrevChild(true);
        return true;
    case Qt::Key_Up:
        focusNextPrevChild(false);
        return true;
    case Qt::Key_Escape:
        btnAnulujClick();
        return true;
    default:
        return false;
    }
}
