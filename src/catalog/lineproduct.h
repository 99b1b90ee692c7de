#pragma once
// What the line dialog does with the product catalogue, without a window: a picked product copied into
// the document's current line, and the catalogue check of a typed name when the line is saved.

#include <QString>

namespace data {
class Table;
}
class Document;
class Prompt;
class Settings;

class LineProduct {
public:
    // The texts of the dialog's four edits and the value of its gross price edit.
    struct Typed {
        QString nazwa, sww, jm, stawka;
        double cenaBrutto = 0;
    };

    LineProduct(Document &document, data::Table &tbTowary, Settings &settings, Prompt &prompt);

    // The current product into the current line: name, code and unit without trailing blanks, the rate
    // in lower case, and the prices from the product's gross price in the document's mode ("ObliczeniaBrutto").
    // The catalogue's net price is never read. A catalogue standing past its last product (a list closed
    // with OK after a search that found nothing) has no product to give: the line is left as it is and
    // false returned.
    bool copyToLine();

    // Seeks the upper-cased name on the NAZWA tag with soft seek and exact comparison switched off
    // (engine-wide, left so), so a name counts as known when a product's name begins with it. An unknown
    // name is offered for the catalogue; true when it was added. A name longer than the catalogue's
    // field is sought and kept as its first characters, and the question says so. Text the catalogue
    // cannot hold is refused with the field's label before anything is asked. An engine error while
    // adding leaves the catalogue as it was and is passed on. A read-only catalogue is offered nothing.
    bool checkCatalogue(const Typed &typed);

    // The line's rate as the pick reads it: trimmed whole number, 0 when it is none, negative kept.
    static int pickRate(QStringView stawka);

private:
    Document &m_document;
    data::Table &m_towary;
    Settings &m_settings;
    Prompt &m_prompt;
};
