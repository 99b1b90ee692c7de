#pragma once
// The print type list "wydruki.txt": name, description and template file of each print type.

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

class Prompt;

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
// The same file's lines as written (empty lines left out), for the configuration's list, which writes
// them back unchanged.
QStringList readPrintListLines(const QString &path);
// Replaces the file with `lines`, one a line, in Windows-1250. The new file is written beside the old one
// and renamed over it, so a failure leaves the old list whole. False with a Polish reason in `error`.
bool writePrintList(const QString &path, const QStringList &lines, QString *error = nullptr);

// A new entry of the list: the name and the description as typed, each followed by " |", then the file
// name of `file` without its folder.
QString printTypeLine(const QString &name, const QString &description, const QString &file);
// The add dialog's "Dodaj": the new entry, or nullopt once the user has been told what is wrong. A name
// of blanks is incomplete data; a "|" in a field would move the fields after it, and a character
// Windows-1250 cannot hold could not be written to the file.
std::optional<QString> newPrintTypeLine(Prompt &prompt, const QString &name, const QString &description,
                                        const QString &file);
// The entry to select for a stored index: the index itself when below the count (a negative one
// selects nothing), otherwise the first entry (none in an empty list).
int printListSelection(int stored, int count);
