#pragma once
// The line grid's designed columns and its quantity format, shared by the window and its layout file.

#include "config/columnlayout.h"

class Settings;

// NAZWA, ILOSC, JM, STAWKA, CENABR, CENAN, SWW, WARTBRUTTO, WARTVAT, WARTNETTO with their titles and widths.
QList<ColumnSpec> defaultLineColumns();
// Decimal places shown for quantities: setting "IloscFormat", default 2, kept within the 0 to 4 places a
// quantity carries.
int quantityDecimals(const Settings &settings);
