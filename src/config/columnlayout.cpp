#include "config/columnlayout.h"

#include <QFile>
#include <QSaveFile>

// One line per column: field, width and 1/0 for visible, separated by tabs, then the title, which
// may hold any character but a line break. The first line names the format.
namespace {
constexpr char kHeader[] = "# Norvata column layout 1";
}

std::optional<QList<ColumnSpec>> loadColumnLayout(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    if (file.size() > 1 << 20)
        return std::nullopt;
    const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
    if (lines.isEmpty() || lines.first().trimmed() != QLatin1String(kHeader))
        return std::nullopt;
    QList<ColumnSpec> columns;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        QString line = lines[i];
        if (line.endsWith(u'\r'))
            line.chop(1);
        if (line.isEmpty())
            continue;
        const QStringList parts = line.split(u'\t');
        if (parts.size() != 4)
            return std::nullopt;
        bool okWidth = false;
        const int width = parts[1].toInt(&okWidth);
        if (parts[0].isEmpty() || !okWidth || width < 0 || width > 10000 || (parts[2] != u"1" && parts[2] != u"0"))
            return std::nullopt;
        columns.append(ColumnSpec{parts[0], parts[3], width, parts[2] == u"1"});
    }
    if (columns.isEmpty())
        return std::nullopt;
    return columns;
}

bool saveColumnLayout(const QString &path, const QList<ColumnSpec> &columns)
{
    QString text = QLatin1String(kHeader) + u'\n';
    for (const ColumnSpec &c : columns) {
        QString title = c.title;
        title.replace(u'\t', u' ').replace(u'\n', u' ').replace(u'\r', u' ');
        text += c.field + u'\t' + QString::number(c.width) + u'\t' + (c.visible ? u'1' : u'0') + u'\t' + title + u'\n';
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(text.toUtf8());
    return file.commit();
}
