#include "catalog/csvimport.h"

#include "core/cp1250.h"
#include "core/money.h"
#include "data/engineerror.h"
#include "data/journal.h"
#include "data/table.h"
#include "data/textcase.h"

#include <QDate>

#include <algorithm>
#include <limits>

QDate parseImportDate(const QString &text)
{
    const QString t = text.trimmed();
    for (const char *format : {"yyyy-MM-dd", "dd.MM.yyyy", "dd-MM-yyyy", "yyyyMMdd"}) {
        const QDate d = QDate::fromString(t, QString::fromLatin1(format));
        if (d.isValid())
            return d;
    }
    return {};
}

std::optional<Money> storedAmount(const QString &text, int decimals)
{
    QString n = text.trimmed();
    n.remove(u' ').remove(QChar(0xA0));
    const QChar separator = n.contains(u',') ? u',' : u'.';
    if (decimals > 4)
        return Money::parse(n, separator);
    // Half away from zero, as the field writes any value: only the first digit dropped decides.
    qsizetype i = 0;
    bool negative = false;
    if (!n.isEmpty() && (n.front() == u'-' || n.front() == u'+')) {
        negative = n.front() == u'-';
        ++i;
    }
    __int128 units = 0;
    bool any = false, fraction = false, looked = false, up = false;
    int kept = 0;
    for (; i < n.size(); ++i) {
        const QChar c = n[i];
        if (c == separator && !fraction) {
            fraction = true;
            continue;
        }
        if (c < u'0' || c > u'9')
            return std::nullopt;
        any = true;
        const int digit = c.unicode() - u'0';
        if (!fraction || kept < decimals) {
            units = units * 10 + digit;
            if (fraction)
                ++kept;
            if (units > std::numeric_limits<std::int64_t>::max())
                return std::nullopt;
        } else if (!looked) {
            up = digit >= 5;
            looked = true;
        }
    }
    if (!any)
        return std::nullopt;
    if (up)
        ++units;
    for (; kept < 4; ++kept)
        units *= 10;
    if (units > std::numeric_limits<std::int64_t>::max())
        return std::nullopt;
    return Money::fromRaw(static_cast<std::int64_t>(negative ? -units : units));
}

namespace {

// Why a character may not go into a text field, empty when it may. Text fields hold one line of Windows-1250:
// control characters (line breaks, NUL, the bytes Windows-1250 leaves undefined, read as C1 controls) and
// characters it has no byte for are refused, named whole (an emoji is one character, not two halves).
QString refusedCharacter(const QString &field, char32_t cp)
{
    if ((cp >= 0x20 && cp < 0x7F) || (cp >= 0xA0 && cp <= 0xFFFF && cp1250::fromUnicode(char16_t(cp)) >= 0))
        return {};
    const QString hex = QStringLiteral("U+%1").arg(qulonglong(cp), 4, 16, QChar(u'0')).toUpper();
    if (cp == 0)
        return QStringLiteral("pole %1: bajt zerowy (NUL) jest niedozwolony").arg(field);
    if (cp == u'\n' || cp == u'\r')
        return QStringLiteral("pole %1: znak końca wiersza jest niedozwolony").arg(field);
    if (cp < 0x20 || cp == 0x7F)
        return QStringLiteral("pole %1: znak sterujący %2 jest niedozwolony").arg(field, hex);
    if (cp >= 0x80 && cp <= 0x9F)
        return QStringLiteral(
                   "pole %1: znak sterujący %2 (bajt 0x%3 nie oznacza znaku w Windows-1250) jest niedozwolony")
            .arg(field, hex)
            .arg(qulonglong(cp), 2, 16, QChar(u'0'));
    return QStringLiteral("pole %1: znak \"%2\" (%3) nie może być zapisany").arg(field, QString::fromUcs4(&cp, 1), hex);
}

QString checkText(const QString &field, const QString &value)
{
    for (qsizetype i = 0; i < value.size(); ++i) {
        char32_t cp = value[i].unicode();
        if (value[i].isHighSurrogate() && i + 1 < value.size() && value[i + 1].isLowSurrogate()) {
            cp = QChar::surrogateToUcs4(value[i], value[i + 1]);
            ++i;
        }
        if (const QString why = refusedCharacter(field, cp); !why.isEmpty())
            return why;
    }
    return {};
}

} // namespace

