// The Polish display of numbers and dates: decimal comma, a space between thousands, Polish names.
#include "report/expression.h"

#include "core/dates.h"

#include <QRegularExpression>

#include <cmath>

namespace report {

namespace {

// Indexed by month minus one; the "mmmm" date pattern uses these full names, "mmm" the short ones
// below.
const char *const kMonthsLower[12] = {"styczeń", "luty",     "marzec",   "kwiecień", "maj",         "czerwiec",
                                      "lipiec",  "sierpień", "wrzesień", "październik", "listopad", "grudzień"};
const char *const kMonthsShort[12] = {"sty", "lut", "mar", "kwi", "maj", "cze",
                                      "lip", "sie", "wrz", "paź", "lis", "gru"};
// Both day tables start with Monday, matching QDate::dayOfWeek, which numbers Monday as 1.
const char *const kDays[7] = {"poniedziałek", "wtorek", "środa", "czwartek", "piątek", "sobota", "niedziela"};
const char *const kDaysShort[7] = {"pn", "wt", "śr", "cz", "pt", "so", "nd"};

// The decimal digits of |value| rounded to `decimals` places, fives away from zero, decided on the
// value's 15-significant-digit form (as amounts are everywhere in the program).
QString fixedDigits(double value, int decimals)
{
    value = std::fabs(value);
    if (!std::isfinite(value))
        return QStringLiteral("0");
    // Fourteen decimals in exponent form give exactly 15 significant digits, so the rounding below
    // works on that form rather than on the binary value.
    const QString e = QString::number(value, 'e', 14); // d.dddddddddddddde±x
    QString digits = e.left(1) + e.mid(2, 14);
    int exponent = e.mid(e.indexOf(u'e') + 1).toInt();
    // digits[0] stands for 10^exponent; keep places down to 10^-decimals.
    int pointPos = exponent + 1; // count of digits before the point
    // A value below 0.1 gets leading zeros so that digits starts right after the point. For 0.004,
    // the exponent is -3, two zeros are prepended, and pointPos becomes 0.
    if (pointPos < 0) {
        digits.prepend(QString(-pointPos, u'0'));
        pointPos = 0;
    }
    const int keep = pointPos + decimals;
    // Pads with zeros when the kept places run past the 15 digits, for example 1e20 with no
    // decimals, which needs 22 digits.
    if (digits.size() < keep + 1)
        digits += QString(keep + 1 - digits.size(), u'0');
    // Only the first dropped digit decides the rounding. For 12345.6 to 2 places, keep is 7 and
    // digits[7] is '0', giving "12345.60".
    bool roundUp = digits[keep] >= u'5';
    digits.truncate(keep);
    if (roundUp) {
        int i = keep - 1;
        for (; i >= 0; --i) {
            if (digits[i] == u'9') {
                digits[i] = u'0';
            } else {
                digits[i] = QChar(digits[i].unicode() + 1);
                break;
            }
        }
        // The carry ran through every digit. For 9.995 to 2 places, "999" becomes "000", so a 1 is
        // prepended and the point moves right, giving "10.00".
        if (i < 0) {
            digits.prepend(u'1');
            ++pointPos;
        }
    }
    QString intPart = digits.left(pointPos);
    // Strips the zeros prepended for small values, but leaves a single 0.
    while (intPart.size() > 1 && intPart.startsWith(u'0'))
        intPart.remove(0, 1);
    if (intPart.isEmpty())
        intPart = QStringLiteral("0");
    const QString frac = digits.mid(pointPos);
    return decimals > 0 ? intPart + u'.' + frac : intPart;
}

// Splits a pattern into ;-separated sections, quotes kept whole.
QStringList sections(const QString &pattern)
{
    QStringList out;
    QString current;
    QChar quote;
    // A ';' inside quotes stays part of the section. Empty sections are kept, so "0;;0" yields
    // three sections with an empty middle one.
    for (QChar c : pattern) {
        if (!quote.isNull()) {
            current += c;
            if (c == quote)
                quote = QChar();
            continue;
        }
        if (c == u'"' || c == u'\'') {
            quote = c;
            current += c;
        } else if (c == u';') {
            out << current;
            current.clear();
        } else {
            current += c;
        }
    }
    out << current;
    return out;
}

QString formatSection(const QString &section, double value, bool withSign)
{
    // Placeholders: the run from the first to the last 0 # , . outside quotes.
    int first = -1, last = -1;
    QChar quote;
    for (int i = 0; i < section.size(); ++i) {
        const QChar c = section[i];
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            continue;
        }
        if (c == u'"' || c == u'\'') {
            quote = c;
            continue;
        }
        // ',' and '.' count as placeholders only after a 0 or #, so a ',' or '.' written before
        // the digits stays literal text.
        if (c == u'0' || c == u'#' || ((c == u',' || c == u'.') && first >= 0)) {
            if (first < 0)
                first = i;
            last = i;
        }
    }
    // Copies the text with its quote characters removed. A quote left open runs to the end of the
    // text.
    auto literal = [](const QString &s) {
        QString out;
        QChar q;
        for (QChar c : s) {
            if (!q.isNull()) {
                if (c == q)
                    q = QChar();
                else
                    out += c;
            } else if (c == u'"' || c == u'\'') {
                q = c;
            } else {
                out += c;
            }
        }
        return out;
    };
    if (first < 0)
        return literal(section);
    const QString body = section.mid(first, last - first + 1);
    const qsizetype point = body.indexOf(u'.');
    const QString intPattern = point < 0 ? body : body.left(point);
    const QString fracPattern = point < 0 ? QString() : body.mid(point + 1);
    const bool thousands = intPattern.contains(u',');
    // Zeros set the minimum digit counts, and each '#' allows one more decimal. Trailing decimal
    // zeros beyond the minimum are trimmed below, so "0.##" turns 1.5 into "1,5".
    const int minInt = static_cast<int>(intPattern.count(u'0'));
    const int minFrac = static_cast<int>(fracPattern.count(u'0'));
    const int maxFrac = minFrac + static_cast<int>(fracPattern.count(u'#'));

