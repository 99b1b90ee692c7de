#pragma once
// A number edit with a calculator button: shows a value with fixed decimals and takes digits, one
// decimal point (either key gives the locale's) and a sign.

#include <QLineEdit>

#include <optional>

class NumberEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit NumberEdit(int decimals, QWidget *parent = nullptr);

    int decimals() const { return m_decimals; }
    // The value with the edit's decimals and the locale's separator; none shows an empty edit. The edit
    // is then unmodified.
    void showValue(std::optional<double> value);
    // Opens the calculator on the value shown; a result it hands back is typed into the edit.
    void openCalculator();

signals:
    // The calculator's result was put into the edit.
    void calculated();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    int m_decimals;
};
