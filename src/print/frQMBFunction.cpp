#include "print/frQMBFunction.h"

#include "core/rounding.h"
#include "print/textnum.h"

QStringList TQMBFunctionLibrary::names() const
{
    return {QStringLiteral("SLOWNIE"), QStringLiteral("MIESIAC"), QStringLiteral("SLOWNIE_WALUTA")};
}

QList<report::FunctionDescription> TQMBFunctionLibrary::descriptions() const
{
    const QString category = QStringLiteral("EXTRA");
    return {
        {QStringLiteral("SLOWNIE"), category,
         QStringLiteral("SLOWNIE(<Liczba>)/Zamienia wartość liczbową na wyrażoną słownie.")},
        {QStringLiteral("MIESIAC"), category, QStringLiteral("MIESIAC(<Data>)/Zwraca nazwę miesiąca.")},
        {QStringLiteral("SLOWNIE_WALUTA"), category,
         QStringLiteral("SLOWNIE_WALUTA(<Liczba>)/Zamienia wartość liczbową na wyrażoną słownie w EUR")},
    };
}

report::Value TQMBFunctionLibrary::call(int number, const report::Args &args)
{
    if (args.size() < 1)
        throw report::ExprError(QStringLiteral("Funkcja %1 wymaga argumentu").arg(names().value(number)));
    const double value = args.value(0).toNumber();
    switch (number) {
    case 0:
        return report::Value(AmountInWords(Zaokraglij2(value)));
    case 1:
        return report::Value(MonthName(value));
    case 2:
        return report::Value(EuroAmountInWords(Zaokraglij2(value)));
    default:
        throw report::ExprError(QStringLiteral("Nieznana funkcja nr %1").arg(number));
    }
}