    const QString fixed = fixedDigits(value, maxFrac);
    QString intDigits = fixed.section(u'.', 0, 0);
    QString frac = fixed.contains(u'.') ? fixed.section(u'.', 1) : QString();
    while (frac.size() > minFrac && frac.endsWith(u'0'))
        frac.chop(1);
    // A pattern with no integer zeros, such as "#.##", drops a lone 0 and shows 0.25 as ",25".
    if (intDigits == u"0" && minInt == 0)
        intDigits.clear();
    while (intDigits.size() < minInt)
        intDigits.prepend(u'0');
    if (thousands) {
        QString grouped;
        for (qsizetype i = 0; i < intDigits.size(); ++i) {
            // A space goes before each digit that has a multiple of three digits after it. For
            // "12345", that happens at index 2, giving "12 345".
            if (i > 0 && (intDigits.size() - i) % 3 == 0)
                grouped += u' ';
            grouped += intDigits[i];
        }
        intDigits = grouped;
    }
    QString number = intDigits;
    if (!frac.isEmpty())
        number += u',' + frac;
    // Decided on the rounded digits, so -0.001 under "0.00" shows "0,00" without a minus sign.
    const bool isZero = !fixed.contains(QRegularExpression(QStringLiteral("[1-9]")));
    // Negative sections pass withSign false, and their own text supplies any sign; fixedDigits
    // always works on the absolute value.
    if (withSign && value < 0 && !isZero)
        number.prepend(u'-');
    return literal(section.left(first)) + number + literal(section.mid(last + 1));
}

QString twoDigits(int n) { return QString::number(n).rightJustified(2, u'0'); }

} // namespace

QString FormatFloat(const QString &pattern, double value)
{
    if (pattern.isEmpty())
        return displayText(Value(value));
    const QStringList parts = sections(pattern);
    // The zero section is chosen only when it exists and is not empty; otherwise zero falls
    // through to the first section. The negative section follows the same rule.
    if (value == 0 && parts.size() >= 3 && !parts[2].isEmpty())
        return formatSection(parts[2], 0, false);
    if (value < 0 && parts.size() >= 2 && !parts[1].isEmpty())
        return formatSection(parts[1], value, false);
    return formatSection(parts[0], value, true);
}

