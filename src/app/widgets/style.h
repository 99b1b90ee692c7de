#pragma once
// The program's widget style: the platform's look, with the focused control always framed and dialog
// buttons in one order everywhere (the accepting button before "Anuluj").

#include <QProxyStyle>

class NorvataStyle : public QProxyStyle {
    Q_OBJECT
public:
    NorvataStyle();

    int styleHint(StyleHint hint, const QStyleOption *option = nullptr, const QWidget *widget = nullptr,
                  QStyleHintReturn *returnData = nullptr) const override;
    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget = nullptr) const override;
    void drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                     const QWidget *widget = nullptr) const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex *option, QPainter *painter,
                            const QWidget *widget = nullptr) const override;
};

// Installs the style for the whole application.
void installNorvataStyle();
