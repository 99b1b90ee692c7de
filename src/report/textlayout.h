#pragma once
// Text measured once, at a fixed high resolution without hinting, so that line breaks and positions are
// the same on screen, on paper and in PDF.

#include "report/model.h"

#include <QFont>
#include <QStringList>

namespace report {

// The Qt font for a template font; Arial, Times New Roman and Courier New map to their Liberation twins.
QFont toQFont(const Font &font);
void installFontSubstitutions();

// Measurements in millimetres.
double textWidth(const Font &font, const QString &text);
double lineHeight(const Font &font);
double ascent(const Font &font);

// Lines of `text` within `width` mm: breaks at blanks, a word wider than a line is cut by characters;
// line breaks in the text are kept. Without wrapping only the text's own breaks count.
QStringList wrapText(const QString &text, const Font &font, double width, bool wordWrap);

} // namespace report
