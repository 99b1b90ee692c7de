#pragma once
// The structure dictionary PLIKI: its readable source (dist/pliki.txt) and the table written from it.

#include <QString>
#include <vector>

namespace data {

struct DictionaryRow {
    QString table; // TABELA, in capitals
    QString field; // POLE
    char type = 'C';
    int width = 0;
    int decimals = 0;
};

// Reads the text form: one row per field, "TABELA POLE TYP LEN DEC", "#" starts a comment.
// Throws EngineError naming the line when a row cannot be read.
std::vector<DictionaryRow> readDictionarySource(const QString &path);

// Writes PLIKI.dbf at `path` (replacing an existing one) with the rows in order.
void writeDictionary(const QString &path, const std::vector<DictionaryRow> &rows);

} // namespace data
