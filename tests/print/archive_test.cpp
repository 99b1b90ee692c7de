// The archive of printouts: its listing, opening a copy again, deleting one, and the window over them.
#include "print/archiwum.h"
#include "print/printarchive.h"
#include "report/engine.h"
#include "report/prepared.h"
#include "support/appfixture.h"
#include "support/modal.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <unistd.h>

namespace {

class ArchiveTest : public AppFixture {
protected:
    QDir folder() const { return QDir(dir.filePath(QStringLiteral("Wydruki"))); } // the letter case differs

    // A one-page copy named `name`, saved `minutesAgo` minutes ago.
    void keep(const QString &name, int minutesAgo, const QString &shows = QStringLiteral("Faktura"))
    {
        ASSERT_TRUE(QDir().mkpath(folder().path()));
        report::PreparedReport r;
        r.name = shows;
        report::Object o;
        o.kind = report::ObjectKind::Text;
        o.text = shows;
        o.rect = QRectF(10, 10, 50, 10);
        r.pages.push_back({210, 297, {o}});
        const QString path = folder().filePath(name);
        ASSERT_TRUE(report::savePreparedFile(r, path));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(QDateTime::currentDateTime().addSecs(-60 * minutesAgo), QFileDevice::FileModificationTime));
    }
    QStringList names(const PrintArchive &a) const
    {
        QStringList out;
        for (const PrintArchive::Entry &e : a.entries())
            out << e.name;
        return out;
    }
};

TEST_F(ArchiveTest, ListsCopiesNewestFirstAndOpensThemAgain)
{
    PrintArchive archive(*ctx);
    EXPECT_TRUE(archive.entries().isEmpty()); // no folder yet
    keep(QStringLiteral("0001_2018_2018-01-05ABC.frp"), 300, QStringLiteral("Pierwsza"));
    keep(QStringLiteral("0002_2018_2018-02-13XYZ.FRP"), 21, QStringLiteral("Druga"));
    keep(QStringLiteral("_ostatni.frp"), 20, QStringLiteral("Druga"));
    keep(QStringLiteral("0003_2018_2018-02-14ABC.frp"), 5, QStringLiteral("Trzecia"));
    QFile other(folder().filePath(QStringLiteral("notatka.txt")));
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.close();
    EXPECT_EQ(names(archive).join(u' '), QStringLiteral("0003_2018_2018-02-14ABC.frp _ostatni.frp "
                                                        "0002_2018_2018-02-13XYZ.FRP 0001_2018_2018-01-05ABC.frp"));

    ASSERT_TRUE(archive.open(QStringLiteral("0001_2018_2018-01-05ABC.frp")));
    EXPECT_EQ(ctx->report().prepared().pages.at(0).items.at(0).text, QStringLiteral("Pierwsza"));
    EXPECT_TRUE(prompt.shown.isEmpty());

    // No selection, a vanished file, a damaged one, a name outside the folder: one message for all.
    QFile damaged(folder().filePath(QStringLiteral("zly.frp")));
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    damaged.write("{\"format\":\"norvata-prepared\",");
    damaged.close();
    keep(QStringLiteral("../poza.frp"), 1);
    for (const char *name : {"", "brak.frp", "zly.frp", "../poza.frp"}) {
        prompt.shown.clear();
        EXPECT_FALSE(archive.open(QString::fromLatin1(name))) << name;
        ASSERT_EQ(prompt.shown.size(), 1) << name;
        EXPECT_EQ(prompt.shown[0].text, QStringLiteral("W folderze \"wydruki\" brak takiego pliku..."));
        EXPECT_EQ(prompt.shown[0].caption, QStringLiteral("Błąd"));
        EXPECT_EQ(prompt.shown[0].icon, Prompt::Icon::Error);
    }
}

