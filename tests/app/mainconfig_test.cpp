#include "app/NorvataMain.h"
#include "app/appcontext.h"
#include "app/widgets/desktopalert.h"
#include "config/konfig.h"
#include "config/settings.h"
#include "core/dates.h"
#include "core/version.h"
#include "print/wydruki.h"
#include "support/datadir.h"
#include "support/httpserver.h"
#include "support/scriptedprompt.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

const QString kMain = QStringLiteral("frmMain");
const QString kNote = QStringLiteral("  Dostępna jest nowa wersja programu -> www.norvata.pl");

QString daysAgo(int days)
{
    return QString::number(qint64(daynum::fromDate(QDate::currentDate().addDays(-days))));
}

class MainConfigTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    ScriptedPrompt prompt;
    LocalHttpServer server;
    std::unique_ptr<AppContext> ctx;
    std::unique_ptr<TfrmMain> window;

    // Settings of a previous run, then the main window's creation and first showing.
    void open(const QString &dataAkt, bool available, const QString &base)
    {
        open(dataAkt, QString::number(available ? 1 : 0), base);
    }
    void open(const QString &dataAkt, const QString &available, const QString &base)
    {
        ASSERT_TRUE(installDictionary(dir.path()));
        {
            Settings s(dir.filePath(QStringLiteral("norvata.ini")));
            s.writeString(kMain, QStringLiteral("DataAkt"), dataAkt);
            s.writeString(kMain, QStringLiteral("AKTUALIZACJA_DOSTEPNA"), available);
            s.writeString(kMain, QStringLiteral("AdresAktualizacji"), base);
            s.writeFlag(kMain, QStringLiteral("PELNYEKRAN"), false);
        }
        ctx = std::make_unique<AppContext>(dir.path(), prompt);
        window = std::make_unique<TfrmMain>(*ctx, QStringList{});
        QSignalSpy ready(window.get(), &TfrmMain::firstShowDone);
        window->show();
        ASSERT_TRUE(ready.wait(5000));
    }
    QTimer *timer() { return window->findChild<QTimer *>(QStringLiteral("tmAktualizacje")); }
    DesktopAlert *alert() { return window->findChild<DesktopAlert *>(QStringLiteral("WersjaAlert")); }
    QString note() { return window->findChild<QLabel *>(QStringLiteral("lblNowaWersja"))->text(); }
};

TEST_F(MainConfigTest, CheckedOnlyAfterEightDays)
{
    open(daysAgo(7), true, server.base());
    EXPECT_FALSE(timer()->isActive());
    EXPECT_EQ(note(), kNote); // a newer version found by an earlier run
    EXPECT_FALSE(alert()->isVisible());
}

TEST_F(MainConfigTest, TheTimersOneFiringChecksAndAnswers)
{
    // stored flag, server answer -> flag after, alert shown, note shown. A flag of 2 counts as off, so that
    // the answer's 0 can be told from it.
    struct Case {
        const char *before;
        const char *body; // nullptr: the server is not there
        const char *after;
        bool shown, noted;
    };
    for (const Case &c : {Case{"2", "9.99", "1", true, true}, Case{"1", "1.0", "0", false, true},
                          Case{"1", nullptr, "1", false, true}, Case{"2", "1.100", "0", false, false}}) {
        SCOPED_TRACE(c.body ? c.body : "(unreachable)");
        LocalHttpServer gone;
        gone.close();
        server.body = c.body ? QByteArray(c.body) : QByteArray();
        open(daysAgo(8), QString::fromLatin1(c.before), c.body ? server.base() : gone.base());
        ASSERT_TRUE(timer()->isActive());
        EXPECT_EQ(timer()->interval(), 15000);

        timer()->setInterval(1);
        const auto flag = [&] { return ctx->settings().readString(kMain, QStringLiteral("AKTUALIZACJA_DOSTEPNA")); };
        if (c.body)
            EXPECT_TRUE(QTest::qWaitFor([&] { return flag() != QLatin1String(c.before); }, 5000));
        else
            QTest::qWait(500); // an unreachable server answers nothing
        EXPECT_FALSE(timer()->isActive());
        EXPECT_EQ(ctx->settings().readString(kMain, QStringLiteral("DataAkt")), daysAgo(0));
        EXPECT_EQ(flag(), QLatin1String(c.after));
        EXPECT_EQ(alert()->isVisible(), c.shown);
        if (c.shown) {
            EXPECT_EQ(alert()->header(), QStringLiteral("    Informacja"));
            EXPECT_EQ(
                alert()->message(),
                QStringLiteral("Dostępna jest nowa wersja\n programu Norvata.\nKliknij tutaj, aby poznać szczegóły."));
        }
        EXPECT_EQ(note(), c.noted ? kNote : QString());
        window.reset();
        ctx.reset();
        QFile::remove(dir.filePath(QStringLiteral("norvata.ini")));
    }
}

