#include "support/datadir.h"

#include <QDir>
#include <QFile>

bool installDictionary(const QString &dir)
{
    const QString target = QDir(dir).filePath(QStringLiteral("PLIKI.dbf"));
    QFile::remove(target);
    return QFile::copy(QStringLiteral(NORVATA_PROGRAM_DIR "/PLIKI.dbf"), target);
}
