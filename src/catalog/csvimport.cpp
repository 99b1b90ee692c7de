#include "catalog/csvimport.h"

#include "core/cp1250.h"
#include "core/money.h"
#include "data/engineerror.h"
#include "data/table.h"

#include <QDate>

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

QString CsvImport::checkValue(const data::Table &table, const QString &field, const QString &value)
{
    const char type = table.fieldType(field);
    const int width = table.fieldWidth(field);
    const int decimals = table.fieldDecimals(field);
    QChar bad;
    if (!cp1250::canEncode(value, &bad))
        return QStringLiteral("pole %1: znak \"%2\" (U+%3) nie może być zapisany")
            .arg(field, QString(bad))
            .arg(bad.unicode(), 4, 16, QChar(u'0'));
    const QString t = value.trimmed();
    switch (type) {
    case 'C':
        if (value.size() > width && t.size() > width)
            return QStringLiteral("pole %1: tekst ma %2 znaków, mieści się %3").arg(field).arg(t.size()).arg(width);
        return {};
    case 'N':
    case 'F': {
        if (t.isEmpty())
            return {};
        QString n = t;
        n.remove(u' ').remove(QChar(0xA0));
        const auto m = Money::parse(n, n.contains(u',') ? u',' : u'.');
        if (!m)
            return QStringLiteral("pole %1: \"%2\" nie jest liczbą").arg(field, t);
        const QString stored = m->toString(std::min(decimals, 4));
        if (stored.size() > width)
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

    struct Row {
        int line;
        QHash<QString, QString> values;
    };
    QList<Row> rows;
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
        QStringList warnings;
        if (m_hook) {
            const QString error = m_hook(row.values, warnings);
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
        result.warnings.clear();
        return result;
    }

    for (const Row &row : rows) {
        m_table.append();
        for (auto it = row.values.cbegin(); it != row.values.cend(); ++it) {
            data::Field f = m_table.field(it.key());
            const QString t = it.value().trimmed();
            if (t.isEmpty() && f.type() != 'C')
                continue;
            switch (f.type()) {
            case 'D':
                f.setDate(parseImportDate(t));
                break;
            case 'N':
            case 'F': {
                QString n = t;
                n.remove(u' ').remove(QChar(0xA0));
                f.setMoney(*Money::parse(n, n.contains(u',') ? u',' : u'.'));
                break;
            }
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
        if (m_beforePost)
            m_beforePost(m_table, row.values);
        m_table.post();
        ++result.imported;
    }
    return result;
}
