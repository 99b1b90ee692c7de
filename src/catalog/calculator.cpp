#include "catalog/calculator.h"

#include <QLocale>

#include <cmath>

namespace {

QString show(double v, QChar point)
{
    // Up to twelve significant digits, no exponent for the amounts an invoice holds.
    QString t = QString::number(v, 'g', 12);
    if (t.contains(u'e'))
        t = QString::number(v, 'f', 4);
    if (t == u"-0")
        t = QStringLiteral("0");
    return t.replace(u'.', point);
}

} // namespace

Calculator::Calculator(double value, QChar decimalPoint) : m_point(decimalPoint), m_display(show(value, decimalPoint))
{
}

double Calculator::current() const
{
    QString t = m_display;
    return t.replace(m_point, u'.').toDouble();
}

std::optional<double> Calculator::value() const
{
    if (m_error)
        return std::nullopt;
    return current();
}

void Calculator::apply()
{
    const double b = current();
    double r = b;
    switch (m_pending.unicode()) {
    case u'+':
        r = m_accumulator + b;
        break;
    case u'-':
        r = m_accumulator - b;
        break;
    case u'*':
        r = m_accumulator * b;
        break;
    case u'/':
        r = b == 0 ? NAN : m_accumulator / b;
        break;
    default:
        break;
    }
    m_pending = QChar();
    if (!std::isfinite(r)) {
        m_error = true;
        m_display = QStringLiteral("Błąd");
        return;
    }
    m_display = show(r, m_point);
}

void Calculator::press(QChar key)
{
    if (m_error && key != u'C' && !key.isDigit())
        return;
    if (m_error) { // a digit after an error starts afresh
        *this = Calculator(0, m_point);
    }
    if (key.isDigit()) {
        if (m_startNew || m_display == u"0")
            m_display.clear();
        if (m_display.size() < 15)
            m_display += key;
        m_startNew = false;
    } else if (key == u'.' || key == u',') {
        if (m_startNew) {
            m_display = QStringLiteral("0");
            m_startNew = false;
        }
        if (!m_display.contains(m_point))
            m_display += m_point;
    } else if (key == u'+' || key == u'-' || key == u'*' || key == u'/') {
        if (!m_pending.isNull() && !m_startNew)
            apply();
        if (m_error)
            return;
        m_accumulator = current();
        m_pending = key;
        m_startNew = true;
    } else if (key == u'=') {
        if (!m_pending.isNull())
            apply();
        m_startNew = true;
    } else if (key == u'C') {
        *this = Calculator(0, m_point);
    } else if (key == u'\b') {
        if (!m_startNew && !m_display.isEmpty())
            m_display.chop(1);
        if (m_display.isEmpty() || m_display == u"-")
            m_display = QStringLiteral("0");
    }
}
