/*
 * Builds a fixed-size form from a template's dialog page, with one widget per control placed at
 * the control's rectangle and named after the control. readDialogForm finds the widgets by those
 * names and copies their values back, so the names are the only link between building and reading.
 * runDialogPages shows the pages in order and stops at the first that is not accepted. Values of
 * pages accepted before then stay in the template.
 */
#include "print/dialogforms.h"

#include "report/model.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>

#include <memory>

namespace {

// The amount edit: right-aligned money with two decimals, grouped thousands, at most 16 characters.
class AmountEdit : public QLineEdit {
public:
    explicit AmountEdit(QWidget *parent) : QLineEdit(parent)
    {
        setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        setMaxLength(16);
    }
    void setValue(double v) { setText(QLocale(QLocale::Polish).toString(v, 'f', 2)); }
    // Blanks and no-break spaces, the grouping separators, are removed, and the decimal comma
    // becomes a point. Example: "1 234,50" gives 1234.5. Text that cannot be parsed gives 0.
    double value() const
    {
        QString t = text();
        t.remove(u' ');
        t.remove(QChar(0x00A0));
        t.replace(u',', u'.');
        bool ok = false;
        const double v = t.toDouble(&ok);
        return ok ? v : 0;
    }

protected:
    void focusOutEvent(QFocusEvent *e) override
    {
        // Leaving the field rewrites it in the Polish format, so "1234.5" becomes "1 234,50" and
        // unparsable text becomes "0,00".
        setValue(value());
        QLineEdit::focusOutEvent(e);
    }
};

} // namespace

QDialog *buildDialogForm(const report::DialogPage &page, QWidget *parent)
{
    auto *form = new QDialog(parent);
    form->setObjectName(page.name);
    form->setWindowTitle(page.caption.isEmpty() ? page.name : page.caption);
    // The page's size is converted to int, so any fraction is dropped.
    form->setFixedSize(static_cast<int>(page.width), static_cast<int>(page.height));
    bool hasButtons = false;
    for (const report::DialogControl &c : page.controls) {
        QWidget *w = nullptr;
        switch (c.kind) {
        case report::ControlKind::Label:
            w = new QLabel(c.text, form);
            break;
        case report::ControlKind::Edit: {
            auto *e = new QLineEdit(c.text, form);
            e->setReadOnly(c.readOnly);
            w = e;
            break;
        }
        case report::ControlKind::Memo: {
            auto *e = new QPlainTextEdit(c.text, form);
            e->setReadOnly(c.readOnly);
            e->setTabChangesFocus(true);
            w = e;
            break;
        }
        case report::ControlKind::CheckBox: {
            auto *e = new QCheckBox(c.text, form);
            e->setChecked(c.checked);
            w = e;
            break;
        }
        case report::ControlKind::ComboBox: {
            auto *e = new QComboBox(form);
            // The combo is editable, so the text kept can be one that is not among its items.
            e->setEditable(true);
            e->addItems(c.items);
            e->setCurrentText(c.text);
            w = e;
            break;
        }
        case report::ControlKind::DateEdit: {
            // A control without a valid date starts at today.
            auto *e = new QDateEdit(c.date.isValid() ? c.date : QDate::currentDate(), form);
            e->setCalendarPopup(true);
            e->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
            w = e;
            break;
        }
        case report::ControlKind::Button: {
            auto *b = new QPushButton(c.text, form);
            // Only OK and Cancel buttons close the form and count as buttons. A button with
            // another modal result is created but closes nothing.
            if (c.modalResult == report::ModalResult::Ok) {
                QObject::connect(b, &QPushButton::clicked, form, &QDialog::accept);
                b->setDefault(true);
                hasButtons = true;
            } else if (c.modalResult == report::ModalResult::Cancel) {
                QObject::connect(b, &QPushButton::clicked, form, &QDialog::reject);
                hasButtons = true;
            }
            w = b;
            break;
        }
        case report::ControlKind::CurrEdit: {
            auto *e = new AmountEdit(form);
            e->setValue(c.value);
            e->setReadOnly(c.readOnly);
            w = e;
            break;
        }
        case report::ControlKind::Unsupported:
            // An unsupported control becomes an empty label, so its name and place still exist on
            // the form.
            w = new QLabel(form);
            break;
        }
        w->setObjectName(c.name);
        w->setGeometry(c.rect.toRect());
    }
    if (!hasButtons) {
        // A form without its own buttons still closes by keyboard: Enter accepts, Esc cancels.
        auto *ok = new QPushButton(QStringLiteral("OK"), form);
        ok->setObjectName(QStringLiteral("btnOK"));
        ok->setDefault(true);
        // Each button is 75 by 25, 7 pixels above the bottom edge. Example: in a 400 by 300 form,
        // OK starts at x 230 and Cancel at x 312, both at y 268.
        ok->setGeometry(form->width() - 170, form->height() - 32, 75, 25);
        QObject::connect(ok, &QPushButton::clicked, form, &QDialog::accept);
        auto *cancel = new QPushButton(QStringLiteral("Anuluj"), form);
        cancel->setObjectName(QStringLiteral("btnAnuluj"));
        cancel->setGeometry(form->width() - 88, form->height() - 32, 75, 25);
        QObject::connect(cancel, &QPushButton::clicked, form, &QDialog::reject);
    }
    return form;
}

void readDialogForm(const QDialog &form, report::DialogPage &page)
{
    // A widget of another kind under a control's name (a damaged template) throws std::bad_cast.
    for (report::DialogControl &c : page.controls) {
        // A control with no widget of its name keeps its value. Labels, buttons and unsupported
        // controls fall to the default case and are not read.
        QWidget *w = form.findChild<QWidget *>(c.name);
        if (!w)
            continue;
        switch (c.kind) {
        case report::ControlKind::Edit:
            c.text = dynamic_cast<QLineEdit &>(*w).text();
            break;
        case report::ControlKind::Memo:
            c.text = dynamic_cast<QPlainTextEdit &>(*w).toPlainText();
            break;
        case report::ControlKind::CheckBox:
            c.checked = dynamic_cast<QCheckBox &>(*w).isChecked();
            break;
        case report::ControlKind::ComboBox:
            c.text = dynamic_cast<QComboBox &>(*w).currentText();
            break;
        case report::ControlKind::DateEdit:
            c.date = dynamic_cast<QDateEdit &>(*w).date();
            break;
        case report::ControlKind::CurrEdit:
            c.value = dynamic_cast<AmountEdit &>(*w).value();
            break;
        default:
            break;
        }
    }
}

bool runDialogPages(report::Template &t, QWidget *parent)
{
    for (report::DialogPage &page : t.dialogs) {
        // The unique_ptr deletes each form once its values have been read, or when Cancel ends the
        // run.
        std::unique_ptr<QDialog> form(buildDialogForm(page, parent));
        if (form->exec() != QDialog::Accepted)
            return false;
        readDialogForm(*form, page);
    }
    return true;
}
