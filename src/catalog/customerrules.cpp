#include "catalog/customerrules.h"

#include "config/settings.h"
#include "data/textcase.h"
#include "print/funkcje.h"

#include <QFileInfo>

QString newCustomerPlace(const Settings &settings)
{
    return settings.readString(QStringLiteral("frmMain"), QStringLiteral("fKontrahMiejsc"));
}

QUrl mailtoUrl(const QString &email)
{
    QString address = email.trimmed();
    if (address.startsWith(QLatin1String("mailto:"), Qt::CaseInsensitive))
        address.remove(0, 7);
    if (address.isEmpty())
        return {};
    // Everything but "@" is encoded: "?", "&" and "#" cannot add headers, a body or a fragment, and
    // ":" or "/" cannot turn the text into another scheme or a path.
    return QUrl::fromEncoded("mailto:" + QUrl::toPercentEncoding(address, "@"), QUrl::StrictMode);
}

CsvImport::RowHook customerImportHook(const QString &place)
{
    return [place](QHash<QString, QString> &values, QStringList &warnings, bool updating) {
        if (values.contains(QStringLiteral("SKROT")))
            values[QStringLiteral("SKROT")] = data::polishUpper(values.value(QStringLiteral("SKROT")));
        if (!updating && values.value(QStringLiteral("KODMIEJSC")).trimmed().isEmpty() && !place.isEmpty())
            values[QStringLiteral("KODMIEJSC")] = place;
        const QString nip = values.value(QStringLiteral("NIP")).trimmed();
        if (!nip.isEmpty() && !CheckNIP(nip))
            warnings << QStringLiteral("NIP \"%1\" nie przechodzi kontroli cyfry kontrolnej").arg(nip);
        return QString();
    };
}

ImportResult importCustomers(data::Table &kontrah, const Settings &settings, const QByteArray &fileBytes, bool update,
                             const QString &fileName)
{
    CsvImport import(kontrah,
                     fileName.isEmpty()
                         ? QStringLiteral("import kontrahentów")
                         : QStringLiteral("import kontrahentów z pliku %1").arg(QFileInfo(fileName).fileName()));
    import.setRowHook(customerImportHook(newCustomerPlace(settings)));
    import.setKey(QStringLiteral("SKROT"), update);
    return import.run(fileBytes);
}
