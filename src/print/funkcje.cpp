#include "print/funkcje.h"

bool CheckNIP(const QString &text)
{
    QString nip = text;
    if (nip.startsWith(QLatin1String("PL")))
        nip.remove(0, 2);
    nip = nip.trimmed();
    nip.remove(u'-');
    if (nip.size() < 10)
        return false;
    static constexpr int weights[9] = {6, 5, 7, 2, 3, 4, 5, 6, 7};
    int sum = 0;
    for (int i = 0; i < 10; ++i) {
        const QChar c = nip.at(i);
        if (c < u'0' || c > u'9')
            return false;
        if (i < 9)
            sum += weights[i] * (c.unicode() - u'0');
    }
    return sum % 11 == nip.at(9).unicode() - u'0';
}

bool NipValid(const QString &text) { return text.size() == 13 && CheckNIP(text); }
