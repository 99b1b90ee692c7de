#include "app/widgets/style.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QStyleOption>

NorvataStyle::NorvataStyle() = default; // over the platform's own style

int NorvataStyle::styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                            QStyleHintReturn *returnData) const
{
    switch (hint) {
    case SH_DialogButtonLayout:
        return QDialogButtonBox::WinLayout; // OK or Yes first, Cancel last, as the program's own dialogs
    case SH_UnderlineShortcut:
        return 1; // the Alt letters are always shown
    default:
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
}

namespace {

// Styles draw the focus (a frame, a highlighted outline) only after the focus was moved by the keyboard;
// someone working by keyboard alone must see where the focus is from the first moment, also after a
// click or a dialog. The option is the caller's own copy for this one drawing: it is marked for the
// length of the call and given back unchanged.
class ShowFocus {
public:
    explicit ShowFocus(const QStyleOption *option) : m_option(const_cast<QStyleOption *>(option))
    {
        if (m_option && (m_option->state & QStyle::State_HasFocus)) {
            m_saved = m_option->state;
            m_option->state |= QStyle::State_KeyboardFocusChange;
        } else {
            m_option = nullptr;
        }
    }
    ~ShowFocus()
    {
        if (m_option)
            m_option->state = m_saved;
    }
    ShowFocus(const ShowFocus &) = delete;
    ShowFocus &operator=(const ShowFocus &) = delete;

private:
    QStyleOption *m_option;
    QStyle::State m_saved;
};

} // namespace

void NorvataStyle::drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                                 const QWidget *widget) const
{
    const ShowFocus shown(option);
    QProxyStyle::drawPrimitive(element, option, painter, widget);
}

void NorvataStyle::drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                               const QWidget *widget) const
{
    const ShowFocus shown(option);
    QProxyStyle::drawControl(element, option, painter, widget);
}

void NorvataStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex *option, QPainter *painter,
                                      const QWidget *widget) const
{
    const ShowFocus shown(option);
    QProxyStyle::drawComplexControl(control, option, painter, widget);
}

void installNorvataStyle()
{
    QApplication::setStyle(new NorvataStyle);
}
