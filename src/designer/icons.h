#pragma once
// The designer's tool icons, drawn at run time so that they need no icon theme or image files.

#include <QIcon>

namespace design {

// Known names: new, open, save, preview, undo, redo, cut, copy, paste, delete, text, line, shape, picture,
// richText, qrCode, band, page, dialog, label, edit, memo, checkBox, comboBox, dateEdit, button, currEdit,
// alignLeft, alignRight, alignTop, alignBottom, alignCenterH, alignCenterV, sameWidth, sameHeight, sameSize,
// grid, snap, zoomIn, zoomOut, pageSetup, variables.
QIcon icon(const QString &name);

} // namespace design
