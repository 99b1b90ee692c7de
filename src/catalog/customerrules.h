#pragma once
// Rules a customer record follows however it is entered: typed in the customer dialog or imported.

#include "catalog/csvimport.h"

#include <QString>
#include <QUrl>

class Settings;

// The place a new customer gets: setting "fKontrahMiejsc" of the main window's section, empty when absent.
QString newCustomerPlace(const Settings &settings);

// The customer dialog's e-mail button opens this link. The stored text is only ever one mailto: address,
// percent-encoded, so no text can make the desktop run a command, open a file or follow another kind of
// link. Blank text gives an invalid link: nothing to open.
QUrl mailtoUrl(const QString &email);

// A row of an imported customer file: SKROT upper-cased by the engine's UPPER rule, an empty or missing
// KODMIEJSC of a new customer given `place`, and a NIP that fails CheckNIP kept with a warning.
CsvImport::RowHook customerImportHook(const QString &place);

// Imports a customer file into the open customer table by the rules above: all rows or none. A short name
// (SKROT) that repeats in the file, or that a customer already has, makes the row bad; with `update` a row
// whose short name a customer has changes that customer instead. `fileName` names the change for the journal.
ImportResult importCustomers(data::Table &kontrah, const Settings &settings, const QByteArray &fileBytes,
                             bool update = false, const QString &fileName = {});
