// A data directory the program cannot write in: said once, in Polish, and every write action switched off.
#include "app/NorvataMain.h"
#include "app/appcontext.h"
#include "app/application.h"
#include "app/document.h"
#include "catalog/listakontrah.h"
#include "catalog/towary.h"
#include "data/datamodule.h"
#include "data/engineerror.h"
#include "data/fileio.h"
#include "data/memtable.h"
#include "data/table.h"
#include "support/datadir.h"
#include "support/modal.h"
#include "support/scriptedprompt.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

#include <cerrno>
#include <unistd.h>

void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

// Words of the system's and the engine's English messages that must never reach the user.
::testing::AssertionResult noEnglish(const QString &text)
{
    static const QRegularExpression english(
        uR"(\b(Cannot|cannot|Permission|denied|Invalid|not found|closed table|Read-only|No such|error)\b)"_qs);
    const QRegularExpressionMatch m = english.match(text);
    if (m.hasMatch())
        return ::testing::AssertionFailure() << "\"" << m.captured().toStdString() << "\" in " << text.toStdString();
    return ::testing::AssertionSuccess();
}

// A data directory in use: every table with its index, a customer and a product.
void fillDataDirectory(const QString &dir)
{
    ASSERT_TRUE(installDictionary(dir));
    ScriptedPrompt prompt;
    AppContext ctx(dir, prompt);
    ASSERT_TRUE(ctx.dm().openTables());
    ctx.dm().SprawdzIndeksy();
    data::Table &k = ctx.dm().tbKontrah;
    k.append();
    k.field(u"SKROT"_qs).setString(u"ALFA"_qs);
    k.post();
    data::Table &t = ctx.dm().tbTowary;
    t.append();
    t.field(u"NAZWA"_qs).setString(u"Mleko"_qs);
    t.post();
}

class ReadOnlyTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    ScriptedPrompt prompt;
    std::unique_ptr<AppContext> ctx;
    std::unique_ptr<TfrmMain> window;
    QStringList errors;

    ReadOnlyTest()
    {
        NorvataApplication::setErrorReporter([this](const QString &m) { errors << m; });
    }
    ~ReadOnlyTest() override
    {
        window.reset();
        ctx.reset();
        data::setFileFactory({});
    }
    // Every file the engine opens for writing, and every file it would create, is refused as the system
    // refuses a user without the right to write; reading goes on.
    static void refuseWrites()
    {
        data::setFileFactory([](const QString &path, data::OpenMode mode) -> std::unique_ptr<data::FileIO> {
            if (mode != data::OpenMode::ReadOnly)
                throw data::EngineError(QFileInfo(path).fileName(),
                                        u"nie można otworzyć pliku: "_qs + data::systemErrorText(EACCES));
            return data::openPosixFile(path, mode);
        });
    }
    void open()
    {
        ctx = std::make_unique<AppContext>(dir.path(), prompt);
        window = std::make_unique<TfrmMain>(*ctx, QStringList{});
        QSignalSpy ready(window.get(), &TfrmMain::firstShowDone);
        window->show();
        ASSERT_TRUE(ready.wait(5000));
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }
};

TEST_F(ReadOnlyTest, OneMessageNamesTheDirectoryAndTheReasonAndWritingIsOff)
{
    fillDataDirectory(dir.path());
    refuseWrites();
    open();
    ASSERT_EQ(prompt.shown.size(), 1) << prompt.texts().join(u"\n---\n"_qs).toStdString();
    const QString text = prompt.shown[0].text;
    EXPECT_TRUE(text.startsWith(u"Nie mogę zapisywać w katalogu danych:"_qs)) << text.toStdString();
    EXPECT_TRUE(text.contains(QDir::toNativeSeparators(ctx->KatalogProgramu()))) << text.toStdString();
    EXPECT_TRUE(text.contains(u"Powód: brak uprawnień."_qs)) << text.toStdString();
    EXPECT_FALSE(text.contains(u"ktoś go używa"_qs)); // nobody else is blamed
    EXPECT_TRUE(noEnglish(text));
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
    // The tables are open for reading; nothing can be written to them.
    EXPECT_TRUE(ctx->dm().readOnly());
    EXPECT_TRUE(ctx->dm().tbKontrah.isOpen());
    ASSERT_TRUE(ctx->dm().tbKontrah.seek(u"ALFA"_qs));
    EXPECT_FALSE(window->findChild<QPushButton *>(u"btnZapisRejestr"_qs)->isEnabled());
    EXPECT_FALSE(window->findChild<QToolButton *>(u"btnKonfig"_qs)->isEnabled());
    try {
        ctx->dm().tbKontrah.append();
        ADD_FAILURE() << "a record was started";
    } catch (const data::EngineError &e) {
        EXPECT_TRUE(noEnglish(e.message()));
    }

    // The customer list browses and picks, but adds, edits and deletes nothing.
    TfrmListaKontrah list(*ctx, window.get());
    for (const char *button : {"btnDodaj", "btnPopraw", "btnUsuń"})
        EXPECT_FALSE(list.findChild<QPushButton *>(QString::fromUtf8(button))->isEnabled()) << button;
    EXPECT_EQ(runModal(list,
                       [&] {
                           // The offscreen platform leaves the main window active under a dialog.
                           list.activateWindow();
                           ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &list; }));
                           QTest::keyClick(list.searchBox(), Qt::Key_Insert);
                           EXPECT_EQ(QApplication::activeModalWidget(), &list); // no customer dialog
                           QTest::keyClick(list.searchBox(), Qt::Key_Return);
                       }),
              QDialog::Accepted);

    // A new name in a document line is not offered to the catalogue, which cannot take it.
    prompt.shown.clear();
    ctx->document().addLine();
    TfrmTowary line(*ctx, window.get());
    line.findChild<QLineEdit *>(u"eNazwa"_qs)->setText(u"Kefir"_qs);
    line.findChild<QLineEdit *>(u"eNazwa"_qs)->setModified(true);
    line.btnOKClick();
    EXPECT_EQ(line.result(), QDialog::Accepted);
    EXPECT_TRUE(prompt.shown.isEmpty()) << prompt.texts().join(u'\n').toStdString();
    ctx->document().tbPozycje().post();
    EXPECT_EQ(ctx->document().tbPozycje().recordCount(), 1); // the document itself is still typed
}

