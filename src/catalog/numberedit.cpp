#include "catalog/numberedit.h"

#include "catalog/calculator.h"

#include <QAction>
#include <QDialog>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QStyle>

namespace {

class CalculatorPopup : public QDialog {
public:
    CalculatorPopup(double value, QWidget *parent)
        : QDialog(parent, Qt::Popup), m_calc(value, QLocale().decimalPoint().front())
    {
        setObjectName(QStringLiteral("Kalkulator"));
        auto *grid = new QGridLayout(this);
        grid->setSpacing(2);
        m_display = new QLabel(this);
        m_display->setObjectName(QStringLiteral("lblWynik"));
        m_display->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        m_display->setFrameShape(QFrame::Panel);
        m_display->setFrameShadow(QFrame::Sunken);
        m_display->setMinimumHeight(22);
        grid->addWidget(m_display, 0, 0, 1, 4);
        const QString point = QLocale().decimalPoint();
        const QStringList keys{u"C"_qs, u"←"_qs, u"/"_qs, u"*"_qs, u"7"_qs, u"8"_qs, u"9"_qs, u"-"_qs, u"4"_qs, u"5"_qs,
                               u"6"_qs, u"+"_qs, u"1"_qs, u"2"_qs, u"3"_qs, u"="_qs, u"0"_qs, point,   u"OK"_qs};
        for (int i = 0; i < keys.size(); ++i) {
            auto *b = new QPushButton(keys[i], this);
            b->setFocusPolicy(Qt::NoFocus);
            b->setAutoDefault(false);
            b->setFixedSize(32, 26);
            const QString k = keys[i];
            connect(b, &QPushButton::clicked, this, [this, k] {
                if (k == u"OK")
                    finish();
                else
                    press(k == u"←" ? QChar(u'\b') : k.front());
            });
            grid->addWidget(b, 1 + i / 4, i % 4);
        }
        refresh();
    }

    std::optional<double> result;

protected:
    void keyPressEvent(QKeyEvent *e) override
    {
        switch (e->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            finish();
            return;
        case Qt::Key_Escape:
            reject();
            return;
        case Qt::Key_Backspace:
            press(u'\b');
            return;
        case Qt::Key_Delete:
            press(u'C');
            return;
        default:
            if (!e->text().isEmpty())
                press(e->text().front());
        }
    }

private:
    void press(QChar key)
    {
        m_calc.press(key);
        refresh();
    }
    void finish()
    {
        m_calc.press(u'=');
        result = m_calc.value();
        if (result)
            accept();
        else
            refresh();
    }
    void refresh() { m_display->setText(m_calc.display()); }

    Calculator m_calc;
    QLabel *m_display;
};

} // namespace

NumberEdit::NumberEdit(int decimals, QWidget *parent) : QLineEdit(parent), m_decimals(decimals)
{
    setAlignment(Qt::AlignRight);
    const QString point = QRegularExpression::escape(QLocale().decimalPoint());
    setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("\\s*[-+]?[0-9 ]*(%1[0-9]*)?\\s*").arg(point)), this));
    QAction *calc = addAction(style()->standardIcon(QStyle::SP_ArrowDown), QLineEdit::TrailingPosition);
    calc->setObjectName(QStringLiteral("actKalkulator"));
    calc->setToolTip(QStringLiteral("Kalkulator"));
    connect(calc, &QAction::triggered, this, &NumberEdit::openCalculator);
}

void NumberEdit::showValue(std::optional<double> value)
{
    setText(value ? QLocale().toString(*value, 'f', m_decimals).remove(QLocale().groupSeparator()) : QString());
    setModified(false);
}

void NumberEdit::openCalculator()
{
    QString typed = text();
    typed.remove(u' ');
    bool ok = false;
    const double start = QLocale().toDouble(typed, &ok);
    CalculatorPopup popup(ok ? start : 0, this);
    popup.move(mapToGlobal(QPoint(0, height())));
    if (popup.exec() != QDialog::Accepted || !popup.result)
        return;
    setText(QLocale().toString(*popup.result, 'f', m_decimals).remove(QLocale().groupSeparator()));
    setModified(true);
    setFocus();
    emit calculated();
}

void NumberEdit::keyPressEvent(QKeyEvent *event)
{
    // The keypad's point and the comma both give the locale's decimal separator.
    if (event->text() == u"." || event->text() == u",") {
        const QString point = QLocale().decimalPoint();
        if (event->text() != point) {
            QKeyEvent mapped(event->type(), event->key(), event->modifiers(), point);
            QLineEdit::keyPressEvent(&mapped);
            return;
        }
    }
    QLineEdit::keyPressEvent(event);
}