QString CsvImport::checkValue(const data::Table &table, const QString &field, const QString &value)
{
    const char type = table.fieldType(field);
    const int width = table.fieldWidth(field);
    const int decimals = table.fieldDecimals(field);
    const QString t = value.trimmed();
    if (type == 'C' || type == 'M') {
        // A memo may hold several lines; one line of text is all a text field holds.
        const QString why = checkText(field, type == 'M' ? QString(value).remove(u'\n').remove(u'\r') : value);
        if (!why.isEmpty())
            return why;
    }
    switch (type) {
    case 'C':
        if (value.size() > width && t.size() > width)
            return QStringLiteral("pole %1: tekst ma %2 znaków, mieści się %3").arg(field).arg(t.size()).arg(width);
        return {};
    case 'N':
    case 'F': {
        if (t.isEmpty())
            return {};
        const auto m = storedAmount(t, decimals);
        if (!m)
            return QStringLiteral("pole %1: \"%2\" nie jest liczbą").arg(field, t);
        const qsizetype length = m->toString(std::min(decimals, 4)).size() + std::max(0, decimals - 4);
        if (length > width)
            return QStringLiteral("pole %1: liczba %2 nie mieści się w polu").arg(field, t);
        return {};
    }
    case 'D':
        if (!t.isEmpty() && !parseImportDate(t).isValid())
            return QStringLiteral("pole %1: \"%2\" nie jest datą").arg(field, t);
        return {};
    case 'L': {
        static const QStringList words{u"T"_qs, u"F"_qs, u"Y"_qs, u"N"_qs, u"1"_qs, u"0"_qs, u"TAK"_qs, u"NIE"_qs,
                                       u".T."_qs, u".F."_qs, u""_qs};
        if (!words.contains(t.toUpper()))
            return QStringLiteral("pole %1: \"%2\" nie jest wartością logiczną (T/N)").arg(field, t);
        return {};
    }
    default:
        return {};
    }
}