TEST_F(ReadOnlyTest, AFreshDirectoryThatCannotBeWrittenNamesWhatCouldNotBeCreatedInTheSameMessage)
{
    ASSERT_TRUE(installDictionary(dir.path()));
    refuseWrites();
    open();
    ASSERT_EQ(prompt.shown.size(), 1) << prompt.texts().join(u"\n---\n"_qs).toStdString();
    const QString text = prompt.shown[0].text;
    for (const char *table : {"TOWARY", "KONTRAH", "REJESTR", "POZYCJEFAK", "WYDRUKIARCH"})
        EXPECT_TRUE(text.contains(u"tabela %1 nie istnieje"_qs.arg(QString::fromLatin1(table)))) << table;
    EXPECT_TRUE(noEnglish(text));
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(u"TOWARY.dbf"_qs)));
}

// The same with a directory the system itself refuses: the program runs as a user without the right to
// write there (an administrator's process ignores file permissions, so as root the child is started as
// "nobody").
TEST_F(ReadOnlyTest, ADirectoryTheUserMayNotWriteInReallyRefusedBySystem)
{
    fillDataDirectory(dir.path());
    QStringList program{QStringLiteral(READONLY_CHILD), dir.path()};
    if (::geteuid() == 0) {
        const QString setpriv = QStandardPaths::findExecutable(u"setpriv"_qs);
        if (setpriv.isEmpty())
            GTEST_SKIP() << "running as root without setpriv: no user to run the program as";
        program = QStringList{setpriv, u"--reuid=65534"_qs, u"--regid=65534"_qs, u"--clear-groups"_qs} + program;
    }
    // Readable by everyone, writable by nobody.
    const QFileDevice::Permissions readable = QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther;
    const QFileDevice::Permissions enterable = QFileDevice::ExeOwner | QFileDevice::ExeGroup | QFileDevice::ExeOther;
    for (QDirIterator it(dir.path(), QDir::Files | QDir::Hidden); it.hasNext();)
        QFile::setPermissions(it.next(), readable);
    QFile::setPermissions(dir.path(), readable | enterable);

    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"QT_QPA_PLATFORM"_qs, u"offscreen"_qs);
    env.insert(u"HOME"_qs, QDir::tempPath());
    child.setProcessEnvironment(env);
    child.start(program.takeFirst(), program);
    ASSERT_TRUE(child.waitForFinished(60000));
    QFile::setPermissions(dir.path(), readable | enterable | QFileDevice::WriteOwner);
    const QString out = QString::fromUtf8(child.readAllStandardOutput());
    ASSERT_EQ(child.exitCode(), 0) << out.toStdString() << child.readAllStandardError().toStdString();

    const QStringList messages = out.split(u'\n').filter(QRegularExpression(u"^MESSAGE: "_qs));
    ASSERT_EQ(messages.size(), 1) << out.toStdString();
    EXPECT_TRUE(messages[0].contains(u"Nie mogę zapisywać w katalogu danych:"_qs)) << out.toStdString();
    EXPECT_TRUE(messages[0].contains(QDir::toNativeSeparators(QDir(dir.path()).absolutePath())));
    EXPECT_TRUE(messages[0].contains(u"Powód: brak uprawnień."_qs)) << out.toStdString();
    EXPECT_TRUE(noEnglish(messages[0]));
    EXPECT_TRUE(out.contains(u"ZAPISZ: 0"_qs)) << out.toStdString();
    // Nothing was written: no index rebuilt, no settings file, no archive folder.
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(u"norvata.ini"_qs)));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(u"Wydruki"_qs)));
}

} // namespace
