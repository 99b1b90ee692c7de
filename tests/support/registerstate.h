#pragma once
// The register as a fresh reader sees it, for tests that compare it before and after a stopped save.

#include "data/engine.h"
#include "data/table.h"

#include <QDir>
#include <QFile>
#include <QStringList>
#include <gtest/gtest.h>

// Every visible header and line of the register with all its fields, then each tag's walk as record numbers.
inline QStringList registerState(const QString &dir)
{
    data::Engine engine(QStringLiteral("norvata"), dir);
    QStringList out;
    for (const char16_t *name : {u"REJESTR", u"POZYCJEFAK"}) {
        data::Table t(engine, QString::fromUtf16(name));
        t.open();
        for (t.first(); !t.eof(); t.next()) {
            QStringList row;
            for (int f = 1; f <= t.fieldCount(); ++f)
                row << t.field(f).asString();
            out << row.join(u'|');
        }
        for (int tag = 1; tag <= t.tagCount(); ++tag) {
            t.setOrder(tag);
            QStringList walk;
            for (t.first(); !t.eof(); t.next())
                walk << QString::number(t.recNo());
            out << t.tagName(tag) + QStringLiteral(": ") + walk.join(u',');
        }
    }
    return out;
}

inline void copyDirectory(const QString &from, const QString &to)
{
    for (const QString &name : QDir(from).entryList(QDir::Files))
        ASSERT_TRUE(QFile::copy(from + u'/' + name, to + u'/' + name)) << name.toStdString();
}