QString FormatDateTime(const QString &pattern, DateTime value)
{
    const QDateTime dt = daynum::toDateTime(value.day);
    const QDate d = dt.date();
    const QTime t = dt.time();
    QString out;
    bool afterHour = false;
    // Letters are matched regardless of case, so a whole run such as "DD" or "dd" is read as one
    // token.
    for (int i = 0; i < pattern.size();) {
        const QChar c = pattern[i];
        // Quoted text is copied without its quotes. An unclosed quote copies the rest of the
        // pattern.
        if (c == u'"' || c == u'\'') {
            const qsizetype end = pattern.indexOf(c, i + 1);
            out += pattern.mid(i + 1, (end < 0 ? pattern.size() : end) - i - 1);
            i = end < 0 ? static_cast<int>(pattern.size()) : static_cast<int>(end) + 1;
            continue;
        }
        int run = 1;
        const QChar lc = c.toLower();
        while (i + run < pattern.size() && pattern[i + run].toLower() == lc)
            ++run;
        switch (lc.unicode()) {
        case 'd':
            if (run == 1)
                out += QString::number(d.day());
            else if (run == 2)
                out += twoDigits(d.day());
            else if (run == 3)
                out += QString::fromUtf8(kDaysShort[d.dayOfWeek() - 1]);
            else
                out += QString::fromUtf8(kDays[d.dayOfWeek() - 1]);
            break;
        case 'm':
            // "m" or "mm" right after an hour token gives minutes; runs of three or more are
            // always months. So "dd.mm" shows the month, and "hh:mm" shows minutes.
            if (afterHour && run <= 2) {
                out += run == 1 ? QString::number(t.minute()) : twoDigits(t.minute());
                afterHour = false;
            } else if (run == 1) {
                out += QString::number(d.month());
            } else if (run == 2) {
                out += twoDigits(d.month());
            } else if (run == 3) {
                out += QString::fromUtf8(kMonthsShort[d.month() - 1]);
            } else {
                out += QString::fromUtf8(kMonthsLower[d.month() - 1]);
            }
            break;
        case 'y':
            // One or two y's give the year modulo 100 in two digits; three or more give a
            // four-digit year.
            out += run <= 2 ? twoDigits(d.year() % 100) : QString::number(d.year()).rightJustified(4, u'0');
            break;
        case 'h':
            out += run == 1 ? QString::number(t.hour()) : twoDigits(t.hour());
            // Continuing here skips the reset below, so afterHour stays set for the next token.
            afterHour = true;
            i += run;
            continue;
        case 'n':
            out += run == 1 ? QString::number(t.minute()) : twoDigits(t.minute());
            break;
        case 's':
            out += run == 1 ? QString::number(t.second()) : twoDigits(t.second());
            break;
        // Other characters also skip the reset, so a separator such as ':' between the hour and
        // "mm" keeps minutes in effect.
        default:
            out += pattern.mid(i, run);
            i += run;
            continue; // a separator between the hour and "mm" keeps them together
        }
        if (lc != u'h')
            afterHour = false;
        i += run;
    }
    return out;
}

QString displayText(const Value &value, const QString &format)
{
    // A pattern is applied only to numeric and Bool values; other types fall through to their
    // plain text.
    if (!format.isEmpty() && (value.isNumeric() || value.type() == Value::Type::Bool)) {
        // A 0 or # in the pattern marks a number pattern; anything else is read as a date pattern,
        // applied to the value's date.
        const bool numberPattern = format.contains(u'0') || format.contains(u'#');
        if (numberPattern)
            return FormatFloat(format, value.toNumber());
        return FormatDateTime(format, value.toDate());
    }
    switch (value.type()) {
    case Value::Type::Number:
    case Value::Type::Integer:
        // The numeric text has only its '.' changed to a decimal comma; this path adds no
        // thousands spaces.
        return value.toText().replace(u'.', u',');
    case Value::Type::Bool:
        return value.toBool() ? QStringLiteral("Tak") : QStringLiteral("Nie");
    default:
        return value.toText();
    }
}

} // namespace report
