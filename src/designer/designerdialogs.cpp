/*
 * Builds the designer's small dialogs and reads their results back through getters once they
 * close. The text dialog puts a plain editor beside an InsertPanel: a chosen entry is inserted at
 * the cursor and focus goes back to the editor, and an event filter makes Ctrl+Enter accept. The
 * page setup dialog keeps its paper list, its width and height boxes and its orientation buttons
 * in step in both directions, with signal blockers so that the handlers do not feed each other.
 * The band dialog enables its data source only for data bands, and the variables dialog refuses to
 * close on a bad name.
 */
#include "designer/designerdialogs.h"

#include "core/prompt.h"
#include "designer/insertpanel.h"
#include "report/properties.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSplitter>
#include <QTableWidget>
#include <QTextBlock>
#include <QTreeView>
#include <QVBoxLayout>

namespace design {

namespace {

// The buttons are parented to the dialog and wired to accept and reject; the caller still has to
// add the box to a layout.
QDialogButtonBox *okCancel(QDialog *dialog)
{
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("OK"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Anuluj"));
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    return buttons;
}

// A millimetre box with one decimal and a range of 0 to `max`; callers that need a higher floor
// raise the minimum afterwards.
QDoubleSpinBox *millimetres(QWidget *parent, const QString &name, double max)
{
    auto *box = new QDoubleSpinBox(parent);
    box->setObjectName(name);
    box->setDecimals(1);
    box->setRange(0, max);
    box->setSuffix(QStringLiteral(" mm"));
    box->setSingleStep(1);
    return box;
}

// Paper sizes in mm, each entry given upright (width less than height). An entry's index in
// kPapers is its index in the size combo, and the index one past the end is the "Własny" entry.
struct Paper {
    const char *name;
    double width, height;
};
const Paper kPapers[] = {{"A3", 297, 420}, {"A4", 210, 297},         {"A5", 148, 210},        {"A6", 105, 148},
                         {"B5", 176, 250}, {"Letter", 215.9, 279.4}, {"Legal", 215.9, 355.6}, {"Koperta DL", 110, 220}};

} // namespace

TextEditDialog::TextEditDialog(const QString &caption, const QString &text, const report::Engine &engine,
                               const report::Template &t, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("dlgTekst"));
    setWindowTitle(caption);
    m_edit = new QPlainTextEdit(this);
    m_edit->setObjectName(QStringLiteral("eTekst"));
    m_edit->setPlainText(text);
    m_edit->setTabChangesFocus(true);
    m_lists = new InsertPanel(this);
    m_lists->fill(engine, t);
    auto *splitter = new QSplitter(this);
    auto *left = new QWidget(splitter);
    auto *leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    auto *label = new QLabel(QStringLiteral("&Tekst (wyrażenia w nawiasach [ ]; Ctrl+Enter zatwierdza):"), left);
    label->setBuddy(m_edit);
    leftLayout->addWidget(label);
    leftLayout->addWidget(m_edit, 1);
    auto *right = new QWidget(splitter);
    auto *rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    auto *listLabel = new QLabel(QStringLiteral("&Wstaw (Enter):"), right);
    listLabel->setBuddy(m_lists->tree());
    rightLayout->addWidget(listLabel);
    rightLayout->addWidget(m_lists, 1);
    splitter->addWidget(left);
    splitter->addWidget(right);
    splitter->setStretchFactor(0, 3);
    splitter->setStretchFactor(1, 2);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(splitter, 1);
    layout->addWidget(okCancel(this));
    // After an insertion the focus goes back to the editor, so typing continues where the text
    // landed.
    connect(m_lists, &InsertPanel::insertRequested, this, [this](const QString &s) {
        insert(s);
        m_edit->setFocus();
    });
    // The filter sees the editor's keys before the editor does, which lets Ctrl+Enter accept
    // instead of breaking the line.
    m_edit->installEventFilter(this);
    resize(640, 360);
    m_edit->setFocus();
    m_edit->moveCursor(QTextCursor::End);
}

QString TextEditDialog::text() const
{
    return m_edit->toPlainText();
}

bool TextEditDialog::eventFilter(QObject *watched, QEvent *event)
{
    // Enter makes a new line in the text; Ctrl+Enter is OK.
    if (watched == m_edit && event->type() == QEvent::KeyPress) {
        // Only Ctrl with Return or Enter is consumed; a plain Enter falls through to the editor
        // and becomes a new line.
        auto *key = static_cast<QKeyEvent *>(event);
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && (key->modifiers() & Qt::ControlModifier)) {
            accept();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TextEditDialog::insert(const QString &text)
{
    QTextCursor cursor = m_edit->textCursor();
    // This works out to selectionStart() when text is selected and to the cursor position
    // otherwise, which is where insertText puts the new text. For "abc" with 1..3 selected, start
    // is 1.
    const int start = cursor.position() - (cursor.hasSelection() ? cursor.position() - cursor.selectionStart() : 0);
    cursor.insertText(text);
    // The first '<' and the first '>' after it mark a placeholder. Inserting "Upper(<text>)" at 10
    // gives open 6 and close 11, so positions 16 to 22 are selected, which is "<text>".
    const qsizetype open = text.indexOf(u'<');
    const qsizetype close = text.indexOf(u'>', open);
    if (open >= 0 && close > open) {
        cursor.setPosition(start + static_cast<int>(open));
        cursor.setPosition(start + static_cast<int>(close) + 1, QTextCursor::KeepAnchor);
    }
    m_edit->setTextCursor(cursor);
}

PageSetupDialog::PageSetupDialog(const report::Page &page, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("dlgUstawieniaStrony"));
    setWindowTitle(QStringLiteral("Ustawienia strony"));
    m_size = new QComboBox(this);
    m_size->setObjectName(QStringLiteral("cbRozmiar"));
    for (const Paper &p : kPapers)
        m_size->addItem(QStringLiteral("%1 (%2 × %3 mm)")
                            .arg(QString::fromUtf8(p.name), QLocale().toString(p.width), QLocale().toString(p.height)));
    m_size->addItem(QStringLiteral("Własny"));
    // Sides go from 10 to 5000 mm; the 10 mm floor replaces the 0 that millimetres() sets.
    m_width = millimetres(this, QStringLiteral("eSzerokosc"), 5000);
    m_height = millimetres(this, QStringLiteral("eWysokosc"), 5000);
    m_width->setMinimum(10);
    m_height->setMinimum(10);
    m_portrait = new QRadioButton(QStringLiteral("&Pionowa"), this);
    m_landscape = new QRadioButton(QStringLiteral("P&ozioma"), this);
    m_left = millimetres(this, QStringLiteral("eMarginesLewy"), 1000);
    m_top = millimetres(this, QStringLiteral("eMarginesGorny"), 1000);
    m_right = millimetres(this, QStringLiteral("eMarginesPrawy"), 1000);
    m_bottom = millimetres(this, QStringLiteral("eMarginesDolny"), 1000);

    auto *paper = new QGroupBox(QStringLiteral("Papier"), this);
    auto *paperForm = new QFormLayout(paper);
    paperForm->addRow(QStringLiteral("&Rozmiar:"), m_size);
    paperForm->addRow(QStringLiteral("&Szerokość:"), m_width);
    paperForm->addRow(QStringLiteral("W&ysokość:"), m_height);
    auto *orientation = new QHBoxLayout;
    orientation->addWidget(m_portrait);
    orientation->addWidget(m_landscape);
    paperForm->addRow(QStringLiteral("Orientacja:"), orientation);
    auto *margins = new QGroupBox(QStringLiteral("Marginesy"), this);
    auto *marginForm = new QFormLayout(margins);
    marginForm->addRow(QStringLiteral("&Lewy:"), m_left);
    marginForm->addRow(QStringLiteral("&Górny:"), m_top);
    marginForm->addRow(QStringLiteral("Pr&awy:"), m_right);
    marginForm->addRow(QStringLiteral("&Dolny:"), m_bottom);
    auto *row = new QHBoxLayout;
    row->addWidget(paper, 3);
    row->addWidget(margins, 2);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addStretch(1);
    layout->addWidget(okCancel(this));

    // The values are filled in before the signals are connected, so a single sizeTyped() call then
    // picks the combo entry and the orientation for them.
    m_width->setValue(page.width);
    m_height->setValue(page.height);
    m_left->setValue(page.margins.left());
    m_top->setValue(page.margins.top());
    m_right->setValue(page.margins.right());
    m_bottom->setValue(page.margins.bottom());
    sizeTyped();
    // `activated` fires only on a choice made by the user, never on the setCurrentIndex done by
    // sizeTyped, so the two handlers do not loop.
    connect(m_size, &QComboBox::activated, this, &PageSetupDialog::sizeChosen);
    connect(m_width, &QDoubleSpinBox::valueChanged, this, &PageSetupDialog::sizeTyped);
    connect(m_height, &QDoubleSpinBox::valueChanged, this, &PageSetupDialog::sizeTyped);
    // Turning the paper swaps its sides.
    auto turn = [this](bool landscape) {
        // The sides are swapped only when the current shape differs from the orientation asked
        // for; a square page is left as it is. For 210 × 297 with landscape clicked, 210 > 297 is
        // false, which differs from true, so the page becomes 297 × 210.
        if ((m_width->value() > m_height->value()) != landscape && m_width->value() != m_height->value()) {
            const double w = m_width->value();
            m_width->setValue(m_height->value());
            m_height->setValue(w);
        }
    };
    connect(m_portrait, &QRadioButton::clicked, this, [turn] { turn(false); });
    connect(m_landscape, &QRadioButton::clicked, this, [turn] { turn(true); });
}

void PageSetupDialog::sizeChosen()
{
    // The "Własny" entry and an empty combo leave the sizes as they are.
    const int i = m_size->currentIndex();
    if (i < 0 || i >= static_cast<int>(std::size(kPapers)))
        return;
    const bool landscape = m_landscape->isChecked();
    // The blockers keep sizeTyped from seeing the half-set pair between the two setValue calls.
    // The combo already shows the choice, and the orientation buttons stay as they were.
    const QSignalBlocker bw(m_width), bh(m_height);
    m_width->setValue(landscape ? kPapers[i].height : kPapers[i].width);
    m_height->setValue(landscape ? kPapers[i].width : kPapers[i].height);
}

void PageSetupDialog::sizeTyped()
{
    const double w = m_width->value(), h = m_height->value();
    // The default is "Własny". A table size matches in either orientation, so 297 × 210 finds A4,
    // and a square size is marked portrait because w > h is false.
    int found = static_cast<int>(std::size(kPapers)); // "Własny"
    for (int i = 0; i < static_cast<int>(std::size(kPapers)); ++i)
        if ((qFuzzyCompare(kPapers[i].width, w) && qFuzzyCompare(kPapers[i].height, h)) ||
            (qFuzzyCompare(kPapers[i].width, h) && qFuzzyCompare(kPapers[i].height, w)))
            found = i;
    // The combo's signals are held while it is set from the typed size.
    const QSignalBlocker block(m_size);
    m_size->setCurrentIndex(found);
    (w > h ? m_landscape : m_portrait)->setChecked(true);
}

double PageSetupDialog::paperWidth() const
{
    return m_width->value();
}
double PageSetupDialog::paperHeight() const
{
    return m_height->value();
}
QMarginsF PageSetupDialog::margins() const
{
    // QMarginsF takes the sides in the order left, top, right, bottom.
    return QMarginsF(m_left->value(), m_top->value(), m_right->value(), m_bottom->value());
}

BandDialog::BandDialog(const QStringList &dataSets, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("dlgPasmo"));
    setWindowTitle(QStringLiteral("Dodaj pasmo"));
    m_type = new QComboBox(this);
    m_type->setObjectName(QStringLiteral("cbRodzaj"));
    // The BandType values from 0 through Child are listed in order with the value as item data,
    // which bandType() reads back. The order also makes a combo index equal to its enum value, and
    // the next line relies on that.
    for (int i = 0; i <= static_cast<int>(report::BandType::Child); ++i)
        m_type->addItem(report::bandTypeCaption(static_cast<report::BandType>(i)), i);
    m_type->setCurrentIndex(static_cast<int>(report::BandType::MasterData));
    m_source = new QComboBox(this);
    m_source->setObjectName(QStringLiteral("cbZrodlo"));
    // An empty string stands for no source. When data sets exist, the first of them is chosen
    // instead.
    m_source->addItem(QStringLiteral("(bez źródła)"), QString());
    for (const QString &s : dataSets)
        m_source->addItem(s, s);
    if (!dataSets.isEmpty())
        m_source->setCurrentIndex(1);
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("&Rodzaj pasma:"), m_type);
    form->addRow(QStringLiteral("Ź&ródło danych:"), m_source);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addStretch(1);
    layout->addWidget(okCancel(this));
    // Only MasterData and DetailData take a source. dataSet() returns empty while the box is
    // disabled, so a source chosen before a switch of type is dropped. The direct call sets up the
    // first state.
    auto follow = [this] {
        const auto t = bandType();
        m_source->setEnabled(t == report::BandType::MasterData || t == report::BandType::DetailData);
    };
    connect(m_type, &QComboBox::currentIndexChanged, this, follow);
    follow();
}

