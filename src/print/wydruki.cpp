#include "print/wydruki.h"

#include "core/cp1250.h"

#include <QFile>
#include <QFileInfo>

QString PrintType::fileName() const
{
    QString f = file;
    f.replace(u'\\', u'/');
    return QFileInfo(f).fileName();
}

PrintType parsePrintTypeLine(const QString &line)
{
    QStringList fields;
    for (const QString &part : line.split(u'|'))
        if (!part.isEmpty())
            fields << part;
    return {fields.value(0), fields.value(1), fields.value(2)};
}

QList<PrintType> readPrintList(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = f.readAll();
    QList<PrintType> list;
    for (QByteArray line : bytes.split('\n')) {
        if (line.endsWith('\r'))
            line.chop(1);
        if (line.isEmpty())
            continue;
        list << parsePrintTypeLine(cp1250::decode(std::string_view(line.constData(), size_t(line.size()))));
    }
    return list;
}

int printListSelection(int stored, int count)
{
    if (stored < count)
        return stored < 0 ? -1 : stored;
    return count > 0 ? 0 : -1;
}
