#include "config/columnlayout.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(ColumnLayoutTest, RoundTripsAndRefusesDamagedFiles)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("pozycje.cfg"));
    EXPECT_FALSE(loadColumnLayout(path));

    const QList<ColumnSpec> columns{{u"NAZWA"_qs, u"Nazwa towaru/usługi"_qs, 250, true},
                                    {u"SWW"_qs, u"Symbol\tSWW"_qs, 80, false}};
    ASSERT_TRUE(saveColumnLayout(path, columns));
    const auto loaded = loadColumnLayout(path);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->at(0), columns.at(0));
    EXPECT_EQ(loaded->at(1).title, u"Symbol SWW"_qs);
    EXPECT_FALSE(loaded->at(1).visible);

    for (const QByteArray &bad : {QByteArray("garbage"), QByteArray("# Norvata column layout 1\nNAZWA\tx\t1\tT\n"),
                                  QByteArray("# Norvata column layout 1\n")}) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bad);
        f.close();
        EXPECT_FALSE(loadColumnLayout(path)) << bad.constData();
    }
}