report::BandType BandDialog::bandType() const
{
    return static_cast<report::BandType>(m_type->currentData().toInt());
}

QString BandDialog::dataSet() const
{
    return m_source->isEnabled() ? m_source->currentData().toString() : QString();
}

VariablesDialog::VariablesDialog(const std::vector<report::Variable> &variables, Prompt &prompt, QWidget *parent)
    : QDialog(parent), m_prompt(prompt)
{
    setObjectName(QStringLiteral("dlgZmienne"));
    setWindowTitle(QStringLiteral("Zmienne wzorca"));
    m_table = new QTableWidget(static_cast<int>(variables.size()), 2, this);
    m_table->setObjectName(QStringLiteral("tblZmienne"));
    m_table->setHorizontalHeaderLabels({QStringLiteral("Nazwa"), QStringLiteral("Wyrażenie")});
    m_table->horizontalHeader()->setStretchLastSection(true);
    m_table->verticalHeader()->hide();
    // With tab navigation off, Tab leaves the table for the buttons instead of walking through its
    // cells.
    m_table->setTabKeyNavigation(false);
    for (int i = 0; i < static_cast<int>(variables.size()); ++i) {
        m_table->setItem(i, 0, new QTableWidgetItem(variables[i].name));
        m_table->setItem(i, 1, new QTableWidgetItem(variables[i].expression));
    }
    auto *add = new QPushButton(QStringLiteral("&Dodaj"), this);
    auto *remove = new QPushButton(QStringLiteral("&Usuń"), this);
    // Each added row gets empty items in both cells, so variables() and editItem find items rather
    // than null, and the name cell opens for typing at once.
    connect(add, &QPushButton::clicked, this, [this] {
        const int row = m_table->rowCount();
        m_table->insertRow(row);
        m_table->setItem(row, 0, new QTableWidgetItem);
        m_table->setItem(row, 1, new QTableWidgetItem);
        m_table->setCurrentCell(row, 0);
        m_table->setFocus();
        m_table->editItem(m_table->item(row, 0));
    });
    connect(remove, &QPushButton::clicked, this, [this] {
        // Removes only the current row; nothing happens when there is none.
        if (m_table->currentRow() >= 0)
            m_table->removeRow(m_table->currentRow());
    });
    auto *buttons = new QVBoxLayout;
    buttons->addWidget(add);
    buttons->addWidget(remove);
    buttons->addStretch(1);
    auto *row = new QHBoxLayout;
    row->addWidget(m_table, 1);
    row->addLayout(buttons);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(row, 1);
    layout->addWidget(okCancel(this));
    resize(560, 300);
}

