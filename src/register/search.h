#pragma once
// Finding a record by a piece of text in any of a few fields, walking a table in its order over what
// its filter lets through, without wrapping around. Knows only the table and the field names.

#include <QString>
#include <QStringList>

#include <cstdint>

class QLocale;

namespace data {
class Field;
class Table;
} // namespace data

class RegisterSearch {
public:
    // `fields` as the window is given them: "NUMER,DATAF,DATAS,KONTRAH,WARTOSC".
    RegisterSearch(data::Table &table, const QString &fields);

    data::Table &SearchTable() const { return m_table; }
    const QStringList &FieldList() const { return m_fields; }
    // Record number of the last hit; -1 until the first, and never reset afterwards.
    std::int64_t LastHit() const { return m_lastHit; }

    // Searches from the first visible record, or from the one after the current. On a hit the table
    // stands on it; otherwise it is back where the search started. An empty text matches nothing.
    bool SearchFirst(const QString &text);
    bool SearchNext(const QString &text);
    // Whether any field's text contains `text`, both upper-cased by the locale's rules.
    bool RecordMatches(const QString &text) const;

    // A field's text as the search compares it: dates yyyy-MM-dd, numbers with up to fifteen
    // significant digits, the locale's decimal separator and no trailing zeros, text as stored.
    static QString fieldText(const data::Field &field, const QLocale &locale);

private:
    bool search(const QString &text, bool fromFirst);

    data::Table &m_table;
    QStringList m_fields;
    std::int64_t m_lastHit = -1;
};
