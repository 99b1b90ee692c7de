/*
 * Helpers shared by the engine: one finds the "]" that closes a nested "[" while skipping quoted
 * text, and two read or write a whole file. A failed read throws FormatError; a failed write
 * returns false and fills `error`.
 */
#include "report/error.h"

#include <QFile>
#include <QSaveFile>

namespace report {

qsizetype closingBracket(const QString &text, qsizetype open)
{
    int depth = 0;
    bool inString = false;
    for (qsizetype j = open; j < text.size(); ++j) {
        const QChar c = text[j];
        // A quote switches text mode on or off, so brackets inside '…' are not counted. A doubled
        // quote switches it twice and leaves the mode as it was.
        if (c == u'\'')
            inString = !inString;
        if (inString)
            continue;
        if (c == u'[')
            ++depth;
        else if (c == u']' && --depth == 0)
            return j;
    }
    return -1;
}

QByteArray readWholeFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw FormatError(QStringLiteral("Nie można odczytać pliku %1").arg(path));
    return f.readAll();
}

bool writeWholeFile(const QString &path, const QByteArray &bytes, QString *error)
{
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) < 0 || !f.commit()) {
        if (error)
            *error = f.errorString();
        return false;
    }
    return true;
}

} // namespace report
