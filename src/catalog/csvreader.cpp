#include "catalog/csvreader.h"

#include "core/cp1250.h"

#include <QStringDecoder>

namespace {

// Whether `line` holds a UTF-8 sequence for a letter a Polish text could contain (one Windows-1250 has).
// Windows-1250 text seldom forms such a sequence by chance: "DÓŁ" is valid UTF-8 too, but for a Cyrillic
// letter, which is no evidence.
bool hasUtf8Letter(QByteArrayView line)
{
    const auto *p = reinterpret_cast<const unsigned char *>(line.data());
    const qsizetype n = line.size();
    for (qsizetype i = 0; i < n; ++i) {
        const int extra = p[i] >= 0xC2 && p[i] <= 0xDF ? 1 : p[i] >= 0xE0 && p[i] <= 0xEF ? 2 : 0;
        if (!extra || i + extra >= n)
            continue;
        char32_t cp = p[i] & (extra == 1 ? 0x1F : 0x0F);
        bool valid = true;
        for (int k = 1; k <= extra; ++k) {
            if ((p[i + k] & 0xC0) != 0x80) {
                valid = false;
                break;
            }
            cp = (cp << 6) | (p[i + k] & 0x3F);
        }
        if (valid && cp >= 0xA0 && cp <= 0xFFFF && cp1250::fromUnicode(char16_t(cp)) >= 0)
            return true;
    }
    return false;
}

bool validUtf8(QByteArrayView bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(bytes); // the decoder works (and finds errors) only when converted
    return !utf8.hasError();
}

// Text is UTF-8 when the bytes are valid UTF-8 (with or without a BOM), and Windows-1250, the code page older
// Polish spreadsheets export, otherwise. A file with UTF-8 letters among bytes that are not UTF-8 is neither:
// decoding it either way would store garbage ("Ĺ»ĂłĹ‚w"), so it is refused with the lines that disagree.
QString decode(const QByteArray &bytes, QString &encoding, QString &error)
{
    const bool bom = bytes.startsWith("\xEF\xBB\xBF");
    const QByteArrayView body = QByteArrayView(bytes).sliced(bom ? 3 : 0);
    if (validUtf8(body)) {
        encoding = QStringLiteral("UTF-8");
        return QString::fromUtf8(body);
    }
    int firstInvalid = 0;
    int firstUtf8 = 0;
    int line = 1;
    for (qsizetype start = 0; start < body.size() && !(firstInvalid && firstUtf8); ++line) {
        qsizetype end = body.indexOf('\n', start);
        if (end < 0)
            end = body.size();
        const QByteArrayView text = body.sliced(start, end - start);
        if (!firstInvalid && !validUtf8(text))
            firstInvalid = line;
        if (!firstUtf8 && hasUtf8Letter(text))
            firstUtf8 = line;
        start = end + 1;
    }
    if (bom)
        error = QStringLiteral("Plik zaczyna się znacznikiem UTF-8, ale wiersz %1 nie jest zapisany w UTF-8. "
                               "Zapisz cały plik w jednym kodowaniu.")
                    .arg(firstInvalid);
    else if (firstUtf8 && firstUtf8 == firstInvalid)
        error = QStringLiteral("Wiersz %1 miesza kodowania UTF-8 i Windows-1250. Zapisz cały plik w jednym kodowaniu.")
                    .arg(firstInvalid);
    else if (firstUtf8)
        error = QStringLiteral("Plik miesza kodowania: wiersz %1 jest zapisany w UTF-8, a wiersz %2 nie "
                               "(Windows-1250?). Zapisz cały plik w jednym kodowaniu.")
                    .arg(firstUtf8)
                    .arg(firstInvalid);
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
    const QString text = decode(bytes, file.encoding, file.error);
    if (!file.error.isEmpty())
        return file;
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
