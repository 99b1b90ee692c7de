/*
 * Finds records by a piece of text. The constructor splits the comma-separated field list once.
 * SearchFirst and SearchNext both go through search(), which walks the table and asks
 * RecordMatches of each record; RecordMatches compares, upper-cased, each listed field's text as
 * fieldText renders it. On a hit the table stays on the record and m_lastHit takes its number. On
 * a miss the table goes back to the record the search started from, or to goTo(0) when it started
 * past the end.
 */
#include "register/search.h"

#include "core/money.h"
#include "data/table.h"

#include <QLocale>

RegisterSearch::RegisterSearch(data::Table &table, const QString &fields) : m_table(table)
{
    // Empty pieces, as between the commas of "A,,B", are dropped, and each name is trimmed, so
    // "NUMER, DATAF" finds DATAF.
    for (const QString &f : fields.split(u',', Qt::SkipEmptyParts))
        m_fields << f.trimmed();
}

QString RegisterSearch::fieldText(const data::Field &field, const QLocale &locale)
{
    // The type letter picks how a field becomes text; any letter not listed here falls through to
    // the stored string.
    switch (field.type()) {
    case 'D':
    case 'T': {
        const QDate d = field.asDate();
        return d.isValid() ? d.toString(QStringLiteral("yyyy-MM-dd")) : QString();
    }
    case 'N':
    case 'F':
    case 'Y':
    case 'B':
    case 'I': {
        if (field.isNull())
            return {};
        // Fifteen significant digits: an amount of four decimals is exact in that many.
        QString text = QString::number(field.asMoney().toDouble(), 'g', 15);
        if (text.contains(u'e', Qt::CaseInsensitive))
            text = QString::number(field.asMoney().toDouble(), 'f', 4);
        // Zeros are stripped only after a decimal point, so "100" keeps its zeros, while 12.50
        // becomes "12.5".
        if (text.contains(u'.')) {
            while (text.endsWith(u'0'))
                text.chop(1);
            if (text.endsWith(u'.'))
                text.chop(1);
        }
        // Uses the default locale's separator, so a user who types "12,5" in a Polish locale finds
        // 12.50.
        return text.replace(u'.', locale.decimalPoint());
    }
    case 'L':
        return field.asBool() ? QStringLiteral("T") : QStringLiteral("F");
    default:
        return field.asString();
    }
}

bool RegisterSearch::RecordMatches(const QString &text) const
{
    // Without this check an empty text would be contained in every field, and the first record
    // would always match.
    if (text.isEmpty())
        return false;
    const QLocale locale;
    const QString wanted = locale.toUpper(text);
    for (const QString &name : m_fields) {
        const data::Field f = m_table.findField(name);
        // A listed name the table lacks is skipped rather than failing the search. The first field
        // that matches ends the check.
        if (f.isValid() && locale.toUpper(fieldText(f, locale)).contains(wanted))
            return true;
    }
    return false;
}

bool RegisterSearch::SearchFirst(const QString &text)
{
    return search(text, true);
}

bool RegisterSearch::SearchNext(const QString &text)
{
    return search(text, false);
}

bool RegisterSearch::search(const QString &text, bool fromFirst)
{
    // Both the end state and the record number are taken before the table moves, so that a miss
    // can restore them.
    const bool wasPastEnd = m_table.eof();
    const std::uint32_t start = m_table.recNo();
    if (fromFirst)
        m_table.first();
    else if (!wasPastEnd)
        m_table.next();
    for (; !m_table.eof(); m_table.next()) {
        if (RecordMatches(text)) {
            // m_lastHit is updated only here, so after a miss it still holds the previous hit.
            m_lastHit = m_table.recNo();
            return true;
        }
    }
    // When the search began past the end there is no record to return to, so it goes to goTo(0)
    // instead.
    if (wasPastEnd)
        m_table.goTo(0);
    else
        m_table.goTo(start);
    return false;
}
