#include "datatestutil.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

namespace datatest {

QString copyFixture(const QString &name, const QString &dir)
{
    const QString target = dir + u'/' + name;
    QFile::remove(target);
    EXPECT_TRUE(QFile::copy(QStringLiteral(NORVATA_DATA_FIXTURES "/") + name, target)) << name.toStdString();
    QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return target;
}

QByteArray readAll(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

void writeAll(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

void create(const QString &path, const std::vector<data::FieldDef> &fields)
{
    QString error;
    ASSERT_TRUE(data::createTable(path, fields, &error)) << error.toStdString();
}

QString debianPython()
{
    for (const char *p : {"/usr/bin/python3"})
        if (QFileInfo(QString::fromLatin1(p)).isExecutable())
            return QString::fromLatin1(p);
    return {};
}

QString runPython(const QString &script, const QStringList &args, QString *error)
{
    QProcess p;
    p.start(debianPython(), QStringList{QStringLiteral("-c"), script} + args);
    p.waitForFinished(60000);
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        *error = QString::fromUtf8(p.readAllStandardError());
        return {};
    }
    return QString::fromUtf8(p.readAllStandardOutput());
}

} // namespace datatest
