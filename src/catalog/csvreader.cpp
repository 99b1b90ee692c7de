#include "catalog/csvreader.h"

#include "core/cp1250.h"

#include <QStringDecoder>

namespace {

// Text is UTF-8 when it says so with a BOM or decodes as UTF-8 without error; otherwise Windows-1250,
// the code page older Polish spreadsheets export.
QString decode(const QByteArray &bytes, QString &encoding)
{
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        encoding = QStringLiteral("UTF-8");
        return QString::fromUtf8(bytes.mid(3));
    }
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (!utf8.hasError()) {
        encoding = QStringLiteral("UTF-8");
        return text;
    }
    encoding = QStringLiteral("Windows-1250");
    return cp1250::decode(bytes);
}

QChar detectSeparator(const QString &text)
{
    int semicolons = 0;
    int commas = 0;
    bool quoted = false;
    for (QChar c : text) {
        if (c == u'"')
            quoted = !quoted;
        else if (!quoted && (c == u'\n' || c == u'\r'))
            break;
        else if (!quoted && c == u';')
            ++semicolons;
        else if (!quoted && c == u',')
            ++commas;
    }
    return semicolons >= commas && semicolons > 0 ? QChar(u';') : (commas > 0 ? QChar(u',') : QChar(u';'));
}

} // namespace

CsvFile readCsv(const QByteArray &bytes)
{
    CsvFile file;
    const QString text = decode(bytes, file.encoding);
    file.separator = detectSeparator(text);

    QList<CsvRecord> rows;
    CsvRecord current{1, {}};
    QString field;
    bool quoted = false;
    bool fieldStarted = false; // something was read into the current record
    int line = 1;
    const qsizetype n = text.size();
    auto endField = [&] {
        current.fields << field;
        field.clear();
    };
    auto endRecord = [&] {
        endField();
        const bool blank = current.fields.size() == 1 && current.fields.first().isEmpty() && !fieldStarted;
        if (!blank)
            rows << current;
        current = CsvRecord{line, {}};
        fieldStarted = false;
    };
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (quoted) {
            if (c == u'"') {
                if (i + 1 < n && text.at(i + 1) == u'"') {
                    field += u'"';
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                if (c == u'\n')
                    ++line;
                field += c;
            }
            continue;
        }
        if (c == u'"') {
            quoted = true;
            fieldStarted = true;
        } else if (c == file.separator) {
            endField();
            fieldStarted = true;
        } else if (c == u'\r' || c == u'\n') {
            if (c == u'\r' && i + 1 < n && text.at(i + 1) == u'\n')
                ++i;
            ++line;
            endRecord();
        } else {
            field += c;
            fieldStarted = true;
        }
    }
    if (quoted) {
        file.error = QStringLiteral("Niezamknięty cudzysłów w wierszu %1.").arg(current.line);
        return file;
    }
    if (fieldStarted || !field.isEmpty())
        endRecord();
    if (rows.isEmpty()) {
        file.error = QStringLiteral("Plik jest pusty.");
        return file;
    }
    file.header = rows.takeFirst().fields;
    for (QString &h : file.header)
        h = h.trimmed();
    file.records = rows;
    return file;
}
