#include "app/numbering.h"

#include <array>
#include <optional>

namespace {

// Reads an unsigned decimal at `i`; nothing when there is no digit.
std::optional<int> readNumber(const QString &s, qsizetype &i)
{
    if (i >= s.size() || !s.at(i).isDigit())
        return std::nullopt;
    qint64 value = 0;
    while (i < s.size() && s.at(i) >= u'0' && s.at(i) <= u'9') {
        value = value * 10 + (s.at(i).unicode() - u'0');
        if (value > 1000)
            return std::nullopt; // no sensible number needs a wider field
        ++i;
    }
    return static_cast<int>(value);
}

std::optional<QString> expand(const QString &pattern, const std::array<int, 3> &args)
{
    QString out;
    int nextArg = 0;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern.at(i);
        if (c != u'%') {
            out += c;
            continue;
        }
        ++i;
        if (i >= pattern.size())
            return std::nullopt;
        if (pattern.at(i) == u'%') {
            out += u'%';
            continue;
        }
        // %[index:][-][width][.precision]d
        int index = nextArg;
        qsizetype save = i;
        if (auto n = readNumber(pattern, i); n && i < pattern.size() && pattern.at(i) == u':') {
            index = *n;
            ++i;
        } else {
            i = save;
        }
        bool left = false;
        if (i < pattern.size() && pattern.at(i) == u'-') {
            left = true;
            ++i;
        }
        int width = 0;
        if (auto n = readNumber(pattern, i))
            width = *n;
        int precision = 0;
        if (i < pattern.size() && pattern.at(i) == u'.') {
            ++i;
            auto n = readNumber(pattern, i);
            if (!n)
                return std::nullopt;
            precision = *n;
        }
        if (i >= pattern.size() || (pattern.at(i) != u'd' && pattern.at(i) != u'D'))
            return std::nullopt;
        if (index < 0 || index >= static_cast<int>(args.size()))
            return std::nullopt;
        nextArg = index + 1;
        const qint64 value = args[static_cast<std::size_t>(index)];
        QString digits = QString::number(value < 0 ? -value : value);
        if (digits.size() < precision)
            digits = QString(precision - digits.size(), u'0') + digits;
        if (value < 0)
            digits.prepend(u'-');
        if (digits.size() < width)
            digits = left ? digits.leftJustified(width) : digits.rightJustified(width);
        out += digits;
    }
    return out;
}

} // namespace

FormattedNumber FormatujNumer(const QString &pattern, int counter, int month, int year)
{
    QString converted = pattern;
    converted.replace(QLatin1String("%ROK%"), QLatin1String("%2:4.4d"));
    converted.replace(QLatin1String("%MIES%"), QLatin1String("%1:2.2d"));
    converted.replace(QLatin1String("%NUMER%"), QLatin1String("%0:4.4d"));
    if (auto text = expand(converted, {counter, month, year}))
        return {*text, true};
    return {converted, false};
}

QString numberPatternErrorText()
{
    return QStringLiteral("Nieprawidłowy format numeru dokumentu.\r\nObsługiwane parametry:\r\n"
                          "%ROK% - rok , %MIES% - miesiąc, %NUMER% - numer dok.\r\nPrzykład:\r\n"
                          "%NUMER%/%ROK%\r\n%MIES%/%NUMER%/%ROK%");
}
