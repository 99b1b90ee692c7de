#include "catalog/frame_towar.h"

#include "catalog/numberedit.h"
#include "catalog/reported.h"
#include "core/prompt.h"

#include <QAbstractButton>
#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>

#include <cmath>

namespace {

QLineEdit *textEdit(QWidget *parent, const char *name)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    return e;
}

NumberEdit *numberEdit(QWidget *parent, const char *name, int decimals)
{
    auto *e = new NumberEdit(decimals, parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setMinimumWidth(110);
    return e;
}

} // namespace

bool readTypedNumber(const QString &typed, Prompt &prompt, std::optional<double> &value)
{
    QString cleaned = typed;
    cleaned.remove(u' ');
    value.reset();
    if (cleaned.isEmpty())
        return true;
    bool ok = false;
    const double number = QLocale().toDouble(cleaned, &ok);
    if (!ok || !std::isfinite(number)) {
        prompt.warning(QStringLiteral("%1\r\nnie jest poprawną liczbą.").arg(typed));
        return false;
    }
    value = number;
    return true;
}

QPushButton *dialogButton(QWidget *parent, const char *name, const QString &caption)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setAutoDefault(false);
    b->setMinimumHeight(28);
    return b;
}

bool pressFocusedButton(QWidget *dialog)
{
    auto *button = qobject_cast<QAbstractButton *>(dialog->focusWidget());
    if (!button || !button->isEnabled())
        return false;
    button->click();
    return true;
}

QString TFrame2::labelOf(const QString &field)
{
    static const std::pair<const char *, const char16_t *> labels[] = {
        {"NAZWA", u"Nazwa towaru"}, {"SWW", u"PKWiU"},   {"JM", u"JM"},           {"STAWKA", u"Stawka VAT"},
        {"CENABR", u"Cena brutto"}, {"ILOSC", u"Ilość"}, {"CENAN", u"Cena netto"}};
    for (const auto &[name, label] : labels)
        if (field.compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
            return QString::fromUtf16(label);
    return field;
}

TFrame2::TFrame2(Prompt &prompt, QWidget *parent)
    : QFrame(parent), eNazwa(textEdit(this, "eNazwa")), eSWW(textEdit(this, "eSWW")), eJM(textEdit(this, "eJM")),
      eStawka(textEdit(this, "eStawka")), eCenaBrutto(numberEdit(this, "eCenaBrutto", 2)),
      eIlosc(numberEdit(this, "eIlosc", 3)), eCenaNetto(numberEdit(this, "eCenaNetto", 2)), m_prompt(prompt)
{
    setObjectName(QStringLiteral("Frame21"));
    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(8, 8, 8, 8);
    auto label = [this](const QString &text, QWidget *buddy) {
        auto *l = new QLabel(text, this);
        l->setBuddy(buddy);
        return l;
    };
    eJM->setMaximumWidth(70);
    eStawka->setMaximumWidth(70);
    // Net above gross, while the tab order visits the gross price first.
    grid->addWidget(label(labelOf(u"NAZWA"_qs), eNazwa), 0, 0);
    grid->addWidget(eNazwa, 0, 1, 1, 5);
    grid->addWidget(label(labelOf(u"SWW"_qs), eSWW), 1, 0);
    grid->addWidget(eSWW, 1, 1);
    grid->addWidget(label(labelOf(u"JM"_qs), eJM), 1, 2);
    grid->addWidget(eJM, 1, 3);
    grid->addWidget(label(labelOf(u"CENAN"_qs), eCenaNetto), 1, 4);
    grid->addWidget(eCenaNetto, 1, 5);
    grid->addWidget(label(labelOf(u"STAWKA"_qs), eStawka), 2, 0);
    grid->addWidget(eStawka, 2, 1);
    grid->addWidget(label(labelOf(u"CENABR"_qs), eCenaBrutto), 2, 4);
    grid->addWidget(eCenaBrutto, 2, 5);
    m_iloscLabel = label(labelOf(u"ILOSC"_qs), eIlosc);
    grid->addWidget(m_iloscLabel, 3, 4);
    grid->addWidget(eIlosc, 3, 5);
    grid->setColumnStretch(1, 1);

    const QList<QLineEdit *> order = edits();
    for (int i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);
    for (QLineEdit *e : order)
        e->installEventFilter(this);
    for (NumberEdit *e : {eCenaBrutto, eIlosc, eCenaNetto})
        connect(e, &NumberEdit::calculated, this, [this, e] { commit(e); });
}

QList<QLineEdit *> TFrame2::edits() const
{
    return {eNazwa, eSWW, eJM, eStawka, eCenaBrutto, eIlosc, eCenaNetto};
}

QString TFrame2::fieldOf(const QLineEdit *edit) const
{
    static const char *const fields[] = {"NAZWA", "SWW", "JM", "STAWKA", "CENABR", "ILOSC", "CENAN"};
    const int i = edits().indexOf(const_cast<QLineEdit *>(edit));
    return i < 0 ? QString() : QString::fromLatin1(fields[i]);
}

void TFrame2::bind(FrameRecord *record, bool withQuantity)
{
    m_record = record;
    m_withQuantity = withQuantity;
    eIlosc->setVisible(withQuantity);
    m_iloscLabel->setVisible(withQuantity);
    for (QLineEdit *e : {eNazwa, eSWW, eJM, eStawka})
        e->setMaxLength(record && record->width(fieldOf(e)) > 0 ? record->width(fieldOf(e)) : 32767);
    for (QLineEdit *e : edits())
        e->setModified(false);
    refresh();
}

void TFrame2::refresh()
{
    for (QLineEdit *e : edits()) {
        if (e->isModified())
            continue;
        const QString field = fieldOf(e);
        auto *number = qobject_cast<NumberEdit *>(e);
        if (!m_record || (e == eIlosc && !m_withQuantity)) {
            e->clear();
        } else if (number) {
            number->showValue(m_record->number(field));
        } else {
            e->setText(m_record->text(field));
            e->setCursorPosition(0);
        }
        e->setModified(false);
    }
}

bool TFrame2::commit(QLineEdit *edit)
{
    if (!m_record || !edit->isModified() || (edit == eIlosc && !m_withQuantity))
        return true;
    const bool done = runReported(m_prompt, [&] {
        const QString field = fieldOf(edit);
        if (qobject_cast<NumberEdit *>(edit))
            m_record->enterNumber(field, edit->text());
        else
            m_record->setText(field, edit->text());
    });
    if (!done)
        return false;
    edit->setModified(false);
    refresh();
    return true;
}

bool TFrame2::commitAll()
{
    bool all = true;
    for (QLineEdit *e : edits())
        all = commit(e) && all;
    return all;
}

bool TFrame2::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusOut)
        if (auto *edit = qobject_cast<QLineEdit *>(watched))
            commit(edit);
    return QFrame::eventFilter(watched, event);
}
