#include "app/linecolumns.h"

#include "app/appcontext.h"
#include "config/settings.h"

#include <algorithm>

namespace {
// Columns whose width the design leaves open get the grid's usual width.
constexpr int kUsualWidth = 64;
} // namespace

QList<ColumnSpec> defaultLineColumns()
{
    return {
        {QStringLiteral("NAZWA"), QStringLiteral("Nazwa towaru/usługi"), 250, true},
        {QStringLiteral("ILOSC"), QStringLiteral("Ilość"), kUsualWidth, true},
        {QStringLiteral("JM"), QStringLiteral("jm"), kUsualWidth, true},
        {QStringLiteral("STAWKA"), QStringLiteral("VAT"), kUsualWidth, true},
        {QStringLiteral("CENABR"), QStringLiteral("Cena brutto"), kUsualWidth, true},
        {QStringLiteral("CENAN"), QStringLiteral("Cena netto"), kUsualWidth, true},
        {QStringLiteral("SWW"), QStringLiteral("Symbol SWW"), 80, true},
        {QStringLiteral("WARTBRUTTO"), QStringLiteral("Wart. brutto"), kUsualWidth, true},
        {QStringLiteral("WARTVAT"), QStringLiteral("Wart. VAT"), kUsualWidth, true},
        {QStringLiteral("WARTNETTO"), QStringLiteral("Wart. netto"), kUsualWidth, true},
    };
}

int quantityDecimals(const Settings &settings)
{
    const int n = settings.readInteger(QString::fromLatin1(AppContext::MainSection), QStringLiteral("IloscFormat"), 2);
    return std::clamp(n, 0, 4);
}
