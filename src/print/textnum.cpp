/*
 * Spells out numbers and money amounts in Polish words for printed documents, and names months.
 * NumberInWords splits a number into millions, thousands and a remainder. It spells each group
 * with HundredsInWords from the unit, ten and hundred tables, then adds the group word that
 * groupWord picks from the group's last digits. amountInWords splits an amount into whole units
 * and hundredths and joins each spelled part with the currency word from countForm. Every spelled
 * group ends in one blank, so a currency word can be appended directly.
 */
#include "print/textnum.h"

#include "core/dates.h"
#include "core/rounding.h"

#include <cmath>

namespace {

const char *const kUnits[20] = {"",          "jeden",        "dwa",          "trzy",          "cztery",
                                "pięć",      "sześć",        "siedem",       "osiem",         "dziewięć",
                                "dziesięć",  "jedenaście",   "dwanaście",    "trzynaście",    "czternaście",
                                "piętnaście", "szesnaście",  "siedemnaście", "osiemnaście",   "dziewiętnaście"};
const char *const kTens[10] = {"",           "",           "dwadzieścia",   "trzydzieści",  "czterdzieści",
                               "pięćdziesiąt", "sześćdziesiąt", "siedemdziesiąt", "osiemdziesiąt", "dziewięćdziesiąt"};
const char *const kHundreds[10] = {"",        "sto",      "dwieście",  "trzysta",  "czterysta",
                                   "pięćset", "sześćset", "siedemset", "osiemset", "dziewięćset"};
const char *const kMonths[12] = {"Styczeń",  "Luty",     "Marzec",   "Kwiecień", "Maj",         "Czerwiec",
                                 "Lipiec",   "Sierpień", "Wrzesień", "Październik", "Listopad", "Grudzień"};

QString word(const char *utf8) { return QString::fromUtf8(utf8); }

// The form of a counted word: singular only for exactly 1, the genitive plural for the teens, else by
// the last digit (2-4 the nominative plural). `one` is used when the count is 1.
QString countForm(qint64 n, const char *one, const char *few, const char *many)
{
    // Only exactly 1 takes the singular, so 21 falls through to the genitive plural and reads
    // "dwadzieścia jeden złotych"; 0 also ends in the genitive plural.
    if (n == 1)
        return word(one);
    const qint64 lastTwo = n % 100;
    const qint64 last = n % 10;
    // Endings 11 to 19 take the genitive plural even when the last digit is 2 to 4: 112 gives the
    // `many` form, while 122 gives the `few` form.
    if (lastTwo >= 10 && lastTwo <= 19)
        return word(many);
    if (last >= 2 && last <= 4)
        return word(few);
    return word(many);
}

// Thousands and millions both take "tysiąc"/"milion" only for exactly one; a group ending in 1 above
// one ("dwadzieścia jeden tysięcy") takes the genitive plural.
QString groupWord(qint64 k, const char *one, const char *few, const char *many)
{
    // Teen endings are tested first, so 12 thousand reads "tysięcy" although its last digit 2
    // would otherwise pick the nominative plural.
    if (k % 100 >= 10 && k % 100 <= 19)
        return word(many);
    const qint64 last = k % 10;
    // A last digit of 1 gives the singular only when the whole group is 1; groups such as 21 or
    // 101 take the genitive plural.
    if (last == 1)
        return word(k == 1 ? one : many);
    if (last >= 2 && last <= 4)
        return word(few);
    return word(many);
}

struct Split {
    qint64 whole;
    qint64 hundredths;
};

// The whole units and the hundredths of a non-negative amount; hundredths that round up to 100 carry.
Split split(long double x)
{
    // The hundredths are rounded by Zaokraglij2 and only the integer part is kept. Example: x =
    // 12.99996 has a fraction of about 99.996 hundredths, which rounds to 100, so the carry turns
    // it into 13 and 0.
    long double whole = std::floor(x);
    const Money cents = Zaokraglij2((x - whole) * 100.0L);
    qint64 c = cents.raw() / Money::Scale;
    if (c >= 100) {
        c = 0;
        whole += 1;
    }
    return {static_cast<qint64>(whole), c};
}

QString joinWords(const QString &words, const QString &tail)
{
    return words + tail;
}

QString amountInWords(long double x, bool euro)
{
    // NaN and infinity give an empty string instead of words.
    if (std::isnan(x) || std::isinf(x))
        return {};
    if (x < 0)
        return QStringLiteral("minus ") + amountInWords(-x, euro);
    const Split s = split(x);
    QString text;
    // Zero whole units are written out as "zero …" because NumberInWords gives an empty string for
    // 0.
    if (s.whole > 0)
        text = joinWords(NumberInWords(s.whole), euro ? QStringLiteral("euro") : ZlotyWord(s.whole));
    else
        text = euro ? QStringLiteral("zero euro") : QStringLiteral("zero złotych");
    text += u' ';
    // The hundredths follow the same rule: 0 is written as "zero groszy" or "zero centów" rather
    // than left empty.
    if (s.hundredths > 0)
        text += joinWords(NumberInWords(s.hundredths), euro ? CentWord(s.hundredths) : GroszWord(s.hundredths));
    else
        text += euro ? QStringLiteral("zero centów") : QStringLiteral("zero groszy");
    return text;
}

} // namespace

