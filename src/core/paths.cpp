#include "core/paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace paths {

QString defaultDataDirectory()
{
    const QString fromEnv = qEnvironmentVariable("NORVATA_DATA_DIR");
    if (!fromEnv.isEmpty())
        return withTrailingSeparator(QDir(fromEnv).absolutePath());
    return withTrailingSeparator(QCoreApplication::applicationDirPath());
}

QString resolve(const QString &dir, const QString &name)
{
    const QString base = withTrailingSeparator(dir);
    if (QFileInfo::exists(base + name))
        return base + name;
    const QStringList entries = QDir(base).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString &entry : entries)
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return base + entry;
    return base + name;
}

bool exists(const QString &dir, const QString &name) { return QFileInfo::exists(resolve(dir, name)); }

} // namespace paths
