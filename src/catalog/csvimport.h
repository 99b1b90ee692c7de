#pragma once
// Importing a catalogue from a CSV file: every row is checked first, and only when all are good are
// they added, so a file with one bad row imports nothing.

#include "catalog/csvreader.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QString>
#include <functional>

namespace data {
class Table;
}

struct ImportIssue {
    int line = 0; // line in the file, 1 = header
    QString message;
};

struct ImportResult {
    int imported = 0;
    QList<ImportIssue> errors;   // any error: nothing was imported
    QList<ImportIssue> warnings; // rows imported with a remark
};

class CsvImport {
public:
    // The values of one row by upper-case field name; a hook may change them (defaults, upper case,
    // derived prices) and add warnings, or report a row error by returning its text.
    using RowHook = std::function<QString(QHash<QString, QString> &values, QStringList &warnings)>;

    explicit CsvImport(data::Table &table) : m_table(table) {}

    void setRowHook(RowHook hook) { m_hook = std::move(hook); }
    // Runs after each appended record has its values and before it is posted (price coupling works on
    // the written fields, so derived values are written here).
    void setBeforePost(std::function<void(data::Table &, const QHash<QString, QString> &)> f)
    {
        m_beforePost = std::move(f);
    }

    // The table must be open. Reads the whole file, checks every row, then appends them all.
    ImportResult run(const QByteArray &fileBytes);

    // The check one value gets before it may be written into a field of the table; empty when it fits.
    static QString checkValue(const data::Table &table, const QString &field, const QString &value);

private:
    data::Table &m_table;
    RowHook m_hook;
    std::function<void(data::Table &, const QHash<QString, QString> &)> m_beforePost;
};

// Dates as users type them in spreadsheets: yyyy-MM-dd, dd.MM.yyyy, dd-MM-yyyy or yyyyMMdd.
QDate parseImportDate(const QString &text);