std::vector<report::Variable> VariablesDialog::variables() const
{
    std::vector<report::Variable> out;
    for (int i = 0; i < m_table->rowCount(); ++i) {
        // Both cells are trimmed. Rows where both are empty are dropped, while a row holding only
        // an expression is kept so that accept() can report it.
        const QString name = m_table->item(i, 0) ? m_table->item(i, 0)->text().trimmed() : QString();
        const QString expression = m_table->item(i, 1) ? m_table->item(i, 1)->text().trimmed() : QString();
        if (!name.isEmpty() || !expression.isEmpty())
            out.push_back({name, expression});
    }
    return out;
}

// The checks run in table order and stop at the first problem: it is shown as a warning and the
// dialog stays open. Duplicates are found regardless of case, so "Suma" after "suma" is refused.
void VariablesDialog::accept()
{
    QStringList seen;
    for (const report::Variable &v : variables()) {
        QString problem;
        if (v.name.isEmpty())
            problem = QStringLiteral("Zmienna z wyrażeniem „%1” nie ma nazwy.").arg(v.expression);
        else if (seen.contains(v.name, Qt::CaseInsensitive))
            problem = QStringLiteral("Zmienna „%1” występuje dwa razy.").arg(v.name);
        else if (v.name.contains(u'[') || v.name.contains(u']') || v.name.contains(u'.'))
            problem = QStringLiteral("Nazwa zmiennej „%1” nie może zawierać nawiasów [ ] ani kropki.").arg(v.name);
        if (!problem.isEmpty()) {
            m_prompt.warning(problem);
            return;
        }
        seen << v.name;
    }
    QDialog::accept();
}

} // namespace design