ImportResult CsvImport::run(const QByteArray &fileBytes)
{
    ImportResult result;
    const CsvFile file = readCsv(fileBytes);
    if (!file.error.isEmpty()) {
        result.errors.append({1, file.error});
        return result;
    }
    // Columns name fields in any order and letter case.
    QStringList fields;
    for (const QString &h : file.header) {
        const QString name = h.trimmed().toUpper();
        if (m_table.fieldNum(name) == 0)
            result.errors.append({1, QStringLiteral("nieznana kolumna \"%1\"").arg(h)});
        else if (fields.contains(name))
            result.errors.append({1, QStringLiteral("kolumna \"%1\" powtarza się").arg(h)});
        fields << name;
    }
    if (!result.errors.isEmpty())
        return result;

    // From here on no other process writes the table: the keys read below are still true when the rows are
    // written, and the rows are written as one change, whole or not at all.
    data::Change change(m_description, {&m_table});

    // The keys the table already holds, among its live records.
    const bool keyed = !m_key.isEmpty() && fields.contains(m_key);
    QHash<QString, QList<std::uint32_t>> existing;
    if (keyed) {
        for (m_table.first(); !m_table.eof(); m_table.next()) {
            const QString key = data::polishUpper(m_table.field(m_key).asString().trimmed());
            if (!key.isEmpty())
                existing[key] << m_table.recNo();
        }
    }

    struct Row {
        int line;
        QHash<QString, QString> values;
        std::uint32_t recno = 0; // the record a row updates
    };
    QList<Row> rows;
    QHash<QString, int> firstLine;     // key -> the line it first appears on
    QHash<QString, int> repeatedFirst; // key -> the line whose repeat was already named
    for (const CsvRecord &r : file.records) {
        Row row{r.line, {}};
        if (r.fields.size() > fields.size()) {
            result.errors.append({r.line, QStringLiteral("więcej wartości (%1) niż kolumn (%2)")
                                              .arg(r.fields.size())
                                              .arg(fields.size())});
            continue;
        }
        for (int i = 0; i < fields.size(); ++i)
            row.values.insert(fields[i], r.fields.value(i));
        if (keyed) {
            const QString key = data::polishUpper(row.values.value(m_key).trimmed());
            if (!key.isEmpty()) {
                if (const auto first = firstLine.constFind(key); first != firstLine.cend()) {
                    result.errors.append({r.line, QStringLiteral("%1 \"%2\" powtarza się w pliku (także wiersz %3)")
                                                      .arg(m_key, key)
                                                      .arg(*first)});
                    if (!repeatedFirst.contains(key)) {
                        repeatedFirst.insert(key, r.line);
                        result.errors.append({*first, QStringLiteral("%1 \"%2\" powtarza się w pliku (także wiersz %3)")
                                                          .arg(m_key, key)
                                                          .arg(r.line)});
                    }
                } else {
                    firstLine.insert(key, r.line);
                }
                const auto known = existing.constFind(key);
                if (known != existing.cend() && !m_update)
                    result.errors.append(
                        {r.line, QStringLiteral("%1 \"%2\" już jest w kartotece; aby zaktualizować tamten rekord, "
                                                "importuj z opcją --update")
                                     .arg(m_key, key)});
                else if (known != existing.cend() && known->size() > 1)
                    result.errors.append({r.line, QStringLiteral("%1 \"%2\" ma w kartotece %3 rekordy; nie wiadomo, "
                                                                 "który zaktualizować")
                                                      .arg(m_key, key)
                                                      .arg(known->size())});
                else if (known != existing.cend())
                    row.recno = known->first();
            }
        }
        QStringList warnings;
        if (m_hook) {
            const QString error = m_hook(row.values, warnings, row.recno != 0);
            if (!error.isEmpty()) {
                result.errors.append({r.line, error});
                continue;
            }
        }
        QStringList problems;
        for (auto it = row.values.cbegin(); it != row.values.cend(); ++it)
            if (const QString p = checkValue(m_table, it.key(), it.value()); !p.isEmpty())
                problems << p;
        problems.sort();
        for (const QString &p : problems)
            result.errors.append({r.line, p});
        for (const QString &w : warnings)
            result.warnings.append({r.line, w});
        rows.append(row);
    }
    if (!result.errors.isEmpty()) {
        std::stable_sort(result.errors.begin(), result.errors.end(),
                         [](const ImportIssue &a, const ImportIssue &b) { return a.line < b.line; });
        result.warnings.clear();
        return result;
    }

    for (const Row &row : rows) {
        if (row.recno) {
            m_table.goTo(row.recno);
            m_table.edit();
        } else {
            m_table.append();
        }
        for (auto it = row.values.cbegin(); it != row.values.cend(); ++it) {
            data::Field f = m_table.field(it.key());
            const QString t = it.value().trimmed();
            if (t.isEmpty() && f.type() != 'C') {
                if (row.recno) // an empty cell empties what the record held
                    f.clear();
                continue;
            }
            switch (f.type()) {
            case 'D':
                f.setDate(parseImportDate(t));
                break;
            case 'N':
            case 'F':
                f.setMoney(*storedAmount(t, f.decimals()));
                break;
            case 'L':
                f.setBool(QStringList{u"T"_qs, u"Y"_qs, u"1"_qs, u"TAK"_qs, u".T."_qs}.contains(t.toUpper()));
                break;
            case 'M':
                f.setBytes(*cp1250::encode(it.value()));
                break;
            default:
                f.setString(it.value().trimmed());
            }
        }
        m_table.post();
        ++(row.recno ? result.updated : result.imported);
    }
    change.commit();
    return result;
}
