#pragma once
// Importing a catalogue from a CSV file: every row is checked first, derived values included, and only
// when all are good are they written, under one change of the data (see data::Change), so a file with one
// bad row, or a process stopped halfway, imports nothing.

#include "catalog/csvreader.h"
#include "core/money.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QString>
#include <functional>
#include <optional>

namespace data {
class Table;
}

struct ImportIssue {
    int line = 0; // line in the file, 1 = header
    QString message;
};

struct ImportResult {
    int imported = 0;            // records added
    int updated = 0;             // existing records changed (see CsvImport::setKey)
    QList<ImportIssue> errors;   // any error: nothing was imported
    QList<ImportIssue> warnings; // rows imported with a remark
};

class CsvImport {
public:
    // The values of one row by upper-case field name; a hook may change them (defaults, upper case,
    // derived prices) and add warnings, or report a row error by returning its text. `updating` tells a row
    // that changes an existing record (see setKey) from one that adds a record.
    using RowHook = std::function<QString(QHash<QString, QString> &values, QStringList &warnings, bool updating)>;

    explicit CsvImport(data::Table &table, QString description) : m_table(table), m_description(std::move(description))
    {
    }

    void setRowHook(RowHook hook) { m_hook = std::move(hook); }
    // Rows are told apart by `field` (trimmed, compared upper-case by the engine's rule). A value that
    // repeats within the file makes both rows bad; one that a record of the table already has makes the row
    // bad too, unless `update` is set: the row then changes that record instead of adding one.
    void setKey(const QString &field, bool update)
    {
        m_key = field;
        m_update = update;
    }

    // The table must be open. Reads the whole file, checks every row, then writes them all; the directory's
    // writer lock is held from the first look at the table's records to the last write (see data::Change).
    ImportResult run(const QByteArray &fileBytes);

    // The check one value gets before it may be written into a field of the table; empty when it fits.
    static QString checkValue(const data::Table &table, const QString &field, const QString &value);

private:
    data::Table &m_table;
    QString m_description;
    RowHook m_hook;
    QString m_key;
    bool m_update = false;
};

// Dates as users type them in spreadsheets: yyyy-MM-dd, dd.MM.yyyy, dd-MM-yyyy or yyyyMMdd.
QDate parseImportDate(const QString &text);

// A number as typed in a spreadsheet ("1 234,5", "0.12495") as a field with `decimals` places stores it:
// rounded once, half away from zero, from the text itself. Empty when the text is not a number or the value
// is beyond an amount's range.
std::optional<Money> storedAmount(const QString &text, int decimals);