QString HundredsInWords(qint64 n)
{
    // Only the last three digits count and the sign is dropped, so 1215 and -215 both read
    // "dwieście piętnaście ".
    n = std::llabs(n) % 1000;
    const qint64 u = n % 10, t = (n / 10) % 10, h = (n / 100) % 10, r = 10 * t + u;
    QString text;
    if (h > 0)
        text += word(kHundreds[h]) + u' ';
    if (t >= 2)
        text += word(kTens[t]) + u' ';
    // The tens and units are read together. Values 1 to 19 are a single word (15 is "piętnaście").
    // From 20 up, the ten word is followed by a unit word unless the unit is 0, so 42 gives
    // "czterdzieści dwa " and 50 gives "pięćdziesiąt ".
    if (r >= 1 && r <= 19)
        text += word(kUnits[r]) + u' ';
    else if (r >= 20 && u > 0)
        text += word(kUnits[u]) + u' ';
    return text;
}

QString NumberInWords(qint64 n)
{
    // A billion and above keeps only the lower nine digits. Example 1 234 567: "jeden milion ",
    // then 234 spelled with "tysiące" because it ends in 4, then "pięćset sześćdziesiąt siedem ".
    n = std::llabs(n) % 1000000000;
    const qint64 millions = n / 1000000, thousands = (n / 1000) % 1000, rest = n % 1000;
    QString text;
    if (millions > 0)
        text += HundredsInWords(millions) + groupWord(millions, "milion", "miliony", "milionów") + u' ';
    if (thousands > 0)
        text += HundredsInWords(thousands) + groupWord(thousands, "tysiąc", "tysiące", "tysięcy") + u' ';
    return text + HundredsInWords(rest);
}

QString ZlotyWord(qint64 n) { return countForm(n, "złoty", "złote", "złotych"); }
QString GroszWord(qint64 n) { return countForm(n, "grosz", "grosze", "groszy"); }
QString CentWord(qint64 n) { return countForm(n, "cent", "centy", "centów"); }

QString AmountInWords(long double x) { return amountInWords(x, false); }
QString EuroAmountInWords(long double x) { return amountInWords(x, true); }

QString MonthName(QDate date)
{
    // A valid date has month() from 1 to 12, so the table index runs from 0 to 11.
    return date.isValid() ? word(kMonths[date.month() - 1]) : QString();
}

// The day number becomes a date through daynum::toDate and is then named by the QDate overload.
QString MonthName(double dayNumber) { return MonthName(daynum::toDate(dayNumber)); }
