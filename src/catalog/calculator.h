#pragma once
// The pocket calculator behind a number edit's button: keys in, the display out, no widget.

#include <QChar>
#include <QString>

#include <optional>

class Calculator {
public:
    // Starts showing `value` with the locale's decimal point.
    explicit Calculator(double value = 0, QChar decimalPoint = u',');

    // Digits, the decimal point ("." or ","), + - * /, "=", 'C' (clear) and backspace ('\b').
    void press(QChar key);
    const QString &display() const { return m_display; }
    // The value shown; none after a division by zero.
    std::optional<double> value() const;

private:
    void apply();
    double current() const;

    QChar m_point;
    QString m_display;
    double m_accumulator = 0;
    QChar m_pending; // the operation waiting for its second number
    bool m_startNew = true;
    bool m_error = false;
};
