#pragma once
// Reading back a JPK file in tests: its schema check with xmllint and a compact text form of its parts.

#include <QByteArray>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <QXmlStreamReader>
#include <gtest/gtest.h>

// The official schema copied into the repository.
inline QString jpkSchema()
{
    return QStringLiteral(NORVATA_SOURCE_DIR "/tests/export/jpk/Schemat_JPK_VAT3.xsd");
}

// Empty when `file` validates against the schema, else what xmllint said.
inline QString schemaErrors(const QString &file)
{
    if (QStandardPaths::findExecutable(QStringLiteral("xmllint")).isEmpty())
        return QStringLiteral("xmllint (libxml2-utils) is not installed");
    QProcess p;
    p.start(QStringLiteral("xmllint"),
            {QStringLiteral("--noout"), QStringLiteral("--nonet"), QStringLiteral("--schema"), jpkSchema(), file});
    if (!p.waitForFinished(60000))
        return QStringLiteral("xmllint did not finish");
    if (p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0)
        return {};
    return QString::fromUtf8(p.readAllStandardError());
}

// The file's parts as texts: "Naglowek", "Podmiot1", each "SprzedazWiersz" and "SprzedazCtrl", each
// written as its child elements "Name=value" joined by blanks (attributes as "@name=value").
struct JpkParts {
    QMap<QString, QString> single; // Naglowek, Podmiot1, SprzedazCtrl
    QStringList rows;              // SprzedazWiersz in file order
};

inline JpkParts readJpk(const QString &path)
{
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
    QXmlStreamReader r(&f);
    JpkParts parts;
    QString part;
    QStringList fields;
    int depth = 0;
    while (!r.atEnd()) {
        r.readNext();
        if (r.isStartElement()) {
            ++depth;
            if (depth == 2) {
                part = r.name().toString();
                fields.clear();
            } else if (depth == 3) {
                QString prefix;
                for (const QXmlStreamAttribute &a : r.attributes())
                    prefix += u'@' + a.name().toString() + u'=' + a.value().toString() + u' ';
                fields << prefix + r.name().toString() + u'=' + r.readElementText();
                --depth; // readElementText consumed the end element
            }
        } else if (r.isEndElement()) {
            if (depth == 2) {
                if (part == u"SprzedazWiersz")
                    parts.rows << fields.join(u' ');
                else
                    parts.single[part] = fields.join(u' ');
            }
            --depth;
        }
    }
    EXPECT_FALSE(r.hasError()) << r.errorString().toStdString();
    return parts;
}