TEST_F(ArchiveTest, DeletesOnlyAfterYesAndReportsAFileThatStays)
{
    keep(QStringLiteral("a.frp"), 10);
    keep(QStringLiteral("b.frp"), 5);
    PrintArchive archive(*ctx);
    prompt.answers = {Prompt::Button::No};
    EXPECT_FALSE(archive.remove(QStringLiteral("a.frp")));
    ASSERT_EQ(prompt.shown.size(), 1);
    EXPECT_EQ(prompt.shown[0].text, QStringLiteral("Usunąć wydruk z archiwum?"));
    EXPECT_EQ(prompt.shown[0].caption, QStringLiteral("Norvata"));
    EXPECT_EQ(prompt.shown[0].icon, Prompt::Icon::Warning);
    EXPECT_TRUE(folder().exists(QStringLiteral("a.frp")));

    prompt.answers = {Prompt::Button::Yes};
    EXPECT_TRUE(archive.remove(QStringLiteral("a.frp")));
    EXPECT_EQ(names(archive), QStringList{QStringLiteral("b.frp")});

    // A read-only folder keeps its files; root is held back by the folder's immutable flag as well.
    ASSERT_TRUE(QFile::setPermissions(folder().path(), QFile::ReadOwner | QFile::ExeOwner));
    bool immutable = false;
    if (geteuid() == 0) {
        const QString chattr = QStandardPaths::findExecutable(QStringLiteral("chattr"));
        immutable = !chattr.isEmpty() && QProcess::execute(chattr, {QStringLiteral("+i"), folder().path()}) == 0;
    }
    struct Restore {
        QString path;
        bool immutable;
        ~Restore()
        {
            if (immutable)
                QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("-i"), path});
            QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
    } restore{folder().path(), immutable};
    if (geteuid() == 0 && !immutable)
        GTEST_SKIP() << "running as root on a file system without the immutable flag: nothing is read-only";
    prompt.shown.clear();
    prompt.answers = {Prompt::Button::Yes};
    EXPECT_FALSE(archive.remove(QStringLiteral("b.frp")));
    ASSERT_EQ(prompt.shown.size(), 2);
    const QString message = prompt.shown[1].text;
    EXPECT_TRUE(message.startsWith(QStringLiteral("Błąd podczas usuwania pliku...\n\r"))) << message.toStdString();
    EXPECT_GT(message.size(), QStringLiteral("Błąd podczas usuwania pliku...\n\r").size()); // the system's reason
    EXPECT_TRUE(folder().exists(QStringLiteral("b.frp")));
}

TEST_F(ArchiveTest, WindowShowsDeletesAndWorksByKeyboard)
{
    keep(QStringLiteral("stara.frp"), 60);
    keep(QStringLiteral("nowa.frp"), 1);
    TfrmArchiwum window(*ctx);
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Archiwum"));
    EXPECT_LE(window.width(), 740);
    EXPECT_LE(window.height(), 400);
    auto *tree = window.findChild<QTreeWidget *>(QStringLiteral("FileTree"));
    ASSERT_TRUE(tree);
    ASSERT_EQ(tree->topLevelItemCount(), 2);
    EXPECT_EQ(tree->topLevelItem(0)->text(0), QStringLiteral("nowa.frp"));
    EXPECT_EQ(window.selected(), QStringLiteral("nowa.frp"));

    // "Pokaż" opens the preview of the selected copy.
    QString seen;
    runModal(window, [&] {
        tree->setCurrentItem(tree->topLevelItem(1));
        QTimer::singleShot(0, [&] {
            if (QWidget *modal = QApplication::activeModalWidget()) {
                seen = modal->objectName();
                modal->close();
            }
        });
        window.findChild<QPushButton *>(QStringLiteral("btnPokaz"))->click();
    });
    EXPECT_EQ(seen, QStringLiteral("frmPodglad"));
    EXPECT_EQ(ctx->report().prepared().pages.at(0).items.at(0).text, QStringLiteral("Faktura"));

    // The Delete key asks and removes the selected copy; the list follows.
    prompt.answers = {Prompt::Button::Yes};
    runModal(window, [&] {
        tree->setFocus();
        tree->setCurrentItem(tree->topLevelItem(0));
        QTest::keyClick(tree, Qt::Key_Delete);
    });
    EXPECT_FALSE(folder().exists(QStringLiteral("nowa.frp")));
    ASSERT_EQ(tree->topLevelItemCount(), 1);
    EXPECT_EQ(window.selected(), QStringLiteral("stara.frp"));

    // With nothing left, "Pokaż" reports the missing file.
    prompt.answers = {Prompt::Button::Yes};
    window.UsunClick();
    EXPECT_EQ(tree->topLevelItemCount(), 0);
    prompt.shown.clear();
    window.btnPokazClick();
    EXPECT_EQ(prompt.texts(), QStringList{QStringLiteral("W folderze \"wydruki\" brak takiego pliku...")});
}

} // namespace
