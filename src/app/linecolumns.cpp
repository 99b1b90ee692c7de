#include "app/linecolumns.h"

#include "app/appcontext.h"
#include "config/settings.h"

#include <algorithm>

namespace {
// Short columns (quantity, unit, rate) and amounts wide enough for their titles and six-figure values.
constexpr int kShort = 64;
constexpr int kAmount = 90;
} // namespace

QList<ColumnSpec> defaultLineColumns()
{
    return {
        {QStringLiteral("NAZWA"), QStringLiteral("Nazwa towaru/usługi"), 250, true},
        {QStringLiteral("ILOSC"), QStringLiteral("Ilość"), kShort, true},
        {QStringLiteral("JM"), QStringLiteral("jm"), kShort, true},
        {QStringLiteral("STAWKA"), QStringLiteral("VAT"), kShort, true},
        {QStringLiteral("CENABR"), QStringLiteral("Cena brutto"), kAmount, true},
        {QStringLiteral("CENAN"), QStringLiteral("Cena netto"), kAmount, true},
        {QStringLiteral("SWW"), QStringLiteral("Symbol SWW"), 80, true},
        {QStringLiteral("WARTBRUTTO"), QStringLiteral("Wart. brutto"), kAmount, true},
        {QStringLiteral("WARTVAT"), QStringLiteral("Wart. VAT"), kAmount, true},
        {QStringLiteral("WARTNETTO"), QStringLiteral("Wart. netto"), kAmount, true},
    };
}

int quantityDecimals(const Settings &settings)
{
    const int n = settings.readInteger(QString::fromLatin1(AppContext::MainSection), QStringLiteral("IloscFormat"), 2);
    return std::clamp(n, 0, 4);
}
