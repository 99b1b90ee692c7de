#include "app/paymentforms.h"

namespace {

constexpr QChar kDelimiter = u';';
constexpr QChar kQuote = u'"';

bool isBlank(QChar c) { return c.unicode() >= 1 && c.unicode() <= 32; }

} // namespace

QString writePaymentForms(const QStringList &entries)
{
    if (entries.size() == 1 && entries.first().isEmpty())
        return QStringLiteral("\"\"");
    QStringList parts;
    for (const QString &entry : entries) {
        const bool needsQuotes = std::any_of(entry.begin(), entry.end(), [](QChar c) {
            return c.unicode() <= 32 || c == kQuote || c == kDelimiter;
        });
        if (needsQuotes) {
            QString quoted = entry;
            quoted.replace(kQuote, QStringLiteral("\"\""));
            parts << kQuote + quoted + kQuote;
        } else {
            parts << entry;
        }
    }
    return parts.join(kDelimiter);
}

QStringList readPaymentForms(const QString &text)
{
    QStringList out;
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && isBlank(text.at(i)))
        ++i;
    while (i < n) {
        QString entry;
        if (text.at(i) == kQuote) {
            ++i;
            while (i < n) {
                if (text.at(i) == kQuote) {
                    if (i + 1 < n && text.at(i + 1) == kQuote) {
                        entry += kQuote;
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                entry += text.at(i++);
            }
        } else {
            const qsizetype start = i;
            while (i < n && !isBlank(text.at(i)) && text.at(i) != kDelimiter && text.at(i) != QChar(0))
                ++i;
            entry = text.mid(start, i - start);
        }
        out << entry;
        while (i < n && isBlank(text.at(i)))
            ++i;
        if (i < n && text.at(i) == kDelimiter) {
            if (i + 1 == n)
                out << QString();
            ++i;
            while (i < n && isBlank(text.at(i)))
                ++i;
        }
    }
    return out;
}
