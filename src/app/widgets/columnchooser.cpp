#include "app/widgets/columnchooser.h"

#include "core/prompt.h"

#include <QDialogButtonBox>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

ColumnChooser::ColumnChooser(const QList<ColumnSpec> &columns, Prompt &prompt, QWidget *parent)
    : QDialog(parent), m_columns(columns), m_prompt(prompt), m_list(new QListWidget(this))
{
    setWindowTitle(QStringLiteral("Wybierz kolumny"));
    m_list->setObjectName(QStringLiteral("lbKolumny"));
    for (const ColumnSpec &c : columns) {
        auto *item = new QListWidgetItem(c.title.isEmpty() ? c.field : c.title, m_list);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState(c.visible ? Qt::Checked : Qt::Unchecked);
    }
    auto *ok = new QPushButton(QStringLiteral("&OK"), this);
    ok->setObjectName(QStringLiteral("btnOK"));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &ColumnChooser::accept);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_list);
    layout->addLayout(buttons);
}

QList<ColumnSpec> ColumnChooser::columns() const
{
    QList<ColumnSpec> out = m_columns;
    for (int i = 0; i < out.size(); ++i)
        out[i].visible = m_list->item(i)->checkState() == Qt::Checked;
    return out;
}

void ColumnChooser::accept()
{
    const QList<ColumnSpec> chosen = columns();
    if (std::none_of(chosen.begin(), chosen.end(), [](const ColumnSpec &c) { return c.visible; })) {
        m_prompt.warning(QStringLiteral("Przynajmniej 1 powinna być widoczna"));
        return;
    }
    QDialog::accept();
}
