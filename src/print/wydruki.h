#pragma once
// The print type list "wydruki.txt": name, description and template file of each print type.

#include <QList>
#include <QString>

struct PrintType {
    QString name;        // field 1, shown in "Rodzaj wydruku"
    QString description; // field 2
    QString file;        // field 3 as written
    // The template's file name without any folder; templates always come from the data directory.
    QString fileName() const;
};

// One line: fields separated by "|", a run of several "|" acting as one, spaces kept.
PrintType parsePrintTypeLine(const QString &line);
// The lines of a Windows-1250 file in order; a missing or unreadable file gives an empty list.
QList<PrintType> readPrintList(const QString &path);
// The entry to select for a stored index: the index itself when below the count (a negative one
// selects nothing), otherwise the first entry (none in an empty list).
int printListSelection(int stored, int count);
