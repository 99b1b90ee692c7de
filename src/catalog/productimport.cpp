#include "catalog/productimport.h"

#include "app/appcontext.h"
#include "catalog/productrules.h"
#include "config/settings.h"
#include "data/table.h"

ImportResult importProducts(data::Table &tbTowary, const Settings &settings, const QByteArray &fileBytes)
{
    const QString defaultCode =
        settings.readString(QString::fromLatin1(AppContext::MainSection), QStringLiteral("fPKWIU"));
    const QString gross = QStringLiteral("CENABR"), net = QStringLiteral("CENAN");
    auto given = [](const QHash<QString, QString> &row, const QString &field) {
        return !row.value(field).trimmed().isEmpty();
    };

    CsvImport import(tbTowary);
    import.setRowHook([&](QHash<QString, QString> &row, QStringList &) {
        if (row.value(QStringLiteral("NAZWA")).trimmed().isEmpty())
            return QStringLiteral("brak nazwy towaru (kolumna NAZWA)");
    if (row.value(QStringLiteral("SWW")).trimmed().isEmpty())
        row.insert(QStringLiteral("SWW"), defaultCode);
    return QString();
});
    import.setBeforePost([&](data::Table &t, const QHash<QString, QString> &row) {
        const bool hasGross = given(row, gross), hasNet = given(row, net);
    if (hasGross != hasNet)
        products::derivePrice(t, hasNet);
    });
    return import.run(fileBytes);
    }
