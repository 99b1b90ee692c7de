#pragma once
// Importing a price list into the product catalogue: the generic all-or-nothing CSV import with the
// catalogue's own rules for each row.

#include "catalog/csvimport.h"

class Settings;

// The header names TOWARY fields. A row needs a name and a rate the catalogue knows (see
// products::isKnownRate); an empty SWW takes the setting "fPKWIU" as a new product does; a row that gives
// only one of CENABR and CENAN gets the other by the product's rate, one that gives both keeps both. A price
// given in the file is rounded once, to the field's decimals; a derived one takes the catalogue's
// four-decimal step first. `tbTowary` must be open; `fileName` names the change for the journal.
ImportResult importProducts(data::Table &tbTowary, const Settings &settings, const QByteArray &fileBytes,
                            const QString &fileName = {});
