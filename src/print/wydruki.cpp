/*
 * Reads, writes and builds the list of print types, kept as Windows-1250 text lines whose fields
 * are separated by "|". Reading splits the file into non-empty lines, decodes them and parses each
 * one into a PrintType. Writing encodes the lines back and replaces the file through QSaveFile.
 * newPrintTypeLine checks a new entry against what the format and the encoding can carry before
 * printTypeLine builds it.
 */
#include "print/wydruki.h"

#include "core/cp1250.h"
#include "core/prompt.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

QString PrintType::fileName() const
{
    QString f = file;
    // Backslashes become slashes so QFileInfo finds the folder on any platform: "wzory\faktura"
    // gives "faktura".
    f.replace(u'\\', u'/');
    return QFileInfo(f).fileName();
}

PrintType parsePrintTypeLine(const QString &line)
{
    QStringList fields;
    // Empty parts are dropped, so "a||b" gives two fields; missing fields come out empty through
    // QStringList::value.
    for (const QString &part : line.split(u'|'))
        if (!part.isEmpty())
            fields << part;
    return {fields.value(0), fields.value(1), fields.value(2)};
}

QStringList readPrintListLines(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = f.readAll();
    QStringList lines;
    for (QByteArray line : bytes.split('\n')) {
        // A trailing CR is removed, so files with CR LF and with LF line endings read the same.
        if (line.endsWith('\r'))
            line.chop(1);
        if (line.isEmpty())
            continue;
        lines << cp1250::decode(std::string_view(line.constData(), size_t(line.size())));
    }
    return lines;
}

QList<PrintType> readPrintList(const QString &path)
{
    QList<PrintType> list;
    for (const QString &line : readPrintListLines(path))
        list << parsePrintTypeLine(line);
    return list;
}

bool writePrintList(const QString &path, const QStringList &lines, QString *error)
{
    const auto fail = [&](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    QByteArray bytes;
    for (const QString &line : lines) {
        // A line break inside an entry would split it into two entries.
        QString text = line;
        // CR and LF become blanks rather than being dropped, so words on either side stay apart.
        text.replace(u'\r', u' ').replace(u'\n', u' ');
        const auto encoded = cp1250::encode(text);
        if (!encoded)
            return fail(QStringLiteral("Wpis \"%1\" zawiera znak, którego nie można zapisać w pliku.").arg(text));
        bytes += *encoded + "\r\n";
    }
    QSaveFile file(path);
    // A failed open, a short write or a failed commit each returns the file's error text;
    // QSaveFile keeps the old file until the commit succeeds.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        return fail(file.errorString());
    return true;
}

QString printTypeLine(const QString &name, const QString &description, const QString &file)
{
    // Example: name "Faktura", description "VAT" and file "wzory\faktura" give "Faktura |VAT
    // |faktura"; when read back, the first two fields keep their trailing blank.
    return name + QLatin1String(" |") + description + QLatin1String(" |") + PrintType{{}, {}, file}.fileName();
}

std::optional<QString> newPrintTypeLine(Prompt &prompt, const QString &name, const QString &description,
                                        const QString &file)
{
    if (name.trimmed().isEmpty()) {
        prompt.warning(QStringLiteral("Proszę uzupełnić dane..."), QStringLiteral("Dane niekompletne"));
        return std::nullopt;
    }
    const QString fileName = PrintType{{}, {}, file}.fileName();
    for (const QString &field : {name, description, fileName}) {
        if (field.contains(u'|')) {
            prompt.warning(QStringLiteral("Nazwa, opis i nazwa pliku wydruku nie mogą zawierać znaku \"|\"."));
            return std::nullopt;
        }
        // Each character is tried on its own so the warning can name the first one that cannot be
        // encoded.
        for (const char32_t c : field.toUcs4()) {
            const QString character = QString::fromUcs4(&c, 1);
            if (!cp1250::canEncode(character)) {
                prompt.warning(QStringLiteral("Znaku \"%1\" nie można zapisać w liście wydruków.").arg(character));
                return std::nullopt;
            }
        }
    }
    return printTypeLine(name, description, file);
}

int printListSelection(int stored, int count)
{
    // Examples: stored 3 with 5 entries gives 3, stored -1 gives -1, stored 7 with 5 entries gives
    // 0, and stored 0 with no entries gives -1.
    if (stored < count)
        return stored < 0 ? -1 : stored;
    return count > 0 ? 0 : -1;
}
