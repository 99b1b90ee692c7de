#pragma once
// A scratch data directory holding the shipped structure dictionary, as a fresh installation has.

#include <QString>

// Copies the program directory's PLIKI.dbf into `dir`; false when it is missing.
bool installDictionary(const QString &dir);
