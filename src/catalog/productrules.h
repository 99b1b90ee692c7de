#pragma once
// The product catalogue's rules: net and gross prices kept in step by the product's rate, and the
// defaults of a new product.

#include "core/money.h"

#include <QString>

namespace data {
class Table;
}
class Document;
class Settings;

namespace products {

// The other price at `rate` percent, with four decimals (ties to even, exact). The catalogue reads a rate
// as the line rates are read (Document::rateOf: a word such as zw, empty or negative is 0 %); a picked
// line keeps a negative rate, and -100, which would divide by zero, counts as 0 %.
Money grossFromNet(Money net, int rate);
Money netFromGross(Money gross, int rate);

// The rate as a number, as the catalogue reads it (Document::rateOf).
int rateOf(const QString &stawka);
// Rates the catalogue knows: none (empty), a whole number of percent from 0 to 100, or one of the words zw,
// np and oo (any letter case). Anything else ("abc", "23%", "-5") would silently count as 0 %.
bool isKnownRate(const QString &stawka);

// Writes the current product's other price from the one named (CENAN or CENABR, as the field keeps it),
// by the product's rate.
void derivePrice(data::Table &tbTowary, bool fromNet);

} // namespace products

// The main window's handlers of tbTowary: a new record takes its SWW from the setting "fPKWIU"
// (tbTowaryAfterInsert), and writing CENAN or CENABR writes the other price (tbTowaryCENAChange), under
// the document's WTrakcieObliczen guard shared with the line prices. Attach once per table handle.
void attachProductHandlers(data::Table &tbTowary, Document &document, Settings &settings);
