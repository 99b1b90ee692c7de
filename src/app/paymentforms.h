#pragma once
// The payment forms list as one settings line: entries joined by ";", quoted where needed.

#include <QStringList>

// Entries with a blank, a control character, a double quote or ";" are quoted, inner quotes doubled;
// a list of one empty entry is written as "".
QString writePaymentForms(const QStringList &entries);
// Splits at ";" and, outside quotes, at runs of blanks and control characters; a ";" at the very end
// adds an empty entry.
QStringList readPaymentForms(const QString &text);

inline const char16_t *defaultPaymentForms() { return u"Gotówka;Przelew;\"Karta płatnicza\";Pobranie;Kompensata"; }