TEST_F(MainConfigTest, KonfiguracjaSavedReloadsTheTemplatesAndTheDateFormat)
{
    open(daysAgo(0), false, server.base());
    ASSERT_TRUE(writePrintList(dir.filePath(QStringLiteral("wydruki.txt")),
                               {QStringLiteral("FAKTURA |Faktura |faktura.frf"), QStringLiteral("KP |Kasa |kp.frf")}));
    auto *wydruki = window->findChild<QComboBox *>(QStringLiteral("cbWydruki"));
    EXPECT_EQ(wydruki->count(), 0);
    const auto konfig = [&](const std::function<void(TfrmKonfig &)> &script) {
        QTimer::singleShot(0, [&] {
            auto *dialog = qobject_cast<TfrmKonfig *>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            script(*dialog);
            if (dialog->isVisible())
                dialog->done(QDialog::Rejected);
        });
        window->findChild<QToolButton *>(QStringLiteral("btnKonfig"))->click();
    };

    // "Anuluj": nothing reloaded.
    konfig([](TfrmKonfig &dialog) { dialog.findChild<QPushButton *>(QStringLiteral("btnAnuluj"))->click(); });
    EXPECT_EQ(wydruki->count(), 0);

    konfig([](TfrmKonfig &dialog) {
        dialog.findChild<QComboBox *>(QStringLiteral("cbbFormatDaty"))->setCurrentIndex(1);
        dialog.findChild<QPushButton *>(QStringLiteral("btnZapisz"))->click();
    });
    EXPECT_EQ(wydruki->count(), 2);
    EXPECT_EQ(wydruki->currentText(), QStringLiteral("FAKTURA "));
    EXPECT_EQ(window->findChild<QDateEdit *>(QStringLiteral("eDataSprzedazy"))->displayFormat(),
              QStringLiteral("dd-MM-yyyy"));
    EXPECT_EQ(ctx->FormatDaty(), QStringLiteral("dd-MM-yyyy"));
}

TEST_F(MainConfigTest, InfoShowsTheVersionAndTheHomePageFromTheSettings)
{
    open(daysAgo(0), false, server.base());
    ctx->settings().writeString(kMain, QStringLiteral("StronaDomowa"), QStringLiteral("https://faktury.example.org/"));
    QString version, links;
    QTimer::singleShot(0, [&] {
        QWidget *about = QApplication::activeModalWidget();
        ASSERT_NE(about, nullptr);
        EXPECT_LE(about->width(), 740);
        EXPECT_LE(about->height(), 400);
        version = about->findChild<QLabel *>(QStringLiteral("lblWersja"))->text();
        links = about->findChild<QLabel *>(QStringLiteral("lbHomePage"))->text();
        QTest::keyClick(about, Qt::Key_Escape);
    });
    window->findChild<QToolButton *>(QStringLiteral("LbSpeedButton1"))->click();
    EXPECT_EQ(version, QStringLiteral("Wersja " NORVATA_VERSION));
    EXPECT_TRUE(links.contains(QStringLiteral("href=\"https://faktury.example.org/\">faktury.example.org</a>")))
        << links.toStdString();
}

} // namespace
