#include "catalog/productimport.h"

#include "app/appcontext.h"
#include "catalog/productrules.h"
#include "config/settings.h"
#include "data/table.h"

#include <QFileInfo>

#include <stdexcept>

ImportResult importProducts(data::Table &tbTowary, const Settings &settings, const QByteArray &fileBytes,
                            const QString &fileName)
{
    const QString defaultCode =
        settings.readString(QString::fromLatin1(AppContext::MainSection), QStringLiteral("fPKWIU"));
    const QString gross = QStringLiteral("CENABR"), net = QStringLiteral("CENAN");

    CsvImport import(tbTowary, fileName.isEmpty()
                                   ? QStringLiteral("import towarów")
                                   : QStringLiteral("import towarów z pliku %1").arg(QFileInfo(fileName).fileName()));
    import.setRowHook([&](QHash<QString, QString> &row, QStringList &, bool) {
        if (row.value(QStringLiteral("NAZWA")).trimmed().isEmpty())
            return QStringLiteral("brak nazwy towaru (kolumna NAZWA)");
    if (row.value(QStringLiteral("SWW")).trimmed().isEmpty())
        row.insert(QStringLiteral("SWW"), defaultCode);
    const QString rate = row.value(QStringLiteral("STAWKA")).trimmed();
    if (!products::isKnownRate(rate))
        return QStringLiteral("pole STAWKA: nieznana stawka VAT \"%1\"").arg(rate);
    // One price given: the other is derived here, before anything is written, so that it is checked as
    // any value of the file is. It follows the given price as the field stores it.
    const bool hasGross = !row.value(gross).trimmed().isEmpty(), hasNet = !row.value(net).trimmed().isEmpty();
    if (hasGross == hasNet)
        return QString();
    const QString from = hasNet ? net : gross, to = hasNet ? gross : net;
    const auto given = storedAmount(row.value(from), tbTowary.fieldDecimals(from));
    if (!given)
        return QString(); // the value check names it
    try {
        const int percent = products::rateOf(rate);
        const Money derived =
            hasNet ? products::grossFromNet(*given, percent) : products::netFromGross(*given, percent);
        row.insert(to, derived.toString(4)); // the catalogue's four decimals; the field rounds once more
    } catch (const std::range_error &) {
        return QStringLiteral("pole %1: cena wyliczona z pola %2 jest poza zakresem").arg(to, from);
    }
    if (const QString problem = CsvImport::checkValue(tbTowary, to, row.value(to)); !problem.isEmpty())
        return problem + QStringLiteral(" (cena wyliczona z pola %1)").arg(from);
    return QString();
    });
    return import.run(fileBytes);
    }
