#include "data/dictionary.h"

#include "data/engine.h"
#include "data/engineerror.h"
#include "data/table.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace data {

std::vector<DictionaryRow> readDictionarySource(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        throw EngineError(path, QStringLiteral("nie można odczytać pliku słownika"));
    std::vector<DictionaryRow> rows;
    int lineNo = 0;
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    while (!file.atEnd()) {
        ++lineNo;
        QString line = QString::fromUtf8(file.readLine());
        if (const qsizetype hash = line.indexOf(u'#'); hash >= 0)
            line.truncate(hash);
        line = line.trimmed();
        if (line.isEmpty())
            continue;
        const QStringList parts = line.split(blanks);
        bool okWidth = false;
        bool okDec = false;
        const int width = parts.value(3).toInt(&okWidth);
        const int decimals = parts.value(4).toInt(&okDec);
        if (parts.size() != 5 || parts[2].size() != 1 || !QStringLiteral("CNDLM").contains(parts[2]) || !okWidth ||
            !okDec || parts[1].size() > 10 || width < 1 || width > 254 || decimals < 0 || decimals >= width)
            throw EngineError(path, QStringLiteral("wiersz %1 słownika jest nieprawidłowy: %2").arg(lineNo).arg(line));
        rows.push_back({parts[0].toUpper(), parts[1].toUpper(), parts[2].at(0).toLatin1(), width, decimals});
    }
    return rows;
}

void writeDictionary(const QString &path, const std::vector<DictionaryRow> &rows)
{
    QFile::remove(path);
    QString error;
    if (!createTable(path,
                     {{QStringLiteral("TABELA"), 'C', 20, 0},
                      {QStringLiteral("POLE"), 'C', 10, 0},
                      {QStringLiteral("TYP"), 'C', 1, 0},
                      {QStringLiteral("LEN"), 'N', 3, 0},
                      {QStringLiteral("DEC"), 'N', 2, 0}},
                     &error))
        throw EngineError(path, error);
    Engine engine(QStringLiteral("pliki"), QFileInfo(path).absolutePath());
    Table t(engine, path);
    t.setExclusive(true);
    t.open();
    for (const DictionaryRow &r : rows) {
        t.append();
        t.field(QStringLiteral("TABELA")).setString(r.table);
        t.field(QStringLiteral("POLE")).setString(r.field);
        t.field(QStringLiteral("TYP")).setString(QString(QLatin1Char(r.type)));
        t.field(QStringLiteral("LEN")).setInteger(r.width);
        t.field(QStringLiteral("DEC")).setInteger(r.decimals);
        t.post();
    }
    t.close();
}

} // namespace data
